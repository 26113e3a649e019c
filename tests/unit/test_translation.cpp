/*
 * Follows German source texts on their way to the player: PO text is parsed into entries, lookups
 * turn German into English, placeholders receive their values, and the language comes from the
 * environment or the command line. The German text is itself the key of an entry, so a text
 * without one is shown as it is. Catalogue and language are shared by the whole process. Tests
 * that need English hold an English guard, which leaves German and an empty catalogue behind for
 * the next test.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <regex>
#include <set>
#include <sstream>

#include "core/command_line.h"
#include "core/translation.h"
#include "net/game_server_protocol.h"
#include "net/messages.h"

using namespace wt;

namespace {

// Switches to English with the given entries for one test, and back to German.
class English {
 public:
  // Keep the guard in a named variable: a temporary would be gone at the end of its statement, and
  // German back before the first check. Guards don't nest, since the inner one's end also empties
  // the catalogue of the outer.
  explicit English(CatalogueEntries entries) {
    set_english_catalogue(std::move(entries));
    set_language(Language::English);
  }
  ~English() {
    set_language(Language::German);
    set_english_catalogue({});
  }
};

// A set ignores order and repetition, so a translation may move or repeat a placeholder: "{b} {a}
// {b}" and "{a} {b}" give the same result.
std::set<std::string> placeholders(const std::string& text) {
  std::set<std::string> names;
  static const std::regex brace(R"(\{[a-z_0-9]+\})");
  for (auto it = std::sregex_iterator(text.begin(), text.end(), brace); it != std::sregex_iterator(); ++it) {
    names.insert(it->str());
  }
  return names;
}

}  // namespace

TEST(Catalogue, ReadsTheFormsOfPoFiles) {
  // Strings continued over several lines join without a separator. The context is dropped, so
  // "Beenden" is keyed by its msgid alone, and of the plural forms only msgstr[0] is kept, under
  // the singular. The last line ends in CR LF, which must read like a plain line end.
  const CatalogueParse parsed = parse_po(
      "# a comment\n"
      "msgid \"\"\n"
      "msgstr \"Content-Type: text/plain; charset=UTF-8\\n\"\n"
      "\n"
      "#: ui/lobby.cpp\n"
      "msgid \"Raum erstellen\"\n"
      "msgstr \"Create room\"\n"
      "\n"
      "msgid \"\"\n"
      "\"Zwei \\\"Zeilen\\\"\\n\"\n"
      "\"und\\tmehr\"\n"
      "msgstr \"Two \\\"lines\\\"\\n\"\n"
      "\"and\\tmore\"\n"
      "\n"
      "#, fuzzy\n"
      "msgid \"Unsicher\"\n"
      "msgstr \"Unsure\"\n"
      "\n"
      "msgid \"Leer\"\n"
      "msgstr \"\"\n"
      "\n"
      "msgctxt \"Menü\"\n"
      "msgid \"Beenden\"\n"
      "msgstr \"Quit\"\n"
      "\n"
      "msgid \"{n} Stein\"\n"
      "msgid_plural \"{n} Steine\"\n"
      "msgstr[0] \"{n} piece\"\n"
      "msgstr[1] \"{n} pieces\"\r\n");
  EXPECT_EQ(parsed.error, "");
  // The header, the fuzzy and the untranslated entries are left out.
  const CatalogueEntries expected{{"Raum erstellen", "Create room"},
                                  {"Zwei \"Zeilen\"\nund\tmehr", "Two \"lines\"\nand\tmore"},
                                  {"Beenden", "Quit"},
                                  {"{n} Stein", "{n} piece"}};
  EXPECT_EQ(parsed.entries, expected);
}

TEST(Catalogue, BrokenLinesAreRefusedWithTheirNumber) {
  // In order: a string left open, an unknown escape, a string before any keyword, an unknown
  // keyword, and text after the closing quote.
  for (const char* text : {"msgid \"offen\n", "msgid \"a\"\nmsgstr \"b\\q\"\n", "\"ohne Schlüssel\"\n",
                           "msgid \"a\"\nmsgtext \"b\"\n", "msgid \"a\" \"b\"\n"}) {
    SCOPED_TRACE(text);
    const CatalogueParse parsed = parse_po(text);
    EXPECT_NE(parsed.error.find("Zeile "), std::string::npos);
  }
  EXPECT_EQ(parse_po("msgid \"a\"\nmsgstr \"b\\q\"\n").error, "Zeile 2 ist kein gültiger Katalogeintrag");
}

TEST(Translation, GermanIsTheSourceAndEnglishFallsBackToIt) {
  const char* german = "Bestenliste";
  // Both sides are char pointers, so this compares addresses: German must hand back the same
  // pointer, not a copy. EXPECT_STREQ below compares characters.
  EXPECT_EQ(tr(german), german) << "German returns the very source text";
  EXPECT_EQ(trf("Höhe: {height} Blöcke", {"3.5"}), "Höhe: 3.5 Blöcke");
  {
    English english({{"Bestenliste", "Leaderboard"}, {"{a} gegen {b}", "{b} against {a}"}});
    EXPECT_STREQ(tr("Bestenliste"), "Leaderboard");
    EXPECT_STREQ(tr("Unbekannt"), "Unbekannt");
    EXPECT_EQ(translate(std::string("Bestenliste")), "Leaderboard");
    // Values belong to the names in German order, Anna to {a} and Ben to {b}; the translation then
    // swaps their places.
    EXPECT_EQ(trf("{a} gegen {b}", {"Anna", "Ben"}), "Ben against Anna");
  }
  EXPECT_STREQ(tr("Bestenliste"), "Bestenliste");
}

// Servers send their refusals in German; the game shows a known one in the
// player's language and any other text as it came.
TEST(Translation, ServerRefusalsShowInThePlayersLanguage) {
  const std::string german(server_text::ROOM_NOT_FOUND);
  EXPECT_EQ(error_text(make_error(german)), german);
  // Created only after the check above, which needs German.
  English english({{german, "Room not found."}});
  EXPECT_EQ(error_text(make_error(german)), "Room not found.");
  EXPECT_EQ(error_text(make_error("Etwas Neues")), "Etwas Neues");
}

// The whole text must fit the German pattern, and what stands in place of the placeholders becomes
// the values: "3 von 7 Teilen" gives x = 3 and y = 7.
TEST(Translation, APeersTextFilledFromOneOfOursIsTranslatedWithItsValues) {
  English english({{"Zu viele Anmeldeversuche. Bitte warte {seconds} Sekunden.",
                    "Too many sign-in attempts. Please wait {seconds} seconds."},
                   {"{x} von {y} Teilen", "{y} pieces, {x} of them"}});
  struct Case {
    const char* sent;
    // Null means the text must come out as it was sent.
    const char* shown;
  };
  const Case cases[] = {
      {"Zu viele Anmeldeversuche. Bitte warte 42 Sekunden.", "Too many sign-in attempts. Please wait 42 seconds."},
      {"3 von 7 Teilen", "7 pieces, 3 of them"},
      {"Zu viele Anmeldeversuche. Bitte warte  Sekunden.", nullptr},  // an empty value is no match
      {"Zu viele Anmeldeversuche. Bitte warte 42 Sekunden!", nullptr},
      {"Vorher: Zu viele Anmeldeversuche. Bitte warte 42 Sekunden.", nullptr},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(error_text(make_error(c.sent)), c.shown ? c.shown : c.sent) << c.sent;
  }
}

// A repeated name takes one value, at its first appearance: "{x}: {x}!" needs only "7" to fill
// both places of the translation.
TEST(Translation, PlaceholdersFillInTheOrderOfTheGermanText) {
  struct Case {
    const char* german;
    const char* into;
    std::initializer_list<std::string_view> values;
    const char* expected;
  };
  const Case cases[] = {
      {"{x} und {y}", "{y}, then {x}", {"1", "2"}, "2, then 1"},
      {"{x}: {x}!", "{x} = {x}", {"7"}, "7 = 7"},
      {"{x} und {y}", "{x} and {y}", {"1"}, "1 and {y}"},  // a missing value leaves its placeholder
      {"{x}", "{x} {z}", {"1"}, "1 {z}"},                  // so does a name the German text lacks
      {"Ohne", "Without {", {}, "Without {"},              // an open brace is text
      {"{name}", "{name}", {"{x} bleibt"}, "{x} bleibt"},  // values are never filled again
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.german);
    EXPECT_EQ(fill_placeholders(c.german, c.into, c.values), c.expected);
  }
}

// LC_MESSAGES and LC_ALL each outrank LANG. The language code must be exactly "en", alone or
// before a region, so "eng" stays German.
TEST(Translation, SystemLanguageIsEnglishOnlyForAnEnglishLocale) {
  struct Case {
    std::map<std::string, std::string> env;
    Language expected;
  };
  const Case cases[] = {
      {{}, Language::German},
      {{{"LANG", "en_GB.UTF-8"}}, Language::English},
      {{{"LANG", "en"}}, Language::English},
      {{{"LANG", "de_DE.UTF-8"}}, Language::German},
      {{{"LANG", "C.UTF-8"}}, Language::German},
      {{{"LANG", "eng"}}, Language::German},
      {{{"LANG", "de_DE.UTF-8"}, {"LC_MESSAGES", "en_US.UTF-8"}}, Language::English},
      {{{"LANG", "en_US.UTF-8"}, {"LC_ALL", "de_AT.UTF-8"}}, Language::German},
      {{{"LANG", "en_US.UTF-8"}, {"LC_ALL", ""}}, Language::English},  // empty: not set
  };
  for (const Case& c : cases) {
    // Stands in for the process environment, which stays untouched. An unset variable gives
    // nullopt, a set but empty one an empty string.
    const auto env = [&c](const char* name) -> std::optional<std::string> {
      const auto it = c.env.find(name);
      return it == c.env.end() ? std::nullopt : std::optional<std::string>(it->second);
    };
#ifndef _WIN32
    EXPECT_EQ(system_language(env), c.expected);
#else
    (void)env;
#endif
  }
}

TEST(CommandLine, LangChoosesTheLanguageOrIsRefused) {
  // Gives the same arguments to both readers, which must agree on the language.
  const auto parse = [](std::initializer_list<std::string_view> args) {
    const std::vector<std::string_view> list(args);
    return std::pair{language_argument(list), parse_command_line(list, "2.0.0")};
  };
  const auto [english, run] = parse({"--lang", "en"});
  EXPECT_EQ(english, Language::English);
  EXPECT_TRUE(run.run_game);
  EXPECT_EQ(run.language, Language::English);
  EXPECT_EQ(parse({"--lang", "de"}).second.language, Language::German);
  for (auto args : {std::vector<std::string_view>{"--lang", "fr"}, std::vector<std::string_view>{"--lang"},
                    std::vector<std::string_view>{"--lang", "en", "extra"}}) {
    const CommandLineResult refused = parse_command_line(args, "2.0.0");
    EXPECT_FALSE(refused.run_game);
    EXPECT_EQ(refused.exit_code, 2);
    EXPECT_TRUE(refused.to_stderr);
  }
  EXPECT_EQ(parse_command_line(std::vector<std::string_view>{"--lang", "fr"}, "2.0.0").text,
            "Unbekannte Sprache: \"fr\" (--lang de oder --lang en)\n");
  EXPECT_EQ(parse({"--lang", "en", "--version"}).second.text, "Wimzel Towers 2.0.0\n");
}

// The shipped catalogue: it loads, and every translation keeps exactly the
// placeholders and the line ends of its German text.
TEST(Catalogue, ShippedEnglishKeepsEveryPlaceholder) {
  const char* source = std::getenv("WT_TEST_SOURCE_DIR");
  // Stops here when the variable is unset, because building a std::string from null is undefined.
  ASSERT_NE(source, nullptr);
  // Binary mode keeps Windows from converting line ends before the parser sees them.
  std::ifstream in(std::string(source) + "/po/en.po", std::ios::binary);
  ASSERT_TRUE(in);
  std::stringstream text;
  text << in.rdbuf();
  const CatalogueParse parsed = parse_po(text.str());
  ASSERT_EQ(parsed.error, "");
  // A lower bound lets the catalogue grow, yet catches a parse that reports no error but loses
  // most entries.
  EXPECT_GT(parsed.entries.size(), 100u);
  for (const auto& [german, english] : parsed.entries) {
    // A name missing in English would lose its value, and one the German lacks would appear in
    // braces on screen.
    EXPECT_EQ(placeholders(german), placeholders(english)) << german;
    EXPECT_EQ(german.ends_with('\n'), english.ends_with('\n')) << german;
  }
}
