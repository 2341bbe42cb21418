#pragma once
// What the engine and the dictionary manager read from the trading-partner database.
//
// The application opens the partner database (CPartnerDatabase) and hands its session to the
// dictionary manager as an IPartnerSession pointer; the manager never owns or closes it. Every
// method runs one read-only query with its values bound as parameters, so identifiers taken
// from an EDI file cannot change the SQL. The SQL dialect of the database (quoting of the
// "release" column, for example) is handled behind these methods.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tarn {

// Bits of the Partners "flags" column.
inline constexpr std::int32_t kPartnerFlagExtendedChars = 0x40;  // bytes from 160 up are valid
inline constexpr std::int32_t kPartnerFlagVerifyCodes = 0x80;    // verify code values

// The partner database numbers standards as the program does (1 X12, 2 EDIFACT, ...), except
// that HL7 (the program's 3) is stored as 6.
inline constexpr long kPartnerDbHl7 = 6;
inline long ToPartnerDbStandard(long standard) { return standard == 3 ? kPartnerDbHl7 : standard; }

// The invalid-character settings of one partner (PartnerData rows "invalid.enabled" and
// "invalid.character"). A setting without a row stays empty, and the caller keeps its own.
struct PartnerCharSettings {
  std::optional<bool> replace_invalid;  // "invalid.enabled": Data read as a decimal number != 0
  std::optional<char> replacement;      // "invalid.character": the first character of Data
};

// One row of CustomDictionaries, as stored: the caller strips the dots of the release and the
// ".dct" of the dictionary name.
struct CustomDictionaryRow {
  long tpid = 0;
  long standard = 0;
  std::string release;
  std::string dictionary;
};

// The open session of the partner database (CPartnerDatabase::GetSession).
class IPartnerSession {
 public:
  virtual ~IPartnerSession() = default;

  // "flags" of the partner (Partners.tpid = tpid). Empty when the query fails or finds no
  // row; the caller then treats every bit as set (-1).
  virtual std::optional<std::int32_t> GetPartnerFlags(long tpid) = 0;

  // Walks the partner's "invalid.enabled" and "invalid.character" rows of PartnerData into
  // `out` (a later row replaces an earlier one). False when the query fails; `out` is then
  // unchanged.
  virtual bool GetInvalidCharSettings(long tpid, PartnerCharSettings& out) = 0;

  // Every row of CustomDictionaries (tpid, standard, release, dictionary). False when the
  // query fails; `rows` is then empty.
  virtual bool ListCustomDictionaries(std::vector<CustomDictionaryRow>& rows) = 0;

  // The partner id of the first InterchangeIds row with this qualifier, identifier and
  // standard (the program's number: HL7, 3, is searched as 6). A non-empty group narrows the
  // rows to that functional group, "*" or an empty group. -1 when no row matches or the query
  // fails.
  virtual long FindInterchangePartner(std::string_view qualifier, std::string_view identifier,
                                      long standard, std::string_view group) = 0;
};

}  // namespace tarn
