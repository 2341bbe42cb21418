/*
 * Paints a family of small wxWidgets controls by hand and turns mouse, key and timer events into
 * ordinary control events, so a dialog handles them like native ones. The painted check box,
 * button and label ask ThemeColour for their colours each time they paint, which ties them to one
 * palette pointer shared by the whole program. Input takes one path: a handler changes the state,
 * asks for a repaint, then sends a command event. The tooltip is a two-phase machine on a single
 * repeating timer, waiting to show and then waiting to hide, and it needs an owner window before
 * it can draw.
 */
#include "common/ui/small_controls.h"

#include <ctime>

#include <wx/dcbuffer.h>
#include <wx/dcclient.h>
#include <wx/settings.h>
#include <wx/time.h>

#include "common/app_globals.h"

namespace tarn {

// Call this after the controls and their validators exist, since the transfer runs at once.
void ShowValuesFromTheStart(wxWindow* dialog) {
  dialog->TransferDataToWindow();
  // The handler does not skip the event, so wxWidgets' default handler, which would transfer the
  // values again and overwrite what the controls hold, does not run. The default's other job, the
  // recursive UI update, is therefore done here.
  dialog->Bind(wxEVT_INIT_DIALOG, [dialog](wxInitDialogEvent&) { dialog->UpdateWindowUI(wxUPDATE_UI_RECURSE); });
}

// ---- colours --------------------------------------------------------------------------------

namespace {
const CThemePalette* g_activePalette = nullptr;
}  // namespace

// Only the pointer changes and nothing is repainted, so controls already on screen keep their old
// colours until their next paint. The palette must outlive its time as the active one.
void SetActiveThemePalette(const CThemePalette* palette) { g_activePalette = palette; }
const CThemePalette* GetActiveThemePalette() { return g_activePalette; }

wxColour ThemeColour(int id) {
  if (g_activePalette) {
    // Red sits in the lowest byte: 0xA2E7FF gives red 0xFF, green 0xE7 and blue 0xA2.
    const std::uint32_t c = g_activePalette->Colour(id);
    return wxColour(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF);
  }
  // Without a palette both text ids share the default branch, so an id not listed here also gets
  // the system's button text colour instead of failing.
  switch (id) {
    case kThemeHotFill: return wxColour(0xFF, 0xE7, 0xA2);
    case kThemeFill: return wxSystemSettings::GetColour(wxSYS_COLOUR_BTNFACE);
    case kThemeLight: return wxSystemSettings::GetColour(wxSYS_COLOUR_3DLIGHT);
    case kThemeText:
    case kThemeHotText:
    default: return wxSystemSettings::GetColour(wxSYS_COLOUR_BTNTEXT);
  }
}

wxColour LightenedHalf(const wxColour& c) {
  return wxColour(LightenHalf(c.Red()), LightenHalf(c.Green()), LightenHalf(c.Blue()));
}

wxColour HotBorder(const wxColour& c) {
  return wxColour(HotBorderChannel(c.Red()), HotBorderChannel(c.Green()),
                  HotBorderChannel(c.Blue()));
}

namespace {
// Colours given as 0xBBGGRR values.
wxColour Bgr(unsigned long v) { return wxColour(v & 0xFF, (v >> 8) & 0xFF, (v >> 16) & 0xFF); }
}  // namespace

// ---- hover ----------------------------------------------------------------------------------

COurHotControl::COurHotControl(wxWindow* parent, wxWindowID id, const wxString& label,
                               const wxPoint& pos, const wxSize& size)
    : wxControl(parent, id, pos, size, wxBORDER_NONE | wxFULL_REPAINT_ON_RESIZE) {
  SetLabel(label);
  // wxAutoBufferedPaintDC requires this style. The background is then not erased separately, so
  // each paint handler has to cover the whole client area itself.
  SetBackgroundStyle(wxBG_STYLE_PAINT);
  Bind(wxEVT_ENTER_WINDOW, [this](wxMouseEvent& e) { SetHot(true); e.Skip(); });
  Bind(wxEVT_LEAVE_WINDOW, [this](wxMouseEvent& e) { SetHot(false); e.Skip(); });
}

void COurHotControl::SetHot(bool hot) {
  // Leaving early when nothing changed saves a forced repaint on repeated enter or leave events.
  if (hot_ == hot) return;
  hot_ = hot;
  Refresh();
  // Refresh only marks the control as needing a paint; Update carries it out now instead of when
  // the event loop gets to it.
  Update();
}

// ---- check box ------------------------------------------------------------------------------

COurCheckbox::COurCheckbox(wxWindow* parent, wxWindowID id, const wxString& label,
                           const wxPoint& pos, const wxSize& size)
    : COurHotControl(parent, id, label, pos, size) {
  Bind(wxEVT_PAINT, &COurCheckbox::OnPaint, this);
  Bind(wxEVT_LEFT_UP, [this](wxMouseEvent&) { Toggle(); });
  Bind(wxEVT_KEY_DOWN, [this](wxKeyEvent& e) {
    // Space is consumed here. Other keys are skipped so that wxWidgets still sees them, for
    // example Tab for moving between controls.
    if (e.GetKeyCode() == WXK_SPACE) Toggle();
    else e.Skip();
  });
  // Fills in whichever dimension was left at its default from DoGetBestSize. It has to follow the
  // base constructor, which sets the label being measured.
  SetInitialSize(size);
}

// Changes the state silently: only Toggle sends an event, so code can load a value without
// triggering its own handlers.
void COurCheckbox::SetValue(bool checked) {
  if (checked_ == checked) return;
  checked_ = checked;
  Refresh();
}

// The enabled test also covers calls made from code. The state changes before the event goes out,
// so a handler reads the new value from GetValue as well as from the event.
void COurCheckbox::Toggle() {
  if (!IsEnabled()) return;
  SetValue(!checked_);
  wxCommandEvent event(wxEVT_CHECKBOX, GetId());
  event.SetEventObject(this);
  event.SetInt(checked_ ? 1 : 0);
  ProcessWindowEvent(event);
}

wxRect COurCheckbox::GetBoxRect() const {
  return wxRect(0, CheckBoxTop(GetClientSize().y), 13, 13);
}

wxSize COurCheckbox::DoGetBestSize() const {
  const wxSize text = GetTextExtent(GetLabelText());
  // The text begins at x = 16, past the 13-pixel box and a gap of 3, with 4 pixels spare at the
  // end. A label of 50 x 17 gives 70 x 19, and a very low one still gets a height of 15.
  return wxSize(16 + text.x + 4, std::max(15, text.y + 2));
}

void COurCheckbox::OnPaint(wxPaintEvent&) {
  wxAutoBufferedPaintDC dc(this);
  const wxSize client = GetClientSize();
  // Taking the parent's background makes the area around the box and text look transparent.
  dc.SetBackground(wxBrush(GetParent()->GetBackgroundColour()));
  dc.Clear();
  dc.SetFont(GetFont());
  dc.SetTextForeground(IsEnabled() ? ThemeColour(kThemeText)
                                   : wxSystemSettings::GetColour(wxSYS_COLOUR_GRAYTEXT));
  // The clamps keep the rectangle from going negative when the control is narrower than the box
  // column.
  const wxRect textRect(16, 1, std::max(0, client.x - 16), std::max(0, client.y - 1));
  dc.DrawLabel(GetLabelText(), textRect, wxALIGN_LEFT | wxALIGN_CENTER_VERTICAL);

  const wxRect box = GetBoxRect();
  dc.SetPen(wxPen(Bgr(0x80511C)));
  dc.SetBrush(*wxWHITE_BRUSH);
  dc.DrawRectangle(box);
  if (checked_) {
    dc.SetPen(wxPen(Bgr(0x21A121)));
    // The same two-stroke tick is drawn three times, each one pixel lower, to make it three pixels
    // thick. The fixed x values 3, 5 and 10 rely on GetBoxRect placing the box at x = 0.
    for (int i = 0; i < 3; ++i) {
      dc.DrawLine(3, box.y + 6 + i, 5, box.y + 8 + i);
      dc.DrawLine(5, box.y + 8 + i, 10, box.y + 3 + i);
    }
  }
  if (IsHot()) {
    // Two frames inside the square: light on the top and left, darker on the bottom and right.
    const unsigned long light[] = {0xBCE9FE, 0xACE4FE};
    const unsigned long dark[] = {0x36B5F8, 0x7AD0FB};
    for (int n = 0; n < 2; ++n) {
      // Each pass moves in by one pixel. With the box at x = 0 the first frame runs from 1 to 11
      // and the second from 2 to 10, both inside the border at 0 and 12.
      const int l = box.x + 1 + n, t = box.y + 1 + n, r = box.x + 11 - n, b = box.y + 11 - n;
      dc.SetPen(wxPen(Bgr(light[n])));
      dc.DrawLine(l, b, l, t);
      dc.DrawLine(l, t, r, t);
      dc.SetPen(wxPen(Bgr(dark[n])));
      dc.DrawLine(r, t, r, b);
      dc.DrawLine(r, b, l, b);
    }
  }
}

// ---- button ---------------------------------------------------------------------------------

COurButton::COurButton(wxWindow* parent, wxWindowID id, const wxString& label, const wxPoint& pos,
                       const wxSize& size)
    : COurHotControl(parent, id, label, pos, size) {
  Bind(wxEVT_PAINT, &COurButton::OnPaint, this);
  Bind(wxEVT_LEFT_UP, [this](wxMouseEvent&) { Click(); });
  Bind(wxEVT_KEY_DOWN, [this](wxKeyEvent& e) {
    if (e.GetKeyCode() == WXK_SPACE || e.GetKeyCode() == WXK_RETURN) Click();
    else e.Skip();
  });
  SetInitialSize(size);
}

void COurButton::Click() {
  if (!IsEnabled()) return;
  wxCommandEvent event(wxEVT_BUTTON, GetId());
  event.SetEventObject(this);
  ProcessWindowEvent(event);
}

wxSize COurButton::DoGetBestSize() const {
  const wxSize text = GetTextExtent(GetLabelText());
  // At least 75 x 23, growing with the label: text of 40 x 17 gives 75 x 27, because 40 + 16 stays
  // under the minimum width while 17 + 10 exceeds the minimum height.
  return wxSize(std::max(75, text.x + 16), std::max(23, text.y + 10));
}

// Disabled is tested before hot, so a disabled button under the mouse does not light up. Every
// branch writes all three results, so none of the pointers may be null.
void COurButton::GetStateColours(wxColour* text, wxColour* border, wxColour* fill) const {
  if (!IsEnabled()) {
    *text = wxSystemSettings::GetColour(wxSYS_COLOUR_GRAYTEXT);
    *border = wxSystemSettings::GetColour(wxSYS_COLOUR_BTNSHADOW);
    *fill = LightenedHalf(ThemeColour(kThemeFill));
  } else if (IsHot()) {
    *text = ThemeColour(kThemeHotText);
    *fill = ThemeColour(kThemeHotFill);
    *border = HotBorder(*fill);
  } else {
    *text = ThemeColour(kThemeText);
    *border = wxSystemSettings::GetColour(wxSYS_COLOUR_BTNSHADOW);
    *fill = LightenedHalf(ThemeColour(kThemeFill));
  }
}

void COurButton::OnPaint(wxPaintEvent&) {
  wxAutoBufferedPaintDC dc(this);
  wxColour text, border, fill;
  GetStateColours(&text, &border, &fill);
  const wxRect client(GetClientSize());
  dc.SetPen(wxPen(border));
  dc.SetBrush(wxBrush(fill));
  // The filled rectangle covers the whole client area, which is why no Clear is needed before it.
  dc.DrawRectangle(client);
  dc.SetFont(GetFont());
  dc.SetTextForeground(text);
  // The text sits a little low, as on the kit's buttons.
  wxRect r = client;
  // Moving the top down by 4 while the bottom stays put shifts the centre by 2 pixels.
  r.y += 4;
  r.height -= 4;
  dc.DrawLabel(GetLabelText(), r, wxALIGN_CENTER);
}

// ---- label ----------------------------------------------------------------------------------

COurStatic::COurStatic(wxWindow* parent, wxWindowID id, const wxString& label, const wxPoint& pos,
                       const wxSize& size)
    : wxControl(parent, id, pos, size, wxBORDER_NONE | wxFULL_REPAINT_ON_RESIZE) {
  SetLabel(label);
  SetBackgroundStyle(wxBG_STYLE_PAINT);
  Bind(wxEVT_PAINT, &COurStatic::OnPaint, this);
  SetInitialSize(size);
}

// The bare text size with no margin, so a label made with the default size fits its text exactly.
wxSize COurStatic::DoGetBestSize() const { return GetTextExtent(GetLabelText()); }

void COurStatic::OnPaint(wxPaintEvent&) {
  wxAutoBufferedPaintDC dc(this);
  dc.SetBackground(wxBrush(GetParent()->GetBackgroundColour()));
  dc.Clear();
  dc.SetFont(GetFont());
  dc.SetTextForeground(ThemeColour(kThemeText));
  dc.DrawLabel(GetLabelText(), wxRect(GetClientSize()), wxALIGN_LEFT | wxALIGN_CENTER_VERTICAL);
}

// ---- drop-down ------------------------------------------------------------------------------

COurDropDown::COurDropDown(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size, bool readOnly)
    : wxComboBox(parent, id, wxString(), pos, size, 0, nullptr, wxCB_DROPDOWN | (readOnly ? wxCB_READONLY : 0)) {
  SetBackgroundColour(wxSystemSettings::GetColour(wxSYS_COLOUR_WINDOW));
  // Bound only for the list form; in an editable box the characters must reach the text field.
  if (readOnly)
    Bind(wxEVT_CHAR_HOOK, [this](wxKeyEvent& event) {
      const wxChar key = event.GetUnicodeKey();
      // Keys without a character, such as the arrows, report 0 and so fall below 32. These,
      // control characters and Ctrl or Alt combinations are passed on, so navigation and shortcuts
      // keep working.
      if (key < 32 || key == 127 || event.ControlDown() || event.AltDown() || !TypeAhead(key)) event.Skip();
    });
}

bool COurDropDown::TypeAhead(wxChar key) {
  constexpr long long kPrefixPauseMs = 1000;
  const long long now = wxGetLocalTimeMillis().GetValue();
  // The pause is counted from the previous key, not the first, so a long prefix can be typed as
  // long as no gap exceeds 1000 ms.
  if (now - typedAt_ > kPrefixPauseMs) typed_.clear();
  typedAt_ = now;
  // With Alpha, Beta and Bravo in the list, B selects Beta and a quick R makes the prefix BR and
  // selects Bravo. Typing B twice makes BB, which matches nothing; it does not step to the next B
  // entry.
  typed_ += wxString(key).Upper();
  for (unsigned i = 0; i < GetCount(); ++i) {
    if (!GetString(i).Upper().StartsWith(typed_)) continue;
    // When the longer prefix still matches the current entry, no event is sent, so handlers hear
    // only of real changes.
    if (GetSelection() != static_cast<int>(i)) {
      SetSelection(static_cast<int>(i));
      // SetSelection sends no event of its own, so the one a user's pick would cause is built
      // here.
      wxCommandEvent picked(wxEVT_COMBOBOX, GetId());
      picked.SetEventObject(this);
      picked.SetInt(static_cast<int>(i));
      picked.SetString(GetString(i));
      ProcessWindowEvent(picked);
    }
    return true;
  }
  return true;  // a prefix no entry starts with changes nothing
}

wxString COurDropDown::GetSelectedText() const {
  const int sel = GetSelection();
  return sel == wxNOT_FOUND ? GetValue() : GetString(sel);
}

// The comparison is exact, case included, unlike TypeAhead, so texts differing only in case become
// separate entries. No selection event is sent.
void COurDropDown::SelectOrAddString(const wxString& text) {
  int at = wxNOT_FOUND;
  for (unsigned i = 0; i < GetCount(); ++i)
    if (GetString(i) == text) {
      at = static_cast<int>(i);
      break;
    }
  if (at == wxNOT_FOUND) at = Append(text);
  SetSelection(at);
}

// ---- hyperlink ------------------------------------------------------------------------------

bool CHyperLink::Create(const wxString& address, const wxRect& rect, wxWindow* parent,
                        wxWindowID id) {
  // On failure nothing below has run: no font, address or handlers are set.
  if (!wxWindow::Create(parent, id, rect.GetPosition(), rect.GetSize(), wxBORDER_NONE))
    return false;
  font_ = wxFont(wxFontInfo(10).FaceName("Arial").Underlined());
  address_ = address;
  SetLabel(address);
  SetCursor(wxCursor(wxCURSOR_HAND));
  SetBackgroundStyle(wxBG_STYLE_PAINT);
  // Needs the font and address set above. Measuring now gives the click and hover tests a valid
  // text area before the first paint.
  MeasureText();
  Bind(wxEVT_PAINT, &CHyperLink::OnPaint, this);
  Bind(wxEVT_MOTION, &CHyperLink::OnMotion, this);
  Bind(wxEVT_LEFT_DOWN, &CHyperLink::OnLeftDown, this);
  return true;
}

void CHyperLink::MeasureText() {
  wxClientDC dc(this);
  dc.SetFont(font_);
  const wxSize extent = dc.GetTextExtent(address_);
  text_width_ = extent.x;
  text_height_ = extent.y;
}

bool CHyperLink::FollowLink() {
  const std::string address = address_.ToStdString();
  // The test comes before the address is handed to the desktop, so a refused address is never
  // passed on.
  if (!IsOpenableLink(address)) return false;
  return OpenWithDesktop(address, nullptr);
}

// The result says whether the point was on the text, not whether the link opened. The far edges
// are excluded: a text 80 wide takes x from 0 to 79. FollowLink is virtual, so a derived class can
// change what a click does.
bool CHyperLink::ClickAt(const wxPoint& point) {
  if (point.x < 0 || point.y < 0 || point.x >= text_width_ || point.y >= text_height_)
    return false;
  FollowLink();
  return true;
}

void CHyperLink::OnPaint(wxPaintEvent&) {
  wxAutoBufferedPaintDC dc(this);
  dc.SetBackground(wxBrush(transparent_ ? GetParent()->GetBackgroundColour()
                                        : wxSystemSettings::GetColour(wxSYS_COLOUR_WINDOW)));
  dc.Clear();
  dc.SetFont(font_);
  dc.SetTextForeground(*wxBLUE);
  dc.DrawText(address_, 0, 0);
  // Measured again with the DC that drew the text, so the clickable area follows what is on
  // screen.
  const wxSize extent = dc.GetTextExtent(address_);
  text_width_ = extent.x;
  text_height_ = extent.y;
}

void CHyperLink::OnMotion(wxMouseEvent& event) {
  const bool onText = event.GetX() < text_width_ && event.GetY() < text_height_;
  // wxNullCursor gives the window its default cursor back once the mouse moves off the text.
  SetCursor(onText ? wxCursor(wxCURSOR_HAND) : wxNullCursor);
  event.Skip();
}

void CHyperLink::OnLeftDown(wxMouseEvent& event) {
  ClickAt(event.GetPosition());
  event.Skip();
}

// ---- tooltip --------------------------------------------------------------------------------

namespace {
constexpr int kShowDelayMs = 200;
constexpr int kHideDelayMs = 5000;

// The window a tip is drawn in: a borderless child of the owner over the tip's rectangle.
class TipWindow : public wxWindow {
 public:
  // Made hidden and never taking the focus: an owner that holds a child that can take the focus
  // hands its own focus on to it and stops taking the focus itself, and then a click into the
  // owner would leave the keys with whichever window had them before.
  explicit TipWindow(wxWindow* owner) {
    // Hiding before Create makes wxWidgets create the window unshown, so it cannot flash up before
    // Draw has placed it.
    Hide();
    Create(owner, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxBORDER_NONE);
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    Bind(wxEVT_PAINT, &TipWindow::OnPaint, this);
  }
  // Keeps a copy, so a later AddTool for the same control does not alter a tip already on screen.
  void SetTip(const ToolTipInfo& info) { info_ = info; }
  bool AcceptsFocus() const override { return false; }
  bool AcceptsFocusFromKeyboard() const override { return false; }

 private:
  void OnPaint(wxPaintEvent&) {
    wxPaintDC dc(this);
    const wxSize size = GetClientSize();
    dc.SetPen(wxPen(info_.textColour));
    dc.SetBrush(wxBrush(info_.background));
    dc.DrawRectangle(0, 0, size.x, size.y);
    // 7-point, lines 13 pixels apart.
    dc.SetFont(wxFont(wxFontInfo(7).Family(wxFONTFAMILY_SWISS)));
    dc.SetTextForeground(info_.textColour);
    for (size_t i = 0; i < info_.lines.size(); ++i)
      dc.DrawText(wxString::FromUTF8(info_.lines[i]), 8, 2 + static_cast<int>(i) * 13);
  }
  ToolTipInfo info_;
};
}  // namespace

COurToolTip::COurToolTip() : timer_(this) {
  Bind(wxEVT_TIMER, &COurToolTip::OnTimer, this);
}

// Dropping the owner unbinds the destroy handler and removes the tip window, so an owner that
// lives longer does not call into a dead tooltip.
COurToolTip::~COurToolTip() { SetOwner(nullptr); }

// The old owner is released completely before the new one is stored. Registered tips are kept
// across the change.
void COurToolTip::SetOwner(wxWindow* owner) {
  if (owner == owner_) return;
  timer_.Stop();
  if (owner_) {
    owner_->Unbind(wxEVT_DESTROY, &COurToolTip::OnOwnerDestroy, this);
    if (tip_window_) tip_window_->Destroy();
  }
  tip_window_ = nullptr;
  owner_ = owner;
  drawn_ = wxRect();
  // Forgetting the point lets ShowAt accept the same screen position again for the new owner.
  last_point_ = wxPoint(-1, -1);
  if (owner_) owner_->Bind(wxEVT_DESTROY, &COurToolTip::OnOwnerDestroy, this);
}

void COurToolTip::OnOwnerDestroy(wxWindowDestroyEvent& event) {
  event.Skip();
  // Destroy events travel up from child windows, so without this test closing any child would
  // detach the tooltip.
  if (event.GetEventObject() != owner_) return;  // a child of the owner
  timer_.Stop();
  owner_ = nullptr;
  tip_window_ = nullptr;  // destroyed with its parent
  drawn_ = wxRect();
}

namespace {
void FillTip(ToolTipInfo& info, const std::string& text, const wxColour& background,
             const wxColour& textColour) {
  info.background = background;
  info.textColour = textColour;
  info.lines = SplitTipLines(text);
}
}  // namespace

// Registering a control again replaces the text and colours of its entry instead of adding a
// second one.
bool COurToolTip::AddTool(wxWindow* control, const std::string& text, const wxColour& background,
                          const wxColour& textColour) {
  ToolTipInfo* info = nullptr;
  for (auto& t : tips_)
    if (t->control == control) info = t.get();
  if (!info) {
    // Each entry is allocated separately, so pointers returned by FindTool stay valid when the
    // vector grows.
    tips_.push_back(std::make_unique<ToolTipInfo>());
    info = tips_.back().get();
    info->control = control;
    info->controlId = control ? control->GetId() : 0;
  }
  FillTip(*info, text, background, textColour);
  return true;
}

bool COurToolTip::AddTool(int controlId, const std::string& text, const wxColour& background,
                          const wxColour& textColour) {
  ToolTipInfo* info = nullptr;
  for (auto& t : tips_)
    if (t->controlId == controlId) info = t.get();
  if (!info) {
    tips_.push_back(std::make_unique<ToolTipInfo>());
    info = tips_.back().get();
    info->controlId = controlId;
    // The id is resolved once, when first registered. Set the owner and create the child
    // beforehand, or the entry keeps a null control and cannot be found by its window.
    info->control = owner_ ? owner_->FindWindow(controlId) : nullptr;
  }
  FillTip(*info, text, background, textColour);
  return true;
}

const ToolTipInfo* COurToolTip::FindTool(const wxWindow* control) const {
  for (const auto& t : tips_)
    if (t->control == control) return t.get();
  return nullptr;
}

// Each new point restarts the wait, so a tip appears only once the mouse has rested. A repeated
// point returns early and leaves the running wait alone.
void COurToolTip::ShowAt(int screenX, int screenY) {
  if (last_point_ == wxPoint(screenX, screenY)) return;
  Hide();
  last_point_ = wxPoint(screenX, screenY);
  showing_procedure_ = true;
  // The timer repeats: if Tick finds no tool under the point, it looks again every 200 ms until a
  // tip is drawn or the timer is stopped.
  timer_.Start(kShowDelayMs);
}

// An empty drawn_ means no tip is showing, which makes repeated calls harmless. The timer keeps
// running; Cancel is the call that stops it.
void COurToolTip::Hide() {
  if (drawn_.IsEmpty()) return;
  if (tip_window_) tip_window_->Hide();
  if (owner_) {
    owner_->RefreshRect(drawn_);
    owner_->Update();
  }
  drawn_ = wxRect();
}

void COurToolTip::Cancel() {
  timer_.Stop();
  showing_procedure_ = true;
  // Without this reset, a ShowAt at the same place would count as unchanged and start nothing.
  last_point_ = wxPoint(-1, -1);
  Hide();
}

void COurToolTip::ShowFor(wxWindow* control, const wxPoint& screenPoint) {
  const ToolTipInfo* info = FindTool(control);
  if (!info || !owner_) return;
  const wxPoint p = owner_->ScreenToClient(screenPoint);
  // Hidden before the bounds test, so an old tip goes away even when the new point lies outside
  // the owner.
  Hide();
  const wxSize client = owner_->GetClientSize();
  if (p.x < 0 || p.y < 0 || p.x >= client.x || p.y >= client.y) return;
  // The offset places the tip below and to the right of the pointer: client point (50, 40) asks
  // for (60, 61), which PlaceTip takes as its starting point.
  Draw(*info, p.x + 10, p.y + 21);
}

void COurToolTip::Draw(const ToolTipInfo& info, int x, int y) {
  // Must come first, because LongestLine's result is used as an index below. The phase and timer
  // are left as they were.
  if (info.lines.empty()) return;
  // Switches the timer to its hide phase: the next tick, 5 seconds on, removes the tip.
  showing_procedure_ = false;
  timer_.Start(kHideDelayMs);
  wxClientDC dc(owner_);
  dc.SetFont(owner_->GetFont());
  const wxSize extent = dc.GetTextExtent(wxString::FromUTF8(info.lines[LongestLine(info.lines)]));
  const wxSize client = owner_->GetClientSize();
  const TipRect r = PlaceTip(x, y, static_cast<int>(info.lines.size()), extent.x, extent.y,
                             client.x, client.y);
  drawn_ = wxRect(r.left, r.top, r.width, r.height);
  // Made for the first tip and reused afterwards. The owner is its parent and destroys it, so it
  // is not deleted here.
  if (!tip_window_) tip_window_ = new TipWindow(owner_);
  // The cast holds because this method is the only place that stores a non-null window in the
  // field.
  static_cast<TipWindow*>(tip_window_)->SetTip(info);
  tip_window_->SetSize(drawn_);
  tip_window_->Show();
  tip_window_->Raise();
  // Needed when the new tip has the same place and size as the last, since moving and showing
  // alone may not repaint it.
  tip_window_->Refresh();
}

// In the hide phase the last point is kept, so a mouse that stays still does not bring the tip
// back.
void COurToolTip::Tick() {
  if (!showing_procedure_) {
    Hide();
    return;
  }
  if (!owner_) return;
  // The point is kept in screen coordinates and converted at each tick, so it is right even if the
  // owner moved meanwhile.
  const wxPoint p = owner_->ScreenToClient(last_point_);
  // The owner's child under the point; a tip of the owner itself serves where no child is.
  wxWindow* under = nullptr;
  // Only direct children are looked at. The loop runs to the end, so of overlapping children with
  // tips the last in the list wins, and one without a tip does not block another.
  for (wxWindow* child : owner_->GetChildren()) {
    if (child == tip_window_ || !child->IsShown()) continue;
    if (child->GetRect().Contains(p) && FindTool(child)) under = child;
  }
  if (!under && FindTool(owner_) && wxRect(owner_->GetClientSize()).Contains(p)) under = owner_;
  if (!under) return;
  Hide();
  ShowFor(under, last_point_);
}

void COurToolTip::OnTimer(wxTimerEvent&) { Tick(); }

// ---- type-ahead combo -----------------------------------------------------------------------

CComboBoxExIS::CComboBoxExIS(wxWindow* parent, wxWindowID id, const wxPoint& pos,
                             const wxSize& size, long style)
    : wxBitmapComboBox(parent, id, wxString(), pos, size, 0, nullptr, style) {
  Bind(wxEVT_KEY_DOWN, &CComboBoxExIS::OnKeyDown, this);
}

std::vector<std::string> CComboBoxExIS::Items() const {
  std::vector<std::string> items;
  for (unsigned i = 0; i < GetCount(); ++i) items.push_back(GetString(i).ToStdString());
  return items;
}

int CComboBoxExIS::FindPrefix(const wxString& prefix) const {
  // The tarn:: prefix is needed because the member of the same name hides the free function.
  return tarn::FindPrefix(Items(), prefix.ToStdString());
}

bool CComboBoxExIS::HandleKey(int keyCode, std::int64_t now) {
  // The item texts are collected afresh for each key, so the search follows changes to the list. A
  // negative result means no item was chosen, and the selection stays.
  const int hit = type_ahead_.OnKey(keyCode, now, Items());
  if (hit < 0) return false;
  SetSelection(hit);
  return true;
}

void CComboBoxExIS::OnKeyDown(wxKeyEvent& event) {
  HandleKey(event.GetKeyCode(), static_cast<std::int64_t>(std::time(nullptr)));
  event.Skip();  // the control sees the key as well
}

}  // namespace tarn
