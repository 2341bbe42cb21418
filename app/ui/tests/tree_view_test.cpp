/*
 * Checks the document tree and the windows that work with it: the content view beside it, the
 * errors pane and the main frame. Most tests build a model in memory, hand it to a document and
 * open that in the frame, then select items, send hints or run commands and compare what the
 * windows report. The tree's selection drives the rest: it sets the active node, which is passed
 * to the content view as a hint, and a message picked in the errors pane goes the other way and
 * selects its transaction.
 */
#include <wx/aui/auibook.h>
#include <wx/menu.h>
#include <wx/uiaction.h>

#include "app/ui/child_frame.h"
#include "app/ui/diagnostics_pane.h"
#include "app/ui/commands.h"
#include "app/ui/edi_document.h"
#include "app/ui/errors_pane.h"
#include "app/ui/main_frame.h"
#include "app/ui/tests/gui_fixture.h"
#include "app/ui/tests/model_fixture.h"
#include "common/registry.h"
#include "common/ui/our_tree.h"
#include "document/edi_nodes.h"
#include "views/ui/edi_tree_view.h"
#include "views/ui/edi_list_view.h"
#include "views/ui/second_view.h"

namespace tarn::ui::test {
namespace {

// The frame is made by the first Open and shared by the later ones of a test, so a test can have
// several documents side by side. Settings a window reads while it opens must be written before
// Open.
class TreeViewTest : public GuiTest {
 protected:
  void SetUp() override {
    GuiTest::SetUp();
    // Mode 1 is the Edit view, so the content view starts as the segment list that the selection
    // test casts to.
    WriteProfileInt("View", "DefaultView", 1);
  }
  void TearDown() override {
    // The pointer is null when a test opened nothing or closed the frame itself.
    if (frame_) CloseFrame(frame_);
    GuiTest::TearDown();
  }

  // Ownership of the model passes to the document and then to the frame. A test that needs the
  // model afterwards keeps a raw pointer or asks the child for its document.
  CChildFrame* Open(std::unique_ptr<CEDIFile> file, const std::string& name = "model.edi") {
    if (!frame_) {
      frame_ = new CMainFrame(nullptr);
      frame_->Show();
      Pump();
    }
    auto doc = std::make_unique<CVeltraDoc>(nullptr);
    // No file is written at this path. It gives the document its name, which the tab and the title
    // show.
    doc->SetPathName(dir_ + "/" + name);
    doc->SetFile(std::move(file));
    CChildFrame* child = frame_->OpenDocument(std::move(doc));
    Pump();
    return child;
  }

  CMainFrame* frame_ = nullptr;
};

// Every item of a tree, one line each: indentation by depth, text, image in brackets and a
// "+" for an expanded item.
std::string Dump(const COurTree& tree) {
  std::string out;
  const wxTreeItemId root = tree.GetRootItem();
  // A tree without a root gives an empty text.
  if (!root.IsOk()) return out;
  // The walk starts behind the root, so the root has no line of its own and interchanges are at
  // depth 0.
  for (wxTreeItemId i = tree.GetNextItemInOrder(root); i.IsOk(); i = tree.GetNextItemInOrder(i)) {
    // Two blanks for each level: a transaction in a group in an interchange is at depth 2 and gets
    // four.
    out.append(2 * tree.GetDepth(i), ' ');
    out += tree.GetItemText(i).ToStdString();
    out += " [" + std::to_string(tree.GetItemImage(i)) + "]";
    if (tree.IsExpanded(i)) out += "+";
    out += "\n";
  }
  return out;
}


// Clicks an item with Ctrl or Shift held: the button events go straight to the tree's
// handler, so no key state stays behind in the display server.
void ClickItemWith(CEDITreeView* tree, const wxTreeItemId& item, bool ctrl, bool shift) {
  // An item outside the visible part has no rectangle, so it is scrolled into view before it is
  // asked for one.
  tree->EnsureVisible(item);
  Pump();
  wxRect rect;
  ASSERT_TRUE(tree->GetBoundingRect(item, rect, true));
  // The point lies just inside the left edge of the text, at half its height, so it hits the label
  // and not the expand button.
  const wxPoint at = rect.GetPosition() + wxPoint(4, rect.height / 2);
  for (wxEventType type : {wxEVT_LEFT_DOWN, wxEVT_LEFT_UP}) {
    wxMouseEvent event(type);
    event.SetPosition(at);
    event.SetControlDown(ctrl);
    event.SetShiftDown(shift);
    // The left button counts as held during the press and as up in the release, as in a real
    // click.
    event.SetLeftDown(type == wxEVT_LEFT_DOWN);
    event.SetEventObject(tree);
    tree->GetEventHandler()->ProcessEvent(event);
    Pump(2);
  }
}

// No link is checked on the way, so the file must have an interchange whose first group exists.
CEDITxn* FirstTxn(CEDIFile& file) {
  return file.GetFirstEnvelope()->GetFirstGroup()->GetFirstTransaction();
}

// The text lists each item in display order, so one comparison covers labels, nesting, images and
// which items are open.
TEST_F(TreeViewTest, ItemsShowInterchangesGroupsAndTransactionsInOrder) {
  CChildFrame* child = Open(MakeTwoInterchanges());
  EXPECT_EQ(Dump(*child->GetTreeView()),
            "ZZ/A->01/B, Ctrl=000000001 [0]+\n"
            "  A->B, Ctrl=1 [1]+\n"
            "    850 Ctrl=0001 [2]\n"
            "    810 Ctrl=0002 [2]\n"
            "ZZ/C->01/D, Ctrl=000000002 [0]+\n"
            "  C->D, Ctrl=7 [1]+\n"
            "    997 Ctrl=0003 [2]\n");
  // The root object is the first interchange; the default level 0 selects it.
  CEDIFile* file = child->GetDocument()->GetFile();
  EXPECT_EQ(child->GetTreeView()->GetRootObject(), file->GetFirstEnvelope());
  EXPECT_EQ(child->GetTreeView()->GetSelectedObject(), file->GetFirstEnvelope());
  EXPECT_EQ(child->GetActiveNode(), file->GetFirstEnvelope());
  // The tree tells the frame its width, which is kept for the next document.
  EXPECT_EQ(frame_->GetTreeWidth(), child->GetTreeView()->GetClientSize().x);
  EXPECT_GT(frame_->GetTreeWidth(), 0);
}

// Interchanges of one group each, with these numbers of transactions.
std::unique_ptr<CEDIFile> MakeGroupsOf(std::initializer_list<int> counts) {
  auto file = std::make_unique<CEDIFile>();
  int n = 0;
  for (int count : counts) {
    ++n;
    CEDIEnv* env = AddEnv(*file, EDIStandard::X12, "ZZ", "A", "01", "B", std::to_string(n));
    CEDIGrp* grp = AddGrp(*env, "A", "B", std::to_string(n));
    // Control numbers start again at 1 in each group, so equal labels occur in different groups
    // and the test must go by object, not by text.
    for (int t = 1; t <= count; ++t) AddTxn(*grp, "850", std::to_string(t));
  }
  return file;
}

std::vector<CEDITxn*> TxnsOf(const CEDIGrp& grp) {
  std::vector<CEDITxn*> txns;
  for (CEDITxn* t = grp.GetFirstTransaction(); t; t = CEDIGrp::NextOf(t)) txns.push_back(t);
  return txns;
}

// Runs one file exactly at the limit and one a single transaction above it. The second part then
// checks each way in which a closed group can get its items: by a search, by opening it, and by
// marking all transactions.
TEST_F(TreeViewTest, GroupsOfALargeFileGetTheirItemsWhenOpened) {
  // Up to the limit every group opens with its transactions; one more and they open closed.
  struct Case {
    // This is the size of the third group. With the two groups of 2000 before it, the total is
    // kOpenGroupsUpTo in the first case and one more in the second.
    int last;
    bool closed;
  } const cases[] = {{CEDITreeView::kOpenGroupsUpTo - 4000, false}, {CEDITreeView::kOpenGroupsUpTo - 3999, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.last);
    // Both documents stay open in one frame, so the count is put into the name to keep them apart.
    CChildFrame* child = Open(MakeGroupsOf({2000, 2000, c.last}), "large" + std::to_string(c.last) + ".edi");
    CEDITreeView* tree = child->GetTreeView();
    CEDIFile& file = *child->GetDocument()->GetFile();
    std::vector<CEDIGrp*> groups;
    // There is one group in each interchange, so the first group of each is all of them.
    for (CEDIEnv* env = file.GetFirstEnvelope(); env; env = env->GetNext()) groups.push_back(env->GetFirstGroup());
    ASSERT_EQ(groups.size(), 3u);
    wxTreeItemId groupItems[3];
    for (int g = 0; g < 3; ++g) {
      groupItems[g] = tree->FindObjectItem(groups[g]);
      ASSERT_TRUE(groupItems[g].IsOk());
      // This holds in both cases: a closed group without items must still say it has children, or
      // the user would get no button to open it.
      EXPECT_TRUE(tree->ItemHasChildren(groupItems[g]));
    }
    if (!c.closed) {
      for (int g = 0; g < 3; ++g) {
        EXPECT_TRUE(tree->IsExpanded(groupItems[g]));
        EXPECT_EQ(tree->GetChildrenCount(groupItems[g], false), groups[g]->GetTransactionCount());
      }
      // With all items made at once there is nothing left to test for the smaller file.
      continue;
    }
    // Closed and empty: interchanges and groups only.
    for (int g = 0; g < 3; ++g) {
      EXPECT_FALSE(tree->IsExpanded(groupItems[g]));
      EXPECT_EQ(tree->GetChildrenCount(groupItems[g], false), 0u);
      EXPECT_TRUE(tree->IsExpanded(tree->GetItemParent(groupItems[g])));
    }
    // Finding a transaction of a closed group makes that group's items, in order, and no
    // other group's; the group stays closed.
    const std::vector<CEDITxn*> second = TxnsOf(*groups[1]);
    // The search itself has to make the items, since the group had none a moment ago.
    const wxTreeItemId last = tree->FindObjectItem(second.back());
    ASSERT_TRUE(last.IsOk());
    EXPECT_EQ(tree->GetItemObject(last), second.back());
    EXPECT_EQ(tree->GetItemParent(last), groupItems[1]);
    EXPECT_FALSE(tree->IsExpanded(groupItems[1]));
    ASSERT_EQ(tree->GetChildrenCount(groupItems[1], false), second.size());
    wxTreeItemIdValue cookie;
    size_t i = 0;
    // The cookie carries the position between the calls, and i runs alongside so that each item is
    // compared with the transaction at the same place in the model.
    for (wxTreeItemId t = tree->GetFirstChild(groupItems[1], cookie); t.IsOk(); t = tree->GetNextChild(groupItems[1], cookie), ++i) {
      ASSERT_EQ(tree->GetItemObject(t), second[i]) << i;
      EXPECT_EQ(tree->GetItemText(t).ToStdString(), NodeLabel(nullptr, *second[i])) << i;
    }
    EXPECT_EQ(tree->GetChildrenCount(groupItems[0], false), 0u);
    EXPECT_EQ(tree->GetChildrenCount(groupItems[2], false), 0u);
    // Finding it again finds the same item (no second set of items).
    EXPECT_EQ(tree->FindObjectItem(second.back()), last);
    // An unchanged count shows that the second search used the items the first one made.
    EXPECT_EQ(tree->GetChildrenCount(groupItems[1], false), second.size());
    // Selecting it opens the group and makes it the active node.
    tree->SetCaret(last);
    Pump();
    EXPECT_TRUE(tree->IsExpanded(groupItems[1]));
    EXPECT_EQ(child->GetActiveNode(), second.back());
    // Opening a group as the user does (its button) makes its items.
    tree->Expand(groupItems[2]);
    Pump();
    EXPECT_EQ(tree->GetChildrenCount(groupItems[2], false), static_cast<size_t>(c.last));
    EXPECT_EQ(tree->GetItemObject(tree->GetLastChild(groupItems[2])), TxnsOf(*groups[2]).back());
    // Select All Transactions marks those of the group never opened as well.
    tree->SelectTransactions(false);
    // The total is the two groups of 2000 plus the third, so the transactions of the first group
    // are included although it was never opened.
    EXPECT_EQ(tree->GetMarkedItems().size(), static_cast<size_t>(4000 + c.last));
    // Marking needs items, so the first group has been filled by now.
    EXPECT_EQ(tree->GetChildrenCount(groupItems[0], false), 2000u);
  }
}

TEST_F(TreeViewTest, MailbagAndOtherStandardsAndPlaceHolders) {
  auto file = std::make_unique<CEDIFile>();
  // A mailbag puts one more level on top, made from the properties of the file itself, and moves
  // interchanges, groups and transactions one step to the right.
  file->SetMailbag(true);
  file->SetProperty(EDIKey::kSenderQual, "01");
  file->SetProperty(EDIKey::kSenderId, "S");
  file->SetProperty(EDIKey::kReceiverQual, "02");
  file->SetProperty(EDIKey::kReceiverId, "R");
  file->SetProperty(EDIKey::kControl, "77");
  CEDIEnv* tr = AddEnv(*file, EDIStandard::TRADACOMS, "ZZ", "A", "01", "B", "12");
  AddTxn(*AddGrp(*tr, "", "", "5"), "ORDHDR", "1");
  CEDIEnv* hidden = AddEnv(*file, EDIStandard::HL7, "", "X", "", "Y", "3");
  // The hidden interchange keeps its item but loses its label: it and its group appear as
  // place-holders.
  hidden->SetProperty(EDIKey::kVisible, "false");
  AddGrp(*hidden, "X", "Y", "4");
  CChildFrame* child = Open(std::move(file));
  EXPECT_EQ(Dump(*child->GetTreeView()),
            "Mailbag: 01,S->02/R, Ctrl=77 [0]+\n"
            "  A->B, Ctrl=12 [0]+\n"
            "    Ctrl=5 [1]+\n"
            "      ORDHDR Ctrl=1 [2]\n"
            "  (file place-holder) [0]+\n"
            "    (batch place-holder) [1]\n");
  // In a mailbag the root object is the file, where other documents have their first interchange.
  EXPECT_EQ(child->GetTreeView()->GetRootObject(), child->GetDocument()->GetFile());
}

TEST_F(TreeViewTest, SelectingATransactionSendsItsHintToTheSecondView) {
  CChildFrame* child = Open(MakeTwoInterchanges());
  CEDITreeView* tree = child->GetTreeView();
  CEDITxn* txn = FirstTxn(*child->GetDocument()->GetFile());
  const wxTreeItemId item = tree->FindObjectItem(txn);
  ASSERT_TRUE(item.IsOk());

  // A real click on the item, delivered by the toolkit.
  ClickTreeItem(tree, item);
  ASSERT_EQ(tree->GetFocusedItem(), item);

  CContentView* second = child->GetSecondView();
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(second->GetLastHint(), UpdateHint::kHintTransaction);
  EXPECT_EQ(second->GetLastObject(), txn);
  EXPECT_EQ(child->GetActiveNode(), txn);
  EXPECT_EQ(tree->GetActiveKind(), 'T');
  // The Edit view shows the transaction's segments (it has none).
  auto* list = dynamic_cast<CEDIListView*>(second->GetWindow());
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(list->GetTransaction(), txn);
  EXPECT_EQ(list->GetItemCount(), 0u);

  // Selecting the active node again sends nothing.
  const int count = second->GetHintCount();
  tree->SetCaret(item);
  Pump();
  EXPECT_EQ(second->GetHintCount(), count);

  // While the document is busy loading, a selection reaches no view.
  child->GetDocument()->SetBusy(true);
  tree->SetCaret(tree->FindObjectItem(txn->GetNext()));
  Pump();
  EXPECT_EQ(second->GetHintCount(), count);
  EXPECT_EQ(child->GetActiveNode(), txn);
  // The flag is taken back so that the document is not still busy when the frame closes.
  child->GetDocument()->SetBusy(false);
}

TEST_F(TreeViewTest, CtrlAndShiftClicksMarkSeveralItems) {
  CChildFrame* child = Open(MakeTwoInterchanges());
  CEDITreeView* tree = child->GetTreeView();
  CEDIFile* file = child->GetDocument()->GetFile();
  CEDITxn* t1 = FirstTxn(*file);
  CEDITxn* t2 = t1->GetNext();
  CEDIEnv* env2 = file->GetFirstEnvelope()->GetNext();
  ClickTreeItem(tree, tree->FindObjectItem(t1));
  EXPECT_EQ(tree->GetSelectedObject(), t1);

  // Ctrl+click marks a second item; the first keeps its mark and the pair has no single object.
  ClickItemWith(tree, tree->FindObjectItem(t2), true, false);
  EXPECT_TRUE(tree->IsSelected(tree->FindObjectItem(t1)));
  EXPECT_TRUE(tree->IsSelected(tree->FindObjectItem(t2)));
  EXPECT_EQ(tree->GetSelectedObject(), nullptr);
  // The two answers differ on purpose: with two items marked there is no single selected object,
  // while the active node is the item clicked last.
  EXPECT_EQ(child->GetActiveNode(), t2);

  // The marked items in order, each with its interchange, group and transaction.
  CEDIEnv* env = nullptr;
  CEDIGrp* grp = nullptr;
  CEDITxn* txn = nullptr;
  // An empty cursor starts at the first marked item. Each call moves it on, and -1 says that no
  // marked item is left.
  wxTreeItemId cursor;
  ASSERT_EQ(tree->GetNextSelected(&env, &grp, &txn, &cursor), 'T');
  EXPECT_EQ(env, file->GetFirstEnvelope());
  EXPECT_EQ(grp, file->GetFirstEnvelope()->GetFirstGroup());
  EXPECT_EQ(txn, t1);
  ASSERT_EQ(tree->GetNextSelected(&env, &grp, &txn, &cursor), 'T');
  EXPECT_EQ(txn, t2);
  EXPECT_EQ(tree->GetNextSelected(&env, &grp, &txn, &cursor), -1);

  // Ctrl+click on a marked item unmarks it.
  ClickItemWith(tree, tree->FindObjectItem(t1), true, false);
  // The other mark must stay, so a Ctrl+click changes the clicked item alone.
  EXPECT_FALSE(tree->IsSelected(tree->FindObjectItem(t1)));
  EXPECT_TRUE(tree->IsSelected(tree->FindObjectItem(t2)));

  // From a single caret item, Shift+click marks the visible items in between.
  tree->SetCaret(tree->FindObjectItem(t2));
  ClickItemWith(tree, tree->FindObjectItem(env2), false, true);
  wxArrayTreeItemIds marked;
  ASSERT_EQ(tree->GetSelections(marked), 2u);  // 810 and the second interchange
  EXPECT_TRUE(tree->IsSelected(tree->FindObjectItem(env2)));
  EXPECT_FALSE(tree->IsSelected(tree->FindObjectItem(t1)));
  // The cursor still stands at the end of the earlier walk, so it is emptied to start again.
  cursor = wxTreeItemId();
  ASSERT_EQ(tree->GetNextSelected(&env, &grp, &txn, &cursor), 'T');
  ASSERT_EQ(tree->GetNextSelected(&env, &grp, &txn, &cursor), 'E');
  EXPECT_EQ(env, env2);
  // Both pointers still held values from the transaction before. They must be cleared for an
  // interchange, or a caller would take them for its own group and transaction.
  EXPECT_EQ(grp, nullptr);
  EXPECT_EQ(txn, nullptr);
}

TEST_F(TreeViewTest, SelectionFollowsTheViewComboMode) {
  CChildFrame* child = Open(MakeTwoInterchanges());
  CEDITreeView* tree = child->GetTreeView();
  CEDIFile* file = child->GetDocument()->GetFile();
  // The combo now shows Hex: the next selection puts a Hex view beside the tree.
  frame_->SelectViewMode(3);
  // Choosing the mode in the combo is not enough by itself here; the check is that the next
  // selection brings the view and the document to it.
  tree->SetCaret(tree->FindObjectItem(FirstTxn(*file)));
  Pump();
  ASSERT_NE(child->GetSecondView(), nullptr);
  EXPECT_EQ(child->GetSecondView()->GetMode(), 3);
  EXPECT_EQ(child->GetDocument()->GetViewMode(), 3);
  EXPECT_EQ(child->GetSecondView()->GetLastObject(), FirstTxn(*file));
}

// Level 2 stands for the group, or for the interchange in a mailbag, where everything is one level
// deeper. When the wanted level has no item, the nearest one above it is selected.
TEST_F(TreeViewTest, DefaultLevelPicksTheItemToSelect) {
  struct Case {
    const char* name;
    int level;
    bool mailbag;
    bool groups;
    const char* selected;
  };
  const Case cases[] = {
      {"level 0", 0, false, true, "ZZ/A->01/B, Ctrl=000000001"},
      {"level 1", 1, false, true, "ZZ/A->01/B, Ctrl=000000001"},
      {"level 2", 2, false, true, "A->B, Ctrl=1"},
      {"level 3", 3, false, true, "850 Ctrl=0001"},
      {"above 3 acts as 2", 7, false, true, "A->B, Ctrl=1"},
      {"below 0 acts as 2", -1, false, true, "A->B, Ctrl=1"},
      {"mailbag level 2", 2, true, true, "ZZ/A->01/B, Ctrl=000000001"},
      {"no groups level 2", 2, false, false, "ZZ/A->01/B, Ctrl=000000001"},
      {"no groups level 3", 3, false, false, "ZZ/A->01/B, Ctrl=000000001"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The level is read when a document opens, so it is written before Open in each round.
    WriteProfileInt("View", "DefaultLevel", c.level);
    auto file = std::make_unique<CEDIFile>();
    file->SetMailbag(c.mailbag);
    CEDIEnv* env = AddEnv(*file, EDIStandard::X12, "ZZ", "A", "01", "B", "000000001");
    // Without a group there is no transaction either, which leaves the interchange as the sole
    // item.
    if (c.groups) AddTxn(*AddGrp(*env, "A", "B", "1"), "850", "0001");
    CChildFrame* child = Open(std::move(file));
    const wxTreeItemId sel = child->GetTreeView()->GetFocusedItem();
    ASSERT_TRUE(sel.IsOk());
    EXPECT_EQ(child->GetTreeView()->GetItemText(sel), c.selected);
  }
}

// A path gives the control numbers of interchange, group and transaction, and may end in a sender
// or receiver that chooses between interchanges with the same number.
TEST_F(TreeViewTest, SelectionPathNamesControlNumbers) {
  auto file = MakeTwoInterchanges();
  // A second interchange with control 000000001 from another sender, holding 1/0001 as well.
  CEDIEnv* other = AddEnv(*file, EDIStandard::X12, "ZZ", "X", "01", "B", "000000001");
  // The same three numbers now lead to two transactions, so a sender is needed to tell them apart;
  // without one the first match is taken.
  CEDITxn* otherTxn = AddTxn(*AddGrp(*other, "X", "B", "1"), "850", "0001");
  // The model moves into the document below, and the raw pointer stays valid because the document
  // keeps that same object.
  CEDIFile* model = file.get();
  CChildFrame* child = Open(std::move(file));
  CEDITreeView* tree = child->GetTreeView();
  CEDITxn* first = FirstTxn(*model);
  struct Case {
    const char* path;
    CEDIParseObject* selected;  // null: the selection stays as it was
  };
  const Case cases[] = {
      {"000000001/1/0002", first->GetNext()},
      {"000000001/1/0001/sender=X", otherTxn},
      {"000000001/1/0001/SENDER=A", first},
      {"000000001/1/0001/receiver=B", first},
      {"000000001/1/0001/other", first},
      {"000000001/1/0001/sender=Q", nullptr},  // no interchange of that sender
      {"000000002/7/0003", model->GetFirstEnvelope()->GetNext()->GetFirstGroup()
                               ->GetFirstTransaction()},
      {"000000001/1", nullptr},  // two control numbers select nothing
      {"000000001/9/0001", nullptr},
      {"000000001/1/9999", nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    // Start from the second interchange so that a path that selects nothing is visible.
    tree->SetCaret(tree->FindObjectItem(model->GetFirstEnvelope()->GetNext()));
    Pump(1);
    child->GetDocument()->SetSelectionPath(c.path);
    Pump(1);
    EXPECT_EQ(tree->GetSelectedObject(),
              c.selected ? c.selected : model->GetFirstEnvelope()->GetNext());
  }
}

TEST_F(TreeViewTest, ErrorsPaneListsMessagesWithLinksToTheTree) {
  auto file = MakeTwoInterchanges();
  CEDITxn* txn = FirstTxn(*file);
  txn->AddSegment("BEG");
  txn->AddSegment("REF");
  // The segment is added third and so has index 2, which is the row that the message must lead to.
  CEDISeg* third = txn->AddSegment("N1");
  ASSERT_NE(third, nullptr);
  third->Messages().AddErrorF(405, "first problem");
  third->Messages().AddErrorF(406, "second problem");
  // A flagged message is not an error: it is listed in the pane but leaves the image of the
  // interchange in the tree unchanged.
  file->GetFirstEnvelope()->GetNext()->Messages().AddFlaggedF(10, "soft <note>");
  file->Messages().AddErrorF(501, "scanner message of the file itself");
  CChildFrame* child = Open(std::move(file));
  CEDITreeView* tree = child->GetTreeView();
  CEDIParseErrors* pane = frame_->GetErrorsPane();

  // Error images in the document tree; the flagged-only interchange keeps its plain image.
  EXPECT_EQ(Dump(*tree),
            "ZZ/A->01/B, Ctrl=000000001 [3]+\n"
            "  A->B, Ctrl=1 [4]+\n"
            "    850 Ctrl=0001 [5]\n"
            "    810 Ctrl=0002 [2]\n"
            "ZZ/C->01/D, Ctrl=000000002 [0]+\n"
            "  C->D, Ctrl=7 [1]+\n"
            "    997 Ctrl=0003 [2]\n");
  // The file has errors: the pane came up with them.
  EXPECT_TRUE(frame_->GetAuiManager().GetPane(pane).IsShown());
  // The answer is a number, 1 for a file with errors.
  EXPECT_EQ(pane->HasErrors(), 1);
  // The file's own finding (shown when it opened) stands under its line.
  EXPECT_EQ(pane->GetClipboardText(),
            "File\n"
            "\tscanner message of the file itself\n"
            "At envelope ZZ/A->01/B, Ctrl=000000001\n"
            "\tAt group A->B, Ctrl=1\n"
            "\t\tAt message 850 Ctrl=0001\n"
            "\t\t\tIn segment N1\n"
            "\t\t\tfirst problem\n"
            "\t\t\tsecond problem\n"
            "At envelope ZZ/C->01/D, Ctrl=000000002\n"
            "\tsoft <note>\n");
  CEDIParseErrors* errors = pane;
  const wxTreeItemId first = errors->FindItemText("first problem");
  ASSERT_TRUE(first.IsOk());
  EXPECT_EQ(errors->GetItemImage(first), kImgError);
  EXPECT_EQ(errors->GetItemImage(errors->FindItemText("soft <note>")), kImgFlagged);
  EXPECT_EQ(errors->GetItemImage(errors->FindItemText("scanner message of the file itself")), kImgError);
  EXPECT_EQ(errors->GetItemImage(errors->FindItemText("At envelope ZZ/C->01/D, Ctrl=000000002")),
            kImgEnvFlagged);
  const ErrorItemData data = errors->GetItemData(first);
  // The message belongs to a segment, which has no item in the tree, so the link goes to the
  // transaction and the row says which segment is meant.
  EXPECT_EQ(data.objectItem, tree->FindObjectItem(txn));
  EXPECT_EQ(data.row, 2);
  // The report for printing is written.
  EXPECT_FALSE(pane->GetReportPath().empty());

  // Selecting the message selects its transaction and shows the Edit view.
  frame_->SelectViewMode(0);
  errors->SelectItem(first);
  Pump();
  EXPECT_EQ(tree->GetSelectedObject(), txn);
  EXPECT_EQ(frame_->GetViewComboMode(), 1);
  EXPECT_EQ(child->GetSecondView()->GetMode(), 1);
}

TEST_F(TreeViewTest, FileWithoutErrorsLeavesThePaneAloneUntilViewErrors) {
  CChildFrame* child = Open(MakeTwoInterchanges());
  CEDIParseErrors* pane = frame_->GetErrorsPane();
  wxAuiPaneInfo& info = frame_->GetAuiManager().GetPane(pane);
  // The pane has its text although it is hidden; a file without errors just does not bring it up.
  EXPECT_FALSE(info.IsShown());
  EXPECT_EQ(pane->GetClipboardText(), "No errors found\n");
  wxCommandEvent cmd(wxEVT_MENU, ID_VIEW_ERRORS);
  frame_->ProcessWindowEvent(cmd);
  Pump();
  EXPECT_TRUE(info.IsShown());
  EXPECT_EQ(pane->GetClipboardText(), "No errors found\n");
  (void)child;
}

TEST_F(TreeViewTest, ErrorsPaneFollowsTheActiveDocument) {
  auto bad = MakeTwoInterchanges();
  FirstTxn(*bad)->Messages().AddErrorF(201, "bad transaction");
  Open(std::move(bad), "bad.edi");
  Open(MakeTwoInterchanges(), "good.edi");
  CEDIParseErrors* pane = frame_->GetErrorsPane();
  // The document opened last is in front, so the pane shows its result and not that of the first.
  EXPECT_EQ(pane->GetClipboardText(), "No errors found\n");
  frame_->GetDocumentTabs()->SetSelection(0);
  Pump();
  EXPECT_NE(pane->GetClipboardText().find("bad transaction"), std::string::npos);
  // Closing the last document clears the pane.
  for (int i = 0; i < 2; ++i) {
    // One command closes the document in front, so it takes two to close both.
    wxCommandEvent close(wxEVT_MENU, ID_FILE_CLOSE);
    frame_->ProcessWindowEvent(close);
    Pump();
  }
  EXPECT_EQ(frame_->GetDocumentCount(), 0);
  EXPECT_EQ(pane->HasErrors(), 0);
}

// An item shows the error image where it or anything below it holds an error: an interchange of
// two groups, the error in one place at a time.
TEST_F(TreeViewTest, ImagesMarkTheItemsAboveAnError) {
  // The value also goes into the file name of each round, which keeps the four open documents
  // apart.
  enum Where { kInterchange, kFirstGroup, kSecondGroupsTransaction, kNowhere };
  struct Case {
    Where where;
    // Plain images are 0, 1 and 2 for interchange, group and transaction, and an error adds 3. An
    // error in the last transaction gives "3+ 1+ 2 4+ 5": its group and interchange are marked,
    // the first group and its transaction are not.
    const char* images;  // interchange, first group, its transaction, second group, its transaction
  };
  for (const Case& c : {Case{kInterchange, "3+ 1+ 2 1+ 2"}, Case{kFirstGroup, "3+ 4+ 2 1+ 2"},
                        Case{kSecondGroupsTransaction, "3+ 1+ 2 4+ 5"}, Case{kNowhere, "0+ 1+ 2 1+ 2"}}) {
    SCOPED_TRACE(c.images);
    auto file = std::make_unique<CEDIFile>();
    CEDIEnv* env = AddEnv(*file, EDIStandard::X12, "ZZ", "A", "01", "B", "1");
    CEDIGrp* first = AddGrp(*env, "A", "B", "1");
    AddTxn(*first, "850", "0001");
    CEDIGrp* second = AddGrp(*env, "A", "B", "2");
    CEDITxn* late = AddTxn(*second, "810", "0002");
    if (c.where == kInterchange) env->Messages().AddErrorF(101, "interchange error");
    if (c.where == kFirstGroup) first->Messages().AddErrorF(102, "group error");
    if (c.where == kSecondGroupsTransaction) late->Messages().AddErrorF(103, "transaction error");
    CChildFrame* child = Open(std::move(file), "errors" + std::to_string(c.where) + ".edi");
    std::string images;
    const COurTree& tree = *child->GetTreeView();
    for (wxTreeItemId i = tree.GetNextItemInOrder(tree.GetRootItem()); i.IsOk(); i = tree.GetNextItemInOrder(i))
      images += (images.empty() ? "" : " ") + std::to_string(tree.GetItemImage(i)) + (tree.IsExpanded(i) ? "+" : "");
    EXPECT_EQ(images, c.images);
  }
}

TEST_F(TreeViewTest, HintsRebuildClearAndRefreshImages) {
  CChildFrame* child = Open(MakeTwoInterchanges());
  CEDITreeView* tree = child->GetTreeView();
  CVeltraDoc* doc = child->GetDocument();
  CEDITxn* txn = FirstTxn(*doc->GetFile());
  // The error is added behind the tree's back, after its items were made, so the images are out of
  // date until the hint arrives.
  txn->Messages().AddErrorF(201, "late error");
  doc->UpdateAllViews(nullptr, UpdateHint::kHintRefreshTree, nullptr);
  EXPECT_EQ(tree->GetItemImage(tree->FindObjectItem(txn)), 5);
  EXPECT_EQ(tree->GetItemImage(tree->FindObjectItem(doc->GetFile()->GetFirstEnvelope())), 3);
  doc->UpdateAllViews(nullptr, UpdateHint::kHintClear, nullptr);
  // Clearing empties the tree but not the document, which still has its file; that is why the
  // rebuild below can restore the same root object.
  EXPECT_EQ(tree->GetRootObject(), nullptr);
  doc->UpdateAllViews(nullptr, UpdateHint::kHintRebuild, nullptr);
  EXPECT_EQ(tree->GetRootObject(), doc->GetFile()->GetFirstEnvelope());
}

TEST_F(TreeViewTest, NodeRequestsRelabelAndSelect) {
  CChildFrame* child = Open(MakeTwoInterchanges());
  CEDITreeView* tree = child->GetTreeView();
  CVeltraDoc* doc = child->GetDocument();
  CEDIEnv* env = doc->GetFile()->GetFirstEnvelope();
  CEDIGrp* grp = env->GetFirstGroup();
  CContentView* second = child->GetSecondView();

  // An interchange request relabels its item and selects it.
  env->SetProperty(EDIKey::kControl, "000000099");
  auto request = std::make_unique<CTreeNodeRequest>();
  request->env = env;
  request->item = tree->FindObjectItem(env);
  // The count is taken before the request is queued, so the two later checks can show that the
  // content view hears of it after the pump and not earlier.
  const int before = second->GetHintCount();
  tree->QueueNodeRequest(std::move(request));
  EXPECT_EQ(second->GetHintCount(), before);  // not before the current event is done
  Pump();
  EXPECT_EQ(tree->GetItemText(tree->FindObjectItem(env)), "ZZ/A->01/B, Ctrl=000000099");
  EXPECT_GT(second->GetHintCount(), before);

  // A group and transaction request selects the transaction below the interchange's item.
  CTreeNodeRequest both;
  both.grp = grp;
  both.txn = grp->GetFirstTransaction()->GetNext();
  // The item is that of the interchange, two levels above the transaction, so the tree has to look
  // for the transaction below it.
  both.item = tree->FindObjectItem(env);
  // Sent as a hint the request is handled within the call, which is why it can be a local object
  // here and no pump is needed.
  doc->UpdateAllViews(nullptr, UpdateHint::kHintProperties, &both);
  EXPECT_EQ(tree->GetSelectedObject(), both.txn);

  // A group request selects the group's first transaction.
  CTreeNodeRequest group;
  // No transaction is named, so the first one of the group is selected and not the group itself.
  group.grp = grp;
  group.item = tree->FindObjectItem(grp);
  doc->UpdateAllViews(nullptr, UpdateHint::kHintProperties, &group);
  EXPECT_EQ(tree->GetSelectedObject(), grp->GetFirstTransaction());
}

TEST_F(TreeViewTest, LayoutAndDocumentSurviveCloseAndReopen) {
  auto bad = MakeTwoInterchanges();
  // The error is there to bring the errors pane up, since a file without errors would leave it
  // hidden.
  FirstTxn(*bad)->Messages().AddErrorF(201, "bad transaction");
  Open(std::move(bad));
  wxAuiPaneInfo& errors = frame_->GetAuiManager().GetPane(frame_->GetErrorsPane());
  ASSERT_TRUE(errors.IsShown());
  // The pane is docked at a place chosen by the test, so that finding it there again shows the
  // stored layout at work.
  errors.Right().Row(1).BestSize(300, 200);
  frame_->GetAuiManager().Update();
  Pump();
  CloseFrame(frame_);
  // With a null pointer the next Open makes a new frame, and TearDown does not close the old one
  // twice.
  frame_ = nullptr;
  // Closing the frame writes the layout, so it can be read here. Row 1 is stored as 2.
  EXPECT_EQ(ReadAppRegistryString(HKEY_CURRENT_USER, "Panes\\Errors", "Dockstate", ""),
            "right2");  // rows count from 1 in the stored state
  EXPECT_EQ(ReadAppRegistryString(HKEY_CURRENT_USER, "Panes\\Errors", "Visibility", ""),
            "visible");

  auto again = MakeTwoInterchanges();
  FirstTxn(*again)->Messages().AddErrorF(201, "bad transaction");
  CChildFrame* child = Open(std::move(again));
  wxAuiPaneInfo& restored = frame_->GetAuiManager().GetPane(frame_->GetErrorsPane());
  EXPECT_TRUE(restored.IsShown());
  EXPECT_EQ(restored.dock_direction, wxAUI_DOCK_RIGHT);
  // Reading turns the stored 2 back into row 1, so the row does not creep from one run to the
  // next.
  EXPECT_EQ(restored.dock_row, 1);
  EXPECT_EQ(child->GetTreeView()->GetRootObject(),
            child->GetDocument()->GetFile()->GetFirstEnvelope());
}

TEST_F(TreeViewTest, TitleTabTextAndLocations) {
  CChildFrame* child = Open(MakeTwoInterchanges(), "orders.edi");
  EXPECT_EQ(frame_->GetTitle(), "orders.edi - Corvane Tarnwell");
  EXPECT_EQ(frame_->GetDocumentTabs()->GetPageText(0), "orders.edi");
  child->GetDocument()->SetModifiedFlag(true);
  Pump();
  // The mark for a changed document is put behind the name on the tab.
  EXPECT_EQ(frame_->GetDocumentTabs()->GetPageText(0), "orders.edi *");

  EXPECT_EQ(frame_->GetLocationKind(child->GetTreeView()), 1);
  EXPECT_EQ(frame_->GetLocationKind(child->GetSecondView()->GetWindow()), 2);
  EXPECT_EQ(frame_->GetLocationKind(frame_->GetFindPane()), 130);
  EXPECT_EQ(frame_->GetLocationKind(frame_), 0);
  EXPECT_EQ(frame_->GetLocationWindow(1), child->GetTreeView());
  // Kinds 1 and 3 have different names but share one window, the tree.
  EXPECT_EQ(frame_->GetLocationWindow(3), child->GetTreeView());
  EXPECT_EQ(frame_->GetLocationWindow(2), child->GetSecondView()->GetWindow());
  EXPECT_EQ(frame_->GetLocationWindow(133), frame_->GetErrorsPane());
  EXPECT_EQ(frame_->GetLocationWindow(132), frame_->GetDiagnosticsPane());
  EXPECT_NE(frame_->GetDiagnosticsPane(), nullptr);
  struct Case {
    int kind;
    int mode;
    const char* name;
  };
  // The mode matters for kind 2 alone, whose name changes with the content view. The last entry is
  // a number without a location and gives an empty name.
  const Case cases[] = {{1, 0, "EDI Tree"},   {2, 0, "HTML view"},      {2, 1, "Edit view"},
                        {2, 2, "Text view"},  {2, 3, "Hex view"},       {2, 4, "EDI Content"},
                        {3, 0, "Transactions"}, {130, 0, "Find Pane"},  {132, 0, "Diagnostic Pane"},
                        {133, 0, "Error Pane"}, {7, 0, ""}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The content view is named by the mode of the document in front.
    child->ApplyViewMode(ToViewMode(c.mode));
    // The combo and the document are set to the same mode, so the name does not depend on which of
    // them is asked.
    frame_->SelectViewMode(c.mode);
    EXPECT_EQ(frame_->GetLocationName(c.kind), c.name);
  }
  // The flag is reset so that the frame closes a document without changes.
  child->GetDocument()->SetModifiedFlag(false);

  // The tab's context menu; Compare only while a document is active.
  std::unique_ptr<wxMenu> menu(frame_->BuildTabMenu());
  const int expected[] = {ID_FILE_PROPERTIES, wxID_SEPARATOR,        ID_FILE_SAVE,
                          ID_FILE_CLOSE,      ID_CLOSE_ALL_BUT_THIS, wxID_SEPARATOR,
                          ID_FILE_PRINT,      ID_FILE_PRINT_PREVIEW, wxID_SEPARATOR,
                          ID_FILE_COMPARE};
  // The length is checked first with ASSERT, because the loop below takes an item at each position
  // without checking that it exists.
  ASSERT_EQ(menu->GetMenuItemCount(), std::size(expected));
  for (size_t i = 0; i < std::size(expected); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(menu->FindItemByPosition(i)->GetId(), expected[i]);
  }
  frame_->SetActiveDocument(nullptr);
  menu.reset(frame_->BuildTabMenu());
  // Ten entries become eight: Compare goes, and the separator before it goes too.
  EXPECT_EQ(menu->GetMenuItemCount(), 8u);
}

}  // namespace
}  // namespace tarn::ui::test
