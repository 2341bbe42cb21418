/*
 * Checks the text built for a hex dump in its three forms, the code pane, the character pane and
 * the printed page, and the map that carries a place in a pane to its byte and back. Both panes
 * and the map are given the number of bytes per line, and they agree only when it is the same for
 * all three. The expected texts are spelled out to the last blank, because places in the panes are
 * counted in characters.
 */
#include "render/hex_dump.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>
#include "tarnix_test_dir.h"

namespace tarn {
namespace {

// Binary mode keeps the CR and LF bytes of the fixture as they are. A file that cannot be opened
// gives an empty string, which the size check in the first test turns into a failure.
std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string Data(const char* name) { return std::string(TARNIX_TEST_DIR) + "/data/" + name; }

TEST(HexDump, PrintedDumpOfTheFixtureMatchesItsGoldenText) {
  const std::string bytes = ReadFile(Data("hex-fixture.edi"));
  ASSERT_EQ(bytes.size(), 36u);
  EXPECT_EQ(MakeHexPrintText("/data/hex-fixture.edi", bytes), ReadFile(Data("hex-fixture.hex")));
}

TEST(HexDump, ScreenPanesOfTheFixture) {
  const std::string bytes = ReadFile(Data("hex-fixture.edi"));
  // The rule is 7 places for offset and colon plus 3 for each of 16 bytes: 7 + 48 = 55. The 36
  // bytes fall into lines of 16, 16 and 4.
  EXPECT_EQ(MakeHexCodeText(bytes, 16), "36 bytes\n" + std::string(55, '_') +
                                            "\n"
                                            "     0: 49 53 41 2a 30 30 2a 09 7e 47 53 2a 50 4f 0d 0a \n"
                                            "    16: 7e 85 00 20 65 6e 64 e9 7e 53 45 2a 32 2a 30 30 \n"
                                            "    32: 30 31 7e 0a \n");
  // Tab, CR, LF, NUL and bytes above 127 stand as the unprintable mark; a blank stays a blank.
  const std::string u(1, kHexUnprintable);
  // The two leading newlines stand level with the count and the rule of the code pane, so a row
  // has the same height in both panes.
  EXPECT_EQ(MakeHexCharText(bytes, 16), "\n\n ISA*00*" + u + "~GS*PO" + u + u + "\n ~" + u + u + " end" + u +
                                            "~SE*2*00\n 01~" + u + "\n");
}

TEST(HexDump, BytesPerLineFollowTheWidth) {
  // A line takes 8 characters plus 3 a byte, and no width gives fewer than 8 bytes. A width of 35
  // holds 8 + 27, so 9 bytes; 100 holds 30 bytes in 98 characters, while 31 would need 101.
  const struct {
    int chars, perLine;
  } cases[] = {{100, 30}, {20, 8}, {0, 8}, {32, 8}, {35, 9}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.chars);
    EXPECT_EQ(HexBytesPerLine(c.chars), c.perLine);
  }
  // A pane 100 widths wide has a rule of 97 underscores.
  const std::string code = MakeHexCodeText(std::string(5, 'x'), HexBytesPerLine(100));
  EXPECT_EQ(code.substr(code.find('\n') + 1, 98), std::string(97, '_') + "\n");
}

TEST(HexDump, ShortLastLineAndEmptyData) {
  const std::string code = MakeHexCodeText("0123456789", 8);
  EXPECT_EQ(code.substr(code.find("     0:")), "     0: 30 31 32 33 34 35 36 37 \n     8: 38 39 \n");
  EXPECT_EQ(MakeHexCodeText("", 8), "");
  EXPECT_EQ(MakeHexCharText("", 8), "\n\n");
  EXPECT_EQ(MakeHexPrintText("x", ""), "");
}

TEST(HexDump, OffsetsOfSevenAndEightDigitsKeepTheLineLength) {
  // Ten million is a multiple of 8, so the 16 bytes beyond it put a full line at offset 10000000.
  const std::string bytes(10'000'016, 'A');
  const std::string code = MakeHexCodeText(bytes, 8);
  const std::size_t million = code.find("\n1000000:");
  ASSERT_NE(million, std::string::npos);
  // Seven digits use up the blank after the colon, eight the colon as well. The bytes still start
  // at the ninth character, and 8 + 24 + the newline makes 33.
  EXPECT_EQ(code.substr(million + 1, 33), "1000000:41 41 41 41 41 41 41 41 \n");
  const std::size_t ten = code.find("\n10000000");
  ASSERT_NE(ten, std::string::npos);
  EXPECT_EQ(code.substr(ten + 1, 33), "1000000041 41 41 41 41 41 41 41 \n");
  // Every full line is as long as the first.
  const std::size_t first = code.find("     0:");
  EXPECT_EQ(code.find('\n', first) - first, code.find('\n', ten + 1) - (ten + 1));
}

TEST(HexDump, PrintedShortLineIsPaddedToTwentyColumns) {
  const std::string printed = MakeHexPrintText("p", std::string(25, 'a'));
  const std::string last = printed.substr(printed.find("    20: "));
  // 5 byte columns, 15 blank columns, the blank after the eleventh column, a blank, the bytes.
  EXPECT_EQ(last, "    20: 61 61 61 61 61 " + std::string(15 * 2 + 1 + 1, ' ') + "aaaaa\n");
  EXPECT_EQ(printed.substr(0, printed.find("     0:")),
            "p\n25 bytes\n        " + std::string(60, '_') + "  " + std::string(20, '_') + "\n");
}

TEST(HexDump, PaneMapShowsTheSameBytesInBothPanes) {
  // 45 is no multiple of 8, 16 or 20, so every width here ends in a short line.
  const std::string bytes(45, 'z');
  for (int perLine : {8, 16, 20}) {
    SCOPED_TRACE(perLine);
    const CHexPaneMap map(bytes.size(), perLine);
    const std::string code = MakeHexCodeText(bytes, perLine);
    const std::string chars = MakeHexCharText(bytes, perLine);
    for (std::size_t b = 0; b < bytes.size(); ++b) {
      SCOPED_TRACE(b);
      const std::size_t cp = map.CodePosOfByte(b), hp = map.CharPosOfByte(b);
      ASSERT_LT(cp + 1, code.size());
      EXPECT_EQ(code.substr(cp, 2), "7a");
      EXPECT_EQ(chars[hp], 'z');
      // The bytes are all alike, so the checks above show only that a place falls on some byte;
      // the way back shows that it is the right one.
      EXPECT_EQ(map.ByteOfCodePos(cp), b);
      EXPECT_EQ(map.ByteOfCodePos(cp + 2), b);  // the blank after the byte
      EXPECT_EQ(map.ByteOfCharPos(hp), b);
    }
    // Places before the dump and past its end fall on the first and last byte.
    EXPECT_EQ(map.ByteOfCodePos(0), 0u);
    EXPECT_EQ(map.ByteOfCodePos(code.size() + 100), bytes.size() - 1);
    EXPECT_EQ(map.ByteOfCharPos(chars.size() + 100), bytes.size() - 1);
  }
}

}  // namespace
}  // namespace tarn
