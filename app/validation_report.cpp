/*
 * Walks a file's envelopes, groups and transactions, looks up each transaction's result by its
 * label and turns it into a title line with item lines below. Add is the one way out for a line:
 * it appends an escaped table row to rows_ and passes the same line, unescaped, to the sink, so
 * the pane and the HTML list the same things in the same order. Nothing here clears rows_, so a
 * second BuildValidationReport on the same object also returns the earlier rows.
 */
#include "app/validation_report.h"


#include "common/html_text.h"
#include "document/business_validation.h"
#include "document/edi_nodes.h"
#include "engine/edi_env.h"
#include "engine/edi_file.h"
#include "engine/edi_grp.h"
#include "engine/edi_txn.h"
#include "net/validation_texts.h"
#include "net/xml_query.h"

namespace tarn {
namespace {

// Both percent signs stand in the page as they are.
constexpr char kTableStart[] = "<table border=0 width=100%%>";
constexpr char kTableEnd[] = "</table>";
constexpr char kTitleRow[] = "<tr><td colspan=4>";
constexpr char kItemRow[] = "<tr><td colspan=4>&nbsp;&nbsp;&nbsp;&bull;&nbsp;";
constexpr char kRowEnd[] = "</td></tr>";

// The file an object belongs to; null for a segment or an object outside a file.
const CEDIFile* FileAbove(const CEDIParseObject* object) {
  // Four looks are enough for a transaction: itself, its group, its envelope, then the file.
  for (int up = 0; object && up < 4; ++up) {
    if (object->GetKind() == CEDINodeKind::Segment) return nullptr;
    if (object->GetKind() == CEDINodeKind::File) return static_cast<const CEDIFile*>(object);
    object = object->GetParent();
  }
  return nullptr;
}

}  // namespace

void CValidationReport::Add(const ErrorLine& line) {
  rows_ += line.parentDepth == 0 ? kTitleRow : kItemRow;
  rows_ += EscapeHtml(line.text);
  rows_ += kRowEnd;
  sink_.AddLine(line);
}

void CValidationReport::AddValidationResult(const Valdation& result) {
  if (result.code == kValidationCodeFault) return;
  ErrorLine title;
  title.parentDepth = 0;
  title.text = validation_text::kResultTitle;
  // The title text must keep its "%s": without it find gives npos and replace throws.
  title.text.replace(title.text.find("%s"), 2, result.label);
  if (!result.partner.empty()) title.text += validation_text::kResultPartner + result.partner;
  title.image = kErrImgTxnFlagged;
  title.validation = true;
  title.objectLabel = result.label;
  Add(title);

  CXMLQuery query;
  query.xml = result.content;
  query.SetQuery("/ValidateEDIResult/ErrorList/Error");
  const int n = query.RunQuery() == 0 ? query.NodeCount() : 0;
  ErrorLine item;
  item.parentDepth = 1;
  item.validation = true;
  item.objectLabel = result.label;
  if (n > 0 && result.code != kValidationCodeNoRules) {
    for (int i = 1; i <= n; ++i) {
      // The item is reused for all errors, so the text of the previous one must not survive a
      // query that fails.
      item.text.clear();
      query.SetQuery("/ValidateEDIResult/ErrorList/Error[@index=\"%d\"]/ErrorText", i);
      if (query.RunQuery() == 0) query.GetNodeText(item.text, "#text");
      long row = 0;
      query.SetQuery("/ValidateEDIResult/ErrorList/Error[@index=\"%d\"]/DisplayHelpData/SegmentIndex", i);
      if (query.RunQuery() == 0) query.GetNodeLong(row, "#text");
      item.image = kErrImgError;
      item.linked = true;
      // SegmentIndex counts from 1 and rows from 0: index 5 links to row 4. When the query finds
      // no index, row stays 0 and the line gets -1.
      item.row = static_cast<int>(row) - 1;
      Add(item);
    }
    return;
  }
  // Errors can be left here only with the no-rules code, so a count above 0 selects the no-rules
  // text.
  item.text = n > 0 ? validation_text::kResultNoRules : validation_text::kResultNoErrors;
  item.image = kErrImgFlagged;
  Add(item);
}

std::string CValidationReport::BuildValidationReport(const CEDIDictionaryManager* tables, const CEDIParseObject* object,
                                                     const CValdationArray& results) {
  const CEDIFile* file = results.Size() > 0 ? FileAbove(object) : nullptr;
  if (file) {
    for (const CEDIEnv* env = file->GetFirstEnvelope(); env; env = env->GetNext())
      for (const CEDIGrp* grp = env->GetFirstGroup(); grp; grp = grp->GetNext())
        for (const CEDITxn* txn : grp->Transactions())
          if (const Valdation* result = results.Find(NodeLabel(tables, *txn))) AddValidationResult(*result);
  }
  return Html();
}

std::string CValidationReport::Html() const {
  return rows_.empty() ? std::string() : kTableStart + rows_ + kTableEnd;
}

}  // namespace tarn
