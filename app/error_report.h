#pragma once
// The report of an object's messages that the Errors pane shows: an HTML text (kept for
// printing) and the lines of the pane's tree, handed to a sink as they are made. The sink
// places each line under the last item at a depth (0: a new top-level line), the way the
// pane's tree grows, where a finding never counts as an item to go under: an interchange's
// findings all stand below it, and a segment's line below its transaction even after the
// transaction's own findings. A line that names an object carries that object's tree label
// and, for a segment's messages, the segment's row in its transaction.
#include <cstddef>
#include <string>
#include <vector>

class CEDIDictionaryManager;
class CEDIMessageList;
class CEDIParseObject;
class CEDISeg;
class CEDITxn;

namespace tarn {

// Images of the Errors pane's lines.
enum ErrorImage : int {
  kErrImgEnvFlagged = 0,
  kErrImgGrpFlagged = 1,
  kErrImgTxnFlagged = 2,
  kErrImgEnvError = 3,
  kErrImgGrpError = 4,
  kErrImgTxnError = 5,
  kErrImgPlain = 6,
  kErrImgError = 7,
  kErrImgFlagged = 8,
};

struct ErrorLine {
  int parentDepth = 0;     // the line goes under the last item at this depth
  std::string text;
  int image = kErrImgPlain;
  bool linked = false;     // the line names an object of the document tree
  std::string objectLabel; // that object's tree label
  const CEDIParseObject* object = nullptr;  // that object: the line links to its tree item
  int row = 0;             // segment row in its transaction
  bool header = false;     // an object's header line (its parent is expanded)
  bool finding = false;    // a message line: no line goes under it
  bool validation = false; // a line of a business-validation result (objectLabel: its label)
};

class IErrorReportSink {
 public:
  virtual ~IErrorReportSink() = default;
  virtual void AddLine(const ErrorLine& line) = 0;
  // The lines that follow, up to EndPart, are one object's part of the report: its header and
  // its own messages, and for a transaction its segments' lines too. `owner` is what the part's
  // own messages link to (null: they are not listed). A sink may keep the part rather than its
  // lines and have them made again (CErrorReport::PartLines) while the model stays as it is.
  virtual void BeginPart(const CEDIParseObject& /*object*/, const CEDIParseObject* /*owner*/) {}
  virtual void EndPart() {}
};

// Texts of the report.
inline constexpr char kNoErrorsReport[] = "No errors were found in this document";
inline constexpr char kNoErrorsLine[] = "No errors found";

// A sink that keeps no line (for a report wanted only as HTML).
class CNoErrorLines : public IErrorReportSink {
 public:
  void AddLine(const ErrorLine&) override {}
};

class CErrorReport {
 public:
  // `tables`: the title tables the transactions' labels are made with (the document's manager,
  // not owned; null: none). `html` false: only the lines are made, and Build answers whether
  // there were any.
  CErrorReport(IErrorReportSink& sink, const CEDIDictionaryManager* tables, bool html = true)
      : sink_(sink), tables_(tables), html_(html) {}

  // The HTML of an object's messages and those of everything below it (the object's own
  // messages are not listed); lines go to the sink. Empty when nothing below has messages.
  // Without HTML: "1" when anything below has messages, else empty.
  std::string Build(const CEDIParseObject* object);
  // The same lines made a part at a time (for a pane that shows the first ones at once):
  // StartLines makes the object's own line and answers whether anything below it has messages;
  // each NextLines makes the lines of its next child (an interchange of a file, a group of an
  // interchange) and answers whether children are left. In the end the sink holds what Build
  // gives it. The object must not change in between.
  bool StartLines(const CEDIParseObject* object);
  bool NextLines();
  // The lines of one part again, as the sink got them between BeginPart and EndPart (no part is
  // begun or ended for them).
  void PartLines(const CEDIParseObject& object, const CEDIParseObject* owner);
  // The whole page for a report body (with "No errors..." when the body is empty), with the
  // stylesheet of the data folder of `dictionaries` (see GetRenderDataFolder).
  static std::string Page(const CEDIDictionaryManager* dictionaries, const std::string& body,
                          const std::string& validation);

  // Running number of the headers written; never reset, so ids stay unique in a session.
  long Counter() const { return counter_; }
  void SetCounter(long counter) { counter_ = counter; }

 private:
  void Report(const CEDIParseObject& object, bool top, const CEDIParseObject* owner, std::string& html);
  // The object's header line and own messages; false when nothing below it has messages.
  bool ReportHead(const CEDIParseObject& object, bool top, const CEDIParseObject* owner, std::string& html);
  // The lines of a transaction's segments.
  void ReportSegments(const CEDITxn& txn, std::string& html);
  // The lines of one child of `object`; `afterPart` tells whether an earlier child made any.
  void ReportChild(const CEDIParseObject& object, const CEDIParseObject& child, bool& afterPart, std::string& html);
  std::string ReportSegment(const CEDISeg& segment, bool top, const CEDIParseObject* owner,
                            int row);
  // The lines go under the owner's level, or under the last item at `depth` when it is given.
  std::string Messages(const CEDIMessageList& list, const std::string& prefix,
                       const CEDIParseObject& owner, int row, int depth = 0);
  std::string Header(const char* format, bool top, const std::string& label);
  // The object's tree label, made once for the lines of one object in a row.
  const std::string& LabelOf(const CEDIParseObject& object);
  void Add(const ErrorLine& line);
  void EndPart();

  IErrorReportSink& sink_;
  const CEDIDictionaryManager* tables_;
  bool html_ = true;
  long counter_ = 0;
  const CEDIParseObject* labelOf_ = nullptr;
  std::string label_;
  long lines_ = 0;
  ErrorLine line_;
  // StartLines / NextLines: the object and its children still to report.
  const CEDIParseObject* parts_of_ = nullptr;
  std::vector<CEDIParseObject*> parts_;
  std::size_t next_part_ = 0;
  bool after_part_ = false;
  bool parts_told_ = true;  // the sink is told where parts begin and end
};

}  // namespace tarn
