/*
 * Gives typed access to the program's stored settings: each accessor names a row of the settings
 * table and leaves the lookup and the default to the shared read and write helpers. The accessors
 * hold no state of their own, so every call goes through those helpers again. Values are passed on
 * as read, except where a server time is clamped, a version default depends on the standard, or a
 * password is unscrambled. The window placement is the one value spread over several rows,
 * gathered into a struct and written back field by field.
 */
#include "document/settings.h"

#include <algorithm>

#include "common/scrambler.h"
#include "common/settings_table.h"
#include "document/settings_sheet.h"

namespace tarn {

using namespace setting;

int ViewSettings::DefaultView() { return ReadNumber(kDefaultView); }
int ViewSettings::Style() { return ReadNumber(kStyle); }
void ViewSettings::SetStyle(int style) { WriteNumber(kStyle, style); }
int ViewSettings::DefaultLevel() { return ReadNumber(kDefaultLevel); }
int ViewSettings::DefaultLayout() { return ReadNumber(kDefaultLayout); }
bool ViewSettings::TextViewLineBreaks() { return ReadFlag(kTextViewLineBreaks); }
int ViewSettings::AutoExpandHtml() { return ReadNumber(kAutoExpandHtml); }
bool ViewSettings::PromptLargeHtml() { return ReadFlag(kPromptLargeHtml); }

int ApplicationSettings::TreeWidth() { return ReadNumber(kTreeWidth); }
// The clamp applies to the value returned, not to the stored one: a stored 0 or -5 gives 1 here
// and stays as it is in the settings.
long ApplicationSettings::ServerFetchSeconds() { return std::max(1, ReadNumber(kServerFetchSeconds)); }
long ApplicationSettings::ServerStallSeconds() { return std::max(1, ReadNumber(kServerStallSeconds)); }
void ApplicationSettings::SetTreeWidth(int width) { WriteNumber(kTreeWidth, width); }

// Reads just the five fields callers use; the fixed values that WriteFramePlacement also stores
// are not read back. Nothing is checked here, so the caller must test `top` before using the
// rectangle.
ApplicationSettings::FramePlacement ApplicationSettings::ReadFramePlacement() {
  FramePlacement p;
  p.top = ReadNumber(kFrameTop);
  p.bottom = ReadNumber(kFrameBottom);
  p.left = ReadNumber(kFrameLeft);
  p.right = ReadNumber(kFrameRight);
  p.showCmd = ReadNumber(kFrameShowCmd);
  return p;
}

void ApplicationSettings::WriteFramePlacement(const FramePlacement& p) {
  WriteNumber(kFrameTop, p.top);
  WriteNumber(kFrameBottom, p.bottom);
  WriteNumber(kFrameLeft, p.left);
  WriteNumber(kFrameRight, p.right);
  // The fixed values the placement record has always carried: their defaults.
  for (const Setting* fixed : {&kFrameMinX, &kFrameMinY, &kFrameMaxX, &kFrameMaxY, &kFrameLength})
    WriteNumber(*fixed, fixed->defaultNumber);
  WriteNumber(kFrameShowCmd, p.showCmd);
  WriteNumber(kFrameFlags, kFrameFlags.defaultNumber);
}

int EdiSettings::VerifyCodes() { return ReadNumber(kVerifyCodes); }
bool EdiSettings::VerifyOnSend() { return ReadFlag(kVerifyOnSend); }
bool EdiSettings::OpenMultipleInstances() { return ReadFlag(kOpenMultipleInstances); }
int EdiSettings::EnableWelcome() { return ReadNumber(kEnableWelcome); }
bool EdiSettings::DisableSplash() { return ReadFlag(kDisableSplash); }
std::string EdiSettings::DefaultDir() { return ReadText(kDefaultDir); }
bool EdiSettings::UnknownPartnerPrompting() { return ReadFlag(kUnknownPartnerPrompting); }
int EdiSettings::DefaultStandard() { return ReadNumber(kDefaultStandard); }
std::string EdiSettings::DefaultVersion(int standard) {
  // The fallback is worked out per call because one table row serves all standards, so a version
  // once stored is returned whatever `standard` is.
  return ReadText(kDefaultVersion, DefaultReleaseOf(standard));
}

bool ValidationSettings::EulaAccepted() { return ReadFlag(kValidationEula); }
void ValidationSettings::SetEulaAccepted() { WriteNumber(kValidationEula, 1); }
std::string ValidationSettings::User() { return ReadText(kValidationUser); }
std::string ValidationSettings::StoredPassword() { return ReadText(kValidationPass); }
std::string ValidationSettings::Password() {
  std::string password;
  // Clearing on failure keeps anything left in `password` by a failed unscrambling from reaching
  // the caller as a real password.
  if (!UnscrambledPassword(StoredPassword(), password)) password.clear();
  return password;
}
void ValidationSettings::StoreLogin(const std::string& user, const std::string& password) {
  WriteText(kValidationUser, user);
  // An empty password is stored as empty text instead of being scrambled, so StoredPassword() then
  // shows that none is kept.
  WriteText(kValidationPass, password.empty() ? "" : ScrambledPassword(password));
}
int ValidationSettings::Level() { return ReadNumber(kValidationLevel); }
std::string ValidationSettings::Server() { return ReadText(kValidationServer); }
std::string ValidationSettings::Path() { return ReadText(kValidationPath); }
int ValidationSettings::Port() { return ReadNumber(kValidationPort); }
bool ValidationSettings::Ssl() { return ReadFlag(kValidationServer); }

}  // namespace tarn
