#pragma once
// The one command table of the window: id, menu label, help text and accelerator of every
// command, and the menus and toolbar built from it. One id serves the menu, the toolbar and
// the event tables.
#include <string>
#include <vector>

#include "document/command_ids.h"

class wxMenu;
class wxMenuBar;
class wxToolBar;
class wxControl;

namespace tarn::ui {

struct CommandInfo {
  int id;
  const char* label;   // menu text, '&' marks the mnemonic
  const char* help;    // status-bar help and tool tip
  const char* accel;   // e.g. "Ctrl+Shift+F", empty when none
  int art;             // index into the toolbar's art list, -1 when none
  bool check;          // a check (or radio) item
};

// The table entry of `id`, or null.
const CommandInfo* FindCommand(int id);
const std::vector<CommandInfo>& GetCommandTable();

// Menus in order: "File", "Edit", "View", "Tools", "Window", "Help"; 0 is a separator.
struct MenuInfo {
  const char* title;
  std::vector<int> items;
};
const std::vector<MenuInfo>& GetMenuLayout();
// A submenu stands in a menu's items as its negative marker.
inline constexpr int kTradingPartnersMenu = -1;
struct SubmenuInfo {
  int marker;
  const char* title;
  std::vector<int> items;
};
const std::vector<SubmenuInfo>& GetSubmenus();
// The submenu of a marker, or null.
const SubmenuInfo* FindSubmenu(int marker);
// The toolbar's buttons in order; 0 is a separator, ID_VIEW_COMBO the view combo's place.
const std::vector<int>& GetToolbarLayout();

// A menu of commands from the table; 0 is a separator, a negative marker a submenu.
wxMenu* BuildMenu(const std::vector<int>& items);
// The menu bar built from the table; the recent-file entries are added by the caller.
wxMenuBar* BuildMenuBar();
// Fills `bar` with the buttons of the layout, `combo` at its place; the Lexdor button only
// when the tool is installed.
void BuildToolBar(wxToolBar* bar, bool withLexdor, wxControl* combo);
// The menu text of a command with its accelerator after a tab.
std::string MenuText(const CommandInfo& c);

}  // namespace tarn::ui
