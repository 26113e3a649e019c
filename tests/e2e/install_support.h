// Helpers of the installation tests: installing the build tree into a scratch
// prefix, running installed programs with a chosen environment, stand-in tools on
// PATH, and reading what was installed.
#pragma once

#include <chrono>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "core/process.h"

namespace wt::test {

// The build tree and the cmake/cpack programs it was configured with (set by CTest).
std::string build_dir();
std::string source_dir();
std::string cmake_command();
std::string cpack_command();

// Runs argv with extra "NAME=value" environment entries; standard error is
// captured together with standard output.
ProcessResult run_with_env(const std::vector<std::string>& env, const std::vector<std::string>& argv,
                           std::chrono::milliseconds timeout, const std::string& input = "");

// `cmake --install` of the build tree into prefix, with HOME set to home.
ProcessResult install_into(const std::string& prefix, const std::string& home);

// Every file and folder below root as paths relative to it; empty when root is missing.
std::set<std::string> tree(const std::string& root);

// Polls the condition until it holds or the deadline passes; returns its last value.
bool eventually(const std::function<bool()>& condition, std::chrono::milliseconds deadline);

// Writes text to path (creating its folders); executable when asked.
void write_file(const std::string& path, const std::string& text, bool executable = false);
std::string read_file(const std::string& path);

// A folder of stand-in programs for PATH. Each records its name and arguments as one
// line in a log before doing what its script body says.
class FakeTools {
 public:
  explicit FakeTools(std::string dir);
  void add(const std::string& name, const std::string& body = "exit 0");
  std::string path_env() const;  // "PATH=<dir>:<inherited PATH>"
  std::string log() const;

 private:
  std::string dir_;
};

// Key/value pairs of the [Desktop Entry] group.
std::map<std::string, std::string> read_desktop_entry(const std::string& path);

// The program of a desktop entry's Exec value: its first argument, unquoted and unescaped.
std::string desktop_exec_program(const std::string& exec);

// Width and height from a PNG file's header.
std::optional<std::pair<int, int>> png_size(const std::string& path);

}  // namespace wt::test
