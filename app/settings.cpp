/*
 * Gives typed access to the profile: each accessor joins its section and key with a default and
 * calls the profile functions directly, keeping no copy. Switches are stored as numbers and any
 * value but 0 counts as on. Numeric settings come back as stored, without a range check. The
 * validation password alone passes through the scrambler on its way in and out.
 */
#include "app/settings.h"

#include "app/veltra_doc.h"
#include "common/registry.h"
#include "common/scrambler.h"

namespace tarn {

int ViewSettings::DefaultView() { return GetProfileInt(kSection, kDefaultView, kViewHtml); }
int ViewSettings::Style() { return GetProfileInt(kSection, kStyle, 0); }
void ViewSettings::SetStyle(int style) { WriteProfileInt(kSection, kStyle, style); }
int ViewSettings::DefaultLevel() { return GetProfileInt(kSection, kDefaultLevel, 0); }
int ViewSettings::DefaultLayout() { return GetProfileInt(kSection, kDefaultLayout, 0); }
bool ViewSettings::TextViewLineBreaks() { return GetProfileInt(kSection, kTextViewLineBreaks, 0) != 0; }
int ViewSettings::AutoExpandHtml() { return GetProfileInt(kSection, kAutoExpandHtml, 0); }
bool ViewSettings::PromptLargeHtml() { return GetProfileInt(kSection, kPromptLargeHtml, 1) != 0; }

int ApplicationSettings::TreeWidth() { return GetProfileInt(kSection, kTreeWidth, -1); }
void ApplicationSettings::SetTreeWidth(int width) { WriteProfileInt(kSection, kTreeWidth, width); }

ApplicationSettings::FramePlacement ApplicationSettings::ReadFramePlacement() {
  FramePlacement p;
  // With nothing stored the top reads as 0, which callers take as no placement, since a stored one
  // has a top of at least 1.
  p.top = GetProfileInt(kSection, "FrameTop", 0);
  p.bottom = GetProfileInt(kSection, "FrameBottom", 0);
  p.left = GetProfileInt(kSection, "FrameLeft", 0);
  p.right = GetProfileInt(kSection, "FrameRight", 0);
  p.showCmd = GetProfileInt(kSection, "FrameShowCmd", 1);
  return p;
}

void ApplicationSettings::WriteFramePlacement(const FramePlacement& p) {
  WriteProfileInt(kSection, "FrameTop", p.top);
  WriteProfileInt(kSection, "FrameBottom", p.bottom);
  WriteProfileInt(kSection, "FrameLeft", p.left);
  WriteProfileInt(kSection, "FrameRight", p.right);
  // From here on only showCmd comes from p; the other values are constants, and ReadFramePlacement
  // does not read them back.
  WriteProfileInt(kSection, "FrameMinX", -1);
  WriteProfileInt(kSection, "FrameMinY", -1);
  WriteProfileInt(kSection, "FrameMaxX", -1);
  WriteProfileInt(kSection, "FrameMaxY", -1);
  WriteProfileInt(kSection, "FrameLength", 44);
  WriteProfileInt(kSection, "FrameShowCmd", p.showCmd);
  WriteProfileInt(kSection, "FrameFlags", 0);
}

int EdiSettings::VerifyCodes() { return GetProfileInt(kSection, kVerifyCodes, 1); }
bool EdiSettings::VerifyOnSend() { return GetProfileInt(kSection, kVerifyOnSend, 1) != 0; }
bool EdiSettings::OpenMultipleInstances() { return GetProfileInt(kSection, kOpenMultipleInstances, 0) != 0; }
int EdiSettings::EnableWelcome() { return GetProfileInt(kSection, kEnableWelcome, 1); }
bool EdiSettings::DisableSplash() { return GetProfileInt(kSection, kDisableSplash, 0) != 0; }
std::string EdiSettings::DefaultDir() { return GetProfileString(kSection, kDefaultDir, ""); }
// The default comes from the caller, so every place that reads the same key has to pass the same
// one, or an unset delimiter would differ between them.
int EdiSettings::Delimiter(const char* key, int defaultValue) {
  return GetProfileInt(kSection, key, defaultValue);
}

bool ValidationSettings::EulaAccepted() { return GetProfileInt(kSection, kEula, 0) != 0; }
void ValidationSettings::SetEulaAccepted() { WriteProfileInt(kSection, kEula, 1); }
std::string ValidationSettings::User() { return GetProfileString(kSection, kUser, ""); }
std::string ValidationSettings::Password() {
  std::string password;
  // Clearing drops whatever the failed call left in the string, so an unreadable value looks the
  // same as no password.
  if (!UnscrambledPassword(GetProfileString(kSection, kPass, ""), password)) password.clear();
  return password;
}
void ValidationSettings::StoreLogin(const std::string& user, const std::string& password) {
  WriteProfileString(kSection, kUser, user.c_str());
  // An empty password is stored as empty text without being scrambled. The temporary scrambled
  // string lives until the end of the full expression, so its pointer stays valid during the call.
  WriteProfileString(kSection, kPass, password.empty() ? "" : ScrambledPassword(password).c_str());
}
// An unset level reads as 2, which falls under neither 0 nor 1 and so selects both kinds of check.
int ValidationSettings::Level() { return GetProfileInt(kSection, kLevel, 2); }

}  // namespace tarn
