#pragma once
// Transactions built from segment text and bound to a dictionary, for the
// segment-check and structure-validator tests.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "dictionary/edi_dictionary_binding.h"
#include "dictionary/edi_structure_validator.h"
#include "dictionary/edi_validate_context.h"
#include "dictionary/tests/dict_fixture.h"
#include "engine/edi_keys.h"
#include "engine/edi_seg.h"
#include "engine/tests/txn_fixture.h"

// One interchange in a standard, and transactions of one type inside it bound
// to a dictionary.
class CheckFixture {
 public:
  CheckFixture(int standard, char element, char component, char terminator) {
    SetSyntax(m_env, standard, element, component, terminator);
  }
  CEDIDelimiters& Delimiters() { return m_env.Delimiters(); }

  // A transaction of `type` with the segments of `text`, its definition and
  // segments bound (the installed structure check places them).
  std::unique_ptr<CEDITxn> Build(CEDIDictionary& dict, std::string_view type, std::string_view text) {
    auto txn = std::make_unique<CEDITxn>(type, &dict, &m_env.Delimiters());
    txn->SetStandard(m_env.GetStandard());
    AddSegments(*txn, text);
    BindTransactionDefinitions(*txn, 0);
    txn->ClearMessages();
    return txn;
  }

 private:
  CEDIEnv m_env;
};

// The segment at a 0-based position of a transaction.
inline CEDISeg* SegmentAt(CEDITxn& txn, int index) {
  CEDISeg* seg = txn.GetFirstSegment();
  while (seg && index-- > 0) seg = seg->GetNext();
  return seg;
}

// Message texts of a list, in order.
inline std::vector<std::string> MessageTexts(const CEDIMessageList& list) {
  std::vector<std::string> texts;
  for (CEDIParseMessage* m = list.GetFirst(); m; m = m->GetNext()) texts.push_back(m->GetText());
  return texts;
}

// The reports of a sink as "code text" lines.
inline std::vector<std::string> Reports(const CEDIRecordingValidateContext& sink) {
  std::vector<std::string> out;
  for (const auto& e : sink.Events()) {
    if (e.call == CEDIRecordingValidateContext::Call::Report) out.push_back(std::to_string(e.code) + " " + e.text);
  }
  return out;
}
