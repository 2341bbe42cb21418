#pragma once
// The two tables of the partner database that the program reads row by row, Partners and
// InterchangeIds, and the lookup of a partner id by interchange identification.
//
// A filter is program text (never a value from a file or a user): values go into it as "?"
// markers with bound parameters.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "net/odbc.h"

namespace tarn {

class CPartnerDatabase;

// Columns of Partners in select-list order: INT(name), TEXT(name, buffer size including the
// terminating zero, so size - 1 characters are kept), DATE(name), SKIP(name) (selected, not
// read).
#define TARN_PARTNER_COLUMNS(INT, TEXT, DATE, SKIP)                                          \
  INT(tpid) INT(orgid) TEXT(name, 51) TEXT(address1, 51) TEXT(address2, 51)                 \
  TEXT(address3, 51) TEXT(address_city, 31) TEXT(address_state, 31)                         \
  TEXT(address_postalcode, 21) TEXT(address_country, 4) INT(ack_level_accept)               \
  INT(ack_level_reject) INT(acceptance_policy) TEXT(local_id1, 51) TEXT(local_id2, 51)      \
  TEXT(local_id3, 51) TEXT(local_id4, 51) TEXT(local_id5, 51) TEXT(status, 2)               \
  INT(ignore_dups) INT(x12_element_delimiter) INT(x12_subelement_delimiter)                 \
  INT(x12_segment_delimiter) INT(un_element_delimiter) INT(un_subelement_delimiter)         \
  INT(un_segment_delimiter) INT(next_interchange_control) INT(next_group_control)           \
  INT(next_txn_control) INT(output_queue) TEXT(output_to, 256) INT(output_overwrite)        \
  INT(output_options) INT(output_queue_from) TEXT(output_to_from, 256)                      \
  INT(output_overwrite_from) INT(output_options_from) INT(output_id_set)                    \
  INT(output_id_set_test) INT(new_interchange) TEXT(edifact_groups, 2) TEXT(security, 256)  \
  INT(next_mailbag_control) TEXT(restart_txn_control, 2) INT(ro_flag)                       \
  INT(output_queue_copy) TEXT(output_to_copy, 101) TEXT(setup, 256) TEXT(setupkey, 51)      \
  TEXT(mailbox, 32) TEXT(password, 32) INT(mailbox_options) INT(ack_always)                 \
  TEXT(version, 32) TEXT(package_file, 51) INT(package_public) TEXT(lang_pref, 4)           \
  INT(flags) TEXT(logo, 256) INT(env_color) INT(un_repeat_delimiter)                        \
  INT(un_release_delimiter) DATE(ModifiedDateUTC) SKIP(uuid) INT(hl7_segment_delimiter)     \
  INT(hl7_element_delimiter) INT(hl7_subelement_delimiter)                                  \
  INT(hl7_subsubelement_delimiter) INT(hl7_repeat_delimiter) INT(hl7_release_delimiter)

#define TARN_INTERCHANGE_ID_COLUMNS(INT, TEXT, DATE, SKIP)                                   \
  INT(interchange_id) TEXT(qualifier, 65) TEXT(identifier, 256) INT(tpid)                   \
  TEXT(functional_group, 36) INT(standard) TEXT(status, 2) TEXT(display_name, 256)          \
  INT(output_queue) TEXT(output_to, 256) INT(output_overwrite) TEXT(sub_id, 129)            \
  TEXT(uid, 64)

#define TARN_ROW_INT(n) std::int32_t n = 0;
#define TARN_ROW_TEXT(n, size) std::string n;
#define TARN_ROW_DATE(n) std::string n;  // as the database writes it, e.g. "2024-03-07 09:05:01"
#define TARN_ROW_SKIP(n)

// One row of Partners (delimiter columns hold the character code of the delimiter).
struct PartnerRow {
  TARN_PARTNER_COLUMNS(TARN_ROW_INT, TARN_ROW_TEXT, TARN_ROW_DATE, TARN_ROW_SKIP)
};

// One row of InterchangeIds.
struct InterchangeIdRow {
  TARN_INTERCHANGE_ID_COLUMNS(TARN_ROW_INT, TARN_ROW_TEXT, TARN_ROW_DATE, TARN_ROW_SKIP)
};

// How one column is selected and read.
struct TableColumn;
struct TableSpec;

// A command over one table: the select list of the table, a filter appended to it, and the
// result set, open until the next open, Close or destruction. The worker behind the two
// typed tables below.
class CTableCommand {
 public:
  CTableCommand(const TableSpec& spec, void* row);
  ~CTableCommand();
  CTableCommand(const CTableCommand&) = delete;
  CTableCommand& operator=(const CTableCommand&) = delete;

  void SetSession(CPartnerDatabase* db) { db_ = db; }
  // Program text after the select list: a condition (" WHERE " goes before it) or a clause
  // that begins with "group" or "order". Leading white space is removed.
  void SetFilter(std::string filter, std::vector<SqlParam> params = {});
  const std::string& Filter() const { return filter_; }

  // kPartnerOk with the first row read, kPartnerEndOfRowset when no row qualifies, or
  // kPartnerFail. Older schemas are read through the fall-back select lists.
  std::int32_t OpenRowset();
  // The next row: kPartnerOk, kPartnerEndOfRowset after the last, or kPartnerFail.
  std::int32_t MoveNext();
  void Close();
  // Whether the select list that worked read the newest column (Partners.uuid,
  // InterchangeIds.uid).
  bool UsedNewestColumn() const { return used_newest_; }
  const std::string& LastError() const { return error_; }

 private:
  std::int32_t ReadRow();

  const TableSpec& spec_;
  void* row_;
  CPartnerDatabase* db_ = nullptr;
  std::unique_ptr<COdbcStatement> stmt_;
  std::string filter_;
  std::vector<SqlParam> params_;
  bool used_newest_ = false;
  std::string error_;
};

class CPartnersTable : public CTableCommand {
 public:
  CPartnersTable();
  const PartnerRow& Row() const { return row_; }

 private:
  PartnerRow row_;
};

class CInterchangeIdsTable : public CTableCommand {
 public:
  CInterchangeIdsTable();
  const InterchangeIdRow& Row() const { return row_; }

 private:
  InterchangeIdRow row_;
};

// The filter of the partner selection list: active partners by name (" tpid <> 0  AND
// [status] NOT IN ('U', 'X', 'W') ORDER BY NAME;" with the status column quoted for the
// database's dialect).
std::string ActivePartnersFilter(const CPartnerDatabase& db);

// The partner that owns an interchange identification. Standard 0 or less matches any
// standard row; otherwise rows of that standard (as stored: HL7 is 6) or of standard 0. A
// non-empty group matches rows of that group, "*" or an empty group; an exact group row wins
// over a wild-card row. Returns kPartnerEndOfRowset (id 0) when no row matched, the failure
// of the query (id 0), kPartnerOk, or 1 when rows of two or more other partners were seen.
std::int32_t FindPartnerId(CPartnerDatabase* db, long& id, std::string_view qualifier,
                           std::string_view identifier, std::string_view group, long standard);

}  // namespace tarn
