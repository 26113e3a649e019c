/*
 * Checks how the game works out its start-up configuration: the data and assets folders, the
 * settings taken from environment variables, and the short version text. A map stands in for the
 * real environment and temporary folders for the program's own, so the results follow from what
 * each test lays out beforehand. compute_folders also creates the per-user folder when it picks
 * it, so the disk is checked as well as the returned paths. parse_env_settings returns an error
 * text beside the settings.
 */
#include <gtest/gtest.h>
#ifndef _WIN32
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>

#include "core/config.h"
#include "core/version.h"
#include "support/temp_dir.h"

using namespace wt;
namespace fs = std::filesystem;

namespace {
// The lambda keeps its own copy of the map, so the lookup stays usable after the argument is gone.
// A missing name gives nullopt and a name mapped to "" gives an empty string; the tests below rely
// on telling these two apart.
EnvLookup fake_env(std::map<std::string, std::string> vars) {
  return [vars](const char* name) -> std::optional<std::string> {
    auto it = vars.find(name);
    if (it == vars.end()) return std::nullopt;
    return it->second;
  };
}
}  // namespace

TEST(Folders, WritableBaseIsTheDataFolderAndLeavesNoProbe) {
  test::TempDir base;
  fs::create_directories(base.file("_internal/assets"));
  const Folders f = compute_folders(base.path(), "", fake_env({{"HOME", base.file("home")}}));
  EXPECT_EQ(f.data_dir, base.path());
  EXPECT_EQ(test::path_form(f.assets_dir), test::path_form(base.file("_internal/assets")));
  // Finding out whether the base is writable may need a trial file, and none may stay behind. The
  // per-user folder must not appear either while the base serves.
  EXPECT_FALSE(fs::exists(base.file(".write_test")));
  EXPECT_FALSE(fs::exists(base.file("home")));
}

#ifdef _WIN32
// Windows: the per-user folder is %APPDATA%\WimzelTowers, else the profile folder's.
TEST(Folders, PerUserFolderOnWindows) {
  test::TempDir base, roaming, profile;
  // A regular file stands where the program folder should be, so nothing can be created below it,
  // whatever the permissions are.
  const std::string program = base.file("not-a-folder");
  { std::ofstream(program) << "x"; }
  Folders f = compute_folders(program, "", fake_env({{"APPDATA", roaming.path()}}));
  EXPECT_EQ(fs::path(f.data_dir), fs::path(roaming.path()) / "WimzelTowers");
  EXPECT_TRUE(fs::is_directory(f.data_dir));
  // An empty APPDATA counts as not set, so the choice moves on to USERPROFILE.
  f = compute_folders(program, "", fake_env({{"APPDATA", ""}, {"USERPROFILE", profile.path()}}));
  EXPECT_EQ(fs::path(f.data_dir), fs::path(profile.path()) / "WimzelTowers");

  // Installed (its assets are the resource folder): never beside the program.
  fs::create_directories(base.file("installed/assets"));
  f = compute_folders(base.file("installed"), base.file("installed/assets"), fake_env({{"APPDATA", roaming.path()}}));
  EXPECT_EQ(fs::path(f.data_dir), fs::path(roaming.path()) / "WimzelTowers");
  EXPECT_FALSE(fs::exists(base.file("installed/.write_test")));
}
#else
TEST(Folders, ReadOnlyBaseFallsBackToThePerUserFolder) {
  if (::geteuid() == 0) {
    // root writes everywhere; use a path that cannot be a folder instead.
    test::TempDir home;
    const std::string base = home.file("not-a-folder");
    { std::ofstream(base) << "x"; }
    const Folders f = compute_folders(base, "", fake_env({{"HOME", home.path()}}));
    EXPECT_EQ(f.data_dir, home.file(".local/share/wimzel-towers"));
    EXPECT_TRUE(fs::is_directory(f.data_dir));
    return;
  }
  test::TempDir base, home;
  ::chmod(base.path().c_str(), 0555);
  // Mode 0555 takes the write bit from the owner too, so the data folder has to move below HOME.
  const Folders f = compute_folders(base.path(), "", fake_env({{"HOME", home.path()}}));
  EXPECT_EQ(f.data_dir, home.file(".local/share/wimzel-towers"));
  EXPECT_TRUE(fs::is_directory(f.data_dir));
}

// An installed game (bin/ with share/wimzel-towers beside it) keeps the player's
// data in the per-user folder even when bin/ is writable, as ~/.local/bin is;
// XDG_DATA_HOME replaces ~/.local/share when it is an absolute path.
TEST(Folders, InstalledGameKeepsDataPerUserEvenWithWritableBin) {
  test::TempDir prefix, home;
  const std::string bin = prefix.file("bin"), resource = prefix.file("share/wimzel-towers/assets");
  fs::create_directories(bin);
  fs::create_directories(resource);
  const std::string xdg = home.file("xdg");
  // Each row pairs an environment with the folder it must lead to. HOME alone gives the default,
  // an absolute XDG_DATA_HOME replaces it, and a relative or an empty one is ignored as if it were
  // not set.
  struct Case {
    std::map<std::string, std::string> env;
    std::string data_dir;
  } cases[] = {
      {{{"HOME", home.path()}}, home.file(".local/share/wimzel-towers")},
      {{{"HOME", home.path()}, {"XDG_DATA_HOME", xdg}}, xdg + "/wimzel-towers"},
      {{{"HOME", home.path()}, {"XDG_DATA_HOME", "relativ/pfad"}}, home.file(".local/share/wimzel-towers")},
      {{{"HOME", home.path()}, {"XDG_DATA_HOME", ""}}, home.file(".local/share/wimzel-towers")},
  };
  for (const Case& c : cases) {
    const Folders f = compute_folders(bin, resource, fake_env(c.env));
    EXPECT_EQ(f.data_dir, c.data_dir);
    EXPECT_TRUE(fs::is_directory(f.data_dir)) << f.data_dir;
    EXPECT_EQ(f.assets_dir, resource);
  }
  // After all four runs bin is still empty: an installed game leaves neither a trial file nor a
  // data folder in it.
  EXPECT_TRUE(fs::is_empty(bin));

  // A portable copy (assets beside the program, no resource folder) stays beside itself.
  test::TempDir portable;
  // Only bin/assets is created here. The resource path handed in names a folder that does not
  // exist, so it does not mark the copy as installed, and even an absolute XDG_DATA_HOME does not
  // move its data.
  fs::create_directories(portable.file("bin/assets"));
  const Folders f = compute_folders(portable.file("bin"), portable.file("share/wimzel-towers/assets"),
                                    fake_env({{"HOME", home.path()}, {"XDG_DATA_HOME", xdg}}));
  EXPECT_EQ(f.data_dir, portable.file("bin"));
  EXPECT_EQ(f.assets_dir, portable.file("bin/assets"));
}

#endif

TEST(Folders, AssetCandidatesInOrder) {
  test::TempDir base;
  // Nothing exists: the first candidate is used anyway.
  EXPECT_EQ(test::path_form(compute_folders(base.path(), base.file("res/assets")).assets_dir),
            test::path_form(base.file("res/assets")));
  // The folders are added one at a time, the less preferred first. With base/assets alone the
  // search falls through to it; once res/assets exists as well, that one wins.
  fs::create_directories(base.file("assets"));
  EXPECT_EQ(test::path_form(compute_folders(base.path(), base.file("res/assets")).assets_dir),
            test::path_form(base.file("assets")));
  fs::create_directories(base.file("res/assets"));
  EXPECT_EQ(test::path_form(compute_folders(base.path(), base.file("res/assets")).assets_dir),
            test::path_form(base.file("res/assets")));
}

TEST(EnvSettings, DefaultsAndOverrides) {
  const auto defaults = parse_env_settings(fake_env({}));
  EXPECT_TRUE(defaults.error.empty());
  EXPECT_EQ(defaults.settings.db_port, 3306);
  EXPECT_EQ(defaults.settings.default_network_port, 5555);
  EXPECT_EQ(defaults.settings.default_host_ip, "localhost");
  EXPECT_EQ(defaults.settings.db_password, "");

  const auto set = parse_env_settings(fake_env({{"DB_HOST", "db.example"},
                                                {"DB_PORT", "3307"},
                                                {"DB_USER", ""},
                                                {"DB_NAME", "wt"},
                                                {"DB_PASSWORD", "geheim"},
                                                {"DEFAULT_NETWORK_PORT", "6000"},
                                                {"DEFAULT_HOST_IP", "10.0.0.2"}}));
  EXPECT_TRUE(set.error.empty());
  EXPECT_EQ(set.settings.db_host, "db.example");
  EXPECT_EQ(set.settings.db_port, 3307);
  EXPECT_EQ(set.settings.db_user, "");  // set but empty still wins
  EXPECT_EQ(set.settings.db_name, "wt");
  EXPECT_EQ(set.settings.db_password, "geheim");
  EXPECT_EQ(set.settings.default_network_port, 6000);
  EXPECT_EQ(set.settings.default_host_ip, "10.0.0.2");
}

TEST(EnvSettings, BadPortsAreNamedInOneLine) {
  // 0 and 65536 lie just outside the accepted range. "80x" and " 80" show that the whole text has
  // to be a number, and the empty string that a port set to nothing is an error and not a request
  // for the default.
  for (const char* bad : {"abc", "", "0", "65536", "80x", "-1", " 80"}) {
    SCOPED_TRACE(bad);
    const auto r = parse_env_settings(fake_env({{"DEFAULT_NETWORK_PORT", bad}}));
    EXPECT_EQ(r.error, std::string("Ungültiger Wert für DEFAULT_NETWORK_PORT: \"") + bad +
                           "\" (erwartet wird eine ganze Zahl von 1 bis 65535)");
  }
  EXPECT_NE(parse_env_settings(fake_env({{"DB_PORT", "x"}})).error.find("DB_PORT"), std::string::npos);
}

TEST(EnvSettings, TheGameServerIsHostAndPort) {
  EXPECT_EQ(parse_env_settings(fake_env({})).settings.game_server_host, "");
  struct Case {
    const char* text;
    const char* host;  // nullptr: refused
    int port;
  };
  // Without a port the default 5555 is used. An IPv6 address needs brackets, because its own
  // colons could otherwise be mixed up with the one before the port: [::1]:7000 gives host ::1 and
  // port 7000, while a bare ::1 is refused.
  const Case cases[] = {{"play.example.org", "play.example.org", 5555},
                        {"play.example.org:6000", "play.example.org", 6000},
                        {"127.0.0.1:5600", "127.0.0.1", 5600},
                        {"[::1]:7000", "::1", 7000},
                        {"[2001:db8::5]", "2001:db8::5", 5555},
                        {"::1", nullptr, 0},
                        {"host:", nullptr, 0},
                        {"host:0", nullptr, 0},
                        {"host:70000", nullptr, 0},
                        {"ho st", nullptr, 0},
                        {"host;rm", nullptr, 0},
                        {"[::1", nullptr, 0},
                        {":5555", nullptr, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const auto r = parse_env_settings(fake_env({{"WT_GAME_SERVER", c.text}}));
    if (c.host == nullptr) {
      EXPECT_EQ(r.error, std::string("Ungültiger Wert für WT_GAME_SERVER: \"") + c.text +
                             "\" (erwartet wird Host oder Host:Port)");
      // A refused value leaves no half-read host behind, even where the part before the colon was
      // fine, as in host:70000.
      EXPECT_EQ(r.settings.game_server_host, "");
    } else {
      EXPECT_TRUE(r.error.empty()) << r.error;
      EXPECT_EQ(r.settings.game_server_host, c.host);
      EXPECT_EQ(r.settings.game_server_port, c.port);
    }
  }
}

// The main menu's footer shows major and minor of the build's version.
TEST(Version, FooterFormIsMajorAndMinor) {
  // The text is cut before its second dot, so 10.12.3 becomes 10.12. With fewer than two dots it
  // comes back unchanged, down to the empty string.
  const std::pair<const char*, const char*> cases[] = {
      {"2.0.0", "2.0"}, {"10.12.3", "10.12"}, {"2.1", "2.1"}, {"3", "3"}, {"", ""}};
  for (const auto& [version, shown] : cases) EXPECT_EQ(short_version(version), shown) << version;
  // The build's version has all three parts, so the footer never shows a bare major.
  const std::string_view v = game_version();
  EXPECT_EQ(std::count(v.begin(), v.end(), '.'), 2) << v;
}
