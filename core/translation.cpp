/*
 * Turns German texts into English ones through an in-memory map and falls back to the German text
 * where the map has no answer. Catalogue bytes go through parse_po, and load_english_catalogue
 * hands the entries to install_english, which fills the map and a list of the entries with
 * placeholders. tr, trf and translate look at one atomic language flag first and consult the map
 * when it says English. The map and the list have no lock, so they must be installed before other
 * threads look texts up; the flag may change at any moment.
 */
#include "core/translation.h"

#ifdef _WIN32
#include <windows.h>
#endif

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "core/config.h"
#include "core/log.h"

namespace wt {
namespace {

constexpr std::size_t MAX_CATALOGUE_BYTES = 4 * 1024 * 1024;

// A function-local static is built on first use, so tr also works while other static objects are
// still being set up. Relaxed access is enough because the flag announces no other data.
std::atomic<Language>& language_state() {
  static std::atomic<Language> language{Language::German};
  return language;
}

// Pointers returned by tr may lead into this map's strings, so they hold until the map is
// replaced.
CatalogueEntries& english() {
  static CatalogueEntries entries;
  return entries;
}

// The catalogue's texts with placeholders, for texts a peer filled in already.
std::vector<std::pair<std::string, std::string>>& english_templates() {
  static std::vector<std::pair<std::string, std::string>> templates;
  return templates;
}

void install_english(CatalogueEntries entries) {
  auto& templates = english_templates();
  templates.clear();
  // Must run before the move below takes the strings away; the templates are copies of their own.
  for (const auto& [german, translated] : entries) {
    if (german.find('{') != std::string::npos) templates.emplace_back(german, translated);
  }
  english() = std::move(entries);
}

// The values of the placeholders when `text` is the German template filled in
// (each value at least one character, the earliest match), in the order of
// their first appearance; none when it is not.
std::optional<std::vector<std::string_view>> filled_values(std::string_view german, std::string_view text) {
  // literals ends up one longer than names: "Bitte warte {s} Sekunden." gives the literals "Bitte
  // warte " and " Sekunden." around the name "s".
  std::vector<std::string_view> literals, names;
  std::size_t i = 0;
  for (std::size_t open = german.find('{'); open != std::string_view::npos; open = german.find('{', i)) {
    const std::size_t close = german.find('}', open);
    if (close == std::string_view::npos) break;
    literals.push_back(german.substr(i, open - i));
    names.push_back(german.substr(open + 1, close - open - 1));
    i = close + 1;
  }
  literals.push_back(german.substr(i));
  if (names.empty() || !text.starts_with(literals.front())) return std::nullopt;
  std::vector<std::string_view> values, seen;
  std::size_t at = literals.front().size();
  for (std::size_t k = 0; k < names.size(); ++k) {
    const std::string_view next = literals[k + 1];
    const bool last = k + 1 == names.size();
    std::size_t end = std::string_view::npos;
    // The last value is anchored at the end of the text. With "Bitte warte 42 Sekunden." at is 12
    // and the tail has 10 of the 24 bytes, so end is 14 and the value is "42". The extra 1 demands
    // a value of at least one byte.
    if (last && text.size() >= at + 1 + next.size() && text.ends_with(next)) end = text.size() - next.size();
    // Two placeholders with nothing between them leave end at npos, since no literal shows where
    // the first value stops; the template then counts as no match.
    if (!last && !next.empty()) end = text.find(next, at + 1);
    if (end == std::string_view::npos) return std::nullopt;
    // A repeated name adds no second value, which keeps the values in step with the names
    // fill_from collects.
    if (std::find(seen.begin(), seen.end(), names[k]) == seen.end()) {
      seen.push_back(names[k]);
      values.push_back(text.substr(at, end - at));
    }
    at = end + next.size();
  }
  return values;
}

std::string fill_from(std::string_view names_from, std::string_view into, const std::string_view* values,
                      std::size_t count);

// ---- .po reading ----------------------------------------------------------------

// One quoted string of a line ("text" with escapes) into out; false when broken.
bool read_quoted(std::string_view s, std::string& out) {
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
  // The size test also rejects a lone quote, which would otherwise pass as both the opening and
  // the closing one.
  if (s.size() < 2 || s.front() != '"' || s.back() != '"') return false;
  s = s.substr(1, s.size() - 2);
  for (std::size_t i = 0; i < s.size(); ++i) {
    const char c = s[i];
    if (c == '"') return false;
    if (c != '\\') {
      // Appending, not assigning, is what lets a continuation line extend the string begun on an
      // earlier line.
      out += c;
      continue;
    }
    if (++i == s.size()) return false;
    switch (s[i]) {
      case 'n': out += '\n'; break;
      case 't': out += '\t'; break;
      case 'r': out += '\r'; break;
      case '"': out += '"'; break;
      case '\\': out += '\\'; break;
      default: return false;
    }
  }
  return true;
}

std::string_view trim_left(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  return s;
}

// has_msgid tells an entry that has begun with an empty msgid (the header) from one that has not
// begun at all.
struct PoEntry {
  std::string msgid, msgstr;
  bool fuzzy = false;
  bool has_msgid = false;
};

// Reads line by line, with target_ naming the string that a following quoted line continues. An
// entry is stored when the next one begins, so the caller must call finish() once after the last
// line. target_ points into the reader itself, so a copied reader would write into the original.
class PoReader {
 public:
  explicit PoReader(CatalogueParse& result) : result_(result) {}

  bool line(std::string_view raw, int number) {
    const std::string_view s = trim_left(raw);
    // Blank lines do not close an entry. The lone "\r" is a blank line of a file with CRLF
    // endings, as parse_po splits at "\n" alone.
    if (s.empty() || s == "\r") return true;
    if (s.front() == '#') {
      if (s.starts_with("#,") && s.find("fuzzy") != std::string_view::npos) {
        // finish() clears entry_, so the previous entry is stored before the flag is set; the
        // other order would discard that entry and lose the flag.
        finish();
        entry_.fuzzy = true;
      }
      return true;
    }
    if (s.front() == '"') {
      if (target_ == nullptr || !read_quoted(s, *target_)) return fail(number);
      return true;
    }
    const std::size_t space = s.find_first_of(" \t");
    if (space == std::string_view::npos) return fail(number);
    const std::string_view keyword = s.substr(0, space);
    const std::string_view rest = trim_left(s.substr(space));
    if (keyword == "msgctxt") {
      finish();
      target_ = &ignored_;
    } else if (keyword == "msgid") {
      // Calling finish() without an open msgid would wipe a fuzzy flag that was just set.
      if (entry_.has_msgid) finish();
      entry_.has_msgid = true;
      target_ = &entry_.msgid;
    } else if (keyword == "msgid_plural" || keyword.starts_with("msgstr[")) {
      // msgid_plural and the further plural forms are still checked for syntax, but their text
      // goes to ignored_.
      target_ = keyword == "msgstr[0]" ? &entry_.msgstr : &ignored_;
    } else if (keyword == "msgstr") {
      target_ = &entry_.msgstr;
    } else {
      return fail(number);
    }
    ignored_.clear();
    return read_quoted(rest, *target_) || fail(number);
  }

  void finish() {
    if (entry_.has_msgid && !entry_.fuzzy && !entry_.msgid.empty() && !entry_.msgstr.empty()) {
      // When a msgid occurs twice, the later translation replaces the earlier one.
      result_.entries[entry_.msgid] = entry_.msgstr;
    }
    entry_ = PoEntry{};
    target_ = nullptr;
  }

 private:
  bool fail(int number) {
    result_.error = "Zeile " + std::to_string(number) + " ist kein gültiger Katalogeintrag";
    return false;
  }

  CatalogueParse& result_;
  PoEntry entry_;
  std::string ignored_;
  std::string* target_ = nullptr;
};

#ifndef _WIN32
// "en", "en_GB.UTF-8", "en@euro": a locale name whose language is English.
bool english_locale(std::string_view value) {
  // Requiring a separator after "en" keeps out other language codes that begin with the same two
  // letters.
  return value == "en" || value.starts_with("en_") || value.starts_with("en-") || value.starts_with("en.") ||
         value.starts_with("en@");
}
#endif

}  // namespace

std::string_view language_code(Language language) { return language == Language::English ? "en" : "de"; }

std::optional<Language> parse_language(std::string_view code) {
  if (code == "de") return Language::German;
  if (code == "en") return Language::English;
  return std::nullopt;
}

const char* tr(const char* german) {
  if (language_state().load(std::memory_order_relaxed) == Language::German) return german;
  const CatalogueEntries& entries = english();
  const auto it = entries.find(german);
  return it == entries.end() ? german : it->second.c_str();
}

std::string translate(std::string_view german) {
  if (language_state().load(std::memory_order_relaxed) == Language::German) return std::string(german);
  const CatalogueEntries& entries = english();
  // An exact match comes first; the walk over all templates is left for texts the map does not
  // hold.
  if (const auto it = entries.find(std::string(german)); it != entries.end()) return it->second;
  // A text the peer filled in from one of ours ("... Bitte warte 42 Sekunden.").
  for (const auto& [pattern, translated] : english_templates()) {
    if (const auto values = filled_values(pattern, german)) {
      return fill_from(pattern, translated, values->data(), values->size());
    }
  }
  return std::string(german);
}

std::string fill_placeholders(std::string_view names_from, std::string_view into,
                              std::initializer_list<std::string_view> values) {
  return fill_from(names_from, into, values.begin(), values.size());
}

namespace {

std::string fill_from(std::string_view names_from, std::string_view into, const std::string_view* values,
                      std::size_t count) {
  // Placeholder names in order of first appearance in names_from.
  std::vector<std::string_view> names;
  for (std::size_t open = names_from.find('{'); open != std::string_view::npos; open = names_from.find('{', open + 1)) {
    const std::size_t close = names_from.find('}', open);
    if (close == std::string_view::npos) break;
    const std::string_view name = names_from.substr(open + 1, close - open - 1);
    bool seen = false;
    for (std::string_view n : names) seen = seen || n == name;
    // "{a} {b} {a}" yields the names a and b, so the caller passes two values, not three.
    if (!seen) names.push_back(name);
  }
  std::string out;
  out.reserve(into.size() + 16);
  std::size_t i = 0;
  while (i < into.size()) {
    const std::size_t open = into.find('{', i);
    const std::size_t close = open == std::string_view::npos ? open : into.find('}', open);
    if (close == std::string_view::npos) break;
    out.append(into.substr(i, open - i));
    const std::string_view name = into.substr(open + 1, close - open - 1);
    std::size_t index = 0;
    while (index < names.size() && names[index] != name) ++index;
    // With fewer values than names, the surplus placeholders stay as written. Inserted values are
    // not scanned again, so a player name containing "{x}" appears literally.
    if (index < names.size() && index < count) {
      out.append(values[index]);
    } else {
      out.append(into.substr(open, close - open + 1));  // an unknown placeholder stays as written
    }
    i = close + 1;
  }
  out.append(into.substr(i));
  return out;
}

}  // namespace

std::string trf(const char* german, std::initializer_list<std::string_view> values) {
  // The order of the names comes from the German text even when the English one is filled, so
  // callers need not know how a translation arranges them.
  return fill_placeholders(german, tr(german), values);
}

CatalogueParse parse_po(std::string_view text) {
  CatalogueParse result;
  PoReader reader(result);
  int number = 0;
  while (!text.empty()) {
    ++number;
    const std::size_t end = text.find('\n');
    const std::string_view line = text.substr(0, end);
    text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
    // The result then holds the entries stored so far beside the error, so callers must check
    // error before using them.
    if (!reader.line(line, number)) return result;
  }
  // No further msgid follows the last entry to get it stored.
  reader.finish();
  return result;
}

Language current_language() { return language_state().load(std::memory_order_relaxed); }

void set_language(Language language) { language_state().store(language, std::memory_order_relaxed); }

bool load_english_catalogue(const std::string& path) {
  std::ifstream in(std::filesystem::path(path), std::ios::binary);
  if (!in) {
    log_line("Sprachkatalog fehlt: " + path + " (die Texte bleiben deutsch)");
    return false;
  }
  std::string text;
  // One byte beyond the limit is requested, so a file of exactly the limit can be told from a
  // larger one without asking for its size.
  text.resize(MAX_CATALOGUE_BYTES + 1);
  in.read(text.data(), static_cast<std::streamsize>(text.size()));
  text.resize(static_cast<std::size_t>(in.gcount()));
  if (text.size() > MAX_CATALOGUE_BYTES) {
    log_line("Sprachkatalog zu groß: " + path);
    return false;
  }
  CatalogueParse parsed = parse_po(text);
  if (!parsed.error.empty()) {
    log_line("Sprachkatalog " + path + ": " + parsed.error + " (die Texte bleiben deutsch)");
    return false;
  }
  // Installing comes last, so a failed load leaves the catalogue already in use untouched.
  install_english(std::move(parsed.entries));
  return true;
}

bool ensure_english_catalogue() {
  // The static's initializer runs once, even with concurrent callers, and a failure is remembered
  // too: a later call does not try again.
  static const bool loaded = load_english_catalogue(english_catalogue_path());
  return loaded;
}

void use_language(Language language) {
  // Loading precedes the switch, so the flag does not say English while the map is being filled.
  // The result is ignored because missing entries show the German text anyway.
  if (language == Language::English) (void)ensure_english_catalogue();
  set_language(language);
}

void set_english_catalogue(CatalogueEntries entries) { install_english(std::move(entries)); }

std::string english_catalogue_path() {
  // The po folder is a sibling of the assets folder: assets at /opt/game/assets gives
  // /opt/game/po/en.po.
  return (std::filesystem::path(find_assets_dir()).parent_path() / "po" / "en.po").string();
}

Language system_language() { return system_language(process_env); }

Language system_language(const EnvLookup& env) {
#ifdef _WIN32
  (void)env;
  // PRIMARYLANGID drops the regional part, so British and American English both count.
  return PRIMARYLANGID(::GetUserDefaultUILanguage()) == LANG_ENGLISH ? Language::English : Language::German;
#else
  for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    const std::optional<std::string> value = env(name);
    // The first variable with content decides alone: LC_ALL=de_DE with LANG=en_US gives German.
    if (value && !value->empty()) return english_locale(*value) ? Language::English : Language::German;
  }
  return Language::German;
#endif
}

}  // namespace wt
