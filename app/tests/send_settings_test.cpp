/*
 * Checks that the settings of a send survive a trip through the profile store. LoadSendToSettings
 * fills a struct from the "SendTo" section or from defaults, and SaveSendToSettings writes it
 * back. Where the stored form differs from the struct, as with the password, the tests also read
 * the store directly.
 */
#include "app/send_settings.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include "app/tests/registry_sandbox.h"
#include "common/registry.h"
#include "common/scrambler.h"

namespace tarn {
namespace {

// Each test has a settings store of its own.
class SendSettings : public RegistrySandbox {};

TEST_F(SendSettings, Defaults) {
  // gethostname need not terminate a name it cuts short; the zeroed buffer and the byte held back
  // do.
  char host[256] = {};
  ::gethostname(host, sizeof host - 1);
  const SendToSettings s = LoadSendToSettings();
  EXPECT_EQ(s.from, std::string("somewhere@") + host);
  EXPECT_NE(s.to.find(std::string("@") + host), std::string::npos);
  EXPECT_EQ(s.subject, "EDI Data");
  EXPECT_EQ(s.timeout, "30");
  EXPECT_EQ(s.port, "25");
  EXPECT_EQ(s.filename, "data.edi");
  EXPECT_EQ(s.saveType, 0);
  EXPECT_FALSE(s.rememberPassword);
  EXPECT_EQ(s.password, "");
}

TEST_F(SendSettings, RoundTripWithTheRememberedPasswordScrambled) {
  SendToSettings s = LoadSendToSettings();
  s.to = "partner@example.com";
  s.server = "127.0.0.1";
  s.username = "me";
  s.password = "s3cret";
  s.rememberPassword = true;
  s.filename = "order.edi";
  s.saveType = 1;
  s.message = "see attached";
  SaveSendToSettings(s);
  const std::string stored = GetProfileString("SendTo", "Password", "");
  EXPECT_NE(stored, "s3cret");
  EXPECT_TRUE(IsScrambledValue(stored));
  const SendToSettings back = LoadSendToSettings();
  EXPECT_EQ(back.to, "partner@example.com");
  EXPECT_EQ(back.server, "127.0.0.1");
  EXPECT_EQ(back.password, "s3cret");
  EXPECT_EQ(back.saveType, 1);
  EXPECT_EQ(back.message, "see attached");

  s.rememberPassword = false;
  SaveSendToSettings(s);
  // The fallback "x" would come back for an absent key, so this shows an empty text was written
  // over the old password.
  EXPECT_EQ(GetProfileString("SendTo", "Password", "x"), "");
  EXPECT_EQ(LoadSendToSettings().password, "");
}

TEST_F(SendSettings, StoredAttachmentNameIsOfferedAsEdi) {
  WriteProfileString("SendTo", "Filename", "order.txt");
  EXPECT_EQ(LoadSendToSettings().filename, "order.edi");
  // A leading dot does not begin an extension, so nothing is replaced here.
  WriteProfileString("SendTo", "Filename", ".profile");
  EXPECT_EQ(LoadSendToSettings().filename, ".profile");
}

}  // namespace
}  // namespace tarn
