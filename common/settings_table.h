#pragma once
// Every value the program keeps in the user's profile, in one table: section, key, kind,
// default and the page of Tools > Settings that edits it. Code reads and writes a value only
// through its row here (ReadNumber(setting::kStyle)), so a key has one spelling and one default
// wherever it is read. Values whose keys are made at run time (the recent files, the "don't show
// again" answers, the partner cache) are read through their family row. The stored sections,
// keys and values are those the profile files have always held: never rename one.
//
// A new value: a row below, its entry in the table (settings_table.cpp), and its accessor where
// it is used (document/settings.h for the application's own). scripts/check-settings fails on a
// profile read or write that does not go through a row, and on a row missing from the table.
#include <cstdint>
#include <map>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "common/html_text.h"

namespace tarn {

// The pages of Tools > Settings, in their order; None for a value the sheet does not edit.
enum class SettingsPageId { None = -1, Workspace = 0, Views = 1, Edi = 2, Tallvex = 3, Validation = 4 };
inline constexpr int kSettingsPageCount = 5;

enum class SettingKind {
  Flag,       // 0 or 1
  Number,     // a 32-bit number
  Text,       // a text
  Colour,     // "#RRGGBB"; an empty or unreadable text reads as the default
  Delimiter,  // a character code 1 to 255
  Password,   // stored scrambled, edited in the clear
};

struct Setting {
  const char* section;
  const char* key;  // unique over the whole table (a family row: its keys' form, parts in <>)
  SettingKind kind;
  int defaultNumber;        // flags, numbers and delimiters (and what a text reads as a number)
  const char* defaultText;  // texts and colours
  SettingsPageId page;
};

// The theme id of the default theme.
inline constexpr int kDefaultThemeId = 29764;

namespace setting {

using K = SettingKind;
using P = SettingsPageId;

// ---- Tools > Settings, page by page in the order the pages show them ---------------------------
inline constexpr Setting kDisableSplash{"EDI", "DisableSplash", K::Flag, 0, "", P::Workspace};
inline constexpr Setting kOpenMultipleInstances{"EDI", "OpenMultipleInstances", K::Flag, 0, "", P::Workspace};
inline constexpr Setting kEnableWelcome{"EDI", "EnableWelcome", K::Flag, 1, "", P::Workspace};
inline constexpr Setting kDefaultDir{"EDI", "DefaultDir", K::Text, 0, "", P::Workspace};
inline constexpr Setting kDefaultLayout{"View", "DefaultLayout", K::Number, 0, "", P::Workspace};
inline constexpr Setting kTheme{"Settings", "Theme", K::Number, kDefaultThemeId, "", P::Workspace};
// A ViewMode; 0 is the HTML view.
inline constexpr Setting kDefaultView{"View", "DefaultView", K::Number, 0, "", P::Views};
inline constexpr Setting kDefaultLevel{"View", "DefaultLevel", K::Number, 0, "", P::Views};
inline constexpr Setting kDynamicLookup{"PartnerInfo", "DynamicLookup", K::Flag, 1, "", P::Views};
inline constexpr Setting kPromptLargeHtml{"View", "PromptLargeHTML", K::Flag, 1, "", P::Views};
inline constexpr Setting kAutoExpandHtml{"View", "AutoExpandHTML", K::Flag, 0, "", P::Views};
inline constexpr Setting kListHighlight{"View", "ListHighlight", K::Colour, 0, "#9696FF", P::Views};
inline constexpr Setting kListHighlightForeground{"View", "ListHighlightForeground", K::Colour, 0, "#000000", P::Views};
inline constexpr Setting kListAutoQuickEntry{"View", "ListAutoQuickEntry", K::Flag, 0, "", P::Views};
inline constexpr Setting kListQuickEntryPreload{"View", "ListQuickEntryPreload", K::Number, 0, "", P::Views};
inline constexpr Setting kTextViewLineBreaks{"View", "TextViewLineBreaks", K::Flag, 0, "", P::Views};
inline constexpr Setting kVerifyCodes{"EDI", "VerifyCodes", K::Flag, 1, "", P::Edi};
inline constexpr Setting kVerifyOnSend{"EDI", "VerifyOnSend", K::Flag, 1, "", P::Edi};
inline constexpr Setting kUnknownPartnerPrompting{"EDI", "UnknownPartnerPrompting", K::Flag, 0, "", P::Edi};
// 1 X12, 2 EDIFACT, 5 TRADACOMS.
inline constexpr Setting kDefaultStandard{"EDI", "DefaultStandard", K::Number, 1, "", P::Edi};
// The release of new EDI; unset, the default release of the default standard (the text here is
// X12's: EdiSettings::DefaultVersion gives that of each standard).
inline constexpr Setting kDefaultVersion{"EDI", "DefaultVersion", K::Text, 0, "004010", P::Edi};
// The delimiters of new interchanges, character codes.
inline constexpr Setting kX12Segment{"EDI", "X12Segment", K::Delimiter, 10, "", P::Edi};
inline constexpr Setting kX12Element{"EDI", "X12Element", K::Delimiter, 42, "", P::Edi};
inline constexpr Setting kX12SubElement{"EDI", "X12SubElement", K::Delimiter, 126, "", P::Edi};
inline constexpr Setting kX12Repeat{"EDI", "X12Repeat", K::Delimiter, 43, "", P::Edi};
inline constexpr Setting kUnSegment{"EDI", "UNSegment", K::Delimiter, 39, "", P::Edi};
inline constexpr Setting kUnElement{"EDI", "UNElement", K::Delimiter, 43, "", P::Edi};
inline constexpr Setting kUnSubElement{"EDI", "UNSubElement", K::Delimiter, 58, "", P::Edi};
inline constexpr Setting kUnRelease{"EDI", "UNRelease", K::Delimiter, 42, "", P::Edi};
inline constexpr Setting kUnRepeat{"EDI", "UNRepeat", K::Delimiter, 63, "", P::Edi};
inline constexpr Setting kUnDecimal{"EDI", "UNDecimal", K::Delimiter, 46, "", P::Edi};
inline constexpr Setting kHl7Segment{"EDI", "HL7Segment", K::Delimiter, 10, "", P::Edi};
inline constexpr Setting kHl7Element{"EDI", "HL7Element", K::Delimiter, 124, "", P::Edi};
inline constexpr Setting kHl7SubElement{"EDI", "HL7SubElement", K::Delimiter, 94, "", P::Edi};
inline constexpr Setting kHl7SubSubElement{"EDI", "HL7SubSubElement", K::Delimiter, 38, "", P::Edi};
// '~' and '\': the defaults of new interchanges, not the engine's own HL7 separators.
inline constexpr Setting kHl7Release{"EDI", "HL7Release", K::Delimiter, 126, "", P::Edi};
inline constexpr Setting kHl7Repeat{"EDI", "HL7Repeat", K::Delimiter, 92, "", P::Edi};
inline constexpr Setting kTallvexEnabled{"View", "TallvexEnabled", K::Flag, 1, "", P::Tallvex};
inline constexpr Setting kTallvexValidate{"View", "TallvexValidate", K::Flag, 1, "", P::Tallvex};
inline constexpr Setting kTallvexUpdate{"View", "TallvexUpdate", K::Flag, 0, "", P::Tallvex};
inline constexpr Setting kTallvexCreate{"View", "TallvexCreate", K::Flag, 1, "", P::Tallvex};
inline constexpr Setting kTallvexHlTotal{"View", "TallvexHLTotal", K::Flag, 1, "", P::Tallvex};
inline constexpr Setting kTallvexBgTotal{"View", "TallvexBGTotal", K::Colour, 0, "#FFFDA0", P::Tallvex};
inline constexpr Setting kTallvexFgTotal{"View", "TallvexFGTotal", K::Colour, 0, "#000000", P::Tallvex};
inline constexpr Setting kTallvexHlUpdaters{"View", "TallvexHLUpdaters", K::Flag, 0, "", P::Tallvex};
inline constexpr Setting kTallvexBgUpdaters{"View", "TallvexBGUpdaters", K::Colour, 0, "#CFFFA0", P::Tallvex};
inline constexpr Setting kTallvexFgUpdaters{"View", "TallvexFGUpdaters", K::Colour, 0, "#000000", P::Tallvex};
inline constexpr Setting kValidationUser{"Validation", "User", K::Text, 0, "", P::Validation};
inline constexpr Setting kValidationPass{"Validation", "Pass", K::Password, 0, "", P::Validation};
// 0 "Business", 1 "Dictionary", other "Dictionary_Business".
inline constexpr Setting kValidationLevel{"Validation", "Level", K::Number, 2, "", P::Validation};

// ---- kept by the windows and the commands that use them -----------------------------------------
inline constexpr Setting kStyle{"View", "Style", K::Number, 0, "", P::None};
// The tree pane's width in pixels; -1 for the default width.
inline constexpr Setting kTreeWidth{"Application", "TreeWidth", K::Number, -1, "", P::None};
// The EDI server's fetches: the seconds one fetch may take in all, and the seconds without a
// byte after which a transfer has stalled.
inline constexpr Setting kServerFetchSeconds{"Application", "ServerFetchSeconds", K::Number, 300, "", P::None};
inline constexpr Setting kServerStallSeconds{"Application", "ServerStallSeconds", K::Number, 60, "", P::None};
// The main window's placement (a top below 1: none stored); the show command 1 normal, 2
// minimised, 3 maximised. The rest of the placement record is written with fixed values.
inline constexpr Setting kFrameTop{"Application", "FrameTop", K::Number, 0, "", P::None};
inline constexpr Setting kFrameBottom{"Application", "FrameBottom", K::Number, 0, "", P::None};
inline constexpr Setting kFrameLeft{"Application", "FrameLeft", K::Number, 0, "", P::None};
inline constexpr Setting kFrameRight{"Application", "FrameRight", K::Number, 0, "", P::None};
inline constexpr Setting kFrameShowCmd{"Application", "FrameShowCmd", K::Number, 1, "", P::None};
inline constexpr Setting kFrameMinX{"Application", "FrameMinX", K::Number, -1, "", P::None};
inline constexpr Setting kFrameMinY{"Application", "FrameMinY", K::Number, -1, "", P::None};
inline constexpr Setting kFrameMaxX{"Application", "FrameMaxX", K::Number, -1, "", P::None};
inline constexpr Setting kFrameMaxY{"Application", "FrameMaxY", K::Number, -1, "", P::None};
inline constexpr Setting kFrameLength{"Application", "FrameLength", K::Number, 44, "", P::None};
inline constexpr Setting kFrameFlags{"Application", "FrameFlags", K::Number, 0, "", P::None};
// The property grid's view: 0 categorised, 1 alphabetical.
inline constexpr Setting kGridDefaultView{"Grid", "DefaultView", K::Number, 0, "", P::None};
// The Diagnostics pane: the lowest severity shown, and whether it follows new messages
// ("true" or "false").
inline constexpr Setting kDiagnosticLevel{"DebugWindow", "ErrorLevel", K::Number, 7, "", P::None};
inline constexpr Setting kDiagnosticAutoRefresh{"Settings", "DiagnosticDynUpdate", K::Text, 0, "true", P::None};
// Programs the user names: the dictionary tool and the partner database tool.
inline constexpr Setting kLexdorTool{"Tools", "Lexdor", K::Text, 0, "", P::None};
inline constexpr Setting kVardelTool{"Tools", "Vardel", K::Text, 0, "", P::None};
// The business-validation service: agreement accepted, address. "Server" read as a number is
// the SSL flag (a stored text reads as 1: SSL on).
inline constexpr Setting kValidationEula{"Validation", "EULA", K::Flag, 0, "", P::None};
inline constexpr Setting kValidationServer{"Validation", "Server", K::Text, 1, "", P::None};
inline constexpr Setting kValidationPath{"Validation", "Path", K::Text, 0, "", P::None};
inline constexpr Setting kValidationPort{"Validation", "Port", K::Number, 443, "", P::None};
// File > Send. "To" and "From" default by the user and host (LoadSendToSettings).
inline constexpr Setting kSendTo{"SendTo", "To", K::Text, 0, "", P::None};
inline constexpr Setting kSendFrom{"SendTo", "From", K::Text, 0, "", P::None};
inline constexpr Setting kSendSubject{"SendTo", "Subject", K::Text, 0, "EDI Data", P::None};
inline constexpr Setting kSendUsername{"SendTo", "Username", K::Text, 0, "", P::None};
inline constexpr Setting kSendRememberPassword{"SendTo", "RememberPassword", K::Flag, 0, "", P::None};
inline constexpr Setting kSendPassword{"SendTo", "Password", K::Password, 0, "", P::None};
inline constexpr Setting kSendUseBasicAuth{"SendTo", "UseBasicAuth", K::Flag, 0, "", P::None};
inline constexpr Setting kSendTimeout{"SendTo", "Timeout", K::Text, 0, "30", P::None};
inline constexpr Setting kSendServer{"SendTo", "Server", K::Text, 0, "", P::None};
inline constexpr Setting kSendFilename{"SendTo", "Filename", K::Text, 0, "data.edi", P::None};
inline constexpr Setting kSendPort{"SendTo", "Port", K::Text, 0, "25", P::None};
inline constexpr Setting kSendSaveType{"SendTo", "SaveType", K::Number, 0, "", P::None};
inline constexpr Setting kSendMessage{"SendTo", "Message", K::Text, 0, "", P::None};
inline constexpr Setting kSendRequireTls{"SendTo", "RequireTLS", K::Flag, 0, "", P::None};
inline constexpr Setting kSendAllowLoginWithoutTls{"SendTo", "AllowLoginWithoutTLS", K::Flag, 0, "", P::None};

// ---- families: keys made at run time ------------------------------------------------------------
// The recent files, newest first: "File1" to "File6".
inline constexpr Setting kRecentFiles{"Recent File List", "File<n>", K::Text, 0, "", P::None};
// The answers of "don't show this again" boxes, by message entry: 1 when checked.
inline constexpr Setting kDontShow{"DontShow", "<entry>", K::Number, 0, "", P::None};
// The partner display cache: "<qual>_<id>_<group>_<standard>_<what>".
inline constexpr Setting kPartnerCache{"PartnerInfo", "<qual>_<id>_<group>_<standard>_<what>", K::Text, 0, "",
                                       P::None};

}  // namespace setting

// Every row above (families last), the sheet's rows first and in the order the pages show them.
const std::vector<const Setting*>& GetSettingsTable();
// The row of a section and key; null for one the table does not hold (families are not found).
const Setting* FindSetting(std::string_view section, std::string_view key);
// Whether the row's key is made at run time (one of the families).
bool IsSettingFamily(const Setting& setting);

// The stored number, else the row's default (a value stored as text reads as the default).
int ReadNumber(const Setting& setting);
inline bool ReadFlag(const Setting& setting) { return ReadNumber(setting) != 0; }
// The stored text, else the row's default text.
std::string ReadText(const Setting& setting);
// The stored text, else `fallback` (a default that depends on other values).
std::string ReadText(const Setting& setting, const std::string& fallback);
// A colour row's value: the stored colour, else (unset or unreadable) its default.
ColorValue ReadColour(const Setting& setting);
bool WriteNumber(const Setting& setting, int value);
bool WriteText(const Setting& setting, std::string_view value);

// A family's entry by the key made at run time; the family row's defaults.
int ReadEntryNumber(const Setting& family, const std::string& key);
std::string ReadEntryText(const Setting& family, const std::string& key);
bool WriteEntryNumber(const Setting& family, const std::string& key, int value);
bool WriteEntryText(const Setting& family, const std::string& key, std::string_view value);
// Removes one entry of a family.
bool RemoveEntry(const Setting& family, const std::string& key);


// ---- values kept in the registry outside the profile ---------------------------------------------
// Keys the program shares with the other components of the installation: the EDI server's
// setup and server definitions, the install folders, the dictionary download site. Read and
// written only through these rows (scripts/check-settings); their keys and names are the
// installation's and never change.
enum class RegistryRoot { User, Machine };

struct RegistrySetting {
  RegistryRoot root;
  const char* key;   // a family row: its form, parts in <>
  const char* name;  // a family row: "<value>", the value's name made at run time
};

namespace registry_setting {

inline constexpr RegistrySetting kCurrentServer{RegistryRoot::User, "SOFTWARE\\Halvern\\Shared\\Setup", "Server"};
// The EDI servers the user knows, each followed by ";".
inline constexpr RegistrySetting kServerList{RegistryRoot::User, "SOFTWARE\\Halvern\\Shared\\Setup", "ServerList"};
// Where the EDI server's file share is mounted on this machine.
inline constexpr RegistrySetting kShareRoot{RegistryRoot::Machine, "SOFTWARE\\Halvern\\Shared\\Setup", "ShareRoot"};
inline constexpr RegistrySetting kOskanPath{RegistryRoot::Machine, "SOFTWARE\\Halvern\\Oskan", "OskanPath"};
inline constexpr RegistrySetting kOskanDirectory{RegistryRoot::Machine, "SOFTWARE\\Halvern\\Oskan", "OskanDirectory"};
// A server's definition (Port, Username, Password, UseSSL, Alias, CAFile): written under the
// user's root, read from it or else from the machine's.
inline constexpr RegistrySetting kServerDefinition{RegistryRoot::User, "SOFTWARE\\Halvern\\Shared\\Servers\\<server>",
                                                   "<value>"};
// The folder of the control-number server's program.
inline constexpr RegistrySetting kProgramDirectory{RegistryRoot::Machine, "SOFTWARE\\Halvern\\Quenby\\Directories",
                                                   "ProgramDirectory"};
// The site dictionaries are downloaded from.
inline constexpr RegistrySetting kDistSite{RegistryRoot::Machine, "SOFTWARE\\Halvern\\Dravo", "DistSite"};
// How this machine keeps its data (a number: local, local with production, on the EDI server),
// its local data folder, and the production folder (on the server: the server's own).
inline constexpr RegistrySetting kDataMode{RegistryRoot::Machine, "SOFTWARE\\Halvern\\Shared\\Setup", "Mode"};
inline constexpr RegistrySetting kLocalDataPath{RegistryRoot::Machine, "SOFTWARE\\Halvern\\Shared\\Setup",
                                                "LocalDataPath"};
inline constexpr RegistrySetting kGlobalDataPath{RegistryRoot::Machine, "SOFTWARE\\Halvern\\Shared\\Setup",
                                                 "GlobalDataPath"};
// The EDI server's group, the server asked when the user has chosen none.
inline constexpr RegistrySetting kOskanGroup{RegistryRoot::Machine, "SOFTWARE\\Halvern\\Oskan", "OskanGroup"};
// The partner manager's folder and the folder of its log.
inline constexpr RegistrySetting kVardelLocation{RegistryRoot::Machine, "SOFTWARE\\Halvern\\Shared\\Vardel",
                                                 "VardelLocation"};
inline constexpr RegistrySetting kVardelLog{RegistryRoot::Machine, "SOFTWARE\\Halvern\\Shared\\Vardel", "VardelLog"};
// The OLE DB provider of a kind of partner database, the value named by the kind's number.
inline constexpr RegistrySetting kOleDbProvider{RegistryRoot::Machine, "SOFTWARE\\Halvern\\Shared\\OLEDB", "<value>"};
// The template tool's folder, whose style sheet the rendered pages use when it has one.
inline constexpr RegistrySetting kTelvoDirectory{RegistryRoot::Machine, "Software\\Halvern\\Telvo", "Directory"};
// The answers the user asked a question box to remember (1: remembered), under the application's
// key and the subkey each box names; the current user's, or the machine's for every user.
inline constexpr RegistrySetting kRememberedAnswer{RegistryRoot::User, "SOFTWARE\\Halvern\\Corvane Tarnwell\\<box>",
                                                   "<value>"};

}  // namespace registry_setting

// Every registry row above, in their order.
std::span<const RegistrySetting* const> GetRegistrySettingsTable();
// The stored text; false (and `value` empty) when there is none.
bool ReadRegistrySetting(const RegistrySetting& row, std::string& value);
// The stored value's bytes up to its first zero, whatever its type, as installers record
// paths; false when there is none.
bool ReadRegistrySettingBytes(const RegistrySetting& row, std::string& value);
bool WriteRegistrySetting(const RegistrySetting& row, std::string_view value);
// A family's value: the key with its part made at run time (`keyPart` for the <...> of the
// row's key), the value's name, and the root asked.
bool ReadRegistryEntry(const RegistrySetting& family, RegistryRoot root, std::string_view keyPart, std::string_view name,
                       std::string& value);
bool WriteRegistryEntry(const RegistrySetting& family, std::string_view keyPart, std::string_view name,
                        std::string_view value);
// Numbers (a DWORD value): a row's, and a family's under the root asked.
bool ReadRegistrySettingNumber(const RegistrySetting& row, std::uint32_t& value);
bool ReadRegistryEntryNumber(const RegistrySetting& family, RegistryRoot root, std::string_view keyPart,
                             std::string_view name, std::uint32_t& value);
bool WriteRegistryEntryNumber(const RegistrySetting& family, RegistryRoot root, std::string_view keyPart,
                              std::string_view name, std::uint32_t value);

// ---- values below the application's own key, outside the profile's sections ----------------------
// Values the program keeps below its key ("SOFTWARE\Halvern\Corvane Tarnwell\<key>") as the panes,
// dialogs and stores that own them have always written them: names match without regard to case
// and a value reads whatever its stored type. Read and written only through these rows
// (scripts/check-settings); their keys and names never change.
struct AppKeySetting {
  const char* key;   // below the application's key; a family row: its form, the part in <>
  const char* name;  // a family row: "<...>", the value's name made at run time
};

namespace app_key_setting {

// The Report dialog's last choices: its kind ("columns" or "rows") and the fields of each level.
inline constexpr AppKeySetting kReportType{"Settings", "ReportType"};
inline constexpr AppKeySetting kReportEnvFlags{"Settings", "ReportEnvFlags"};
inline constexpr AppKeySetting kReportGrpFlags{"Settings", "ReportGrpFlags"};
inline constexpr AppKeySetting kReportTxnFlags{"Settings", "ReportTxnFlags"};
// The file-name pattern Split Envelope last used.
inline constexpr AppKeySetting kSplitPattern{"Settings", "SplitPattern"};
// The searches the user ran, newest first, named "1" on.
inline constexpr AppKeySetting kSavedSearch{"SavedSearches", "<number>"};
// A pane's place (Visibility, Dockstate, TabPosition, SizeX, SizeY, PosX, PosY) under the layout's
// key, and the size of each dock row (SizeX, SizeY) under the row's name.
inline constexpr AppKeySetting kPaneLayout{"<layout>\\<pane or row>", "<value>"};
// A partner's control numbers ("interchange,group,transaction"), named "qualifier,identifier";
// the machine's store when this user may write it, else the user's.
inline constexpr AppKeySetting kControlNumbers{"ControlNrs", "<partner>"};

}  // namespace app_key_setting

// Every row above, in their order.
std::span<const AppKeySetting* const> GetAppKeySettingsTable();

// One value below the application's key: a row's, or a family's with its run-time parts given.
struct AppKeyValue {
  std::string key;
  std::string name;
  RegistryRoot root = RegistryRoot::User;
};
AppKeyValue AppKeyRow(const AppKeySetting& row, RegistryRoot root = RegistryRoot::User);
// `keyPart` takes the place of the <...> of the family's key (none: the key as it is).
AppKeyValue AppKeyEntry(const AppKeySetting& family, std::string_view keyPart, std::string_view name,
                        RegistryRoot root = RegistryRoot::User);
// The stored value, or `def` when the key or value is missing. Reading makes nothing.
std::string ReadAppKeyText(const AppKeyValue& value, std::string_view def);
std::uint32_t ReadAppKeyNumber(const AppKeyValue& value, std::uint32_t def);
// Every text value of a family whose key has no run-time part, by name.
std::map<std::string, std::string> ReadAppKeyValues(const AppKeySetting& family, RegistryRoot root);
// Writes (making the key when missing); false when the store refused.
bool WriteAppKeyText(const AppKeyValue& value, std::string_view text);
bool WriteAppKeyNumber(const AppKeyValue& value, std::uint32_t number);
// Removes one value; true when it is gone (or was never there).
bool RemoveAppKeyValue(const AppKeyValue& value);

}  // namespace tarn
