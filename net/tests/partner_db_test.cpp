// The partner database on every backend: the same cases run against a new SQLite file and a
// new database on the private MariaDB server of the test run.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>

#include "tarnix_paths.h"
#include "app/tests/python_server.h"
#include "common/registry.h"
#include "net/odbc.h"
#include "net/partner_database.h"
#include "net/partner_lookup.h"
#include "net/partner_providers.h"
#include "net/partner_tables.h"
#include "partner_backend.h"

namespace tarn {
namespace {

using test::PartnerBackend;

// Runs each case once per backend on a database of its own, so rows and dropped columns cannot
// leak between cases. The helpers write through the raw connection, not through the table classes
// under test.
class PartnerDbTest : public ::testing::TestWithParam<std::string> {
 protected:
  void SetUp() override {
    backend_ = PartnerBackend::Make(GetParam());
    // An unavailable backend fails the case here. A fatal failure in SetUp keeps the test body
    // from running, so the bodies can rely on an open db_.
    if (const std::string why = backend_->Unavailable(); !why.empty()) GTEST_FAIL() << why;
    db_ = std::make_unique<CPartnerDatabase>();
    std::string why;
    ASSERT_TRUE(backend_->Open(*db_, why)) << why;
  }
  // Closes the connection before backend_ is destroyed with the fixture, because the backend then
  // deletes the file or drops the database behind it.
  void TearDown() override { db_.reset(); }

  // The assertion returns only from this helper, not from the test that called it. A failed insert
  // is reported with the driver's message, and the expectations after it still run.
  void Exec(const std::string& sql, const std::vector<SqlParam>& params = {}) {
    ASSERT_TRUE(db_->Connection().Execute(sql, params)) << db_->Connection().LastError();
  }
  // The caller chooses the row key, which also fixes the order of rows that share an
  // identification. The uid is derived from it: key 30 stores "u30".
  void AddId(int key, const char* qual, const char* id, int tpid, const char* group, int standard) {
    Exec("INSERT INTO InterchangeIds (interchange_id, qualifier, identifier, tpid, "
         "functional_group, standard, uid) VALUES (?, ?, ?, ?, ?, ?, ?)",
         {SqlParam::Int(key), SqlParam::Text(qual), SqlParam::Text(id), SqlParam::Int(tpid),
          SqlParam::Text(group), SqlParam::Int(standard), SqlParam::Text("u" + std::to_string(key))});
  }
  // The delimiters stored here, 13 and 1 to 5, differ from the constants expected for an older
  // schema, so a test can tell a value read from the row from a substituted one.
  void AddPartner(int tpid, const char* name, const char* status, int flags = 0) {
    Exec("INSERT INTO Partners (tpid, name, status, flags, logo, uuid, hl7_segment_delimiter, "
         "hl7_element_delimiter, hl7_subelement_delimiter, hl7_subsubelement_delimiter, "
         "hl7_repeat_delimiter, hl7_release_delimiter) VALUES (?, ?, ?, ?, ?, ?, 13, 1, 2, 3, 4, 5)",
         {SqlParam::Int(tpid), SqlParam::Text(name), SqlParam::Text(status), SqlParam::Int(flags),
          SqlParam::Text(std::string(name) + ".png"), SqlParam::Text("uuid-" + std::string(name))});
  }
  // The lookup table shared by the lookup cases.
  void AddLookupRows() {
    // The rows differ in what they leave open. An empty group or "*" accepts any group, standard 0
    // accepts any standard, and the ANY/ANY row catches identifications that match nothing else,
    // but only under its own standard, 6. SHIP exists once per group and MULTI belongs to three
    // partners.
    AddId(1, "ZZ", "ACME", 10, "", 1);
    AddId(2, "ZZ", "SHIP", 20, "IN", 1);
    AddId(3, "ZZ", "SHIP", 21, "PO", 1);
    AddId(4, "ZZ", "WILD", 30, "*", 1);
    AddId(5, "01", "ANYSTD", 40, "", 0);
    AddId(6, "ANY", "ANY", 50, "ANY", 6);
    AddId(7, "HL7Q", "LAB", 60, "", 6);
    AddId(8, "ZZ", "O'BRIEN", 70, "", 1);
    AddId(9, "ZZ", "ZERO", 0, "", 1);
    AddId(10, "ZZ", "MULTI", 81, "", 1);
    AddId(11, "ZZ", "MULTI", 82, "", 1);
    AddId(12, "ZZ", "MULTI", 83, "", 1);
  }

  std::unique_ptr<PartnerBackend> backend_;
  std::unique_ptr<CPartnerDatabase> db_;
};

TEST_P(PartnerDbTest, LookupTable) {
  AddLookupRows();
  struct Case {
    const char* name;
    const char* qual;
    const char* id;
    const char* group;
    long standard;
    int expect;
  };
  // Each case gives the arguments of one search and the partner expected from the shared rows.
  // Searching XX/NOBODY under standard 3 is treated as 6 and so ends at the ANY row, 50, while
  // ZZ/NOBODY under standard 1 has no such row and fails. Values with quotes must be compared as
  // plain text: O'BRIEN finds its row, and text that would make the condition true if pasted into
  // the SQL finds none.
  const Case cases[] = {
      {"exact identification", "ZZ", "ACME", "", 1, 10},
      {"exact, any group row", "ZZ", "ACME", "IN", 1, 10},
      {"case differs", "zz", "acme", "", 1, 10},
      {"group IN of two", "ZZ", "SHIP", "IN", 1, 20},
      {"group PO of two", "ZZ", "SHIP", "po", 1, 21},
      {"wild-card group row", "ZZ", "WILD", "IN", 1, 30},
      {"row for any standard", "01", "ANYSTD", "", 2, 40},
      {"HL7 stored as 6", "HL7Q", "LAB", "", 3, 60},
      {"unknown HL7 falls to ANY", "XX", "NOBODY", "", 3, 50},
      {"quote in identifier", "ZZ", "O'BRIEN", "", 1, 70},
      {"tpid 0 is no partner", "ZZ", "ZERO", "", 1, kPartnerFail},
      {"other standard", "ZZ", "ACME", "", 2, kPartnerFail},
      {"unknown", "ZZ", "NOBODY", "", 1, kPartnerFail},
      {"injection probe", "ZZ", "x' OR 1=1 -- ", "", 1, kPartnerFail},
      {"injection probe in qualifier", "x' OR 1=1 -- ", "ACME", "", 1, kPartnerFail},
      {"injection probe in group", "ZZ", "SHIP", "x' OR 1=1 -- ", 1, kPartnerFail},
  };
  CPartnerLookup lookup;
  lookup.SetSession(db_->GetSession());
  for (const Case& c : cases) {
    // Adds the case name to a failure message, since all cases share the same expectation line.
    SCOPED_TRACE(c.name);
    EXPECT_EQ(lookup.FindPartner(c.qual, c.id, true, c.group, "Trading Partner", "", c.standard),
              c.expect);
  }
}

// Rows of one identification come back in key order on both databases (the index on
// qualifier and identifier ends in the row key), so the order-dependent rules can be shown.
TEST_P(PartnerDbTest, LaterRowsDecide) {
  // The keys rise in the order the rows are meant to be read. Renumbering them would change which
  // row comes last, and with it the expected partners.
  AddId(20, "ZZ", "MIX", 91, "PO", 1);
  AddId(21, "ZZ", "MIX", 92, "", 1);     // wild-card row after the exact one
  AddId(22, "ZZ", "XIM", 93, "*", 1);
  AddId(23, "ZZ", "XIM", 94, "PO", 1);   // exact row after the wild-card one
  AddId(24, "ZZ", "TWO", 95, "PO", 1);
  AddId(25, "ZZ", "TWO", 96, "PO", 1);
  AddId(26, "ZZ", "TWO", 97, "*", 1);    // after two exact rows of different partners
  struct Case {
    const char* id;
    long expect;
  };
  // All searches ask for group PO. MIX goes from 91 to 92 because the later wild-card row replaces
  // the exact one, and XIM goes from 93 to 94. TWO stops at 96: after two exact rows of different
  // partners, the following "*" row no longer changes the answer.
  for (const Case& c : {Case{"MIX", 92}, Case{"XIM", 94}, Case{"TWO", 96}}) {
    SCOPED_TRACE(c.id);
    long id = 0;
    EXPECT_EQ(FindPartnerId(db_.get(), id, "ZZ", c.id, "PO", 1), kPartnerOk);
    EXPECT_EQ(id, c.expect);
  }
}

// Identifications are single-byte text, kept byte for byte.
TEST_P(PartnerDbTest, SingleByteIdentifiers) {
  // The bytes DC and E9 are letters in Latin-1 but do not form valid UTF-8 here, so a conversion
  // on the way in or out would show. A hex escape takes in every hex digit that follows it; the L
  // and the closing quote end these two.
  AddId(30, "ZZ", "M\xDCLLER \xE9", 44, "", 1);
  CPartnerLookup lookup;
  lookup.SetSession(db_->GetSession());
  EXPECT_EQ(lookup.FindPartner("ZZ", "M\xDCLLER \xE9", true, "", "Trading Partner", "", 1), 44);
  // The lookup above shows that the bytes compare equal in a search. Reading the row by its key
  // shows that they also come back unchanged.
  CInterchangeIdsTable ids;
  ids.SetSession(db_.get());
  ids.SetFilter("interchange_id = ?", {SqlParam::Int(30)});
  ASSERT_EQ(ids.OpenRowset(), kPartnerOk);
  EXPECT_EQ(ids.Row().identifier, "M\xDCLLER \xE9");
}

TEST_P(PartnerDbTest, FindPartnerIdCountsOtherPartners) {
  AddLookupRows();
  // Starts at a value that belongs to no row, so the check below proves that the call wrote the
  // result.
  long id = -5;
  EXPECT_EQ(FindPartnerId(db_.get(), id, "ZZ", "MULTI", "", 1), 1);  // three partners seen
  // Which of the three partners is returned is left open; the return value 1 is what tells the
  // caller that the identification is not unique.
  EXPECT_TRUE(id == 81 || id == 82 || id == 83) << id;
  EXPECT_EQ(FindPartnerId(db_.get(), id, "ZZ", "ACME", "", 1), kPartnerOk);
  EXPECT_EQ(id, 10);
  // No match is reported as the end of the rowset, not as a failure, and id is reset to 0. Without
  // the reset the 10 from the previous call would remain.
  EXPECT_EQ(FindPartnerId(db_.get(), id, "ZZ", "NOBODY", "", 1), kPartnerEndOfRowset);
  EXPECT_EQ(id, 0);
  // Standard 0 or less matches rows of every standard.
  EXPECT_EQ(FindPartnerId(db_.get(), id, "HL7Q", "LAB", "", 0), kPartnerOk);
  EXPECT_EQ(id, 60);
}

TEST_P(PartnerDbTest, InterchangePartnerForDictionaries) {
  AddLookupRows();
  IPartnerSession* s = db_->GetSession();
  ASSERT_NE(s, nullptr);
  // This search takes the standard before the group, the reverse of the arguments of FindPartner,
  // and answers -1 when nothing is found.
  EXPECT_EQ(s->FindInterchangePartner("ZZ", "ACME", 1, ""), 10);
  EXPECT_EQ(s->FindInterchangePartner("HL7Q", "LAB", 3, ""), 60);     // searched as 6
  // The same identification and standard give partner 40 in the LookupTable cases. Here a row
  // stored with standard 0 does not stand in for standard 2.
  EXPECT_EQ(s->FindInterchangePartner("01", "ANYSTD", 2, ""), -1);    // exact standard only
  EXPECT_EQ(s->FindInterchangePartner("ZZ", "SHIP", 1, "PO"), 21);
  EXPECT_EQ(s->FindInterchangePartner("ZZ", "WILD", 1, "IN"), 30);
  EXPECT_EQ(s->FindInterchangePartner("ZZ", "x' OR 1=1 -- ", 1, ""), -1);
  EXPECT_EQ(s->FindInterchangePartner("ZZ", "O'BRIEN", 1, ""), 70);
}

TEST_P(PartnerDbTest, ActivePartnersByName) {
  // The names are inserted out of alphabetical order, so the expected list also proves the
  // sorting. Statuses A, T and P are kept, while U, X and W are left out. Partner 0 is left out in
  // spite of its status A.
  AddPartner(1, "Zeta", "A");
  AddPartner(2, "Alpha", "T");
  AddPartner(3, "Mid", "U");
  AddPartner(4, "Beta", "P");
  AddPartner(5, "Gone", "X");
  AddPartner(6, "Wait", "W");
  AddPartner(0, "Nobody", "A");
  CPartnersTable t;
  t.SetSession(db_.get());
  t.SetFilter(ActivePartnersFilter(*db_));
  std::vector<std::string> names;
  // OpenRowset already stands on the first row, so Row() is read before MoveNext is called. The
  // loop ends on the end of the rows and on an error alike, which is why the expectation below
  // prints LastError.
  for (std::int32_t hr = t.OpenRowset(); hr == kPartnerOk; hr = t.MoveNext()) {
    names.push_back(t.Row().name);
  }
  EXPECT_EQ(names, (std::vector<std::string>{"Alpha", "Beta", "Zeta"})) << t.LastError();
  EXPECT_TRUE(t.UsedNewestColumn());
}

TEST_P(PartnerDbTest, PartnerRowByIdAndFilterForms) {
  AddPartner(7, "Seven", "A", 0xC0);
  AddPartner(8, "Eight", "A");
  CPartnersTable t;
  t.SetSession(db_.get());
  // The value is bound to the placeholder and not written into the filter text. Partner 8 exists
  // as well, so the end of the rowset after one row shows that the filter took effect.
  t.SetFilter("tpid = ?", {SqlParam::Int(7)});
  ASSERT_EQ(t.OpenRowset(), kPartnerOk) << t.LastError();
  EXPECT_EQ(t.Row().tpid, 7);
  EXPECT_EQ(t.Row().name, "Seven");
  EXPECT_EQ(t.Row().logo, "Seven.png");
  EXPECT_EQ(t.Row().flags, 0xC0);
  EXPECT_EQ(t.Row().hl7_segment_delimiter, 13);
  EXPECT_EQ(t.Row().hl7_release_delimiter, 5);
  EXPECT_EQ(t.MoveNext(), kPartnerEndOfRowset);

  // A filter that begins with "order by" gets no WHERE; leading blanks are dropped.
  t.SetFilter("  order by tpid desc");
  EXPECT_EQ(t.Filter(), "order by tpid desc");
  ASSERT_EQ(t.OpenRowset(), kPartnerOk) << t.LastError();
  // Descending order puts 8 before 7. The filter set before had one parameter, and this one has
  // none, so a leftover parameter would not fit the new statement.
  EXPECT_EQ(t.Row().tpid, 8);

  // The same table object is opened again with a new filter. A filter that matches nothing gives
  // the end of the rowset at once, so callers can tell it from a failed query.
  t.SetFilter("tpid = ?", {SqlParam::Int(99)});
  EXPECT_EQ(t.OpenRowset(), kPartnerEndOfRowset);
}

TEST_P(PartnerDbTest, OlderSchemaReadsConstantDelimiters) {
  AddPartner(7, "Seven", "A");
  AddLookupRows();
  // The partner is inserted before the columns go, because AddPartner names all of them. Dropping
  // them one at a time leaves a table that lacks the newest columns but still holds the row.
  for (const char* col : {"uuid", "hl7_segment_delimiter", "hl7_element_delimiter",
                          "hl7_subelement_delimiter", "hl7_subsubelement_delimiter",
                          "hl7_repeat_delimiter", "hl7_release_delimiter"}) {
    Exec(std::string("ALTER TABLE Partners DROP COLUMN ") + col);
  }
  Exec("ALTER TABLE InterchangeIds DROP COLUMN uid");
  CPartnersTable t;
  t.SetSession(db_.get());
  t.SetFilter("tpid = ?", {SqlParam::Int(7)});
  ASSERT_EQ(t.OpenRowset(), kPartnerOk) << t.LastError();
  // False tells that the query had to do without the newest columns. With the full schema the same
  // call returns true.
  EXPECT_FALSE(t.UsedNewestColumn());
  const PartnerRow& r = t.Row();
  EXPECT_EQ(r.name, "Seven");
  // The row was written with 13, 1, 2, 3, 4 and 5, so these numbers can only be the constants used
  // in place of the dropped columns.
  EXPECT_EQ(std::vector<int>({r.hl7_segment_delimiter, r.hl7_element_delimiter,
                              r.hl7_subelement_delimiter, r.hl7_subsubelement_delimiter,
                              r.hl7_repeat_delimiter, r.hl7_release_delimiter}),
            std::vector<int>({10, 124, 94, 38, 126, 92}));

  CInterchangeIdsTable ids;
  ids.SetSession(db_.get());
  ids.SetFilter("interchange_id = ?", {SqlParam::Int(1)});
  ASSERT_EQ(ids.OpenRowset(), kPartnerOk);
  EXPECT_FALSE(ids.UsedNewestColumn());
  // AddId stored "u1" in this row, but the column is gone, so the field is left empty while the
  // rest of the row is read as usual.
  EXPECT_EQ(ids.Row().uid, "");
  EXPECT_EQ(ids.Row().identifier, "ACME");

  CPartnerLookup lookup;
  lookup.SetSession(db_->GetSession());
  EXPECT_EQ(lookup.FindPartner("ZZ", "ACME", true, "", "Trading Partner", "", 1), 10);
}

TEST_P(PartnerDbTest, FlagsCharactersAndCustomDictionaries) {
  AddPartner(7, "Seven", "A", 0xC0);
  // Partner 8 has settings here but no row in Partners, so the settings are looked up without
  // requiring the partner to exist. The entry named 'other' must not disturb the result.
  Exec("INSERT INTO PartnerData (PartnerID, Name, Data) VALUES (7, 'invalid.enabled', '1'), "
       "(7, 'invalid.character', '#x'), (7, 'other', 'zz'), (8, 'invalid.enabled', '0')");
  // The statement names no columns, so the values depend on the column order of the schema:
  // partner, standard, release, dictionary.
  Exec("INSERT INTO CustomDictionaries VALUES (7, 1, '4010', 'acme.dct'), (7, 2, 'D.96A', 'acmeun')");
  IPartnerSession* s = db_->GetSession();
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->GetPartnerFlags(7), std::optional<std::int32_t>(0xC0));
  // An unknown partner gives no value at all, which keeps it distinct from a known partner whose
  // flags are 0.
  EXPECT_EQ(s->GetPartnerFlags(99), std::nullopt);

  PartnerCharSettings cs;
  ASSERT_TRUE(s->GetInvalidCharSettings(7, cs));
  EXPECT_EQ(cs.replace_invalid, std::optional<bool>(true));
  // Only the first character of the stored "#x" is used.
  EXPECT_EQ(cs.replacement, std::optional<char>('#'));
  PartnerCharSettings off;
  ASSERT_TRUE(s->GetInvalidCharSettings(8, off));
  EXPECT_EQ(off.replace_invalid, std::optional<bool>(false));
  // Without an invalid.character entry the replacement stays unset, while the stored '0' still
  // gives an explicit false for the switch.
  EXPECT_EQ(off.replacement, std::nullopt);

  std::vector<CustomDictionaryRow> rows;
  ASSERT_TRUE(s->ListCustomDictionaries(rows));
  ASSERT_EQ(rows.size(), 2u);
  // The list promises no order, so the row is picked by its standard.
  const auto& acme = rows[0].standard == 1 ? rows[0] : rows[1];
  EXPECT_EQ(acme.tpid, 7);
  EXPECT_EQ(acme.release, "4010");
  EXPECT_EQ(acme.dictionary, "acme.dct");
}

TEST_P(PartnerDbTest, ConnectionCheckedOncePerMinute) {
  std::int64_t now = 1000;
  // The lambda refers to the local variable, so adding to now moves the database's clock without
  // any real waiting.
  db_->SetClock([&] { return now; });
  ASSERT_NE(db_->GetSession(), nullptr);
  ASSERT_NE(db_->GetSession(), nullptr);
  EXPECT_EQ(db_->CheckQueryCount(), 1);
  // The clock goes from 1000 to 1060. Exactly 60 seconds after the first check is still within the
  // minute, so the count stays at 1; at 1061 the next check is made.
  now += 60;
  db_->GetSession();
  EXPECT_EQ(db_->CheckQueryCount(), 1);
  now += 1;
  // MariaDB without the server's schema fails the check; nothing is reopened and the session
  // stays usable.
  EXPECT_NE(db_->GetSession(), nullptr);
  EXPECT_EQ(db_->CheckQueryCount(), 2);
  EXPECT_TRUE(db_->ReopenServer().empty());
  now += 61;
  // The direct check reports the failure that GetSession passed over: false on MariaDB, true on
  // SQLite.
  EXPECT_EQ(db_->CheckConnection(), GetParam() != "mariadb");
  EXPECT_EQ(db_->CheckQueryCount(), 3);
}

// These strings go to PartnerBackend::Make, where any name but "mariadb" means SQLite, so a
// misspelt entry would quietly test SQLite again. They also become the last part of the test
// names, so they must be letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(Backends, PartnerDbTest, ::testing::Values("sqlite", "mariadb"),
                         [](const auto& info) { return info.param; });

// ---------------------------------------------------------------------------------------
// Without a database server

TEST(PartnerLookup, NoSessionAndPrompt) {
  // A lookup without a session has its own result code, apart from the one for a partner that was
  // searched for and not found.
  CPartnerLookup none;
  EXPECT_EQ(none.FindPartner("ZZ", "A", true, "", "Trading Partner", "", 1),
            CPartnerLookup::kNoSession);

  // The backend is declared before the database, so the database is destroyed first and its file
  // is no longer open when the folder is removed.
  auto backend = PartnerBackend::Make("sqlite");
  CPartnerDatabase db;
  std::string why;
  ASSERT_TRUE(backend->Open(db, why)) << why;
  CPartnerLookup lookup;
  lookup.SetSession(db.GetSession());
  lookup.direction = 0;
  lookup.prompting_flag = 1;
  UnknownPartnerRequest seen;
  // The request holds a pointer to the lookup's own prompting_flag, so a prompt can switch off
  // later questions by writing through it. The value the prompt returns becomes the result of
  // FindPartner.
  lookup.SetPrompt([&](const UnknownPartnerRequest& r) {
    seen = r;
    if (r.prompting_flag) *r.prompting_flag = 0;  // "Don't show this again"
    return CPartnerLookup::kCancelled;
  });
  // With true as the third argument the unknown partner is simply a failure. The next call passes
  // false and reaches the prompt, whose answer comes back as the result.
  EXPECT_EQ(lookup.FindPartner("ZZ", "NEW", true, "", "Trading Partner", "", 3), kPartnerFail);
  EXPECT_EQ(lookup.FindPartner("ZZ", "NEW", false, "PO", "Trading Partner", "x", 3),
            CPartnerLookup::kCancelled);
  // The search was made with standard 3, but the prompt receives 6, the number under which such
  // rows are stored.
  EXPECT_EQ(seen.standard, 6);
  EXPECT_EQ(seen.identifier, "NEW");
  EXPECT_EQ(lookup.prompting_flag, 0);
  EXPECT_EQ(UnknownPartnerMessage(seen),
            "This envelope is to an unknown trading partner:\n\n\tQual,Id: ZZ,NEW (Group=PO)\n");
  // A wild-card group is not worth showing, so the "(Group=...)" part disappears. Direction 1
  // changes "to" into "from".
  seen.group = "*";
  seen.direction = 1;
  EXPECT_EQ(UnknownPartnerMessage(seen),
            "This envelope is from an unknown trading partner:\n\n\tQual,Id: ZZ,NEW\n");
}

TEST(PartnerDatabase, ProvidersMapOntoDrivers) {
  struct Case {
    const char* provider;
    PartnerDbKind kind;
  };
  // Several provider names lead to one kind: the Jet and ACE names to Access, and both SQL Server
  // names to SQL Server. A name that is not recognized gives kUnknown, with no fallback to a
  // default kind.
  const Case cases[] = {
      {"Microsoft.Jet.OLEDB.3.51", PartnerDbKind::kAccess},
      {"Microsoft.Jet.OLEDB.4.0", PartnerDbKind::kAccess},
      {"Microsoft.ACE.OLEDB.12.0", PartnerDbKind::kAccess},
      {"SQLOLEDB.1", PartnerDbKind::kSqlServer},
      {"SQLNCLI11", PartnerDbKind::kSqlServer},
      {"MySQL", PartnerDbKind::kMariaDb},
      {"SQLite3", PartnerDbKind::kSqlite},
      {"NotSpecified", PartnerDbKind::kUnknown},
      {"mysql", PartnerDbKind::kUnknown},  // case-sensitive, as the provider test always was
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.provider);
    EXPECT_EQ(KindOfProvider(c.provider), c.kind);
  }
  // A MySQL driver name from the settings and an empty one are both replaced by the MariaDB
  // driver, while other names, such as FreeTDS, pass through unchanged.
  EXPECT_EQ(MapOdbcDriverName("MySQL ODBC 5.2a Driver"), "MariaDB Unicode");
  EXPECT_EQ(MapOdbcDriverName(""), "MariaDB Unicode");
  EXPECT_EQ(MapOdbcDriverName("FreeTDS"), "FreeTDS");
  EXPECT_STREQ(DriverOfKind(PartnerDbKind::kSqlite).name, "SQLite3");
}

TEST(PartnerDatabase, ProviderSettingsAndDefaults) {
  CPartnerDatabase db;
  // Without a stored setting, numbers 1 to 3 have built-in providers, and 4 yields the
  // "NotSpecified" text instead of an empty string.
  EXPECT_EQ(db.GetOleDbProvider(1), "Microsoft.Jet.OLEDB.3.51");
  EXPECT_EQ(db.GetOleDbProvider(2), "SQLOLEDB.1");
  EXPECT_EQ(db.GetOleDbProvider(3), "MySQL");
  EXPECT_EQ(db.GetOleDbProvider(4), "NotSpecified");
  // A reader returns false for a value it does not have, which makes the database use its default.
  // This one knows only the name "2", so number 1 keeps its built-in provider below.
  db.SetSettingReader([](std::string_view key, std::string_view name, std::string& out) {
    if (key == kOleDbSettingsKey && name == "2") {
      out = "SQLNCLI11";
      return true;
    }
    return false;
  });
  EXPECT_EQ(db.GetOleDbProvider(2), "SQLNCLI11");
  EXPECT_EQ(db.GetOleDbProvider(1), "Microsoft.Jet.OLEDB.3.51");
}

// The local database in the partner manager's folder; a failed open is logged to vardel.log.
// The settings of a local partner database in `folder`, its log in `logs`.
auto FolderAndLogReader(const std::string& folder, const std::string& logs) {
  // Both paths are copied into the lambda, so the reader stays valid after the strings passed in
  // are gone. Other keys and names are answered with false, as not set.
  return [folder, logs](std::string_view key, std::string_view name, std::string& out) {
    if (key != kVardelSettingsKey || (name != "VardelLocation" && name != "VardelLog")) return false;
    out = name == "VardelLog" ? logs : folder;
    return true;
  };
}

TEST(PartnerDatabase, OpenAccessFolderAndLog) {
  const std::string folder = test::MakeTempDir();
  const std::string logs = test::MakeTempDir();
  std::map<std::string, std::string> values = {{"VardelLocation", folder}, {"VardelLog", logs}};
  // This reader refers to the map instead of copying it, so the map has to outlive both databases
  // that use the reader.
  auto reader = [&](std::string_view key, std::string_view name, std::string& out) {
    auto it = values.find(std::string(name));
    if (key != kVardelSettingsKey || it == values.end()) return false;
    out = it->second;
    return true;
  };
  CPartnerDatabase missing;
  missing.SetSettingReader(reader);
  // The folder exists but holds no database yet. The open must fail, still name the full path it
  // tried, and write the log entry checked below.
  EXPECT_EQ(missing.OpenAccess(), kPartnerFail);
  EXPECT_EQ(missing.DisplayName(), folder + "/vardel100.mdb");
  std::ifstream in(logs + "/vardel.log", std::ios::binary);
  std::stringstream log;
  log << in.rdbuf();
  // An entry is two lines ending in CR LF: a date and time, a tab and the failed action, then the
  // reason, which has to name the file. Date parts and hours may have one digit; minutes and
  // seconds have two.
  EXPECT_TRUE(std::regex_search(
      log.str(), std::regex("^\\d{1,2}-\\d{1,2}-\\d{4} \\d{1,2}:\\d\\d:\\d\\d\\tError \\(0x80004005\\) "
                            "opening database session\\r\\nError: .*vardel100\\.mdb\\r\\n$")))
      << log.str();

  ASSERT_EQ(std::system(("bash '" TARNIX_SOURCE_DIR "/scripts/make-partner-db' '" + folder +
                         "/vardel100.mdb'").c_str()), 0);
  CPartnerDatabase db;
  db.SetSettingReader(reader);
  ASSERT_EQ(db.OpenAccess(), kPartnerOk) << db.LastError();
  EXPECT_EQ(db.settings.folder, folder);
  // The script wrote an SQLite file under the .mdb name, and it is opened as SQLite, so the kind
  // follows from the contents and not from the extension.
  EXPECT_EQ(db.Kind(), PartnerDbKind::kSqlite);
  EXPECT_TRUE(db.CheckConnection());
  EXPECT_NE(db.GetSession(), nullptr);
  std::filesystem::remove_all(folder);
  std::filesystem::remove_all(logs);
}

// An empty or damaged file is refused by its header before any driver sees it, so no driver
// prints its complaints into a batch job's output.
TEST(PartnerDatabase, AFileOfNeitherKindIsRefusedByItsHeader) {
  const std::string folder = test::MakeTempDir();
  const std::string logs = test::MakeTempDir();
  const std::string file = folder + "/vardel100.mdb";
  const auto reader = FolderAndLogReader(folder, logs);
  // The third text differs from an Access header in one letter, "Jex" for "Jet", so a loose
  // comparison would let it through. The length 20 (4 bytes, 15 letters and spaces, 1 byte) must
  // be given, because a plain literal would end at its first zero byte.
  for (const std::string& bytes : {std::string(), std::string("garbage that is no database"),
                                   std::string("\x00\x01\x00\x00Standard Jex DB\x00", 20)}) {
    // The unnamed stream is closed at the end of this statement, so the bytes are on disk before
    // the open. Truncating removes the contents of the previous round.
    std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;
    CPartnerDatabase db;
    db.SetSettingReader(reader);
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    EXPECT_EQ(db.OpenAccess(), kPartnerFail);
    // Capturing ends before the expectations, so their own messages still reach the terminal.
    const std::string out = testing::internal::GetCapturedStdout() + testing::internal::GetCapturedStderr();
    EXPECT_EQ(db.LastError(), "the file is neither an SQLite nor an Access database: " + file);
    EXPECT_EQ(out, "") << "driver output";
  }
  // With the right letter, the header alone is enough for IsAccessFile; the file has nothing after
  // its 20 bytes.
  std::ofstream(file, std::ios::binary | std::ios::trunc) << std::string("\x00\x01\x00\x00Standard Jet DB\x00", 20);
  EXPECT_TRUE(IsAccessFile(file));
  std::filesystem::remove_all(folder);
  std::filesystem::remove_all(logs);
}

// A file with an Access header and junk after it reaches the Access driver, which complains on
// standard error: its words go with the failure and into the partner log, none to the terminal.
TEST(PartnerDatabase, TheAccessDriversComplaintsGoWithTheFailure) {
  const std::string folder = test::MakeTempDir();
  const std::string logs = test::MakeTempDir();
  const std::string file = folder + "/vardel100.mdb";
  const auto reader = FolderAndLogReader(folder, logs);
  // The valid header gets the file past the check that refuses other kinds, and the 8192 filler
  // bytes make the driver itself fail.
  std::ofstream(file, std::ios::binary | std::ios::trunc)
      << std::string("\x00\x01\x00\x00Standard Jet DB\x00", 20) << std::string(8192, '\x7f');
  CPartnerDatabase db;
  db.SetSettingReader(reader);
  testing::internal::CaptureStderr();
  EXPECT_EQ(db.OpenAccess(), kPartnerFail);
  // Written while the capture is still active. If the open had left standard error redirected,
  // this word would be missing; if the driver's words had leaked, they would stand before it.
  std::fprintf(stderr, "after\n");  // standard error is given back
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "after\n") << "driver output";
  const std::string error = db.LastError();
  EXPECT_NE(error.find("Unknown Jet version"), std::string::npos) << error;
  std::ifstream in(logs + "/" + kPartnerLogFileName, std::ios::binary);
  // The extra parentheses around the first iterator keep this from being parsed as a function
  // declaration.
  const std::string logged((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_NE(logged.find("Unknown Jet version"), std::string::npos) << logged;
  std::filesystem::remove_all(folder);
  std::filesystem::remove_all(logs);
}

// A database another program holds locked is waited for a few seconds, then given up: start-up
// and batch jobs carry on without partners instead of waiting for as long as the lock is held.
TEST(PartnerDatabase, ALockedDatabaseIsGivenUpAfterABoundedWait) {
  const std::string folder = test::MakeTempDir();
  const std::string logs = test::MakeTempDir();
  const std::string db = folder + "/vardel100.mdb";
  ASSERT_EQ(std::system(("bash '" TARNIX_SOURCE_DIR "/scripts/make-partner-db' '" + db + "'").c_str()), 0);
  const auto reader = FolderAndLogReader(folder, logs);
  {
    // Another program holds an exclusive lock until the test lets it go.
    test::PythonServer holder({"-c",
                               "import sqlite3, sys\n"
                               "c = sqlite3.connect(sys.argv[1], isolation_level=None)\n"
                               "c.execute('BEGIN EXCLUSIVE')\n"
                               "print(1, flush=True)\n"
                               "sys.stdin.read()\n",
                               db});
    // The script prints 1 only once BEGIN EXCLUSIVE has succeeded, so waiting for that number
    // ensures that the lock is held before the open is tried. The script then blocks on its input,
    // which keeps the lock.
    ASSERT_EQ(holder.Port(), 1) << "the lock was not taken";
    CPartnerDatabase locked;
    locked.SetSettingReader(reader);
    const auto start = std::chrono::steady_clock::now();
    // The open reads the schema: the lock is waited for once, then the open fails with the
    // driver's own reason, and no question of the job waits again.
    EXPECT_EQ(locked.OpenAccess(), kPartnerFail);
    EXPECT_NE(locked.LastError().find("database is locked"), std::string::npos) << locked.LastError();
    // After the failed open each question is answered with no value. They are inside the measured
    // time, so the limit below also covers a wait that is repeated for every question.
    for (long tpid : {5L, 6L, 7L}) EXPECT_EQ(locked.GetPartnerFlags(tpid), std::nullopt);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(60)) << "waited for the lock's end";
  }
  // The holder went out of scope with the block above, and the same file now opens. This shows
  // that the failure came from the lock and not from the file.
  CPartnerDatabase free;
  free.SetSettingReader(reader);
  EXPECT_EQ(free.OpenAccess(), kPartnerOk) << free.LastError();
  std::filesystem::remove_all(folder);
  std::filesystem::remove_all(logs);
}

// Without a reader of its own the database reads the local machine's keys of the settings
// store.
TEST(PartnerDatabase, SettingsFromTheLocalMachineKeys) {
  const std::string dir = test::MakeTempDir();
  const char* saved = std::getenv("TARNIX_REGISTRY_DIR");
  // The text is copied because setenv may change or release the storage that getenv pointed to.
  const std::string saved_dir = saved ? saved : "";
  setenv("TARNIX_REGISTRY_DIR", dir.c_str(), 1);
  const std::string folder = dir + "/vardel";
  std::filesystem::create_directory(folder);
  std::string err;
  ASSERT_TRUE(SetRegistry(HKEY_LOCAL_MACHINE, kVardelSettingsKey, "VardelLocation", folder, err))
      << err;
  ASSERT_TRUE(SetRegistry(HKEY_LOCAL_MACHINE, kOleDbSettingsKey, "1", "SQLite3", err)) << err;
  CPartnerDatabase db;
  // The stored provider is used for number 1, while number 2 has no entry and falls back to its
  // default.
  EXPECT_EQ(db.GetOleDbProvider(1), "SQLite3");
  EXPECT_EQ(db.GetOleDbProvider(2), "SQLOLEDB.1");
  EXPECT_EQ(db.GetVardelLocation(), folder);
  EXPECT_EQ(db.OpenAccess(), kPartnerFail);  // no database file yet: logged in the folder
  // Only VardelLocation was set, with no VardelLog, so the log goes into the database folder.
  EXPECT_TRUE(std::filesystem::exists(folder + "/vardel.log"));
  ASSERT_EQ(std::system(("bash '" TARNIX_SOURCE_DIR "/scripts/make-partner-db' '" + folder +
                         "/vardel100.mdb'").c_str()), 0);
  // The same object opens after its earlier failure, so a failed attempt leaves nothing behind
  // that blocks another.
  EXPECT_EQ(db.OpenAccess(), kPartnerOk) << db.LastError();
  // A variable that was not set before is removed again, since setting it to an empty text is not
  // the same as leaving it unset.
  if (saved) setenv("TARNIX_REGISTRY_DIR", saved_dir.c_str(), 1);
  else unsetenv("TARNIX_REGISTRY_DIR");
  std::filesystem::remove_all(dir);
}

// An Access file is read through a copy of its tables; the copy is tested from an SQLite
// source, since no Access file can be written here.
TEST(PartnerDatabase, CopyTablesIntoMemory) {
  auto backend = PartnerBackend::Make("sqlite");
  CPartnerDatabase source;
  std::string why;
  ASSERT_TRUE(backend->Open(source, why)) << why;
  // The doubled quote is SQL's way of writing one, so the stored identifier is O'BRIEN.
  ASSERT_TRUE(source.Connection().Execute(
      "INSERT INTO InterchangeIds (interchange_id, qualifier, identifier, tpid, functional_group, "
      "standard) VALUES (1, 'ZZ', 'O''BRIEN', 70, '', 1)"));
  COdbcConnection mem;
  COdbcConnectionString cs;
  cs.Add("DRIVER", ResolveDriver(DriverOfKind(PartnerDbKind::kSqlite)));
  // The false has the path passed as a plain value without braces. An SQLite database named
  // :memory: exists only as long as its connection, so mem has to stay open for the query below.
  cs.Add("Database", ":memory:", false);
  ASSERT_TRUE(mem.Connect(cs.Text())) << mem.LastError();
  // The copy has to succeed although the source has no table called NoSuchTable, and PartnerData
  // has no rows.
  const char* tables[] = {"InterchangeIds", "NoSuchTable", "PartnerData"};
  ASSERT_TRUE(CopyTables(source.Connection(), mem, tables, std::size(tables), why)) << why;
  COdbcStatement st(mem);
  // The search text is in lower case while the row holds upper case, so the copied column must
  // still compare without regard to case, as the lookups expect.
  ASSERT_TRUE(st.Execute("SELECT tpid FROM InterchangeIds WHERE identifier = ?",
                         {SqlParam::Text("o'brien")}));
  ASSERT_EQ(st.Fetch(), 1);
  EXPECT_EQ(st.GetInt(1), std::optional<std::int32_t>(70));
}

TEST(OdbcConnectionString, QuotesRefusesAndMasks) {
  COdbcConnectionString cs;
  // The key is marked before its value is added, in the same order the MariaDB backend uses.
  cs.MarkSecret("PWD");
  EXPECT_TRUE(cs.Add("DRIVER", "MariaDB Unicode"));
  // A semicolon would end the value, so the value is put in braces; an opening brace inside them
  // needs no further care. Plain values cannot be braced, so there a semicolon leads to refusal.
  EXPECT_TRUE(cs.Add("SERVER", "db;host"));
  EXPECT_TRUE(cs.Add("PWD", "se;cr{et"));
  EXPECT_FALSE(cs.Add("UID", "a}b"));             // '}' cannot be passed safely
  EXPECT_FALSE(cs.Add("UID;X", "a"));             // neither can a key with syntax in it
  EXPECT_FALSE(cs.Add("Database", "a;LoadExt=x", false));  // plain-value drivers
  EXPECT_TRUE(cs.Add("Database", "/tmp/a b.db", false));
  // Refused pairs leave no trace in the text, so a caller learns of them from the return value or
  // from Refused().
  EXPECT_EQ(cs.Text(),
            "DRIVER=MariaDB Unicode;SERVER={db;host};PWD={se;cr{et};Database=/tmp/a b.db;");
  EXPECT_EQ(cs.Masked(), "DRIVER=MariaDB Unicode;SERVER={db;host};PWD=****;Database=/tmp/a b.db;");
  // Three additions were refused, and the first one's key is kept.
  EXPECT_EQ(cs.Refused(), "UID");
  // Both occurrences of the secret are replaced, while the word "password" itself stays.
  EXPECT_EQ(MaskSecret("user x password hunter2 at hunter2", "hunter2"),
            "user x password **** at ****");
}

TEST(PartnerDatabase, ServerConnectionStrings) {
  PartnerDbSettings s;
  s.db_server = "sql1";
  s.database = "Vardel";
  s.port = "1433";
  // Without a user the string asks for a trusted connection and has no UID. The searched part
  // starts with a semicolon because the driver entry comes before it.
  const std::string integrated = ServerConnectionString(s, false).Text();
  EXPECT_NE(integrated.find(";SERVER=sql1;PORT=1433;DATABASE=Vardel;Trusted_Connection=Yes;"),
            std::string::npos) << integrated;
  EXPECT_EQ(integrated.find("UID="), std::string::npos);
  s.user = "sa";
  s.password = "p;w";
  // A user replaces the trusted connection with UID and PWD. The semicolon in the password forces
  // braces, and the masked form must not show it.
  const COdbcConnectionString login = ServerConnectionString(s, false);
  EXPECT_NE(login.Text().find(";UID=sa;PWD={p;w};"), std::string::npos) << login.Text();
  EXPECT_EQ(login.Masked().find("p;w"), std::string::npos);
  // With true the same settings are written in the MySQL form, with USER and PASSWORD as keys and
  // the port after them.
  const std::string my = ServerConnectionString(s, true).Text();
  EXPECT_NE(my.find(";SERVER=sql1;DATABASE=Vardel;USER=sa;PASSWORD={p;w};PORT=1433;OPTION=3;"),
            std::string::npos) << my;
  EXPECT_TRUE(my.find("DRIVER=MariaDB Unicode;") == 0 || my.find("libmaodbc.so;") != std::string::npos)
      << my;  // the registered name, or its library when unixODBC does not know it
  EXPECT_TRUE(IsMySqlProvider("MySQL"));
  EXPECT_TRUE(IsMySqlProvider("MySQLProv"));
  EXPECT_FALSE(IsMySqlProvider("SQLOLEDB.1"));
}

// A failed server login reports the driver's reason, never the password.
TEST(PartnerDatabase, PasswordNeverInMessages) {
  CPartnerDatabase db;
  db.settings.provider = "MySQL";
  db.settings.db_server = "127.0.0.1";
  db.settings.port = "1";  // nothing listens there
  db.settings.database = "none";
  db.settings.user = "nobody";
  db.settings.password = "S3cret-pw";
  // The refused connection brings a message from the driver, which must be present but free of the
  // password.
  EXPECT_EQ(db.OpenServer("server"), kPartnerFail);
  EXPECT_FALSE(db.LastError().empty());
  EXPECT_EQ(db.LastError().find("S3cret-pw"), std::string::npos) << db.LastError();
  // The display name is built from the provider, server and database settings, so it is available
  // although the open failed.
  EXPECT_EQ(db.DisplayName(), "MySQL:127.0.0.1, Catalog:none");
  // A closing brace cannot be written into a connection string, so the password is refused, and
  // the message names the key concerned.
  db.settings.password = "bad}pw";
  EXPECT_EQ(db.OpenServer("server"), kPartnerFail);
  EXPECT_NE(db.LastError().find("PASSWORD"), std::string::npos) << db.LastError();
}

}  // namespace
}  // namespace tarn
