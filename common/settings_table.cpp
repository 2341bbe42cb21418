/*
 * Turns rows that describe where a setting lives into reads and writes, so callers name a row and
 * not a path. Three groups of functions do this: the first uses the profile calls, the second the
 * registry calls under a chosen hive, and the third the keys below the application's own key. A
 * family row stands for many entries and has a part in angle brackets that is supplied at run
 * time. Failures come back as false or as a default, and the registry calls' error texts are
 * dropped here.
 */
#include "common/settings_table.h"

#include "common/registry.h"
#include "common/registry_path.h"

namespace tarn {

using namespace setting;

// The table is built on the first call and holds pointers to the rows, not copies. FindSetting
// sees only the rows listed here, so a new setting must be added to be found by name.
const std::vector<const Setting*>& GetSettingsTable() {
  static const std::vector<const Setting*> kTable = {
      // Tools > Settings
      &kDisableSplash, &kOpenMultipleInstances, &kEnableWelcome, &kDefaultDir, &kDefaultLayout, &kTheme,
      &kDefaultView, &kDefaultLevel, &kDynamicLookup, &kPromptLargeHtml, &kAutoExpandHtml, &kListHighlight,
      &kListHighlightForeground, &kListAutoQuickEntry, &kListQuickEntryPreload, &kTextViewLineBreaks,
      &kVerifyCodes, &kVerifyOnSend, &kUnknownPartnerPrompting, &kDefaultStandard, &kDefaultVersion,
      &kX12Segment, &kX12Element, &kX12SubElement, &kX12Repeat, &kUnSegment, &kUnElement, &kUnSubElement,
      &kUnRelease, &kUnRepeat, &kUnDecimal, &kHl7Segment, &kHl7Element, &kHl7SubElement, &kHl7SubSubElement,
      &kHl7Release, &kHl7Repeat, &kTallvexEnabled, &kTallvexValidate, &kTallvexUpdate, &kTallvexCreate,
      &kTallvexHlTotal, &kTallvexBgTotal, &kTallvexFgTotal, &kTallvexHlUpdaters, &kTallvexBgUpdaters,
      &kTallvexFgUpdaters, &kValidationUser, &kValidationPass, &kValidationLevel,
      // the windows and commands
      &kStyle, &kServerFetchSeconds, &kServerStallSeconds,
      &kTreeWidth, &kFrameTop, &kFrameBottom, &kFrameLeft, &kFrameRight, &kFrameShowCmd, &kFrameMinX,
      &kFrameMinY, &kFrameMaxX, &kFrameMaxY, &kFrameLength, &kFrameFlags, &kGridDefaultView, &kDiagnosticLevel,
      &kDiagnosticAutoRefresh, &kLexdorTool, &kVardelTool, &kValidationEula, &kValidationServer,
      &kValidationPath, &kValidationPort, &kSendTo, &kSendFrom, &kSendSubject, &kSendUsername,
      &kSendRememberPassword, &kSendPassword, &kSendUseBasicAuth, &kSendTimeout, &kSendServer, &kSendFilename,
      &kSendPort, &kSendSaveType, &kSendMessage, &kSendRequireTls, &kSendAllowLoginWithoutTls,
      // families
      &kRecentFiles, &kDontShow, &kPartnerCache,
  };
  return kTable;
}

// A family's key names the parts of the keys made at run time in angle brackets.
bool IsSettingFamily(const Setting& s) { return std::string_view(s.key).find('<') != std::string_view::npos; }

// Compares section and key exactly, including case, and returns the first match or null. Families
// are skipped because their key with the angle brackets is a pattern and not the key of a stored
// entry.
const Setting* FindSetting(std::string_view section, std::string_view key) {
  for (const Setting* s : GetSettingsTable())
    if (!IsSettingFamily(*s) && section == s->section && key == s->key) return s;
  return nullptr;
}

int ReadNumber(const Setting& s) { return GetProfileInt(s.section, s.key, s.defaultNumber); }

std::string ReadText(const Setting& s) { return GetProfileString(s.section, s.key, s.defaultText); }

// The caller's fallback replaces the row's own default text, for a default known only at run time.
std::string ReadText(const Setting& s, const std::string& fallback) {
  return GetProfileString(s.section, s.key, fallback.c_str());
}

// A stored text that does not parse as a colour gives way to the row's default text. The result of
// that second parse is not checked, so the default of a colour row must itself be a valid colour.
ColorValue ReadColour(const Setting& s) {
  ColorValue color = 0;
  if (ParseHtmlColor(ReadText(s), color)) return color;
  ParseHtmlColor(s.defaultText, color);
  return color;
}

bool WriteNumber(const Setting& s, int value) { return WriteProfileInt(s.section, s.key, value); }

// The view need not end in a zero byte, so it is copied into a string that lives until the call
// returns.
bool WriteText(const Setting& s, std::string_view value) {
  return WriteProfileString(s.section, s.key, std::string(value).c_str());
}

// Here `key` is the complete key, already built by the caller. The family supplies only the
// section and the default, and its pattern is not filled in, unlike in EntryKey.
int ReadEntryNumber(const Setting& family, const std::string& key) {
  return GetProfileInt(family.section, key.c_str(), family.defaultNumber);
}

std::string ReadEntryText(const Setting& family, const std::string& key) {
  return GetProfileString(family.section, key.c_str(), family.defaultText);
}

bool WriteEntryNumber(const Setting& family, const std::string& key, int value) {
  return WriteProfileInt(family.section, key.c_str(), value);
}

bool WriteEntryText(const Setting& family, const std::string& key, std::string_view value) {
  return WriteProfileString(family.section, key.c_str(), std::string(value).c_str());
}

// Passes null and not an empty text: in the Windows profile convention null removes the entry,
// while an empty text would be stored as its value.
bool RemoveEntry(const Setting& family, const std::string& key) {
  return WriteProfileString(family.section, key.c_str(), nullptr);
}

// ---- the registry rows ----

namespace {
constexpr const RegistrySetting* kRegistryRows[] = {
    &registry_setting::kCurrentServer,  &registry_setting::kServerList,        &registry_setting::kShareRoot,
    &registry_setting::kOskanPath,      &registry_setting::kOskanDirectory,    &registry_setting::kServerDefinition,
    &registry_setting::kProgramDirectory, &registry_setting::kDistSite,        &registry_setting::kDataMode,
    &registry_setting::kLocalDataPath,  &registry_setting::kGlobalDataPath,    &registry_setting::kOskanGroup,
    &registry_setting::kVardelLocation, &registry_setting::kVardelLog,         &registry_setting::kOleDbProvider,
    &registry_setting::kTelvoDirectory, &registry_setting::kRememberedAnswer};
}  // namespace

// The span refers to a constant array with static storage, so callers may keep it for the life of
// the program.
std::span<const RegistrySetting* const> GetRegistrySettingsTable() { return kRegistryRows; }

namespace {

// Any root other than Machine means the current user's hive.
reg::HKEY RootOf(RegistryRoot root) { return root == RegistryRoot::Machine ? reg::HKEY_LOCAL_MACHINE : reg::HKEY_CURRENT_USER; }

// A family's key with its run-time part in place of the <...> at its end.
std::string EntryKey(const RegistrySetting& family, std::string_view keyPart) {
  std::string key = family.key;
  // Everything from the last '<' to the end is replaced: "Servers\<name>" with "east" gives
  // "Servers\east". A key without '<' is returned unchanged and keyPart has no effect.
  const std::size_t open = key.rfind('<');
  if (open != std::string::npos) key.replace(open, std::string::npos, keyPart);
  return key;
}

}  // namespace

// On failure the value is emptied, so a caller that reuses a string does not take its earlier
// content for the setting.
bool ReadRegistrySetting(const RegistrySetting& row, std::string& value) {
  std::string error;
  if (ReadRegistryValue(RootOf(row.root), row.key, row.name, value, error)) return true;
  value.clear();
  return false;
}

// Builds one full path with the value name after the last backslash, such as
// HKEY_LOCAL_MACHINE\SOFTWARE\X\Name. On failure the value stays as ReadRegistryPathValue left it,
// since it is not cleared here as in ReadRegistrySetting.
bool ReadRegistrySettingBytes(const RegistrySetting& row, std::string& value) {
  const std::string path = std::string(row.root == RegistryRoot::Machine ? "HKEY_LOCAL_MACHINE\\" : "HKEY_CURRENT_USER\\") +
                           row.key + "\\" + row.name;
  return ReadRegistryPathValue(path, value);
}

bool WriteRegistrySetting(const RegistrySetting& row, std::string_view value) {
  std::string error;
  return SetRegistry(RootOf(row.root), row.key, row.name, value, error);
}

// The caller's root decides the hive and the family's own root is not consulted, so one family can
// be read from either hive.
bool ReadRegistryEntry(const RegistrySetting& family, RegistryRoot root, std::string_view keyPart, std::string_view name,
                       std::string& value) {
  std::string error;
  if (ReadRegistryValue(RootOf(root), EntryKey(family, keyPart), name, value, error)) return true;
  value.clear();
  return false;
}

// Writes to the family's own root. An entry read with another root is therefore not the one this
// changes.
bool WriteRegistryEntry(const RegistrySetting& family, std::string_view keyPart, std::string_view name,
                        std::string_view value) {
  std::string error;
  return SetRegistry(RootOf(family.root), EntryKey(family, keyPart), name, value, error);
}

// Nothing is put into the value here on failure, so check the result before using the number.
bool ReadRegistrySettingNumber(const RegistrySetting& row, std::uint32_t& value) {
  std::string error;
  return QueryRegistryDword(RootOf(row.root), row.key, row.name, value, error);
}

bool ReadRegistryEntryNumber(const RegistrySetting& family, RegistryRoot root, std::string_view keyPart,
                             std::string_view name, std::uint32_t& value) {
  std::string error;
  return QueryRegistryDword(RootOf(root), EntryKey(family, keyPart), name, value, error);
}

// Takes the root from the caller, unlike the text version. The type of `value` selects the
// SetRegistry overload, so keep it a std::uint32_t for the entry to be written as a number.
bool WriteRegistryEntryNumber(const RegistrySetting& family, RegistryRoot root, std::string_view keyPart,
                              std::string_view name, std::uint32_t value) {
  std::string error;
  return SetRegistry(RootOf(root), EntryKey(family, keyPart), name, value, error);
}

// ---- the rows below the application's key ----

namespace {
constexpr const AppKeySetting* kAppKeyRows[] = {
    &app_key_setting::kReportType,    &app_key_setting::kReportEnvFlags, &app_key_setting::kReportGrpFlags,
    &app_key_setting::kReportTxnFlags, &app_key_setting::kSplitPattern,  &app_key_setting::kSavedSearch,
    &app_key_setting::kPaneLayout,    &app_key_setting::kControlNumbers};

// Runs `use` on the value's key opened for writing (made when missing); false when it cannot be.
template <typename F>
bool WithAppKeyOpen(const AppKeyValue& value, F use) {
  // Asks for read and write access together, so the same handle serves for setting and for
  // deleting a value.
  reg::HKEY key = OpenAppRegistrySubKey(value.key, RootOf(value.root), reg::KEY_READ | reg::KEY_WRITE);
  if (!key) return false;
  // The result is kept so that the key can be closed before returning. The handle is valid only
  // inside `use` and must not be stored by it.
  const bool done = use(key);
  reg::CloseKey(key);
  return done;
}
}  // namespace

std::span<const AppKeySetting* const> GetAppKeySettingsTable() { return kAppKeyRows; }

// Only pairs the row's key and name with the chosen root. Nothing is read or opened until the
// result is passed to one of the functions below.
AppKeyValue AppKeyRow(const AppKeySetting& row, RegistryRoot root) { return {row.key, row.name, root}; }

AppKeyValue AppKeyEntry(const AppKeySetting& family, std::string_view keyPart, std::string_view name,
                        RegistryRoot root) {
  std::string key = family.key;
  // Searches for the first '<', where EntryKey searches for the last. With a key such as
  // "A\<b>\<c>", keyPart must supply everything after "A\", while EntryKey would replace only
  // "<c>".
  const std::size_t open = key.find('<');
  if (open != std::string::npos) key.replace(open, std::string::npos, keyPart);
  return {std::move(key), std::string(name), root};
}

// The default comes from the caller, because no default is taken from the app key row.
std::string ReadAppKeyText(const AppKeyValue& value, std::string_view def) {
  return ReadAppRegistryString(RootOf(value.root), value.key, value.name, def);
}

std::uint32_t ReadAppKeyNumber(const AppKeyValue& value, std::uint32_t def) {
  return ReadAppRegistryDword(RootOf(value.root), value.key, value.name, def);
}

// Uses the row's key exactly as written, with no run-time part filled in, so it suits families
// whose entries are values of one key.
std::map<std::string, std::string> ReadAppKeyValues(const AppKeySetting& family, RegistryRoot root) {
  return ReadAppRegistryValues(RootOf(root), family.key);
}

// True only when the key could be opened or made and the write itself returned ERROR_SUCCESS.
bool WriteAppKeyText(const AppKeyValue& value, std::string_view text) {
  return WithAppKeyOpen(value, [&](reg::HKEY key) { return WriteRegistryString(key, value.name, text) == reg::ERROR_SUCCESS; });
}

bool WriteAppKeyNumber(const AppKeyValue& value, std::uint32_t number) {
  return WithAppKeyOpen(value,
                        [&](reg::HKEY key) { return WriteRegistryDword(key, value.name, number) == reg::ERROR_SUCCESS; });
}

bool RemoveAppKeyValue(const AppKeyValue& value) {
  return WithAppKeyOpen(value, [&](reg::HKEY key) {
    const long rc = reg::DeleteValue(key, value.name);
    // A value that is already absent counts as removed, so removing it twice succeeds both times.
    // Other error codes give false.
    return rc == reg::ERROR_SUCCESS || rc == reg::ERROR_FILE_NOT_FOUND;
  });
}

}  // namespace tarn
