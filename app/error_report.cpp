#include "app/error_report.h"

#include "common/html_text.h"

#include <cstdio>

#include "document/edi_nodes.h"
#include "engine/edi_parse_object.h"
#include "engine/edi_seg.h"
#include "engine/edi_txn.h"
#include "render/script_renderer.h"

namespace tarn {

namespace {

constexpr char kTableTop[] = "<table border=0 width=100%>";
// The headers' pictures travel inside the page (a printed or saved report needs no file beside
// it): small drawings of an envelope, a group of pages and a page. No percent sign: the headers
// are formats.
#define TARN_REPORT_PICTURE(shape)                                                          \
  "src=\"data:image/svg+xml;utf8,<svg xmlns='http://www.w3.org/2000/svg' width='16' "       \
  "height='16' viewBox='0 0 16 16'>" shape "</svg>\""
#define TARN_ENVELOPE_PICTURE                                                              \
  TARN_REPORT_PICTURE("<rect x='1.5' y='3.5' width='13' height='9' fill='khaki' stroke='saddlebrown'/>" \
                      "<path d='M2 4l6 5 6-5' fill='none' stroke='saddlebrown'/>")
#define TARN_GROUP_PICTURE                                                                 \
  TARN_REPORT_PICTURE("<rect x='4.5' y='1.5' width='9' height='11' fill='lightsteelblue' stroke='navy'/>" \
                      "<rect x='2.5' y='3.5' width='9' height='11' fill='white' stroke='navy'/>")
#define TARN_TXN_PICTURE                                                                   \
  TARN_REPORT_PICTURE("<rect x='3.5' y='1.5' width='9' height='13' fill='white' stroke='darkgreen'/>" \
                      "<path d='M5 5h5M5 8h5M5 11h5' stroke='darkgreen'/>")
// A header at top level opens the report's table first.
constexpr char kEnvInner[] =
    "<TR><TD colspan=4><IMG border=0 " TARN_ENVELOPE_PICTURE " "
    "onclick=\"javascript:Toggle(%ld)\"/>&nbsp;<b>At envelope ";
constexpr char kEnvPrefix[] = "<TR><TD colspan=4>";
constexpr char kGrpInner[] =
    "<TR><TD>&nbsp;</TD><TD colspan=3><IMG border=0 " TARN_GROUP_PICTURE " "
    "onclick=\"javascript:Toggle(%ld)\"/>&nbsp;<b>At group ";
constexpr char kGrpPrefix[] = "<TR><TD>&nbsp;</TD><TD colspan=3>";
constexpr char kTxnInner[] =
    "<TR><TD>&nbsp;</TD><TD>&nbsp;</TD><TD colspan=2><IMG border=0 "
    "" TARN_TXN_PICTURE " onclick=\"javascript:Toggle(%ld)\"/>&nbsp;<b>At message ";
constexpr char kTxnPrefix[] = "<TR><TD>&nbsp;</TD><TD>&nbsp;</TD><TD colspan=2>";
// The segment header at top level is written as it stands, both percent signs included.
constexpr char kSegTop[] = "<table border=0 width=100%%><TR><TD><b>In segment ";
constexpr char kSegInner[] = "<TR><TD>&nbsp;</TD><TD>&nbsp;</TD><TD>&nbsp;</TD><TD><b>In segment ";
constexpr char kSegTopPrefix[] = "<TR><TD>";
constexpr char kSegInnerPrefix[] = "<TR><TD>&nbsp;</TD><TD>&nbsp;</TD><TD>&nbsp;</TD><TD>";
constexpr char kHeaderEnd[] = ":</b></TD></TR>";
constexpr char kBullet[] = "&nbsp;&nbsp;&nbsp;&bull;&nbsp;";

constexpr char kToggleScript[] =
    "<script language=\"javascript\">\nfunction Toggle(varID) {\n\tvar "
    "varDIV=document.getElementById(varID)\n\tvar oldDisplay = \"\";\n\n\tif (varDIV == "
    "null)\n\t\treturn;\n\n\tif (varDIV.style.display) \n\t\toldDisplay = "
    "varDIV.style.display;\n\telse //assume it was visible if there was no style\n\t\toldDisplay "
    "= \"block\";\n\n\t//toggle display\n\tif (oldDisplay == \"block\")\n\t\tvarDIV.style.display "
    "= \"none\";\n\telse\n\t\tvarDIV.style.display = \"block\"; \n}\n</script>\n";
constexpr char kStyleBlock[] =
    "<STYLE>BODY{font-family:sans-serif;font-size:10pt}TD{font-size:10pt}</STYLE>";

// Message texts and labels carry bytes from the file: written as text, never as markup.
std::string Html(const std::string& text) { return EscapeHtml(text); }

int HeaderImage(const CEDIParseObject& object, int flaggedImage, int errorImage) {
  return object.GetErrorCount() > 0 ? errorImage : flaggedImage;
}

// The tree depth under which an owner's message lines go.
int MessageDepth(const CEDIParseObject& owner) {
  switch (owner.GetKind()) {
    case CEDINodeKind::Interchange: return 1;
    case CEDINodeKind::Group: return 2;
    default: return 3;
  }
}

}  // namespace

void CErrorReport::Add(const ErrorLine& line) {
  ++lines_;
  sink_.AddLine(line);
}

void CErrorReport::EndPart() {
  if (parts_told_) sink_.EndPart();
}

const std::string& CErrorReport::LabelOf(const CEDIParseObject& object) {
  if (labelOf_ != &object) {
    label_ = NodeLabel(tables_, object);
    labelOf_ = &object;
  }
  return label_;
}

std::string CErrorReport::Header(const char* format, bool top, const std::string& label) {
  ++counter_;
  if (!html_) return {};
  char buf[1024];
  std::snprintf(buf, sizeof buf, format, counter_);
  return (top ? kTableTop : "") + (buf + Html(label)) + kHeaderEnd;
}

std::string CErrorReport::Messages(const CEDIMessageList& list, const std::string& prefix,
                                   const CEDIParseObject& owner, int row, int depth) {
  std::string html;
  const CEDIParseMessage* first = list.GetFirst();
  if (!first) return html;
  const bool linked = owner.GetKind() != CEDINodeKind::File;
  // One line object for all: its texts keep their room from line to line.
  ErrorLine& line = line_;
  line = ErrorLine();
  line.parentDepth = depth > 0 ? depth : MessageDepth(owner);
  line.finding = true;
  if (linked) {
    line.linked = true;
    line.objectLabel = LabelOf(owner);
    line.object = &owner;
    line.row = owner.GetKind() == CEDINodeKind::Transaction ? row : 0;
  }
  for (const CEDIParseMessage* m = first; m; m = m->GetNext()) {
    if (html_) {
      html += prefix;
      html += kBullet;
      if (m->IsFlagged()) html += "<font color=\"grey\">";
      html += Html(m->GetText());
      if (m->IsFlagged()) html += "</font>";
      html += "</TD></TR>";
    }
    line.text = m->GetText();
    line.image = m->IsFlagged() ? kErrImgFlagged : kErrImgError;
    Add(line);
  }
  return html;
}

std::string CErrorReport::Build(const CEDIParseObject* object) {
  std::string html;
  labelOf_ = nullptr;
  lines_ = 0;
  if (object) Report(*object, true, nullptr, html);
  // The lines alone: the answer says whether there were any.
  if (!html_) html = lines_ > 0 ? "1" : "";
  return html;
}

// Appends to `html`: every level writes into the one text, so no part is copied upwards.
void CErrorReport::Report(const CEDIParseObject& object, bool top, const CEDIParseObject* owner,
                          std::string& html) {
  if (!ReportHead(object, top, owner, html)) return;
  if (object.GetKind() == CEDINodeKind::Transaction) {
    ReportSegments(static_cast<const CEDITxn&>(object), html);
    EndPart();
  } else {
    EndPart();
    bool afterPart = false;
    for (CEDIParseObject* child : ChildNodes(object)) ReportChild(object, *child, afterPart, html);
  }
  if (top && html_) html += "</TABLE>";
}

void CErrorReport::ReportSegments(const CEDITxn& txn, std::string& html) {
  // Rows are counted on the way: a transaction with many bad segments stays linear.
  int row = 0;
  for (const CEDISeg* s = txn.GetFirstSegment(); s; s = s->GetNext(), ++row)
    if (s->Messages().GetErrorCount() > 0 || s->Messages().GetFlaggedCount() > 0)
      html += ReportSegment(*s, false, &txn, row);
}

void CErrorReport::ReportChild(const CEDIParseObject& object, const CEDIParseObject& child, bool& afterPart,
                               std::string& html) {
  // A file's interchanges report with the file as owner, the rest with themselves (a group's
  // lines link to the group) or their group.
  const CEDIParseObject* childOwner = &object;
  if (object.GetKind() == CEDINodeKind::Interchange) childOwner = &child;
  const size_t at = html.size();
  Report(child, false, childOwner, html);
  if (html.size() == at) return;
  if (object.GetKind() == CEDINodeKind::Group && afterPart) html.insert(at, "<BR/>");
  afterPart = true;
}

bool CErrorReport::ReportHead(const CEDIParseObject& object, bool top, const CEDIParseObject* owner,
                              std::string& html) {
  if (!HasMessagesBelow(object, true)) return false;
  std::string prefix;
  ErrorLine header;
  header.header = true;
  switch (object.GetKind()) {
    case CEDINodeKind::File:
      ++counter_;
      if (html_) html += kTableTop;
      header.text = "File";
      header.image = kErrImgPlain;
      break;
    case CEDINodeKind::Interchange:
      html += Header(kEnvInner, top, LabelOf(object));
      prefix = kEnvPrefix;
      header.text = "At envelope " + LabelOf(object);
      header.image = HeaderImage(object, kErrImgEnvFlagged, kErrImgEnvError);
      break;
    case CEDINodeKind::Group:
      html += Header(kGrpInner, top, LabelOf(object));
      prefix = kGrpPrefix;
      header.parentDepth = 1;
      header.text = "At group " + LabelOf(object);
      header.image = HeaderImage(object, kErrImgGrpFlagged, kErrImgGrpError);
      break;
    case CEDINodeKind::Transaction:
      html += Header(kTxnInner, top, LabelOf(object));
      prefix = kTxnPrefix;
      header.parentDepth = 2;
      header.text = "At message " + LabelOf(object);
      header.image = HeaderImage(object, kErrImgTxnFlagged, kErrImgTxnError);
      break;
    case CEDINodeKind::Segment: return false;
  }
  if (object.GetKind() != CEDINodeKind::File) {
    header.linked = true;
    header.objectLabel = LabelOf(object);
    header.object = &object;
  }
  if (parts_told_) sink_.BeginPart(object, owner);
  Add(header);
  if (owner) html += Messages(object.Messages(), prefix, *owner, 0);
  // The file's own findings (text that is no EDI, a start that could not be read, an envelope cut
  // off, the mailbag's records) stand under its line: the open showed them in its summary.
  if (object.GetKind() == CEDINodeKind::File) html += Messages(object.Messages(), kEnvPrefix, object, 0, 1);
  return true;
}

bool CErrorReport::StartLines(const CEDIParseObject* object) {
  labelOf_ = nullptr;
  lines_ = 0;
  parts_of_ = nullptr;
  parts_.clear();
  next_part_ = 0;
  after_part_ = false;
  std::string html;
  if (!object || !ReportHead(*object, true, nullptr, html)) return false;
  if (object->GetKind() == CEDINodeKind::Transaction) {
    ReportSegments(static_cast<const CEDITxn&>(*object), html);  // a transaction comes whole
    EndPart();
    return true;
  }
  EndPart();
  parts_of_ = object;
  parts_ = ChildNodes(*object);
  return true;
}

bool CErrorReport::NextLines() {
  if (parts_of_ && next_part_ < parts_.size()) {
    std::string html;
    ReportChild(*parts_of_, *parts_[next_part_++], after_part_, html);
  }
  return parts_of_ && next_part_ < parts_.size();
}

void CErrorReport::PartLines(const CEDIParseObject& object, const CEDIParseObject* owner) {
  const bool html = html_;
  html_ = false;
  parts_told_ = false;
  labelOf_ = nullptr;
  std::string none;
  // A part's header says nothing of `top` without HTML: the lines are those of any place.
  if (ReportHead(object, false, owner, none) && object.GetKind() == CEDINodeKind::Transaction)
    ReportSegments(static_cast<const CEDITxn&>(object), none);
  parts_told_ = true;
  html_ = html;
}

std::string CErrorReport::ReportSegment(const CEDISeg& segment, bool top,
                                        const CEDIParseObject* owner, int segmentRow) {
  const std::string key = SegmentKey(segment);
  std::string html;
  if (html_) html = (top ? kSegTop : kSegInner) + Html(key) + kHeaderEnd;
  ErrorLine header;
  header.header = true;
  header.parentDepth = 3;
  header.text = "In segment " + key;
  header.image = kErrImgPlain;
  int row = 0;
  if (owner && owner->GetKind() == CEDINodeKind::Transaction) {
    row = segmentRow;
    header.linked = true;
    header.objectLabel = LabelOf(*owner);
    header.object = owner;
    header.row = row;
  }
  Add(header);
  if (owner) html += Messages(segment.Messages(), top ? kSegTopPrefix : kSegInnerPrefix, *owner, row);
  if (top && html_) html += "</TABLE>";
  return html;
}

std::string CErrorReport::Page(const CEDIDictionaryManager* dictionaries, const std::string& body,
                               const std::string& validation) {
  std::string page = "<HTML>";
  // The user's forms stylesheet; the built-in look when none is installed.
  const std::string style = StyleBlockText(dictionaries);
  page += style.empty() ? std::string(kStyleBlock) : style;
  page += kToggleScript;
  page += "<BODY>";
  page += body;
  if (!validation.empty()) page += "<br/>" + validation;
  page += "</BODY></HTML>";
  return page;
}

}  // namespace tarn
