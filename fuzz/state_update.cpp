// The opponent-snapshot reader: one received line as the client checks it
// (read_state_update), then as the battle hands it to its rules and its scene.
// Input: one message line.
// Properties: the quick reader, where it takes the line, reads the same value
// as the JSON library (member order and number kinds included); the snapshot is
// within its bounds; the same snapshot as the game would send it
// (make_state_update) reads back with the same pieces, letters, rotations and
// flags, the wire rounding keeps every value within bounds, and the direct
// writer (encode_state_update) puts out the same bytes.
#include "game/battle_wire.h"

#include <nlohmann/json.hpp>
#include "fuzz/net_checks.h"
#include "net/snapshot.h"
#include "net/wire_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using wt::fuzz::check;
  const std::string_view text = wt::fuzz::as_text(data, size);
  if (const std::optional<wt::Message> quick = wt::read_plain_json(text)) {
    const wt::Message library = wt::Message::parse(text, nullptr, /*allow_exceptions=*/false);
    check(wt::Message::to_cbor(*quick) == wt::Message::to_cbor(library), "both readers read the same value");
  }
  const std::optional<wt::Message> message = wt::parse_message(text);
  if (!message) return 0;
  const std::optional<wt::TowerSnapshot> snapshot = wt::read_state_update(*message);
  if (!snapshot) return 0;
  wt::fuzz::check_snapshot(*snapshot);
  const wt::StateUpdate update = wt::to_state_update(*snapshot);
  const wt::OpponentSnapshot scene = wt::to_scene_snapshot(*snapshot);
  check(update.cubes.size() == snapshot->cubes.size(), "the rules see every piece");
  check(scene.cubes.has_value() == snapshot->has_cubes, "the scene keeps or clears as told");

  // The writer's side: a snapshot within these bounds, once sent, reads back.
  const wt::Message sent = wt::make_state_update(*snapshot);
  wt::fuzz::check_wire_round_trip(sent);
  check(wt::encode_state_update(*snapshot) == wt::encode_line(sent), "the direct writer writes the same line");
  const std::optional<wt::TowerSnapshot> again = wt::read_state_update(sent);
  check(again.has_value(), "our own update reads");
  wt::fuzz::check_snapshot(*again);
  check(again->cubes.size() == snapshot->cubes.size(), "our own update keeps every piece");
  for (std::size_t i = 0; i < again->cubes.size(); ++i) {
    check(again->cubes[i].letter == snapshot->cubes[i].letter, "our own update keeps the letters");
    check(again->cubes[i].rotation == snapshot->cubes[i].rotation, "our own update keeps the rotations");
  }
  check(again->lost == snapshot->lost && again->won == snapshot->won, "our own update keeps the flags");
  check(again->blocks_count == snapshot->blocks_count, "our own update keeps the block count");
  return 0;
}
