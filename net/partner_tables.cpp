/*
 * Reads rows of the Partners and InterchangeIds tables into plain row structures, and finds the
 * partner of an identification with them. Column lists expanded from macros drive both the SELECT
 * text and the storing of values, so the two agree by position. CTableCommand does the work for
 * both tables: set the session and filter, call OpenRowset, which also loads the first row, then
 * MoveNext until the result is not kPartnerOk. Databases with an older schema are served by
 * repeating the query with constants in place of columns they lack.
 */
#include "net/partner_tables.h"

#include <algorithm>
#include <cctype>

#include "net/partner_database.h"

namespace tarn {

enum class ColumnType { kInt, kText, kDate, kSkip };

struct TableColumn {
  const char* name;
  ColumnType type;
  std::size_t size;    // text buffer size including the terminating zero
  void* (*field)(void* row);  // the field of the row structure, or null
  const char* old_schema_value;  // stands in for the column in older schemas, or null
};

struct TableSpec {
  const char* table;
  const TableColumn* columns;
  std::size_t count;
  // Fall-back rounds: a select list with these replacements left in place of the columns.
  // Each mask says which old_schema_value columns are replaced (bit 0: the newest column,
  // bit 1: the HL7 delimiter columns). The newest column was read when bit 0 is clear.
  const unsigned* rounds;
  std::size_t round_count;
};

namespace {

constexpr unsigned kReplaceNewest = 1;
constexpr unsigned kReplaceHl7 = 2;

// Constants that older schemas without the HL7 columns read as.
constexpr const char* HL7Default(std::string_view name) {
  // These texts go into the SELECT list as they are, so they must be valid SQL literals.
  if (name == "hl7_segment_delimiter") return "10";
  if (name == "hl7_element_delimiter") return "124";
  if (name == "hl7_subelement_delimiter") return "94";
  if (name == "hl7_subsubelement_delimiter") return "38";
  if (name == "hl7_repeat_delimiter") return "126";
  if (name == "hl7_release_delimiter") return "92";
  return nullptr;
}

constexpr bool IsNewest(std::string_view name) { return name == "uuid" || name == "uid"; }

constexpr const char* OldValue(std::string_view name) {
  return IsNewest(name) ? "''" : HL7Default(name);
}

// The member name also becomes the SQL column name through #n, so renaming a row member changes
// the query. The lambda captures nothing and thus converts to the plain function pointer in
// TableColumn.
#define TARN_FIELD(R, n) [](void* r) -> void* { return &static_cast<R*>(r)->n; }
#define TARN_COL_INT(R, n) {#n, ColumnType::kInt, 0, TARN_FIELD(R, n), OldValue(#n)},
#define TARN_COL_TEXT(R, n, size) {#n, ColumnType::kText, size, TARN_FIELD(R, n), OldValue(#n)},
#define TARN_COL_DATE(R, n) {#n, ColumnType::kDate, 0, TARN_FIELD(R, n), OldValue(#n)},
#define TARN_COL_SKIP(R, n) {#n, ColumnType::kSkip, 0, nullptr, OldValue(#n)},

#define TARN_P_INT(n) TARN_COL_INT(PartnerRow, n)
#define TARN_P_TEXT(n, s) TARN_COL_TEXT(PartnerRow, n, s)
#define TARN_P_DATE(n) TARN_COL_DATE(PartnerRow, n)
#define TARN_P_SKIP(n) TARN_COL_SKIP(PartnerRow, n)
constexpr TableColumn kPartnerColumns[] = {
    TARN_PARTNER_COLUMNS(TARN_P_INT, TARN_P_TEXT, TARN_P_DATE, TARN_P_SKIP)};

#define TARN_I_INT(n) TARN_COL_INT(InterchangeIdRow, n)
#define TARN_I_TEXT(n, s) TARN_COL_TEXT(InterchangeIdRow, n, s)
#define TARN_I_DATE(n) TARN_COL_DATE(InterchangeIdRow, n)
#define TARN_I_SKIP(n) TARN_COL_SKIP(InterchangeIdRow, n)
constexpr TableColumn kInterchangeIdColumns[] = {
    TARN_INTERCHANGE_ID_COLUMNS(TARN_I_INT, TARN_I_TEXT, TARN_I_DATE, TARN_I_SKIP)};

// Partners: all columns; without the HL7 columns; without uuid; without both.
constexpr unsigned kPartnerRounds[] = {0, kReplaceHl7, kReplaceNewest,
                                       kReplaceNewest | kReplaceHl7};
// InterchangeIds: all columns; without uid.
constexpr unsigned kInterchangeIdRounds[] = {0, kReplaceNewest};

constexpr TableSpec kPartnersSpec = {"Partners", kPartnerColumns, std::size(kPartnerColumns),
                                     kPartnerRounds, std::size(kPartnerRounds)};
constexpr TableSpec kInterchangeIdsSpec = {"InterchangeIds", kInterchangeIdColumns,
                                           std::size(kInterchangeIdColumns),
                                           kInterchangeIdRounds, std::size(kInterchangeIdRounds)};

// A replaced column keeps its place in the list, because ReadRow fetches by position. With round 2
// (kReplaceHl7), hl7_segment_delimiter is selected as the constant 10 while uuid is still read
// from the table.
std::string SelectList(const TableSpec& spec, unsigned round) {
  std::string sql = "SELECT ";
  for (std::size_t i = 0; i < spec.count; ++i) {
    const TableColumn& c = spec.columns[i];
    if (i) sql += ", ";
    const bool replace = c.old_schema_value &&
                         ((IsNewest(c.name) && (round & kReplaceNewest)) ||
                          (!IsNewest(c.name) && (round & kReplaceHl7)));
    sql += replace ? c.old_schema_value : c.name;
  }
  sql += " FROM ";
  sql += spec.table;
  return sql;
}

// The word must be given in lower case, as only the text is lowered. This is a plain prefix test,
// so a filter condition must not start with a column whose name begins with "group" or "order".
bool StartsWithWordNoCase(std::string_view s, std::string_view word) {
  if (s.size() < word.size()) return false;
  return std::equal(word.begin(), word.end(), s.begin(), [](char a, char b) {
    return a == std::tolower(static_cast<unsigned char>(b));
  });
}

}  // namespace

// ---------------------------------------------------------------------------------------

CTableCommand::CTableCommand(const TableSpec& spec, void* row) : spec_(spec), row_(row) {}

CTableCommand::~CTableCommand() = default;

// Leading blanks are removed so that OpenRowset can recognise a clause at the very start. A filter
// of blanks alone becomes empty and selects the whole table.
void CTableCommand::SetFilter(std::string filter, std::vector<SqlParam> params) {
  const auto first = filter.find_first_not_of(" \t\r\n");
  filter_ = first == std::string::npos ? std::string() : filter.substr(first);
  params_ = std::move(params);
}

// Releases the statement but leaves the row structure with its last values. MoveNext then gives
// kPartnerFail until the next OpenRowset.
void CTableCommand::Close() { stmt_.reset(); }

std::int32_t CTableCommand::OpenRowset() {
  Close();
  error_.clear();
  if (!db_ || !db_->IsOpen()) {
    error_ = "no partner database session";
    return kPartnerFail;
  }
  std::string tail;
  if (!filter_.empty()) {
    const std::string_view f = filter_;
    // A filter that begins with GROUP or ORDER is a clause of its own and must not follow WHERE.
    tail = (StartsWithWordNoCase(f, "group") || StartsWithWordNoCase(f, "order") ? " "
                                                                                   : " WHERE ") +
           filter_;
  }
  // A failure for whatever reason leads to the next round. A query that runs but finds no rows
  // ends the search with kPartnerEndOfRowset.
  for (std::size_t r = 0; r < spec_.round_count; ++r) {
    auto st = std::make_unique<COdbcStatement>(db_->Connection());
    if (st->Execute(SelectList(spec_, spec_.rounds[r]) + tail, params_)) {
      stmt_ = std::move(st);
      used_newest_ = (spec_.rounds[r] & kReplaceNewest) == 0;
      return ReadRow();
    }
    // Keeps the error of the first round, the one with the full column list; later rounds would
    // hide the original cause.
    if (error_.empty()) error_ = st->LastError();
  }
  return kPartnerFail;
}

std::int32_t CTableCommand::MoveNext() {
  if (!stmt_) return kPartnerFail;
  return ReadRow();
}

std::int32_t CTableCommand::ReadRow() {
  const int rc = stmt_->Fetch();
  if (rc == 0) return kPartnerEndOfRowset;
  if (rc < 0) {
    error_ = stmt_->LastError();
    return kPartnerFail;
  }
  for (std::size_t i = 0; i < spec_.count; ++i) {
    const TableColumn& c = spec_.columns[i];
    const int col = static_cast<int>(i + 1);
    switch (c.type) {
      case ColumnType::kInt:
        *static_cast<std::int32_t*>(c.field(row_)) = stmt_->GetInt(col).value_or(0);
        break;
      case ColumnType::kText: {
        std::string v = stmt_->GetText(col);
        // The size counts a terminating zero, so a column of size 21 keeps at most 20 bytes.
        if (v.size() > c.size - 1) v.resize(c.size - 1);
        *static_cast<std::string*>(c.field(row_)) = std::move(v);
        break;
      }
      case ColumnType::kDate:
        *static_cast<std::string*>(c.field(row_)) = stmt_->GetText(col);
        break;
      // The column is still selected, which keeps the positions of those after it, but its field
      // pointer is null and must not be called.
      case ColumnType::kSkip:
        break;
    }
  }
  return kPartnerOk;
}

// row_ is not constructed yet when the base class receives its address. That works because the
// base constructor stores the pointer without using it.
CPartnersTable::CPartnersTable() : CTableCommand(kPartnersSpec, &row_) {}

CInterchangeIdsTable::CInterchangeIdsTable() : CTableCommand(kInterchangeIdsSpec, &row_) {}

// ---------------------------------------------------------------------------------------

std::string ActivePartnersFilter(const CPartnerDatabase& db) {
  // Begins with a condition, so OpenRowset puts WHERE before it, and brings its own ORDER BY. A
  // row whose status is NULL is left out as well, since NOT IN does not yield true for it.
  return " tpid <> 0  AND " + db.QuoteName("status") + " NOT IN ('U', 'X', 'W') ORDER BY NAME;";
}

namespace {

bool EqualNoCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) ==
                  std::tolower(static_cast<unsigned char>(y));
         });
}

}  // namespace

// Builds a filter whose question marks must stand in the same order as the pushed parameters, then
// weighs the rows found. The id is 0 when nothing matched or the query could not be opened, also
// for a null db. A result of 1 still means that a partner was found.
std::int32_t FindPartnerId(CPartnerDatabase* db, long& id, std::string_view qualifier,
                           std::string_view identifier, std::string_view group, long standard) {
  std::string filter = "qualifier = ? AND identifier = ?";
  std::vector<SqlParam> params = {SqlParam::Text(qualifier), SqlParam::Text(identifier)};
  // A standard of 0 or less leaves the condition out, so entries of any standard match.
  if (standard > 0) {
    filter += " AND  (standard = ? OR standard = 0)";
    params.push_back(SqlParam::Int(static_cast<std::int32_t>(standard)));
  }
  if (!group.empty()) {
    filter += " AND (functional_group = ? OR functional_group = '*' OR functional_group = '') ";
    params.push_back(SqlParam::Text(group));
  }
  filter += " AND tpid <> 0 ";

  CInterchangeIdsTable ids;
  ids.SetSession(db);
  ids.SetFilter(std::move(filter), std::move(params));
  std::int32_t hr = ids.OpenRowset();
  id = 0;
  // Counts how often the partner changes from one deciding row to the next. For group "PO", a "*"
  // row of partner 5 followed by a "PO" row of partner 7 gives one change, id 7 and kPartnerOk.
  // With another "PO" row of partner 9 after them there are two changes, and the result is 1 with
  // id 9.
  int changes = 0;
  const bool exact_group = !group.empty() && group.front() != '*';
  for (; hr == kPartnerOk; hr = ids.MoveNext()) {
    const InterchangeIdRow& row = ids.Row();
    // The query returns exact and wild-card groups together, so they are told apart here. A row
    // that the database matched but that is neither is passed over.
    if (exact_group && !EqualNoCase(group, row.functional_group)) {
      // A wild-card row decides only while no two exact rows of different partners were seen.
      const bool wild = row.functional_group.empty() || row.functional_group.front() == '*';
      if (wild && changes == 0) id = row.tpid;
      continue;
    }
    if (id != 0 && id != row.tpid) ++changes;
    id = row.tpid;
  }
  ids.Close();
  // The loop ends only when hr is no longer kPartnerOk, so this return cannot report success
  // without a partner.
  if (changes == 0 && id <= 0) return hr;  // kPartnerEndOfRowset, or the failure
  return changes >= 2 ? 1 : kPartnerOk;
}

}  // namespace tarn
