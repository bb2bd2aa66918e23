// Child processes for the tests: this test program started again in a
// child's part, or another program of the build, killed at will.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace testproc {

struct process {
    std::intptr_t id = 0;  // pid, or the process handle on Windows
};

std::string self_path();
// A program of this build, in this program's folder ("helpfile" names helpfile.exe on Windows).
std::string program_path(const std::string& name);

// stdout_path, when given, receives the child's standard output.
process start(const std::string& program, const std::vector<std::string>& args, const std::string& stdout_path = "");
// Starts this program in the part of the child registered under `role`.
process start_child(const std::string& role, const std::vector<std::string>& args);
int wait(process& p);
// Ends the process at once, as a crash would, and reaps it.
void kill(process& p);
// True, with the exit code, when the process has ended; never waits.
bool finished(process& p, int& code);

int run(const std::string& program, const std::vector<std::string>& args, const std::string& stdout_path = "");

// Kills the process when the scope ends, unless it was waited for: a test that
// stops at a failed assertion leaves no child behind, looping and holding the
// test's output open.
struct ended_with_scope {
    process& p;
    ~ended_with_scope() { kill(p); }
};

}  // namespace testproc
