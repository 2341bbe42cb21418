#include "document/command_state.h"

#include "document/command_ids.h"

namespace tarn {

namespace {

using R = CommandRule;
using C = CheckRule;
using namespace tarn::ui;

const std::vector<CommandRuleEntry> kRules = {
    // Application commands: no document needed.
    {ID_FILE_NEW, R::Always},
    {ID_FILE_OPEN, R::Always},
    {ID_PASTE_NEW, R::Always},
    {ID_FILE_PRINT_SETUP, R::Always},
    {ID_HELP_CONTENTS, R::Always},
    {ID_TOOL_LEXDOR, R::Always},
    {ID_APP_ABOUT, R::Always},
    {ID_APP_EXIT, R::Always},
    {ID_SELECT_SERVER, R::Always},
    // Without a document Edit > Paste pastes into a new one; the views take it over later.
    {ID_EDIT_PASTE, R::NoDocument},
    // Document commands.
    {ID_FILE_CLOSE, R::Document},
    {ID_FILE_RELOAD, R::Document},
    // Saving during a free-form edit parses the text first and asks about its errors.
    {ID_FILE_SAVE, R::File},
    {ID_FILE_SAVE_AS, R::Document},
    {ID_VIEW_HTML, R::FileNotFreeForm, C::ViewMode, 0},
    {ID_VIEW_EDIT, R::FileNotFreeForm, C::ViewMode, 1},
    {ID_VIEW_TEXT, R::FileNotFreeForm, C::ViewMode, 2},
    {ID_VIEW_HEX, R::FileNotFreeForm, C::ViewMode, 3},
    {ID_VIEW_XML, R::FileNotFreeForm, C::ViewMode, 4},
    {ID_VIEW_COMBO, R::NotFreeForm},
    {ID_VIEW_SEGMENT_NAME, R::EditView, C::RowStyle, 0},
    {ID_VIEW_SEGMENT_POSITION, R::EditView, C::RowStyle, 1},
    {ID_VIEW_REFRESH, R::FileNotFreeForm},
    {ID_VIEW_ERRORS, R::File},  // lists the model's findings: free-form edit leaves it
    {ID_SWITCH_PANE_ORDER, R::Document},
    {ID_EDIT_FIND, R::Document},
    {ID_FIND_IN_TRANSACTIONS, R::TreeItemsNotFreeForm},
    // Printing follows the content view: only a list with rows prints.
    {ID_FILE_PRINT, R::Own},
    // Properties follows the tree's selection.
    {ID_FILE_PROPERTIES, R::Own},
    {ID_FILE_PRINT_PREVIEW, R::Own},
    {ID_FILE_PRINT_DIRECT, R::Own},
    {ID_EDIT_INCREMENT, R::TreeItemsNotFreeForm},
    {ID_RUN_BUSINESS_VALIDATION, R::Transaction},
    {ID_CLOSE_ALL_BUT_THIS, R::OtherDocuments},
    {ID_FILE_SEND, R::File},
    {ID_DUMP_XML, R::Later},
    // Tools of later work: present and disabled until they land.
    {ID_FILE_COMPARE, R::Always},
    {ID_TOOLS_PURGE, R::File},
    {ID_TOOLS_REPORT, R::FileNotFreeForm},
    {ID_EDIT_COPY, R::Own},
    {ID_EDIT_DELETE, R::Later},
    // Replace opens the segment list's find-and-replace dialog.
    {ID_EDIT_REPLACE, R::EditView},
    {ID_FREE_FORM_EDIT, R::Own},
    {ID_MANAGE_CONTROL_NUMBERS, R::Always},
    {ID_MANAGE_MACROS, R::Macros},
    // The segment list's macro commands work on the transaction it shows.
    {ID_ADD_EDIT_MACRO, R::MacrosInList},
    {ID_REMOVE_MACRO, R::MacrosInList},
    {ID_EXECUTE_MACRO, R::MacrosInList},
    {ID_EXECUTE_ALL_MACROS, R::MacrosInList},
    {ID_TOOLS_SETTINGS, R::Always},
    {ID_OPTIONS, R::Always},
    {ID_HELP_WEB_SITE, R::Always},
    {ID_HELP_SUPPORT, R::Always},
    {ID_WINDOW_NEXT, R::OtherDocuments},
    {ID_WINDOW_PREVIOUS, R::OtherDocuments},
    // The tree's commands, offered by the main menu too.
    {ID_INSERT_ENVELOPE, R::TreeNotFreeForm},
    {ID_INSERT_GROUP, R::TreeNotFreeForm},
    {ID_INSERT_TRANSACTION, R::TreeNotFreeForm},
    {ID_EXPORT_ENVELOPE, R::TreeNotFreeForm},
    {ID_SPLIT_ENVELOPE, R::TreeNotFreeForm},
    {ID_SELECT_ALL_TRANSACTIONS, R::TreeNotFreeForm},
    {ID_CREATE_ACKNOWLEDGMENT, R::Tree},
    {ID_EDIT_SENDER, R::TreePartners},
    {ID_EDIT_RECEIVER, R::TreePartners},
    // Undo, Redo and Cut belong to the view with the focus (the segment list, the tree).
    {ID_EDIT_UNDO, R::FocusedView},
    {ID_EDIT_REDO, R::FocusedView},
    {ID_EDIT_CUT, R::FocusedView},
    // Bars and panes answer for themselves.
    {ID_VIEW_TOOLBAR, R::Own},
    {ID_VIEW_STATUS_BAR, R::Own},
    {ID_VIEW_FIND_PANE, R::Own},
    {ID_VIEW_DIAGNOSTICS_PANE, R::Own},
};

}  // namespace

const std::vector<CommandRuleEntry>& GetCommandRules() { return kRules; }

const CommandRuleEntry* FindCommandRule(int id) {
  for (const auto& r : kRules)
    if (r.id == id) return &r;
  return nullptr;
}

bool IsRuleMet(CommandRule rule, const CommandContext& c) {
  switch (rule) {
    case R::Always: return true;
    case R::Document: return c.hasDocument;
    case R::NoDocument: return !c.hasDocument;
    case R::File: return c.hasDocument && c.hasFile;
    case R::FileNotFreeForm: return c.hasDocument && c.hasFile && !c.freeForm;
    case R::NotFreeForm: return c.hasDocument && !c.freeForm;
    case R::EditView: return c.hasDocument && c.viewMode == 1;
    case R::TreeItems: return c.hasDocument && c.hasTreeItems;
    case R::TreeItemsNotFreeForm: return c.hasDocument && c.hasTreeItems && !c.freeForm;
    case R::Transaction: return c.hasDocument && c.transactionSelected;
    case R::OtherDocuments: return c.documentCount > (c.hasDocument ? 1 : 0);
    case R::Macros:
      return c.macrosEnabled;
    case R::MacrosInList:
      return c.macrosEnabled && c.hasDocument && c.listTransaction;
    case R::Tree: return c.hasDocument;
    case R::TreeNotFreeForm: return c.hasDocument && !c.freeForm;
    case R::TreePartners: return c.hasDocument && c.partnerDatabase;
    case R::FocusedView:
    case R::Later:
    case R::Own: return false;
  }
  return false;
}

CommandState EvaluateCommand(int id, const CommandContext& c) {
  CommandState state;
  const CommandRuleEntry* entry = FindCommandRule(id);
  if (!entry) {
    if (id >= ID_FILE_MRU_FIRST && id <= ID_FILE_MRU_LAST) state.enabled = true;
    if (id >= ID_WINDOW_DOCUMENT_FIRST && id <= ID_WINDOW_DOCUMENT_LAST) state.enabled = true;
    return state;
  }
  state.enabled = IsRuleMet(entry->rule, c);
  switch (entry->check) {
    case C::None: break;
    case C::ViewMode:
      state.checkable = true;
      state.checked = c.hasDocument && c.viewMode == entry->value;
      break;
    case C::RowStyle:
      state.checkable = true;
      state.checked = c.hasDocument && c.rowStyle == entry->value;
      break;
  }
  return state;
}

bool CommandLeavesModelAlone(int id) {
  if ((id >= ID_WINDOW_DOCUMENT_FIRST && id <= ID_WINDOW_DOCUMENT_LAST) || (id >= ID_FILE_MRU_FIRST && id <= ID_FILE_MRU_LAST))
    return true;
  switch (id) {
    case ID_VIEW_FIND_PANE:
    case ID_VIEW_DIAGNOSTICS_PANE:
    case ID_ERRORS_PANE:
    case ID_ERRORS_CLOSE:
    case ID_VIEW_MENU_BAR:
    case ID_VIEW_TOOLBAR:
    case ID_VIEW_STATUS_BAR:
    case ID_VIEW_HTML:
    case ID_VIEW_EDIT:
    case ID_VIEW_TEXT:
    case ID_VIEW_HEX:
    case ID_VIEW_ERRORS:
    case ID_VIEW_SEGMENT_NAME:
    case ID_VIEW_SEGMENT_POSITION:
    case ID_SWITCH_PANE_ORDER:
    case ID_OPTIONS:
    case ID_TOOLS_SETTINGS:
    case ID_HELP_CONTENTS:
    case ID_HELP_WEB_SITE:
    case ID_HELP_SUPPORT:
    case ID_APP_ABOUT:
    case ID_WINDOW_NEXT:
    case ID_WINDOW_PREVIOUS:
    case ID_FILE_NEW:
    case ID_FILE_OPEN:
    case ID_EDIT_COPY:
    case ID_EDIT_FIND:
      return true;
    default:
      return false;
  }
}

}  // namespace tarn
