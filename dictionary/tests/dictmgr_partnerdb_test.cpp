// The manager's partner lookups against a real partner database (a new SQLite file).
#include <gtest/gtest.h>

#include <cstdlib>

#include "tarnix_paths.h"
#include "common/registry_store.h"
#include "dictionary/edi_dictionary.h"
#include "dictionary/edi_dictionary_manager.h"
#include "dictionary/tests/dictmgr_fixture.h"
#include "engine/edi_standard_info.h"
#include "net/odbc.h"
#include "net/partner_database.h"

using dictmgr_test::TempFolder;
using dictmgr_test::WriteDictionary;

namespace {

// Runs partner lookups through real SQL: a script creates the database, the fixture adds three
// partners with a custom dictionary each, and the manager works on the session of that database.
class PartnerDatabaseDictionaryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::string file = folder_ / "vardel100.mdb";
    // The single quotes keep a path with spaces in one shell argument.
    const std::string make = std::string("bash '") + TARNIX_SOURCE_DIR + "/scripts/make-partner-db' '" + file + "'";
    ASSERT_EQ(std::system(make.c_str()), 0);
    ASSERT_EQ(db_.OpenSqliteFile(file), tarn::kPartnerOk) << db_.LastError();

    // The first number is only the key of the row. The partner id is the fourth argument, and it
    // links an identifier to its dictionary: "SENDER" is partner 5, whose row names sender.dct.
    AddId(1, "ZZ", "SENDER", 5, 1);
    AddId(2, "ZZ", "RECEIVER", 7, 1);
    AddId(3, "ZZ", "O'BRIEN", 8, 1);
    AddDictionary(5, 1, "004010", "custom\\sender.dct");
    AddDictionary(7, 1, "004010", "custom\\receiver.dct");
    // This row leaves out the extension, yet it has to lead to obrien.dct.
    AddDictionary(8, 1, "004010", "custom\\obrien");

    data_ = folder_.Path() + "/data";
    WriteDictionary(data_ + "/ansi4010.dct", "4010");
    for (const char* name : {"sender", "receiver", "obrien"})
      WriteDictionary(data_ + "/custom/" + name + ".dct", "4010");
    const std::string& d = data_;
    ASSERT_EQ(tarn::reg::PutValue(tarn::reg::HKEY_LOCAL_MACHINE, "SOFTWARE\\Corvane\\Dravo", "DataPath",
                                  tarn::reg::REG_SZ, d.c_str(), static_cast<std::uint32_t>(d.size() + 1)),
              0);
    // The rows, the files and the registry value are all in place before the manager is
    // initialised.
    manager_.SetSession(db_.GetSession(), db_.IsMySqlDialect() ? 1 : 0);
    manager_.Initialize();
    ids_.standard = 1;
    ids_.senderQual = ids_.receiverQual = "ZZ";
    ids_.senderId = "SENDER";
    ids_.receiverId = "RECEIVER";
  }
  void TearDown() override { ResetStandardVersionLists(); }

  // A failed assertion leaves only this function, so SetUp would carry on after a failed insert,
  // with the database's error in the test output.
  void Exec(const std::string& sql, const std::vector<tarn::SqlParam>& params) {
    ASSERT_TRUE(db_.Connection().Execute(sql, params)) << db_.Connection().LastError();
  }
  void AddId(int key, const char* qual, const char* id, int tpid, int standard) {
    Exec("INSERT INTO InterchangeIds (interchange_id, qualifier, identifier, tpid, functional_group, "
         "standard) VALUES (?, ?, ?, ?, '', ?)",
         {tarn::SqlParam::Int(key), tarn::SqlParam::Text(qual), tarn::SqlParam::Text(id),
          tarn::SqlParam::Int(tpid), tarn::SqlParam::Int(standard)});
  }
  void AddDictionary(int tpid, int standard, const char* release, const char* dictionary) {
    Exec("INSERT INTO CustomDictionaries (tpid, standard, \"release\", dictionary) VALUES (?, ?, ?, ?)",
         {tarn::SqlParam::Int(tpid), tarn::SqlParam::Int(standard), tarn::SqlParam::Text(release),
          tarn::SqlParam::Text(dictionary)});
  }
  // Gives the bare file name of the dictionary found, or an empty string for none. Both separators
  // are looked for; without either, npos + 1 wraps to 0 and the whole name is kept.
  std::string Chosen(long* partner) {
    CEDIDictionary* d = manager_.FindPartnerDictionary(ids_, "4010", partner);
    if (!d) return "";
    const std::string& stored = d->GetStoredFileName();
    return stored.substr(stored.find_last_of("/\\") + 1);
  }

  // Members are destroyed in reverse order, so the manager goes before the database whose session
  // it holds, and the registry goes last.
  dictmgr_test::ScopedRegistry registry_;
  TempFolder folder_;
  std::string data_;
  tarn::CPartnerDatabase db_;
  CEDIDictionaryManager manager_;
  CEDIPartnerIds ids_;
};

// The dictionary is the receiver's, but the partner reported is the sender's: 5, not 7. An unknown
// receiver leaves the choice to the sender's dictionary.
TEST_F(PartnerDatabaseDictionaryTest, ReceiversDictionaryIsChosen) {
  long partner = -1;
  EXPECT_EQ(Chosen(&partner), "receiver.dct");
  EXPECT_EQ(partner, 5);
  ids_.receiverId = "NOBODY";
  EXPECT_EQ(Chosen(&partner), "sender.dct");
}

TEST_F(PartnerDatabaseDictionaryTest, IdentifiersAreValuesNotSql) {
  struct Case { const char* sender; const char* receiver; const char* dictionary; long partner; };
  // The first three would match rows if they were pasted into the SQL text. O'BRIEN shows that a
  // quote in a real identifier still matches; as receiver it yields the dictionary while partner
  // stays -1, because the sender is unknown.
  const Case kCases[] = {
      {"x' OR '1'='1", "x' OR '1'='1", "", -1},
      {"x' OR 1=1 --", "NOBODY", "", -1},
      {"SENDER' --", "NOBODY", "", -1},
      {"O'BRIEN", "NOBODY", "obrien.dct", 8},
      {"NOBODY", "O'BRIEN", "obrien.dct", -1},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.sender);
    ids_.senderId = c.sender;
    ids_.receiverId = c.receiver;
    // Set anew for each case, so that an 8 from an earlier one cannot pass for a result.
    long partner = -1;
    EXPECT_EQ(Chosen(&partner), c.dictionary);
    EXPECT_EQ(partner, c.partner);
  }
}

}  // namespace
