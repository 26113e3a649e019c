// The clipboard bridge with fake command-line tools: PATH holds only a folder of
// small shell scripts that log their arguments, store what they are given, print
// an answer, fail, or hang.
#include <SDL.h>
#include <gtest/gtest.h>
#include <signal.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "net/clipboard/clipboard.h"
#include "support/scoped_env.h"
#include "support/temp_dir.h"

namespace wt {
namespace {

std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

class ClipboardTools : public ::testing::Test {
 protected:
  void SetUp() override { std::filesystem::create_directories(dir.file("bin")); }

  // A tool that logs "name args" and then runs `body` (shell, absolute paths only).
  void tool(const std::string& name, const std::string& body) const {
    const std::string path = dir.file("bin/" + name);
    std::ofstream(path) << "#!/bin/sh\necho \"" << name << " $*\" >> '" << dir.file("log") << "'\n" << body << "\n";
    std::filesystem::permissions(path, std::filesystem::perms::owner_all);
  }
  // Behaviours for copy tools.
  std::string stores(const std::string& name) const { return "/bin/cat > '" + dir.file(name + ".got") + "'"; }
  std::string fails() const { return "/bin/cat > /dev/null; exit 1"; }
  std::string hangs() const { return "echo $$ > '" + dir.file("hung.pid") + "'; exec /bin/sleep 10"; }
  // Behaviour for paste tools: print the bytes of a file written beside it.
  std::string prints(const std::string& name, const std::string& bytes) const {
    std::ofstream(dir.file(name + ".out"), std::ios::binary) << bytes;
    return "/bin/cat '" + dir.file(name + ".out") + "'";
  }
  std::string log() const { return read_file(dir.file("log")); }
  std::string got(const std::string& name) const { return read_file(dir.file(name + ".got")); }

  test::TempDir dir;
  test::ScopedEnv path_{"PATH", dir.file("bin")};
};

const std::string UMLAUTS = "Grüße aus Köln – ÄÖÜ ß 😀";

TEST_F(ClipboardTools, CopyUsesTheFirstToolThatRunsInOrder) {
  tool("wl-copy", stores("wl-copy"));
  tool("xclip", stores("xclip"));
  tool("xsel", stores("xsel"));
  EXPECT_TRUE(copy_with_tools(UMLAUTS));
  EXPECT_EQ(got("wl-copy"), UMLAUTS);
  EXPECT_EQ(log(), "wl-copy \n");
}

TEST_F(ClipboardTools, CopyAbandonsAHangingToolAndIgnoresExitStatus) {
  tool("wl-copy", hangs());
  tool("xclip", fails());
  tool("xsel", stores("xsel"));
  EXPECT_TRUE(copy_with_tools(UMLAUTS));
  EXPECT_EQ(log(), "wl-copy \nxclip -selection clipboard\n");
  const pid_t hung = std::stoi(read_file(dir.file("hung.pid")));
  EXPECT_NE(::kill(hung, 0), 0) << "the hanging tool was killed";
}

TEST_F(ClipboardTools, CopyWithOnlyXselRunsItWithItsArguments) {
  tool("xsel", stores("xsel") + "; exit 3");
  EXPECT_TRUE(copy_with_tools(UMLAUTS));
  EXPECT_EQ(log(), "xsel -b -i\n");
  EXPECT_EQ(got("xsel"), UMLAUTS);
}

TEST_F(ClipboardTools, CopyFailsWhenNoToolRuns) {
  EXPECT_FALSE(copy_with_tools("x"));
  std::ofstream(dir.file("bin/wl-copy")) << "#!/no/such/shell\n";
  std::filesystem::permissions(dir.file("bin/wl-copy"), std::filesystem::perms::owner_all);
  tool("xclip", hangs());
  EXPECT_FALSE(copy_with_tools("x"));
}

// xclip and wl-copy fork a server that keeps serving the text (and holds the
// tool's output open); the tool exiting is success, and the server survives.
TEST_F(ClipboardTools, CopyToolLeavingAServerBehindSucceedsAtOnce) {
  tool("xclip", stores("xclip") + "; ( /bin/sleep 2 ) & echo $! > '" + dir.file("server.pid") + "'; exit 0");
  tool("xsel", stores("xsel"));
  EXPECT_TRUE(copy_with_tools(UMLAUTS));
  EXPECT_EQ(log(), "xclip -selection clipboard\n");
  const pid_t server = std::stoi(read_file(dir.file("server.pid")));
  EXPECT_EQ(::kill(server, 0), 0) << "the clipboard server keeps running";
}

// The game ignores SIGPIPE, so writing to a tool that quit early is harmless.
TEST_F(ClipboardTools, CopyToAToolThatExitsWithoutReadingDoesNotKillTheGame) {
  tool("wl-copy", "exit 0");
  EXPECT_TRUE(copy_with_tools(std::string(4 << 20, 'x')));
}

TEST_F(ClipboardTools, PasteTakesTheFirstToolThatSucceeds) {
  struct Case {
    const char* what;
    std::map<std::string, std::string> tools;  // name -> body
    std::optional<std::string> pasted;
    std::string log;
  };
  const std::vector<Case> cases{
      {"trailing line feed dropped", {{"wl-paste", prints("a", "  123456\n")}, {"xclip", prints("b", "no")}},
       "123456", "wl-paste \n"},
      {"an empty clipboard is an answer", {{"wl-paste", ""}, {"xclip", prints("b", "no")}}, "", "wl-paste \n"},
      {"failing and hanging tools are passed over",
       {{"wl-paste", "exit 1"}, {"xclip", hangs()}, {"xsel", prints("c", UMLAUTS + "\n")}}, UMLAUTS,
       "wl-paste \nxclip -selection clipboard -o\nxsel -b -o\n"},
      {"broken bytes dropped", {{"xsel", prints("d", "12\xff" "34")}}, "1234", "xsel -b -o\n"},
      {"nothing answers", {{"xclip", "exit 2"}}, std::nullopt, "xclip -selection clipboard -o\n"},
  };
  for (const Case& c : cases) {
    std::filesystem::remove_all(dir.file("bin"));
    std::filesystem::create_directories(dir.file("bin"));
    std::filesystem::remove(dir.file("log"));
    for (const auto& [name, body] : c.tools) tool(name, body);
    EXPECT_EQ(paste_with_tools(), c.pasted) << c.what;
    EXPECT_EQ(log(), c.log) << c.what;
  }
}

// With the media layer's clipboard working (SDL's dummy video keeps it in the
// process) no tool is started.
TEST_F(ClipboardTools, MediaLayerComesFirst) {
  tool("wl-copy", stores("wl-copy"));
  tool("wl-paste", prints("p", "from the tool"));
  ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
  EXPECT_TRUE(copy_to_clipboard("  " + UMLAUTS + "\n"));
  char* raw = SDL_GetClipboardText();
  EXPECT_EQ(std::string(raw), "  " + UMLAUTS + "\n");
  SDL_free(raw);
  EXPECT_EQ(get_from_clipboard(), UMLAUTS);
  EXPECT_EQ(log(), "");
  SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

}  // namespace
}  // namespace wt
