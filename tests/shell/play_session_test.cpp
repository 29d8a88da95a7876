// The play screen of the real korvan in a 16-colour terminal (TERM=screen inside tmux): rows
// move, a click on a channel heading mutes it and a second unmutes it, PgDn moves on in the
// sequence, Esc stops the music.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/shell/tmux_session.h"

namespace {

namespace fs = std::filesystem;

std::string lineOf(const std::string& text, int n) {
  size_t at = 0;
  for (int i = 0; i < n && at != std::string::npos; ++i) {
    at = text.find('\n', at);
    if (at != std::string::npos) ++at;
  }
  if (at == std::string::npos) return "";
  return text.substr(at, text.find('\n', at) - at);
}

class PlaySession : public TerminalSession {
 protected:
  // Line `n` of the pane with its colours.
  std::string colouredLine(int n) {
    std::string out;
    tmux({"capture-pane", "-p", "-e", "-t", "korvan", "-S", std::to_string(n), "-E", std::to_string(n)}, out);
    return out;
  }
  // Waits until line `n` differs from `than`.
  bool lineChanges(int n, const std::string& than) {
    for (int i = 0; i < 3000; ++i)
      if (lineOf(screen(), n) != than) return true;
    return false;
  }
  bool colouredLineBecomes(int n, const std::string& expected, bool equal) {
    for (int i = 0; i < 3000; ++i)
      if ((colouredLine(n) == expected) == equal) return true;
    return false;
  }
  // An SGR mouse press and release of the left button on a cell (1-based in the report).
  void click(int x, int y) {
    std::string at = std::to_string(x + 1) + ";" + std::to_string(y + 1);
    keys({"-l", "\x1b[<0;" + at + "M"});
    keys({"-l", "\x1b[<0;" + at + "m"});
  }
};

TEST_F(PlaySession, RowsMoveHeadingClicksMuteAndPgDnSkips) {
  const std::string corpusModule = std::string(KORVAN_CORPUS) + "/mod/dammed_illusion.mod";
  if (!fs::exists(corpusModule)) GTEST_SKIP() << "no corpus module " << corpusModule;
  // A copy, so that nothing korvan writes beside its song (a rescue file) lands in the corpus.
  fs::copy_file(corpusModule, dir_ + "/tune.mod");
  start({dir_ + "/tune.mod"}, "screen");
  ASSERT_TRUE(waitFor("Beta Warning")) << screen();
  keys({"Enter"});
  ASSERT_TRUE(waitFor("Beta Warning", false)) << screen();
  keys({"M-s"});
  ASSERT_TRUE(waitFor("Restart")) << screen();
  keys({"r"});
  ASSERT_TRUE(waitFor("Tempo:")) << screen();

  // The current row (line 10) moves on by itself.
  std::string row = lineOf(screen(), 10);
  EXPECT_TRUE(lineChanges(10, row)) << screen();

  // A click on the heading of channel 2 dims it; a second brings its colour back.
  std::string headings = colouredLine(2);
  // In 16 colours: no code of the 256-colour palette.
  EXPECT_EQ(headings.find("38;5;"), std::string::npos) << headings;
  EXPECT_EQ(headings.find("48;5;"), std::string::npos) << headings;
  click(21, 2);
  EXPECT_TRUE(colouredLineBecomes(2, headings, false)) << headings;
  std::string muted = colouredLine(2);
  EXPECT_NE(muted.find(" Channel 01"), std::string::npos) << muted;
  click(21, 2);
  EXPECT_TRUE(colouredLineBecomes(2, headings, true)) << colouredLine(2);

  // PgDn starts the next sequence entry: line 26 of the sequence list names entry 001.
  keys({"PageDown"});
  bool next = false;
  for (int i = 0; i < 3000 && !next; ++i)
    next = lineOf(screen(), 26).find(" 001 \xE2\x95\x90\xE2\x96\xBA 001 ") != std::string::npos;
  EXPECT_TRUE(next) << screen();

  // Esc stops: the rows stand still and the menu bar is back.
  keys({"Escape"});
  std::string stopped;
  for (int i = 0; i < 50; ++i) stopped = lineOf(screen(), 10);
  for (int i = 0; i < 50; ++i) EXPECT_EQ(lineOf(screen(), 10), stopped);
  keys({"M-s"});
  ASSERT_TRUE(waitFor("Continue")) << screen();
  keys({"Escape"});
}

}  // namespace
