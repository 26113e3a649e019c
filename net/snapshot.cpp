/*
 * Turns a tower snapshot into a STATE_UPDATE message and a received message back into a checked
 * snapshot. Two writers produce the same content, one as a JSON object and one as text, so a
 * change to a member, its order or its precision has to be made in both. The reader gives unusable
 * top-level members a neutral value, but takes or drops each cube entry as a whole. Its helpers
 * share one convention: nullopt means present but unusable, while an absent member gets its
 * default.
 */
#include "net/snapshot.h"

#include <algorithm>
#include <cmath>
#include <nlohmann/json.hpp>

#include "net/messages.h"

namespace wt {
namespace {

// The index is not checked, so decimals must be 0 to 3. Halves go away from zero: -0.25 with 1
// decimal becomes -2.5, then -3, then -0.3.
double rounded(double value, int decimals) {
  static constexpr double FACTORS[] = {1.0, 10.0, 100.0, 1000.0};  // exactly what pow(10, n) gives
  const double factor = FACTORS[decimals];
  return std::round(value * factor) / factor;
}

// Rejects instead of clamping, so a far-off piece is dropped and not drawn at the edge. The limit
// itself passes: with 100000, -100000 is kept and 100000.5 gives nullopt.
std::optional<double> bounded(const Message& value, double limit) {
  const std::optional<double> number = as_number(value);
  if (!number || std::abs(*number) > limit) return std::nullopt;
  return number;
}

std::optional<char> read_letter(const Message& value) {
  if (!value.is_string()) return std::nullopt;
  const auto& text = value.get_ref<const std::string&>();
  // The length test must come before text[0] is used; the catalogue test keeps
  // PieceSnapshot::letter usable for shape lookups.
  if (text.size() != 1 || !is_shape_name(text[0])) return std::nullopt;
  return text[0];
}

// Rotation index 0 to 3 from any whole number (a quarter turn repeats every four).
std::optional<int> read_rotation(const Message& value) {
  const std::optional<double> number = as_number(value);
  // The size limit keeps the cast below in range, and the trunc comparison refuses fractions such
  // as 1.5.
  if (!number || std::abs(*number) > 1e9 || std::trunc(*number) != *number) return std::nullopt;
  const auto whole = static_cast<long long>(*number);
  // In C++ the remainder keeps the sign of the dividend, hence the added 4: -1 gives -1, then 3,
  // then 3; 5 gives 1, then 5, then 1.
  return static_cast<int>(((whole % 4) + 4) % 4);
}

std::optional<double> read_squish(const Message& value) {
  const std::optional<double> number = as_number(value);
  if (!number) return std::nullopt;
  return std::clamp(*number, MIN_SQUISH, MAX_SQUISH);
}

// The member `name` of a keyed entry, else `fallback` (which may be null).
const Message* first_of(const Message& entry, const char* name, const char* fallback = nullptr) {
  // A null member counts as absent, so the fallback name still gets its turn. The returned pointer
  // refers into entry and must not outlive it.
  if (auto it = entry.find(name); it != entry.end() && !it->is_null()) return &*it;
  if (fallback != nullptr) {
    if (auto it = entry.find(fallback); it != entry.end() && !it->is_null()) return &*it;
  }
  return nullptr;
}

// Positions carry the meaning, so an entry can only be shortened from its end: squish_x cannot
// come without a rotation. Elements after the seventh are ignored.
std::optional<PieceSnapshot> read_list_entry(const Message& entry) {
  if (entry.size() < 4) return std::nullopt;
  PieceSnapshot piece;
  const auto x = bounded(entry[0], MAX_SNAPSHOT_COORDINATE);
  const auto y = bounded(entry[1], MAX_SNAPSHOT_COORDINATE);
  const auto angle = bounded(entry[2], MAX_SNAPSHOT_ANGLE);
  const auto letter = read_letter(entry[3]);
  if (!x || !y || !angle || !letter) return std::nullopt;
  piece.x = *x;
  piece.y = *y;
  piece.angle = *angle;
  piece.letter = *letter;
  if (entry.size() > 4) {
    const auto rotation = read_rotation(entry[4]);
    // Too short an entry keeps the default rotation, but a rotation that is present and unusable
    // discards the whole piece.
    if (!rotation) return std::nullopt;
    piece.rotation = *rotation;
  }
  if (entry.size() > 5) {
    const auto squish = read_squish(entry[5]);
    if (!squish) return std::nullopt;
    piece.squish_x = *squish;
  }
  if (entry.size() > 6) {
    const auto squish = read_squish(entry[6]);
    if (!squish) return std::nullopt;
    piece.squish_y = *squish;
  }
  return piece;
}

std::optional<std::vector<Vec2>> read_centers(const Message& value) {
  std::vector<Vec2> centers;
  // Both tests come before the loop, so its work and the vector's growth stay bounded. One bad
  // point below voids the entire list.
  if (!value.is_array() || value.size() > MAX_CUSTOM_CENTERS) return std::nullopt;
  for (const Message& point : value) {
    if (!point.is_array() || point.size() != 2) return std::nullopt;
    const auto x = bounded(point[0], MAX_SNAPSHOT_COORDINATE);
    const auto y = bounded(point[1], MAX_SNAPSHOT_COORDINATE);
    if (!x || !y) return std::nullopt;
    centers.push_back({*x, *y});
  }
  return centers;
}

std::optional<PieceSnapshot> read_keyed_entry(const Message& entry) {
  PieceSnapshot piece;
  const auto number_or = [](const Message* value, double fallback, double limit) -> std::optional<double> {
    return value == nullptr ? std::optional<double>(fallback) : bounded(*value, limit);
  };
  const auto x = number_or(first_of(entry, "x"), 0.0, MAX_SNAPSHOT_COORDINATE);
  const auto y = number_or(first_of(entry, "y"), 0.0, MAX_SNAPSHOT_COORDINATE);
  const auto angle = number_or(first_of(entry, "angle"), 0.0, MAX_SNAPSHOT_ANGLE);
  // The first name that is present decides: an unusable "shape_name" rejects the entry even when
  // "shape" holds a valid letter.
  const Message* letter_value = first_of(entry, "shape_name", "shape");
  const auto letter = letter_value == nullptr ? std::optional<char>('I') : read_letter(*letter_value);
  const Message* rotation_value = first_of(entry, "rot", "rotation_idx");
  const auto rotation = rotation_value == nullptr ? std::optional<int>(0) : read_rotation(*rotation_value);
  const Message* sx_value = first_of(entry, "squish_x", "sx");
  const Message* sy_value = first_of(entry, "squish_y", "sy");
  const auto sx = sx_value == nullptr ? std::optional<double>(1.0) : read_squish(*sx_value);
  const auto sy = sy_value == nullptr ? std::optional<double>(1.0) : read_squish(*sy_value);
  if (!x || !y || !angle || !letter || !rotation || !sx || !sy) return std::nullopt;
  // The values are matched to PieceSnapshot's fields by position. Swapping two fields of the same
  // type there would still compile and mix up the data here.
  piece = {*x, *y, *angle, *letter, *rotation, *sx, *sy, {}};
  // An empty list is treated like a missing one and leaves cube_centers empty, which means the
  // catalogue's centres apply.
  if (const Message* centers = first_of(entry, "cube_centers"); centers && !centers->empty()) {
    auto read = read_centers(*centers);
    if (!read) return std::nullopt;
    piece.cube_centers = std::move(*read);
  }
  return piece;
}

double clamped_number(const Message& message, const char* name, double high) {
  const auto it = message.find(name);
  if (it == message.end()) return 0.0;
  return std::clamp(as_number(*it).value_or(0.0), 0.0, high);
}

bool flag(const Message& message, const char* name) {
  const auto it = message.find(name);
  // Only a JSON boolean counts; 1 or "true" reads as false. The type test must precede get<bool>,
  // which throws on other types.
  return it != message.end() && it->is_boolean() && it->get<bool>();
}

}  // namespace

Message make_state_update(const TowerSnapshot& snapshot) {
  Message m = Message::object();
  m["type"] = msg::STATE_UPDATE;
  m["name"] = snapshot.name;
  m["height"] = rounded(snapshot.height, 2);
  m["blocks_count"] = snapshot.blocks_count;
  m["lost"] = snapshot.lost;
  m["won"] = snapshot.won;
  m["hold_timer"] = rounded(snapshot.hold_timer, 2);
  Message cubes = Message::array();
  auto& entries = cubes.get_ref<Message::array_t&>();
  entries.reserve(snapshot.cubes.size());
  for (const PieceSnapshot& piece : snapshot.cubes) {
    Message::array_t entry;
    entry.reserve(7);
    entry.emplace_back(rounded(piece.x, 1));
    entry.emplace_back(rounded(piece.y, 1));
    entry.emplace_back(rounded(piece.angle, 3));
    // A bare char would be stored as a JSON number ('I' as 73), which read_letter refuses, so it
    // is made a string first.
    entry.emplace_back(std::string(1, piece.letter));
    entry.emplace_back(piece.rotation);
    entry.emplace_back(rounded(piece.squish_x, 2));
    entry.emplace_back(rounded(piece.squish_y, 2));
    entries.emplace_back(std::move(entry));
  }
  // The member is written even when has_cubes is false, so such a snapshot reads back with
  // has_cubes true and an empty list.
  m["cubes"] = std::move(cubes);
  return m;
}

std::string encode_state_update(const TowerSnapshot& snapshot) {
  std::string out;
  // Only an estimate to avoid regrowth, 1120 bytes for 20 cubes; a longer line still fits because
  // the string grows.
  out.reserve(160 + 48 * snapshot.cubes.size());
  // The type must stay first and the spacing unchanged, because SNAPSHOT_LINE_START is compared
  // with the start of the line.
  out += R"({"type": ")";
  out += msg::STATE_UPDATE;
  out += R"(", "name": )";
  wire::append_text(out, snapshot.name);
  out += R"(, "height": )";
  wire::append_float(out, rounded(snapshot.height, 2));
  out += R"(, "blocks_count": )";
  wire::append_integer(out, snapshot.blocks_count);
  out += snapshot.lost ? R"(, "lost": true)" : R"(, "lost": false)";
  out += snapshot.won ? R"(, "won": true)" : R"(, "won": false)";
  out += R"(, "hold_timer": )";
  wire::append_float(out, rounded(snapshot.hold_timer, 2));
  out += R"(, "cubes": [)";
  bool first = true;
  for (const PieceSnapshot& piece : snapshot.cubes) {
    out += first ? "[" : ", [";
    first = false;
    wire::append_float(out, rounded(piece.x, 1));
    out += ", ";
    wire::append_float(out, rounded(piece.y, 1));
    out += ", ";
    wire::append_float(out, rounded(piece.angle, 3));
    out += ", ";
    wire::append_text(out, std::string_view(&piece.letter, 1));
    out += ", ";
    wire::append_integer(out, piece.rotation);
    out += ", ";
    wire::append_float(out, rounded(piece.squish_x, 2));
    out += ", ";
    wire::append_float(out, rounded(piece.squish_y, 2));
    out += ']';
  }
  out += "]}\n";
  return out;
}

std::optional<TowerSnapshot> read_state_update(const Message& message) {
  if (message_type(message) != msg::STATE_UPDATE) return std::nullopt;
  TowerSnapshot snapshot;
  if (const auto it = message.find("name"); it != message.end() && it->is_string()) {
    snapshot.name = clean_text(it->get_ref<const std::string&>(), MAX_PLAYER_NAME);
  }
  snapshot.height = clamped_number(message, "height", MAX_SNAPSHOT_HEIGHT);
  if (const auto it = message.find("blocks_count"); it != message.end() && it->is_number_integer()) {
    // Clamping happens on the double, before the cast, so a count such as 5000000000 becomes
    // 1000000 instead of overflowing int.
    snapshot.blocks_count = static_cast<int>(std::clamp(as_number(*it).value_or(0.0), 0.0, 1e6));
  }
  snapshot.lost = flag(message, "lost");
  snapshot.won = flag(message, "won");
  snapshot.hold_timer = clamped_number(message, "hold_timer", MAX_HOLD_SECONDS);
  const auto cubes = message.find("cubes");
  // A cubes member that is not an array is handled like a missing one: has_cubes stays false.
  if (cubes == message.end() || !cubes->is_array()) return snapshot;
  snapshot.has_cubes = true;
  for (const Message& entry : *cubes) {
    // The limit counts accepted pieces, so skipped entries do not use it up.
    if (snapshot.cubes.size() == MAX_SNAPSHOT_PIECES) break;
    std::optional<PieceSnapshot> piece;
    if (entry.is_array()) piece = read_list_entry(entry);
    else if (entry.is_object()) piece = read_keyed_entry(entry);
    if (piece) snapshot.cubes.push_back(std::move(*piece));
  }
  return snapshot;
}

}  // namespace wt
