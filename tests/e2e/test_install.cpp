#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "install_support.h"
#include "support/temp_dir.h"

using namespace wt;
using namespace wt::test;
namespace fs = std::filesystem;

namespace {

// The names of the files in the folder that are not hidden.
std::set<std::string> visible_files(const fs::path& dir) {
  std::set<std::string> names;
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(dir, ec)) {
    const std::string name = e.path().filename().string();
    if (e.is_regular_file() && name.front() != '.') names.insert(name);
  }
  return names;
}

bool executable(const fs::path& path) { return ::access(path.c_str(), X_OK) == 0; }

}  // namespace

// The installed tree, and the desktop entry's Exec line starting the installed game.
// The prefix holds a blank, as many home folders do.
TEST(Install, LayoutDesktopEntryAndIcons) {
  TempDir tmp;
  const std::string prefix = tmp.file("Mein Spiel"), home = tmp.file("home");
  const auto installed = install_into(prefix, home);
  ASSERT_TRUE(installed.ok()) << installed.output;

  const fs::path p(prefix);
  // Only the game goes onto PATH; the uninstall script lives beside the assets.
  EXPECT_EQ(visible_files(p / "bin"), std::set<std::string>{"wimzel-towers"});
  EXPECT_TRUE(executable(p / "bin/wimzel-towers"));
  EXPECT_TRUE(executable(p / "share/wimzel-towers/uninstall.sh"));

  const fs::path assets = p / "share/wimzel-towers/assets", source = fs::path(source_dir()) / "assets";
  EXPECT_TRUE(fs::is_directory(assets / "music"));
  EXPECT_EQ(fs::exists(assets / "standard_cube.png"), fs::exists(source / "standard_cube.png"));
  // Of the icon set only the icons the game draws.
  std::set<std::string> drawn;
  for (const char* name : {"bot", "castle", "check", "copy", "eye", "eye-off", "flag", "gamepad-2", "heart", "lock",
                           "log-out", "maximize-2", "minus", "monitor", "music", "pause", "pencil", "pin", "play",
                           "plus", "rotate-ccw", "server", "settings",
                           "share-2", "skip-back", "skip-forward", "swords", "timer", "trash-2", "trophy", "user",
                           "users", "volume-2", "volume-x", "x", "zap"}) {
    if (fs::exists(source / "icons" / (std::string(name) + ".svg"))) drawn.insert(std::string(name) + ".svg");
  }
  EXPECT_EQ(visible_files(assets / "icons"), drawn);

  for (const char* doc : {"share/man/man6/wimzel-towers.6.gz", "share/doc/wimzel-towers/copyright",
                          "share/doc/wimzel-towers/changelog.gz",
                          "share/metainfo/org.wimzeltowers.WimzelTowers.metainfo.xml"}) {
    EXPECT_TRUE(fs::is_regular_file(p / doc)) << doc;
  }

  for (int size : {16, 24, 32, 48, 64, 128, 256}) {
    const std::string dim = std::to_string(size) + "x" + std::to_string(size);
    EXPECT_EQ(png_size(prefix + "/share/icons/hicolor/" + dim + "/apps/wimzel-towers.png"),
              std::make_pair(size, size))
        << dim;
  }

  auto entry = read_desktop_entry(prefix + "/share/applications/wimzel-towers.desktop");
  EXPECT_EQ(entry["Type"], "Application");
  EXPECT_EQ(entry["Name"], "Wimzel Towers");
  EXPECT_NE(entry["Comment"].find("Physik-Tower"), std::string::npos);
  EXPECT_EQ(entry["Icon"], "wimzel-towers");
  EXPECT_EQ(entry["StartupWMClass"], "wimzel-towers");
  EXPECT_EQ(entry["Categories"].rfind("Game;", 0), 0u) << entry["Categories"];
  EXPECT_EQ(entry["Terminal"], "false");
  const std::string program = desktop_exec_program(entry["Exec"]);
  ASSERT_EQ(program, prefix + "/bin/wimzel-towers") << entry["Exec"];

  // Started as the desktop starts it, the game runs until it is stopped after 3 s,
  // or ends cleanly before.
  const auto game = run_with_env({"HOME=" + home, "DB_HOST="}, {program}, std::chrono::seconds(3));
  EXPECT_TRUE(game.started);
  EXPECT_TRUE(game.timed_out || game.exit_code == 0) << "exit " << game.exit_code << ": " << game.output;
}

// A copy of the folder probe beside the installed program sees what the game sees:
// the installed assets, and, with the program folder closed to the player as on a
// system prefix, the per-user data folder.
TEST(Install, InstalledGameFindsItsAssetsAndKeepsDataPerUser) {
  TempDir tmp;
  const std::string prefix = tmp.file("prefix"), home = tmp.file("home");
  const auto installed = install_into(prefix, home);
  ASSERT_TRUE(installed.ok()) << installed.output;
  fs::create_directories(home);
  const std::string probe = prefix + "/bin/print_folders";
  fs::copy_file(build_dir() + "/tools/print_folders", probe);

  std::vector<std::string> argv{probe};
  const fs::path bin = prefix + "/bin";
  const auto writable = fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write;
  if (::geteuid() == 0) {
    // root writes everywhere; run the probe as nobody instead, as a player would run it.
    if (!program_on_path("setpriv")) GTEST_SKIP() << "setpriv fehlt";
    fs::permissions(tmp.path(), fs::perms::others_read | fs::perms::others_exec, fs::perm_options::add);
    ASSERT_EQ(::chown(home.c_str(), 65534, 65534), 0);
    argv.insert(argv.begin(), {"setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"});
  } else {
    fs::permissions(bin, writable, fs::perm_options::remove);
  }
  const auto r = run_with_env({"HOME=" + home}, argv, std::chrono::seconds(10));
  fs::permissions(bin, fs::perms::owner_write, fs::perm_options::add);
  fs::remove(probe);

  ASSERT_TRUE(r.ok()) << r.output;
  const std::string real_prefix = fs::canonical(prefix).string();
  EXPECT_NE(r.output.find("ASSETS_DIR=" + real_prefix + "/share/wimzel-towers/assets\n"), std::string::npos)
      << r.output;
  EXPECT_NE(r.output.find("DATA_DIR=" + home + "/.local/share/wimzel-towers\n"), std::string::npos) << r.output;
  EXPECT_TRUE(fs::is_directory(home + "/.local/share/wimzel-towers"));
  EXPECT_FALSE(fs::exists(bin / ".write_test"));
}

// Installed for oneself under ~/.local, bin/ is writable, yet the game keeps the
// player's data in ~/.local/share/wimzel-towers and writes nothing into bin/.
TEST(Install, HomeInstallWritesNothingIntoBin) {
  TempDir tmp;
  const std::string home = tmp.file("home"), prefix = home + "/.local";
  const auto installed = install_into(prefix, home);
  ASSERT_TRUE(installed.ok()) << installed.output;
  const std::set<std::string> bin_before = tree(prefix + "/bin");

  const std::string data = home + "/.local/share/wimzel-towers";
  const auto game = run_with_env({"HOME=" + home, "XDG_DATA_HOME=", "DB_HOST="}, {prefix + "/bin/wimzel-towers"},
                                 std::chrono::seconds(3));
  EXPECT_TRUE(game.timed_out || game.exit_code == 0) << "exit " << game.exit_code << ": " << game.output;

  EXPECT_EQ(tree(prefix + "/bin"), bin_before);
  EXPECT_TRUE(fs::exists(data + "/wimzel_towers.db")) << game.output;
}

// The icon tool makes every size from the sprite it is given, and from a drawn cube
// when the sprite cannot be read; a bad size is refused before anything is written.
TEST(AppIcon, BuiltFromTheSpriteOrADrawnCube) {
  TempDir tmp;
  const std::string tool = build_dir() + "/tools/make_app_icon";
  const auto drawn = run_with_env({}, {tool, tmp.file("missing.png"), tmp.file("drawn"), "16", "64", "256"},
                                  std::chrono::seconds(30));
  ASSERT_TRUE(drawn.ok()) << drawn.output;
  EXPECT_NE(drawn.output.find("gezeichneter Würfel"), std::string::npos) << drawn.output;

  // Any square PNG with alpha serves as a sprite; the drawn icon is one.
  const std::string sprite = tmp.file("drawn/256x256/apps/wimzel-towers.png");
  const auto from_sprite = run_with_env({}, {tool, sprite, tmp.file("sprite"), "16", "64"}, std::chrono::seconds(30));
  ASSERT_TRUE(from_sprite.ok()) << from_sprite.output;
  EXPECT_EQ(from_sprite.output.find("gezeichneter Würfel"), std::string::npos) << from_sprite.output;
  for (const char* dim : {"16x16", "64x64"}) {
    const std::string made = tmp.file(std::string("sprite/") + dim + "/apps/wimzel-towers.png");
    const int size = std::stoi(dim);
    EXPECT_EQ(png_size(made), std::make_pair(size, size)) << dim;
    EXPECT_NE(read_file(made), read_file(tmp.file(std::string("drawn/") + dim + "/apps/wimzel-towers.png"))) << dim;
  }

  const auto bad = run_with_env({}, {tool, sprite, tmp.file("bad"), "64", "0"}, std::chrono::seconds(30));
  EXPECT_EQ(bad.exit_code, 2);
  EXPECT_FALSE(std::filesystem::exists(tmp.file("bad")));
}
