/*
 * Starts programs as child processes and waits for them, polls them or kills them, with one
 * implementation for Windows and one for POSIX systems behind the same functions. A process
 * carries a nonzero id from a successful start until its end has been collected; wait and finished
 * then set it to 0, and kill does so through wait, so a later call on it returns at once. The two
 * functions at the end build on start and wait and serve both systems.
 */
#include "process.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <cerrno>
#include <climits>
#include <csignal>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace testproc {

#ifdef _WIN32

namespace {

// One argument as the C runtime's command-line parser reads it back.
std::string quoted(const std::string& arg) {
    // An empty argument has to be quoted or it would vanish from the line. Backslashes alone need
    // no quotes.
    if (!arg.empty() && arg.find_first_of(" \t\"") == std::string::npos) return arg;
    std::string out = "\"";
    std::size_t backslashes = 0;
    for (char c : arg) {
        if (c == '\\') {
            ++backslashes;
            continue;
        }
        // Backslashes are special to the parser only in front of a quote. There a run of n becomes
        // 2n + 1, the last one escaping the quote, so one backslash and a quote are written as
        // three and a quote. Before other characters the run stays as it is.
        out.append(c == '"' ? 2 * backslashes + 1 : backslashes, '\\');
        backslashes = 0;
        out += c;
    }
    // The closing quote follows this run, so it is doubled to keep that quote from being escaped.
    out.append(2 * backslashes, '\\');
    return out + "\"";
}

HANDLE handle_of(const process& p) { return reinterpret_cast<HANDLE>(p.id); }

}  // namespace

std::string self_path() {
    char path[MAX_PATH];
    DWORD n = GetModuleFileNameA(nullptr, path, MAX_PATH);
    return std::string(path, n);
}

std::string program_path(const std::string& name) {
    std::string self = self_path();
    return self.substr(0, self.find_last_of("\\/") + 1) + name + ".exe";
}

process start(const std::string& program, const std::vector<std::string>& args, const std::string& stdout_path) {
    std::string line = quoted(program);
    for (const std::string& a : args) {
        line += ' ';
        line += quoted(a);
    }
    STARTUPINFOA si{};
    si.cb = sizeof si;
    HANDLE out = INVALID_HANDLE_VALUE;
    if (!stdout_path.empty()) {
        // TRUE makes the file handle inheritable; without it the child could not write to the
        // file.
        SECURITY_ATTRIBUTES sa{sizeof sa, nullptr, TRUE};
        out = CreateFileA(stdout_path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &sa, CREATE_ALWAYS,
                          FILE_ATTRIBUTE_NORMAL, nullptr);
        // With this flag the child takes its three standard handles from si, so error and input
        // must be filled in as well.
        si.dwFlags = STARTF_USESTDHANDLES;
        si.hStdOutput = out;
        si.hStdError = GetStdHandle(STD_ERROR_HANDLE);
        si.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    }
    PROCESS_INFORMATION pi{};
    BOOL ok = CreateProcessA(program.c_str(), line.data(), nullptr, nullptr, out != INVALID_HANDLE_VALUE, 0,
                             nullptr, nullptr, &si, &pi);
    // The child has its own inherited copy, so the parent's is closed whether or not the start
    // succeeded.
    if (out != INVALID_HANDLE_VALUE) CloseHandle(out);
    process p;
    // After a failed start the id stays 0, and wait then answers -1.
    if (ok) {
        CloseHandle(pi.hThread);
        p.id = reinterpret_cast<std::intptr_t>(pi.hProcess);
    }
    return p;
}

int wait(process& p) {
    if (p.id == 0) return -1;
    WaitForSingleObject(handle_of(p), INFINITE);
    DWORD code = 0;
    GetExitCodeProcess(handle_of(p), &code);
    CloseHandle(handle_of(p));
    p.id = 0;
    return int(code);
}

void kill(process& p) {
    if (p.id == 0) return;
    // Termination may still be under way when this call returns; the wait that follows sees it
    // through and closes the handle.
    TerminateProcess(handle_of(p), 99);
    wait(p);
}

bool finished(process& p, int& code) {
    if (p.id == 0 || WaitForSingleObject(handle_of(p), 0) != WAIT_OBJECT_0) return false;
    code = wait(p);
    return true;
}

#else

std::string self_path() {
    char path[PATH_MAX];
    ssize_t n = readlink("/proc/self/exe", path, sizeof path);
    return n > 0 ? std::string(path, std::size_t(n)) : std::string();
}

std::string program_path(const std::string& name) {
    std::string self = self_path();
    // If there is no slash, find_last_of gives npos, and adding 1 wraps it to 0, which leaves the
    // bare name.
    return self.substr(0, self.find_last_of('/') + 1) + name;
}

process start(const std::string& program, const std::vector<std::string>& args, const std::string& stdout_path) {
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    // The argument list is built before the fork, so the child has little to do before it becomes
    // the other program.
    pid_t pid = fork();
    if (pid == 0) {
        if (!stdout_path.empty()) {
            int fd = open(stdout_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            if (fd < 0 || dup2(fd, 1) < 0) _exit(127);
        }
        execv(program.c_str(), argv.data());
        // Reached only when execv fails. _exit skips the exit handlers and buffered output copied
        // from the parent. The parent sees a started child that ended with 127, not an id of 0.
        _exit(127);
    }
    process p;
    p.id = pid > 0 ? pid : 0;
    return p;
}

int wait(process& p) {
    if (p.id == 0) return -1;
    int status = 0;
    while (waitpid(pid_t(p.id), &status, 0) < 0 && errno == EINTR) {
    }
    p.id = 0;
    // A child ended by a signal gives 128 plus its number, so SIGKILL, 9, reads as 137.
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

void kill(process& p) {
    // This check matters beyond saving a call: signalling pid 0 would hit the caller's whole
    // process group.
    if (p.id == 0) return;
    ::kill(pid_t(p.id), SIGKILL);
    wait(p);
}

bool finished(process& p, int& code) {
    if (p.id == 0) return false;
    int status = 0;
    // While the child runs, WNOHANG makes waitpid return 0, which differs from its pid. Once it
    // returns the pid the child is reaped, so the id must be cleared.
    if (waitpid(pid_t(p.id), &status, WNOHANG) != pid_t(p.id)) return false;
    p.id = 0;
    code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return true;
}

#endif

process start_child(const std::string& role, const std::vector<std::string>& args) {
    std::vector<std::string> all{"--child", role};
    all.insert(all.end(), args.begin(), args.end());
    return start(self_path(), all);
}

int run(const std::string& program, const std::vector<std::string>& args, const std::string& stdout_path) {
    process p = start(program, args, stdout_path);
    return wait(p);
}

}  // namespace testproc
