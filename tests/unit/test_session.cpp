/*
 * Checks how the player's name is kept in session.json: saving writes to the data folder, loading
 * looks there first and in the program folder second, and removing clears both. The tests work on
 * fresh temporary folders, so they share no state and touch no real session. A data-folder file
 * that exists decides the result even when it is broken.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>

#include "support/temp_dir.h"
#include "ui/session.h"
#include "support/test_helpers.h"

using namespace wt;
namespace fs = std::filesystem;

using test::read_file;
using test::write_file;

TEST(Session, SavedNameIsAsciiJsonWithTheNameOnly) {
  test::TempDir data, base;
  ASSERT_TRUE(session::save_name(data.path(), "Jürgen"));
  const std::string text = read_file(data.file("session.json"));
  EXPECT_NE(text.find("\"username\""), std::string::npos);
  // The two UTF-8 bytes of ü must be stored as one JSON escape, which parses back to the same
  // name.
  EXPECT_NE(text.find("J\\u00fcrgen"), std::string::npos);
  // Read as unsigned, because a signed char above 0x7F would be negative and pass the comparison.
  for (unsigned char ch : text) EXPECT_LT(ch, 0x80);
  const auto json = nlohmann::json::parse(text);
  EXPECT_EQ(json.size(), 1u);
  EXPECT_EQ(session::load_name(data.path(), base.path()), "Jürgen");
  EXPECT_FALSE(fs::exists(base.file("session.json")));  // written to the data folder only
}

TEST(Session, DataFolderFirstThenProgramFolder) {
  test::TempDir data, base;
  write_file(base.file("session.json"), R"({"username": "ausBase"})");
  EXPECT_EQ(session::load_name(data.path(), base.path()), "ausBase");
  write_file(data.file("session.json"), R"({"username": "ausData"})");
  EXPECT_EQ(session::load_name(data.path(), base.path()), "ausData");
}

TEST(Session, BrokenOrOddFilesAreIgnored) {
  for (const std::string& content : {
           std::string(""), std::string("{"), std::string("[\"x\"]"), std::string("\"name\""),
           std::string(R"({"username": 42})"), std::string(R"({"username": ""})"), std::string(R"({"user": "x"})"),
           std::string("{\"username\": \"") + std::string(100000, 'a') + "\"}",  // far too large for a session
       }) {
    // Only the first 40 characters, so the 100,000-letter case does not flood a failure message.
    SCOPED_TRACE(content.substr(0, 40));
    test::TempDir data, base;
    write_file(data.file("session.json"), content);
    EXPECT_EQ(session::load_name(data.path(), base.path()), std::nullopt);
  }
  // A broken data-folder file does not fall through to the program folder's.
  test::TempDir data, base;
  write_file(data.file("session.json"), "kaputt");
  write_file(base.file("session.json"), R"({"username": "alt"})");
  EXPECT_EQ(session::load_name(data.path(), base.path()), std::nullopt);
}

TEST(Session, LongNamesAreCutForTheFieldAndRemoveClearsBothFolders) {
  test::TempDir data, base;
  write_file(data.file("session.json"), R"({"username": "ÄÖÜäöüßÄÖÜäöüßÄÖÜäöüßÄÖÜäöüßÄÖÜäöüß"})");
  // The limit counts characters, not bytes: the eight kept here take 16 bytes in UTF-8.
  EXPECT_EQ(session::load_name(data.path(), base.path(), 8), "ÄÖÜäöüßÄ");

  write_file(base.file("session.json"), R"({"username": "b"})");
  session::remove_files(data.path(), base.path());
  EXPECT_FALSE(fs::exists(data.file("session.json")));
  EXPECT_FALSE(fs::exists(base.file("session.json")));
  session::remove_files(data.path(), base.path());  // nothing left: still fine
  // A folder that does not exist makes saving return false; it is not created on the way.
  EXPECT_FALSE(session::save_name(data.file("no/such/folder"), "x"));
}
