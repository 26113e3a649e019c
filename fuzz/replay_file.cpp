// The reading of a replay file (".wtr") and its playback: a file from another
// player, a download or a damaged disk can hold anything.
// Input: the file's bytes (solo games and battles).
// Properties: a refused file has a German message; an accepted one has clean
// texts, writes back to a file that reads the same, and plays back (its first
// frames, bounded for speed) without crashing or running past its end.
#include <algorithm>
#include <memory>

#include "core/replay_format.h"
#include "core/battle_replay.h"
#include "fuzz/fuzz_support.h"

namespace {

using wt::fuzz::check;

constexpr std::uint32_t MAX_PLAYED_FRAMES = 600;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const wt::ReplayReadResult read = wt::decode_replay(wt::fuzz::as_text(data, size));
  if (!read.file) {
    check(!read.message.empty(), "a refused file has a message");
    return 0;
  }
  const wt::ReplayFile& file = *read.file;
  wt::fuzz::check_clean_text(file.header.player, 64);
  wt::fuzz::check_clean_text(file.header.build, 64);
  wt::fuzz::check_clean_text(file.header.opponent, 64);
  check(file.header.frames <= wt::MAX_REPLAY_FRAMES, "the frame count is within its limit");

  const wt::ReplayReadResult again = wt::decode_replay(wt::encode_replay(file));
  check(again.file && again.file->input == file.input && again.file->checksums == file.checksums &&
            again.file->header.pieces == file.header.pieces && again.file->header.frames == file.header.frames,
        "an accepted file writes back to one that reads the same");

  const std::unique_ptr<wt::ReplayPlayback> player = wt::make_replay_player(file);
  const std::uint32_t frames = std::min(file.header.frames, MAX_PLAYED_FRAMES);
  for (std::uint32_t i = 0; i < frames + 5 && player->status() == wt::ReplayStatus::Playing; ++i) player->step();
  check(player->frame() <= file.header.frames, "playback never runs past the recorded frames");
  if (file.header.frames <= MAX_PLAYED_FRAMES) {
    check(player->status() != wt::ReplayStatus::Playing, "a short replay comes to its end");
  }
  return 0;
}
