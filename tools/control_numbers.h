#pragma once
// Per-partner control numbers: the next interchange, group and transaction control numbers that
// new envelopes, groups and transactions of a trading partner should carry. One text value per
// partner in the "ControlNrs" key of the application key: named "<qualifier>,<identifier>"
// (matched without regard to case), holding "<interchange>,<group>,<transaction>" for the
// Sequence method or the empty text for the Timer method.
//
// The key lives in the machine-wide hive; a user who cannot write that hive keeps the numbers in
// the per-user hive instead. Every hand-out is one read-advance-write of the value under an
// exclusive lock beside the hive file, so two programs never draw the same number.
#include <map>
#include <string>
#include <string_view>

#include "common/registry_store.h"

namespace tarn {

// The three fields of a Sequence entry, in their order.
enum class ControlLevel { Interchange = 0, Group = 1, Transaction = 2 };

// "<qualifier>,<identifier>": the value name of a partner.
std::string ControlNrsValueName(std::string_view qualifier, std::string_view identifier);

// The hive the store uses: HKEY_LOCAL_MACHINE when this user can write it, else HKEY_CURRENT_USER.
reg::HKEY ControlNrsRoot();

// Advances one field of a Sequence entry's data: `field` gets the old field text and `data` the
// data with the field replaced by atoi(field) + 1, zero-filled to the old field's width. False
// (both left alone) when the data has no such field: empty data, or a comma missing.
bool AdvanceControlField(std::string& data, ControlLevel level, std::string& field);

// The partner's next number of a level, advancing the stored one; the empty text when the store
// cannot be opened, the partner has no entry, uses the Timer method, its data lacks the field,
// or the advanced number could not be stored (a number that was not stored is never handed out,
// so no other program can draw it again).
std::string GetNextInterchangeControlNr(std::string_view qualifier, std::string_view identifier);
std::string GetNextGroupControlNr(std::string_view qualifier, std::string_view identifier);
std::string GetNextTransactionControlNr(std::string_view qualifier, std::string_view identifier);
std::string GetNextControlNr(ControlLevel level, std::string_view qualifier, std::string_view identifier);
// Whether the partner has a Sequence entry (non-empty data); read without the lock, nothing
// drawn. A caller that draws many numbers asks this once and leaves partners without one alone.
bool HasSequenceControlNrs(std::string_view qualifier, std::string_view identifier);

// ---- The entries, for the Manage Control Numbers dialog ----

// Every entry of the store: value name -> data. Empty when the key cannot be opened.
std::map<std::string, std::string> ReadControlNrs();
// Stores (replacing) one entry; false when it could not be written.
bool WriteControlNr(std::string_view name, std::string_view data);
// Deletes one entry; true when it is gone (also when it was never stored).
bool DeleteControlNr(std::string_view name);

// The three columns of an entry's data: its comma-separated tokens with empty tokens skipped
// (a Timer entry gives three empty texts).
struct ControlColumns {
  std::string interchange;
  std::string group;
  std::string transaction;
};
ControlColumns SplitControlColumns(std::string_view data);
// "%d,%d,%d" of the three numbers, each read as atoi reads it (0 when no digits lead).
std::string FormatSequenceData(std::string_view interchange, std::string_view group,
                               std::string_view transaction);
// atoi's reading of a text, printed "%d".
std::string NormalizeControlNumber(std::string_view text);
// Splits a value name at its first comma; without a comma the qualifier is empty.
void SplitControlNrsName(std::string_view name, std::string& qualifier, std::string& identifier);

namespace controlnrs::seam {
// Decides the store's hive as if the machine hive were writable (1) or not (0); -1 (the default)
// looks at the hive file. Lets tests reach the per-user store when they run as root.
void SetMachineWritable(int writable);
}  // namespace controlnrs::seam

}  // namespace tarn
