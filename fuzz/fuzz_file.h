// What the fuzz targets share: a private temporary folder and a fatal
// routine that turns any unexpected fatal into a finding.
#pragma once

#include <string>

namespace fuzz {

// A path in a temporary folder of this process, removed at exit.
std::string temp_path(const std::string& name);

void write_file(const std::string& path, const std::string& bytes);
std::string read_file(const std::string& path);

// Reports the failure on standard error and aborts: the fuzzer's finding.
[[noreturn]] void finding(const std::string& what);

}  // namespace fuzz
