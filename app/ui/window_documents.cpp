// Moving between the open documents: the Window menu's document list, Next and Previous
// Document, Ctrl+Tab and Ctrl+PgDn/PgUp, and Tab out of the HTML and XML pages (which keep
// Tab for their links otherwise, so the keyboard could never leave them).
#include <wx/aui/auibook.h>
#include <wx/menu.h>
#include <wx/weakref.h>

#include "app/ui/child_frame.h"
#include "app/ui/commands.h"
#include "app/ui/edi_document.h"
#include "app/ui/main_frame.h"
#include "app/ui/window_commands.h"
#include "views/ui/content_view.h"
#include "views/ui/edi_tree_view.h"

namespace tarn::ui {

namespace {

// The menu text of the document list's entry `index` (from 0): numbered, the first nine with
// their number as the mnemonic.
wxString DocumentEntryText(size_t index, const wxString& title) {
  wxString label = title;
  label.Replace("&", "&&");
  return index < 9 ? wxString::Format("&%zu %s", index + 1, label)
                   : wxString::Format("%zu %s", index + 1, label);
}

}  // namespace

wxMenu* CWindowCommands::GetWindowMenu() const {
  wxMenuBar* bar = frame_->GetMenuBar();
  const auto& layout = GetMenuLayout();
  for (size_t i = 0; bar && i < layout.size() && i < bar->GetMenuCount(); ++i)
    if (std::string(layout[i].title) == "&Window") return bar->GetMenu(i);
  return nullptr;
}

void CWindowCommands::BindDocumentSwitching() {
  Bind(wxEVT_MENU, [this](wxCommandEvent&) { StepDocument(1); }, ID_WINDOW_NEXT);
  Bind(wxEVT_MENU, [this](wxCommandEvent&) { StepDocument(-1); }, ID_WINDOW_PREVIOUS);
  Bind(
      wxEVT_MENU, [this](wxCommandEvent& e) { ShowDocumentAt(e.GetId() - ID_WINDOW_DOCUMENT_FIRST); },
      ID_WINDOW_DOCUMENT_FIRST, ID_WINDOW_DOCUMENT_LAST);
  Bind(
      wxEVT_UPDATE_UI,
      [this](wxUpdateUIEvent& e) {
        e.Enable(true);
        e.Check(e.GetId() - ID_WINDOW_DOCUMENT_FIRST == frame_->GetDocumentTabs()->GetSelection());
      },
      ID_WINDOW_DOCUMENT_FIRST, ID_WINDOW_DOCUMENT_LAST);
  Bind(wxEVT_CHAR_HOOK, &CWindowCommands::OnDocumentKey, this);
  Bind(wxEVT_IDLE, [this](wxIdleEvent& e) {
    RefreshDocumentList();
    e.Skip();
  });
}

void CWindowCommands::RefreshDocumentList() {
  wxMenu* menu = GetWindowMenu();
  wxAuiNotebook* tabs = frame_->GetDocumentTabs();
  if (!menu || !tabs) return;
  std::vector<wxString> titles;
  const size_t count =
      std::min<size_t>(tabs->GetPageCount(), ID_WINDOW_DOCUMENT_LAST - ID_WINDOW_DOCUMENT_FIRST + 1);
  for (size_t i = 0; i < count; ++i) titles.push_back(tabs->GetPageText(i));
  if (titles == listed_documents_) return;
  for (int id = ID_WINDOW_DOCUMENT_FIRST; id <= ID_WINDOW_DOCUMENT_LAST; ++id)
    if (menu->FindChildItem(id)) menu->Destroy(id);
  if (documents_separator_) menu->Destroy(documents_separator_);
  documents_separator_ = nullptr;
  listed_documents_ = titles;
  if (titles.empty()) return;
  documents_separator_ = menu->AppendSeparator();
  for (size_t i = 0; i < titles.size(); ++i)
    menu->AppendCheckItem(ID_WINDOW_DOCUMENT_FIRST + static_cast<int>(i),
                          DocumentEntryText(i, titles[i]));
}

void CWindowCommands::StepDocument(int step) {
  const int count = frame_->GetDocumentCount();
  if (count < 2) return;
  const int current = frame_->GetDocumentTabs()->GetSelection();
  ShowDocumentAt(((current < 0 ? 0 : current) + step + count) % count);
}

void CWindowCommands::ShowDocumentAt(int index) {
  wxAuiNotebook* tabs = frame_->GetDocumentTabs();
  if (index < 0 || index >= static_cast<int>(tabs->GetPageCount())) return;
  // The window with the keys in the document left is noted, to have them again on the return.
  CChildFrame* from = Active();
  wxWindow* focus = wxWindow::FindFocus();
  if (from && focus && from != frame_->GetChildAt(index) && from->IsDescendant(focus)) from->NoteFocus(focus);
  tabs->SetSelection(index);
  CChildFrame* child = frame_->GetChildAt(index);
  if (!child) {
    tabs->GetPage(index)->SetFocus();
    return;
  }
  if (child->GetDocument() != frame_->GetActiveDocument()) frame_->SetActiveDocument(child->GetDocument());
  frame_->SelectViewMode(child->GetDocument()->GetViewMode());
  // The keys go on in the document shown, in the view that had them (else its tree). The page
  // is put on the screen by the toolkit afterwards: the focus is given again once it is there.
  wxWindow* target = child->FocusToRestore();
  if (!target) return;
  target->SetFocus();
  wxWeakRef<wxWindow> again(target);
  CallAfter([again] {
    if (again && again->IsShownOnScreen()) again->SetFocus();
  });
}

bool CWindowCommands::LeaveBrowserPage() {
  CChildFrame* child = Active();
  CContentView* page = child ? child->GetSecondView() : nullptr;
  if (!page || !page->HandsTabToTree() || !child->GetTreeView()) return false;
  const wxWindow* pageWindow = page->GetWindow();
  for (const wxWindow* w = wxWindow::FindFocus(); w; w = w->GetParent()) {
    if (w == pageWindow) {
      child->GetTreeView()->SetFocus();
      return true;
    }
    if (w == child) break;
  }
  return false;
}

void CWindowCommands::OnDocumentKey(wxKeyEvent& event) {
  const int key = event.GetKeyCode();
  const int mods = event.GetModifiers();
  const bool ctrl = mods == wxMOD_CONTROL || mods == (wxMOD_CONTROL | wxMOD_SHIFT);
  if (key == WXK_TAB && ctrl && frame_->GetDocumentCount() > 1) {
    StepDocument(mods & wxMOD_SHIFT ? -1 : 1);
    return;
  }
  if ((key == WXK_PAGEDOWN || key == WXK_PAGEUP) && mods == wxMOD_CONTROL && frame_->GetDocumentCount() > 1) {
    StepDocument(key == WXK_PAGEDOWN ? 1 : -1);
    return;
  }
  if (key == WXK_TAB && (mods == wxMOD_NONE || mods == wxMOD_SHIFT) && LeaveBrowserPage()) return;
  event.Skip();
}

}  // namespace tarn::ui
