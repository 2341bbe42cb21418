#pragma once
// The builder of the panes' context menus: items are appended by position with menu flags,
// a caption with an optional shortcut after a tab, and an optional picture; the menu is then
// shown at a screen point and its command goes to the owner window.
#include <memory>
#include <string>

#include <wx/menu.h>

class wxContextMenuEvent;
class wxListCtrl;

namespace tarn {

// The client point of `list` its context menu opens at: where the right-click was, or below
// the focused row when the menu was asked for from the keyboard. A right-click on a row that is
// not selected selects that row alone first (and focuses it), as a left click would, so the
// menu's commands act on the row clicked.
wxPoint ListContextMenuPoint(wxListCtrl* list, const wxContextMenuEvent& event);

// Makes a right-click on `list` ask for its context menu once. The toolkit's list control asks
// twice when no row is current yet (the second menu comes as soon as the first has closed), so
// the right-click makes the row under the pointer the selected and current one before the
// control handles it (the top row current when the click is below the rows).
void AskListMenuOncePerClick(wxListCtrl* list);

// Menu flags as the callers pass them.
enum PopupFlags : unsigned {
  kMenuString = 0x0,
  kMenuDisabled = 0x2,
  kMenuChecked = 0x8,
  kMenuPopup = 0x10,
  kMenuHilite = 0x80,
  kMenuByPosition = 0x400,
  kMenuSeparator = 0x800,
  kMenuDefault = 0x1000,
};

class COurPopupMenu {
 public:
  explicit COurPopupMenu(wxWindow* owner);
  ~COurPopupMenu();
  COurPopupMenu(const COurPopupMenu&) = delete;
  COurPopupMenu& operator=(const COurPopupMenu&) = delete;

  // Makes the menu ready for items (the owner receives its commands).
  void Create();
  // Inserts an item at `position` (negative: after the last inserted). `picture` is an art
  // id of wxArtProvider (empty: none). False when the item could not be inserted.
  bool AppendItem(int position, unsigned flags, int id, const std::string& text,
                  const std::string& picture = {});
  bool AppendItem(unsigned flags, int id, const std::string& text) {
    return AppendItem(-1, flags, id, text);
  }
  // Inserts `submenu` as a popup item; the submenu's menu is handed over to this one.
  bool AppendSubMenu(int position, COurPopupMenu* submenu, const std::string& text);
  // Shows the menu at a screen point; the chosen command goes to the owner. The menu is
  // spent afterwards.
  bool Track(unsigned flags, int screenX, int screenY);

  COurPopupMenu* GetSubMenu(int position) const {
    return position == submenu_position_ ? submenu_ : nullptr;
  }
  wxMenu* GetMenu() const { return menu_.get(); }
  // The item marked default or highlighted (wxID_NONE when none): GTK menus cannot show the
  // emphasis, so it is kept for callers and tests.
  int GetDefaultItem() const { return default_id_; }
  int GetLastPosition() const { return last_position_; }
  bool IsTracked() const { return tracked_; }

 private:
  std::unique_ptr<wxMenu> menu_;
  wxWindow* owner_ = nullptr;
  COurPopupMenu* submenu_ = nullptr;
  int submenu_position_ = -1;
  int last_position_ = -1;
  int default_id_ = wxID_NONE;
  bool tracked_ = false;
};

}  // namespace tarn
