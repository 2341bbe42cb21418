#pragma once
// "Report": the user picks the layout (tab-separated columns or hierarchical) and the fields of
// interchanges, groups and transactions. OK and Cancel both keep the choices; after OK the
// caller writes the text report into the temporary folder and opens it (WriteAndOpen).
#include <atomic>
#include <ctime>
#include <functional>
#include <string>

#include <wx/dialog.h>

#include "tools/report.h"

class CEDIDictionaryManager;
class CEDIFile;
class wxCheckBox;
class wxRadioButton;
class wxStaticBox;

namespace tarn::ui {

class CDlgReport : public wxDialog {
 public:
  // Opens a written report (default: the desktop's handler for the file).
  using OpenReport = std::function<void(const std::string& path)>;
  // Writes the report as WriteReport (tools/report.h) does, on the job's thread; tests hand in
  // one that holds the job back a while.
  using Writer = std::function<ReportOutcome(const CEDIFile& file, const ReportOptions& options, std::time_t now,
                                             std::string& path, std::string& error, const JobProgress& progress,
                                             const std::atomic<bool>& cancel)>;

  // `tables`: the document's manager (not owned; null: none), see ReportOptions.
  CDlgReport(wxWindow* parent, const CEDIFile& file, const CEDIDictionaryManager* tables, OpenReport open = {});

  wxRadioButton* GetColumns() const { return m_columns; }
  wxRadioButton* GetHierarchical() const { return m_hierarchical; }
  // The check box of a field: set 0 interchange, 1 group, 2 transaction; `bit` its flag bit.
  wxCheckBox* GetBox(int set, unsigned bit) const;
  bool TransferDataToWindow() override;
  // Takes the controls' choices and stores them (OK and Cancel both do).
  bool TransferDataFromWindow() override;
  // The work after OK: writes the report of the choices on a worker thread (behind a progress
  // dialog with Cancel when it takes a while) and opens it; false (with a message) when it
  // could not be written. A report cancelled by the user leaves no file, opens nothing and
  // answers true.
  bool WriteAndOpen();
  // The last report written (empty after a cancelled one).
  const std::string& GetReportPath() const { return m_path; }
  void SetWriter(Writer writer) { m_writer = std::move(writer); }

 private:
  void ApplyLayout();

  struct Field {
    int set;
    unsigned bit;
    wxCheckBox* box;
  };
  const CEDIFile& m_file;
  const CEDIDictionaryManager* m_tables;
  OpenReport m_open;
  Writer m_writer;
  ReportOptions m_options;
  wxRadioButton* m_columns = nullptr;
  wxRadioButton* m_hierarchical = nullptr;
  wxStaticBox* m_groupFrame = nullptr;
  wxStaticBox* m_documentFrame = nullptr;
  std::vector<Field> m_fields;
  std::string m_path;
};

}  // namespace tarn::ui
