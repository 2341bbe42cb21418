#include "tools/ui/split_dialog.h"

#include <atomic>
#include <cstdio>
#include <memory>

#include <wx/button.h>
#include <wx/listctrl.h>
#include <wx/msgdlg.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "common/background_job.h"
#include "common/ui/dialog_placement.h"
#include "common/ui/job_progress_dialog.h"
#include "engine/edi_env.h"
#include "engine/edi_keys.h"
#include "tools/split.h"
#include "tools/tool_texts.h"

namespace tarn::ui {
namespace {

// Splits of more files than this show a progress dialog with Cancel.
constexpr std::size_t kProgressFrom = 50;

wxString ToWx(const std::string& text) { return wxString::FromUTF8(text.data(), text.size()); }
std::string FromWx(const wxString& text) { return std::string(text.utf8_str()); }

wxString Party(const CEDIEnv& env, const char* qualKey, const char* idKey) {
  return ToWx(env.GetProperty(qualKey) + "/" + env.GetProperty(idKey));
}

// What the user is told at the end of a split: complete, cancelled (with the files that were
// written), or failed with the reason.
std::string SplitOutcome(SplitResult result, const std::string& error, std::size_t written,
                         std::size_t total) {
  if (result == SplitResult::kDone) return tooltext::kSplitComplete;
  if (result == SplitResult::kCancelled) {
    char text[160];
    std::snprintf(text, sizeof text, tooltext::kSplitCancelled, written, total);
    return text;
  }
  return std::string(tooltext::kSplitFailed) + (error.empty() ? "" : "\n" + error);
}

}  // namespace

CDlgSplitEnvelope::CDlgSplitEnvelope(wxWindow* parent, const CEDIFile& file, const CEDIEnv& env,
                                     const std::string& documentPath, Notify notify)
    : wxDialog(parent, wxID_ANY, tooltext::kSplitTitle, wxDefaultPosition, wxDefaultSize,
               wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER),
      m_file(file),
      m_env(env),
      m_notify(std::move(notify)) {
  auto* envelope = new wxStaticBoxSizer(wxVERTICAL, this, tooltext::kEnvelopeInformation);
  auto* envGrid = new wxFlexGridSizer(2, wxSize(6, 4));
  envGrid->AddGrowableCol(1, 1);
  auto addField = [](wxFlexGridSizer* grid, wxWindow* owner, const char* label, long style) {
    grid->Add(new wxStaticText(owner, wxID_ANY, label), 0, wxALIGN_CENTER_VERTICAL);
    auto* edit = new wxTextCtrl(owner, wxID_ANY, wxString(), wxDefaultPosition, wxSize(420, -1), style);
    grid->Add(edit, 1, wxEXPAND);
    return edit;
  };
  m_sender = addField(envGrid, envelope->GetStaticBox(), tooltext::kSenderLabel, wxTE_READONLY);
  m_receiver = addField(envGrid, envelope->GetStaticBox(), tooltext::kReceiverLabel, wxTE_READONLY);
  envelope->Add(envGrid, 0, wxEXPAND | wxALL, 4);

  auto* naming = new wxStaticBoxSizer(wxVERTICAL, this, tooltext::kSmartFileNaming);
  wxWindow* namingOwner = naming->GetStaticBox();
  auto* namingGrid = new wxFlexGridSizer(2, wxSize(6, 4));
  namingGrid->AddGrowableCol(1, 1);
  m_pattern = addField(namingGrid, namingOwner, tooltext::kFilePattern, 0);
  m_folder = addField(namingGrid, namingOwner, tooltext::kFolderLabel, wxTE_READONLY);
  naming->Add(namingGrid, 0, wxEXPAND | wxALL, 4);
  auto* help = new wxStaticText(namingOwner, wxID_ANY, tooltext::kTokenHelp);
  help->Wrap(500);
  naming->Add(help, 0, wxALL, 4);
  naming->Add(new wxStaticText(namingOwner, wxID_ANY, tooltext::kTimeTokenHelp), 0,
              wxLEFT | wxRIGHT | wxBOTTOM, 4);

  auto* produced = new wxStaticBoxSizer(wxVERTICAL, this, tooltext::kFilesProduced);
  m_list = new wxListCtrl(produced->GetStaticBox(), wxID_ANY, wxDefaultPosition, wxSize(-1, 160),
                          wxLC_REPORT | wxLC_NO_HEADER | wxLC_SINGLE_SEL | wxBORDER_SUNKEN);
  m_list->AppendColumn(tooltext::kFileName, wxLIST_FORMAT_LEFT, 500);
  produced->Add(m_list, 1, wxEXPAND | wxALL, 4);

  wxSizer* buttons = CreateStdDialogButtonSizer(wxOK | wxCANCEL);

  auto* top = new wxBoxSizer(wxVERTICAL);
  top->Add(envelope, 0, wxEXPAND | wxALL, 10);
  top->Add(naming, 0, wxEXPAND | wxLEFT | wxRIGHT, 10);
  top->Add(produced, 1, wxEXPAND | wxALL, 10);
  top->Add(buttons, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 10);
  SetSizerAndFit(top);

  m_list->Bind(wxEVT_SIZE, [this](wxSizeEvent& event) {
    m_list->SetColumnWidth(0, m_list->GetClientSize().x);
    event.Skip();
  });
  m_pattern->Bind(wxEVT_TEXT, [this](wxCommandEvent&) { UpdatePreview(); });

  m_receiver->ChangeValue(Party(env, EDIKey::kReceiverQual, EDIKey::kReceiverId));
  m_sender->ChangeValue(Party(env, EDIKey::kSenderQual, EDIKey::kSenderId));
  m_pattern->SetValue(ToWx(ReadSplitPattern(documentPath)));  // runs the preview
  Bind(wxEVT_BUTTON, &CDlgSplitEnvelope::OnOk, this, wxID_OK);
  // Over the middle of the window (the tree that opens it is only its left part).
  FitOnScreenOverParent(this);
  // The pattern is what the user came to change: it has the keys from the start, and only then
  // (focus given again later would select the whole pattern under the user's typing).
  m_pattern->SetFocus();
}

void CDlgSplitEnvelope::OnOk(wxCommandEvent& event) {
  // Two parts bound for one file would leave one of them: refused before anything is written.
  const std::string repeated = FirstRepeatedSplitPath(FromWx(m_folder->GetValue()), GetNames());
  if (repeated.empty()) {
    event.Skip();
    return;
  }
  char text[1200];
  std::snprintf(text, sizeof text, tooltext::kSplitNamesCollide, repeated.c_str());
  wxMessageBox(ToWx(text), tooltext::kSplitTitle, wxOK | wxICON_ERROR, this);
  m_pattern->SetFocus();
}

void CDlgSplitEnvelope::UpdatePreview() {
  const SplitPatternParts parts = SplitSplitPattern(FromWx(m_pattern->GetValue()));
  m_folder->ChangeValue(ToWx(parts.folder));
  const std::string expanded = ExpandSplitPattern(parts.name, m_env);
  int seq = 0;
  const std::vector<std::string> names = BuildTransactionNames(m_env, expanded, seq);
  m_list->Freeze();
  m_list->DeleteAllItems();
  for (std::size_t n = 0; n < names.size(); ++n) m_list->InsertItem(static_cast<long>(n), ToWx(names[n]));
  m_list->Thaw();
}

std::vector<std::string> CDlgSplitEnvelope::GetNames() const {
  std::vector<std::string> names;
  for (long row = 0; row < m_list->GetItemCount(); ++row) names.push_back(FromWx(m_list->GetItemText(row)));
  return names;
}

SplitResult CDlgSplitEnvelope::RunSplit() {
  const std::vector<std::string> names = GetNames();
  const std::string folder = FromWx(m_folder->GetValue());
  // The split reads the interchange while the window waits for it: the document cannot change
  // meanwhile (its binding finished before the command ran, and the progress dialog is modal).
  std::atomic<std::size_t> written{0};
  std::string error;
  SplitResult result = SplitResult::kCancelled;
  CBackgroundJob job([&](const JobProgress& progress, const std::atomic<bool>& cancel) {
    const auto report = [&](std::size_t done, std::size_t total) {
      written.store(done);
      if (total > 0) progress(static_cast<int>(done * 100 / total));
      return !cancel.load();
    };
    result = SplitFileByTransaction(m_file, m_env, folder, names, report, &error);
  });
  if (names.size() > kProgressFrom) {
    const std::size_t total = names.size();
    RunJobWithProgress(GetParent(), tooltext::kSplitTitle, [&written, total] {
      char text[96];
      const std::size_t next = written.load() + 1;
      std::snprintf(text, sizeof text, tooltext::kSplitting, next > total ? total : next, total);
      return wxString(text);
    }, job);
  }
  job.Wait();
  WriteSplitPattern(FromWx(m_pattern->GetValue()));
  const std::string text = SplitOutcome(result, error, written.load(), names.size());
  // A split the user cancelled is no failure: it is told with an information icon.
  const bool ok = result == SplitResult::kDone || result == SplitResult::kCancelled;
  if (m_notify)
    m_notify(text, ok);
  else
    wxMessageBox(ToWx(text), tooltext::kSplitTitle, wxOK | (ok ? wxICON_INFORMATION : wxICON_ERROR), GetParent());
  return result;
}

}  // namespace tarn::ui
