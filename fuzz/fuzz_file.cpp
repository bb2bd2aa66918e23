#include "fuzz_file.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace fuzz {

namespace {

// Never freed: the exit handler that removes the folder runs after static
// destructors.
const std::string* made_dir = nullptr;

const std::string& temp_dir() {
  if (!made_dir) {
    // A memory file system where there is one: a sync there costs nothing,
    // and every change syncs.
    std::filesystem::path base = std::filesystem::is_directory("/dev/shm") ? "/dev/shm"
                                                                             : std::filesystem::temp_directory_path();
    std::string pattern = (base / "tabledb-fuzz-XXXXXX").string();
    if (!mkdtemp(pattern.data())) finding("cannot make a temporary folder");
    made_dir = new std::string(pattern);
    std::atexit([] {
      std::error_code ignored;
      std::filesystem::remove_all(*made_dir, ignored);
    });
  }
  return *made_dir;
}

}  // namespace

std::string temp_path(const std::string& name) { return temp_dir() + "/" + name; }

void write_file(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out.flush()) finding("cannot write " + path);
}

std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void finding(const std::string& what) {
  std::fprintf(stderr, "FINDING: %s\n", what.c_str());
  std::abort();
}

}  // namespace fuzz
