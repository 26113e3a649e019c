// The two battle modes and their names on the wire and in the match settings.
#pragma once

#include <optional>
#include <string_view>

namespace wt {

// Race: the first to hold the target height for 3 s wins.
// Survival: the first to lose three pieces loses.
enum class BattleMode { Race, Survival };

constexpr std::string_view battle_mode_name(BattleMode mode) {
  return mode == BattleMode::Race ? "RACE" : "SURVIVAL";
}

// "RACE" or "SURVIVAL"; anything else is no mode.
constexpr std::optional<BattleMode> parse_battle_mode(std::string_view name) {
  if (name == "RACE") return BattleMode::Race;
  if (name == "SURVIVAL") return BattleMode::Survival;
  return std::nullopt;
}

}  // namespace wt
