#pragma once
// The command ids of the window: one id per command serves the menu, the toolbar, the event
// tables and the command state table (which a test reads without a window).

namespace tarn::ui {

// Window ids must stay below 0x7FFF, so the numbers above it are moved down into free ranges:
// 32768-32999 by 20000 and 57344-59999 by 40000. CommandId holds the window ids; PartIdOf
// gives back the command number.
constexpr int WxIdOf(int command) {
  return command >= 57344 ? command - 40000 : command >= 32768 ? command - 20000 : command;
}
constexpr int PartIdOf(int wxid) {
  return wxid >= 17344 && wxid < 20000 ? wxid + 40000
         : wxid >= 12768 && wxid < 13000 ? wxid + 20000 : wxid;
}

enum CommandId : int {
  ID_VIEW_XML = 120,
  ID_TOOL_LEXDOR = 121,
  ID_MANAGE_MACROS = 134,
  ID_ADD_EDIT_MACRO = 135,
  ID_REMOVE_MACRO = 136,
  ID_LIST_FREE_FORM_EDIT = 139,
  ID_VIEW_FIND_PANE = 130,
  ID_VIEW_DIAGNOSTICS_PANE = 132,
  ID_ERRORS_PANE = 133,
  ID_ERRORS_CLOSE = 138,
  ID_VIEW_MENU_BAR = 141,
  ID_ERRORS_COPY = 140,
  ID_ERRORS_PRINT = 1081,
  ID_FILE_PROPERTIES = WxIdOf(32771),
  ID_LIST_NO_OP = WxIdOf(32775),
  ID_INSERT_ENVELOPE = WxIdOf(32772),
  ID_INSERT_GROUP = WxIdOf(32773),
  ID_INSERT_TRANSACTION = WxIdOf(32774),
  ID_CREATE_ACKNOWLEDGMENT = WxIdOf(32778),
  ID_EXPORT_ENVELOPE = WxIdOf(32789),
  ID_EDIT_SENDER = WxIdOf(32803),
  ID_EDIT_RECEIVER = WxIdOf(32804),
  ID_INCREMENT_CONTROL_NUMBER = WxIdOf(32815),
  ID_SELECT_ALL_TRANSACTIONS = WxIdOf(32819),
  ID_SELECT_MARKED_TRANSACTIONS = WxIdOf(32821),
  ID_SPLIT_ENVELOPE = WxIdOf(32849),
  ID_VIEW_REFRESH = WxIdOf(32776),
  ID_VIEW_ERRORS = WxIdOf(32777),
  ID_VIEW_SEGMENT_NAME = WxIdOf(32780),
  ID_VIEW_SEGMENT_POSITION = WxIdOf(32781),
  ID_EDIT_DELETE = WxIdOf(32782),
  ID_DUMP_XML = WxIdOf(32785),
  ID_VIEW_EDIT = WxIdOf(32786),
  ID_VIEW_HEX = WxIdOf(32787),
  ID_VIEW_TEXT = WxIdOf(32788),
  ID_TOOLS_PURGE = WxIdOf(32790),
  ID_TOOLS_REPORT = WxIdOf(32791),
  ID_VIEW_HTML = WxIdOf(32792),
  ID_OPTIONS = WxIdOf(32794),
  ID_VIEW_COMBO = WxIdOf(32796),
  ID_HELP_CONTENTS = WxIdOf(32806),
  ID_PROPERTIES_AT_MENU = WxIdOf(32812),
  ID_EDIT_INCREMENT = WxIdOf(32813),
  ID_FILE_RELOAD = WxIdOf(32824),
  ID_FIND_IN_TRANSACTIONS = WxIdOf(32826),
  ID_HELP_WEB_SITE = WxIdOf(32831),
  ID_HELP_SUPPORT = WxIdOf(32832),
  ID_CLOSE_ALL_BUT_THIS = WxIdOf(32836),
  ID_SWITCH_PANE_ORDER = WxIdOf(32838),
  ID_TOOLS_SETTINGS = WxIdOf(32839),
  ID_MANAGE_CONTROL_NUMBERS = WxIdOf(32848),
  ID_FILE_COMPARE = WxIdOf(32850),
  ID_PASTE_NEW = WxIdOf(32856),
  ID_SELECT_SEGMENT_GROUP = WxIdOf(32853),
  ID_FREE_FORM_EDIT = WxIdOf(32864),
  ID_VIEW_DICTIONARY = WxIdOf(32872),
  ID_EXECUTE_MACRO = WxIdOf(32875),
  ID_EXECUTE_ALL_MACROS = WxIdOf(32877),
  ID_RUN_BUSINESS_VALIDATION = WxIdOf(32883),
  // The Window menu's own commands: the next and previous document, and one entry per open
  // document (its tab), the first kMaxListedDocuments of them.
  ID_WINDOW_NEXT = WxIdOf(32901),
  ID_WINDOW_PREVIOUS = WxIdOf(32902),
  ID_WINDOW_DOCUMENT_FIRST = WxIdOf(32910),
  ID_WINDOW_DOCUMENT_LAST = WxIdOf(32949),
  ID_SELECT_SERVER = WxIdOf(32899),
  ID_FILE_NEW = WxIdOf(57600),
  ID_FILE_OPEN = WxIdOf(57601),
  ID_FILE_CLOSE = WxIdOf(57602),
  ID_FILE_SAVE = WxIdOf(57603),
  ID_FILE_SAVE_AS = WxIdOf(57604),
  ID_FILE_PRINT_SETUP = WxIdOf(57606),
  ID_FILE_PRINT = WxIdOf(57607),
  ID_FILE_PRINT_DIRECT = WxIdOf(57608),
  ID_FILE_PRINT_PREVIEW = WxIdOf(57609),
  ID_FILE_SEND = WxIdOf(57612),
  ID_FILE_MRU_FIRST = WxIdOf(57616),
  ID_FILE_MRU_LAST = WxIdOf(57631),
  ID_EDIT_COPY = WxIdOf(57634),
  ID_EDIT_CUT = WxIdOf(57635),
  ID_EDIT_FIND = WxIdOf(57636),
  ID_EDIT_PASTE = WxIdOf(57637),
  ID_EDIT_REPLACE = WxIdOf(57641),
  ID_EDIT_SELECT_ALL = WxIdOf(57642),
  ID_EDIT_UNDO = WxIdOf(57643),
  ID_EDIT_REDO = WxIdOf(57644),
  ID_APP_ABOUT = WxIdOf(57664),
  ID_APP_EXIT = WxIdOf(57665),
  ID_VIEW_TOOLBAR = WxIdOf(59392),
  ID_VIEW_STATUS_BAR = WxIdOf(59393),
};

// The program's title: the main window's caption and the caption of its message boxes.
inline constexpr char kAppTitle[] = "Corvane Tarnwell";

}  // namespace tarn::ui
