// Windows: CreateProcessW with an argument line quoted the way the C runtime
// splits it again, no shell, and a job object that holds the program and
// everything it starts, so the time-out ends them all.
#include <windows.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <thread>
#include <vector>

#include "core/config.h"
#include "core/process.h"
#include "core/utf8.h"

namespace wt {
namespace {

// Owns one kernel handle.
class Handle {
 public:
  Handle() = default;
  explicit Handle(HANDLE h) : h_(h == INVALID_HANDLE_VALUE ? nullptr : h) {}
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;
  ~Handle() { reset(); }
  HANDLE get() const { return h_; }
  explicit operator bool() const { return h_ != nullptr; }
  void reset(HANDLE h = nullptr) {
    if (h_ != nullptr) ::CloseHandle(h_);
    h_ = h == INVALID_HANDLE_VALUE ? nullptr : h;
  }

 private:
  HANDLE h_ = nullptr;
};

// Owns the attribute list that names the only handles the child inherits, so
// a program started at the same time by another thread never gets our pipes.
class InheritList {
 public:
  explicit InheritList(std::vector<HANDLE> handles) : handles_(std::move(handles)) {
    SIZE_T size = 0;
    ::InitializeProcThreadAttributeList(nullptr, 1, 0, &size);
    storage_.resize(size);
    auto* list = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(storage_.data());
    if (!::InitializeProcThreadAttributeList(list, 1, 0, &size)) return;
    list_ = list;
    if (!::UpdateProcThreadAttribute(list_, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST, handles_.data(),
                                     handles_.size() * sizeof(HANDLE), nullptr, nullptr)) {
      ::DeleteProcThreadAttributeList(list_);
      list_ = nullptr;
    }
  }
  InheritList(const InheritList&) = delete;
  InheritList& operator=(const InheritList&) = delete;
  ~InheritList() {
    if (list_ != nullptr) ::DeleteProcThreadAttributeList(list_);
  }
  LPPROC_THREAD_ATTRIBUTE_LIST get() const { return list_; }

 private:
  std::vector<HANDLE> handles_;
  std::vector<unsigned char> storage_;
  LPPROC_THREAD_ATTRIBUTE_LIST list_ = nullptr;
};

bool has_separator(const std::string& name) { return name.find_first_of("/\\:") != std::string::npos; }

bool is_file(const std::filesystem::path& p) {
  std::error_code ec;
  return std::filesystem::is_regular_file(p, ec);
}

// The program file a name stands for: a path as it is, else the first match on
// PATH, trying the name as given and then with each extension of PATHEXT.
std::optional<std::filesystem::path> resolve_program(const std::string& name) {
  namespace fs = std::filesystem;
  if (name.empty()) return std::nullopt;
  const fs::path asked(utf8::to_wide(name));
  if (has_separator(name)) return is_file(asked) ? std::optional(asked) : std::nullopt;

  std::vector<std::wstring> extensions{L""};
  const auto pathext = process_env("PATHEXT");
  std::wstring exts = utf8::to_wide(pathext ? *pathext : ".COM;.EXE;.BAT;.CMD");
  for (std::size_t start = 0; start <= exts.size();) {
    const std::size_t end = std::min(exts.find(L';', start), exts.size());
    if (end > start) extensions.push_back(exts.substr(start, end - start));
    start = end + 1;
  }
  const auto path = process_env("PATH");
  const std::wstring dirs = utf8::to_wide(path ? *path : "");
  for (std::size_t start = 0; start <= dirs.size();) {
    const std::size_t end = std::min(dirs.find(L';', start), dirs.size());
    const std::wstring dir = dirs.substr(start, end - start);
    start = end + 1;
    if (dir.empty()) continue;
    for (const auto& ext : extensions) {
      fs::path candidate = fs::path(dir) / (asked.native() + ext);
      if (is_file(candidate)) return candidate;
    }
  }
  return std::nullopt;
}

// One argument as the C runtime reads it back: quoted when it holds spaces,
// tabs or quotes, with backslashes doubled only where they precede a quote.
void append_quoted(std::wstring& line, const std::wstring& arg) {
  if (!line.empty()) line += L' ';
  if (!arg.empty() && arg.find_first_of(L" \t\n\v\"") == std::wstring::npos) {
    line += arg;
    return;
  }
  line += L'"';
  for (std::size_t i = 0;; ++i) {
    std::size_t backslashes = 0;
    while (i < arg.size() && arg[i] == L'\\') {
      ++i;
      ++backslashes;
    }
    if (i == arg.size()) {
      line.append(backslashes * 2, L'\\');
      break;
    }
    if (arg[i] == L'"') {
      line.append(backslashes * 2 + 1, L'\\');
    } else {
      line.append(backslashes, L'\\');
    }
    line += arg[i];
  }
  line += L'"';
}

Handle open_null(bool for_writing) {
  SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  return Handle(::CreateFileW(L"NUL", for_writing ? GENERIC_WRITE : GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                              &inherit, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
}

// A pipe whose one end (the child's) is inheritable.
bool make_pipe(Handle& read, Handle& write, bool child_reads) {
  SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  HANDLE r = nullptr, w = nullptr;
  if (!::CreatePipe(&r, &w, &inherit, 0)) return false;
  read.reset(r);
  write.reset(w);
  return ::SetHandleInformation(child_reads ? write.get() : read.get(), HANDLE_FLAG_INHERIT, 0) != 0;
}

}  // namespace

bool program_on_path(const std::string& name) { return resolve_program(name).has_value(); }

ProcessResult run_process(const std::vector<std::string>& argv, const ProcessOptions& options) {
  ProcessResult result;
  if (argv.empty()) return result;
  const auto program = resolve_program(argv[0]);
  if (!program) return result;

  std::wstring line;
  for (const auto& a : argv) append_quoted(line, utf8::to_wide(a));

  Handle in_read, in_write, out_read, out_write;
  Handle err = open_null(true);
  if (options.wait) {
    if (!make_pipe(in_read, in_write, true)) return result;
  } else {
    in_read = open_null(false);
  }
  if (options.wait && options.capture_output) {
    if (!make_pipe(out_read, out_write, false)) return result;
  } else {
    out_write = open_null(true);
  }
  if (!in_read || !out_write || !err) return result;

  InheritList inherit({in_read.get(), out_write.get(), err.get()});
  if (inherit.get() == nullptr) return result;
  STARTUPINFOEXW startup{};
  startup.StartupInfo.cb = sizeof startup;
  startup.StartupInfo.dwFlags = STARTF_USESTDHANDLES;
  startup.StartupInfo.hStdInput = in_read.get();
  startup.StartupInfo.hStdOutput = out_write.get();
  startup.StartupInfo.hStdError = err.get();
  startup.lpAttributeList = inherit.get();

  // The job ends the program and whatever it started when the time runs out
  // (or when this handle closes while it still runs). A program left running
  // on purpose gets no job.
  Handle job;
  if (options.wait) {
    job.reset(::CreateJobObjectW(nullptr, nullptr));
    if (!job) return result;
    JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
    limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
    ::SetInformationJobObject(job.get(), JobObjectExtendedLimitInformation, &limits, sizeof limits);
  }

  PROCESS_INFORMATION info{};
  const DWORD flags = EXTENDED_STARTUPINFO_PRESENT | CREATE_NO_WINDOW | CREATE_UNICODE_ENVIRONMENT |
                      (options.wait ? CREATE_SUSPENDED : 0);
  if (!::CreateProcessW(program->c_str(), line.data(), nullptr, nullptr, TRUE, flags, nullptr, nullptr,
                        &startup.StartupInfo, &info)) {
    return result;
  }
  Handle process(info.hProcess);
  Handle thread(info.hThread);
  result.started = true;
  in_read.reset();
  out_write.reset();
  err.reset();
  if (!options.wait) return result;

  if (!::AssignProcessToJobObject(job.get(), process.get())) {
    ::TerminateProcess(process.get(), 1);
    result.timed_out = true;
    return result;
  }
  ::ResumeThread(thread.get());

  // Blocking pipe ends, each served by a thread of its own; the time-out ends
  // the job, which closes the child's ends and so ends both threads.
  std::thread writer([&] {
    std::size_t written = 0;
    while (written < options.input.size()) {
      DWORD put = 0;
      const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(options.input.size() - written, 1 << 16));
      if (!::WriteFile(in_write.get(), options.input.data() + written, chunk, &put, nullptr)) break;
      written += put;
    }
    in_write.reset();
  });
  std::thread reader;
  if (options.capture_output) {
    reader = std::thread([&] {
      char buffer[4096];
      DWORD got = 0;
      while (::ReadFile(out_read.get(), buffer, sizeof buffer, &got, nullptr) && got > 0) {
        const std::size_t room = options.max_output - std::min(options.max_output, result.output.size());
        result.output.append(buffer, std::min<std::size_t>(room, got));
      }
    });
  }

  const auto timeout = std::max<long long>(0, options.timeout.count());
  const DWORD waited = ::WaitForSingleObject(process.get(), static_cast<DWORD>(std::min<long long>(timeout, INFINITE - 1)));
  if (waited != WAIT_OBJECT_0) {
    result.timed_out = true;
    ::TerminateJobObject(job.get(), 1);
    ::WaitForSingleObject(process.get(), 5000);
  }
  // Whatever the program started may still hold the output open; it goes with the job.
  // A writer still blocked on a full pipe fails once the job's processes, the
  // only holders of its other end, are gone.
  ::TerminateJobObject(job.get(), 1);
  writer.join();
  if (reader.joinable()) reader.join();

  DWORD code = 0;
  if (!result.timed_out && ::GetExitCodeProcess(process.get(), &code)) result.exit_code = static_cast<int>(code);
  return result;
}

}  // namespace wt
