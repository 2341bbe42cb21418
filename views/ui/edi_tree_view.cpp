#include "views/ui/edi_tree_view.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <unordered_map>
#include <unordered_set>

#include <gtk/gtk.h>

#include <wx/app.h>
#include <wx/clipbrd.h>
#include <wx/dataobj.h>
#include <wx/dnd.h>
#include <wx/filedlg.h>
#include <wx/menu.h>
#include <wx/msgdlg.h>
#include <wx/utils.h>

#include <wx/frame.h>
#include <wx/msgdlg.h>
#include <wx/utils.h>

#include "document/acknowledgement.h"
#include "document/app_info.h"
#include "document/business_validation.h"
#include "document/command_ids.h"
#include "document/doc_util.h"
#include "document/settings.h"
#include "common/ui/edi_images.h"
#include "tools/ui/validation_dialogs.h"
#include "views/ui/dictionary_tool_launch.h"
#include "common/ui/wx_text.h"
#include "dictionary/edi_group_checks.h"
#include "views/ui/file_drop.h"
#include "common/app_globals.h"
#include "common/control_logic.h"
#include "common/file_util.h"
#include "common/quiet.h"
#include "common/ui/job_progress_dialog.h"
#include "dictionary/edi_validate_fa.h"
#include "document/doc_commands.h"
#include "engine/edi_env.h"
#include "engine/edi_file.h"
#include "engine/edi_grp.h"
#include "engine/edi_keys.h"
#include "engine/edi_txn.h"
#include "macros/tallvex_options.h"
#include "net/partner_prompt.h"
#include "net/validation_texts.h"
#include "net/ui/partner_dialogs.h"
#include "net/vardel_launcher.h"
#include "macros/ui/tallvex_manager.h"
#include "tools/transaction_search.h"
#include "views/dictionary_tool.h"
#include "document/edi_nodes.h"
#include "tools/stored_objects.h"
#include "tools/ui/control_numbers_dialog.h"
#include "tools/ui/split_dialog.h"
#include "views/tree_commands.h"
#include "views/segment_macros.h"
#include "views/tree_properties.h"
#include "views/unknown_partners.h"
#include "views/view_texts.h"
#include "views/ui/property_commands.h"
#include "views/ui/edi_list_view.h"

namespace tarn::ui {

namespace {

constexpr int kInitialImages = 6;
// A transactions search that ends when the tree's model goes.
class CTreeTransactionRun : public ISearchRun {
 public:
  CTreeTransactionRun(std::weak_ptr<int> token, const CEDIFile& file, const CEDIDictionaryManager* tables,
                      const CTextMatcher& matcher, CTransactionSearch::LabelFn label)
      : token_(std::move(token)), search_(file, tables, matcher, 50000, 30, std::move(label)) {}
  bool Step(std::vector<SearchResultRow>& hits) override {
    return token_.expired() || search_.Step(hits);
  }
  int GetProgress() const override { return search_.GetProgress(); }
  bool ReadsDocument() const override { return true; }

 private:
  std::weak_ptr<int> token_;
  CTransactionSearch search_;
};


// The commands the tree answers (menu, popup menu and keys).
constexpr int kTreeCommands[] = {
    ID_EDIT_COPY,          ID_EDIT_CUT,           ID_EDIT_PASTE,
    ID_EDIT_DELETE,        ID_EXPORT_ENVELOPE,    ID_SPLIT_ENVELOPE,
    ID_CREATE_ACKNOWLEDGMENT, ID_INCREMENT_CONTROL_NUMBER, ID_MANAGE_CONTROL_NUMBERS,
    ID_SELECT_ALL_TRANSACTIONS, ID_SELECT_MARKED_TRANSACTIONS, ID_INSERT_ENVELOPE,
    ID_INSERT_GROUP,       ID_INSERT_TRANSACTION, ID_EDIT_SENDER,
    ID_EDIT_RECEIVER,      ID_VIEW_DICTIONARY,    ID_RUN_BUSINESS_VALIDATION};

// The tree's commands that change the model (Copy with them: its copies are what a paste
// rebuilds). None of them runs while the Text view is edited free-form, whose text is the
// document until the edit ends.
bool ChangesTheModel(int id) {
  switch (id) {
    case ID_EDIT_COPY:
    case ID_EDIT_CUT:
    case ID_EDIT_PASTE:
    case ID_EDIT_DELETE:
    case ID_EXPORT_ENVELOPE:
    case ID_SPLIT_ENVELOPE:
    case ID_INCREMENT_CONTROL_NUMBER:
    case ID_SELECT_ALL_TRANSACTIONS:
    case ID_SELECT_MARKED_TRANSACTIONS:
    case ID_INSERT_ENVELOPE:
    case ID_INSERT_GROUP:
    case ID_INSERT_TRANSACTION:
    case ID_EDIT_SENDER:
    case ID_EDIT_RECEIVER:
      return true;
    default:
      return false;
  }
}

// The clipboard's private format: the kind word and the stored copies.
const wxDataFormat& ObjectsFormat() {
  static const wxDataFormat format("application/x-tarnwell-edi-objects");
  return format;
}

// The format of a drag between trees: the drag record, meaningful only in this process.
const wxDataFormat& DropObjectFormat() {
  static const wxDataFormat format(viewtext::kDropObjectFormat);
  return format;
}

// An HL7 interchange, group or transaction whose envelope is hidden ("visible" "false": the
// interchange's own, a group's own, a transaction's group's).
bool HiddenHL7(const CEDIParseObject& object) {
  if (object.GetStandard() != EDIStandard::HL7) return false;
  const CEDIParseObject* holder =
      object.GetKind() == CEDINodeKind::Transaction ? object.GetParent() : &object;
  return holder && holder->GetProperty(EDIKey::kVisible) == EDIKey::kFalse;
}

int ContainerKindOf(std::int32_t storedKind) {
  return storedKind == kStoredGroups ? 'E' : storedKind == kStoredTransactions ? 'G' : 0;
}

// The toolkit's own triangle for a tree item's button (the theme's is an icon it reads from a
// scalable image at the button's size, for which it loads the SVG library).
constexpr const char* kBuiltinExpanderStyle = "treeview.view.expander { -gtk-icon-source: builtin; }";

}  // namespace

void DrawTreeButtonsWithoutIconFiles() {
  GdkScreen* screen = gdk_screen_get_default();
  if (!screen) return;
  GtkCssProvider* provider = gtk_css_provider_new();
  if (gtk_css_provider_load_from_data(provider, kBuiltinExpanderStyle, -1, nullptr))
    gtk_style_context_add_provider_for_screen(screen, GTK_STYLE_PROVIDER(provider),
                                              GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
  g_object_unref(provider);
}

// What a drop on the tree or a document's tab takes: a dragged tree object (preferred) or files.
// The composite owns both parts; `record` and `files` are set to them.
namespace {
wxDataObjectComposite* MakeObjectOrFilesData(wxCustomDataObject*& record, wxFileDataObject*& files) {
  auto* data = new wxDataObjectComposite;
  record = new wxCustomDataObject(DropObjectFormat());
  files = new wxFileDataObject;
  data->Add(record, true);
  data->Add(files);
  return data;
}
}  // namespace

// The tree's drop target: a drag record from any tree of this process, or files from
// elsewhere, which open as documents.
class CEDIObjectDropTarget : public wxDropTarget {
 public:
  explicit CEDIObjectDropTarget(CEDITreeView* tree) : tree_(tree) {
    SetDataObject(MakeObjectOrFilesData(record_, files_));
  }
  wxDragResult OnDragOver(wxCoord x, wxCoord y, wxDragResult def) override {
    if (DraggingFiles()) return wxDragCopy;
    CTreeDragRecord record;
    if (!Record(record)) return wxDragNone;
    // The tree decides between moving and copying by its own keys (a plain drag moves, Ctrl or
    // Shift copies); the toolkit's choice (a plain drag copies, Shift moves) only limits what it
    // lets through: with Shift held it lets a move through alone, so that is the answer then,
    // and the drop still copies as the drag record says.
    const wxDragResult ours = ToResult(tree_->DragOver(record, wxPoint(x, y), record.copy != 0));
    return ours == wxDragCopy && def == wxDragMove ? def : ours;
  }
  wxDragResult OnData(wxCoord x, wxCoord y, wxDragResult def) override {
    if (!GetData()) return wxDragNone;
    if (static_cast<wxDataObjectComposite*>(GetDataObject())->GetReceivedFormat() == wxDF_FILENAME)
      return OpenDroppedFiles(files_->GetFilenames()) ? wxDragCopy : wxDragNone;
    CTreeDragRecord record;
    if (!Record(record)) return wxDragNone;
    return tree_->Drop(record, wxPoint(x, y), record.copy != 0) ? def : wxDragNone;
  }
  void OnLeave() override { tree_->SetDropHighlight(wxTreeItemId()); }

 private:
  // Files, and no drag of a tree of this process.
  bool DraggingFiles() { return !s_dragging.kind && GetMatchingPair() == wxDF_FILENAME; }
  // The record of the drag under way (its data is read only on the drop, so the record of
  // the drag this process started is used while dragging over).
  bool Record(CTreeDragRecord& record) {
    if (record_->GetSize() == sizeof(CTreeDragRecord)) {
      std::memcpy(&record, record_->GetData(), sizeof record);
      if (record.kind) return true;
    }
    if (!s_dragging.kind) return false;
    record = s_dragging;
    return true;
  }
  static wxDragResult ToResult(TreeDropEffect e) {
    return e == TreeDropEffect::Copy ? wxDragCopy : e == TreeDropEffect::Move ? wxDragMove : wxDragNone;
  }
  CEDITreeView* tree_;
  wxCustomDataObject* record_;
  wxFileDataObject* files_;

 public:
  static CTreeDragRecord s_dragging;
};

CTreeDragRecord CEDIObjectDropTarget::s_dragging;

// The tab strip's drop target: the drag record of a tree of this process, over a document's
// tab, goes to that document's tree; files open.
class CDocumentTabDropTarget : public wxDropTarget {
 public:
  explicit CDocumentTabDropTarget(std::function<CEDITreeView*(const wxPoint&)> treeAt)
      : treeAt_(std::move(treeAt)) {
    SetDataObject(MakeObjectOrFilesData(record_, files_));
  }
  wxDragResult OnDragOver(wxCoord x, wxCoord y, wxDragResult def) override {
    if (!CEDIObjectDropTarget::s_dragging.kind) return GetMatchingPair() == wxDF_FILENAME ? wxDragCopy : wxDragNone;
    CEDITreeView* tree = treeAt_(wxPoint(x, y));
    if (!tree || tree->DragOverDocument(CEDIObjectDropTarget::s_dragging) != TreeDropEffect::Copy) return wxDragNone;
    // The toolkit lets a copy through only as the move it offers while Shift is held.
    return def == wxDragMove ? def : wxDragCopy;
  }
  wxDragResult OnData(wxCoord x, wxCoord y, wxDragResult def) override {
    if (!GetData()) return wxDragNone;
    if (static_cast<wxDataObjectComposite*>(GetDataObject())->GetReceivedFormat() == wxDF_FILENAME)
      return OpenDroppedFiles(files_->GetFilenames()) ? wxDragCopy : wxDragNone;
    CTreeDragRecord record;
    if (record_->GetSize() == sizeof record) std::memcpy(&record, record_->GetData(), sizeof record);
    if (!record.kind) record = CEDIObjectDropTarget::s_dragging;
    CEDITreeView* tree = treeAt_(wxPoint(x, y));
    return tree && tree->DropOnDocument(record) ? def : wxDragNone;
  }

 private:
  std::function<CEDITreeView*(const wxPoint&)> treeAt_;
  wxCustomDataObject* record_;
  wxFileDataObject* files_;
};

void AcceptObjectDropsOnTabs(wxWindow* tabs, std::function<CEDITreeView*(const wxPoint&)> treeAt) {
  tabs->SetDropTarget(new CDocumentTabDropTarget(std::move(treeAt)));
}

CEDITreeView::CEDITreeView(wxWindow* parent, CVeltraDoc* doc, IViewFrame* frame)
    : COurTree(parent, wxID_ANY,
               wxTR_HAS_BUTTONS | wxTR_LINES_AT_ROOT | wxTR_MULTIPLE | wxTR_FULL_ROW_HIGHLIGHT),
      doc_(doc),
      frame_(frame),
      alive_(std::make_shared<bool>(true)) {
  AssignImageList(MakeEdiImageList(kInitialImages));
  Bind(wxEVT_TREE_SEL_CHANGED, &CEDITreeView::OnSelChanged, this);
  Bind(wxEVT_TREE_ITEM_EXPANDING, &CEDITreeView::OnItemExpanding, this);
  Bind(wxEVT_IDLE, &CEDITreeView::OnIdleImages, this);
  Bind(wxEVT_SIZE, &CEDITreeView::OnSize, this);
  // Enter and a double click (both activate the item), and the command sent to the tree.
  Bind(wxEVT_TREE_ITEM_ACTIVATED, &CEDITreeView::OnItemActivated, this);
  Bind(wxEVT_MENU, &CEDITreeView::OnPropertiesCommand, this, ID_FILE_PROPERTIES);
  Bind(wxEVT_TREE_KEY_DOWN, &CEDITreeView::OnKeyDown, this);
  Bind(wxEVT_LEFT_DCLICK, &CEDITreeView::OnDoubleClick, this);
  Bind(wxEVT_LEFT_DOWN, &CEDITreeView::OnLeftDown, this);
  Bind(wxEVT_LEFT_UP, &CEDITreeView::OnLeftUp, this);
  Bind(wxEVT_TREE_ITEM_MENU, &CEDITreeView::OnItemMenu, this);
  Bind(wxEVT_TREE_BEGIN_DRAG, &CEDITreeView::OnBeginDrag, this);
  for (int id : kTreeCommands) {
    Bind(wxEVT_MENU, &CEDITreeView::OnCommand, this, id);
    Bind(wxEVT_UPDATE_UI, &CEDITreeView::OnUpdateCommand, this, id);
  }
  SetDropTarget(new CEDIObjectDropTarget(this));
  Bind(wxEVT_MENU, &CEDITreeView::OnManageMacros, this, ID_MANAGE_MACROS);
  Bind(wxEVT_UPDATE_UI, &CEDITreeView::OnUpdateManageMacros, this, ID_MANAGE_MACROS);
  if (doc_) doc_->AddView(this);
}

CEDITreeView::~CEDITreeView() {
  *alive_ = false;
  if (doc_) doc_->RemoveView(this);
}

CEDIParseObject* CEDITreeView::ActiveNode() const { return frame_ ? frame_->GetActiveNode() : nullptr; }

void CEDITreeView::SetActiveNode(CEDIParseObject* node) {
  if (frame_) frame_->SetActiveNode(node);
}

void CEDITreeView::OnInitialUpdate() {
  SetActiveNode(nullptr);
  active_kind_ = 0;
  if (!doc_) return;
  if (frame_) frame_->SelectViewMode(doc_->GetViewMode());
  BuildTree();
  // A shown file's unknown partners are asked about when the user wants it: once the tree is
  // built and its window shown, so that the question stands over the file it is about.
  if (GetAppPartnerDatabase(false) && doc_->GetFile() && ShouldCheckUnknownPartners(true)) {
    CallAfter([this, alive = alive_] {
      if (!*alive || !doc_ || !doc_->GetFile()) return;
      CPartnerDatabase* db = GetAppPartnerDatabase(false);
      if (db) CheckUnknownPartners(*doc_->GetFile(), db, MakeUnknownPartnerPrompt(this, db, GetAppPartnerServer()));
    });
  }
}

void CEDITreeView::OnUpdate(CDocView*, UpdateHint hint, const UpdatePayload& payload) {
  switch (hint) {
    case UpdateHint::kHintRebuild:
      BuildTree();
      break;
    case UpdateHint::kHintClear:
      // The model changes next: the Errors pane lets go of its lines when it reads them from
      // this model; the views list them again once the model is there.
      if (frame_) frame_->ReleaseErrorsOf(doc_ ? doc_->GetFile() : nullptr);
      model_token_ = std::make_shared<int>(0);
      drop_highlight_ = wxTreeItemId();
      images_next_ = wxTreeItemId();
      anchor_ = wxTreeItemId();
      UnselectAll();
      DeleteAllItems();
      break;
    case UpdateHint::kHintProperties:
      OnNodeRequest(payload.request);
      break;
    case UpdateHint::kHintSelectPath:
      if (doc_) SelectByPath(doc_->GetSelectionPath());
      break;
    case UpdateHint::kHintRefreshTree:
      // A value a label is made of may have changed (a control number, a transaction's
      // reference value): the labels are made again, and the images with them.
      RefreshLabels();
      RefreshImages();
      break;
    case UpdateHint::kHintBindingDone:
      StartRefreshImages();
      break;  // the findings of binding are in
    default: Refresh(); break;
  }
}

// ---- building ---------------------------------------------------------------------------------

void CEDITreeView::AddNode(const wxTreeItemId& parent, CEDIParseObject* object, int image) {
  // An interchange's groups are walked once for the errors below them: the interchange's image
  // and its groups' come of the same walk (each walks every segment of the group).
  std::vector<std::pair<const CEDIParseObject*, int>> groupImages;
  if (image < 0 && object->GetKind() == CEDINodeKind::Interchange) {
    bool errorsBelow = object->Messages().GetErrorCount() > 0;
    for (const CEDIGrp* grp = static_cast<const CEDIEnv*>(object)->GetFirstGroup(); grp; grp = grp->GetNext()) {
      const bool inGroup = HasMessagesBelow(*grp);
      errorsBelow = errorsBelow || inGroup;
      groupImages.emplace_back(grp, NodeImage(*grp, inGroup));
    }
    image = NodeImage(*object, errorsBelow);
  }
  if (image < 0) image = NodeImage(*object);
  const wxTreeItemId item =
      AppendItem(parent, ToWx(NodeLabel(DictionariesOf(doc_), *object)), image, image, new CEDINodeData(object));
  if (groups_closed_ && object->GetKind() == CEDINodeKind::Group) {
    // Its items come when it is opened (FillChildren); the button shows there are some.
    if (static_cast<const CEDIGrp*>(object)->GetFirstTransaction()) SetItemHasChildren(item, true);
    return;
  }
  // (the groups come as the children, in their order)
  std::size_t nextGroup = 0;
  for (CEDIParseObject* child : ChildNodes(*object)) {
    const bool known = nextGroup < groupImages.size() && groupImages[nextGroup].first == child;
    AddNode(item, child, known ? groupImages[nextGroup++].second : -1);
  }
  // Interchanges, groups and the mailbag item open with their children shown.
  if (object->GetKind() != CEDINodeKind::Transaction && ItemHasChildren(item)) Expand(item);
}

bool CEDITreeView::FillChildren(const wxTreeItemId& item) {
  if (!item.IsOk()) return false;
  if (GetChildrenCount(item, false) > 0) return true;
  CEDIParseObject* object = GetItemObject(item);
  if (!object || object->GetKind() != CEDINodeKind::Group || !ItemHasChildren(item)) return false;
  Freeze();
  for (CEDIParseObject* child : ChildNodes(*object)) AddNode(item, child);
  Thaw();
  return GetChildrenCount(item, false) > 0;
}

void CEDITreeView::OnItemExpanding(wxTreeEvent& event) {
  FillChildren(event.GetItem());
  event.Skip();
}

void CEDITreeView::BuildTree() {
  model_token_ = std::make_shared<int>(0);
  drop_highlight_ = wxTreeItemId();
  images_next_ = wxTreeItemId();
  anchor_ = wxTreeItemId();
  UnselectAll();
  SetActiveNode(nullptr);
  DeleteAllItems();
  const wxTreeItemId root = GetRootParent();
  CEDIFile* file = doc_ ? doc_->GetFile() : nullptr;
  if (!file) return;
  long transactions = 0;
  for (const CEDIEnv* env = file->GetFirstEnvelope(); env; env = env->GetNext())
    for (const CEDIGrp* group = env->GetFirstGroup(); group; group = group->GetNext())
      transactions += group->GetTransactionCount();
  groups_closed_ = transactions > kOpenGroupsUpTo;
  // Frozen, the control lays its items out once at the end instead of at every opened item.
  Freeze();
  if (file->IsMailbag()) {
    AddNode(root, file);
  } else {
    for (CEDIParseObject* env : ChildNodes(*file)) AddNode(root, env);
  }
  Thaw();
  SelectByPath("-");
  errors_shown_ = false;
  // Interchanges still to be bound have no findings yet: the frame lists them when binding ends
  // (until then the pane lets go of what it listed of the model as it was).
  if (!doc_->IsBinding()) OnViewErrors();
  else if (frame_) frame_->ListErrors(nullptr);
}

void CEDITreeView::RefreshImage(const wxTreeItemId& item) {
  if (CEDIParseObject* object = GetItemObject(item)) {
    const int image = NodeImage(*object);
    SetItemImage(item, image, wxTreeItemIcon_Normal);
    SetItemImage(item, image, wxTreeItemIcon_Selected);
  }
}

void CEDITreeView::RefreshImages() {
  images_next_ = wxTreeItemId();
  const wxTreeItemId root = GetRootItem();
  if (!root.IsOk()) return;
  for (wxTreeItemId i = GetNextItemInOrder(root); i.IsOk(); i = GetNextItemInOrder(i)) RefreshImage(i);
}

void CEDITreeView::RefreshLabels() {
  const wxTreeItemId root = GetRootItem();
  if (!root.IsOk()) return;
  for (wxTreeItemId i = GetNextItemInOrder(root); i.IsOk(); i = GetNextItemInOrder(i)) {
    const CEDIParseObject* object = GetItemObject(i);
    if (!object) continue;
    const wxString label = ToWx(NodeLabel(DictionariesOf(doc_), *object));
    if (GetItemText(i) != label) SetItemText(i, label);
  }
}

void CEDITreeView::StartRefreshImages() {
  const wxTreeItemId root = GetRootItem();
  images_next_ = root.IsOk() ? GetNextItemInOrder(root) : wxTreeItemId();
}

void CEDITreeView::OnIdleImages(wxIdleEvent& event) {
  event.Skip();
  if (!images_next_.IsOk()) return;
  // About a frame's time per idle turn. Items are removed only with the whole tree, which
  // forgets the place (BuildTree, the clear before a change of the model).
  constexpr auto kSlice = std::chrono::milliseconds(10);
  const auto end = std::chrono::steady_clock::now() + kSlice;
  do {
    RefreshImage(images_next_);
    images_next_ = GetNextItemInOrder(images_next_);
  } while (images_next_.IsOk() && std::chrono::steady_clock::now() < end);
  if (images_next_.IsOk()) event.RequestMore();
}

// ---- objects and items --------------------------------------------------------------------------

CEDIParseObject* CEDITreeView::GetItemObject(const wxTreeItemId& item) const {
  if (!item.IsOk()) return nullptr;
  auto* data = dynamic_cast<CEDINodeData*>(GetItemData(item));
  return data ? data->GetObject() : nullptr;
}

CEDIParseObject* CEDITreeView::GetRootObject() const {
  const wxTreeItemId root = GetRootItem();
  if (!root.IsOk()) return nullptr;
  wxTreeItemIdValue cookie;
  return GetItemObject(GetFirstChild(root, cookie));
}

void CEDITreeView::SetCaret(const wxTreeItemId& item) {
  if (!item.IsOk()) return;
  UnselectAll();
  SelectItem(item);
  EnsureVisible(item);
}

CEDIParseObject* CEDITreeView::GetSelectedObject() const {
  wxArrayTreeItemIds marked;
  const size_t count = GetSelections(marked);
  if (count >= 2) return nullptr;
  return GetItemObject(count == 1 ? marked[0] : GetFocusedItem());
}

std::vector<int> CEDITreeView::GetSelectedPlace() const {
  std::vector<int> place;
  for (const CEDIParseObject* o = GetSelectedObject(); o && o->GetParent(); o = o->GetParent()) {
    const std::vector<CEDIParseObject*> siblings = ChildNodes(*o->GetParent());
    const auto at = std::find(siblings.begin(), siblings.end(), o);
    if (at == siblings.end()) return {};
    place.insert(place.begin(), static_cast<int>(at - siblings.begin()));
  }
  return place;
}

void CEDITreeView::SelectPlace(const std::vector<int>& place) {
  CEDIParseObject* object = doc_ ? doc_->GetFile() : nullptr;
  if (!object || place.empty()) return;
  for (const int index : place) {
    const std::vector<CEDIParseObject*> children = ChildNodes(*object);
    if (index < 0 || static_cast<std::size_t>(index) >= children.size()) break;
    object = children[static_cast<std::size_t>(index)];
  }
  SetCaret(FindObjectItem(object));
}

// ---- properties ---------------------------------------------------------------------------------

bool CEDITreeView::FreeFormEditing() const { return doc_ && doc_->IsFreeFormEditing(); }

bool CEDITreeView::CanShowProperties() const {
  return PropertiesEnabled(GetSelectedObject(), FreeFormEditing());
}

void CEDITreeView::ShowProperties(const std::string& propertyName) {
  if (!doc_ || !CanShowProperties()) return;
  CEDIParseObject* object = GetSelectedObject();
  const wxTreeItemId item = FindObjectItem(object);
  // A document whose tree was never built is a new one: its interchange is new.
  const bool newEnvelope = !GetRootItem().IsOk();
  const int result = RunObjectProperties(this, *doc_, *object, propertyName, newEnvelope, this);
  if (result != kPropertiesOk) return;
  if (item.IsOk()) SetItemText(item, ToWx(NodeLabel(DictionariesOf(doc_), *object)));
  // The items below show values of this one too (a group's label follows its interchange's
  // visibility, a transaction's title its dictionary).
  RefreshLabels();
  RefreshImages();
  if (frame_) frame_->ListErrors(GetRootObject());
}

void CEDITreeView::OnItemActivated(wxTreeEvent& event) {
  if (GetItemObject(event.GetItem()) && CanShowProperties())
    ShowProperties();
  else
    event.Skip();
}

void CEDITreeView::OnPropertiesCommand(wxCommandEvent&) { ShowProperties(); }

// ---- Tallvex macros ---------------------------------------------------------------------------

CEDITxn* CEDITreeView::GetSelectedTransaction() const {
  CEDIParseObject* object = GetSelectedObject();
  return object && object->GetKind() == CEDINodeKind::Transaction ? static_cast<CEDITxn*>(object) : nullptr;
}

void CEDITreeView::ManageMacros() {
  CTallvexMacroStore* store = GetAppMacroStore();
  if (!store) return;
  const CEDITxn* txn = GetSelectedTransaction();
  {
    CTallvexMacroManager manager(this, DictionariesOf(doc_), *store, txn ? ManagerFilterOf(*txn) : MacroManagerFilter{});
    manager.ShowModal();
  }
  if (txn && doc_) doc_->UpdateAllViews(nullptr, UpdateHint::kHintRefill);
}

void CEDITreeView::OnManageMacros(wxCommandEvent&) { ManageMacros(); }

void CEDITreeView::OnUpdateManageMacros(wxUpdateUIEvent& event) {
  // The manager is there whatever is selected: over a transaction it opens on that
  // transaction's macros, over anything else on all of them, as the main menu's command does.
  event.Enable(IsTallvexEnabled() != 0 && GetAppMacroStore() != nullptr);
}

int CEDITreeView::GetNextSelected(CEDIEnv** env, CEDIGrp** grp, CEDITxn** txn,
                                  wxTreeItemId* cursor) const {
  const wxTreeItemId root = GetRootItem();
  if (!root.IsOk()) return -1;
  wxTreeItemId item = GetNextItemInOrder(cursor->IsOk() ? *cursor : root);
  while (item.IsOk() && !IsSelected(item)) item = GetNextItemInOrder(item);
  *cursor = item;
  CEDIParseObject* object = GetItemObject(item);
  if (!object || object->GetKind() == CEDINodeKind::File) return -1;
  *env = nullptr;
  *grp = nullptr;
  *txn = nullptr;
  // The object and its ancestors up to the interchange.
  for (CEDIParseObject* o = object; o; o = o->GetParent()) {
    switch (o->GetKind()) {
      case CEDINodeKind::Interchange: *env = static_cast<CEDIEnv*>(o); break;
      case CEDINodeKind::Group: *grp = static_cast<CEDIGrp*>(o); break;
      case CEDINodeKind::Transaction: *txn = static_cast<CEDITxn*>(o); break;
      default: break;
    }
  }
  return NodeKind(*object);
}

wxTreeItemId CEDITreeView::FindObjectItem(const CEDIParseObject* object) {
  const wxTreeItemId root = GetRootItem();
  if (!object || !root.IsOk()) return wxTreeItemId();
  // Down from the top through the object's ancestors, each among the children of the item
  // found for the one above it; a level without an item of its own (the file of a file that is
  // no mailbag) is passed over.
  std::vector<const CEDIParseObject*> line;
  for (const CEDIParseObject* o = object; o; o = o->GetParent()) line.push_back(o);
  wxTreeItemId item = root;
  for (auto it = line.rbegin(); it != line.rend(); ++it) {
    if (item != root) FillChildren(item);
    if (const wxTreeItemId child = ChildWithObject(item, *it); child.IsOk()) item = child;
  }
  return item != root && GetItemObject(item) == object ? item : wxTreeItemId();
}

wxTreeItemId CEDITreeView::ChildWithObject(const wxTreeItemId& parent,
                                           const CEDIParseObject* object) const {
  if (!parent.IsOk()) return wxTreeItemId();
  wxTreeItemIdValue cookie;
  for (wxTreeItemId c = GetFirstChild(parent, cookie); c.IsOk(); c = GetNextChild(parent, cookie))
    if (GetItemObject(c) == object) return c;
  return wxTreeItemId();
}

// ---- selection ----------------------------------------------------------------------------------

void CEDITreeView::SelectByPath(const std::string& path) {
  const wxTreeItemId root = GetRootItem();
  const SelectionPath parsed = ParseSelectionPath(path);
  if (parsed.defaultLevel) {
    int level = ViewSettings::DefaultLevel();
    UnselectAll();
    SetActiveNode(nullptr);
    if (!root.IsOk()) return;
    wxTreeItemIdValue cookie;
    wxTreeItemId item = GetFirstChild(root, cookie);
    if (!item.IsOk()) return;
    if (level < 0 || level > 3) level = 2;
    // Down from the top item as far as the level asks and the tree goes.
    for (int depth = 1; depth < level; ++depth) {
      wxTreeItemIdValue c;
      const wxTreeItemId child = GetFirstChild(item, c);
      if (!child.IsOk()) break;
      item = child;
    }
    SetCaret(item);
    return;
  }
  if (!parsed.valid || !root.IsOk()) return;
  const std::string* controls[] = {&parsed.interchange, &parsed.group, &parsed.transaction};
  wxTreeItemIdValue cookie;
  wxTreeItemId top;
  for (wxTreeItemId i = GetFirstChild(root, cookie); i.IsOk(); i = GetNextChild(root, cookie)) {
    const CEDIParseObject* o = GetItemObject(i);
    if (!o || o->GetProperty(EDIKey::kControl) != parsed.interchange) continue;
    if (!parsed.sender.empty() && o->GetProperty(EDIKey::kSenderId) != parsed.sender) continue;
    if (!parsed.receiver.empty() && o->GetProperty(EDIKey::kReceiverId) != parsed.receiver) continue;
    top = i;
    break;
  }
  wxTreeItemId item = top;
  for (size_t level = 1; level < 3 && item.IsOk(); ++level) {
    // The transactions of a closed group of a large file get their items here.
    FillChildren(item);
    wxTreeItemId found;
    wxTreeItemIdValue c;
    for (wxTreeItemId i = GetFirstChild(item, c); i.IsOk(); i = GetNextChild(item, c)) {
      const CEDIParseObject* o = GetItemObject(i);
      if (o && o->GetProperty(EDIKey::kControl) == *controls[level]) {
        found = i;
        break;
      }
    }
    item = found;
  }
  if (item.IsOk()) SetCaret(item);
}

void CEDITreeView::OnSelChanged(wxTreeEvent&) {
  // While the document is busy (loading, or the tree marking many items), selections reach
  // no view.
  if (!doc_ || doc_->IsBusy()) return;
  SyncActiveNode();
}

void CEDITreeView::WithoutSelectionEvents(const std::function<void()>& marking) {
  const bool busy = doc_ && doc_->IsBusy();
  if (doc_) doc_->SetBusy(true);
  marking();
  if (doc_) doc_->SetBusy(busy);
  if (doc_ && !busy) SyncActiveNode();
}

void CEDITreeView::SyncActiveNode() {
  // The caret item is the node; marking more items with Ctrl or Shift keeps it.
  CEDIParseObject* object = GetItemObject(GetFocusedItem());
  if (!object) {
    SetActiveNode(nullptr);
    return;
  }
  if (object == ActiveNode()) return;
  // The views show it bound.
  doc_->BindObject(object);
  SetActiveNode(object);
  active_kind_ = NodeKind(*object);
  if (frame_) frame_->ShowSecondView(frame_->ChosenViewMode());
  doc_->UpdateAllViews(this, SelectionHint(*object), object);
  SetFocus();
}

void CEDITreeView::SelectNodeAndSegment(const wxTreeItemId& item, int row) {
  if (!item.IsOk()) return;
  if (row > 0 && frame_) frame_->ShowViewMode(kViewEdit);
  SetCaret(item);
  if (row <= 0 || !frame_) return;
  // The segment list shows the transaction (also when it was selected already) and the row.
  auto* list = dynamic_cast<CEDIListView*>(frame_->GetSecondView());
  CEDIParseObject* object = GetItemObject(item);
  if (!list || !object || object->GetKind() != CEDINodeKind::Transaction) return;
  if (doc_) doc_->BindObject(object);
  list->FillSegments(static_cast<CEDITxn*>(object), false);
  list->ClearSelection();
  list->SelectRow(row);
}

std::vector<std::string> CEDITreeView::GetResultColumns() const {
  return SearchColumnsOf(SearchTargetType::Transactions);
}

std::unique_ptr<ISearchRun> CEDITreeView::StartSearch(const CTextMatcher& matcher) {
  if (doc_) doc_->FinishBinding();
  const CEDIFile* file = doc_ ? doc_->GetFile() : nullptr;
  if (!file) return nullptr;
  // Hits name their transaction as its tree item does (the labels are taken here: the search
  // goes on on a worker, which reads no window).
  auto labels = std::make_shared<std::unordered_map<const CEDIParseObject*, std::string>>();
  const wxTreeItemId root = GetRootItem();
  for (wxTreeItemId i = root.IsOk() ? GetNextItemInOrder(root) : wxTreeItemId(); i.IsOk(); i = GetNextItemInOrder(i))
    if (const CEDIParseObject* o = GetItemObject(i); o && o->GetKind() == CEDINodeKind::Transaction)
      labels->emplace(o, FromWx(GetItemText(i)));
  const CEDIDictionaryManager* tables = DictionariesOf(doc_);
  auto label = [labels, tables](const CEDITxn& txn) {
    const auto it = labels->find(&txn);
    return it != labels->end() ? it->second : NodeLabel(tables, txn);
  };
  return std::make_unique<CTreeTransactionRun>(model_token_, *file, tables, matcher, label);
}

bool CEDITreeView::ShowSearchResult(const SearchResultRow& row) {
  if (row.data == -1 || row.cells.size() < 4) return false;
  // Found by address only: a transaction that is no longer in the tree is not touched.
  const wxTreeItemId item = FindObjectItem(reinterpret_cast<const CEDIParseObject*>(row.data));
  if (!item.IsOk()) return false;
  SelectNodeAndSegment(item, std::atoi(row.cells[3].c_str()));
  return true;
}

void CEDITreeView::SelectObject(CEDIParseObject* object) {
  if (!object || !doc_) return;
  if (frame_) frame_->ShowViewMode(kViewEdit);
  const wxTreeItemId item = FindObjectItem(object);
  if (item.IsOk()) SetCaret(item);
}

void CEDITreeView::OnSize(wxSizeEvent& event) {
  event.Skip();
  if (frame_) frame_->SetTreeWidth(GetClientSize().x);
}

// ---- node requests ------------------------------------------------------------------------------

void CEDITreeView::SelectFirstChildOrItem(const wxTreeItemId& item, const CEDIParseObject* object) {
  // A page's link names a group or transaction below the marked item: that child.
  if (const wxTreeItemId below = ChildWithObject(item, object); below.IsOk()) {
    SetCaret(below);
    return;
  }
  const wxTreeItemId of = GetItemObject(item) == object ? item : FindObjectItem(object);
  wxTreeItemIdValue cookie;
  const wxTreeItemId child = of.IsOk() ? GetFirstChild(of, cookie) : wxTreeItemId();
  SetCaret(child.IsOk() ? child : item);
}

void CEDITreeView::OnNodeRequest(const CTreeNodeRequest* request) {
  CEDIParseObject* node = ActiveNode();
  if (!node || !doc_) return;
  // The second view draws the active node again.
  doc_->UpdateAllViews(this, SelectionHint(*node), node);
  if (!request || !request->item.IsOk()) return;
  const wxTreeItemId item = request->item;
  if (request->env && !request->grp && !request->txn) {
    SetItemText(item, ToWx(NodeLabel(DictionariesOf(doc_), *request->env)));
    SetCaret(item);
  } else if (request->env && request->grp && !request->txn) {
    SetItemText(item, ToWx(NodeLabel(DictionariesOf(doc_), *request->grp)));
    SetCaret(item);
  } else if (!request->env && request->grp && !request->txn) {
    SelectFirstChildOrItem(item, request->grp);
  } else if (!request->env && !request->grp && request->txn) {
    SelectFirstChildOrItem(item, request->txn);
  } else if (!request->env && request->grp && request->txn) {
    const wxTreeItemId target = ChildWithObject(ChildWithObject(item, request->grp), request->txn);
    SetCaret(target.IsOk() ? target : item);
  }
}

void CEDITreeView::QueueNodeRequest(std::unique_ptr<CTreeNodeRequest> request) {
  const bool scheduled = pending_request_ != nullptr;
  pending_request_ = std::move(request);
  if (scheduled) return;
  std::weak_ptr<bool> alive = alive_;
  CallAfter([this, alive] {
    if (alive.lock() && *alive.lock()) DeliverQueuedRequest();
  });
}

void CEDITreeView::DeliverQueuedRequest() {
  std::unique_ptr<CTreeNodeRequest> request = std::move(pending_request_);
  if (request && doc_) doc_->UpdateAllViews(nullptr, UpdateHint::kHintProperties, request.get());
}

// ---- errors -------------------------------------------------------------------------------------

namespace {

constexpr int kShowValidationWaitAfterMs = 500;

}  // namespace

void CEDITreeView::OnRunBusinessValidation() {
  CEDIParseObject* selected = GetSelectedObject();
  if (!selected || selected->GetKind() != CEDINodeKind::Transaction || !doc_) return;
  const ValidationEndpoint& endpoint = AppValidationEndpoint();
  wxWindow* top = wxGetTopLevelParent(this);
  ValidationCommandHooks hooks;
  hooks.acceptAgreement = [top, &endpoint] {
    CValidationEULA dialog(top, endpoint.ssl);
    return dialog.ShowModal() == wxID_OK;
  };
  hooks.askLogin = [top] {
    CValidationRequest dialog(top, ValidationSettings::User(), ValidationSettings::StoredPassword());
    return dialog.ShowModal() == wxID_OK;
  };
  hooks.message = [top](const std::string& text) {
    if (!IsQuiet()) wxMessageBox(ToWx(text), kAppTitle, wxOK | wxICON_NONE, top);
  };
  hooks.showResponse = [top](int code, const std::string& content) {
    CValidationResponse dialog(top, code, content);
    dialog.ShowModal();
  };
  hooks.status = [top](const std::string& text) {
    if (auto* frame = wxDynamicCast(top, wxFrame); frame && frame->GetStatusBar()) frame->SetStatusText(ToWx(text));
  };
  hooks.busy = [](bool on) {
    if (on) wxBeginBusyCursor();
    else wxEndBusyCursor();
  };
  // The service may take long to answer, or never: the window stays drawn behind the wait, and
  // Cancel ends the exchange.
  const std::string waiting = FormatDocText(validation_text::kWaitingMessage, NodeLabel(DictionariesOf(doc_), *selected).c_str(),
                                            (endpoint.server + ":" + std::to_string(endpoint.port)).c_str());
  hooks.runExchange = [top, &waiting](const CBackgroundJob::Work& work) {
    CBackgroundJob job(work);
    const bool finished = RunJobWithProgress(top, validation_text::kDialogCaption, ToWx(waiting), job,
                                             kShowValidationWaitAfterMs);
    job.Wait();
    return finished && !job.IsCancelled();
  };
  if (RunBusinessValidation(DictionariesOf(doc_), static_cast<CEDITxn&>(*selected), doc_->GetPathName(), endpoint, AppValidationResults(),
                            hooks) == ValidationRun::Stored)
    OnViewErrors();
}

void CEDITreeView::OnViewErrors() {
  if (frame_) {
    const int listed = ListErrors();
    if (listed > 0 || (listed == 0 && errors_shown_)) frame_->ShowErrorsPane();
  }
  errors_shown_ = true;
}

void CEDITreeView::RefreshErrors() {
  if (frame_) ListErrors();
}

CEDIParseObject* CEDITreeView::GetErrorsRoot() const {
  CEDIParseObject* root = GetRootObject();
  if (root && root->GetParent()) return root->GetParent();
  // A file opened for the envelope it held, though none could be taken from it.
  CEDIFile* file = doc_ ? doc_->GetFile() : nullptr;
  if (!root && file && file->HeldDamagedEnvelope()) return file;
  return root;
}

int CEDITreeView::ListErrors() { return frame_->ListErrors(GetErrorsRoot()); }

// ---- marks --------------------------------------------------------------------------------------

wxTreeItemId CEDITreeView::GetNextTreeItem(const wxTreeItemId& item) const {
  return GetNextItemInOrder(item);
}

void CEDITreeView::ClearSelection() {
  WithoutSelectionEvents([this] {
    for (const wxTreeItemId& item : GetMarkedItems()) UnselectItem(item);
  });
}

bool CEDITreeView::SelectRange(const wxTreeItemId& a, const wxTreeItemId& b) {
  bool met = false;
  const wxTreeItemId caret = GetFocusedItem();
  WithoutSelectionEvents([&] {
    met = MarkRange(a, b);
    RestoreCaret(caret);
  });
  return met;
}

void CEDITreeView::RestoreCaret(const wxTreeItemId& caret) {
  // Marking moves the control's caret; it goes back without changing the caret's own mark.
  if (!caret.IsOk()) return;
  const bool marked = IsSelected(caret);
  SetFocusedItem(caret);
  // (the control does not always move its caret to an item that is marked already, as after a
  // Shift+Up: selecting the item moves it, and the item's mark is set back after)
  if (GetFocusedItem() != caret) DoSelectItem(caret, false, false);
  if (IsSelected(caret) != marked) SelectItem(caret, marked);
}

wxTreeItemId CEDITreeView::FirstShownItem() const {
  const wxTreeItemId root = GetRootItem();
  if (!root.IsOk()) return wxTreeItemId();
  wxTreeItemIdValue cookie;
  return GetFirstChild(root, cookie);
}

wxTreeItemId CEDITreeView::NextShownItem(const wxTreeItemId& item) const {
  // Into an open item's children; else on to the next sibling of the item or of an ancestor.
  if (!item.IsOk()) return wxTreeItemId();
  if (ItemHasChildren(item) && IsExpanded(item)) {
    wxTreeItemIdValue cookie;
    if (const wxTreeItemId child = GetFirstChild(item, cookie); child.IsOk()) return child;
  }
  const wxTreeItemId root = GetRootItem();
  for (wxTreeItemId up = item; up.IsOk() && up != root; up = GetItemParent(up))
    if (const wxTreeItemId next = GetNextSibling(up); next.IsOk()) return next;
  return wxTreeItemId();
}

bool CEDITreeView::MarkRange(const wxTreeItemId& a, const wxTreeItemId& b) {
  // Shown items (those not inside a closed item) in display order: marked from the first of
  // a and b through the other.
  int state = 0;  // 0 before the range, 1 inside, 2 after
  bool met = false;
  for (wxTreeItemId i = FirstShownItem(); i.IsOk(); i = NextShownItem(i)) {
    if (state == 0 && (i == a || i == b)) {
      state = 1;
      met = true;
      if (!IsSelected(i)) SelectItem(i, true);
      if (a == b) state = 2;
      continue;
    }
    if (state == 1) {
      if (!IsSelected(i)) SelectItem(i, true);
      if (i == a || i == b) state = 2;
      continue;
    }
    if (IsSelected(i)) SelectItem(i, false);
  }
  return met;
}

wxTreeItemId CEDITreeView::GetFirstSelectedItem() const { return COurTree::GetFirstSelectedItem(); }

std::vector<wxTreeItemId> CEDITreeView::GetMarkedItems() const {
  std::vector<wxTreeItemId> marked;
  const wxTreeItemId root = GetRootItem();
  if (!root.IsOk()) return marked;
  for (wxTreeItemId i = GetNextItemInOrder(root); i.IsOk(); i = GetNextItemInOrder(i))
    if (IsSelected(i)) marked.push_back(i);
  return marked;
}

void CEDITreeView::CopyObjectProperties(const CEDIParseObject& source, CEDIParseObject& target) {
  tarn::CopyObjectProperties(source, target);
}

void CEDITreeView::OnKeyDown(wxTreeEvent& event) {
  const int key = event.GetKeyCode();
  if (key == WXK_DELETE || key == WXK_NUMPAD_DELETE) {
    if (CanDelete()) DeleteSelected(true);
    return;
  }
  if ((key == WXK_UP || key == WXK_DOWN) && event.GetKeyEvent().ShiftDown()) {
    ExtendMarks(key == WXK_DOWN);
    return;
  }
  // A modifier pressed on its own (the Shift before Shift+Down) leaves an open range as it is.
  if (key == WXK_SHIFT || key == WXK_CONTROL || key == WXK_ALT) {
    event.Skip();
    return;
  }
  anchor_ = wxTreeItemId();
  if (key == WXK_HOME || key == WXK_END || key == WXK_PAGEDOWN || key == WXK_PAGEUP) {
    // The control moves the caret; the new caret is scrolled into view once it has.
    event.Skip();
    CallAfter([this, alive = std::weak_ptr<bool>(alive_)] {
      if (auto a = alive.lock(); a && *a && GetFocusedItem().IsOk()) EnsureVisible(GetFocusedItem());
    });
    return;
  }
  event.Skip();
}

void CEDITreeView::ExtendMarks(bool down) {
  // The step goes from the caret, the end of the range being extended.
  const wxTreeItemId from = GetFocusedItem().IsOk() ? GetFocusedItem() : GetFirstSelectedItem();
  if (!from.IsOk()) return;
  const wxTreeItemId to = down ? NextShownItem(from) : PreviousShownItem(from);
  if (!to.IsOk()) return;
  MarkFromAnchorTo(to);
}

void CEDITreeView::MarkFromAnchorTo(const wxTreeItemId& end) {
  // A range opens at the caret (the first marked item without one); its end becomes the caret,
  // so that the next Shift step or click goes on from there.
  if (!anchor_.IsOk()) anchor_ = GetFocusedItem().IsOk() ? GetFocusedItem() : GetFirstSelectedItem();
  if (!anchor_.IsOk()) anchor_ = end;
  WithoutSelectionEvents([&] {
    MarkRange(anchor_, end);
    RestoreCaret(end);
    EnsureVisible(end);
  });
}

wxTreeItemId CEDITreeView::PreviousShownItem(const wxTreeItemId& item) const {
  // The previous sibling's last shown descendant, else the parent.
  if (!item.IsOk()) return wxTreeItemId();
  wxTreeItemId prev = GetPrevSibling(item);
  if (!prev.IsOk()) {
    const wxTreeItemId parent = GetItemParent(item);
    return parent == GetRootItem() ? wxTreeItemId() : parent;
  }
  while (ItemHasChildren(prev) && IsExpanded(prev)) {
    const wxTreeItemId last = GetLastChild(prev);
    if (!last.IsOk()) break;
    prev = last;
  }
  return prev;
}

void CEDITreeView::OnLeftDown(wxMouseEvent& event) {
  // A click without Shift starts marking afresh: the next Shift+arrow range starts there.
  if (!event.ShiftDown()) anchor_ = wxTreeItemId();
  int flags = 0;
  const wxTreeItemId item = HitTest(event.GetPosition(), flags);
  const bool onItem = item.IsOk() && !(flags & wxTREE_HITTEST_ONITEMBUTTON);
  press_item_ = onItem ? item : wxTreeItemId();
  press_copies_ = event.ControlDown() || event.ShiftDown();
  held_click_ = wxTreeItemId();
  // With Ctrl or Shift on a marked item the press may begin a copying drag of the marks; the
  // control would unmark or re-mark at once, so the click is held until the button comes up
  // without a drag.
  if (onItem && press_copies_ && IsSelected(item)) {
    held_click_ = item;
    held_shift_ = event.ShiftDown();
    SetFocus();
    return;
  }
  if (onItem && event.ShiftDown() && !event.ControlDown()) {
    SetFocus();
    MarkFromAnchorTo(item);
    return;
  }
  event.Skip();
}

void CEDITreeView::OnLeftUp(wxMouseEvent& event) {
  event.Skip();
  const wxTreeItemId item = held_click_;
  held_click_ = wxTreeItemId();
  press_item_ = wxTreeItemId();
  // No drag came of the held press: it is the click the control would have made.
  if (!item.IsOk()) return;
  if (held_shift_ && !event.ControlDown()) MarkFromAnchorTo(item);
  else DoSelectItem(item, false, held_shift_);
}

void CEDITreeView::OnDoubleClick(wxMouseEvent& event) {
  int flags = 0;
  const wxTreeItemId item = HitTest(event.GetPosition(), flags);
  if (!item.IsOk() || (flags & wxTREE_HITTEST_ONITEMBUTTON)) {
    event.Skip();
    return;
  }
  // Only the item under the cursor stays marked; it is not opened or closed.
  WithoutSelectionEvents([&] {
    MarkRange(item, item);
    SetFocusedItem(item);
  });
  if (CanShowProperties()) ShowProperties();
}

// ---- structure commands -------------------------------------------------------------------------

void CEDITreeView::Tell(const std::string& text) {
  if (text.empty() || !doc_) return;
  DocPrompt prompt;
  prompt.text = text;
  prompt.icon = DocIcon::Error;
  doc_->Ask(prompt);
}

bool CEDITreeView::Confirm(const std::string& text) {
  if (!doc_) return false;
  DocPrompt prompt;
  prompt.text = text;
  prompt.icon = DocIcon::Question;
  prompt.buttons = DocButtons::YesNo;
  prompt.preset = DocAnswer::Yes;  // a quiet run answers every question with Yes
  return doc_->Ask(prompt) == DocAnswer::Yes;
}

void CEDITreeView::StructureChanged(const std::vector<CEDIParseObject*>& select) {
  if (!doc_) return;
  doc_->SetModifiedFlag(true);
  doc_->RebuildRawData();
  // Every view hears of it (the segment list lets go of its undo steps).
  doc_->UpdateAllViews(nullptr, UpdateHint::kHintRebuild, nullptr);
  // The analyst goes on where the change was made, not at the default level the rebuild chose.
  if (!select.empty()) MarkObjects(select);
}

CEDIParseObject* CEDITreeView::NeighbourAfterDelete(const std::vector<CEDIParseObject*>& deleted) {
  if (deleted.empty()) return nullptr;
  const std::unordered_set<const CEDIParseObject*> going(deleted.begin(), deleted.end());
  const wxTreeItemId item = FindObjectItem(deleted.front());
  if (!item.IsOk()) return nullptr;
  // The next item of the same level that stays takes its place; else the one before it; else
  // the item that held it.
  for (wxTreeItemId i = GetNextSibling(item); i.IsOk(); i = GetNextSibling(i))
    if (CEDIParseObject* o = GetItemObject(i); o && !going.count(o)) return o;
  for (wxTreeItemId i = GetPrevSibling(item); i.IsOk(); i = GetPrevSibling(i))
    if (CEDIParseObject* o = GetItemObject(i); o && !going.count(o)) return o;
  return GetItemObject(GetItemParent(item));
}

bool CEDITreeView::CanDelete() const {
  return doc_ && !FreeFormEditing() && (GetSelectedObject() != nullptr || GetMarkedItems().size() >= 2);
}

void CEDITreeView::DeleteSelected(bool confirm) {
  if (!doc_ || !doc_->GetFile()) return;
  doc_->FinishBinding();
  std::vector<CEDIParseObject*> objects;
  if (CEDIParseObject* one = GetSelectedObject()) {
    const char* question = one->GetKind() == CEDINodeKind::Transaction ? viewtext::kDeleteMessage
                           : one->GetKind() == CEDINodeKind::Group     ? viewtext::kDeleteGroup
                                                                       : viewtext::kDeleteEnvelope;
    if (confirm && !Confirm(question)) return;
    objects.push_back(one);
  } else {
    const std::vector<wxTreeItemId> marked = GetMarkedItems();
    if (marked.size() < 2) return;
    if (confirm && !Confirm(viewtext::kDeleteSelected)) return;
    for (const wxTreeItemId& item : marked) objects.push_back(GetItemObject(item));
  }
  // An object inside another chosen one goes with it. Decided before anything is freed.
  const std::unordered_set<const CEDIParseObject*> chosen(objects.begin(), objects.end());
  std::vector<CEDIParseObject*> outer;
  for (CEDIParseObject* o : objects) {
    if (!o || o->GetKind() == CEDINodeKind::File) continue;
    bool inside = false;
    for (const CEDIParseObject* p = o->GetParent(); p && !inside; p = p->GetParent()) inside = chosen.count(p) > 0;
    if (!inside) outer.push_back(o);
  }
  bool deleted = false;
  CEDIParseObject* neighbour = NeighbourAfterDelete(outer);
  UnselectAll();
  SetActiveNode(nullptr);
  // The tree lets go of its items before the objects go.
  doc_->UpdateAllViews(nullptr, UpdateHint::kHintClear, nullptr);
  for (CEDIParseObject* o : outer) deleted = RemoveObject(DictionariesOf(doc_), *o) || deleted;
  if (deleted) StructureChanged(neighbour ? std::vector<CEDIParseObject*>{neighbour} : std::vector<CEDIParseObject*>{});
  else
    doc_->UpdateAllViews(nullptr, UpdateHint::kHintRebuild, nullptr);
  RefreshImages();
  OnViewErrors();
}

void CEDITreeView::SelectTransactions(bool underMarkedOnly) {
  const wxTreeItemId root = GetRootItem();
  if (!root.IsOk()) return;
  Freeze();
  // Groups whose items were left for later get them: their transactions are marked too.
  const auto markedFromAbove = [&](wxTreeItemId i) {
    for (; i.IsOk() && i != root; i = GetItemParent(i))
      if (IsSelected(i)) return true;
    return false;
  };
  for (wxTreeItemId i = GetNextItemInOrder(root); i.IsOk(); i = GetNextItemInOrder(i))
    if (GetItemObject(i) && GetItemObject(i)->GetKind() == CEDINodeKind::Group && (!underMarkedOnly || markedFromAbove(i)))
      FillChildren(i);
  std::vector<std::pair<wxTreeItemId, bool>> marks;
  // The mark of each transaction: every one, or those with a marked interchange, group or
  // mailbag above them.
  for (wxTreeItemId i = GetNextItemInOrder(root); i.IsOk(); i = GetNextItemInOrder(i)) {
    const CEDIParseObject* o = GetItemObject(i);
    bool mark = false;
    if (o && o->GetKind() == CEDINodeKind::Transaction) {
      mark = !underMarkedOnly;
      for (wxTreeItemId p = GetItemParent(i); !mark && p.IsOk() && p != root; p = GetItemParent(p))
        mark = IsSelected(p);
    }
    marks.emplace_back(i, mark);
  }
  const wxTreeItemId caret = GetFocusedItem();
  WithoutSelectionEvents([&] {
    for (const auto& [item, mark] : marks)
      if (IsSelected(item) != mark) SelectItem(item, mark);
    RestoreCaret(caret);
  });
  Thaw();
  if (doc_) doc_->UpdateAllViews(this, UpdateHint::kHintRebuild, nullptr);
}

void CEDITreeView::OnIncrementControlNumber() {
  bool changed = false;
  std::vector<CEDIParseObject*> marked;
  for (const wxTreeItemId& item : GetMarkedItems())
    if (CEDIParseObject* o = GetItemObject(item)) {
      marked.push_back(o);
      changed = IncrementControlNumber(o, 1) != -1 || changed;
    }
  // The same items stay marked, with their new numbers.
  if (changed) StructureChanged(marked);
}

CEDIEnv* CEDITreeView::GetExportableEnvelope() const {
  CEDIParseObject* o = GetSelectedObject();
  if (!o || o->GetKind() != CEDINodeKind::Interchange) return nullptr;
  auto* env = static_cast<CEDIEnv*>(o);
  for (const CEDIGrp* g = env->GetFirstGroup(); g; g = g->GetNext())
    if (g->GetTransactionCount() > 0) return env;
  return nullptr;
}

bool CEDITreeView::ExportEnvelope(const std::string& path) {
  CEDIEnv* env = GetExportableEnvelope();
  if (!env) return false;
  if (!WriteFileReplacing(path, ObjectText(*env))) {
    char text[1024];
    std::snprintf(text, sizeof text, viewtext::kExportFailed, path.c_str());
    Tell(text);
    return false;
  }
  return true;
}

std::string CEDITreeView::CreateAcknowledgment() {
  CEDIParseObject* o = GetSelectedObject();
  if (!o || o->GetKind() != CEDINodeKind::Interchange || o->GetStandard() == EDIStandard::TRADACOMS) return {};
  // The reply the batch job writes for the same interchange; when there is none the user is
  // told why (a reply with blank control numbers is never opened).
  const Acknowledgement ack = BuildAcknowledgement(doc_->GetDictionaryManager(), *static_cast<CEDIEnv*>(o));
  if (!ack.problem.empty()) {
    Tell(ack.problem);
    return {};
  }
  const std::string name = ack.name.empty() ? std::string(viewtext::kAckFileName) : ack.name;
  // The file goes into this process's own temporary folder: the reply keeps its name, and
  // another window making a reply of the same name at the same time writes a file of its own.
  const std::string folder = GetProcessTempFolder();
  if (folder.empty()) return {};
  const std::string path = (std::filesystem::path(folder) / name).string();
  if (!WriteFileReplacing(path, ack.bytes)) return {};
  // The acknowledgement opens in a document window of its own, beside this one.
  if (!IsQuiet() && frame_) frame_->OpenResultFile(path);
  return path;
}

// ---- insert, partners, dictionary ----------------------------------------------------------------

void CEDITreeView::Inserted(const wxTreeItemId& parent, CEDIParseObject* object) {
  // The new object is checked as an opened one was: its marks and the Errors pane show its
  // findings at once, as the segment list does.
  BindAsOpened(DictionariesOf(doc_), *object, doc_->GetPlaceOnOpen());
  doc_->SetModifiedFlag(true);
  doc_->RebuildRawData();
  doc_->UpdateAllViews(this, UpdateHint::kHintRebuild, nullptr);
  AddNode(parent, object);
  if (parent != GetRootItem() && !IsExpanded(parent)) Expand(parent);
  SetCaret(FindObjectItem(object));
  RefreshImages();
  OnViewErrors();
}

CEDIEnv* CEDITreeView::InsertEnvelope() {
  if (!doc_) return nullptr;
  std::unique_ptr<CEDIEnv> proposed = ProposeEnvelope(doc_->GetFile());
  if (EnvelopeProperties(this, DictionariesOf(doc_), *proposed, {}, true) != kPropertiesOk) return nullptr;
  CompleteNewEnvelope(*proposed);
  // The first interchange of a document is shown in the Edit view.
  const bool first = !doc_->GetFile() || !doc_->GetFile()->GetFirstEnvelope();
  if (!doc_->GetFile()) doc_->SetFile(std::make_unique<CEDIFile>());
  CEDIFile* file = doc_->GetFile();
  CEDIEnv* env = AppendNewEnvelope(*file, std::move(proposed));
  if (first && frame_) frame_->ShowViewMode(kViewEdit);
  wxTreeItemId parent = GetRootParent();
  if (file->IsMailbag()) {
    wxTreeItemIdValue cookie;
    if (const wxTreeItemId mailbag = GetFirstChild(parent, cookie); mailbag.IsOk()) parent = mailbag;
  }
  Inserted(parent, env);
  return env;
}

void CEDITreeView::AddNewEnvelope() { InsertEnvelope(); }

CEDIGrp* CEDITreeView::InsertGroup() {
  CEDIParseObject* selected = GetSelectedObject();
  if (!doc_ || !selected || selected->GetKind() != CEDINodeKind::Interchange) return nullptr;
  auto* env = static_cast<CEDIEnv*>(selected);
  const wxTreeItemId item = GetFirstSelectedItem();
  std::unique_ptr<CEDIGrp> proposed = ProposeGroup(*env);
  if (GroupProperties(this, *proposed, {}) != kPropertiesOk) return nullptr;
  CEDIGrp* group = AppendNewGroup(DictionariesOf(doc_), *env, std::move(proposed));
  Inserted(item, group);
  return group;
}

CEDITxn* CEDITreeView::InsertTransaction() {
  CEDIParseObject* selected = GetSelectedObject();
  if (!doc_ || !selected || selected->GetKind() != CEDINodeKind::Group) return nullptr;
  auto* group = static_cast<CEDIGrp*>(selected);
  const wxTreeItemId item = GetFirstSelectedItem();
  std::unique_ptr<CEDITxn> proposed = ProposeTransaction(DictionariesOf(doc_), *group);
  if (proposed->GetStandard() != EDIStandard::TRADACOMS &&
      TransactionProperties(this, DictionariesOf(doc_), *proposed, true, group) != kPropertiesOk)
    return nullptr;
  CEDITxn* txn = AppendNewTransaction(DictionariesOf(doc_), *group, std::move(proposed));
  Inserted(item, txn);
  return txn;
}

int CEDITreeView::EditSender(CEDIParseObject* object, bool silent, bool openTool, int* keepPrompting) {
  return EditParty(object, true, silent, openTool, keepPrompting);
}

int CEDITreeView::EditReceiver(CEDIParseObject* object, bool silent, bool openTool, int* keepPrompting) {
  return EditParty(object, false, silent, openTool, keepPrompting);
}

int CEDITreeView::EditParty(CEDIParseObject* object, bool sender, bool silent, bool openTool, int* keepPrompting) {
  if (!object) return -1;
  CPartnerDatabase* db = GetAppPartnerDatabase(true);
  std::string message;
  // Create and Add in the unknown-partner question start the partner manager themselves (on the
  // new partner, or on the partner the identification went to): it is not started again, and
  // Create's answer (that the tool started) is no partner id.
  bool asked = false;
  const UnknownPartnerPrompt ask = MakeUnknownPartnerPrompt(this, db, GetAppPartnerServer());
  const UnknownPartnerPrompt prompt = [&asked, &ask](const UnknownPartnerRequest& request) {
    const int answer = ask(request);
    asked = answer != CPartnerLookup::kCancelled;
    return answer;
  };
  const int result = tarn::EditParty(*object, sender, db, prompt, keepPrompting, &message);
  if (!silent) Tell(message);
  if (result > 0 && openTool && !asked) OpenPartnerInTool(result);
  return result;
}

void CEDITreeView::OpenPartnerInTool(long partnerId) {
  if (!CVardelLauncher::IsInstalled()) {
    Tell(viewtext::kVardelDatabaseFailed);
    return;
  }
  CVardelLauncher launcher;
  OpenPartnerFor(partnerId, launcher, GetAppPartnerServer());
}

bool CEDITreeView::ViewDictionary() {
  CEDIEnv* env = nullptr;
  CEDIGrp* grp = nullptr;
  CEDITxn* txn = nullptr;
  wxTreeItemId cursor;
  const int kind = GetNextSelected(&env, &grp, &txn, &cursor);
  const CEDIParseObject* object = kind == 'T' ? static_cast<CEDIParseObject*>(txn)
                                  : kind == 'G' ? static_cast<CEDIParseObject*>(grp)
                                  : kind == 'E' ? static_cast<CEDIParseObject*>(env)
                                                : nullptr;
  return LaunchDictionaryTool(this, DictionaryToolArgv(DictionaryToolArgsFor(object)));
}

wxMenu* CEDITreeView::BuildContextMenu() {
  auto* menu = new wxMenu;
  CEDIParseObject* selected = GetSelectedObject();
  const CEDINodeKind kind = selected ? selected->GetKind() : CEDINodeKind::File;
  const int standard = selected ? selected->GetStandard() : 0;
  auto add = [menu](int id, const char* text) { menu->Append(id, wxString::FromUTF8(text)); };
  if (selected) {
    add(ID_FILE_PROPERTIES, viewtext::kTreeMenuProperties);
    menu->AppendSeparator();
  }
  add(ID_EDIT_CUT, viewtext::kMenuCut);
  add(ID_EDIT_COPY, viewtext::kMenuCopy);
  add(ID_EDIT_PASTE, viewtext::kMenuPaste);
  add(ID_EDIT_DELETE, viewtext::kMenuDelete);
  // An interchange has no View Dictionary; a group or transaction only when the tool is there.
  const bool groupOrTxn = kind == CEDINodeKind::Group || kind == CEDINodeKind::Transaction;
  if ((groupOrTxn && !ConfiguredDictionaryTool().empty()) || kind == CEDINodeKind::File) {
    menu->AppendSeparator();
    add(ID_VIEW_DICTIONARY, viewtext::kTreeMenuViewDictionary);
  }
  menu->AppendSeparator();
  add(ID_INSERT_ENVELOPE, viewtext::kMenuInsertEnvelope);
  if (kind != CEDINodeKind::Group && kind != CEDINodeKind::Transaction)
    add(ID_INSERT_GROUP, viewtext::kMenuInsertGroup);
  if (kind != CEDINodeKind::Interchange && kind != CEDINodeKind::Transaction)
    add(ID_INSERT_TRANSACTION, viewtext::kMenuInsertTransaction);
  // Without a partner database (or over a hidden HL7 envelope) there are no partner commands.
  if (selected && kind != CEDINodeKind::File && !HiddenHL7(*selected) && GetAppPartnerDatabase(true)) {
    auto* partners = new wxMenu;
    partners->Append(ID_EDIT_SENDER, viewtext::kMenuEditSender);
    partners->Append(ID_EDIT_RECEIVER, viewtext::kMenuEditReceiver);
    menu->AppendSubMenu(partners, viewtext::kMenuTradingPartners);
  }
  if (kind != CEDINodeKind::Group && kind != CEDINodeKind::Transaction &&
      !(kind == CEDINodeKind::Interchange && standard == EDIStandard::TRADACOMS))
    add(ID_CREATE_ACKNOWLEDGMENT, viewtext::kMenuAcknowledge);
  menu->AppendSeparator();
  if (kind != CEDINodeKind::Group && kind != CEDINodeKind::Transaction) {
    add(ID_EXPORT_ENVELOPE, viewtext::kMenuExport);
    add(ID_SPLIT_ENVELOPE, viewtext::kMenuSplitEnvelope);
  }
  if (selected || GetMarkedItems().size() >= 2) add(ID_INCREMENT_CONTROL_NUMBER, viewtext::kMenuIncrementControl);
  if (selected && kind != CEDINodeKind::Transaction)
    add(ID_SELECT_MARKED_TRANSACTIONS, viewtext::kMenuSelectAllTransactions);
  menu->AppendSeparator();
  add(ID_RUN_BUSINESS_VALIDATION, viewtext::kMenuBusinessValidation);
  // Without an object the menu has no Properties, partners or Select All Transactions.
  if (!selected) {
    if (wxMenuItem* sep = menu->FindItemByPosition(0); sep && sep->IsSeparator()) menu->Destroy(sep);
  }
  // No separator first, last or after another.
  for (size_t i = 0; i < menu->GetMenuItemCount();) {
    wxMenuItem* item = menu->FindItemByPosition(i);
    const bool drop = item->IsSeparator() &&
                      (i == 0 || i + 1 == menu->GetMenuItemCount() || menu->FindItemByPosition(i + 1)->IsSeparator());
    if (drop) menu->Destroy(item);
    else ++i;
  }
  // Each item enabled as its command is.
  for (wxMenuItem* item : menu->GetMenuItems()) {
    if (item->IsSeparator() || item->IsSubMenu()) continue;
    wxUpdateUIEvent update(item->GetId());
    update.SetEventObject(this);
    update.Enable(true);
    if (item->GetId() == ID_FILE_PROPERTIES) update.Enable(CanShowProperties());
    else OnUpdateCommand(update);
    item->Enable(update.GetEnabled());
  }
  return menu;
}

void CEDITreeView::OnItemMenu(wxTreeEvent& event) {
  // The click gives the tree the keys, as a left click does: once the menu closes (Escape
  // included), Delete and the other keys act on the tree's selection, not on the view that had
  // them before.
  SetFocus();
  const wxTreeItemId item = event.GetItem();
  // A click off the marks marks the clicked item alone (Ctrl keeps the marks).
  if (!wxGetKeyState(WXK_CONTROL) && (!item.IsOk() || !IsSelected(item))) {
    ClearSelection();
    if (item.IsOk()) {
      SelectItem(item, true);
      SetFocusedItem(item);
    }
  }
  std::unique_ptr<wxMenu> menu(BuildContextMenu());
  // The toolkit updates the commands' states again as the menu maps, before it is on the
  // screen and has the keyboard: the clipboard is not asked there (see CanPaste).
  menu_up_ = true;
  PopupMenu(menu.get(), event.GetPoint());
  menu_up_ = false;
}

void CEDITreeView::OnUpdateCommand(wxUpdateUIEvent& event) {
  if (FreeFormEditing() && ChangesTheModel(event.GetId())) {
    event.Enable(false);
    return;
  }
  CEDIParseObject* selected = GetSelectedObject();
  const CEDINodeKind kind = selected ? selected->GetKind() : CEDINodeKind::File;
  switch (event.GetId()) {
    case ID_EDIT_COPY:
    case ID_EDIT_CUT: event.Enable(CanCopy()); break;
    case ID_EDIT_PASTE: event.Enable(CanPaste()); break;
    case ID_EDIT_DELETE: event.Enable(CanDelete()); break;
    case ID_EXPORT_ENVELOPE:
    case ID_SPLIT_ENVELOPE: event.Enable(GetExportableEnvelope() != nullptr); break;
    case ID_CREATE_ACKNOWLEDGMENT:
      event.Enable(kind == CEDINodeKind::Interchange && selected->GetStandard() != EDIStandard::TRADACOMS);
      break;
    case ID_INCREMENT_CONTROL_NUMBER: event.Enable(GetFirstSelectedItem().IsOk()); break;
    case ID_MANAGE_CONTROL_NUMBERS: event.Enable(selected != nullptr); break;
    case ID_SELECT_ALL_TRANSACTIONS:
    case ID_SELECT_MARKED_TRANSACTIONS: event.Enable(doc_ && GetRootItem().IsOk() && GetCount() > 0); break;
    case ID_RUN_BUSINESS_VALIDATION: event.Enable(kind == CEDINodeKind::Transaction); break;
    case ID_INSERT_ENVELOPE:
      event.Enable(doc_ && (!selected || (kind == CEDINodeKind::Interchange && selected->GetStandard() != EDIStandard::HL7)));
      break;
    case ID_INSERT_GROUP:
      event.Enable(kind == CEDINodeKind::Interchange && selected->GetStandard() != EDIStandard::HL7);
      break;
    case ID_INSERT_TRANSACTION:
      event.Enable(kind == CEDINodeKind::Group && selected->GetStandard() != EDIStandard::HL7);
      break;
    case ID_EDIT_SENDER:
    case ID_EDIT_RECEIVER: event.Enable(CanShowProperties()); break;
    case ID_VIEW_DICTIONARY: event.Enable(true); break;
    default: event.Enable(false); break;
  }
}

void CEDITreeView::OnCommand(wxCommandEvent& event) {
  // A key may reach the command before the menus' states were updated.
  if (FreeFormEditing() && ChangesTheModel(event.GetId())) return;
  switch (event.GetId()) {
    case ID_EDIT_COPY: CopySelected(); break;
    case ID_EDIT_CUT:
      if (CopySelected()) DeleteSelected(false);
      break;
    case ID_EDIT_PASTE: PasteFromClipboard(); break;
    case ID_EDIT_DELETE:
      if (CanDelete()) DeleteSelected(true);
      break;
    case ID_EXPORT_ENVELOPE: {
      if (!GetExportableEnvelope()) break;
      wxFileDialog dialog(this, viewtext::kExportTitle, wxEmptyString, viewtext::kExportDefaultName,
                          ToWx(DialogFilter(viewtext::kExportFilter)),
                          wxFD_SAVE | wxFD_OVERWRITE_PROMPT);
      if (dialog.ShowModal() == wxID_OK) ExportEnvelope(PathFromWx(dialog.GetPath()));
      break;
    }
    case ID_SPLIT_ENVELOPE:
      if (CEDIEnv* env = GetExportableEnvelope(); env && doc_) {
        CDlgSplitEnvelope dialog(this, *doc_->GetFile(), *env, doc_->GetPathName());
        if (dialog.ShowModal() == wxID_OK) dialog.RunSplit();
      }
      break;
    case ID_CREATE_ACKNOWLEDGMENT: CreateAcknowledgment(); break;
    case ID_INCREMENT_CONTROL_NUMBER: OnIncrementControlNumber(); break;
    case ID_MANAGE_CONTROL_NUMBERS: {
      CEDIParseObject* o = GetSelectedObject();
      if (!o) break;
      if (o->GetKind() == CEDINodeKind::Transaction) o = o->GetParent();
      CEDIParseObject* env = o && o->GetKind() == CEDINodeKind::Group ? o->GetParent() : o;
      if (!env || env->GetKind() != CEDINodeKind::Interchange) break;
      std::string groupReceiver;
      if (o->GetKind() == CEDINodeKind::Group) groupReceiver = o->GetProperty(EDIKey::kReceiver);
      else if (const CEDIGrp* g = static_cast<CEDIEnv*>(env)->GetFirstGroup()) groupReceiver = g->GetProperty(EDIKey::kReceiver);
      CDlgControlNrMgt dialog(this);
      dialog.SetPartner(env->GetProperty(EDIKey::kReceiverQual), env->GetProperty(EDIKey::kReceiverId), groupReceiver);
      dialog.ShowModal();
      break;
    }
    case ID_RUN_BUSINESS_VALIDATION: OnRunBusinessValidation(); break;
    case ID_INSERT_ENVELOPE: InsertEnvelope(); break;
    case ID_INSERT_GROUP: InsertGroup(); break;
    case ID_INSERT_TRANSACTION: InsertTransaction(); break;
    case ID_EDIT_SENDER:
      if (CanShowProperties()) EditSender(GetSelectedObject(), false, true);
      break;
    case ID_EDIT_RECEIVER:
      if (CanShowProperties()) EditReceiver(GetSelectedObject(), false, true);
      break;
    case ID_VIEW_DICTIONARY: ViewDictionary(); break;
    case ID_SELECT_ALL_TRANSACTIONS: SelectTransactions(false); break;
    case ID_SELECT_MARKED_TRANSACTIONS: SelectTransactions(true); break;
    default: break;
  }
}

// ---- clipboard ----------------------------------------------------------------------------------

bool CEDITreeView::CanCopy() const {
  const std::vector<wxTreeItemId> marked = GetMarkedItems();
  if (marked.empty()) return false;
  int kind = 0;
  for (const wxTreeItemId& item : marked) {
    const CEDIParseObject* o = GetItemObject(item);
    if (!o) continue;
    const int k = static_cast<int>(o->GetKind());
    if (kind && k != kind) return false;
    kind = k;
  }
  return kind != 0;
}

bool CEDITreeView::CopySelected() {
  std::vector<CEDIParseObject*> objects;
  for (const wxTreeItemId& item : GetMarkedItems()) objects.push_back(GetItemObject(item));
  CopiedObjects copy = CopyObjects(objects);
  if (copy.stored.kind == 0) return false;
  const std::string bytes = WriteStoredObjects(copy.stored);
  auto* both = new wxDataObjectComposite;
  auto* stored = new wxCustomDataObject(ObjectsFormat());
  stored->SetData(bytes.size(), bytes.data());
  both->Add(stored, true);
  both->Add(new wxTextDataObject(ToWx(copy.text)));
  // (Open while another clipboard call waits for its answer would fail with an assertion.)
  if (wxTheClipboard->IsOpened()) {
    delete both;
    return false;
  }
  const wxClipboardLocker open;
  if (!open) {
    delete both;
    return false;
  }
  return wxTheClipboard->SetData(both);
}

namespace {
// What the clipboard held the last time it was read.
std::string g_lastClipboardObjects;

// The clipboard's stored objects; empty when it holds none. Asking the clipboard runs a nested
// event loop until the answer comes, and the update of the commands' states may run in it (an
// idle time, a menu showing): such a call, made while the clipboard is open, answers what the
// clipboard held last time instead of opening it again. So does a call with `ask` false.
std::string ClipboardObjects(bool ask = true) {
  if (!ask || wxTheClipboard->IsOpened()) return g_lastClipboardObjects;
  std::string bytes;
  {
    const wxClipboardLocker open;
    if (!open) return g_lastClipboardObjects;
    if (wxTheClipboard->IsSupported(ObjectsFormat())) {
      wxCustomDataObject data(ObjectsFormat());
      if (wxTheClipboard->GetData(data))
        bytes.assign(static_cast<const char*>(data.GetData()), data.GetSize());
    }
  }
  g_lastClipboardObjects = bytes;
  return bytes;
}
}  // namespace

bool CEDITreeView::CanPaste() const {
  if (!doc_) return false;
  // While the context menu maps, a nested loop would run with the menu half shown: keys
  // typed then are lost, and the toolkit may fail to give the menu the keyboard at all. The
  // menu's states were set from a fresh answer just before it was shown.
  const std::int32_t kind = PeekStoredKind(ClipboardObjects(!menu_up_));
  if (kind == kStoredEnvelopes) return true;
  const int container = ContainerKindOf(kind);
  return container != 0 && GetPasteTarget(container).IsOk();
}

wxTreeItemId CEDITreeView::GetPasteTarget(int containerKind) const {
  const CEDINodeKind want = containerKind == 'E' ? CEDINodeKind::Interchange : CEDINodeKind::Group;
  std::vector<wxTreeItemId> marked = GetMarkedItems();
  if (const wxTreeItemId hot = DropHighlight(); hot.IsOk() && !IsSelected(hot)) marked.push_back(hot);
  wxTreeItemId result;
  for (const wxTreeItemId& item : marked) {
    const CEDIParseObject* o = GetItemObject(item);
    if (!o) continue;
    wxTreeItemId candidate;
    const CEDINodeKind kind = o->GetKind();
    if (kind == want) {
      candidate = item;
    } else if (kind == CEDINodeKind::Transaction) {
      candidate = want == CEDINodeKind::Group ? GetItemParent(item) : GetItemParent(GetItemParent(item));
    } else if (kind == CEDINodeKind::Group && want == CEDINodeKind::Interchange) {
      candidate = GetItemParent(item);
    } else if (kind == CEDINodeKind::Interchange && want == CEDINodeKind::Group) {
      // An interchange with exactly one group names that group.
      wxTreeItemIdValue cookie;
      const wxTreeItemId first = GetFirstChild(item, cookie);
      if (first.IsOk() && !GetNextSibling(first).IsOk()) candidate = first;
      else continue;
    } else {
      continue;
    }
    const CEDIParseObject* c = GetItemObject(candidate);
    if (!c || c->GetKind() != want) return wxTreeItemId();
    if (!result.IsOk()) result = candidate;
    else if (result != candidate) return wxTreeItemId();
  }
  return result;
}

void CEDITreeView::MarkObjects(const std::vector<CEDIParseObject*>& objects) {
  WithoutSelectionEvents([&] {
    UnselectAll();
    wxTreeItemId first;
    for (CEDIParseObject* o : objects) {
      const wxTreeItemId item = FindObjectItem(o);
      if (!item.IsOk()) continue;
      if (!first.IsOk()) first = item;
      SelectItem(item, true);
    }
    if (first.IsOk()) {
      SetFocusedItem(first);
      EnsureVisible(first);
    }
  });
}

int CEDITreeView::PasteFromClipboard() {
  if (!doc_) return 0;
  StoredObjects objects;
  if (!ReadStoredObjects(ClipboardObjects(), objects)) return 0;
  if (!doc_->GetFile()) doc_->SetFile(std::make_unique<CEDIFile>());
  CEDIParseObject* target = nullptr;
  if (const int container = ContainerKindOf(objects.kind)) target = GetItemObject(GetPasteTarget(container));
  const PasteOutcome outcome = PasteObjects(DictionariesOf(doc_), objects, *doc_->GetFile(), target, doc_->GetPlaceOnOpen());
  Tell(outcome.message);
  if (outcome.rebuilt.empty()) return 0;
  StructureChanged(outcome.rebuilt);
  return static_cast<int>(outcome.rebuilt.size());
}

// ---- drag and drop ------------------------------------------------------------------------------

void CEDITreeView::SetDropHighlight(const wxTreeItemId& item) {
  if (drop_highlight_.IsOk() && drop_highlight_ != item) SetItemDropHighlight(drop_highlight_, false);
  drop_highlight_ = item;
  if (item.IsOk()) SetItemDropHighlight(item, true);
}

int CEDITreeView::DragKindOf(const wxTreeItemId& item) const {
  if (!item.IsOk()) return 0;
  switch (GetItemImage(item)) {
    case 0: case 3: return 1;
    case 1: case 4: return 2;
    case 2: case 5: return 3;
    default: return 0;
  }
}

void CEDITreeView::OnBeginDrag(wxTreeEvent& event) {
  // The item pressed, which a held press has not made the control's current item.
  const wxTreeItemId item = press_item_.IsOk() ? press_item_ : event.GetItem();
  const bool copyKeys = press_copies_;
  press_item_ = held_click_ = wxTreeItemId();
  const int kind = DragKindOf(item);
  if (!item.IsOk() || !IsSelected(item) || !kind || FreeFormEditing()) return;
  CTreeDragRecord record;
  record.kind = kind;
  record.object = GetItemObject(item);
  record.source = this;
  record.item = item;
  // A plain drag moves; Ctrl or Shift down at the press or as it begins makes it a copy.
  const wxMouseState state = wxGetMouseState();
  record.copy = copyKeys || state.ControlDown() || state.ShiftDown() ? 1 : 0;
  wxCustomDataObject data(DropObjectFormat());
  data.SetData(sizeof record, &record);
  CEDIObjectDropTarget::s_dragging = record;
  wxDropSource source(data, this);
  source.DoDragDrop(wxDrag_AllowMove);
  CEDIObjectDropTarget::s_dragging = CTreeDragRecord();
}

TreeDropEffect CEDITreeView::DragOver(const CTreeDragRecord& record, const wxPoint& at, bool copyKey) {
  int flags = 0;
  const wxTreeItemId item = HitTest(at, flags);
  const bool onItem = item.IsOk() && (flags & (wxTREE_HITTEST_ONITEMICON | wxTREE_HITTEST_ONITEMLABEL |
                                               wxTREE_HITTEST_ONITEMSTATEICON));
  const bool same = record.source == this;
  // Neither document may change while its text is edited free-form.
  if (FreeFormEditing() || (record.source && record.source->FreeFormEditing())) {
    SetDropHighlight(wxTreeItemId());
    return TreeDropEffect::None;
  }
  SetDropHighlight(onItem ? item : wxTreeItemId());
  if (!onItem) return same ? (copyKey ? TreeDropEffect::Copy : TreeDropEffect::Move) : TreeDropEffect::None;
  const int over = DragKindOf(item);
  const bool fits = record.kind == over || (record.kind == 2 && over == 1) || (record.kind == 3 && over == 2);
  if (!fits) return TreeDropEffect::None;
  if (!same) return TreeDropEffect::Copy;
  return copyKey ? TreeDropEffect::Copy : TreeDropEffect::Move;
}

bool CEDITreeView::Drop(const CTreeDragRecord& record, const wxPoint& at, bool copyKey) {
  if (!record.source) return false;
  // Both models are bound whole before objects move between them.
  if (doc_) doc_->FinishBinding();
  if (record.source->doc_) record.source->doc_->FinishBinding();
  const TreeDropEffect effect = DragOver(record, at, copyKey);
  int flags = 0;
  const wxTreeItemId item = HitTest(at, flags);
  bool done = false;
  if (effect != TreeDropEffect::None) {
    if (record.source == this) {
      done = DropSelectedOn(DropHighlight(), effect == TreeDropEffect::Move);
    } else if (DropHighlight().IsOk()) {
      // Across documents the objects travel as a copy through the clipboard.
      done = record.source->CopySelected() && PasteFromClipboard() > 0;
    }
  }
  SetDropHighlight(wxTreeItemId());
  (void)item;
  return done;
}

TreeDropEffect CEDITreeView::DragOverDocument(const CTreeDragRecord& record) const {
  if (record.kind != 1 || !record.source || record.source == this || !doc_ || !record.source->doc_)
    return TreeDropEffect::None;
  if (record.source->doc_ == doc_) return TreeDropEffect::None;
  const CEDIFile* from = record.source->doc_->GetFile();
  const CEDIFile* to = doc_->GetFile();
  const CEDIEnv* fromEnv = from ? from->GetFirstEnvelope() : nullptr;
  const CEDIEnv* toEnv = to ? to->GetFirstEnvelope() : nullptr;
  if (!fromEnv || !toEnv || fromEnv->GetStandard() != toEnv->GetStandard()) return TreeDropEffect::None;
  return TreeDropEffect::Copy;
}

bool CEDITreeView::DropOnDocument(const CTreeDragRecord& record) {
  if (DragOverDocument(record) != TreeDropEffect::Copy) return false;
  // Both models are bound whole before objects go between them.
  doc_->FinishBinding();
  record.source->doc_->FinishBinding();
  // Across documents the interchange travels as a copy through the clipboard, to the end.
  return record.source->CopySelected() && PasteFromClipboard() > 0;
}

bool CEDITreeView::DropSelectedOn(const wxTreeItemId& target, bool move) {
  if (!doc_ || !doc_->GetFile()) return false;
  doc_->FinishBinding();
  CEDIParseObject* targetObject = GetItemObject(target);
  std::vector<CEDIParseObject*> sources;
  for (wxTreeItemId i = FirstShownItem(); i.IsOk(); i = NextShownItem(i))
    if (IsSelected(i))
      if (CEDIParseObject* o = GetItemObject(i); o && o != targetObject) sources.push_back(o);
  // The tree lets go of its items before objects move; an object inside one moved before it
  // went with it and is skipped.
  UnselectAll();
  SetActiveNode(nullptr);
  doc_->UpdateAllViews(nullptr, UpdateHint::kHintClear, nullptr);
  std::unordered_set<const CEDIParseObject*> moved;
  std::vector<CEDIParseObject*> placed;
  for (CEDIParseObject* o : sources) {
    bool inside = false;
    for (const CEDIParseObject* p = o->GetParent(); p && !inside; p = p->GetParent()) inside = moved.count(p) > 0;
    if (inside) continue;
    if (move) moved.insert(o);
    CEDIParseObject* copy = nullptr;
    if (MoveOrCopyObject(DictionariesOf(doc_), *doc_->GetFile(), move, *o, targetObject, doc_->GetPlaceOnOpen(), &copy)) placed.push_back(copy);
  }
  const bool changed = !placed.empty();
  // The moved or copied objects are the ones marked afterwards.
  if (changed) StructureChanged(placed);
  else
    doc_->UpdateAllViews(nullptr, UpdateHint::kHintRebuild, nullptr);
  return changed;
}

}  // namespace tarn::ui
