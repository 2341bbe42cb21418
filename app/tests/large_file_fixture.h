#pragma once
// A file large enough that the window leaves the binding of its smaller interchanges for after
// its tree is shown, for the tests of that.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "dictionary/edi_bound_definitions.h"
#include "document/doc_engine.h"
#include "engine/edi_env.h"
#include "engine/edi_file.h"
#include "engine/edi_grp.h"
#include "engine/edi_txn.h"

namespace tarn::testing {

// One X12 interchange of `orders` purchase orders of `version`; every `badEvery`-th order
// carries a segment its transaction set does not know (a finding of binding's placement).
inline std::string Interchange(int number, int orders, const char* version, int badEvery) {
  char line[200];
  std::snprintf(line, sizeof line,
                "ISA*00*          *00*          *ZZ*SENDER         *ZZ*RECEIVER       *261214*0500*U*00401*%09d*0*P*>~\n"
                "GS*PO*SENDER*RECEIVER*20261214*0500*%d*X*%s~\n",
                number, number, version);
  std::string text = line;
  for (int t = 1; t <= orders; ++t) {
    const bool bad = badEvery > 0 && t % badEvery == 0;
    std::snprintf(line, sizeof line, "ST*850*%04d~\nBEG*00*SA*PO%06d**20261214~\n%sPO1*1*2*EA*3.5**VP*ITEM%d~\nSE*%d*%04d~\n",
                  t, t, bad ? "ZZZ*1~\n" : "", t, bad ? 5 : 4, t);
    text += line;
  }
  std::snprintf(line, sizeof line, "GE*%d*%d~\nIEA*1*%09d~\n", orders, number, number);
  return text + line;
}

// A file of more than 5,000 transactions: 1 (2,000 orders, findings) and 3 (100 orders) wait
// for their binding, 2 (2,001 orders) is too large to wait, 4 (1,000 orders) has a version
// without a dictionary.
inline std::string LargeFile() {
  return Interchange(1, 2000, "004010", 500) + Interchange(2, 2001, "004010", 1000) + Interchange(3, 100, "004010", 50) +
         Interchange(4, 1000, "009990", 0);
}

// Whether an interchange's binding is done: its first transaction has its definition.
inline bool Bound(const CEDIEnv& env) {
  const CEDITxn* txn = env.GetFirstGroup() ? env.GetFirstGroup()->GetFirstTransaction() : nullptr;
  return txn && DefinitionOf(*txn) != nullptr;
}

// The findings an interchange's transactions hold.
inline int Findings(const CEDIEnv& env) {
  int count = 0;
  for (const CEDIGrp* g = env.GetFirstGroup(); g; g = g->GetNext())
    for (const CEDITxn* t = g->GetFirstTransaction(); t; t = CEDIGrp::NextOf(t)) count += t->GetErrorCount();
  return count;
}

// The model as the engine writes it and its XML export with every finding, for comparing a file
// bound in steps with the same file bound at once.
inline std::string ModelText(CEDIFile& file) {
  std::string text;
  WriteModelBytes(file, text);
  text += "\n----\n";
  EXPECT_TRUE(ExportModelXml(file, text));
  return text;
}

}  // namespace tarn::testing
