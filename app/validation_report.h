#pragma once
// The business-validation results of the Errors pane: for each transaction of the shown file
// that has a result, a title line with the result's lines below it (the service's errors, each
// linked to its segment row, or a line saying there are none), handed to the pane's sink, and
// the same lines as the HTML that follows the error report.
#include <string>

#include "app/error_report.h"

class CEDIDictionaryManager;
class CEDIParseObject;

namespace tarn {

struct Valdation;
class CValdationArray;

class CValidationReport {
 public:
  explicit CValidationReport(IErrorReportSink& sink) : sink_(sink) {}

  // The lines of one result (none for code -1).
  void AddValidationResult(const Valdation& result);
  // The lines of every result of a transaction of the object's file, in the file's order;
  // the HTML of the lines, empty when there are none. A segment, or an object without a file,
  // lists nothing. Results are found by the transactions' labels as made with `tables`.
  std::string BuildValidationReport(const CEDIDictionaryManager* tables, const CEDIParseObject* object, const CValdationArray& results);
  // The HTML of the lines added so far; empty when there are none.
  std::string Html() const;

 private:
  void Add(const ErrorLine& line);

  IErrorReportSink& sink_;
  std::string rows_;
};

}  // namespace tarn
