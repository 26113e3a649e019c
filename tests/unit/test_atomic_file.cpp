#include <gtest/gtest.h>

#ifdef _WIN32
#include <windows.h>
// After windows.h:
#include <aclapi.h>
#include <sddl.h>
#else
#include <sys/resource.h>
#include <sys/stat.h>
#endif

#include <atomic>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "core/atomic_file.h"
#include "support/temp_dir.h"
#include "support/test_helpers.h"

namespace wt {
namespace {

namespace fs = std::filesystem;

using test::read_file;

// Names in the folder, so a test sees any temporary file left behind.
std::set<std::string> listing(const std::string& folder) {
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.insert(entry.path().filename().string());
  return names;
}

#ifndef _WIN32
// File modes are POSIX; on Windows the folder's access list decides.
unsigned permissions(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 ? static_cast<unsigned>(st.st_mode & 0777) : 0u;
}

// Sets the process's file-creation mask for one scope.
class ScopedUmask {
 public:
  explicit ScopedUmask(mode_t mask) : old_(::umask(mask)) {}
  ~ScopedUmask() { ::umask(old_); }

 private:
  mode_t old_;
};
#endif

TEST(AtomicFile, ReplacesTheWholeFileAndLeavesNothingElse) {
  test::TempDir dir;
  const std::string path = dir.file("settings.json");
  ASSERT_TRUE(write_file_atomically(path, "erste Fassung, etwas länger\n"));
  ASSERT_TRUE(write_file_atomically(path, "zweite\n"));
  EXPECT_EQ(read_file(path), "zweite\n");
  ASSERT_TRUE(write_file_atomically(path, ""));
  EXPECT_EQ(read_file(path), "");
  EXPECT_EQ(listing(dir.path()), std::set<std::string>{"settings.json"});
}

#ifndef _WIN32
TEST(AtomicFile, ModeIsSetWhenTheFileIsCreated) {
  test::TempDir dir;
  const ScopedUmask open_mask(0);  // nothing taken away: the mode asked for is the mode given
  ASSERT_TRUE(write_file_atomically(dir.file("key"), "k", FileMode::OwnerOnly));
  EXPECT_EQ(permissions(dir.file("key")), 0600u);
  ASSERT_TRUE(write_file_atomically(dir.file("shared"), "s", FileMode::Shared));
  EXPECT_EQ(permissions(dir.file("shared")), 0666u);
  {
    const ScopedUmask usual_mask(022);
    ASSERT_TRUE(write_file_atomically(dir.file("shared"), "s", FileMode::Shared));
    EXPECT_EQ(permissions(dir.file("shared")), 0644u);
  }
  // Replacing a file that others could read gives an owner-only file, not the old mode.
  ASSERT_TRUE(write_file_atomically(dir.file("shared"), "k", FileMode::OwnerOnly));
  EXPECT_EQ(permissions(dir.file("shared")), 0600u);
}
#else
// The file's access list as text ("D:P(A;;FA;;;S-1-5-...)"): P for a list that
// takes nothing from the folder.
std::string access_list(const std::string& path) {
  const std::wstring wide = std::filesystem::path(path).wstring();
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  if (::GetNamedSecurityInfoW(wide.c_str(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr, nullptr, nullptr,
                              nullptr, &descriptor) != ERROR_SUCCESS) {
    return "unreadable";
  }
  LPSTR text = nullptr;
  std::string out = "unreadable";
  if (::ConvertSecurityDescriptorToStringSecurityDescriptorA(descriptor, SDDL_REVISION_1, DACL_SECURITY_INFORMATION,
                                                             &text, nullptr)) {
    out = text;
    ::LocalFree(text);
  }
  ::LocalFree(descriptor);
  return out;
}

std::string current_user_sid() {
  HANDLE token = nullptr;
  if (!::OpenProcessToken(::GetCurrentProcess(), TOKEN_QUERY, &token)) return {};
  DWORD size = 0;
  ::GetTokenInformation(token, TokenUser, nullptr, 0, &size);
  std::vector<unsigned char> buffer(size);
  std::string out;
  LPSTR text = nullptr;
  if (size > 0 && ::GetTokenInformation(token, TokenUser, buffer.data(), size, &size) &&
      ::ConvertSidToStringSidA(reinterpret_cast<TOKEN_USER*>(buffer.data())->User.Sid, &text)) {
    out = text;
    ::LocalFree(text);
  }
  ::CloseHandle(token);
  return out;
}

// Windows: an owner-only file lists the user alone and takes nothing from its
// folder, also when it replaces a file others could read.
TEST(AtomicFile, OwnerOnlyFileListsTheUserAlone) {
  if (::GetProcAddress(::GetModuleHandleA("ntdll.dll"), "wine_get_version") != nullptr) {
    GTEST_SKIP() << "Wine takes a file's access list and keeps none of it";
  }
  test::TempDir dir;
  const std::string user = current_user_sid();
  ASSERT_FALSE(user.empty());
  ASSERT_TRUE(write_file_atomically(dir.file("shared"), "s", FileMode::Shared));
  EXPECT_NE(access_list(dir.file("shared")), "D:P(A;;FA;;;" + user + ")");
  ASSERT_TRUE(write_file_atomically(dir.file("shared"), "k", FileMode::OwnerOnly));
  EXPECT_EQ(access_list(dir.file("shared")), "D:P(A;;FA;;;" + user + ")");
  ASSERT_TRUE(write_file_atomically(dir.file("key"), "k", FileMode::OwnerOnly));
  EXPECT_EQ(access_list(dir.file("key")), "D:P(A;;FA;;;" + user + ")");
}
#endif

// The tests run as root, so permissions cannot make a write fail; these can.
TEST(AtomicFile, AFailedWriteKeepsTheOldFileAndLeavesNoTemporaryFile) {
  struct Case {
    const char* what;
    const char* target;                                 // in the test's folder
    std::function<void(const test::TempDir&)> arrange;  // makes writing the target fail
    std::function<void()> undo;
  };
#ifndef _WIN32
  const auto limit_file_size = [](rlim_t bytes) {
    rlimit limit{};
    ::getrlimit(RLIMIT_FSIZE, &limit);
    limit.rlim_cur = bytes;
    ::setrlimit(RLIMIT_FSIZE, &limit);
  };
#endif
  const std::vector<Case> cases{
      {"the target is a folder", "target",
       [](const test::TempDir& dir) { fs::create_directory(dir.file("target")); }, [] {}},
      {"the parent is a file", "parent/target",
       [](const test::TempDir& dir) { std::ofstream(dir.file("parent")) << "kein Ordner"; }, [] {}},
#ifndef _WIN32
      {"the disk takes only a few bytes", "target",
       [&](const test::TempDir& dir) {
         std::ofstream(dir.file("target"), std::ios::binary) << "alter Inhalt";
         std::signal(SIGXFSZ, SIG_IGN);  // a write past the limit fails instead of ending the process
         limit_file_size(8);
       },
       [&] { limit_file_size(RLIM_INFINITY); }},
#endif
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    test::TempDir dir;
    c.arrange(dir);
    const std::set<std::string> before = listing(dir.path());
    const std::string old_target = fs::is_regular_file(dir.file("target")) ? read_file(dir.file("target")) : "";
    const bool written = write_file_atomically(dir.file(c.target), std::string(4096, 'x'));
    c.undo();
    EXPECT_FALSE(written);
    EXPECT_EQ(listing(dir.path()), before);
    if (fs::is_regular_file(dir.file("target"))) {
      EXPECT_EQ(read_file(dir.file("target")), old_target);
    }
    if (fs::is_directory(dir.file("target"))) {
      EXPECT_TRUE(fs::is_empty(dir.file("target")));
    }
  }
}

TEST(AtomicFile, TwoWritersAtOnceNeverMixTheirBytes) {
  test::TempDir dir;
  const std::string path = dir.file("display_settings.json");
  constexpr std::size_t SIZE = 256 * 1024;  // many write(2) calls' worth on a pipe, several pages here
  ASSERT_TRUE(write_file_atomically(path, std::string(SIZE, 'a')));
  std::atomic<int> writers_left{2};
  std::atomic<int> failed_writes{0};
  const auto writer = [&](char fill) {
    const std::string bytes(SIZE, fill);
    for (int i = 0; i < 60; ++i) {
      if (!write_file_atomically(path, bytes)) ++failed_writes;
    }
    --writers_left;
  };
  std::thread first(writer, 'a'), second(writer, 'b');
  int reads = 0, mixed = 0;
  while (writers_left > 0 || reads == 0) {
    const std::string seen = read_file(path);
#ifdef _WIN32
    // Windows refuses to open a file for the moment it is being replaced; the
    // writer never leaves it empty, so an empty read is such a refusal.
    if (seen.empty()) continue;
#endif
    ++reads;
    const bool whole = seen.size() == SIZE && seen.find_first_not_of(seen.front()) == std::string::npos;
    if (!whole) ++mixed;
  }
  first.join();
  second.join();
  EXPECT_EQ(failed_writes, 0);
  EXPECT_EQ(mixed, 0) << "of " << reads << " reads";
  EXPECT_EQ(listing(dir.path()), std::set<std::string>{"display_settings.json"});
}

}  // namespace
}  // namespace wt
