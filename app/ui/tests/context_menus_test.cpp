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
#include <wx/stc/stc.h>

#include "app/command_ids.h"
#include "app/ui/diagnostics_pane.h"
#include "app/ui/errors_pane.h"
#include "app/ui/start_view.h"
#include "app/ui/tests/gui_fixture.h"
#include "app/ui/tests/popup_probe.h"
#include "app/ui/tests/real_input.h"
#include "common/ui/control_bar.h"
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

struct Place {
  const char* name;
  // Makes the place ready and answers the window and client point to right-click.
  std::function<Spot()> target;
  const char* pick;  // the entry to click
  // Whether the entry did its work; `why` says what was found otherwise.
  std::function<bool(std::string& why)> worked;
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
  };
  for (const Place& place : places) {
    SCOPED_TRACE(place.name);
    const Spot spot = place.target();
    ASSERT_NE(spot.window, nullptr);
    const MenuTrial trial = RightClickMenu(spot.window, spot.at, place.pick);
    Shot(std::string("context-menu-") + place.name);
    EXPECT_TRUE(trial.opened) << "no menu came";
    EXPECT_TRUE(trial.AtPointer()) << "the menu stood at " << trial.at.x << "," << trial.at.y << " "
                                   << trial.at.width << "x" << trial.at.height << ", the pointer at "
                                   << trial.pointer.x << "," << trial.pointer.y;
    EXPECT_TRUE(trial.picked) << "no enabled entry '" << place.pick << "' in " << trial.Describe();
    EXPECT_TRUE(trial.closed);
    std::string why;
    EXPECT_TRUE(place.worked(why)) << why;
  }
  // The rows show the path's letters as they are (UTF-8, not one character per byte).
  diagnostics->AddEntry(opened, 6);
  EXPECT_EQ(diagnostics->GetList()->GetItemText(0, 2).utf8_string(), opened);
}

}  // namespace
}  // namespace tarn::ui::test
