#pragma once
// The interchange tree of a document window: the file's interchanges, groups and transactions
// (under a mailbag item when the file is a mailbag) as items whose data point into the
// document's model (never owned). Selecting an item makes its object the window's active
// node, puts the second view of the view combo's mode in place and sends the object's kind
// letter with the object to the other views.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "document/veltra_doc.h"
#include "common/ui/our_tree.h"
#include "views/ui/view_frame.h"
#include "tools/search_target.h"

class CEDIEnv;
class CEDIFile;
class CEDIGrp;
class wxMenu;
class CEDIParseObject;
class CEDITxn;

namespace tarn::ui {

// A request of another view to relabel a tree item or to select an item below it; travels
// as the payload's request of kHintProperties. Any of the three objects may be null.
struct CTreeNodeRequest {
  CEDIEnv* env = nullptr;
  CEDIGrp* grp = nullptr;
  CEDITxn* txn = nullptr;
  wxTreeItemId item;
};

// The item data of a tree item: the engine object it shows.
class CEDINodeData : public wxTreeItemData {
 public:
  explicit CEDINodeData(CEDIParseObject* object) : object_(object) {}
  CEDIParseObject* GetObject() const { return object_; }

 private:
  CEDIParseObject* object_;
};

class CEDITreeView;

// The tab strip of the documents as a drop target: an interchange dragged from a tree onto
// another document's tab is copied into that document; files dropped there open. `treeAt`
// answers the tree of the document whose tab is under a point of `tabs` (null: no tab there).
void AcceptObjectDropsOnTabs(wxWindow* tabs, std::function<CEDITreeView*(const wxPoint&)> treeAt);

// The drag record of a drag that starts in a tree: what is dragged and from where. It
// holds pointers of this process and never leaves it.
struct CTreeDragRecord {
  std::int32_t kind = 0;  // 1 interchange, 2 group, 3 transaction
  CEDIParseObject* object = nullptr;
  CEDITreeView* source = nullptr;
  wxTreeItemId item;  // the item pressed
  // Ctrl or Shift was down when the drag began: a drop in the same tree copies instead of moving.
  std::int32_t copy = 0;
};

// The effects of a drop: none, a copy or a move.
enum class TreeDropEffect { None, Copy, Move };

// The tree is also the Find pane's "Transactions" target: it searches the segments of every
// transaction of its document and shows a hit by selecting the transaction and the segment's
// row.
class CEDITreeView : public COurTree, public CDocView, public ISearchTarget, public IDocumentTree {
 public:
  // `frame`: the window the tree talks to (not owned; null for a tree on its own).
  CEDITreeView(wxWindow* parent, CVeltraDoc* doc, IViewFrame* frame = nullptr);
  ~CEDITreeView() override;

  CVeltraDoc* GetDocument() const { return doc_; }
  wxWindow* TreeWindow() override { return this; }
  void OnInitialUpdate();
  void OnUpdate(CDocView* sender, UpdateHint hint, const UpdatePayload& payload) override;

  // Rebuilds every item from the document's model, selects the default level and refills
  // the Errors pane (shown only when the file has errors). Interchanges, groups and the
  // mailbag item open with their children shown; in a file of more than kOpenGroupsUpTo
  // transactions the groups open closed, and a group's transaction items are made when it is
  // first opened (or an item below it is looked for).
  static constexpr int kOpenGroupsUpTo = 5000;
  void BuildTree();
  // Makes the transaction items of a group whose items were left for later; true when the
  // item has its children now.
  bool FillChildren(const wxTreeItemId& item);
  // Selects the item that a selection path names ("-": the default level).
  void SelectByPath(const std::string& path);
  // Refills the main frame's Errors pane from the root object and shows it when anything
  // was listed, or always after the first fill.
  void OnViewErrors() override;
  // Lists the errors below the root object in the Errors pane again, as they stand now (the
  // pane is not brought up).
  void RefreshErrors() override;
  // Tools > Run Business Logic Validation: sends the one selected transaction to the
  // business-validation service (the agreement and the login first when needed), keeps the
  // result and lists it in the Errors pane. Nothing happens unless a transaction is selected.
  void OnRunBusinessValidation();
  // Sets every item's image from its object's kind and error count.
  void RefreshImages();
  // Makes every item's label again from its object (after a value it shows was edited).
  void RefreshLabels();
  // The same a little at a time while the window is idle (the findings of a whole file came in
  // at once: a large tree's items are not all walked in one go); RefreshImages or a new tree
  // ends it. Whether such a refresh is under way.
  void StartRefreshImages();
  bool IsRefreshingImages() const { return images_next_.IsOk(); }

  // The object of the first top-level item; null for an empty tree.
  CEDIParseObject* GetRootObject() const;
  // What the Errors pane lists for this tree: the file above its interchanges, also when it was
  // opened for an envelope none of which could be taken (its findings are the file's own).
  CEDIParseObject* GetErrorsRoot() const;
  // Makes the item the caret item and the only marked one.
  void SetCaret(const wxTreeItemId& item);
  // The object of the one marked item (of the caret item when none is marked); null when
  // nothing is marked and there is no caret, or when two or more items are marked.
  CEDIParseObject* GetSelectedObject() const;
  // Where the selected object stands in the model: its position among its parent's children,
  // level by level from the top; empty without one. SelectPlace selects the object at such a
  // place in the model as it is now (as far down as it still goes), so that the user stays
  // where they were when the model is read again.
  std::vector<int> GetSelectedPlace() const;
  void SelectPlace(const std::vector<int>& place);
  // Moves the cursor (invalid: before the first item) to the next marked item in depth-first
  // order and gives its kind letter with the item's interchange, group and transaction (the
  // deeper ones null); -1 when no marked item follows or it is the mailbag item.
  int GetNextSelected(CEDIEnv** env, CEDIGrp** grp, CEDITxn** txn, wxTreeItemId* cursor) const override;
  CEDIParseObject* GetItemObject(const wxTreeItemId& item) const;
  // The item that shows the object, found down the object's ancestors (a closed group's items
  // are made on the way); invalid when none.
  wxTreeItemId FindObjectItem(const CEDIParseObject* object);
  // Selects the item; a row above 0 also switches to the Edit view and selects that row of
  // the segment list.
  void SelectNodeAndSegment(const wxTreeItemId& item, int row);
  // Switches to the Edit view and selects the first item that shows the object.
  void SelectObject(CEDIParseObject* object) override;
  // Delivers the request with kHintProperties once the current event has been handled; the tree owns
  // it until then. A newer request replaces an undelivered one.
  void QueueNodeRequest(std::unique_ptr<CTreeNodeRequest> request) override;
  // The kind letter ('F', 'E', 'G', 'T') of the last selected object, 0 when none.
  int GetActiveKind() const { return active_kind_; }

  // Properties: the sheet of the selected interchange, group or transaction, the row named
  // `propertyName` (a lookup name of the envelope property key table) focused. After OK the
  // item is relabelled and the document rebuilt, marked modified and told to the other views.
  void ShowProperties(const std::string& propertyName = {}) override;
  // Whether Properties has an object to show: one selected item with a sheet.
  bool CanShowProperties() const;
  // The document's Text view is edited free-form: the commands that change the model wait.
  bool FreeFormEditing() const;

  // ---- marks ----
  // Unmarks every item.
  void ClearSelection();
  // Marks the items from the first of a and b through the other (display order) and unmarks
  // every other item; false (nothing marked) when neither is met.
  bool SelectRange(const wxTreeItemId& a, const wxTreeItemId& b);
  // Depth-first successor: first child, else next sibling, else the next sibling of the
  // nearest ancestor that has one; invalid at the end.
  wxTreeItemId GetNextTreeItem(const wxTreeItemId& item) const;
  // The first marked item in depth-first order, else the caret item (may be invalid).
  wxTreeItemId GetFirstSelectedItem() const override;
  // The marked items in depth-first order.
  std::vector<wxTreeItemId> GetMarkedItems() const;
  // Copies every key and value of the source's property map into the target's.
  static void CopyObjectProperties(const CEDIParseObject& source, CEDIParseObject& target);

  // ---- structure commands ----
  // Deletes the selected object, or every marked item; `confirm` asks first (Cut does not).
  void DeleteSelected(bool confirm);
  bool CanDelete() const;
  // Marks every transaction (or only those under marked items) and unmarks the rest.
  void SelectTransactions(bool underMarkedOnly);
  // Adds 1 to the control number of every marked object.
  void OnIncrementControlNumber();
  // Writes the selected interchange alone into `path`; false (and the message) when the
  // file cannot be made.
  bool ExportEnvelope(const std::string& path);
  // The selected interchange when it holds a transaction (Export and Split need one).
  CEDIEnv* GetExportableEnvelope() const;
  // The acknowledgement of the selected interchange written into the temporary folder; the
  // file's path, empty when none was written.
  std::string CreateAcknowledgment();
  // The popup menu of the tree for the current marks (the caller owns it).
  wxMenu* BuildContextMenu();

  // ---- insert, partners, dictionary ----
  // Insert Envelope: a new interchange with the proposals of the default (or the file's)
  // standard, its sheet, and after OK the receiver's next control number; appended as the
  // file's last (the file made when the document has none) and made the caret item. Null
  // after Cancel, which leaves nothing behind.
  CEDIEnv* InsertEnvelope();
  // Insert Envelope for a new, empty document.
  void AddNewEnvelope();
  // Insert Group under the selected interchange; Insert Transaction under the selected group
  // (with the mandatory start rows of its definition). Null after Cancel.
  CEDIGrp* InsertGroup();
  CEDITxn* InsertTransaction();
  // Edit Sender / Edit Receiver of an object: the partner lookup of its parties; the partner
  // id (above 0), 0 or below when none, -1 when the lookup could not run. `silent` shows no
  // message, `openTool` opens a found partner in the partner manager, `keepPrompting` (may be
  // null) is the unknown-partner question's state in and out.
  int EditSender(CEDIParseObject* object, bool silent, bool openTool, int* keepPrompting = nullptr);
  int EditReceiver(CEDIParseObject* object, bool silent, bool openTool, int* keepPrompting = nullptr);
  // View Dictionary: the dictionary tool for the first marked item.
  bool ViewDictionary();

  // ---- clipboard and drag ----
  // Puts copies of the marked objects of the first marked kind on the clipboard (private
  // format and their EDI text); false when nothing was copied.
  bool CopySelected();
  bool CanCopy() const;
  // Rebuilds the clipboard's objects into this document; the number rebuilt.
  int PasteFromClipboard();
  bool CanPaste() const;
  // The one item a paste of groups ('E') or transactions ('G') goes into; invalid when the
  // marks do not name one.
  wxTreeItemId GetPasteTarget(int containerKind) const;
  // The effect a drag record would have over the point (client coordinates of this tree),
  // and the drop itself.
  TreeDropEffect DragOver(const CTreeDragRecord& record, const wxPoint& at, bool copyKey);
  bool Drop(const CTreeDragRecord& record, const wxPoint& at, bool copyKey);
  // A drag over this document's tab: only an interchange of another document whose first
  // interchange has the standard of this document's first may drop (a copy); the drop copies
  // it to the end of this document through the clipboard.
  TreeDropEffect DragOverDocument(const CTreeDragRecord& record) const;
  bool DropOnDocument(const CTreeDragRecord& record);
  // Moves (or copies) the marked items of this tree onto the target item (invalid: the end
  // of the file's last container); true when anything changed.
  bool DropSelectedOn(const wxTreeItemId& target, bool move);
  // The item a drag is over (shown highlighted); invalid when none.
  wxTreeItemId DropHighlight() const { return drop_highlight_; }
  void SetDropHighlight(const wxTreeItemId& item);
  // The drag kind of an item (1 interchange, 2 group, 3 transaction, 0 other), from its image.
  int DragKindOf(const wxTreeItemId& item) const;
  // The selected object when it is a transaction; null otherwise.
  CEDITxn* GetSelectedTransaction() const;
  // Manage Tallvex Macros: the manager for the selected transaction (its standard, document,
  // dictionary version and partner as the filter); afterwards the segment lists refill. Enabled
  // while Tallvex is on and a transaction is selected.
  void ManageMacros();

  // ---- the transactions search ----
  SearchTargetType GetSearchType() const override { return SearchTargetType::Transactions; }
  std::vector<std::string> GetResultColumns() const override;
  // The run stops when the tree is rebuilt or goes: its hits would point into a model that
  // is gone.
  std::unique_ptr<ISearchRun> StartSearch(const CTextMatcher& matcher) override;
  bool ShowSearchResult(const SearchResultRow& row) override;

 private:
  // Fills the Errors pane from the root object; how many errors it listed (-1 without a pane).
  int ListErrors();
  // Adds the object's item and those below it that open with it; `image` is its image where the
  // caller knows it (-1: looked up).
  void AddNode(const wxTreeItemId& parent, CEDIParseObject* object, int image = -1);
  void OnItemExpanding(wxTreeEvent& event);
  void OnIdleImages(wxIdleEvent& event);
  // Sets the item's image from its object.
  void RefreshImage(const wxTreeItemId& item);
  void OnSelChanged(wxTreeEvent& event);
  void OnSize(wxSizeEvent& event);
  void OnItemActivated(wxTreeEvent& event);
  void OnPropertiesCommand(wxCommandEvent& event);
  void OnManageMacros(wxCommandEvent& event);
  void OnUpdateManageMacros(wxUpdateUIEvent& event);
  void OnNodeRequest(const CTreeNodeRequest* request);
  void DeliverQueuedRequest();
  void OnKeyDown(wxTreeEvent& event);
  // Runs marking work without a view hearing of each step; the caret's object is made the
  // active node afterwards.
  void WithoutSelectionEvents(const std::function<void()>& marking);
  void SyncActiveNode();
  bool MarkRange(const wxTreeItemId& a, const wxTreeItemId& b);
  void RestoreCaret(const wxTreeItemId& caret);
  // Shift+Up/Down: the marks run from the anchor to the item one step up or down.
  void ExtendMarks(bool down);
  // Marks from the anchor (set at the caret when none is open) to `end`, which becomes the caret.
  void MarkFromAnchorTo(const wxTreeItemId& end);
  wxTreeItemId PreviousShownItem(const wxTreeItemId& item) const;
  // The items in display order, those inside a closed item left out.
  wxTreeItemId FirstShownItem() const;
  wxTreeItemId NextShownItem(const wxTreeItemId& item) const;
  void OnLeftDown(wxMouseEvent& event);
  void OnLeftUp(wxMouseEvent& event);
  void OnDoubleClick(wxMouseEvent& event);
  void OnItemMenu(wxTreeEvent& event);
  void OnBeginDrag(wxTreeEvent& event);
  void OnCommand(wxCommandEvent& event);
  void OnUpdateCommand(wxUpdateUIEvent& event);
  // After a structure change: the document is modified, its bytes rebuilt, every view told;
  // then `select` (when any) are the marked items, the first the caret.
  void StructureChanged(const std::vector<CEDIParseObject*>& select = {});
  // The object whose item stays nearest the first of the objects about to be deleted: the next
  // item of its level that stays, else the one before, else its parent; null when none.
  CEDIParseObject* NeighbourAfterDelete(const std::vector<CEDIParseObject*>& deleted);
  void MarkObjects(const std::vector<CEDIParseObject*>& objects);
  void Tell(const std::string& text);
  bool Confirm(const std::string& text);
  int EditParty(CEDIParseObject* object, bool sender, bool silent, bool openTool, int* keepPrompting);
  void OpenPartnerInTool(long partnerId);
  // A new object's item under `parent`: the document modified and rebuilt, the other views
  // told, the item made the caret.
  void Inserted(const wxTreeItemId& parent, CEDIParseObject* object);
  void SelectFirstChildOrItem(const wxTreeItemId& item, const CEDIParseObject* object);
  wxTreeItemId ChildWithObject(const wxTreeItemId& parent, const CEDIParseObject* object) const;
  CEDIParseObject* ActiveNode() const;
  void SetActiveNode(CEDIParseObject* node);

  CVeltraDoc* doc_;
  IViewFrame* frame_;
  bool errors_shown_ = true;
  bool groups_closed_ = false;  // this build leaves the groups' items for later
  bool menu_up_ = false;        // the context menu is showing: its states were set before
  int active_kind_ = 0;
  std::unique_ptr<CTreeNodeRequest> pending_request_;
  wxTreeItemId drop_highlight_;
  wxTreeItemId images_next_;  // the next item of a refresh of the images in slices
  wxTreeItemId anchor_;  // first end of a Shift range; invalid when none is open
  wxTreeItemId press_item_;  // the item under the last left press, until a drag or the release
  bool press_copies_ = false;  // Ctrl or Shift was down at that press
  wxTreeItemId held_click_;  // a press the control has not seen yet (see OnLeftDown)
  bool held_shift_ = false;
  std::shared_ptr<bool> alive_;
  std::shared_ptr<int> model_token_ = std::make_shared<int>(0);
};

// The trees' item buttons are the toolkit's own triangles, drawn without the icon theme's
// scalable images (their loader, the SVG library, would take 6 MiB of the window). Call once
// the toolkit has opened its display.
void DrawTreeButtonsWithoutIconFiles();

}  // namespace tarn::ui
