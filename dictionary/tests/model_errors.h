#pragma once
// The error messages of a parsed model, for tests that compare what validation found.
#include <string>
#include <vector>

#include "dictionary/edi_group_checks.h"
#include "dictionary/edi_validate_context.h"
#include "engine/edi_env.h"
#include "engine/edi_file.h"
#include "engine/edi_grp.h"
#include "engine/edi_parse_object.h"
#include "engine/edi_seg.h"
#include "engine/edi_txn.h"

// Every error message of the model, one line each with where it is: "E1 G1 T1 S4 NM1 #301 text".
class ErrorList {
 public:
  void Add(const std::string& where, const CEDIMessageList& list) {
    for (const CEDIParseMessage* m = list.GetFirst(); m; m = m->GetNext()) {
      if (m->IsFlagged()) continue;
      m_lines.push_back(where + " #" + std::to_string(m->GetCode()) + " " + m->GetText());
    }
  }
  void Collect(const CEDIFile& file) {
    Add("file", file.Messages());
    int e = 0;
    for (const CEDIEnv* env = file.GetFirstEnvelope(); env; env = env->GetNext()) {
      const std::string envAt = "E" + std::to_string(++e);
      Add(envAt, env->Messages());
      int g = 0;
      for (const CEDIGrp* grp = env->GetFirstGroup(); grp; grp = grp->GetNext()) {
        const std::string grpAt = envAt + " G" + std::to_string(++g);
        Add(grpAt, grp->Messages());
        int t = 0;
        for (const CEDITxn* txn = grp->GetFirstTransaction(); txn; txn = CEDIGrp::NextOf(txn)) {
          const std::string txnAt = grpAt + " T" + std::to_string(++t);
          Add(txnAt, txn->Messages());
          int s = 0;
          for (const CEDISeg* seg = txn->GetFirstSegment(); seg; seg = seg->GetNext())
            Add(txnAt + " S" + std::to_string(++s) + " " + seg->GetTag(), seg->Messages());
        }
      }
    }
  }
  int Count() const { return static_cast<int>(m_lines.size()); }
  const std::vector<std::string>& Lines() const { return m_lines; }
  std::string Text() const {
    std::string text;
    for (const std::string& l : m_lines) text += "  " + l + "\n";
    return text;
  }

 private:
  std::vector<std::string> m_lines;
};

// What validating a file tells its sink, call by call with where it stood, then the rows the
// segments stand on and the errors the model holds.
inline std::string ValidationTranscript(CEDIFile& file) {
  std::string out;
  for (CEDIEnv* env = file.GetFirstEnvelope(); env; env = env->GetNext()) {
    CEDIRecordingValidateContext sink;
    ValidateInterchange(*env, sink);
    for (const auto& e : sink.Events()) {
      out += std::to_string(static_cast<int>(e.call)) + " " + e.kind + " " + std::to_string(e.code) + " " + e.text +
             " @" + std::to_string(e.segmentPosition) + "/" + std::to_string(e.elementPosition) + " " +
             e.elementRef + "\n";
    }
    for (CEDIGrp* grp = env->GetFirstGroup(); grp; grp = grp->GetNext())
      for (CEDITxn* txn : grp->Transactions())
        for (CEDISeg* seg = txn->GetFirstSegment(); seg; seg = seg->GetNext())
          out += std::to_string(seg->GetRowIndex()) + " ";
    out += "\n";
  }
  ErrorList errors;
  errors.Collect(file);
  return out + errors.Text();
}

// Forgets every transaction's memo of a clean walk, so validation walks them all; answers how
// many had one.
inline int ForgetStructureMemos(CEDIFile& file) {
  int remembered = 0;
  for (CEDIEnv* env = file.GetFirstEnvelope(); env; env = env->GetNext())
    for (CEDIGrp* grp = env->GetFirstGroup(); grp; grp = grp->GetNext())
      for (CEDITxn* txn : grp->Transactions()) {
        if (txn->GetStructureMemo() != 0) ++remembered;
        txn->SetStructureMemo(0);
      }
  return remembered;
}
