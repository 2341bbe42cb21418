#include "app/ui/errors_pane.h"

#include <wx/artprov.h>
#include <wx/bmpbuttn.h>
#include <wx/button.h>
#include <wx/imaglist.h>
#include <wx/filename.h>
#include <wx/menu.h>
#include <wx/utils.h>

#include "app/ui/commands.h"
#include <fstream>

#include "app/batch_log.h"
#include "app/business_validation.h"
#include "app/validation_report.h"
#include "app/ui/edi_images.h"
#include "app/ui/main_frame.h"
#include "common/app_globals.h"
#include "app/ui/wx_text.h"
#include "common/string_util.h"
#include "common/ui/our_tree.h"

namespace tarn::ui {

namespace {
constexpr int kTreeId = 10301;
}

bool CEDIParseErrors::Create(wxWindow* parent) {
  if (!CreatePane(parent, ID_ERRORS_PANE)) return false;
  print_ = new wxButton(this, ID_ERRORS_PRINT, "Print", wxDefaultPosition, wxSize(70, 20));
  tree_ = new COurTree(this, kTreeId,
                       wxTR_DEFAULT_STYLE | wxTR_HAS_BUTTONS | wxTR_LINES_AT_ROOT |
                           wxTR_SINGLE);
  images_ = MakeEdiImageList(9);
  tree_->AssignImageList(images_);
  close_ = new wxBitmapButton(this, ID_ERRORS_CLOSE,
                              wxArtProvider::GetBitmap(wxART_CLOSE, wxART_BUTTON, wxSize(16, 15)),
                              wxDefaultPosition, wxSize(16, 15), wxBORDER_NONE);
  Bind(wxEVT_SIZE, &CEDIParseErrors::OnSize, this);
  tree_->Bind(wxEVT_TREE_SEL_CHANGED, &CEDIParseErrors::OnSelChanged, this);
  tree_->Bind(wxEVT_CONTEXT_MENU, &CEDIParseErrors::OnContextMenu, this);
  Bind(wxEVT_MENU, &CEDIParseErrors::OnCopy, this, ID_ERRORS_COPY);
  Bind(wxEVT_MENU, &CEDIParseErrors::OnPrint, this, ID_ERRORS_PRINT);
  Bind(wxEVT_BUTTON, &CEDIParseErrors::OnPrint, this, ID_ERRORS_PRINT);
  Bind(wxEVT_BUTTON, &CEDIParseErrors::OnClose, this, ID_ERRORS_CLOSE);
  report_counter_ = 0;
  ShowErrors(nullptr);
  DoLayout();
  return true;
}

void CEDIParseErrors::ClearErrors() {
  if (!tree_) return;
  tree_->DeleteAllRootItems();
  tree_->DeleteAllItems();
  tree_->GetRootParent();
  print_->Enable(false);
}

int CEDIParseErrors::HasErrors() const {
  if (!tree_ || !tree_->GetRootItem().IsOk()) return 0;
  return tree_->GetChildrenCount(tree_->GetRootItem(), false) > 0 ? 1 : 0;
}

wxTreeItemId CEDIParseErrors::AddItem(const wxTreeItemId& parent, const std::string& text,
                                      int image, ErrorItemData* data) {
  const wxTreeItemId under = parent.IsOk() ? parent : tree_->GetRootParent();
  return tree_->AppendItem(under, ToWx(text), image, image, data);
}

int CEDIParseErrors::ShowErrors(const CEDIParseObject* object) {
  ClearErrors();
  print_->Enable(true);
  if (!object) return 0;
  CErrorReport report(*this);
  report.SetCounter(report_counter_);
  std::string body = report.Build(object);
  report_counter_ = report.Counter();
  CValidationReport results(*this);
  const std::string validation = results.BuildValidationReport(object, AppValidationResults());
  const int listed = body.empty() && validation.empty() ? 0 : 1;
  if (!listed) {
    body = kNoErrorsReport;
    AddItem(wxTreeItemId(), kNoErrorsLine, kImgPlain);
  }
  // The report file is kept for printing; a file that cannot be made leaves the tree as it is.
  std::string path;
  if (MakeTempFilePath(path, "htm", true)) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << CErrorReport::Page(body, validation);
    if (out) report_path_ = path;
  }
  return listed;
}

void CEDIParseErrors::AddLine(const ErrorLine& line) {
  wxTreeItemId parent = tree_->GetLastItemAtDepth(line.parentDepth);
  if (!parent.IsOk()) parent = tree_->GetRootParent();
  ErrorItemData* data = nullptr;
  CMainFrame* frame = GetMainFrame();
  if (COurTree* docTree = line.linked && frame ? frame->GetTreeCtrl() : nullptr) {
    const wxTreeItemId object = docTree->FindItemText(ToWx(line.objectLabel));
    if (object.IsOk()) data = new ErrorItemData(object, line.row);
  }
  // A business-validation line keeps its result's label, linked or not.
  if (line.validation) {
    if (!data) data = new ErrorItemData(wxTreeItemId(), 0);
    data->validation = true;
    data->text = line.objectLabel;
  }
  tree_->AppendItem(parent, ToWx(line.text), line.image, line.image, data);
  if (parent != tree_->GetRootItem()) tree_->Expand(parent);
}

void CEDIParseErrors::AddMessage(const std::string& text) {
  AddItem(wxTreeItemId(), text, kImgError, nullptr);
}

void CEDIParseErrors::AddValidationResult(const Valdation& result) {
  CValidationReport(*this).AddValidationResult(result);
}

void CEDIParseErrors::SelectErrorFor(const wxTreeItemId& objectItem, int row) {
  const wxTreeItemId root = tree_->GetRootItem();
  if (!root.IsOk()) return;
  for (wxTreeItemId i = tree_->GetNextItemInOrder(root); i.IsOk();
       i = tree_->GetNextItemInOrder(i)) {
    auto* data = static_cast<ErrorItemData*>(tree_->GetItemData(i));
    if (data && data->objectItem == objectItem && data->row == row) {
      tree_->SelectItem(i);
      tree_->ScrollTo(i);
      return;
    }
  }
}

std::string CEDIParseErrors::GetClipboardText() const {
  std::string text;
  const wxTreeItemId root = tree_ ? tree_->GetRootItem() : wxTreeItemId();
  if (!root.IsOk()) return text;
  for (wxTreeItemId i = tree_->GetNextItemInOrder(root); i.IsOk();
       i = tree_->GetNextItemInOrder(i)) {
    text.append(static_cast<size_t>(tree_->GetDepth(i)), '\t');
    text += FromWx(tree_->GetItemText(i));
    text += '\n';
  }
  return text;
}

void CEDIParseErrors::OnSelChanged(wxTreeEvent& event) {
  const wxTreeItemId item = event.GetItem();
  auto* data = item.IsOk() ? static_cast<ErrorItemData*>(tree_->GetItemData(item)) : nullptr;
  if (data && data->objectItem.IsOk() && on_select_) {
    on_select_(data->objectItem, data->row);
    tree_->SetFocus();
  }
}

void CEDIParseErrors::OnContextMenu(wxContextMenuEvent& event) {
  wxMenu menu;
  menu.Append(ID_ERRORS_PRINT, "Print Contents");
  menu.Append(ID_ERRORS_COPY, "Copy to Clipboard");
  wxPoint at = event.GetPosition();
  at = at == wxDefaultPosition ? wxDefaultPosition : ScreenToClient(at);
  PopupMenu(&menu, at);
}

void CEDIParseErrors::OnCopy(wxCommandEvent&) { CopyTextToClipboard(GetClipboardText()); }

void CEDIParseErrors::OnClose(wxCommandEvent&) {
  if (GetBar()) GetBar()->ShowBar(false);
}

void CEDIParseErrors::OnPrint(wxCommandEvent&) {
  // The report opens in the desktop's browser, whose print dialog prints it.
  if (report_path_.empty() || IsQuiet()) return;
  wxLaunchDefaultBrowser(wxFileName(ToWx(report_path_)).GetFullPath().Prepend("file://"));
}

void CEDIParseErrors::OnSize(wxSizeEvent& event) {
  DoLayout();
  event.Skip();
}

void CEDIParseErrors::DoLayout() {
  if (!tree_) return;
  LayoutControl(0, 0, 30);
  LayoutControl(print_, 70, 20);
  LayoutControl(tree_, 0, 0);
  const wxSize client = GetClientSize();
  close_->SetSize(client.x - 16 - 7, 7, 16, 15);
}

}  // namespace tarn::ui
