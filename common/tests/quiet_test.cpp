// The one meaning of quiet, and scoped overrides of process-wide values.
#include <gtest/gtest.h>

#include <string>

#include "common/quiet.h"
#include "common/scoped_override.h"

namespace tarn {
namespace {

TEST(Quiet, EitherTheCallOrTheProcessMakesItQuiet) {
  struct Case {
    int flag;
    bool call;
    bool quiet;
  } cases[] = {{0, false, false}, {0, true, true}, {1, false, true}, {1, true, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.flag) + (c.call ? " quiet call" : " plain call"));
    // The override ends with each pass of the loop, so no case sees the flag of the one before.
    ScopedOverride flag(GetQuietFlag, SetQuietFlag, c.flag);
    EXPECT_EQ(IsQuiet(c.call), c.quiet);
  }
  EXPECT_EQ(GetQuietFlag(), 0);
}

TEST(ScopedOverride, PutsBackWhatWasThereInNestedScopes) {
  // Starting from 2, a value neither override sets, shows that the saved value comes back and not
  // a fixed default.
  SetQuietFlag(2);
  {
    ScopedOverride outer(GetQuietFlag, SetQuietFlag, 1);
    EXPECT_EQ(GetQuietFlag(), 1);
    {
      ScopedOverride inner(GetQuietFlag, SetQuietFlag, 0);
      EXPECT_EQ(GetQuietFlag(), 0);
    }
    EXPECT_EQ(GetQuietFlag(), 1);
  }
  EXPECT_EQ(GetQuietFlag(), 2);
  // The flag belongs to the whole process, so it is put back by hand for the tests that follow.
  SetQuietFlag(0);

  std::string setting = "before";
  {
    ScopedOverride variable(setting, "during");
    EXPECT_EQ(setting, "during");
    setting = "changed inside";  // whatever happens inside, the old value comes back
  }
  EXPECT_EQ(setting, "before");
}

}  // namespace
}  // namespace tarn
