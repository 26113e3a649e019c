#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <sstream>

#include "install_support.h"
#include "support/temp_dir.h"

using namespace wt;
using namespace wt::test;
namespace fs = std::filesystem;

namespace {

std::set<std::string> package_paths(const std::string& listing) {
  std::set<std::string> paths;
  std::istringstream lines(listing);
  std::string line;
  while (std::getline(lines, line)) {
    const auto at = line.find(" ./");
    if (at != std::string::npos) paths.insert(line.substr(at + 1));
  }
  return paths;
}

// Builds the Debian packages into the folder; the path of the one named
// `package`, or "" (with the failure recorded) when cpack did not make exactly one.
std::string build_deb(const TempDir& tmp, const std::string& package = "wimzel-towers") {
  const auto built = run_with_env({}, {cpack_command(), "-G", "DEB", "--config", build_dir() + "/CPackConfig.cmake",
                                       "-B", tmp.file("out")},
                                  std::chrono::seconds(300));
  EXPECT_TRUE(built.ok()) << built.output;
  std::vector<fs::path> debs;
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(tmp.file("out"), ec)) {
    if (std::regex_match(e.path().filename().string(), std::regex(package + R"(_[0-9.]+_[a-z0-9]+\.deb)"))) {
      debs.push_back(e.path());
    }
  }
  EXPECT_EQ(debs.size(), 1u);
  return debs.size() == 1 ? debs.front().string() : std::string();
}

}  // namespace

// The Debian package: its declared libraries and fields, its contents below /usr, a desktop
// entry and uninstall script made for /usr (no trace of the staging folder), and an
// uninstall action that hands the removal to dpkg instead of deleting files itself.
TEST(Package, DebianPackageDeclaresItsLibrariesAndUninstallsThroughDpkg) {
  if (!program_on_path("dpkg-deb")) GTEST_SKIP() << "dpkg-deb fehlt";
  TempDir tmp;
  const std::string deb = build_deb(tmp);
  ASSERT_FALSE(deb.empty());

  const std::string depends = run_process({"dpkg-deb", "--field", deb, "Depends"}).output;
  for (const char* lib : {"libsdl2-2.0-0", "libsdl2-image-2.0-0", "libsdl2-ttf-2.0-0", "libsdl2-mixer-2.0-0",
                          "libsqlite3-0", "libssl3", "libmariadb3", "libfontconfig1", "fonts-dejavu-core"}) {
    EXPECT_TRUE(std::regex_search(depends, std::regex(std::string("(^|, )") + lib + "( \\(|,|\n|$)"))) << lib;
  }
  // The physics library is linked in (a release build); Debian's is a debug build.
  EXPECT_EQ(depends.find("libchipmunk"), std::string::npos) << depends;

  // The package's other fields: the build's one version, and the faces the README
  // promises for emoji in colour and other scripts among the recommendations.
  const auto field = [&](const char* name) {
    std::string value = run_process({"dpkg-deb", "--field", deb, name}).output;
    while (!value.empty() && (value.back() == '\n' || value.back() == ' ')) value.pop_back();
    return value;
  };
  EXPECT_EQ(field("Version"), WT_GAME_VERSION);
  EXPECT_EQ(field("Package"), "wimzel-towers");
  EXPECT_EQ(field("Section"), "games");
  const std::string recommends = field("Recommends");
  for (const char* recommended : {"fonts-noto-color-emoji", "fonts-noto-core", "libnotify-bin", "pkexec"}) {
    EXPECT_TRUE(std::regex_search(recommends, std::regex(std::string("(^|, )") + recommended + "(,|$)")))
        << recommended << " in " << recommends;
  }
  EXPECT_TRUE(std::regex_search(recommends, std::regex("(^|, )xclip \\| xsel \\| wl-clipboard(,|$)"))) << recommends;
  EXPECT_EQ(field("Suggests"), "x11-xserver-utils");
  EXPECT_EQ(depends.find("fonts-noto"), std::string::npos) << "recommended, not required: " << depends;

  ProcessOptions slow;
  slow.timeout = std::chrono::seconds(30);
  const auto paths = package_paths(run_process({"dpkg-deb", "--contents", deb}, slow).output);
  for (const char* path : {"./usr/bin/wimzel-towers", "./usr/share/wimzel-towers/uninstall.sh",
                           "./usr/share/applications/wimzel-towers.desktop",
                           "./usr/share/icons/hicolor/48x48/apps/wimzel-towers.png",
                           "./usr/share/wimzel-towers/assets/music/", "./usr/share/doc/wimzel-towers/copyright",
                           "./usr/share/man/man6/wimzel-towers.6.gz"}) {
    EXPECT_TRUE(paths.count(path)) << path;
  }
  for (const auto& path : paths) {
    EXPECT_EQ(path.rfind("./usr/", 0), 0u) << path;
    if (path.rfind("./usr/bin/", 0) == 0) {
      EXPECT_TRUE(path == "./usr/bin/" || path == "./usr/bin/wimzel-towers") << path;
    }
  }

  const std::string root = tmp.file("root");
  ASSERT_TRUE(run_process({"dpkg-deb", "-x", deb, root}, slow).ok());
  // The changelog's newest entry is this version.
  const auto changelog = run_process({"zcat", root + "/usr/share/doc/wimzel-towers/changelog.gz"}, slow);
  EXPECT_EQ(changelog.output.rfind("wimzel-towers (" WT_GAME_VERSION ") ", 0), 0u) << changelog.output;
  const auto entry = read_desktop_entry(root + "/usr/share/applications/wimzel-towers.desktop");
  EXPECT_EQ(desktop_exec_program(entry.at("Exec")), "/usr/bin/wimzel-towers");
  const std::string script = root + "/usr/share/wimzel-towers/uninstall.sh";
  const std::string text = read_file(script);
  EXPECT_NE(text.find("\nf bin/wimzel-towers\n"), std::string::npos);
  EXPECT_EQ(text.find(tmp.path()), std::string::npos);
  EXPECT_EQ(text.find("_CPack_Packages"), std::string::npos);

  // dpkg-query names the package as the owner of the script.
  FakeTools fakes(tmp.file("fake-bin"));
  fakes.add("dpkg-query", "echo \"wimzel-towers: $3\"");
  for (const char* tool : {"dpkg", "pkexec", "sudo", "notify-send"}) fakes.add(tool);
  const auto before = tree(root);
  const auto r = run_with_env({fakes.path_env(), "HOME=" + tmp.file("home"), "DISPLAY=:0"}, {"bash", script, "-y"},
                              std::chrono::seconds(30));
  EXPECT_TRUE(r.ok()) << r.output;
  EXPECT_NE(fakes.log().find("dpkg --remove wimzel-towers\n"), std::string::npos) << fakes.log();
  EXPECT_EQ(tree(root), before);
}

namespace {

// lintian on a package: nothing beyond the tags it overrides with their
// reasons, informational ones included.
void expect_lintian_clean(const std::string& deb) {
  ProcessOptions slow;
  slow.timeout = std::chrono::seconds(240);
  const auto lint = run_process({"lintian", "--display-info", "--tag-display-limit", "0", deb}, slow);
  std::istringstream lines(lint.output);
  for (std::string line; std::getline(lines, line);) {
    EXPECT_FALSE(std::regex_search(line, std::regex("^[EWIP]: "))) << line;
  }
  EXPECT_TRUE(lint.ok()) << lint.output;
}

}  // namespace

// Debian's own checks: lintian reports nothing beyond the tags the package
// overrides with their reasons (packaging/lintian-overrides), informational ones
// included, and the AppStream description validates. The library dependencies
// come from the binary's scan, each once.
TEST(Package, DebianPackagePassesLintianAndAppStreamChecks) {
  if (!program_on_path("lintian") || !program_on_path("appstreamcli")) GTEST_SKIP() << "lintian oder appstreamcli fehlt";
  // A sanitizer build is built without the release hardening; its package is not one to ship.
  if (WT_SANITIZED_BUILD) GTEST_SKIP() << "Sanitizer-Build";
  TempDir tmp;
  const std::string deb = build_deb(tmp);
  ASSERT_FALSE(deb.empty());
  expect_lintian_clean(deb);
  ProcessOptions slow;
  slow.timeout = std::chrono::seconds(240);

  const std::string depends = run_process({"dpkg-deb", "--field", deb, "Depends"}).output;
  std::set<std::string> names;
  std::istringstream entries(depends);
  for (std::string entry; std::getline(entries, entry, ',');) {
    std::smatch m;
    ASSERT_TRUE(std::regex_search(entry, m, std::regex(R"(^\s*([a-z0-9.+-]+))"))) << entry;
    EXPECT_TRUE(names.insert(m[1]).second) << "doppelt: " << m[1] << " in " << depends;
  }

  const std::string root = tmp.file("root");
  ASSERT_TRUE(run_process({"dpkg-deb", "-x", deb, root}, slow).ok());
  const auto valid = run_process(
      {"appstreamcli", "validate", "--no-net", root + "/usr/share/metainfo/org.wimzeltowers.WimzelTowers.metainfo.xml"},
      slow);
  EXPECT_TRUE(valid.ok()) << valid.output;
}

// The game server's own package from the same cpack run: the program, its
// service, manual page and documents, no media libraries; lintian-clean like the
// game's, and a service that systemd's own check accepts.
TEST(Package, GameServerPackageIsHeadlessAndItsServicePassesSystemdsCheck) {
  if (!program_on_path("dpkg-deb")) GTEST_SKIP() << "dpkg-deb fehlt";
#ifndef WT_HAS_GAME_SERVER
  GTEST_SKIP() << "ohne Spielserver gebaut";
#endif
  TempDir tmp;
  const std::string deb = build_deb(tmp, "wimzel-towers-server");
  ASSERT_FALSE(deb.empty());
  const auto field = [&](const char* name) { return run_process({"dpkg-deb", "--field", deb, name}).output; };
  EXPECT_EQ(field("Package"), "wimzel-towers-server\n");
  EXPECT_EQ(field("Version"), WT_GAME_VERSION "\n");
  const std::string depends = field("Depends");
  EXPECT_NE(depends.find("libstdc++6"), std::string::npos) << depends;  // from the binary's scan
  for (const char* media : {"sdl", "fonts", "libfontconfig"}) {
    EXPECT_EQ(depends.find(media), std::string::npos) << media << " in " << depends;
  }
  ProcessOptions slow;
  slow.timeout = std::chrono::seconds(30);
  const auto paths = package_paths(run_process({"dpkg-deb", "--contents", deb}, slow).output);
  for (const char* path : {"./usr/bin/wimzel-towers-server", "./lib/systemd/system/wimzel-towers-server.service",
                           "./usr/share/man/man8/wimzel-towers-server.8.gz",
                           "./usr/share/doc/wimzel-towers-server/copyright",
                           "./usr/share/doc/wimzel-towers-server/changelog.gz"}) {
    EXPECT_TRUE(paths.count(path)) << path;
  }
  for (const auto& path : paths) {
    EXPECT_EQ(path.find("wimzel-towers/"), std::string::npos) << "a file of the game's: " << path;
  }

  const std::string root = tmp.file("root");
  ASSERT_TRUE(run_process({"dpkg-deb", "-x", deb, root}, slow).ok());
  const std::string program = root + "/usr/bin/wimzel-towers-server";
  const auto version = run_process({program, "--version"});
  EXPECT_EQ(version.output, "wimzel-towers-server " WT_GAME_VERSION "\n");
  if (program_on_path("systemd-analyze")) {
    // The unit as installed, its program where the package was unpacked.
    std::string unit = read_file(root + "/lib/systemd/system/wimzel-towers-server.service");
    const std::string exec = "ExecStart=/usr/bin/wimzel-towers-server";
    const auto at = unit.find(exec);
    ASSERT_NE(at, std::string::npos) << unit;
    unit.replace(at, exec.size(), "ExecStart=" + program);
    const std::string checked = tmp.file("wimzel-towers-server.service");
    write_file(checked, unit);
    const auto verify = run_process({"systemd-analyze", "verify", "--man=no", checked}, slow);
    EXPECT_TRUE(verify.ok()) << verify.output;
    EXPECT_EQ(verify.output.find("wimzel-towers-server.service:"), std::string::npos) << verify.output;
  }
  if (program_on_path("lintian") && !WT_SANITIZED_BUILD) expect_lintian_clean(deb);
}
