// The context menus of every list, tree and pane of the window, right-clicked as the user does
// beside the window manager: each menu opens at the pointer, no toolkit assertion is raised
// (the test program fails a test on one), and the entry clicked does its work.
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include <wx/clipbrd.h>
#include <wx/dataobj.h>
#include <wx/listctrl.h>
#include <wx/statusbr.h>
#include <wx/stc/stc.h>
#include <wx/vlbox.h>

#include "app/ui/diagnostics_pane.h"
#include "app/ui/errors_pane.h"
#include "app/ui/run_interactive.h"
#include "app/ui/start_view.h"
#include "app/ui/tests/gui_fixture.h"
#include "app/ui/tests/popup_probe.h"
#include "app/ui/tests/real_input.h"
#include "common/tests/scratch.h"
#include "common/ui/control_bar.h"
#include "document/command_ids.h"
#include "engine/edi_env.h"
#include "engine/edi_file.h"
#include "engine/edi_grp.h"
#include "engine/edi_txn.h"
#include "tools/ui/search_all.h"
#include "views/ui/browser_view.h"
#include "views/ui/edi_tree_view.h"
#include "views/ui/hex_view.h"
#include "views/ui/text_view.h"
#include "views/ui/web_page.h"

namespace tarn::ui::test {
namespace {

// Two orders; the second one's trailer counts one segment too many, so the Errors pane has a line.
const char kOrders[] =
    "ISA*00*          *00*          *ZZ*SENDER         *ZZ*RECEIVER       *261213*1030*U*00401*000000101*0*P*>~\n"
    "GS*PO*SENDER*RECEIVER*20261213*1030*11*X*004010~\n"
    "ST*850*0001~\nBEG*00*SA*PO123**20261213~\nPO1*1*10*EA*9.95**BP*ITEM1~\nSE*4*0001~\n"
    "ST*850*0002~\nBEG*00*SA*PO124**20261213~\nPO1*1*2*EA*19.5**BP*ITEM2~\nSE*9*0002~\n"
    "GE*2*11~\nIEA*1*000000101~\n";

class ContextMenusTest : public DocumentWindowTest {
 protected:
  ContextMenusTest() : DocumentWindowTest(1) {}

  // Shows one of the docked panes (the others hidden), so its list has room to be clicked.
  void ShowOnlyPane(int id) {
    for (int pane : {int(ID_VIEW_FIND_PANE), int(ID_ERRORS_PANE), int(ID_VIEW_DIAGNOSTICS_PANE)})
      if (pane != id) frame_->GetPaneBar(pane)->ShowBar(false);
    frame_->ShowPane(id);
    Settle(20);
  }
  void RunView(int command) {
    wxCommandEvent cmd(wxEVT_MENU, command);
    frame_->ProcessWindowEvent(cmd);
    Pump();
  }
};

// A window and a point of it, in its own coordinates.
struct Spot {
  Spot(wxWindow* w, const wxPoint& p) : window(w), at(p) {}
  wxWindow* window;
  wxPoint at;
};

// The Diagnostics pane's row of these details (-1: none).
int RowOf(CDebugWindow& pane, const std::string& details) {
  const auto& rows = pane.GetLog().GetRows();
  for (std::size_t i = 0; i < rows.size(); ++i)
    if (rows[i].details == details) return static_cast<int>(i);
  return -1;
}

// A point in the first column of a list's row.
wxPoint RowPoint(wxListCtrl* list, int row) {
  wxRect rect;
  EXPECT_TRUE(row >= 0 && list->GetItemRect(row, rect)) << "no row " << row;
  return rect.GetPosition() + wxPoint(30, rect.height / 2);
}

// The page of a web view once it is loaded, with all of it selected when asked, and the middle
// of the first element the CSS selector names (or a point over the page's first line).
Spot PageSpot(CBrowserView* view, const std::string& selector = {}, bool selectAll = true) {
  const bool loaded = view && WaitFor([view] { return view->GetBrowser() && !view->IsLoading(); }, 3000);
  EXPECT_TRUE(loaded) << "no page came";
  if (!loaded) return Spot(nullptr, {});
  IWebPage* page = view->GetBrowser();
  wxString answer;
  if (selectAll) {
    page->SelectAll();
    EXPECT_TRUE(WaitFor([&] { return page->RunScript("window.getSelection().toString().length", &answer) && answer != "0"; }, 300))
        << "nothing selected";
  }
  if (selector.empty()) return Spot(page->GetWindow(), wxPoint(40, 16));
  const wxString find = "(function() { var e = document.querySelector('" + wxString::FromUTF8(selector) +
                        "'); if (!e) return ''; var r = e.getBoundingClientRect();"
                        " return Math.round(r.left + Math.min(r.width / 2, 60)) + ',' + Math.round(r.top + r.height / 2); })()";
  long x = 0, y = 0;
  EXPECT_TRUE(page->RunScript(find, &answer) && answer.BeforeFirst(',').ToLong(&x) && answer.AfterFirst(',').ToLong(&y))
      << "nothing on the page is " << selector;
  return Spot(page->GetWindow(), wxPoint(int(x), int(y)));
}

// A link of the start page's recent files.
constexpr char kRecentLink[] = "a[href^=\"action:open://\"]";

// The shown windows of the toolkit other than `besides` that the manager frames (a box the
// toolkit puts up of its own is one of them; a menu or a tip is not).
int OtherShownWindows(wxWindow* besides) {
  int shown = 0;
  GList* all = gtk_window_list_toplevels();
  for (GList* l = all; l; l = l->next)
    if (GTK_WIDGET(l->data) != besides->GetHandle() && gtk_widget_get_mapped(GTK_WIDGET(l->data)) &&
        gtk_window_get_window_type(GTK_WINDOW(l->data)) == GTK_WINDOW_TOPLEVEL)
      ++shown;
  g_list_free(all);
  return shown;
}

struct Place {
  const char* name;
  // Makes the place ready and answers the window and client point to right-click.
  std::function<Spot()> target;
  const char* pick;  // the entry to click
  // Whether the entry did its work; `why` says what was found otherwise.
  std::function<bool(std::string& why)> worked;
  bool page = false;  // a web page: the menu is the web engine's own
};

TEST_F(ContextMenusTest, EveryPlaceOpensItsMenuAtThePointerAndItsEntryWorks) {
  ShowFrame(1200, 900);
  // A folder whose name has letters beyond ASCII: the Diagnostics pane names the file in it.
  const std::string folder = dir_ + "/\xC3\xBCn\xC3\xAF";
  std::filesystem::create_directories(folder);
  const std::string path = folder + "/orders.edi";
  {
    std::ofstream out(path, std::ios::binary);
    out << kOrders;
  }
  ASSERT_TRUE(frame_->OpenDocumentFile(path));
  Pump();
  CChildFrame* child = frame_->GetActiveChild();
  ASSERT_NE(child, nullptr);
  CEDITreeView* tree = child->GetTreeView();
  CDebugWindow* diagnostics = frame_->GetDiagnosticsPane();
  diagnostics->AddEntry("second", 3);
  diagnostics->AddEntry("third", 4);
  const std::string opened = "Opened '" + path + "'";
  CVeltraDoc* doc = child->GetDocument();
  CEDITxn* secondTxn = CEDIGrp::NextOf(doc->GetFile()->GetFirstEnvelope()->GetFirstGroup()->GetFirstTransaction());
  Answers entryDialogs([](wxDialog* dialog) { return dynamic_cast<CDebugEntry*>(dialog) ? int(wxID_OK) : int(wxID_NONE); });
  auto textView = [&] { return dynamic_cast<CTextView*>(child->GetSecondView()); };
  auto hexView = [&] { return dynamic_cast<CHexView*>(child->GetSecondView()); };
  // The document's web page of a view, shown by its command, the clipboard emptied.
  auto pageOf = [&](int command) {
    RunView(command);
    EmptyClipboard();
    return dynamic_cast<CBrowserView*>(child->GetSecondView());
  };
  // The clipboard's text ends so (with no line break after it).
  auto clipboardEnds = [](const std::string& end) {
    return [end](std::string& why) {
      why = "the clipboard holds '" + ClipboardText() + "'";
      return WaitFor([&] { return ClipboardText().ends_with(end); }, 200);
    };
  };
  auto clipboardHas = [](const std::string& part) {
    return [part](std::string& why) {
      why = "the clipboard holds '" + ClipboardText() + "'";
      return WaitFor([&] { return ClipboardText().find(part) != std::string::npos; }, 200);
    };
  };
  std::string controlBefore;

  const std::vector<Place> places = {
      {"tree",
       [&] {
         const wxTreeItemId item = tree->FindObjectItem(secondTxn);
         EXPECT_TRUE(item.IsOk());
         frame_->Raise();
         ClickTreeItem(tree, item);
         wxRect rect;
         EXPECT_TRUE(tree->GetBoundingRect(item, rect, true));
         controlBefore = secondTxn->GetProperty("control");
         doc->SetModifiedFlag(false);
         return Spot(tree, rect.GetPosition() + wxPoint(6, rect.height / 2));
       },
       "Increment Control Number",
       [&](std::string& why) {
         why = "control " + secondTxn->GetProperty("control") + " (was " + controlBefore + ")";
         return doc->IsModified() && secondTxn->GetProperty("control") != controlBefore;
       }},
      {"segment list",
       [&] {
         ClickTreeItem(tree, tree->FindObjectItem(secondTxn));
         auto* list = dynamic_cast<CEDIListView*>(child->GetSecondView());
         EXPECT_NE(list, nullptr);
         EmptyClipboard();
         const int row = RowStarting(list, "BEG");
         return Spot(list, ValuePoint(list, row, 2));
       },
       "Copy", clipboardHas("PO124")},
      {"Text view",
       [&] {
         RunView(ID_VIEW_TEXT);
         EXPECT_NE(textView(), nullptr);
         return Spot(textView(), wxPoint(40, 20));
       },
       "Select All",
       [&](std::string& why) {
         why = "selected '" + textView()->GetSelectedText().utf8_string() + "'";
         return textView()->GetSelectedText().utf8_string().find("PO124") != std::string::npos;
       }},
      {"Text view, copy",
       [&] {
         EmptyClipboard();
         return Spot(textView(), wxPoint(40, 20));
       },
       "Copy", clipboardHas("BEG*00*SA*PO124")},
      {"Hex view",
       [&] {
         RunView(ID_VIEW_HEX);
         EXPECT_NE(hexView(), nullptr);
         return Spot(hexView()->GetCharPane(), wxPoint(20, 20));
       },
       "Select All",
       [&](std::string& why) {
         why = "nothing selected in the character pane";
         return !hexView()->GetCharPane()->GetSelectedText().empty();
       }},
      {"Diagnostics pane",
       [&] {
         ShowOnlyPane(ID_VIEW_DIAGNOSTICS_PANE);
         EmptyClipboard();
         return Spot(diagnostics->GetList(), RowPoint(diagnostics->GetList(), RowOf(*diagnostics, "second")));
       },
       "Copy", clipboardEnds("\tError\tsecond")},
      {"Diagnostics pane, delete",
       [&] { return Spot(diagnostics->GetList(), RowPoint(diagnostics->GetList(), RowOf(*diagnostics, "third"))); },
       "Delete Entry",
       [&](std::string& why) {
         why = std::to_string(diagnostics->GetLog().GetRows().size()) + " rows";
         return RowOf(*diagnostics, "third") < 0 && RowOf(*diagnostics, "second") >= 0;
       }},
      {"Diagnostics pane, properties",
       [&] { return Spot(diagnostics->GetList(), RowPoint(diagnostics->GetList(), RowOf(*diagnostics, "second"))); },
       "Properties...",
       [&](std::string& why) {
         why = std::to_string(entryDialogs.shown) + " entry dialogs";
         return entryDialogs.shown == 1;
       }},
      {"Errors pane",
       [&] {
         RunView(ID_VIEW_ERRORS);
         ShowOnlyPane(ID_ERRORS_PANE);
         EmptyClipboard();
         wxVListBox* list = frame_->GetErrorsPane()->GetList();
         EXPECT_GT(list->GetItemCount(), 0u);
         const wxRect row = list->GetItemRect(0);
         return Spot(list, row.GetPosition() + wxPoint(40, row.height / 2));
       },
       "Copy to Clipboard",
       [&](std::string& why) {
         const std::string want = frame_->GetErrorsPane()->GetClipboardText();
         why = "the clipboard holds '" + ClipboardText() + "', the pane '" + want + "'";
         return !want.empty() && WaitFor([&] { return ClipboardText() == want; }, 200);
       }},
      {"Find results",
       [&] {
         ShowOnlyPane(ID_VIEW_FIND_PANE);
         CSearchAll* pane = frame_->GetFindPane();
         pane->GetCombo()->SetValue("PO124");
         EXPECT_TRUE(pane->Search());
         pane->FinishSearch();
         Settle(10);
         EXPECT_FALSE(pane->GetResults().empty());
         EmptyClipboard();
         return Spot(pane->GetResultList(), RowPoint(pane->GetResultList(), 0));
       },
       "Copy", clipboardHas("PO124")},
      {"HTML view", [&] { return PageSpot(pageOf(ID_VIEW_HTML)); }, "Copy", clipboardHas("PO124"), true},
      {"XML view", [&] { return PageSpot(pageOf(ID_VIEW_XML)); }, "Copy", clipboardHas("PO124"), true},
      {"start page", [&] { return PageSpot(frame_->OpenWelcomePage(), "h2", true); }, "Copy",
       clipboardHas("Recently Opened Files"), true},
      {"start page, a link",
       [&] {
         EmptyClipboard();
         return PageSpot(frame_->GetWelcomePage(), kRecentLink, false);
       },
       "Copy Link Location", clipboardHas("orders.edi"), true},
      // Open Link, as a click: the link opens its document (the menu offers no new window: the
      // engine would end the program for one).
      {"start page, open a link", [&] { return PageSpot(frame_->GetWelcomePage(), kRecentLink, false); }, "Open Link",
       [&](std::string& why) {
         why = "the tab in front is " + std::to_string(frame_->GetDocumentTabs()->GetSelection());
         return WaitFor([&] { return frame_->GetActiveChild() == child; }, 300);
       },
       true},
      {"start page, download a link",
       [&] {
         frame_->GetDocumentTabs()->SetSelection(frame_->GetDocumentTabs()->GetPageIndex(frame_->GetWelcomePage()));
         return PageSpot(frame_->GetWelcomePage(), kRecentLink, false);
       },
       "Download Linked File",
       [&](std::string& why) {
         Settle(50);
         why = std::to_string(OtherShownWindows(frame_)) + " other windows";
         return OtherShownWindows(frame_) == 0 && frame_->IsShown();
       },
       true},
  };
  for (const Place& place : places) {
    SCOPED_TRACE(place.name);
    const Spot spot = place.target();
    ASSERT_NE(spot.window, nullptr);
    const MenuTrial trial = place.page ? RightClickPageMenu(spot.window, spot.at, place.pick)
                                       : RightClickMenu(spot.window, spot.at, place.pick);
    Shot(std::string("context-menu-") + place.name);
    EXPECT_TRUE(trial.opened) << "no menu came";
    EXPECT_TRUE(trial.AtPointer()) << "the menu stood at " << trial.at.x << "," << trial.at.y << " "
                                   << trial.at.width << "x" << trial.at.height << ", the pointer at "
                                   << trial.pointer.x << "," << trial.pointer.y;
    EXPECT_TRUE(trial.picked) << "no enabled entry '" << place.pick << "' in " << trial.Describe();
    EXPECT_TRUE(trial.closed);
    EXPECT_FALSE(trial.again) << "a second menu came as the first closed";
    for (const MenuEntry& entry : trial.entries)
      EXPECT_EQ(entry.label.find("New Window"), std::string::npos) << entry.label;
    std::string why;
    EXPECT_TRUE(place.worked(why)) << why;
  }
  // The rows show the path's letters as they are (UTF-8, not one character per byte).
  diagnostics->AddEntry(opened, 6);
  EXPECT_EQ(diagnostics->GetList()->GetItemText(0, 2).utf8_string(), opened);
}

// A toolkit assertion raised in the running window (a menu item given an id beyond the toolkit's
// range, as the Diagnostics pane's Delete Entry once was) is written to the program's log and
// standard error by the program's own handler: no box comes up, and the window goes on (the menu
// opens and its other entry does its work).
TEST_F(ContextMenusTest, AToolkitAssertionIsLoggedAndNoBoxComes) {
  ShowFrame(900, 600);
  const ::tarn::test::ScopedEnv state("XDG_STATE_HOME", dir_ + "/state");
  struct Handler {
    wxAssertHandler_t before = InstallAssertionLog();
    ~Handler() { wxSetAssertHandler(before); }
  } handler;
  wxStatusBar* bar = frame_->GetStatusBar();
  ASSERT_NE(bar, nullptr);
  constexpr int kOutOfRange = 32798;
  const int kGoOn = wxWindow::NewControlId();
  int boxes = -1;
  bool wentOn = false;
  bar->Bind(wxEVT_CONTEXT_MENU, [&](wxContextMenuEvent&) {
    wxMenu menu;
    menu.Append(kOutOfRange, "Out of range");
    menu.Append(kGoOn, "Go on");
    boxes = OtherShownWindows(frame_);
    bar->PopupMenu(&menu);
  });
  bar->Bind(wxEVT_MENU, [&](wxCommandEvent&) { wentOn = true; }, kGoOn);
  const MenuTrial trial = RightClickMenu(bar, wxPoint(bar->GetSize().x / 2, bar->GetSize().y / 2), "Go on");
  EXPECT_TRUE(trial.opened && trial.picked && trial.closed) << trial.Describe();
  EXPECT_TRUE(wentOn);
  EXPECT_EQ(boxes, 0) << "a box came up with the menu";
  EXPECT_EQ(OtherShownWindows(frame_), 0);
  std::string log;
  for (const auto& file : std::filesystem::recursive_directory_iterator(dir_ + "/state"))
    if (file.is_regular_file()) log += ReadAll(file.path());
  EXPECT_NE(log.find("Window toolkit assertion failed: "), std::string::npos) << log;
  EXPECT_NE(log.find("invalid itemid value in wxMenuItemBase()"), std::string::npos) << log;
  wxWindow::UnreserveControlId(kGoOn);
}

}  // namespace
}  // namespace tarn::ui::test
