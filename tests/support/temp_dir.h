// A fresh folder under the system's temporary folder, removed with its contents.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace wt::test {

class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::string& path() const { return path_; }
  std::string file(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

// A path as the system reads it, for comparing paths built in different ways
// (on Windows '/' and '\' are both separators).
inline std::string path_form(const std::string& path) {
  return std::filesystem::path(path).lexically_normal().string();
}
inline std::vector<std::string> path_forms(std::vector<std::string> items) {
  for (auto& item : items) item = path_form(item);
  return items;
}

}  // namespace wt::test
