#pragma once
// Transactions built from small EDI texts for the transaction and group tests.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "dictionary/edi_dictionary.h"
#include "dictionary/edi_dictionary_manager.h"
#include "dictionary/edi_validate_context.h"
#include "engine/edi_env.h"
#include "engine/edi_grp.h"
#include "engine/edi_txn.h"
#include "test_util.h"
#include "tarnix_build_dirs.h"

// An interchange (delimiters and segment pool) in a standard with the given
// element, component and terminator characters.
inline void SetSyntax(CEDIEnv& env, int standard, char element, char component, char terminator) {
  env.SetStandard(standard);
  CEDIDelimiters& d = env.Delimiters();
  d.element = element;
  d.component = component;
  d.terminator = terminator;
  d.trailing = 0;
}

// Appends the segments of a text ("ST*850*1~BEG*00~") to a transaction.
inline void AddSegments(CEDITxn& txn, std::string_view text) {
  CEDIDelimiters& d = *txn.GetDelimiters();
  std::size_t pos = 0;
  while (pos < text.size()) {
    std::size_t end = text.find(d.terminator, pos);
    if (end == std::string_view::npos) end = text.size();
    std::string_view one = text.substr(pos, end - pos);
    std::size_t sep = one.find(d.element);
    std::string_view tag = one.substr(0, sep);
    CEDISeg* seg = txn.NewSegment(tag);
    ASSERT_NE(seg, nullptr);
    if (sep != std::string_view::npos) {
      std::string rest(one.substr(sep + 1));
      rest += d.terminator;
      ReadSegment(*seg, rest, d);
    }
    txn.AppendSegment(seg);
    pos = end + 1;
  }
}

// What an object (transaction or group) writes.
template <class T>
std::string WriteOut(T& object) {
  std::string out;
  CFileStream stream;
  stream.OpenMemoryOutput(out);
  object.Write(stream);
  return out;
}
inline std::string WriteTxn(CEDITxn& txn) { return WriteOut(txn); }
inline std::string WriteGrp(CEDIGrp& grp) { return WriteOut(grp); }

inline std::unique_ptr<CEDIDictionary> LoadTestDictionary(const std::string& name) {
  auto dict = std::make_unique<CEDIDictionary>();
  // (the path built in place: GCC -O1 sees a false bound in a sum of temporaries for some folders' lengths)
  std::string path(TARNIX_BUILD_DICTIONARY_DIR);
  path += '/';
  path += name;
  EXPECT_TRUE(dict->ReadFile(path)) << dict->GetLoadError();
  return dict;
}

// A dictionary manager over the dictionaries the build compiles: it finds them by the version
// names the tests' groups and transactions carry ("4010", "D96A").
inline std::unique_ptr<CEDIDictionaryManager> TestDictionaryManager() {
  auto manager = std::make_unique<CEDIDictionaryManager>();
  manager->SetDataPath(TARNIX_BUILD_DICTIONARY_DIR);
  return manager;
}

// The codes a sink received, in order.
inline std::vector<int> ReportedCodes(const CEDIRecordingValidateContext& sink) {
  std::vector<int> codes;
  for (const auto& e : sink.Events()) {
    if (e.call == CEDIRecordingValidateContext::Call::Report) codes.push_back(e.code);
  }
  return codes;
}

// The codes a sink received for the kinds given ('G', 'T': the group's and the transactions'
// own checks, without what the structure walk found in segments and elements), in order.
inline std::vector<int> ReportedCodes(const CEDIRecordingValidateContext& sink, std::string_view kinds) {
  std::vector<int> codes;
  for (const auto& e : sink.Events()) {
    if (e.call == CEDIRecordingValidateContext::Call::Report && kinds.find(e.kind) != std::string_view::npos)
      codes.push_back(e.code);
  }
  return codes;
}

// Codes of an object's own messages, in order.
inline std::vector<int> MessageCodes(const CEDIMessageList& list) {
  std::vector<int> codes;
  for (CEDIParseMessage* m = list.GetFirst(); m; m = m->GetNext()) codes.push_back(m->GetCode());
  return codes;
}
