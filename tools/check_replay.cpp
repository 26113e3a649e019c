// Re-simulates replays (solo games and battles) headless and says whether each
// reaches its recorded result: the basis for checking submitted scores. No
// window, sound or database.
//
//   check_replay FILE...
//
// One line per file: the recorded and the re-simulated height (blocks), score
// and pieces, then "stimmt" or why not. Exit status 0 when every file plays back
// to its recorded result, 1 when one does not, 2 when one cannot be read.
#include <cstdio>
#include <memory>
#include <string>

#include "core/layout.h"
#include "core/battle_replay.h"

namespace {

int check(const std::string& path) {
  const wt::ReplayReadResult read = wt::read_replay_file(path);
  if (!read.file) {
    std::printf("%s: %s\n", path.c_str(), read.message.c_str());
    return 2;
  }
  const wt::ReplayHeader& h = read.file->header;
  const std::unique_ptr<wt::ReplayPlayback> player = wt::make_replay_player(*read.file);
  while (player->status() == wt::ReplayStatus::Playing) player->step();
  const wt::ReplayResult r = player->result();
  const bool same = player->status() == wt::ReplayStatus::Ended;
  std::printf("%s: %s, %u Frames; aufgezeichnet %s Blöcke, %d Punkte, %d Steine; nachgespielt %s Blöcke, %d Punkte, "
              "%d Steine bis Frame %u: %s\n",
              path.c_str(), (h.battle() ? h.player + " gegen " + h.opponent : h.player).c_str(), h.frames, wt::layout::fixed(h.result.height, 2).c_str(), h.result.score,
              h.result.pieces_placed, wt::layout::fixed(r.height, 2).c_str(), r.score, r.pieces_placed,
              player->frame(), same ? "stimmt" : player->message().c_str());
  return same ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "Aufruf: check_replay DATEI...\n");
    return 2;
  }
  int status = 0;
  for (int i = 1; i < argc; ++i) status = std::max(status, check(argv[i]));
  return status;
}
