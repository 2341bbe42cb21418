/*
 * Checks EvaluateCommand, which turns a command id and a CommandContext into the enabled,
 * checkable and checked state of that command. The tests start from a context without a document,
 * with an unmodified one or with a modified one, change a few fields and ask again. No window or
 * document is built, as the context is plain data. The later tests look at the rule table itself
 * and at CommandLeavesModelAlone, which decides by the id without a context.
 */
#include "document/command_state.h"

#include <gtest/gtest.h>

#include <set>

#include "document/command_ids.h"

namespace tarn {
namespace {

using namespace tarn::ui;

// The three states of a document the window can be in.
CommandContext NoDocument() { return {}; }
// An open file in the Edit view, which is view mode 1. It is the only document, no transaction is
// selected and free-form editing is not switched on; tests that need one of these set it
// themselves.
CommandContext Unmodified() {
  CommandContext c;
  c.hasDocument = c.hasFile = c.hasTreeItems = true;
  c.viewMode = 1;
  c.comboMode = 1;
  c.documentCount = 1;
  return c;
}
// Differs from Unmodified in a single flag, so a command whose state depended on unsaved changes
// would differ between the two.
CommandContext Modified() {
  CommandContext c = Unmodified();
  c.modified = true;
  return c;
}

// The columns give the enabled state without a document, with an unmodified one and with a
// modified one. The last two agree in each row: Save, for example, is on even when nothing has
// changed. Paste goes the other way and is on only without a document. "Close all but this" and
// the business validation are off throughout because these contexts have one document at most and
// no selected transaction; tests below turn them on.
TEST(CommandStateTest, EnabledByDocumentState) {
  struct Case {
    int id;
    const char* name;
    bool none, unmodified, modified;
  } cases[] = {
      {ID_EDIT_REPLACE, "Replace (the Edit view's find-and-replace)", false, true, true},
      {ID_FILE_NEW, "New", true, true, true},
      {ID_FILE_OPEN, "Open", true, true, true},
      {ID_PASTE_NEW, "Paste to New", true, true, true},
      {ID_FILE_PRINT_SETUP, "Print Setup", true, true, true},
      {ID_HELP_CONTENTS, "Contents", true, true, true},
      {ID_APP_ABOUT, "About", true, true, true},
      {ID_TOOL_LEXDOR, "Lexdor", true, true, true},
      {ID_FILE_MRU_FIRST, "recent file", true, true, true},
      {ID_EDIT_PASTE, "Paste", true, false, false},
      {ID_FILE_CLOSE, "Close", false, true, true},
      {ID_FILE_SAVE, "Save", false, true, true},
      {ID_FILE_SAVE_AS, "Save As", false, true, true},
      {ID_FILE_RELOAD, "Reload", false, true, true},
      {ID_VIEW_REFRESH, "Refresh", false, true, true},
      {ID_VIEW_ERRORS, "Errors", false, true, true},
      {ID_VIEW_HTML, "HTML", false, true, true},
      {ID_VIEW_XML, "XML", false, true, true},
      {ID_VIEW_COMBO, "view combo", false, true, true},
      {ID_VIEW_SEGMENT_NAME, "Segment Name", false, true, true},
      {ID_SWITCH_PANE_ORDER, "Switch Pane Order", false, true, true},
      {ID_EDIT_INCREMENT, "Increment", false, true, true},
      {ID_CLOSE_ALL_BUT_THIS, "Close all but this", false, false, false},
      {ID_FILE_COMPARE, "Compare", true, true, true},
      {ID_FILE_SEND, "Send", false, true, true},
      {ID_TOOLS_PURGE, "Purge", false, true, true},
      {ID_TOOLS_REPORT, "Report", false, true, true},
      {ID_MANAGE_CONTROL_NUMBERS, "Manage Control Numbers", true, true, true},
      {ID_FILE_PRINT, "Print", false, false, false},
      {ID_RUN_BUSINESS_VALIDATION, "Run Business Logic Validation", false, false, false},
  };
  // Each row is asked three times, and the name and state go into the message because an id alone
  // would say little in a failure.
  for (const auto& c : cases) {
    EXPECT_EQ(EvaluateCommand(c.id, NoDocument()).enabled, c.none) << c.name << " without document";
    EXPECT_EQ(EvaluateCommand(c.id, Unmodified()).enabled, c.unmodified) << c.name << " unmodified";
    EXPECT_EQ(EvaluateCommand(c.id, Modified()).enabled, c.modified) << c.name << " modified";
  }
}

// Only the free-form flag is changed here, so whatever is found disabled is disabled by that flag.
// This includes the command for the Edit view itself.
TEST(CommandStateTest, FreeFormEditingDisablesTheViewCommandsAndEveryModelChange) {
  CommandContext c = Unmodified();
  c.freeForm = true;
  for (int id : {ID_VIEW_HTML, ID_VIEW_EDIT, ID_VIEW_TEXT, ID_VIEW_HEX, ID_VIEW_XML, ID_VIEW_COMBO,
                 ID_VIEW_REFRESH, ID_TOOLS_REPORT, ID_INSERT_ENVELOPE, ID_INSERT_GROUP,
                 ID_INSERT_TRANSACTION, ID_EXPORT_ENVELOPE, ID_SPLIT_ENVELOPE, ID_SELECT_ALL_TRANSACTIONS,
                 ID_EDIT_INCREMENT, ID_FIND_IN_TRANSACTIONS})
    EXPECT_FALSE(EvaluateCommand(id, c).enabled) << id;
  // Save parses the edited text first; the commands that leave the model alone stay.
  for (int id : {ID_FILE_SAVE, ID_FILE_SAVE_AS, ID_FILE_RELOAD, ID_SWITCH_PANE_ORDER, ID_TOOLS_PURGE,
                 ID_CREATE_ACKNOWLEDGMENT, ID_VIEW_ERRORS})
    EXPECT_TRUE(EvaluateCommand(id, c).enabled) << id;
  // Clearing the flag brings the commands back, which shows that no other missing field of the
  // context was holding them off.
  c.freeForm = false;
  for (int id : {ID_INSERT_ENVELOPE, ID_EXPORT_ENVELOPE, ID_EDIT_INCREMENT, ID_FIND_IN_TRANSACTIONS})
    EXPECT_TRUE(EvaluateCommand(id, c).enabled) << id;
}

// Two conditions are needed together, a document and a selected transaction.
TEST(CommandStateTest, BusinessValidationNeedsASelectedTransaction) {
  CommandContext c = Unmodified();
  EXPECT_FALSE(EvaluateCommand(ID_RUN_BUSINESS_VALIDATION, c).enabled);
  c.transactionSelected = true;
  EXPECT_TRUE(EvaluateCommand(ID_RUN_BUSINESS_VALIDATION, c).enabled);
  // The selection flag stays set on purpose: left over without a document, it must not enable the
  // command.
  c.hasDocument = false;
  EXPECT_FALSE(EvaluateCommand(ID_RUN_BUSINESS_VALIDATION, c).enabled);
}

TEST(CommandStateTest, DocumentWithoutFile) {
  // A new document holds no file until its first interchange is made.
  CommandContext c = Unmodified();
  // hasDocument stays true, which is what keeps Save As and the view combo on. The file and the
  // tree items are taken away together, so this test does not tell which of the two a disabled
  // command was missing.
  c.hasFile = false;
  c.hasTreeItems = false;
  EXPECT_FALSE(EvaluateCommand(ID_FILE_SAVE, c).enabled);
  EXPECT_FALSE(EvaluateCommand(ID_VIEW_REFRESH, c).enabled);
  EXPECT_FALSE(EvaluateCommand(ID_EDIT_INCREMENT, c).enabled);
  EXPECT_FALSE(EvaluateCommand(ID_FILE_SEND, c).enabled);
  EXPECT_FALSE(EvaluateCommand(ID_TOOLS_PURGE, c).enabled);
  EXPECT_FALSE(EvaluateCommand(ID_TOOLS_REPORT, c).enabled);
  EXPECT_TRUE(EvaluateCommand(ID_FILE_SAVE_AS, c).enabled);
  EXPECT_TRUE(EvaluateCommand(ID_VIEW_COMBO, c).enabled);
}

// Enabled and checked are separate answers: a command can be unavailable and still show which
// choice is in force.
TEST(CommandStateTest, ChecksFollowViewModeAndRowStyle) {
  CommandContext c = Unmodified();
  // Mode 3 is the Hex view, and row style 1 is the one that marks Segment Position rather than
  // Segment Name.
  c.viewMode = 3;
  c.rowStyle = 1;
  EXPECT_TRUE(EvaluateCommand(ID_VIEW_HEX, c).checked);
  EXPECT_FALSE(EvaluateCommand(ID_VIEW_EDIT, c).checked);
  EXPECT_TRUE(EvaluateCommand(ID_VIEW_HEX, c).checkable);
  // Segment Name and Position are disabled outside the Edit view, and keep their radio mark.
  EXPECT_FALSE(EvaluateCommand(ID_VIEW_SEGMENT_NAME, c).enabled);
  EXPECT_TRUE(EvaluateCommand(ID_VIEW_SEGMENT_POSITION, c).checked);
  EXPECT_FALSE(EvaluateCommand(ID_VIEW_SEGMENT_NAME, c).checked);
  // Back in the Edit view the row style commands become available again.
  c.viewMode = 1;
  EXPECT_TRUE(EvaluateCommand(ID_VIEW_SEGMENT_NAME, c).enabled);
  // checkable tells whether a command can carry a mark at all; Save is a plain action and cannot.
  EXPECT_FALSE(EvaluateCommand(ID_FILE_SAVE, c).checkable);
  // Nothing is checked without a document.
  EXPECT_FALSE(EvaluateCommand(ID_VIEW_HTML, NoDocument()).checked);
}

// What counts is whether another document would be left to close. With an active document that
// takes a count of at least 2, without one a count of 1 is enough.
TEST(CommandStateTest, CloseAllButThisNeedsAnotherDocument) {
  CommandContext c = Unmodified();
  c.documentCount = 2;
  EXPECT_TRUE(EvaluateCommand(ID_CLOSE_ALL_BUT_THIS, c).enabled);
  c.documentCount = 1;
  EXPECT_FALSE(EvaluateCommand(ID_CLOSE_ALL_BUT_THIS, c).enabled);
  // Documents open while none is active: all of them are "others".
  CommandContext none;
  // hasDocument stays false here while the count is 1, the one combination in which a single open
  // document suffices.
  none.documentCount = 1;
  EXPECT_TRUE(EvaluateCommand(ID_CLOSE_ALL_BUT_THIS, none).enabled);
}

TEST(CommandStateTest, ManageMacrosFollowsTheTallvexSwitchAlone) {
  // The elements of the braced list are const, so the loop takes a copy of each context that it
  // can change.
  for (CommandContext c : {NoDocument(), Unmodified(), Modified()}) {
    c.macrosEnabled = true;
    EXPECT_TRUE(EvaluateCommand(ID_MANAGE_MACROS, c).enabled) << c.hasDocument;
    c.macrosEnabled = false;
    EXPECT_FALSE(EvaluateCommand(ID_MANAGE_MACROS, c).enabled) << c.hasDocument;
  }
  // The switch opens no other command.
  CommandContext c = NoDocument();
  // Without a document, Replace and Save stay off whatever the macro switch says.
  c.macrosEnabled = true;
  EXPECT_FALSE(EvaluateCommand(ID_EDIT_REPLACE, c).enabled);
  EXPECT_FALSE(EvaluateCommand(ID_FILE_SAVE, c).enabled);
}

// Neither command looks at the document, so both must be on in each of the three contexts.
TEST(CommandStateTest, SettingsAndOptionsAreOpenWithOrWithoutADocument) {
  for (CommandContext c : {NoDocument(), Unmodified(), Modified()}) {
    EXPECT_TRUE(EvaluateCommand(ID_TOOLS_SETTINGS, c).enabled) << c.hasDocument;
    EXPECT_TRUE(EvaluateCommand(ID_OPTIONS, c).enabled) << c.hasDocument;
  }
}

// The segment list's macro commands need the Tallvex switch and a transaction in the Edit view;
// Manage needs the switch alone.
TEST(CommandStateTest, SegmentListMacroCommandsNeedTheSwitchAndAShownTransaction) {
  // The first row meets all three conditions and is the only one enabled. Each of the others takes
  // one of them away, which shows that it is needed by itself.
  struct Case {
    const char* name;
    bool document;
    bool macros;
    bool transaction;
    bool enabled;
  } cases[] = {
      {"switch on, transaction shown", true, true, true, true},
      {"switch off", true, false, true, false},
      {"property rows shown", true, true, false, false},
      {"no document", false, true, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CommandContext context = c.document ? Unmodified() : NoDocument();
    // Both flags are set whatever the document state, so the last row has a transaction flag
    // without a document and must still be refused.
    context.macrosEnabled = c.macros;
    context.listTransaction = c.transaction;
    for (int id : {ID_ADD_EDIT_MACRO, ID_REMOVE_MACRO, ID_EXECUTE_MACRO, ID_EXECUTE_ALL_MACROS}) {
      SCOPED_TRACE(id);
      EXPECT_EQ(EvaluateCommand(id, context).enabled, c.enabled);
    }
    // Compared with the switch and not with the expected state of the other four: in the rows
    // "property rows shown" and "no document" Manage is on while they are off.
    EXPECT_EQ(EvaluateCommand(ID_MANAGE_MACROS, context).enabled, c.macros);
  }
  // The window numbers of the two commands above the toolkit's range are the moved-down ones.
  EXPECT_EQ(PartIdOf(ID_EXECUTE_MACRO), 32875);
  EXPECT_EQ(PartIdOf(ID_EXECUTE_ALL_MACROS), 32877);
  // These two are compared by their own id value, without going through PartIdOf.
  EXPECT_EQ(int(ID_ADD_EDIT_MACRO), 135);
  EXPECT_EQ(int(ID_REMOVE_MACRO), 136);
}

TEST(CommandStateTest, IdsAreDistinctAndEveryRuleIsUnique) {
  // Commands are evaluated by number, so two commands sharing one could not be told apart.
  EXPECT_NE(int(ID_VIEW_MENU_BAR), int(ID_ERRORS_COPY));
  std::set<int> seen;
  // insert reports false in "second" when the id is in the set already, so a second rule for the
  // same id fails here and is named in the message.
  for (const auto& rule : GetCommandRules()) EXPECT_TRUE(seen.insert(rule.id).second) << rule.id;
  // An id without a rule is disabled.
  EXPECT_FALSE(EvaluateCommand(999, Unmodified()).enabled);
  // The pane toggles are left to their own handlers.
  EXPECT_EQ(FindCommandRule(ID_VIEW_FIND_PANE)->rule, CommandRule::Own);
}

// A large file is shown before all its interchanges are bound. A command listed as true may run in
// that state; for the others the answer must be false, since they would meet a model that is only
// partly bound.
TEST(CommandStateTest, OnlyCommandsThatLeaveTheModelAloneRunBeforeTheBindingEnds) {
  struct Case {
    int id;
    bool alone;
  };
  // The ids with an offset, such as ID_WINDOW_DOCUMENT_FIRST + 3, show that the whole numbered
  // range counts and not just its first entry. The unknown id 999 gives false, so a command nobody
  // has classified is treated as touching the model.
  const Case cases[] = {
      {ID_VIEW_HTML, true},          {ID_VIEW_EDIT, true},          {ID_VIEW_TEXT, true},
      {ID_VIEW_HEX, true},           {ID_VIEW_ERRORS, true},        {ID_APP_ABOUT, true},
      {ID_HELP_CONTENTS, true},      {ID_WINDOW_NEXT, true},        {ID_WINDOW_DOCUMENT_FIRST + 3, true},
      {ID_FILE_MRU_FIRST + 1, true}, {ID_EDIT_FIND, true},          {ID_VIEW_FIND_PANE, true},
      // The XML view exports the whole model; the others change it or read all its findings.
      {ID_VIEW_XML, false},          {ID_EDIT_DELETE, false},       {ID_EDIT_CUT, false},
      {ID_EDIT_PASTE, false},        {ID_TOOLS_PURGE, false},       {ID_FILE_SAVE, false},
      {ID_FILE_SAVE_AS, false},      {ID_VIEW_REFRESH, false},      {ID_FILE_RELOAD, false},
      {ID_ERRORS_COPY, false},       {ID_ERRORS_PRINT, false},      {ID_INCREMENT_CONTROL_NUMBER, false},
      {ID_SELECT_ALL_TRANSACTIONS, false}, {ID_FILE_PRINT, false}, {999, false},
  };
  for (const Case& c : cases) EXPECT_EQ(CommandLeavesModelAlone(c.id), c.alone) << c.id;
}

}  // namespace
}  // namespace tarn

