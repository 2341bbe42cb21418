// FormatDocText: the printf form of a text, whatever its length (most fit a buffer on the stack
// and are formatted once; longer ones are formatted again at their length).
#include "app/doc_util.h"

#include <gtest/gtest.h>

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

}  // namespace
}  // namespace tarn
