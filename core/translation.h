// The texts a player sees, in the chosen language. German is the source language:
// every text is written in German in the code, and a catalogue maps each German
// text (its exact bytes) to its translation. German output is the source text
// itself, so it never depends on a catalogue.
//
// Catalogues are gettext .po files (po/en.po in the sources, installed as po/en.po
// beside the assets folder): msgid the German text, msgstr the translation. Read
// here: "#" comment lines, msgctxt (ignored), msgid, msgid_plural (its msgstr[0]
// counts), msgstr, strings continued on following lines, the escapes \n \t \" \\.
// Entries marked "#, fuzzy", the header (empty msgid) and empty translations are
// left out, so such texts stay German.
//
// Texts with placeholders are written "{name}" in the German text and filled by
// trf in the order the placeholders first appear there; a translation may put
// them in any order.
//
// The catalogue is loaded once at start, before any thread runs; the language may
// change at any time (the settings screen), and every later tr() follows it.
#pragma once

#include <functional>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

namespace wt {

enum class Language { German, English };

// "de" and "en", as on the command line and in the settings file.
std::string_view language_code(Language language);
std::optional<Language> parse_language(std::string_view code);

// The German text in the current language: the catalogue's translation, or the
// German text itself when there is none (or German is chosen).
const char* tr(const char* german);
// As tr, for a text that is not a literal of the code (a text a peer sent).
std::string translate(std::string_view german);
// tr with placeholders: values fill the German text's placeholders in the order
// of their first appearance.
std::string trf(const char* german, std::initializer_list<std::string_view> values);
// Marks a German text for the catalogue where it is stored before it is shown
// (tables of captions); tr() it where it is shown.
constexpr const char* tr_noop(const char* german) { return german; }

// Fills the placeholders of a template; exposed for tests. names_from gives the
// placeholder order (the German text), into is the text to fill.
std::string fill_placeholders(std::string_view names_from, std::string_view into,
                              std::initializer_list<std::string_view> values);

using CatalogueEntries = std::unordered_map<std::string, std::string>;

struct CatalogueParse {
  CatalogueEntries entries;
  std::string error;  // empty when the whole file was read; else the first problem, with its line
};
CatalogueParse parse_po(std::string_view text);

// The process's language and English catalogue.
Language current_language();
void set_language(Language language);
// Reads the English catalogue from path; false (and a log line) when it cannot be
// read, in which case English shows the German texts.
bool load_english_catalogue(const std::string& path);
// Loads the catalogue from english_catalogue_path() on the first call; later calls
// only report how that went. Called at start, before any thread runs.
bool ensure_english_catalogue();
// Switches to language, loading the English catalogue first when it is needed.
void use_language(Language language);
// Installs entries directly (tests).
void set_english_catalogue(CatalogueEntries entries);
// Where the game looks for its catalogue: po/en.po beside the assets folder.
std::string english_catalogue_path();

// The language of the user's desktop: English when LC_ALL, else LC_MESSAGES, else
// LANG (the first one set and not empty) names an English locale ("en", "en_GB.UTF-8");
// on Windows when the user's interface language is English. Otherwise German.
Language system_language(const std::function<std::optional<std::string>(const char*)>& env);
Language system_language();  // from this process's environment

}  // namespace wt
