#include "common/ui/popup_menu.h"

#include <algorithm>

#include <wx/artprov.h>
#include <wx/listctrl.h>
#include <wx/utils.h>
#include <wx/window.h>

namespace tarn {

namespace {

// The row of `list` at a point of its client area (-1: none), looked for among the rows on the
// screen. (The control's own HitTest takes a point below its header row, not one of its client
// area: the row under the point's lower neighbour would be taken.)
long RowAt(wxListCtrl* list, const wxPoint& at) {
  const long first = std::max(0L, list->GetTopItem());
  const long last = std::min<long>(list->GetItemCount(), first + list->GetCountPerPage() + 1);
  for (long row = first; row < last; ++row) {
    wxRect rect;
    if (list->GetItemRect(row, rect) && at.y >= rect.GetTop() && at.y <= rect.GetBottom()) return row;
  }
  return -1;
}

// A row that is not selected becomes the one selected and focused row.
void SelectRowAlone(wxListCtrl* list, long row) {
  if (row < 0 || (list->GetItemState(row, wxLIST_STATE_SELECTED) & wxLIST_STATE_SELECTED)) return;
  for (long i = list->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED); i != -1;
       i = list->GetNextItem(i, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED))
    list->SetItemState(i, 0, wxLIST_STATE_SELECTED);
  list->SetItemState(row, wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED, wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED);
}

}  // namespace

wxPoint ListContextMenuPoint(wxListCtrl* list, const wxContextMenuEvent& event) {
  const wxPoint screen = event.GetPosition();
  if (screen == wxDefaultPosition) {
    wxRect rect;
    const long focused = list->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_FOCUSED);
    return focused >= 0 && list->GetItemRect(focused, rect) ? rect.GetBottomLeft() : wxPoint(0, 0);
  }
  const wxPoint at = list->ScreenToClient(screen);
  SelectRowAlone(list, RowAt(list, at));
  return at;
}

void AskListMenuOncePerClick(wxListCtrl* list) {
  list->Bind(wxEVT_RIGHT_DOWN, [list](wxMouseEvent& event) {
    event.Skip();
    if (list->GetItemCount() == 0) return;
    SelectRowAlone(list, RowAt(list, list->ScreenToClient(wxGetMousePosition())));
    if (list->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_FOCUSED) < 0)
      list->SetItemState(std::max(0L, list->GetTopItem()), wxLIST_STATE_FOCUSED, wxLIST_STATE_FOCUSED);
  });
}

COurPopupMenu::COurPopupMenu(wxWindow* owner) : menu_(new wxMenu), owner_(owner) {}

COurPopupMenu::~COurPopupMenu() = default;

void COurPopupMenu::Create() {
  if (!menu_) menu_.reset(new wxMenu);
}

namespace {
// The caption before the first tab, the shortcut after it (shown as the menu's
// accelerator text).
wxString MenuLabel(const std::string& text) { return wxString::FromUTF8(text); }
}  // namespace

bool COurPopupMenu::AppendItem(int position, unsigned flags, int id, const std::string& text,
                               const std::string& picture) {
  if (!menu_) return false;
  if (position < 0) position = last_position_ + 1;
  if (position > static_cast<int>(menu_->GetMenuItemCount())) return false;
  last_position_ = position;
  wxMenuItem* item = nullptr;
  if (flags & kMenuSeparator) {
    item = menu_->InsertSeparator(position);
  } else {
    item = new wxMenuItem(menu_.get(), id, MenuLabel(text));
    if (flags & kMenuChecked)
      item->SetBitmap(wxArtProvider::GetBitmap(wxART_TICK_MARK, wxART_MENU, wxSize(16, 16)));
    else if (!picture.empty())
      item->SetBitmap(wxArtProvider::GetBitmap(picture, wxART_MENU, wxSize(16, 16)));
    item = menu_->Insert(position, item);
  }
  if (!item) {
    --last_position_;
    return false;
  }
  if (flags & kMenuSeparator) return true;
  if (flags & kMenuDisabled) item->Enable(false);
  if (flags & (kMenuDefault | kMenuHilite)) default_id_ = id;
  return true;
}

bool COurPopupMenu::AppendSubMenu(int position, COurPopupMenu* submenu, const std::string& text) {
  if (!menu_ || !submenu || !submenu->menu_) return false;
  if (position < 0) position = last_position_ + 1;
  if (position > static_cast<int>(menu_->GetMenuItemCount())) return false;
  last_position_ = position;
  wxMenu* sub = submenu->menu_.release();
  menu_->Insert(position, wxID_ANY, MenuLabel(text), sub);
  submenu_ = submenu;
  submenu_position_ = position;
  return true;
}

bool COurPopupMenu::Track(unsigned /*flags*/, int screenX, int screenY) {
  if (!menu_ || !owner_) return false;
  tracked_ = true;
  const wxPoint at = owner_->ScreenToClient(wxPoint(screenX, screenY));
  return owner_->PopupMenu(menu_.get(), at);
}

}  // namespace tarn
