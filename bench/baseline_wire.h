// The state update's writer and reader as they were before the direct writer
// and the quick reader, kept so bench_net measures both side by side in one
// run. Not used by the game.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "net/protocol.h"
#include "net/snapshot.h"

namespace wt::baseline {

// The message built as a JSON document, then written by the general writer.
std::string encode_state_update(const TowerSnapshot& snapshot);
// The line read by the JSON library alone (after the depth check).
std::optional<Message> parse_message(std::string_view text);

}  // namespace wt::baseline
