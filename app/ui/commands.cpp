/*
 * Holds the fixed tables of commands, menus and toolbar buttons, and turns them into wx menus and
 * tools. The layouts store bare ids; label, help, picture and check flag are looked up in the
 * command table while a menu or toolbar is being built, so a wording is changed in one place.
 * BuildMenuBar runs BuildMenu over each top-level menu, and BuildMenu calls itself for a submenu
 * marker. BuildToolBar walks its own layout with the same lookup. The tables are never written
 * after start-up, and nothing here handles a command: the widgets only send its id.
 */
#include "app/ui/commands.h"

#include <wx/artprov.h>
#include <wx/control.h>
#include <wx/menu.h>
#include <wx/toolbar.h>

namespace tarn::ui {

namespace {

// Toolbar pictures by art index.
const char* const kArt[] = {
    wxART_NEW, wxART_FILE_OPEN, wxART_FILE_SAVE, wxART_PRINT, wxART_COPY, wxART_DELETE,
    wxART_PASTE, wxART_FIND, wxART_REDO, wxART_WARNING, wxART_GOTO_LAST, wxART_CUT,
    wxART_REPORT_VIEW, wxART_HELP_BOOK, wxART_HELP, wxART_LIST_VIEW,
};

// Each row gives id, label, help, accelerator, art index and check flag. An art index must stay
// within kArt, 0 to 15, because the lookup tests only for a negative one; Compare's 15 is the last
// entry, wxART_LIST_VIEW. Row order has no effect on what is shown, as the layouts below decide
// that. ID_FILE_PRINT_DIRECT, ID_VIEW_COMBO and ID_TOOL_LEXDOR stand in the toolbar layout only,
// so an accelerator given to them here would not reach any menu text.
const std::vector<CommandInfo> kCommands = {
    // File
    {ID_FILE_NEW, "&New", "Create a new EDI document", "Ctrl+N", 0, false},
    {ID_FILE_OPEN, "&Open...", "Open an existing EDI document", "Ctrl+O", 1, false},
    {ID_FILE_RELOAD, "Re&load File", "Read the file from disk again", "", -1, false},
    {ID_FILE_CLOSE, "&Close", "Close the active document", "Ctrl+W", -1, false},
    {ID_FILE_SAVE, "&Save", "Save the active document", "Ctrl+S", 2, false},
    {ID_FILE_SAVE_AS, "Save &As...", "Save the active document with a new name", "Ctrl+Shift+S",
     -1, false},
    {ID_PASTE_NEW, "Paste to New EDI &File", "Open the clipboard's EDI text as a new document",
     "Ctrl+Shift+V", -1, false},
    {ID_FILE_COMPARE, "Compa&re...", "Compare two EDI files", "", 15, false},
    {ID_FILE_SEND, "Sen&d...", "Send the document by mail", "", -1, false},
    {ID_SELECT_SERVER, "S&elect Server...", "Choose the EDI server to work with", "", -1, false},
    {ID_FILE_PROPERTIES, "Proper&ties", "Show the properties of the selection", "Alt+Enter", -1,
     false},
    {ID_FILE_PRINT_SETUP, "Print Set&up...", "Change the printer and printing options", "", -1,
     false},
    {ID_FILE_PRINT, "&Print...", "Print the active view", "Ctrl+P", -1, false},
    {ID_FILE_PRINT_PREVIEW, "Print Pre&view", "Show how the view will print", "", -1, false},
    {ID_FILE_PRINT_DIRECT, "Print", "Print the active view without asking", "", 3, false},
    {ID_APP_EXIT, "E&xit", "Quit the application", "Ctrl+Q", -1, false},
    // Edit
    {ID_EDIT_UNDO, "&Undo", "Undo the last edit of the segment list", "Ctrl+Z", -1, false},
    {ID_EDIT_REDO, "Red&o", "Redo the edit last undone", "Ctrl+Y", -1, false},
    {ID_EDIT_CUT, "Cu&t", "Cut the selection to the clipboard", "Ctrl+X", -1, false},
    {ID_EDIT_COPY, "&Copy", "Copy the selection to the clipboard", "Ctrl+C", 4, false},
    {ID_EDIT_PASTE, "&Paste", "Paste the clipboard", "Ctrl+V", 6, false},
    {ID_EDIT_DELETE, "&Delete", "Delete the selection", "", 5, false},
    {ID_EDIT_FIND, "&Find...", "Find text", "Ctrl+F", 7, false},
    {ID_EDIT_REPLACE, "Rep&lace...", "Replace text in the segment list", "Ctrl+H", -1, false},
    {ID_FIND_IN_TRANSACTIONS, "Find &In Transactions...", "Search the document's transactions",
     "Ctrl+Shift+F", -1, false},
    {ID_INSERT_ENVELOPE, "Insert &Envelope...", "Add an interchange to the document", "", -1,
     false},
    {ID_INSERT_GROUP, "Insert &Group...", "Add a group to the selected interchange", "", -1,
     false},
    {ID_INSERT_TRANSACTION, "Insert T&ransaction...", "Add a transaction to the selected group",
     "", -1, false},
    {ID_EXPORT_ENVELOPE, "E&xport Envelope...", "Write the selected interchange to a file", "",
     -1, false},
    {ID_SPLIT_ENVELOPE, "&Split Envelope...", "Write the selected interchange's transactions to files", "", -1, false},
    {ID_SELECT_ALL_TRANSACTIONS, "Select &All Transactions", "Mark every transaction of the tree",
     "", -1, false},
    {ID_EDIT_INCREMENT, "I&ncrement Control Numbers", "Increment every control number",
     "Ctrl+I", -1, false},
    {ID_FREE_FORM_EDIT, "Free-for&m Edit", "Edit the file as plain text", "Ctrl+Shift+E", -1,
     true},
    // View
    {ID_VIEW_TOOLBAR, "Tool&bar", "Show or hide the toolbar", "", -1, true},
    {ID_VIEW_STATUS_BAR, "&Status Bar", "Show or hide the status bar", "", -1, true},
    {ID_VIEW_FIND_PANE, "&Find Pane", "Show or hide the Find pane", "", -1, true},
    {ID_VIEW_DIAGNOSTICS_PANE, "&Diagnostics Pane", "Show or hide the Diagnostics pane", "",
     -1, true},
    {ID_VIEW_HTML, "&HTML", "Show the selection as HTML", "", -1, true},
    {ID_VIEW_EDIT, "&Edit", "Show the selection as a list of segments", "", -1, true},
    {ID_VIEW_TEXT, "Data (&Text)", "Show the file as text", "", -1, true},
    {ID_VIEW_HEX, "Data (He&x)", "Show the file as a hex dump", "", -1, true},
    {ID_VIEW_XML, "Data (X&ML)", "Show the selection as XML", "", -1, true},
    {ID_VIEW_SEGMENT_NAME, "Segment &Name", "Label segment rows by name", "", -1, true},
    {ID_VIEW_SEGMENT_POSITION, "Segment &Position", "Label segment rows by position", "", -1,
     true},
    {ID_VIEW_REFRESH, "&Refresh", "Parse the document again", "F5", 8, false},
    {ID_VIEW_ERRORS, "Err&ors", "List the document's errors", "Ctrl+E", 9, false},
    {ID_SWITCH_PANE_ORDER, "S&witch Pane Order", "Swap the tree and the second view", "", 10,
     false},
    {ID_VIEW_COMBO, "View", "Choose how the selection is shown", "", -1, false},
    // Tools
    {ID_TOOLS_PURGE, "&Purge...", "Remove interchanges, groups or transactions", "", 11, false},
    {ID_TOOLS_REPORT, "&Report...", "Write a report of the document", "", 12, false},
    {ID_CREATE_ACKNOWLEDGMENT, "Create Functional &Acknowledgment",
     "Build the acknowledgement of the selected interchange", "", -1, false},
    {ID_EDIT_SENDER, "Edit &Sender...", "Look up the sender in the partner database", "", -1,
     false},
    {ID_EDIT_RECEIVER, "Edit &Receiver...", "Look up the receiver in the partner database", "",
     -1, false},
    {ID_MANAGE_CONTROL_NUMBERS, "Manage &Control Numbers...", "Edit the partners' next numbers",
     "", -1, false},
    {ID_MANAGE_MACROS, "Manage &Tallvex Macros...", "Edit the Tallvex macros", "", -1, false},
    {ID_TOOLS_SETTINGS, "&Settings...", "Change the settings", "", -1, false},
    {ID_OPTIONS, "&Options...", "Change the start-up options", "", -1, false},
    {ID_RUN_BUSINESS_VALIDATION, "Run Business Logic Validation",
     "Send the selected transaction to the business-validation service", "", -1, false},
    {ID_TOOL_LEXDOR, "Lexdor Viewer", "Start the dictionary browser", "", 13, false},
    // Window and Help
    {ID_CLOSE_ALL_BUT_THIS, "Close All Files &But This", "Close every other document", "", -1,
     false},
    {ID_WINDOW_NEXT, "&Next Document", "Show the next document", "Ctrl+PgDn", -1, false},
    {ID_WINDOW_PREVIOUS, "&Previous Document", "Show the previous document", "Ctrl+PgUp", -1,
     false},
    {ID_HELP_CONTENTS, "&Contents", "Open the user guide", "F1", -1, false},
    {ID_HELP_WEB_SITE, "Corvane on the &Web", "Open the maker's web site", "", -1, false},
    {ID_HELP_SUPPORT, "&Support", "Open the support site", "", -1, false},
    {ID_APP_ABOUT, "&About Corvane Tarnwell...", "Show the program's version", "", 14, false},
};

// A submenu's items follow the same rules as a menu's, so they may hold separators and further
// markers. A marker must not appear among its own items, directly or through another submenu, or
// BuildMenu would call itself without end.
const std::vector<SubmenuInfo> kSubmenus = {
    {kTradingPartnersMenu, "Trading Partners", {ID_EDIT_SENDER, ID_EDIT_RECEIVER}},
};

// The order here is the order on screen. Each nonzero entry needs a row in kCommands or, when
// negative, in kSubmenus. In the Tools menu the marker after ID_CREATE_ACKNOWLEDGMENT opens
// Trading Partners at that place, with the sender and receiver commands inside it.
const std::vector<MenuInfo> kMenus = {
    {"&File",
     {ID_FILE_NEW, ID_FILE_OPEN, ID_FILE_RELOAD, ID_FILE_CLOSE, 0, ID_FILE_SAVE, ID_FILE_SAVE_AS,
      0, ID_PASTE_NEW, ID_FILE_COMPARE, ID_FILE_SEND, ID_SELECT_SERVER, 0, ID_FILE_PROPERTIES, 0,
      ID_FILE_PRINT_SETUP, ID_FILE_PRINT, ID_FILE_PRINT_PREVIEW, 0, ID_APP_EXIT}},
    {"&Edit",
     {ID_EDIT_UNDO, ID_EDIT_REDO, 0, ID_EDIT_CUT, ID_EDIT_COPY, ID_EDIT_PASTE, ID_EDIT_DELETE, 0,
      ID_EDIT_FIND, ID_EDIT_REPLACE, ID_FIND_IN_TRANSACTIONS, 0, ID_INSERT_ENVELOPE,
      ID_INSERT_GROUP, ID_INSERT_TRANSACTION, 0, ID_EXPORT_ENVELOPE, ID_SPLIT_ENVELOPE,
      ID_SELECT_ALL_TRANSACTIONS, 0, ID_EDIT_INCREMENT, ID_FREE_FORM_EDIT}},
    {"&View",
     {ID_VIEW_TOOLBAR, ID_VIEW_STATUS_BAR, ID_VIEW_FIND_PANE, ID_VIEW_DIAGNOSTICS_PANE, 0,
      ID_VIEW_HTML, ID_VIEW_EDIT, ID_VIEW_TEXT, ID_VIEW_HEX, ID_VIEW_XML, 0, ID_VIEW_SEGMENT_NAME,
      ID_VIEW_SEGMENT_POSITION, 0, ID_VIEW_REFRESH, ID_VIEW_ERRORS, ID_SWITCH_PANE_ORDER}},
    {"&Tools",
     {ID_TOOLS_PURGE, ID_TOOLS_REPORT, 0, ID_CREATE_ACKNOWLEDGMENT, kTradingPartnersMenu, 0,
      ID_MANAGE_CONTROL_NUMBERS, ID_MANAGE_MACROS, 0, ID_RUN_BUSINESS_VALIDATION, 0,
      ID_TOOLS_SETTINGS, ID_OPTIONS}},
    {"&Window", {ID_CLOSE_ALL_BUT_THIS, 0, ID_WINDOW_NEXT, ID_WINDOW_PREVIOUS}},
    {"&Help", {ID_HELP_CONTENTS, ID_HELP_WEB_SITE, ID_HELP_SUPPORT, 0, ID_APP_ABOUT}},
};

// The order after the rearrangement at creation: print after Save, Delete after Copy with a
// separator behind it.
const std::vector<int> kToolbar = {
    ID_FILE_NEW,   ID_FILE_OPEN,     ID_FILE_SAVE,     ID_FILE_PRINT_DIRECT, 0,
    ID_EDIT_COPY,  ID_EDIT_DELETE,   0,                ID_EDIT_PASTE,        ID_EDIT_FIND, ID_FILE_COMPARE, 0,
    ID_VIEW_COMBO, ID_VIEW_REFRESH,  ID_VIEW_ERRORS,   ID_SWITCH_PANE_ORDER, 0,
    ID_TOOLS_PURGE, ID_TOOLS_REPORT, ID_TOOL_LEXDOR,   0,                    ID_APP_ABOUT,
};

}  // namespace

// The getters hand out references to the tables themselves, which live as long as the program. The
// vectors are filled during static initialization, so a static object in another source file must
// not read them from its constructor.
const std::vector<CommandInfo>& GetCommandTable() { return kCommands; }
const std::vector<MenuInfo>& GetMenuLayout() { return kMenus; }
const std::vector<SubmenuInfo>& GetSubmenus() { return kSubmenus; }

// Compares markers one by one and answers a pointer into kSubmenus, which the caller must not
// delete. Any number that is not a marker gives null.
const SubmenuInfo* FindSubmenu(int marker) {
  for (const auto& s : kSubmenus)
    if (s.marker == marker) return &s;
  return nullptr;
}
const std::vector<int>& GetToolbarLayout() { return kToolbar; }

// A linear search that stops at the first match: were an id listed twice, the later row would
// never be found. The pointer leads into kCommands and stays valid, since that vector is constant.
const CommandInfo* FindCommand(int id) {
  for (const auto& c : kCommands)
    if (c.id == id) return &c;
  return nullptr;
}

// wx reads what follows the tab in a menu text as the shortcut, so this string both shows the key
// and makes it work. Save becomes "&Save", a tab and "Ctrl+S"; Purge, whose accelerator is empty,
// keeps its bare label with no tab.
std::string MenuText(const CommandInfo& c) {
  std::string text = c.label;
  if (c.accel && *c.accel) text += std::string("\t") + c.accel;
  return text;
}

// Builds the items in order and returns a menu that belongs to the caller until it is attached to
// a menu bar or a parent menu, which then deletes it.
wxMenu* BuildMenu(const std::vector<int>& items) {
  auto* menu = new wxMenu;
  for (int id : items) {
    // Only negative ids are tried as submenu markers. One that matches no submenu falls through to
    // the command lookup below.
    if (const SubmenuInfo* sub = id < 0 ? FindSubmenu(id) : nullptr) {
      // The parent menu takes over the submenu made by the recursive call.
      menu->AppendSubMenu(BuildMenu(sub->items), wxString::FromUTF8(sub->title));
      continue;
    }
    const CommandInfo* c = id ? FindCommand(id) : nullptr;
    // Zero is the intended separator, but an id without a table row ends up here too and shows as
    // a line instead of an item. Add the row in kCommands together with the layout entry.
    if (!c) {
      menu->AppendSeparator();
      continue;
    }
    // The item kind is fixed at creation. Check items are independent in wx: ticking HTML does not
    // clear Edit or Text, so whoever updates the view modes has to set each one. The help string
    // is what the frame shows in its status bar while the item is highlighted.
    menu->Append(id, wxString::FromUTF8(MenuText(*c)), wxString::FromUTF8(c->help),
                 c->check ? wxITEM_CHECK : wxITEM_NORMAL);
  }
  return menu;
}

// The bar owns the menus appended to it, and the caller owns the bar until it is set on a frame.
wxMenuBar* BuildMenuBar() {
  auto* bar = new wxMenuBar;
  for (const auto& m : kMenus) bar->Append(BuildMenu(m.items), wxString::FromUTF8(m.title));
  return bar;
}

// Only adds to the bar: a second call on the same bar would append every button again. Realize is
// left to the caller, and wx needs it after the tools are added.
void BuildToolBar(wxToolBar* bar, bool withLexdor, wxControl* combo) {
  const wxSize size(16, 16);
  for (int id : kToolbar) {
    if (id == 0) {
      bar->AddSeparator();
      continue;
    }
    if (id == ID_VIEW_COMBO) {
      // A null combo simply leaves its place out. A given one must have been created as a child of
      // the bar, as wx requires of toolbar controls. The label is read without a null test, so the
      // ID_VIEW_COMBO row has to stay in the command table.
      if (combo) bar->AddControl(combo, wxString::FromUTF8(FindCommand(id)->label));
      continue;
    }
    // Only the button is dropped; the separator behind it stays, so Report and About are still
    // divided.
    if (id == ID_TOOL_LEXDOR && !withLexdor) continue;
    const CommandInfo* c = FindCommand(id);
    // Unlike in BuildMenu, an id without a row leaves nothing behind here, not even a separator.
    if (!c) continue;
    // A negative art index gives the missing-image picture. Refresh, with index 8, gets
    // wxART_REDO.
    wxBitmap bmp = wxArtProvider::GetBitmap(c->art >= 0 ? kArt[c->art] : wxART_MISSING_IMAGE,
                                            wxART_TOOLBAR, size);
    wxString label = wxString::FromUTF8(c->label);
    // A tool label has no mnemonic, so the marks are taken out: "Compa&re..." becomes
    // "Compare...".
    label.Replace("&", "");
    // The help text serves as the tool tip. The tool carries the same id as the menu item, and wx
    // sends both as the same kind of event, so one handler answers either. The check flag is not
    // used here: each button is a plain one.
    bar->AddTool(id, label, bmp, wxString::FromUTF8(c->help));
  }
}

}  // namespace tarn::ui
