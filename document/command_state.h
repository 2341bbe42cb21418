#pragma once
// Which window commands are enabled and checked, decided from a few facts about the window
// and its active document. One rule per command id; the frame asks this table for every
// command it shows, so no command keeps an enabled state of its own elsewhere.
#include <vector>

namespace tarn {

// What the rules look at.
struct CommandContext {
  bool hasDocument = false;  // a document window is active
  bool hasFile = false;      // its document holds a parsed file
  bool freeForm = false;     // its text view is in free-form editing
  bool modified = false;     // its document is modified
  bool hasTreeItems = false; // its tree holds items
  bool transactionSelected = false;  // its tree's one selected object is a transaction
  int viewMode = -1;         // its view mode (0 HTML .. 4 XML), -1 without a document
  int comboMode = -1;        // the mode the toolbar's view combo shows
  int rowStyle = 0;          // how the segment list labels rows (0 name, 1 position)
  int documentCount = 0;     // open document windows
  bool macrosEnabled = false;  // the Tallvex macros are switched on ("View" "TallvexEnabled")
  bool listTransaction = false;  // its Edit view shows the segments of a transaction
  bool partnerDatabase = false;  // a partner database is connected
};

enum class CommandRule {
  Always,           // enabled with or without a document
  Document,         // a document is active
  NoDocument,       // no document is active (Edit > Paste makes a new one then)
  File,             // the active document holds a file
  FileNotFreeForm,  // ... and is not in free-form editing
  NotFreeForm,      // a document is active and not in free-form editing
  EditView,         // a document shows the Edit view
  TreeItems,        // the document's tree holds items
  TreeItemsNotFreeForm,  // ... and the document is not in free-form editing
  Transaction,      // the document's tree has one transaction selected
  OtherDocuments,   // some document other than the active one is open
  Macros,           // the Tallvex macros are switched on, with or without a document
  MacrosInList,     // ... and the Edit view shows a transaction (the segment list's macro commands)
  Tree,             // a document is active and its tree decides (the tree's commands in the
                    // main menu, whichever view holds the focus)
  TreeNotFreeForm,  // ... and the document is not in free-form editing (the tree's commands
                    // that change the model)
  TreePartners,     // a document is active, its tree decides and a partner database is connected
  FocusedView,      // the view that holds the focus decides; disabled when none answers
  Later,            // the tool behind it is not part of the window yet: present, disabled
  Own,              // the control the command toggles decides (panes, bars)
};

enum class CheckRule {
  None,
  ViewMode,   // checked when the document's view mode is the command's mode
  RowStyle,   // checked when the document's row style is the command's style
};

struct CommandRuleEntry {
  int id;
  CommandRule rule;
  CheckRule check = CheckRule::None;
  int value = 0;  // the mode or style of the check rule
};

struct CommandState {
  bool enabled = false;
  bool checkable = false;
  bool checked = false;
};

// The rule table, one entry per command id.
const std::vector<CommandRuleEntry>& GetCommandRules();
// The rule of one id; null when the table has none.
const CommandRuleEntry* FindCommandRule(int id);
// The state of a command in the context; a command without a rule is disabled.
CommandState EvaluateCommand(int id, const CommandContext& context);
// The rules under which the tree decides once the rule allows the command.
inline bool IsTreeRule(CommandRule rule) {
  return rule == CommandRule::Tree || rule == CommandRule::TreeNotFreeForm || rule == CommandRule::TreePartners;
}
bool IsRuleMet(CommandRule rule, const CommandContext& context);

// Whether a command may run while a large file's interchanges are still being bound and its
// findings listed: it neither changes the model nor reads what binding adds beyond the node it
// shows (views of the selected node, panes, dialogs of the program, other documents, help).
// Every other command has the binding and the Errors pane's lines finished first.
bool CommandLeavesModelAlone(int id);

}  // namespace tarn
