#include "core/atomic_file.h"

#include <atomic>
#include <cerrno>
#include <climits>
#include <string>
#include <utility>

#ifdef _WIN32
#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <fcntl.h>
#include <io.h>
#include <process.h>
#include <sys/stat.h>
#include <windows.h>
// After windows.h:
#include <aclapi.h>

#include <memory>
#include <vector>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace wt {
namespace {

#ifdef _WIN32

// Windows: UTF-16 paths, the C runtime's file descriptors, and MoveFileExW,
// which replaces the target in one step and with MOVEFILE_WRITE_THROUGH returns
// only once the move is on the disk.

std::wstring widen(const std::string& text) {
  if (text.empty() || text.size() > static_cast<std::size_t>(INT_MAX)) return {};
  const int size = static_cast<int>(text.size());
  const int units = ::MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(), size, nullptr, 0);
  if (units <= 0) return {};
  std::wstring wide(static_cast<std::size_t>(units), L'\0');
  if (::MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(), size, wide.data(), units) != units) return {};
  return wide;
}

long process_id() { return static_cast<long>(::_getpid()); }

struct HandleCloser {
  void operator()(HANDLE h) const { ::CloseHandle(h); }
};

// The file's access list replaced by one entry, full access for the user this
// process runs as, and no entries inherited from the folder. A file system
// without access lists (FAT on a memory stick) has nothing to restrict.
bool restrict_to_current_user(const std::wstring& path) {
  HANDLE raw = nullptr;
  if (!::OpenProcessToken(::GetCurrentProcess(), TOKEN_QUERY, &raw)) return false;
  const std::unique_ptr<void, HandleCloser> token(raw);
  DWORD size = 0;
  ::GetTokenInformation(token.get(), TokenUser, nullptr, 0, &size);
  if (size == 0) return false;
  std::vector<unsigned char> user_buffer(size);
  if (!::GetTokenInformation(token.get(), TokenUser, user_buffer.data(), size, &size)) return false;
  PSID user = reinterpret_cast<TOKEN_USER*>(user_buffer.data())->User.Sid;
  const DWORD acl_size = sizeof(ACL) + sizeof(ACCESS_ALLOWED_ACE) + ::GetLengthSid(user);
  std::vector<unsigned char> acl_buffer(acl_size);
  PACL acl = reinterpret_cast<PACL>(acl_buffer.data());
  if (!::InitializeAcl(acl, acl_size, ACL_REVISION) || !::AddAccessAllowedAce(acl, ACL_REVISION, FILE_ALL_ACCESS, user)) {
    return false;
  }
  const DWORD result =
      ::SetNamedSecurityInfoW(const_cast<wchar_t*>(path.c_str()), SE_FILE_OBJECT,
                              DACL_SECURITY_INFORMATION | PROTECTED_DACL_SECURITY_INFORMATION, nullptr, nullptr, acl, nullptr);
  return result == ERROR_SUCCESS || result == ERROR_NOT_SUPPORTED || result == ERROR_INVALID_FUNCTION;
}

// A descriptor of a file that did not exist before, or -1 (`taken`: the name
// already belonged to a file). _O_NOINHERIT: started tools never get it. An
// owner-only file gets its access list while it is still empty, before any
// byte is written; the move that puts it in place keeps that list.
int create_new(const std::string& path, FileMode mode, bool& taken) {
  const std::wstring wide = widen(path);
  if (wide.empty()) return -1;
  const int fd = ::_wopen(wide.c_str(), _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY | _O_NOINHERIT,
                          _S_IREAD | _S_IWRITE);
  taken = fd < 0 && errno == EEXIST;
  if (fd >= 0 && mode == FileMode::OwnerOnly && !restrict_to_current_user(wide)) {
    ::_close(fd);
    ::_wunlink(wide.c_str());
    return -1;
  }
  return fd;
}

bool write_all(int fd, std::string_view bytes) {
  constexpr std::size_t CHUNK = 1u << 30;  // _write counts in unsigned int
  while (!bytes.empty()) {
    const auto size = static_cast<unsigned int>(bytes.size() < CHUNK ? bytes.size() : CHUNK);
    const int n = ::_write(fd, bytes.data(), size);
    if (n <= 0) return false;
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

bool flush_to_disk(int fd) { return ::_commit(fd) == 0; }
bool close_file(int fd) { return ::_close(fd) == 0; }

// A reader that has the target open (another copy of the game, a virus scanner)
// holds off the replace for a moment: it is tried again for up to a second.
bool replace(const std::string& from, const std::string& to) {
  const std::wstring source = widen(from), target = widen(to);
  if (source.empty() || target.empty()) return false;
  for (int attempt = 0;; ++attempt) {
    if (::MoveFileExW(source.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0) {
      return true;
    }
    const DWORD error = ::GetLastError();
    if ((error != ERROR_ACCESS_DENIED && error != ERROR_SHARING_VIOLATION) || attempt >= 100) return false;
    ::Sleep(10);
  }
}

void remove_file(const std::string& path) {
  const std::wstring wide = widen(path);
  if (!wide.empty()) ::_wunlink(wide.c_str());
}

// MOVEFILE_WRITE_THROUGH has already waited for the folder entry.
void sync_folder_of(const std::string& /*path*/) {}

#else

// POSIX: open with O_EXCL, write, fsync, rename(2), which replaces the target
// atomically within one file system.

long process_id() { return static_cast<long>(::getpid()); }

// A descriptor of a file that did not exist before, or -1 (`taken`: the name
// already belonged to a file). The mode is given at creation, so an owner-only
// file is never readable by others, not even while it is empty; O_CLOEXEC:
// started tools never get it.
int create_new(const std::string& path, FileMode mode, bool& taken) {
  const mode_t permissions = mode == FileMode::OwnerOnly ? 0600 : 0666;  // less the umask
  int fd = -1;
  do {
    fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, permissions);
  } while (fd < 0 && errno == EINTR);
  taken = fd < 0 && errno == EEXIST;
  return fd;
}

bool write_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

bool flush_to_disk(int fd) { return ::fsync(fd) == 0; }
// After a failed close(2) the descriptor is gone all the same: never closed twice.
bool close_file(int fd) { return ::close(fd) == 0; }
bool replace(const std::string& from, const std::string& to) { return ::rename(from.c_str(), to.c_str()) == 0; }
void remove_file(const std::string& path) { ::unlink(path.c_str()); }

// The new folder entry reaches the disk too. Best effort: the file itself is
// complete either way, and some file systems refuse to sync a folder.
void sync_folder_of(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

#endif

// Tries for a free temporary name: a name left by a crashed writer is passed over.
constexpr int MAX_NAME_ATTEMPTS = 100;

std::atomic<unsigned long> write_counter{0};

// "<target>.tmp.<process id>.<count>": beside the target (rename works within
// one file system only) and different for every writer.
std::string temp_name(const std::string& path) {
  return path + ".tmp." + std::to_string(process_id()) + "." + std::to_string(write_counter.fetch_add(1));
}

// The open temporary file: closed, and removed unless it became the target,
// when it goes out of scope (closed first, as Windows removes no open file).
class TempFile {
 public:
  TempFile(std::string name, int fd) : name_(std::move(name)), fd_(fd) {}
  ~TempFile() {
    if (fd_ >= 0) close_file(fd_);
    if (!renamed_) remove_file(name_);
  }
  TempFile(const TempFile&) = delete;
  TempFile& operator=(const TempFile&) = delete;

  // Written, on the disk and closed; false at the first step that failed.
  bool write(std::string_view bytes) {
    const bool ok = write_all(fd_, bytes) && flush_to_disk(fd_);
    const bool closed = close_file(std::exchange(fd_, -1));
    return ok && closed;
  }
  bool rename_to(const std::string& target) {
    renamed_ = replace(name_, target);
    return renamed_;
  }

 private:
  std::string name_;
  int fd_;
  bool renamed_ = false;
};

}  // namespace

bool write_file_atomically(const std::string& path, std::string_view bytes, FileMode mode) {
  if (path.empty()) return false;
  for (int attempt = 0; attempt < MAX_NAME_ATTEMPTS; ++attempt) {
    std::string name = temp_name(path);
    bool taken = false;
    const int fd = create_new(name, mode, taken);
    if (fd < 0) {
      if (taken) continue;
      return false;  // no folder, no room, no right: nothing was created
    }
    TempFile temp(std::move(name), fd);
    if (!temp.write(bytes) || !temp.rename_to(path)) return false;
    sync_folder_of(path);
    return true;
  }
  return false;
}

}  // namespace wt
