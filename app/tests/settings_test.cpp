// The typed settings: each accessor reads its own key, with its own default.
#include <gtest/gtest.h>

#include <functional>

#include "app/tests/registry_sandbox.h"
#include "common/registry.h"
#include "document/settings.h"
#include "document/veltra_doc.h"

namespace {

using tarn::ApplicationSettings;
using tarn::EdiSettings;
using tarn::ViewSettings;

class Settings : public RegistrySandbox {};

TEST_F(Settings, EachAccessorReadsItsKeyOrItsDefault) {
  struct Case {
    const char* section;
    const char* key;
    // Accessors differ in what they return, so each is wrapped in a function giving an int; the
    // bool ones are converted explicitly. One loop can then check them all.
    std::function<int()> read;
    int unset;   // what the accessor answers when nothing is stored
    int stored;  // a value written under the key
    // Differs from the stored value where the accessor answers a bool: 7 under
    // OpenMultipleInstances reads back as 1, and so does 5 under DisableSplash.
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
      {"EDI", "DisableSplash", [] { return int{EdiSettings::DisableSplash()}; }, 0, 5, 1},
      {"EDI", "UnknownPartnerPrompting", [] { return int{EdiSettings::UnknownPartnerPrompting()}; }, 0, 1, 1},
      {"EDI", "DefaultStandard", [] { return EdiSettings::DefaultStandard(); }, 1, 5, 5},
      {"View", "AutoExpandHTML", [] { return ViewSettings::AutoExpandHtml(); }, 0, 1, 1},
      {"Application", "FrameTop", [] { return ApplicationSettings::ReadFramePlacement().top; }, 0, 40, 40},
      {"Application", "FrameBottom", [] { return ApplicationSettings::ReadFramePlacement().bottom; }, 0, 500, 500},
      {"Application", "FrameLeft", [] { return ApplicationSettings::ReadFramePlacement().left; }, 0, 30, 30},
      {"Application", "FrameRight", [] { return ApplicationSettings::ReadFramePlacement().right; }, 0, 700, 700},
      {"Application", "FrameShowCmd", [] { return ApplicationSettings::ReadFramePlacement().showCmd; }, 1, 3, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.section) + "\\" + c.key);
    // The order matters, as the default can be seen only before the write. The rows share one
    // store, so each key appears in a single row; a second row for the same key would find the
    // value already set.
    EXPECT_EQ(c.read(), c.unset);
    ASSERT_TRUE(tarn::WriteProfileInt(c.section, c.key, c.stored));
    EXPECT_EQ(c.read(), c.read_back);
  }
}

// The standard passed to DefaultVersion matters only while no release is stored. After "005010" is
// written, standards 1 and 2 both answer it. A stored empty text also counts as a choice and does
// not bring the default back.
TEST_F(Settings, TheReleaseOfNewEdiDefaultsByItsStandard) {
  EXPECT_EQ(EdiSettings::DefaultStandard(), 1);
  EXPECT_EQ(EdiSettings::DefaultVersion(1), "004010");
  EXPECT_EQ(EdiSettings::DefaultVersion(2), "D.00A");
  EXPECT_EQ(EdiSettings::DefaultVersion(5), "1998");
  ASSERT_TRUE(tarn::WriteProfileString("EDI", "DefaultVersion", "005010"));
  EXPECT_EQ(EdiSettings::DefaultVersion(1), "005010");
  EXPECT_EQ(EdiSettings::DefaultVersion(2), "005010");
  ASSERT_TRUE(tarn::WriteProfileString("EDI", "DefaultVersion", ""));
  EXPECT_EQ(EdiSettings::DefaultVersion(2), "");  // chosen as none in the sheet
}

// Ssl follows the same "Server" key as the address, read as a number. With the key absent it is
// true, with a host name it is still true, and with the number 0 it turns false. Changing how that
// key is stored therefore affects both accessors.
TEST_F(Settings, TheValidationServiceReadsItsAddressAndLogin) {
  EXPECT_EQ(tarn::ValidationSettings::Server(), "");
  EXPECT_EQ(tarn::ValidationSettings::Port(), 443);
  EXPECT_TRUE(tarn::ValidationSettings::Ssl());
  EXPECT_EQ(tarn::ValidationSettings::Level(), 2);
  ASSERT_TRUE(tarn::WriteProfileString("Validation", "Server", "validate.example.net"));
  EXPECT_EQ(tarn::ValidationSettings::Server(), "validate.example.net");
  EXPECT_TRUE(tarn::ValidationSettings::Ssl());  // a text reads as the number 1
  ASSERT_TRUE(tarn::WriteProfileInt("Validation", "Server", 0));
  EXPECT_FALSE(tarn::ValidationSettings::Ssl());
  tarn::ValidationSettings::StoreLogin("ann", "s3cret");
  EXPECT_EQ(tarn::ValidationSettings::User(), "ann");
  // StoredPassword gives the text as it lies in the store, which must differ from the plain one;
  // Password turns it back, so the pair shows that StoreLogin scrambles and that the reader undoes
  // it.
  EXPECT_NE(tarn::ValidationSettings::StoredPassword(), "s3cret");
  EXPECT_EQ(tarn::ValidationSettings::Password(), "s3cret");
}

// Values go in through the writers and are read with plain profile calls as well, so a writer and
// reader that agreed on a wrong key would still fail for the style and the tree width.
TEST_F(Settings, WritersStoreUnderTheKeysTheReadersRead) {
  ViewSettings::SetStyle(4);
  EXPECT_EQ(tarn::GetProfileInt("View", "Style", -9), 4);
  ApplicationSettings::SetTreeWidth(321);
  EXPECT_EQ(tarn::GetProfileInt("Application", "TreeWidth", -9), 321);
  ApplicationSettings::FramePlacement placement;
  placement.top = 11;
  placement.bottom = 611;
  placement.left = 22;
  placement.right = 822;
  placement.showCmd = 3;
  ApplicationSettings::WriteFramePlacement(placement);
  const auto back = ApplicationSettings::ReadFramePlacement();
  EXPECT_EQ(back.top, 11);
  EXPECT_EQ(back.bottom, 611);
  EXPECT_EQ(back.left, 22);
  EXPECT_EQ(back.right, 822);
  EXPECT_EQ(back.showCmd, 3);
  EXPECT_EQ(tarn::GetProfileInt("Application", "FrameLength", -9), 44);
  // This expected value is -1, so the fallback has to be something else: with -9 an absent key
  // cannot pass for a written one. WriteFramePlacement stores this key and FrameLength in addition
  // to the five fields set above.
  EXPECT_EQ(tarn::GetProfileInt("Application", "FrameMinX", -9), -1);
}

}  // namespace
