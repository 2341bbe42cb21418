/*
 * Turns a file's bytes into the view's text and back, and draws from a parsed file what the view
 * needs to know. MakeViewText and ViewTextBytes both search or insert what LineBreakText returns,
 * so they undo each other only when given the same terminator. HasParseErrors walks the parsed
 * tree from the file down to the segments and stops at the first error that counts.
 */
#include "render/text_view_text.h"

#include <algorithm>
#include <cstdio>

#include "engine/edi_delimiters.h"
#include "engine/edi_env.h"
#include "engine/edi_file.h"
#include "engine/edi_grp.h"
#include "engine/edi_messages.h"
#include "engine/edi_seg.h"
#include "engine/edi_txn.h"
#include "render/render_texts.h"

namespace tarn {
namespace {

// Errors in a list, leaving out the notes about dictionaries (none serves the version, the
// group's notes): they are about the installation, not about the text.
bool HasErrors(const CEDIMessageList& messages) {
  if (messages.GetErrorCount() == 0) return false;
  // Integer division groups the codes by hundreds: 150 / 100 is 1, so 100 to 199 are passed over.
  // The error count alone can't decide, as it may come from skipped messages only.
  for (const CEDIParseMessage* m = messages.GetFirst(); m; m = m->GetNext())
    if (!m->IsFlagged() && m->GetCode() != EDICode::kVersionUnsupported && m->GetCode() / 100 != 1) return true;
  return false;
}

// A segment's messages that are about its place in the structure (unknown, unexpected, out of
// order, missing), not about its values.
bool HasStructureErrors(const CEDISeg& segment) {
  for (const CEDIParseMessage* m = segment.Messages().GetFirst(); m; m = m->GetNext())
    if (!m->IsFlagged() && m->GetCode() / 100 == EDICode::kUnknownSegment / 100) return true;
  return false;
}

}  // namespace

bool HasParseErrors(const CEDIFile& file) {
  if (HasErrors(file.Messages())) return true;
  for (const CEDIEnv* env = file.GetFirstEnvelope(); env; env = env->GetNext()) {
    if (HasErrors(env->Messages())) return true;
    for (const CEDIGrp* grp = env->GetFirstGroup(); grp; grp = grp->GetNext()) {
      if (HasErrors(grp->Messages())) return true;
      for (const CEDITxn* txn : grp->Transactions()) {
        if (HasErrors(txn->Messages())) return true;
        // The count spares segments without errors the walk through their messages; those with
        // errors still need it, since value errors must not count.
        for (const CEDISeg* seg = txn->GetFirstSegment(); seg; seg = seg->GetNext())
          if (seg->GetErrorCount() > 0 && HasStructureErrors(*seg)) return true;
      }
    }
  }
  return false;
}

int FirstTerminator(const CEDIFile* file) {
  const CEDIEnv* env = file ? file->GetFirstEnvelope() : nullptr;
  const CEDIDelimiters* d = env ? env->GetDelimiters() : nullptr;
  // Where char is signed, a plain conversion would turn 0xff into -1, the answer for no
  // terminator, and 0x85 into -123.
  return d ? static_cast<unsigned char>(d->terminator) : -1;
}

std::string LineBreakText(unsigned char terminator) {
  char buf[16];
  if (terminator >= 33 && terminator <= 126)
    std::snprintf(buf, sizeof buf, render_text::kBreakPrintable, terminator);
  else
    std::snprintf(buf, sizeof buf, render_text::kBreakCode, static_cast<unsigned>(terminator));
  return buf;
}

std::string MakeViewText(std::string_view bytes, int terminator) {
  std::string text;
  // Without the range check 256 would be cut to 0 by the casts below and break the text at each
  // NUL.
  if (terminator < 0 || terminator > 255) {
    text.assign(bytes);
  } else {
    const char t = static_cast<char>(terminator);
    const std::string brk = LineBreakText(static_cast<unsigned char>(terminator));
    // The break text replaces the terminator (it holds it, or its code).
    const std::size_t count = static_cast<std::size_t>(std::count(bytes.begin(), bytes.end(), t));
    text.reserve(bytes.size() + count * brk.size());
    std::size_t start = 0;
    // For "A~B*1" the terminator is found at 1, "A" and the break are added, and the search
    // resumes at 2; "B*1" is left for the append after the loop.
    for (std::size_t at; (at = bytes.find(t, start)) != std::string_view::npos; start = at + 1) {
      text.append(bytes.substr(start, at - start));
      text.append(brk);
    }
    // When the last byte is a terminator, start equals the size and substr gives an empty piece.
    text.append(bytes.substr(start));
  }
  return text;
}

std::string ViewTextBytes(std::string_view text, int terminator) {
  if (terminator < 0 || terminator > 255) return std::string(text);
  const std::string brk = LineBreakText(static_cast<unsigned char>(terminator));
  std::string bytes;
  bytes.reserve(text.size());
  std::size_t start = 0;
  // The search resumes after the whole break: in "A~\n\nB~\n" it is found at 1 and copying goes on
  // at 3, so the second line feed stays as data.
  for (std::size_t at; (at = text.find(brk, start)) != std::string_view::npos; start = at + brk.size()) {
    bytes.append(text.substr(start, at - start));
    bytes.push_back(static_cast<char>(terminator));
  }
  bytes.append(text.substr(start));
  return bytes;
}

}  // namespace tarn
