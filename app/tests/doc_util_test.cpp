// FormatDocText: the printf form of a text, whatever its length (most fit a buffer on the stack
// and are formatted once; longer ones are formatted again at their length).
#include "document/doc_util.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace tarn {
namespace {

TEST(FormatDocText, EveryLengthComesOutWhole) {
  for (const std::size_t length : {0u, 1u, 100u, 480u, 481u, 482u, 511u, 512u, 513u, 5000u}) {
    SCOPED_TRACE(length);
    // "Segment ... - '<value>'": 30 bytes around the value.
    const std::string value(length, 'v');
    const std::string expected = "Segment Error/Warning - 1/2 - '" + value + "'";
    EXPECT_EQ(FormatDocText("Segment Error/Warning - %s/%d - '%s'", "1", 2, value.c_str()), expected);
  }
  EXPECT_EQ(FormatDocText("%s", ""), "");
  EXPECT_EQ(FormatDocText("100%% of %s", "it"), "100% of it");
}

// The reasons a batch log gives for a file that did not open; the kinds of file the program
// itself runs into are tried end to end with the program.
TEST(OpenFailureReason, UnreadableAndControlDelimitedText) {
  EXPECT_EQ(OpenFailureReason("/etc/passwd/x"), "it cannot be read (Not a directory)");
  char tmpl[] = "/tmp/tarnix-reason-XXXXXX";
  ASSERT_NE(mkdtemp(tmpl), nullptr);
  const std::string folder = tmpl;
  // EDI with control characters as delimiters is text, not binary data.
  const std::string delimited = folder + "/delimited.txt";
  std::ofstream(delimited, std::ios::binary) << "HDR\x1D" "1\x1D" "2\x1C" "LINE\x1D" "A\x1C" "TRL\x1D" "2\x1C\n";
  EXPECT_EQ(OpenFailureReason(delimited), "no EDI envelopes were found in the data");
  const std::string nul = folder + "/nul.bin";
  std::ofstream(nul, std::ios::binary) << std::string("ISA\0\0\0", 6);
  EXPECT_EQ(OpenFailureReason(nul), "it holds binary data, not EDI text");
  std::filesystem::remove_all(folder);
}

// A pipe that gave more than the most read from one is named too large, not as data without
// envelopes; a read that failed otherwise names its errno.
TEST(OpenFailureReason, APipeBeyondTheLimitIsTooLarge) {
  char tmpl[] = "/tmp/tarnix-reason-XXXXXX";
  ASSERT_NE(mkdtemp(tmpl), nullptr);
  const std::string pipe = std::string(tmpl) + "/zeros";
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
  EXPECT_EQ(OpenFailureReason(pipe, 0), "no EDI envelopes were found in the data");
  EXPECT_EQ(OpenFailureReason(pipe, EFBIG), "it holds more than 1073741824 bytes, the most read from a pipe");
  EXPECT_EQ(OpenFailureReason(pipe, EIO), "it cannot be read (Input/output error)");
  std::filesystem::remove_all(tmpl);
}

}  // namespace
}  // namespace tarn
