// The settings table: one row per stored value, read with the row's default, written under the
// row's section and key, and the families of keys made at run time.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "common/registry.h"
#include "common/settings_table.h"
#include "common/tests/scratch.h"

namespace tarn {
namespace {

class SettingsTableTest : public ::testing::Test {
 protected:
  test::ScopedRegistry registry_;
};

TEST_F(SettingsTableTest, EveryRowHasItsOwnSectionAndKey) {
  std::set<std::pair<std::string, std::string>> seen;
  for (const Setting* s : GetSettingsTable()) {
    SCOPED_TRACE(std::string(s->section) + " " + s->key);
    EXPECT_TRUE(seen.insert({s->section, s->key}).second);
    if (IsSettingFamily(*s)) {
      EXPECT_EQ(FindSetting(s->section, s->key), nullptr);
      EXPECT_EQ(s->page, SettingsPageId::None);
    } else {
      EXPECT_EQ(FindSetting(s->section, s->key), s);
    }
  }
  EXPECT_EQ(FindSetting("View", "NoSuchValue"), nullptr);
  EXPECT_EQ(FindSetting("Grid", "DefaultView"), &setting::kGridDefaultView);  // same key, other section
  EXPECT_EQ(FindSetting("View", "DefaultView"), &setting::kDefaultView);
}

TEST_F(SettingsTableTest, TheSheetsRowsComeFirstPageByPage) {
  int page = 0;
  bool others = false;
  for (const Setting* s : GetSettingsTable()) {
    SCOPED_TRACE(s->key);
    if (s->page == SettingsPageId::None) {
      others = true;
      continue;
    }
    EXPECT_FALSE(others) << "a row of the sheet after the others";
    EXPECT_GE(static_cast<int>(s->page), page);
    page = static_cast<int>(s->page);
  }
  EXPECT_EQ(page, kSettingsPageCount - 1);
}

TEST_F(SettingsTableTest, ValuesReadTheirDefaultUntilStored) {
  struct Case {
    const Setting& setting;
    int unsetNumber;
    int stored;
  };
  const Case kCases[] = {
      {setting::kDefaultStandard, 1, 2},   {setting::kHl7Repeat, 92, '~'}, {setting::kHl7Release, 126, '\\'},
      {setting::kTreeWidth, -1, 240},      {setting::kTheme, 29764, 29757}, {setting::kValidationPort, 443, 8443},
      {setting::kDiagnosticLevel, 7, 3},   {setting::kFrameShowCmd, 1, 3},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.setting.key);
    EXPECT_EQ(ReadNumber(c.setting), c.unsetNumber);
    ASSERT_TRUE(WriteNumber(c.setting, c.stored));
    EXPECT_EQ(ReadNumber(c.setting), c.stored);
    EXPECT_EQ(GetProfileInt(c.setting.section, c.setting.key, -99999), c.stored);
  }
  EXPECT_EQ(ReadText(setting::kSendSubject), "EDI Data");
  EXPECT_EQ(ReadText(setting::kDefaultVersion, "D.00A"), "D.00A");
  ASSERT_TRUE(WriteText(setting::kDefaultVersion, ""));
  EXPECT_EQ(ReadText(setting::kDefaultVersion, "D.00A"), "");  // stored empty stays empty
  EXPECT_EQ(GetProfileString("EDI", "DefaultVersion", "<unset>"), "");
  // A text read as a number is the row's number: the validation server's SSL flag.
  EXPECT_TRUE(ReadFlag(setting::kValidationServer));
  ASSERT_TRUE(WriteText(setting::kValidationServer, "validate.example.net"));
  EXPECT_TRUE(ReadFlag(setting::kValidationServer));
  EXPECT_EQ(ReadText(setting::kValidationServer), "validate.example.net");
}

TEST_F(SettingsTableTest, ColoursFallBackToTheirDefault) {
  struct Case {
    const char* stored;  // null: nothing stored
    ColorValue read;     // red in the low byte
  };
  const Case kCases[] = {
      {nullptr, 0xFF9696u}, {"#102030", 0x302010u}, {"#abc", 0xC0B0A0u}, {"#zzzzzz", 0xFF9696u}, {"", 0xFF9696u},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.stored ? c.stored : "(unset)");
    test::ScopedRegistry registry;
    if (c.stored) {
      ASSERT_TRUE(WriteText(setting::kListHighlight, c.stored));
    }
    EXPECT_EQ(ReadColour(setting::kListHighlight), c.read);
  }
  EXPECT_EQ(ReadColour(setting::kTallvexFgTotal), 0u);
  EXPECT_EQ(ReadColour(setting::kTallvexBgTotal), 0xA0FDFFu);
}

TEST_F(SettingsTableTest, FamiliesKeepTheirEntriesByKey) {
  EXPECT_TRUE(IsSettingFamily(setting::kRecentFiles));
  EXPECT_FALSE(IsSettingFamily(setting::kDefaultView));
  EXPECT_EQ(ReadEntryText(setting::kRecentFiles, "File1"), "");
  ASSERT_TRUE(WriteEntryText(setting::kRecentFiles, "File1", "/data/in.edi"));
  EXPECT_EQ(GetProfileString("Recent File List", "File1", ""), "/data/in.edi");
  EXPECT_EQ(ReadEntryText(setting::kRecentFiles, "File1"), "/data/in.edi");
  ASSERT_TRUE(RemoveEntry(setting::kRecentFiles, "File1"));
  EXPECT_EQ(GetProfileString("Recent File List", "File1", "<gone>"), "<gone>");
  EXPECT_EQ(ReadEntryNumber(setting::kDontShow, "SwapPanes"), 0);
  ASSERT_TRUE(WriteEntryNumber(setting::kDontShow, "SwapPanes", 1));
  EXPECT_EQ(GetProfileInt("DontShow", "SwapPanes", -1), 1);
}

// The registry rows read and write the keys the rest of the installation uses: a row's value,
// a server definition's value under the user's or the machine's root, and a path as the
// installers record it.
TEST_F(SettingsTableTest, RegistryRowsKeepTheInstallationsKeys) {
  std::string value = "x", error;
  EXPECT_FALSE(ReadRegistrySetting(registry_setting::kServerList, value));
  EXPECT_EQ(value, "");
  ASSERT_TRUE(WriteRegistrySetting(registry_setting::kServerList, "b;a;"));
  ASSERT_TRUE(ReadRegistryValue(reg::HKEY_CURRENT_USER, "SOFTWARE\\Halvern\\Shared\\Setup", "ServerList", value, error));
  EXPECT_EQ(value, "b;a;");
  ASSERT_TRUE(ReadRegistrySetting(registry_setting::kServerList, value));
  EXPECT_EQ(value, "b;a;");

  ASSERT_TRUE(WriteRegistryEntry(registry_setting::kServerDefinition, "edi1", "Port", "8443"));
  ASSERT_TRUE(ReadRegistryValue(reg::HKEY_CURRENT_USER, "SOFTWARE\\Halvern\\Shared\\Servers\\edi1", "Port", value, error));
  EXPECT_EQ(value, "8443");
  EXPECT_TRUE(ReadRegistryEntry(registry_setting::kServerDefinition, RegistryRoot::User, "edi1", "Port", value));
  EXPECT_EQ(value, "8443");
  EXPECT_FALSE(ReadRegistryEntry(registry_setting::kServerDefinition, RegistryRoot::Machine, "edi1", "Port", value));
  ASSERT_TRUE(SetRegistry(reg::HKEY_LOCAL_MACHINE, "SOFTWARE\\Halvern\\Shared\\Servers\\edi2", "Username", "ops", error));
  EXPECT_TRUE(ReadRegistryEntry(registry_setting::kServerDefinition, RegistryRoot::Machine, "edi2", "Username", value));
  EXPECT_EQ(value, "ops");

  EXPECT_FALSE(ReadRegistrySettingBytes(registry_setting::kDistSite, value));
  ASSERT_TRUE(SetRegistry(reg::HKEY_LOCAL_MACHINE, "SOFTWARE\\Halvern\\Dravo", "DistSite", "dist.example", error));
  ASSERT_TRUE(ReadRegistrySettingBytes(registry_setting::kDistSite, value));
  EXPECT_EQ(value, "dist.example");
}

// Values the installation and earlier runs stored under their own keys read through the rows that
// now hold them, and a number written through a family lands under that family's key.
TEST_F(SettingsTableTest, RowsReadWhatWasStoredUnderTheirKeys) {
  struct Case {
    const RegistrySetting* row;
    reg::HKEY root;
    const char* key;
    const char* name;
  };
  const Case cases[] = {
      {&registry_setting::kLocalDataPath, reg::HKEY_LOCAL_MACHINE, "SOFTWARE\\Halvern\\Shared\\Setup", "LocalDataPath"},
      {&registry_setting::kGlobalDataPath, reg::HKEY_LOCAL_MACHINE, "SOFTWARE\\Halvern\\Shared\\Setup", "GlobalDataPath"},
      {&registry_setting::kOskanGroup, reg::HKEY_LOCAL_MACHINE, "SOFTWARE\\Halvern\\Oskan", "OskanGroup"},
      {&registry_setting::kVardelLocation, reg::HKEY_LOCAL_MACHINE, "SOFTWARE\\Halvern\\Shared\\Vardel", "VardelLocation"},
      {&registry_setting::kVardelLog, reg::HKEY_LOCAL_MACHINE, "SOFTWARE\\Halvern\\Shared\\Vardel", "VardelLog"},
      {&registry_setting::kTelvoDirectory, reg::HKEY_LOCAL_MACHINE, "Software\\Halvern\\Telvo", "Directory"},
  };
  std::string error;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.key) + " " + c.name);
    std::string value = "x";
    EXPECT_FALSE(ReadRegistrySetting(*c.row, value));
    const std::string stored = std::string("stored ") + c.name;
    ASSERT_TRUE(SetRegistry(c.root, c.key, c.name, stored, error)) << error;
    ASSERT_TRUE(ReadRegistrySetting(*c.row, value));
    EXPECT_EQ(value, stored);
  }

  std::uint32_t number = 9;
  EXPECT_FALSE(ReadRegistrySettingNumber(registry_setting::kDataMode, number));
  ASSERT_TRUE(SetRegistry(reg::HKEY_LOCAL_MACHINE, "SOFTWARE\\Halvern\\Shared\\Setup", "Mode", std::uint32_t{2}, error));
  ASSERT_TRUE(ReadRegistrySettingNumber(registry_setting::kDataMode, number));
  EXPECT_EQ(number, 2u);

  std::string provider;
  ASSERT_TRUE(SetRegistry(reg::HKEY_LOCAL_MACHINE, "SOFTWARE\\Halvern\\Shared\\OLEDB", "2", "SQLOLEDB.1", error));
  ASSERT_TRUE(ReadRegistryEntry(registry_setting::kOleDbProvider, RegistryRoot::Machine, {}, "2", provider));
  EXPECT_EQ(provider, "SQLOLEDB.1");

  // The machine's remembered answers sit under the application's key of the machine, apart
  // from the user's.
  std::string appKey;
  GetAppRegistryPath(appKey);
  ASSERT_TRUE(WriteRegistryEntryNumber(registry_setting::kRememberedAnswer, RegistryRoot::Machine, "Box", "Asked", 1));
  ASSERT_TRUE(QueryRegistryDword(reg::HKEY_LOCAL_MACHINE, appKey + "\\Box", "Asked", number, error)) << error;
  EXPECT_EQ(number, 1u);
  EXPECT_FALSE(ReadRegistryEntryNumber(registry_setting::kRememberedAnswer, RegistryRoot::User, "Box", "Asked", number));
  ASSERT_TRUE(ReadRegistryEntryNumber(registry_setting::kRememberedAnswer, RegistryRoot::Machine, "Box", "Asked", number));
  EXPECT_EQ(number, 1u);
}

// The values below the application's key read what earlier runs stored where the panes, dialogs
// and stores have always kept them (names without regard to case), and write back to the same
// place; a family's run-time parts fill its key and name.
TEST_F(SettingsTableTest, ApplicationKeyRowsKeepTheirPlaces) {
  struct Case {
    AppKeyValue value;
    const char* key;
    const char* name;
  };
  const Case cases[] = {
      {AppKeyRow(app_key_setting::kReportType), "Settings", "ReportType"},
      {AppKeyRow(app_key_setting::kSplitPattern), "Settings", "SplitPattern"},
      {AppKeyEntry(app_key_setting::kSavedSearch, {}, "3"), "SavedSearches", "3"},
      {AppKeyEntry(app_key_setting::kPaneLayout, "Panes\\Diagnostics", "Dockstate"), "Panes\\Diagnostics", "Dockstate"},
      {AppKeyEntry(app_key_setting::kControlNumbers, {}, "ZZ,ACME", RegistryRoot::Machine), "ControlNrs", "ZZ,ACME"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.key) + " " + c.name);
    const reg::HKEY root = c.value.root == RegistryRoot::Machine ? reg::HKEY_LOCAL_MACHINE : reg::HKEY_CURRENT_USER;
    EXPECT_EQ(c.value.key, c.key);
    EXPECT_EQ(ReadAppKeyText(c.value, "none"), "none");
    WriteAppRegistryString(root, c.key, c.name, "stored before");
    EXPECT_EQ(ReadAppKeyText(c.value, "none"), "stored before");
    ASSERT_TRUE(WriteAppKeyText(c.value, "written now"));
    EXPECT_EQ(ReadAppRegistryString(root, c.key, c.name, ""), "written now");
    ASSERT_TRUE(RemoveAppKeyValue(c.value));
    EXPECT_EQ(ReadAppRegistryString(root, c.key, c.name, "gone"), "gone");
    EXPECT_TRUE(RemoveAppKeyValue(c.value));  // already gone
  }
  // Names match without regard to case, numbers read whatever their stored type, and one store's
  // family reads whole without the other's.
  WriteAppRegistryDword(reg::HKEY_CURRENT_USER, "Settings", "reportenvflags", 5);
  EXPECT_EQ(ReadAppKeyNumber(AppKeyRow(app_key_setting::kReportEnvFlags), 7), 5u);
  ASSERT_TRUE(WriteAppKeyNumber(AppKeyRow(app_key_setting::kReportGrpFlags), 12));
  EXPECT_EQ(ReadAppRegistryDword(reg::HKEY_CURRENT_USER, "Settings", "ReportGrpFlags", 0), 12u);
  ASSERT_TRUE(WriteAppKeyText(AppKeyEntry(app_key_setting::kControlNumbers, {}, "01,A", RegistryRoot::User), "1,2,3"));
  ASSERT_TRUE(WriteAppKeyText(AppKeyEntry(app_key_setting::kControlNumbers, {}, "01,B", RegistryRoot::Machine), "4,5,6"));
  const auto user = ReadAppKeyValues(app_key_setting::kControlNumbers, RegistryRoot::User);
  ASSERT_EQ(user.size(), 1u);
  EXPECT_EQ(user.at("01,A"), "1,2,3");
  EXPECT_EQ(ReadAppKeyValues(app_key_setting::kControlNumbers, RegistryRoot::Machine).at("01,B"), "4,5,6");
  EXPECT_EQ(GetAppKeySettingsTable().size(), 8u);
}

// Every registry row is in the table once, and no two name the same value.
TEST(RegistrySettingsTable, EveryRowOnceAndEachValueOnce) {
  std::set<std::string> seen;
  for (const RegistrySetting* row : GetRegistrySettingsTable()) {
    const std::string where = std::to_string(static_cast<int>(row->root)) + row->key + "|" + row->name;
    EXPECT_TRUE(seen.insert(where).second) << where;
  }
  EXPECT_EQ(seen.size(), 17u);
}

}  // namespace
}  // namespace tarn
