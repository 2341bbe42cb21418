// The typed settings: each accessor reads its own key, with its own default.
#include <gtest/gtest.h>

#include <functional>

#include "app/settings.h"
#include "app/tests/registry_sandbox.h"
#include "app/veltra_doc.h"
#include "common/registry.h"

namespace {

using tarn::ApplicationSettings;
using tarn::EdiSettings;
using tarn::ViewSettings;

class Settings : public RegistrySandbox {};

TEST_F(Settings, EachAccessorReadsItsKeyOrItsDefault) {
  struct Case {
    const char* section;
    const char* key;
    std::function<int()> read;
    int unset;   // what the accessor answers when nothing is stored
    int stored;  // a value written under the key
    int read_back;
  } cases[] = {
      {"View", "DefaultView", [] { return ViewSettings::DefaultView(); }, tarn::kViewHtml, tarn::kViewHex,
       tarn::kViewHex},
      {"View", "Style", [] { return ViewSettings::Style(); }, 0, 2, 2},
      {"View", "DefaultLevel", [] { return ViewSettings::DefaultLevel(); }, 0, 3, 3},
      {"View", "DefaultLayout", [] { return ViewSettings::DefaultLayout(); }, 0, 1, 1},
      {"View", "PromptLargeHTML", [] { return int{ViewSettings::PromptLargeHtml()}; }, 1, 0, 0},
      {"Application", "TreeWidth", [] { return ApplicationSettings::TreeWidth(); }, -1, 240, 240},
      {"EDI", "VerifyCodes", [] { return EdiSettings::VerifyCodes(); }, 1, 0, 0},
      {"EDI", "VerifyOnSend", [] { return int{EdiSettings::VerifyOnSend()}; }, 1, 0, 0},
      {"EDI", "OpenMultipleInstances", [] { return int{EdiSettings::OpenMultipleInstances()}; }, 0, 7, 1},
      {"EDI", "EnableWelcome", [] { return EdiSettings::EnableWelcome(); }, 1, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.section) + "\\" + c.key);
    EXPECT_EQ(c.read(), c.unset);
    ASSERT_TRUE(tarn::WriteProfileInt(c.section, c.key, c.stored));
    EXPECT_EQ(c.read(), c.read_back);
  }
}

TEST_F(Settings, WritersStoreUnderTheKeysTheReadersRead) {
  ViewSettings::SetStyle(4);
  EXPECT_EQ(tarn::GetProfileInt("View", "Style", -9), 4);
  ApplicationSettings::SetTreeWidth(321);
  EXPECT_EQ(tarn::GetProfileInt("Application", "TreeWidth", -9), 321);
}

}  // namespace
