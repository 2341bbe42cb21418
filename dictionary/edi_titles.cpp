#include "dictionary/edi_titles.h"

#include <initializer_list>
#include <string_view>
#include <vector>

#include "dictionary/edi_dictionary_manager.h"
#include "engine/edi_keys.h"
#include "engine/edi_messages.h"
#include "engine/edi_search.h"
#include "engine/edi_seg.h"
#include "engine/edi_standard.h"
#include "engine/edi_txn.h"

namespace {

// The element number a subtype table names ("2" of "X12.BEG"); -1 when it holds anything but
// one to nine decimal digits.
int ReadNumber(std::string_view digits) {
  if (digits.empty() || digits.size() > 9) return -1;
  int n = 0;
  for (char c : digits) {
    if (c < '0' || c > '9') return -1;
    n = n * 10 + (c - '0');
  }
  return n;
}

// Fills each "%s" of a message text with the next value, in order.
std::string FillText(std::string_view format, std::initializer_list<std::string_view> values) {
  std::string out;
  auto next = values.begin();
  for (std::size_t i = 0; i < format.size(); ++i) {
    if (format[i] == '%' && i + 1 < format.size() && format[i + 1] == 's') {
      if (next != values.end()) out.append(*next++);
      ++i;
    } else {
      out += format[i];
    }
  }
  return out;
}

}  // namespace

void BuildTransactionTitle(const CEDIDictionaryManager* tables, const CEDITxn& txn, std::string& title,
                           std::string& subtype, const char* specification) {
  CEDISeg* body = txn.GetFirstBodySegment();
  if (!body) return;
  const int standard = txn.GetStandard();
  const std::string prefix = TitleTablePrefix(standard);
  const std::string& type = txn.GetProperty(EDIKey::kTxn);

  if (tables) {
    const int n = ReadNumber(tables->GetSubtype(prefix + body->GetTag()));
    if (n >= 1 && body->GetElementCount() >= n) subtype = body->GetElement(n - 1);
  }

  std::vector<std::string> specs;
  if (specification) {
    specs.emplace_back(specification);
  } else if (tables) {
    for (const std::string& found :
         {tables->GetCustomReferenceLocations(prefix + type), tables->GetStandardReferenceLocations(prefix + type)}) {
      if (!found.empty()) specs.push_back(found);
    }
  }
  if (specs.empty() && standard == EDIStandard::EDIFACT) specs.emplace_back("BGM02");
  if (specs.empty()) return;

  if (standard == EDIStandard::X12 && type == "856") {
    CEDISeg* prf = txn.FindSegmentWhere("PRF", {"1"}, "", 0, "");
    if (prf && prf->GetElementCount() >= 5) {
      title = FillText(EDIText::kShipmentTitle, {prf->GetElement(5), prf->GetElement(1), body->GetElement(1)});
      return;
    }
  }
  for (const std::string& spec : specs) {
    std::string value;
    if (txn.EvaluateReference(spec, value)) {
      title = std::move(value);
      return;
    }
  }
}
