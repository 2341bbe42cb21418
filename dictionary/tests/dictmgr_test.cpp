/*
 * Checks how the dictionary manager finds its data folder, turns a standard and a version into a
 * file, loads each file once and picks a partner's custom dictionary. Most tests share a fixture
 * that names a temporary folder in a scoped registry and creates the manager on first use, so
 * files are installed first and requested afterwards. Partner tests add an in-memory session that
 * logs its lookups. The release lists belong to the process and not to a manager, so tests that
 * fill them reset them at the end. The last test reads the dictionaries compiled by the build.
 */
#include "dictionary/edi_dictionary_manager.h"

#include <gtest/gtest.h>

#include <map>
#include <tuple>

#include "common/app_folders.h"
#include "common/registry_path.h"
#include "common/registry_store.h"
#include "dictionary/edi_dictionary.h"
#include "dictionary/tests/dictmgr_fixture.h"
#include "engine/edi_standard_info.h"
#include "dictionary/partner_services.h"
#include "tarnix_build_dirs.h"

using dictmgr_test::TempFolder;
using dictmgr_test::WriteDictionary;
using dictmgr_test::WriteText;

namespace {

namespace reg = tarn::reg;

// The size counts the terminating null, as REG_SZ data does. The function returns void because
// ASSERT_EQ needs that.
void PutMachineString(const std::string& subkey, const std::string& name, const std::string& value) {
  ASSERT_EQ(reg::PutValue(reg::HKEY_LOCAL_MACHINE, subkey, name, reg::REG_SZ, value.c_str(),
                          static_cast<std::uint32_t>(value.size() + 1)),
            reg::ERROR_SUCCESS);
}

// "custom\acme.dct" gives "acme.dct". A name without a separator comes back whole, because npos +
// 1 wraps to 0.
std::string BaseName(const std::string& stored) {
  return stored.substr(stored.find_last_of("/\\") + 1);
}

// A data folder and registry of its own for every test, and a manager reading them.
class DictionaryManagerTest : public ::testing::Test {
 protected:
  // No manager is created here, so a test can still install files before the first one reads the
  // folder.
  void SetUp() override {
    ResetStandardVersionLists();
    data_ = root_.Path() + "/data";
    std::filesystem::create_directories(data_);
    PutMachineString("SOFTWARE\\Corvane\\Dravo", "DataPath", data_);
  }
  void TearDown() override {
    manager_.reset();
    ResetStandardVersionLists();
  }
  // Created and initialised on the first call; later calls return the same manager. A test that
  // wants changed settings or map files read must call Initialize again.
  CEDIDictionaryManager& Manager() {
    if (!manager_) {
      manager_ = std::make_unique<CEDIDictionaryManager>();
      manager_->Initialize();
    }
    return *manager_;
  }
  // The path is relative to the data folder, and missing subfolders are created. The custom
  // argument sets the mark inside the file, which is separate from the folder it lies in.
  void Install(const std::string& relative, const std::string& versionName, bool custom = false) {
    WriteDictionary(data_ + "/" + relative, versionName, custom);
  }

  // Declared first and so destroyed last: the registry and the folder outlive the manager that
  // reads them.
  dictmgr_test::ScopedRegistry registry_;
  TempFolder root_;
  std::string data_;
  std::unique_ptr<CEDIDictionaryManager> manager_;
};

TEST_F(DictionaryManagerTest, DataFolderComesFromTheRegistry) {
  EXPECT_EQ(Manager().GetDataPath(), data_);
  EXPECT_EQ(GetDictionaryDataPath(), data_);

  // The older vendor key is read when the first is missing.
  reg::HKEY key;
  ASSERT_EQ(reg::OpenKey(reg::HKEY_LOCAL_MACHINE, "SOFTWARE\\Corvane\\Dravo", reg::KEY_ALL_ACCESS, &key), 0);
  ASSERT_EQ(reg::DeleteValue(key, "DataPath"), 0);
  reg::CloseKey(key);
  PutMachineString("SOFTWARE\\Halvern\\Dravo", "DataPath", root_.Path() + "/other/");
  // A second Initialize reads the registry afresh and drops the trailing slash, so "/other/"
  // becomes "/other".
  Manager().Initialize();
  EXPECT_EQ(Manager().GetDataPath(), root_.Path() + "/other");

  std::string value;
  EXPECT_TRUE(tarn::ReadRegistryPathValue("HKEY_LOCAL_MACHINE\\SOFTWARE\\Halvern\\Dravo\\DataPath", value));
  // The slash is still there, so trimming it is the manager's work and not that of the registry
  // reader.
  EXPECT_EQ(value, root_.Path() + "/other/");
  EXPECT_TRUE(tarn::ReadRegistryPathValue("SOFTWARE\\Halvern\\Dravo\\DataPath", value));  // root defaults to the machine
  EXPECT_FALSE(tarn::ReadRegistryPathValue("HKEY_CURRENT_USER\\SOFTWARE\\Halvern\\Dravo\\DataPath", value));
  EXPECT_FALSE(tarn::ReadRegistryPathValue("HKEY_LOCAL_MACHINE\\SOFTWARE\\Nobody\\DataPath", value));
}

TEST(DictionaryDataFolderTest, WithoutRegistryValuesTheShippedFolderBesideTheProgram) {
  // An empty registry for the length of the test, so settings of the machine cannot decide the
  // result.
  dictmgr_test::ScopedRegistry registry;
  CEDIDictionaryManager manager;
  manager.Initialize();
  // This test program runs from build/bin: the shipped dictionaries of build/share/tarnix, as
  // for any program run from the build tree, never the small test dictionaries.
  const std::filesystem::path shipped =
      std::filesystem::path(TARNIX_BIN_DIR).parent_path() / "share/tarnix/dictionaries";
  ASSERT_TRUE(std::filesystem::is_directory(shipped)) << shipped;
  EXPECT_EQ(manager.GetDataPath(), shipped.string());
  EXPECT_EQ(GetDictionaryDataPath(), shipped.string());
  EXPECT_NE(manager.GetDataPath(), TARNIX_BUILD_DICTIONARY_DIR);
  // A failed read must empty the output, so that a caller cannot go on with an older path.
  std::string configured = "left over";
  EXPECT_FALSE(tarn::ReadConfiguredDataPath(configured));
  EXPECT_EQ(configured, "");
  ResetStandardVersionLists();
}

// The shipped folder follows the program: an installation moved to another prefix keeps it.
TEST(DictionaryDataFolderTest, ShippedFolderBelowThePrefixOfTheProgram) {
  // The folder hangs off the parent of bin: /opt/tarnwell/bin/tarnix leads to
  // /opt/tarnwell/share/tarnix/dictionaries. A ".." in the path is resolved first, and an unknown
  // program path gives an empty folder instead of one relative to the root.
  const struct {
    const char* executable;
    const char* folder;
  } kCases[] = {
      {"/usr/bin/tarnix", "/usr/share/tarnix/dictionaries"},
      {"/opt/tarnwell/bin/tarnix", "/opt/tarnwell/share/tarnix/dictionaries"},
      {"/home/u/moved here/bin/tarnix", "/home/u/moved here/share/tarnix/dictionaries"},
      {"/work/build/bin/../bin/tarnix", "/work/build/share/tarnix/dictionaries"},
      {"", ""},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.executable);
    EXPECT_EQ(ShippedDataFolder(tarn::PrefixOfProgram(c.executable)), c.folder);
  }
}

TEST_F(DictionaryManagerTest, VersionsResolveToTheirFiles) {
  Install("ansi4010.dct", "4010");
  Install("ansi4010x098a1.dct", "4010X098A1");
  Install("ansi5010x222a1.dct", "5010X222A1");
  Install("und96a.dct", "D96A");
  Install("tr1998.dct", "1998");
  Install("hl7251.dct", "2.5.1");
  Install("hl724.dct", "2.4");
  struct Case { int standard; const char* version; const char* file; };
  // Leading zeros and the EDIFACT dot do not count, so "00D.96A" and "D96A" reach the same file.
  // "X222A1" names no release and still finds the 5010 guide. For standard 5, "9" means 1998. A
  // release that is not installed, such as "003050", gives null and not a neighbouring release.
  const Case kCases[] = {
      {1, "004010X098A1", "ansi4010x098a1.dct"},
      {1, "004010X091A1", "ansi4010.dct"},  // guide not installed: shortened down to the release
      {1, "004010", "ansi4010.dct"},
      {1, "4010", "ansi4010.dct"},
      {1, "X222A1", "ansi5010x222a1.dct"},
      {1, "005010X222A1", "ansi5010x222a1.dct"},
      {2, "D.96A", "und96a.dct"},
      {2, "D96A", "und96a.dct"},
      {2, "00D.96A", "und96a.dct"},
      {5, "9", "tr1998.dct"},
      {5, "1998", "tr1998.dct"},
      {3, "2.5.1", "hl7251.dct"},
      {3, "2.4", "hl724.dct"},
      {1, "003050", nullptr},
      {2, "D.01B", nullptr},
      {5, "2", nullptr},
      {1, "", nullptr},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(std::string(c.version) + " of standard " + std::to_string(c.standard));
    CEDIDictionary* d = Manager().GetDictionary(c.standard, c.version);
    if (!c.file) {
      EXPECT_EQ(d, nullptr);
      continue;
    }
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(BaseName(d->GetStoredFileName()), c.file);
    EXPECT_FALSE(d->IsCustom());
  }
  // Thirteen of the requests succeed on seven files, so repeated requests share a dictionary and
  // failed ones add none.
  EXPECT_EQ(Manager().GetLoadedCount(), 7u);
}

// The three spellings come down to the same name, so they must return the same pointer and not a
// second copy.
TEST_F(DictionaryManagerTest, EachDictionaryIsLoadedOnce) {
  Install("und96a.dct", "D96A");
  CEDIDictionary* dotted = Manager().GetDictionary(2, "D.96A");
  ASSERT_NE(dotted, nullptr);
  EXPECT_EQ(Manager().GetDictionary(2, "D96A"), dotted);
  EXPECT_EQ(Manager().GetDictionary(2, "d96a"), dotted);
  EXPECT_EQ(Manager().GetLoadedCount(), 1u);

  // A file whose stored version differs from the name it is asked by is matched by its path.
  Install("ansi4010.dct", "ODD");
  CEDIDictionary* odd = Manager().GetDictionary(1, "004010");
  ASSERT_NE(odd, nullptr);
  EXPECT_EQ(odd->GetVersion(), "ODD");
  // The stored version "ODD" never equals the requested one. Comparing versions alone would load
  // another copy on each round and raise the count above 2.
  for (int i = 0; i < 5; ++i) EXPECT_EQ(Manager().GetDictionary(1, "004010"), odd);
  EXPECT_EQ(Manager().GetLoadedCount(), 2u);
}

// The name built from the version is in lower case while the file on disk is not, which matters on
// a case-sensitive file system. The stored name keeps the spelling found on disk.
TEST_F(DictionaryManagerTest, FileNamesAreFoundWithoutRegardToCase) {
  Install("UND97A.DCT", "D97A");
  Install("Custom/Acme.dct", "4010");
  CEDIDictionary* d = Manager().GetDictionary(2, "D.97A");
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(BaseName(d->GetStoredFileName()), "UND97A.DCT");
  EXPECT_NE(Manager().GetDictionary(1, "custom\\acme"), nullptr);

  // A file that arrives after a request missed it is found on the next request.
  EXPECT_EQ(Manager().GetDictionary(2, "D.01B"), nullptr);
  Install("UND01B.DCT", "D01B");
  ASSERT_NE(Manager().GetDictionary(2, "D.01B"), nullptr);
  EXPECT_EQ(Manager().GetDictionary(2, "D.01B")->GetVersion(), "D01B");
}

TEST_F(DictionaryManagerTest, CustomDictionaryCarriesItsMark) {
  Install("ansi4010.dct", "4010");
  // The file itself is written without the custom mark, so IsCustom() has to follow from the
  // custom folder.
  Install("custom/acme.dct", "4010");
  CEDIDictionary* custom = Manager().GetDictionary(1, "custom\\acme");
  ASSERT_NE(custom, nullptr);
  EXPECT_TRUE(custom->IsCustom());
  std::string stored = custom->GetStoredFileName();
  // The stored name may use either separator, so they are made alike before the comparison.
  std::replace(stored.begin(), stored.end(), '/', '\\');
  EXPECT_EQ(stored, "custom\\acme.dct");
  EXPECT_EQ(Manager().GetDictionary(1, "CUSTOM\\ACME"), custom);
  EXPECT_EQ(Manager().GetDictionary(1, "custom\\acme.dct"), custom);

  // A plain request for the same version is the standard dictionary, not the custom one.
  CEDIDictionary* plain = Manager().GetDictionary(1, "4010");
  ASSERT_NE(plain, nullptr);
  EXPECT_NE(plain, custom);
  EXPECT_FALSE(plain->IsCustom());

  // Besides custom, oldhipaa is a folder that a version may name.
  Install("oldhipaa/x098.dct", "X098");
  CEDIDictionary* old = Manager().GetDictionary(1, "oldhipaa\\x098");
  ASSERT_NE(old, nullptr);
  EXPECT_NE(old->GetStoredFileName().find("oldhipaa"), std::string::npos);
}

TEST_F(DictionaryManagerTest, VersionsNamingOtherPathsAreRefused) {
  // Dictionaries outside the data folder that a crafted version would reach.
  WriteDictionary(root_.Path() + "/evil.dct", "4010");
  // Real dictionaries lie in these places, so a null result below cannot be put down to an empty
  // target.
  WriteDictionary(root_.Path() + "/custom/evil.dct", "4010");
  WriteDictionary(data_ + "/custom/sub/evil.dct", "4010");
  Install("ansi4010.dct", "4010");
  // These cover steps upwards, a folder with no name after it, a nested folder, absolute paths, a
  // forward slash, a server share and a drive letter.
  const char* kVersions[] = {
      "..\\evil",          "custom\\..\\..\\evil", "custom\\..",        "custom\\",
      "custom\\sub\\evil", "oldhipaa\\..\\evil",   "/tmp/evil",         "custom/evil",
      "..\\custom\\evil",  "\\\\server\\evil",     "C:\\evil",          "ansi\\..\\..\\evil",
  };
  for (const char* version : kVersions) {
    SCOPED_TRACE(version);
    // Each standard builds its file names in its own way, so the refusal is checked for all four.
    for (int standard : {1, 2, 3, 5}) EXPECT_EQ(Manager().GetDictionary(standard, version), nullptr);
  }
  // The explicit length of 7 keeps the null and the two dots in the view. As a plain literal it
  // would end at the null and ask for "4010", which is installed.
  EXPECT_EQ(Manager().GetDictionary(1, std::string_view("4010\0..", 7)), nullptr);
  EXPECT_EQ(Manager().GetDictionary(1, std::string(200, '4')), nullptr);
  // Not even ansi4010.dct was loaded, so a refused version does not fall back to a release
  // dictionary.
  EXPECT_EQ(Manager().GetLoadedCount(), 0u);
}

TEST_F(DictionaryManagerTest, LoadedDictionariesStayReachableAtTheLimit) {
  // An empty version name leaves the version to the file name, so the files stand for 1000 to
  // 1256, one more than there is room for.
  for (int i = 0; i < 257; ++i) Install("ansi" + std::to_string(1000 + i) + ".dct", "");
  for (int i = 0; i < 256; ++i) ASSERT_NE(Manager().GetDictionary(1, std::to_string(1000 + i)), nullptr);
  EXPECT_EQ(Manager().GetLoadedCount(), CEDIDictionaryManager::kMaxDictionaries);
  // With all 256 slots taken, the first dictionary is still there: nothing is evicted, and a full
  // table only turns away new files such as 1256.
  CEDIDictionary* first = Manager().GetDictionary(1, "1000");
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->GetVersion(), "1000");
  EXPECT_NE(Manager().GetDictionary(1, "1255"), nullptr);
  EXPECT_EQ(Manager().GetDictionary(1, "1256"), nullptr);  // no slot left for a new one
  EXPECT_EQ(Manager().GetLoadedCount(), CEDIDictionaryManager::kMaxDictionaries);
}

TEST_F(DictionaryManagerTest, ReleaseListsFollowTheDataFolder) {
  Install("ansi4010.dct", "4010");
  Install("ansi5010.dct", "5010");
  // The comment line and the blank line must be skipped, leaving the versions 3 and 4.
  WriteText(data_ + "/un_i.cat", "# syntax versions\n3\n\n4\n");
  // Called for its effect: initialising the manager fills the release lists from the folder.
  Manager();
  // The lists hold releases in their long form, so ansi4010.dct appears as "004010". EDIFACT has
  // no dictionary here, yet its envelope versions are known, because they come from the .cat file.
  EXPECT_EQ(FindStandardInfo(1)->GetReleases(), (std::vector<std::string>{"004010", "005010"}));
  EXPECT_TRUE(FindStandardInfo(2)->GetReleases().empty());
  EXPECT_EQ(FindStandardInfo(2)->GetEnvelopeVersions(), (std::vector<std::string>{"3", "4"}));
}

TEST_F(DictionaryManagerTest, MapFilesFeedTheTitleTables) {
  // A line is a key, white space and a value. Blanks and the carriage return at its end are
  // dropped, and of two lines with the same key the later wins: X12.BEG is 2, then 3.
  WriteText(data_ + "/subtypes.map",
            "# subtype positions\nX12.BEG 2\nEDIFACT.BGM   1  \r\nKEYONLY\n\nX12.BEG 3\n");
  WriteText(data_ + "/reflocs.map", "X12.850 BEG03 - BEG05\nX12.810 BIG02\n");
  WriteText(data_ + "/custreflocs.map", "X12.850\tPRF01\n");
  Manager();
  EXPECT_EQ(Manager().GetSubtype("X12.BEG"), "3");
  EXPECT_EQ(Manager().GetSubtype("EDIFACT.BGM"), "1");
  EXPECT_EQ(Manager().GetSubtype("KEYONLY"), "");
  EXPECT_EQ(Manager().GetSubtype("X12.XYZ"), "");
  // The custom table is asked first, so PRF01 hides the standard entry for X12.850. X12.810 has no
  // custom entry and falls back to the standard table.
  EXPECT_EQ(Manager().GetReferenceLocations("X12.850"), "PRF01");
  EXPECT_EQ(Manager().GetReferenceLocations("X12.810"), "BIG02");
  EXPECT_EQ(Manager().GetStandardReferenceLocations("X12.850"), "BEG03 - BEG05");

  // A map file that is gone leaves the table as it was; one that is there replaces it.
  std::filesystem::remove(data_ + "/subtypes.map");
  WriteText(data_ + "/reflocs.map", "X12.856 BSN02\n");
  Manager().Initialize();
  EXPECT_EQ(Manager().GetSubtype("X12.BEG"), "3");
  // The new file replaces the table as a whole. Merging it would have kept the old X12.810 entry.
  EXPECT_EQ(Manager().GetStandardReferenceLocations("X12.810"), "");
  EXPECT_EQ(Manager().GetReferenceLocations("X12.856"), "BSN02");
}

// A partner database in memory. Values are compared whole, as bound query parameters are.
class FakePartnerSession : public tarn::IPartnerSession {
 public:
  std::vector<tarn::CustomDictionaryRow> dictionaries;
  // Maps qualifier, identifier and standard to a partner id. The standard is in the numbering of
  // the database, where HL7 is 6 and not 3.
  std::map<std::tuple<std::string, std::string, long>, long> interchangeIds;
  std::vector<std::string> lookedUp;

  std::optional<std::int32_t> GetPartnerFlags(long) override { return std::nullopt; }
  bool GetInvalidCharSettings(long, tarn::PartnerCharSettings&) override { return false; }
  bool ListCustomDictionaries(std::vector<tarn::CustomDictionaryRow>& rows) override {
    rows = dictionaries;
    return true;
  }
  long FindInterchangePartner(std::string_view qualifier, std::string_view identifier,
                              long standard, std::string_view) override {
    // Logged before the search, so lookups that find nothing are seen by the tests as well.
    lookedUp.emplace_back(identifier);
    auto it = interchangeIds.find({std::string(qualifier), std::string(identifier),
                                   tarn::ToPartnerDbStandard(standard)});
    return it == interchangeIds.end() ? -1 : it->second;
  }
};

// Adds two X12 partners and an HL7 one, each with a custom dictionary. The session is not handed
// to the manager until a test calls WithSession().
class PartnerDictionaryTest : public DictionaryManagerTest {
 protected:
  void SetUp() override {
    DictionaryManagerTest::SetUp();
    Install("ansi4010.dct", "4010");
    Install("custom/sender.dct", "4010");
    Install("custom/receiver.dct", "4010");
    Install("custom/hl7site.dct", "2.5.1");
    session_.interchangeIds[{"ZZ", "SENDER", 1}] = 5;
    session_.interchangeIds[{"ZZ", "RECEIVER", 1}] = 7;
    session_.interchangeIds[{"", "LAB", 6}] = 9;
    // The rows differ in form on purpose: "00.40.10" has to match a request for "4010" just as
    // "004010" does, and the extension may be left out.
    session_.dictionaries = {
        {5, 1, "004010", "custom\\sender.dct"},
        {7, 1, "00.40.10", "custom\\receiver"},
        {9, 6, "2.5.1", "custom\\hl7site.dct"},
    };
    ids_.standard = 1;
    ids_.senderQual = ids_.receiverQual = "ZZ";
    ids_.senderId = "SENDER";
    ids_.receiverId = "RECEIVER";
  }
  // Initialises again once the session is set. Tests that need other rows change session_ before
  // calling this.
  CEDIDictionaryManager& WithSession() {
    Manager().SetSession(&session_, 0);
    Manager().Initialize();
    return Manager();
  }
  FakePartnerSession session_;
  CEDIPartnerIds ids_;
};

TEST_F(PartnerDictionaryTest, ReceiversCustomDictionaryIsChosen) {
  long partner = -1;
  // Two answers come back: the dictionary is chosen by the receiver first, while partner receives
  // the id of the sender.
  CEDIDictionary* d = WithSession().FindPartnerDictionary(ids_, "4010", &partner);
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(BaseName(d->GetStoredFileName()), "receiver.dct");
  EXPECT_TRUE(d->IsCustom());
  EXPECT_EQ(partner, 5);  // the sender's partner id

  // Without a dictionary for the receiver, the sender's.
  ids_.receiverId = "NOBODY";
  partner = -1;
  d = Manager().FindPartnerDictionary(ids_, "4010", &partner);
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(BaseName(d->GetStoredFileName()), "sender.dct");
  EXPECT_EQ(partner, 5);

  // Another release has none.
  EXPECT_EQ(Manager().FindPartnerDictionary(ids_, "5010", &partner), nullptr);
}

TEST_F(PartnerDictionaryTest, HL7PartnerRowsStoredAsSixAreFound) {
  // Clearing the ids empties the qualifiers too, which the LAB entry needs, as it is stored under
  // an empty one. The request says standard 3 and has to reach the rows kept under 6.
  ids_ = {};
  ids_.standard = 3;
  ids_.senderId = "LAB";
  long partner = -1;
  CEDIDictionary* d = WithSession().FindPartnerDictionary(ids_, "2.5.1", &partner);
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(BaseName(d->GetStoredFileName()), "hl7site.dct");
  EXPECT_EQ(partner, 9);
}

TEST_F(PartnerDictionaryTest, NoSessionOrNoPartnerRowsGiveNoDictionary) {
  long partner = 42;
  EXPECT_EQ(Manager().FindPartnerDictionary(ids_, "4010", &partner), nullptr);
  EXPECT_EQ(partner, 42);  // no session: nothing asked, nothing changed
  EXPECT_TRUE(session_.lookedUp.empty());

  session_.dictionaries.clear();
  partner = 42;
  EXPECT_EQ(WithSession().FindPartnerDictionary(ids_, "4010", &partner), nullptr);
  // The sender is looked up even when no partner has a dictionary, because its id is a result of
  // its own.
  EXPECT_EQ(partner, 5);
  EXPECT_EQ(session_.lookedUp, std::vector<std::string>{"SENDER"});  // the receiver is not needed
}

TEST_F(PartnerDictionaryTest, QuotedIdentifiersMatchNoPartner) {
  ids_.senderId = "x' OR '1'='1";
  ids_.receiverId = "x' OR '1'='1";
  long partner = -1;
  EXPECT_EQ(WithSession().FindPartnerDictionary(ids_, "4010", &partner), nullptr);
  EXPECT_EQ(partner, -1);
  // Both texts reach the session unchanged, with no quotes added, doubled or removed.
  EXPECT_EQ(session_.lookedUp, (std::vector<std::string>{"x' OR '1'='1", "x' OR '1'='1"}));
}

TEST_F(PartnerDictionaryTest, PartnerDictionaryNamesAreCheckedLikeVersions) {
  // Only the receiver has a row, so there is no dictionary of the sender to fall back on once this
  // name is refused.
  session_.dictionaries = {{7, 1, "004010", "..\\..\\evil"}};
  WriteDictionary(root_.Path() + "/evil.dct", "4010");
  long partner = -1;
  EXPECT_EQ(WithSession().FindPartnerDictionary(ids_, "4010", &partner), nullptr);
  EXPECT_EQ(Manager().GetLoadedCount(), 0u);
}

TEST_F(DictionaryManagerTest, PackagingCodesAreKeptPerDictionary) {
  Install("ansi4010.dct", "4010");
  Install("ansi5010.dct", "5010");
  CEDIDictionary* a = Manager().GetDictionary(1, "4010");
  CEDIDictionary* b = Manager().GetDictionary(1, "5010");
  ASSERT_TRUE(a && b);
  CEDICodeTable* ta = Manager().GetPackagingCodes(a);
  CEDICodeTable* tb = Manager().GetPackagingCodes(b);
  ASSERT_TRUE(ta && tb);
  EXPECT_NE(ta, tb);
  // The caller fills the table through the pointer. Asking again must return that same table,
  // while the one of the other dictionary stays unfilled.
  ta->filled = true;
  ta->codes = {"CTN"};
  EXPECT_EQ(Manager().GetPackagingCodes(a), ta);
  EXPECT_FALSE(tb->filled);
  // Not loaded by this manager, so it has no table there.
  CEDIDictionary foreign;
  EXPECT_EQ(Manager().GetPackagingCodes(&foreign), nullptr);
}

TEST_F(DictionaryManagerTest, CommonEntriesKeepAManagerOfTheirOwn) {
  Install("und96a.dct", "D96A");
  CEDIDictionaryManager& app = Manager();
  FakePartnerSession session;
  // The application's manager is handed to whoever needs it: the common entries never find it.
  CEDIDictionaryManager* held = StartDictionaryManager(&session, 1);
  ASSERT_NE(held, nullptr);
  EXPECT_NE(held, &app);
  // A second start returns the manager already made. Passing null and 0 changes neither its
  // session nor its dialect, as the next checks show.
  EXPECT_EQ(StartDictionaryManager(nullptr, 0), held);
  EXPECT_EQ(held->GetSession(), &session);  // a null session keeps it
  EXPECT_EQ(held->GetSqlDialect(), 1);
  EXPECT_EQ(app.GetSession(), nullptr);
  CEDIDictionary* d = GetDictionary(2, "D.96A");
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->GetManager(), held);
  // Both managers read the same file, but each holds a dictionary of its own.
  EXPECT_NE(app.GetDictionary(2, "D96A"), d);
  // The common manager lives on after this test while the session is a local variable, so the
  // pointer must be cleared before it dangles.
  held->SetSession(nullptr, 0);  // the session goes with this test
}

TEST(NormalisedDictionaryNameTest, Rules) {
  struct Case { int standard; const char* version; const char* name; };
  const Case kCases[] = {
      {1, "004010X098A1", "4010X098A1"}, {1, "4010", "4010"},   {1, "0", ""},
      {2, "D.97A", "D97A"},              {2, "D97A", "D97A"},   {2, "0D.97A", "D97A"},
      {2, "d.01b", "D01B"},              {5, "9", "1998"},      {5, "2", "2"},
      {3, "2.5.1", "2.5.1"},             {3, "2.4", "2.4"},     {3, "2.31", "2.31"},
      {3, "2.5.1.9", "2.5.1"},           {1, "custom\\Acme", "CUSTOM\\ACME"},
      {1, "custom\\..", ""},             {1, "x/y", ""},        {1, "", ""},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.version);
    EXPECT_EQ(NormalisedDictionaryName(c.standard, c.version), c.name);
  }
}

}  // namespace

namespace {

// The dictionaries compiled by the build, found through the manager as a user's would be.
TEST(CompiledDictionariesTest, ManagerFindsAndReadsThem) {
  dictmgr_test::ScopedRegistry registry;
  // Only the older vendor key is set, so the manager gets here through its second choice.
  PutMachineString("SOFTWARE\\Halvern\\Dravo", "DataPath", TARNIX_DICTIONARY_DIR);
  CEDIDictionaryManager manager;
  manager.Initialize();
  struct Case { int standard; const char* version; const char* txn; const char* version_name; };
  // The X098A1 guide is answered by the release dictionary, hence the version name "4010". The
  // X222A1 guide is found as itself.
  const Case kCases[] = {
      {1, "004010", "850", "4010"},
      {1, "004010X098A1", "850", "4010"},
      {1, "005010X222A1", "837", "5010X222A1"},
      {2, "D.96A", "ORDERS", "D96A"},
      {2, "D98B", "CONTRL", "D98B"},
      {5, "9", "ORDHDR", "1998"},
      {3, "2.5", "ADT_A01", "2.5"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.version);
    CEDIDictionary* d = manager.GetDictionary(c.standard, c.version);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->GetVersion(), c.version_name);
    // Finding a transaction shows that the tables were read and not just the header.
    EXPECT_NE(d->GetTransaction(c.txn), nullptr);
  }
  // These lists are compared whole, so another EDIFACT or HL7 release compiled by the build has to
  // be added here.
  EXPECT_EQ(FindStandardInfo(2)->GetReleases(), (std::vector<std::string>{"D.96A", "D.97A", "D.98B"}));
  EXPECT_EQ(FindStandardInfo(3)->GetReleases(), (std::vector<std::string>{"2.3", "2.5"}));
  // This test has no fixture to reset the lists for the tests that follow.
  ResetStandardVersionLists();
}

}  // namespace
