#include "common/control_logic.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <cerrno>
#include <unistd.h>

#include "common/registry.h"
#include "common/tests/scratch.h"

namespace tarn {
namespace {

TEST(TipLinesTest, SplitDropsEmptyPieces) {
  struct Case {
    const char* text;
    std::vector<std::string> lines;
  } cases[] = {
      {"", {}},
      {"one", {"one"}},
      {"two\nwords", {"two", "words"}},
      {"two\n\nwords", {"two", "words"}},
      {"\nlead\n", {"lead"}},
  };
  for (const auto& c : cases) EXPECT_EQ(SplitTipLines(c.text), c.lines) << c.text;
}

TEST(TipLinesTest, LongestLineByCharacters) {
  EXPECT_EQ(LongestLine({"ab", "abcd", "abcd", "a"}), 1u);
  EXPECT_EQ(LongestLine({}), 0u);
}

TEST(TipPlacementTest, SizeFromLinesAndMovedInsideOwner) {
  // Two lines of 13 pixels: 2 x 13 + 3 high; 50 + 10 wide.
  TipRect r = PlaceTip(20, 30, 2, 50, 13, 400, 300);
  EXPECT_EQ(r.left, 20);
  EXPECT_EQ(r.top, 30);
  EXPECT_EQ(r.width, 60);
  EXPECT_EQ(r.height, 29);
  // Reaching the bottom edge moves the tip up to end 2 pixels above it.
  r = PlaceTip(20, 280, 2, 50, 13, 400, 300);
  EXPECT_EQ(r.top, 300 - 2 - 29);
  // Reaching the right edge moves it left the same way.
  r = PlaceTip(350, 30, 1, 50, 13, 400, 300);
  EXPECT_EQ(r.left, 400 - 2 - 60);
  // Exactly touching counts as reaching.
  r = PlaceTip(0, 300 - 29, 2, 50, 13, 400, 300);
  EXPECT_EQ(r.top, 269);
}

TEST(ListCellTest, ToolIdAndTipText) {
  EXPECT_EQ(CellToolId(3, 2), 3075);
  EXPECT_EQ(CellToolId(0, 0), 1);
  EXPECT_EQ(CellToolId(1, 0x401), (1 << 10 | 1) + 1);  // the column keeps ten bits
  EXPECT_EQ(CellTipText(std::string(100, 'x')), std::string(79, 'x'));
  EXPECT_EQ(CellTipText("short"), "short");
}

TEST(ListCellTest, BandFlags) {
  EXPECT_EQ(BandFlags(6, 2), (std::vector<bool>{false, false, true, true, false, false}));
  EXPECT_EQ(BandFlags(3, 1), (std::vector<bool>{false, true, false}));
  EXPECT_EQ(BandFlags(3, 0), (std::vector<bool>{false, false, false}));
  EXPECT_EQ(BandChannel(255), 239);
  EXPECT_EQ(BandChannel(0), 0);
}

TEST(ControlColourTest, Derivations) {
  EXPECT_EQ(LightenHalf(0), 128);
  EXPECT_EQ(LightenHalf(255), 255);
  EXPECT_EQ(LightenHalf(100), 178);
  EXPECT_EQ(HotBorderChannel(255), 255);
  EXPECT_EQ(HotBorderChannel(200), 145);
  EXPECT_EQ(HotBorderChannel(0), 1);  // (2 x 255) mod 256 = 254
  EXPECT_EQ(CheckBoxTop(15), 1);      // a box from y = 1 to y = 14
  EXPECT_EQ(CheckBoxTop(13), 0);
}

TEST(HyperlinkTest, OnlyWebAndMailAddressesOpen) {
  struct Case {
    const char* address;
    bool open;
  } cases[] = {
      {"http://example.com", true},  {"HTTPS://example.com/a?b", true},
      {"mailto:edi@example.com", true}, {"file:///etc/passwd", false},
      {"javascript:alert(1)", false}, {"ftp://example.com", false},
      {"http://", false},             {"", false},
      {"/usr/bin/xterm", false},      {"-e http://x", false},
  };
  for (const auto& c : cases) EXPECT_EQ(IsOpenableLink(c.address), c.open) << c.address;
}

TEST(TypeAheadTest, PrefixBuildsWithinASecond) {
  const std::vector<std::string> items = {"Alpha", "beta", "Bear", "Error"};
  TypeAhead t;
  EXPECT_EQ(t.OnKey('B', 100, items), 1);
  EXPECT_EQ(t.OnKey('E', 100, items), 1);  // "BE" in either case
  EXPECT_EQ(t.OnKey('A', 101, items), 2);  // "BEA": one second later still counts
  EXPECT_EQ(t.Prefix(), "BEA");
  // Two seconds on: a new prefix of one letter.
  EXPECT_EQ(t.OnKey('E', 103, items), 3);
  EXPECT_EQ(t.Prefix(), "E");
  // A letter that matches nothing empties the prefix, so the next starts afresh.
  EXPECT_EQ(t.OnKey('Z', 103, items), -1);
  EXPECT_EQ(t.Prefix(), "");
  EXPECT_EQ(t.OnKey('A', 103, items), 0);
  // A key that is no letter or digit after a pause empties it without selecting.
  EXPECT_EQ(t.OnKey(317, 110, items), -1);
  EXPECT_EQ(t.Prefix(), "");
}

TEST(TypeAheadTest, FindPrefixIgnoresCase) {
  const std::vector<std::string> items = {"Warning", "error", "Errors only"};
  EXPECT_EQ(FindPrefix(items, "ERR"), 1);
  EXPECT_EQ(FindPrefix(items, "errors"), 2);
  EXPECT_EQ(FindPrefix(items, "x"), -1);
  EXPECT_EQ(FindPrefix(items, ""), 0);
}

TEST(YesNoStyleTest, ButtonsAndAnswers) {
  struct Case {
    int style;
    const char *yesToAll, *yes, *no, *noToAll;
    int aYesToAll, aYes, aNo, aNoToAll;
  } cases[] = {
      {0, "", "&OK", "", "", 0, 1, 0, 0},
      {1, "", "&OK", "&Cancel", "", 0, 1, 2, 0},
      {3, "", "&Yes", "&No", "&Cancel", 0, 6, 7, 2},
      {4, "", "&Yes", "&No", "", 0, 6, 7, 0},
      {5, "", "&Retry", "&Cancel", "", 0, 4, 2, 0},
      {16, "Yes to &All", "&Yes", "&No", "No to All", 256, 6, 7, 512},
      {32, "", "&Send", "&Cancel", "", 0, 2048, 7, 0},
      {99, "", "&Yes", "&No", "", 0, 6, 7, 0},
  };
  for (const auto& c : cases) {
    const YesNoButtons b = ButtonsOfStyle(c.style);
    EXPECT_EQ(b.yesToAll.caption, c.yesToAll) << c.style;
    EXPECT_EQ(b.yes.caption, c.yes) << c.style;
    EXPECT_EQ(b.no.caption, c.no) << c.style;
    EXPECT_EQ(b.noToAll.caption, c.noToAll) << c.style;
    EXPECT_EQ(b.yesToAll.answer, c.aYesToAll) << c.style;
    EXPECT_EQ(b.yes.answer, c.aYes) << c.style;
    EXPECT_EQ(b.no.answer, c.aNo) << c.style;
    EXPECT_EQ(b.noToAll.answer, c.aNoToAll) << c.style;
  }
  EXPECT_TRUE(ButtonsOfStyle(0).centreYes);
  EXPECT_FALSE(ButtonsOfStyle(4).centreYes);
  for (int style : {0, 1, 2, 5, 32}) EXPECT_TRUE(ButtonsOfStyle(style).focusFirst) << style;
  for (int style : {3, 4, 16}) EXPECT_FALSE(ButtonsOfStyle(style).focusFirst) << style;
}

TEST(YesNoStyleTest, RememberNeedsNamesAndAPlainStyle) {
  EXPECT_TRUE(RemembersAnswer(true, "Preferences", "AcrobatCheck", 4));
  EXPECT_FALSE(RemembersAnswer(false, "Preferences", "AcrobatCheck", 4));
  EXPECT_FALSE(RemembersAnswer(true, "", "AcrobatCheck", 4));
  EXPECT_FALSE(RemembersAnswer(true, "Preferences", "", 4));
  for (int style : {16, 256, 512})
    EXPECT_FALSE(RemembersAnswer(true, "Preferences", "AcrobatCheck", style)) << style;
}

TEST(YesNoLayoutTest, MessageMeasure) {
  struct Case {
    const char* text;
    int lines, longest;
  } cases[] = {
      {"", 1, 0},
      {"abc", 1, 3},
      {"a\tb", 1, 10},
      {"a\r\nbcd", 2, 3},
      {"abcd\r\nb", 2, 5},  // the carriage return counts
      {"\n\n", 3, 0},
  };
  for (const auto& c : cases) {
    const MessageExtent m = MeasureMessage(c.text);
    EXPECT_EQ(m.lines, c.lines) << c.text;
    EXPECT_EQ(m.longest, c.longest) << c.text;
  }
}

TEST(YesNoLayoutTest, Growth) {
  // A short line leaves the label at its design size; without remember the box loses one
  // and a half check box heights.
  BoxGrowth g = GrowBox(264, 49, 100, 13, 1000, 900, false, 15);
  EXPECT_EQ(g.dx, 0);
  EXPECT_EQ(g.dy, 0);
  EXPECT_EQ(g.dialogDy, -22);
  g = GrowBox(264, 49, 100, 13, 1000, 900, true, 15);
  EXPECT_EQ(g.dialogDy, 0);
  // Forty lines grow by forty lines less the design height ...
  g = GrowBox(264, 49, 100, 40 * 13, 1000, 900, true, 15);
  EXPECT_EQ(g.dy, 40 * 13 - 49);
  // ... at most by what the screen leaves.
  g = GrowBox(264, 49, 100, 40 * 13, 1000, 300, true, 15);
  EXPECT_EQ(g.dy, 300);
  // Wide text moves the buttons right by half the growth.
  g = GrowBox(264, 49, 365, 13, 1000, 900, true, 15);
  EXPECT_EQ(g.dx, 101);
  EXPECT_EQ(g.buttonsDx, 50);
}

TEST(YesNoRememberTest, AnswerRememberedOnlyForOne) {
  test::ScopedRegistry registry;
  EXPECT_FALSE(IsAnswerRemembered(false, "Preferences", "AcrobatCheck"));
  StoreRememberState(false, "Preferences", "AcrobatCheck", true);
  EXPECT_TRUE(IsAnswerRemembered(false, "Preferences", "AcrobatCheck"));
  // The value lives under the application key of the current user only.
  EXPECT_EQ(ReadAppRegistryDword(HKEY_CURRENT_USER, "Preferences", "AcrobatCheck", 9), 1u);
  EXPECT_FALSE(IsAnswerRemembered(true, "Preferences", "AcrobatCheck"));
  // A box closed with the check box clear writes 0 and asks again.
  StoreRememberState(false, "Preferences", "AcrobatCheck", false);
  EXPECT_FALSE(IsAnswerRemembered(false, "Preferences", "AcrobatCheck"));
  EXPECT_EQ(ReadAppRegistryDword(HKEY_CURRENT_USER, "Preferences", "AcrobatCheck", 9), 0u);
  // Any value but 1 asks.
  WriteAppRegistryDword(HKEY_CURRENT_USER, "Preferences", "AcrobatCheck", 2);
  EXPECT_FALSE(IsAnswerRemembered(false, "Preferences", "AcrobatCheck"));
  StoreRememberState(true, "Preferences", "AcrobatCheck", true);
  EXPECT_TRUE(IsAnswerRemembered(true, "Preferences", "AcrobatCheck"));
}

TEST(YesNoRememberTest, DontShowProfileEntry) {
  test::ScopedRegistry registry;
  EXPECT_FALSE(IsDontShowSet("SwapViews"));
  StoreDontShow("SwapViews", true);
  EXPECT_TRUE(IsDontShowSet("SwapViews"));
  EXPECT_EQ(GetProfileInt("DontShow", "SwapViews", 9), 1);
  StoreDontShow("SwapViews", false);
  EXPECT_FALSE(IsDontShowSet("SwapViews"));
}

TEST(StartProgramTest, ArgumentListWithoutShell) {
  std::string error;
  EXPECT_TRUE(StartProgram({"true"}, &error)) << error;
  // A shell line is one program name that does not exist, not a command.
  EXPECT_FALSE(StartProgram({"true; touch /tmp/never"}, &error));
  EXPECT_FALSE(error.empty());
  EXPECT_FALSE(StartProgram({}, &error));
  std::vector<std::string> seen;
  SetProgramStarter([&](const std::vector<std::string>& argv, std::string*) {
    seen = argv;
    return true;
  });
  EXPECT_TRUE(OpenWithDesktop("https://example.com/a b", nullptr));
  SetProgramStarter(nullptr);
  EXPECT_EQ(seen, (std::vector<std::string>{"xdg-open", "https://example.com/a b"}));
}

}  // namespace
}  // namespace tarn

namespace tarn {
namespace {

TEST(RunProgramAndWaitTest, AnswersTheExitStatusAfterTheEnd) {
  std::string error;
  EXPECT_EQ(RunProgramAndWait({"true"}, &error), 0) << error;
  EXPECT_EQ(RunProgramAndWait({"sh", "-c", "exit 3"}, &error), 3) << error;
  // The call returns only after the program ended: its file is complete.
  test::ScratchDir dir("run-and-wait");
  const std::string path = dir / "run-and-wait.txt";
  std::remove(path.c_str());
  EXPECT_EQ(RunProgramAndWait({"sh", "-c", "sleep 0.2; echo done > \"$0\"", path}, &error), 0) << error;
  std::FILE* f = std::fopen(path.c_str(), "r");
  ASSERT_NE(f, nullptr);
  char buf[8] = {};
  EXPECT_EQ(std::fread(buf, 1, sizeof buf - 1, f), 5u);
  std::fclose(f);
  EXPECT_STREQ(buf, "done\n");
  std::remove(path.c_str());
}

TEST(RunProgramAndWaitTest, ProgramThatCannotRunOrIsKilledFails) {
  std::string error;
  EXPECT_EQ(RunProgramAndWait({"true; touch /tmp/never"}, &error), -1);
  EXPECT_NE(error.find("true; touch /tmp/never"), std::string::npos);
  EXPECT_EQ(RunProgramAndWait({}, &error), -1);
  error.clear();
  EXPECT_EQ(RunProgramAndWait({"sh", "-c", "kill -9 $$"}, &error), -1);
  EXPECT_NE(error.find("signal 9"), std::string::npos) << error;
}

// Waits (a few seconds at most) for a watched program's end.
int EndOf(pid_t pid) {
  int status = -2;
  for (int i = 0; i < 500 && (status = WatchedProgramEnded(pid)) == -2; ++i) usleep(10000);
  return status;
}

// True once the program is gone from this process's children (the collector took it), looking
// without collecting (WNOWAIT); waits three seconds at most.
bool Collected(pid_t pid) {
  for (int i = 0; i < 300; ++i) {
    siginfo_t info{};
    if (waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) < 0 && errno == ECHILD) return true;
    usleep(10000);
  }
  return false;
}

TEST(WatchedProgramTest, AnswersRunningThenTheExitStatus) {
  std::string error;
  const pid_t quick = StartWatchedProgram({"sh", "-c", "exit 3"}, &error);
  ASSERT_GT(quick, 0) << error;
  EXPECT_EQ(EndOf(quick), 3);
  const pid_t fine = StartWatchedProgram({"true"}, &error);
  ASSERT_GT(fine, 0) << error;
  EXPECT_EQ(EndOf(fine), 0);
  // Still running: -2, and the end is collected once it comes. The program ends only when the
  // test lets it (a file appears), so a busy machine cannot make it end before the first look.
  test::ScratchDir dir("watched");
  const std::string gate = dir / "go";
  const pid_t slow =
      StartWatchedProgram({"sh", "-c", "while [ ! -e \"$0\" ]; do sleep 0.01; done; exit 4", gate}, &error);
  ASSERT_GT(slow, 0) << error;
  EXPECT_EQ(WatchedProgramEnded(slow), -2);
  std::FILE* go = std::fopen(gate.c_str(), "w");
  ASSERT_NE(go, nullptr);
  std::fclose(go);
  EXPECT_EQ(EndOf(slow), 4);
  const pid_t killed = StartWatchedProgram({"sh", "-c", "kill -9 $$"}, &error);
  ASSERT_GT(killed, 0) << error;
  EXPECT_EQ(EndOf(killed), -1);
  // A program that is not there is no start; one left running is collected by a thread.
  EXPECT_EQ(StartWatchedProgram({"no-such-program-here"}, &error), -1);
  EXPECT_NE(error.find("no-such-program-here"), std::string::npos);
  const pid_t left = StartWatchedProgram({"sleep", "0.2"}, &error);
  ASSERT_GT(left, 0) << error;
  ForgetWatchedProgram(left);
  EXPECT_TRUE(Collected(left));
  EXPECT_EQ(waitpid(left, nullptr, WNOHANG), -1);  // already collected: no such child
}

// Programs nobody waits for any more are collected one after another, also once the collecting
// of the earlier ones has ended: none stays a zombie.
TEST(WatchedProgramTest, ForgottenProgramsAreCollectedOneAfterAnother) {
  std::string error;
  const pid_t first = StartWatchedProgram({"sleep", "0.1"}, &error);
  const pid_t second = StartWatchedProgram({"true"}, &error);
  ASSERT_GT(first, 0) << error;
  ASSERT_GT(second, 0) << error;
  ForgetWatchedProgram(first);
  ForgetWatchedProgram(second);
  EXPECT_TRUE(Collected(first));
  EXPECT_TRUE(Collected(second));
  usleep(200000);  // the collecting has nothing left and has ended
  const pid_t third = StartWatchedProgram({"sleep", "0.1"}, &error);
  ASSERT_GT(third, 0) << error;
  ForgetWatchedProgram(third);
  EXPECT_TRUE(Collected(third));
}

TEST(WatchedProgramTest, TestStarterTakesTheStartWithNothingToWatch) {
  std::vector<std::string> seen;
  SetProgramStarter([&](const std::vector<std::string>& argv, std::string*) {
    seen = argv;
    return true;
  });
  EXPECT_EQ(StartWatchedProgram({"xdg-open", "/guide.html"}, nullptr), 0);
  SetProgramStarter([](const std::vector<std::string>&, std::string*) { return false; });
  EXPECT_EQ(StartWatchedProgram({"xdg-open", "/guide.html"}, nullptr), -1);
  SetProgramStarter(nullptr);
  EXPECT_EQ(seen, (std::vector<std::string>{"xdg-open", "/guide.html"}));
}

}  // namespace
}  // namespace tarn
