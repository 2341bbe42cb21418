/*
 * Derives a transaction's subtype and title by looking up positions and reference locations under
 * a key made of the standard's prefix plus a tag or type. The subtype is settled first, so it
 * survives the later returns that leave the title alone.
 */
#include "dictionary/edi_titles.h"

#include <string_view>
#include <vector>

#include "dictionary/edi_dictionary_manager.h"
#include "engine/edi_keys.h"
#include "engine/edi_messages.h"
#include "engine/edi_search.h"
#include "engine/edi_seg.h"
#include "engine/edi_standard.h"
#include "engine/edi_txn.h"

void BuildTransactionTitle(const CEDIDictionaryManager* tables, const CEDITxn& txn, std::string& title,
                           std::string& subtype, const char* specification) {
  CEDISeg* body = txn.GetFirstBodySegment();
  if (!body) return;
  const int standard = txn.GetStandard();
  const std::string prefix = TitleTablePrefix(standard);
  const std::string& type = txn.GetProperty(EDIKey::kTxn);

  if (tables) {
    // The number is a 1-based element position: 3 reads GetElement(2), and only if the segment has
    // at least three elements.
    const int n = ReadSearchNumber(tables->GetSubtype(prefix + body->GetTag()));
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
  // The default depends on an empty list, so a listed location that fails to evaluate does not
  // fall back to it.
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
    // A fresh local per attempt keeps a failed evaluation from altering the caller's title.
    std::string value;
    if (txn.EvaluateReference(spec, value)) {
      title = std::move(value);
      return;
    }
  }
}
