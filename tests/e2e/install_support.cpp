#include "install_support.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <system_error>
#include <thread>

namespace fs = std::filesystem;

namespace wt::test {

namespace {
std::string env_or(const char* name, const char* fallback) {
  const char* v = std::getenv(name);
  // A variable that is set but empty counts as unset.
  return (v != nullptr && *v != '\0') ? v : fallback;
}
}  // namespace

std::string build_dir() { return env_or("WT_TEST_BINARY_DIR", ""); }
std::string source_dir() { return env_or("WT_TEST_SOURCE_DIR", ""); }
std::string cmake_command() { return env_or("WT_CMAKE_COMMAND", "cmake"); }
std::string cpack_command() { return env_or("WT_CPACK_COMMAND", "cpack"); }

ProcessResult run_with_env(const std::vector<std::string>& env, const std::vector<std::string>& argv,
                           std::chrono::milliseconds timeout, const std::string& input) {
  std::vector<std::string> full{"env"};
  full.insert(full.end(), env.begin(), env.end());
  // The last "sh" fills $0, so argv starts at $1 and "$@" passes it on with its word boundaries
  // intact. exec replaces the shell, so the program itself is the process being run.
  full.insert(full.end(), {"sh", "-c", "exec \"$@\" 2>&1", "sh"});
  full.insert(full.end(), argv.begin(), argv.end());
  ProcessOptions options;
  options.timeout = timeout;
  options.input = input;
  return run_process(full, options);
}

ProcessResult install_into(const std::string& prefix, const std::string& home) {
  return run_with_env({"HOME=" + home}, {cmake_command(), "--install", build_dir(), "--prefix", prefix},
                      std::chrono::seconds(120));
}

std::set<std::string> tree(const std::string& root) {
  std::set<std::string> paths;
  std::error_code ec;
  if (!fs::exists(root, ec)) return paths;
  // The error_code overloads end the walk on a failure instead of throwing, so the set then holds
  // what was found up to there.
  for (auto it = fs::recursive_directory_iterator(root, ec); !ec && it != fs::recursive_directory_iterator();
       it.increment(ec)) {
    paths.insert(it->path().lexically_relative(root).string());
  }
  return paths;
}

bool eventually(const std::function<bool()>& condition, std::chrono::milliseconds deadline) {
  const auto until = std::chrono::steady_clock::now() + deadline;
  // The condition is tested before the clock, so it runs at least once even with a deadline of
  // zero.
  while (!condition()) {
    if (std::chrono::steady_clock::now() >= until) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return true;
}

void write_file(const std::string& path, const std::string& text, bool executable) {
  fs::create_directories(fs::path(path).parent_path());
  std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
  // Replaces the mode with 0750 rather than adding to it.
  if (executable) fs::permissions(path, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec);
}

std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

FakeTools::FakeTools(std::string dir) : dir_(std::move(dir)) { fs::create_directories(dir_); }

// The name is fixed when the script is written, while $* is filled in when it runs: a tool "foo"
// called with a b appends "foo a b". The log grows in the order of the calls.
void FakeTools::add(const std::string& name, const std::string& body) {
  write_file(dir_ + "/" + name,
             "#!/bin/sh\necho \"" + name + " $*\" >> '" + dir_ + "/log'\n" + body + "\n", true);
}

std::string FakeTools::path_env() const { return "PATH=" + dir_ + ":" + env_or("PATH", "/usr/bin:/bin"); }

std::string FakeTools::log() const { return read_file(dir_ + "/log"); }

std::map<std::string, std::string> read_desktop_entry(const std::string& path) {
  std::map<std::string, std::string> entry;
  std::istringstream lines(read_file(path));
  std::string line;
  bool in_group = false;
  while (std::getline(lines, line)) {
    if (!line.empty() && line.front() == '[') {
      in_group = line == "[Desktop Entry]";
      continue;
    }
    // Splits at the first '=' only: "Exec=env A=1 game" gives the key Exec with the value "env A=1
    // game". A repeated key keeps its last value.
    const auto eq = line.find('=');
    if (in_group && eq != std::string::npos) entry[line.substr(0, eq)] = line.substr(eq + 1);
  }
  return entry;
}

std::string desktop_exec_program(const std::string& exec) {
  // The string escape (a doubled backslash) comes off first, then the quoting.
  std::string value;
  // Four backslashes in the file become two here, and inside quotes the second pass turns those
  // two into one.
  for (std::size_t i = 0; i < exec.size(); ++i) {
    if (exec[i] == '\\' && i + 1 < exec.size() && exec[i + 1] == '\\') ++i;
    value += exec[i];
  }
  std::string program;
  // Without an opening quote the program ends at the first blank, or is the whole value if there
  // is none.
  if (value.empty() || value.front() != '"') return value.substr(0, value.find(' '));
  for (std::size_t i = 1; i < value.size() && value[i] != '"'; ++i) {
    if (value[i] == '\\' && i + 1 < value.size()) ++i;
    program += value[i];
  }
  return program;
}

std::optional<std::pair<int, int>> png_size(const std::string& path) {
  const std::string head = read_file(path).substr(0, 24);
  if (head.size() < 24 || head.compare(0, 8, "\x89PNG\r\n\x1a\n") != 0 || head.compare(12, 4, "IHDR") != 0) {
    return std::nullopt;
  }
  auto be32 = [&](std::size_t at) {
    int v = 0;
    // The cast keeps bytes from 0x80 up from turning negative and flooding the higher bits. Bytes
    // 00 00 01 00 give 256.
    for (std::size_t i = 0; i < 4; ++i) v = (v << 8) | static_cast<unsigned char>(head[at + i]);
    return v;
  };
  return std::make_pair(be32(16), be32(20));
}

}  // namespace wt::test
