// Writing a file whole or not at all: every file the game writes (settings,
// display and sound settings, the session, the key file) goes through here.
//
// The bytes go to a new temporary file in the target's own folder, named after
// the target, this process and a per-process counter, so no two writers ever
// share one. It is written, flushed to the disk (fsync; _commit on Windows) and
// closed, and only then renamed over the target in one step. Readers therefore
// see the old file or the new one, never a mix of two writers or half a file,
// also after a crash or a power cut. On any failure the temporary file is
// removed and the target is left as it was.
#pragma once

#include <string>
#include <string_view>

namespace wt {

enum class FileMode {
  // Read and write for the owner, read for others, as far as the user's
  // file-creation mask allows (0666 & ~umask): settings anyone may look at.
  Shared,
  // Read and write for the owner only (0600), set when the temporary file is
  // created, before any byte is in it: the key file. On Windows the per-user
  // data folder's access list keeps the file private; the mode only makes sure
  // the file is writable.
  OwnerOnly,
};

// Replaces (or creates) the file at `path`, a UTF-8 path, with exactly `bytes`.
// False when anything failed; the old file is then unchanged and no temporary
// file is left behind. The folder must exist.
bool write_file_atomically(const std::string& path, std::string_view bytes, FileMode mode = FileMode::Shared);

}  // namespace wt
