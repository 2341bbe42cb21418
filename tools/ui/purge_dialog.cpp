/*
 * Shows a file's interchanges as rows and removes from the file those whose rows were deleted.
 * Each row carries its envelope's pointer and m_kept holds the envelopes to keep: the constructor
 * fills both, OK rebuilds m_kept from the remaining rows, and ApplyPurge hands it to
 * PurgeEnvelopes. The envelopes must therefore stay alive from construction until ApplyPurge.
 */
#include "tools/ui/purge_dialog.h"

#include <vector>

#include <wx/button.h>
#include <wx/listctrl.h>
#include <wx/sizer.h>

#include "engine/edi_env.h"
#include "engine/edi_file.h"
#include "engine/edi_keys.h"
#include "tools/purge.h"
#include "tools/tool_texts.h"

namespace tarn::ui {
namespace {

wxString ToWx(const std::string& text) { return wxString::From8BitData(text.data(), text.size()); }

}  // namespace

CEDIPurge::CEDIPurge(wxWindow* parent, CEDIFile& file, std::function<void()> beforePurge)
    : wxDialog(parent, wxID_ANY, tooltext::kPurgeTitle, wxDefaultPosition, wxDefaultSize,
               wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER),
      m_file(file),
      m_beforePurge(std::move(beforePurge)) {
  m_list = new wxListCtrl(this, wxID_ANY, wxDefaultPosition, wxSize(430, 240), wxLC_REPORT | wxBORDER_SUNKEN);
  m_list->AppendColumn(tooltext::kControl, wxLIST_FORMAT_LEFT, 100);
  m_list->AppendColumn(tooltext::kSender, wxLIST_FORMAT_LEFT, 120);
  m_list->AppendColumn(tooltext::kReceiver, wxLIST_FORMAT_LEFT, 120);
  m_list->AppendColumn(tooltext::kVersion, wxLIST_FORMAT_LEFT, 75);

  m_remove = new wxButton(this, wxID_ANY, tooltext::kPurgeDelete);
  auto* buttons = new wxBoxSizer(wxHORIZONTAL);
  buttons->Add(m_remove, 0);
  buttons->AddStretchSpacer(1);
  auto* ok = new wxButton(this, wxID_OK);
  ok->SetDefault();
  buttons->Add(ok, 0, wxRIGHT, 6);
  buttons->Add(new wxButton(this, wxID_CANCEL), 0);

  auto* top = new wxBoxSizer(wxVERTICAL);
  top->Add(m_list, 1, wxEXPAND | wxALL, 10);
  top->Add(buttons, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 10);
  SetSizerAndFit(top);

  m_remove->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { DeleteSelected(); });
  FillList();
}

// Meant to run once, from the constructor: the rows are cleared first, but m_kept is only appended
// to.
void CEDIPurge::FillList() {
  m_list->DeleteAllItems();
  for (CEDIEnv* env = m_file.GetFirstEnvelope(); env; env = env->GetNext()) {
    const long row = m_list->InsertItem(m_list->GetItemCount(), ToWx(env->GetProperty(EDIKey::kControl)));
    m_list->SetItem(row, 1, ToWx(env->GetProperty(EDIKey::kSenderId)));
    m_list->SetItem(row, 2, ToWx(env->GetProperty(EDIKey::kReceiverId)));
    m_list->SetItem(row, 3, ToWx(env->GetProperty(EDIKey::kVersion)));
    // The pointer moves with its row, so deleting other rows does not break the link to the
    // envelope.
    m_list->SetItemPtrData(row, reinterpret_cast<wxUIntPtr>(env));
    m_kept.push_back(env);
  }
}

void CEDIPurge::DeleteSelected() {
  // The search restarts at the top because a deletion shifts the rows below. With rows 1 and 2
  // selected, deleting row 1 turns the old row 2 into row 1.
  for (long row; (row = m_list->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED)) >= 0;)
    m_list->DeleteItem(row);
}

bool CEDIPurge::TransferDataFromWindow() {
  m_kept.clear();
  for (long row = 0; row < m_list->GetItemCount(); ++row)
    m_kept.push_back(reinterpret_cast<const CEDIEnv*>(m_list->GetItemData(row)));
  return true;
}

int CEDIPurge::ApplyPurge() {
  // With 5 envelopes and 3 kept, 3 < 5 runs the callback first; with 5 kept nothing goes and it is
  // not called.
  if (m_beforePurge && m_kept.size() < static_cast<std::size_t>(m_file.GetEnvelopeCount())) m_beforePurge();
  return PurgeEnvelopes(m_file, m_kept);
}

}  // namespace tarn::ui
