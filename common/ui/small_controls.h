#pragma once
// The program's own small controls: an owner-drawn check box and push button with a hover
// highlight, a painted label, a drop-down on the window colour, a hyperlink that opens only
// web and mail addresses, a tooltip that draws its tips inside an owner window, and the
// type-ahead combo box.
#include <memory>
#include <string>
#include <vector>

#include <wx/bmpcbox.h>
#include <wx/combobox.h>
#include <wx/control.h>
#include <wx/timer.h>

#include "common/control_logic.h"

namespace tarn {

struct CThemePalette;

// Theme colours in place of the kit's paint-manager colours.
enum ThemeColourId { kThemeHotFill = 1001, kThemeFill = 1002, kThemeText = 1015,
                     kThemeHotText = 1016, kThemeLight = 1032 };
wxColour ThemeColour(int id);
// The theme the program's own controls are drawn in; null (the start) draws in the system's
// colours. The palette is not owned (the built-in palettes live for the whole run).
void SetActiveThemePalette(const CThemePalette* palette);
const CThemePalette* GetActiveThemePalette();
// Each channel raised half way to white.
wxColour LightenedHalf(const wxColour& c);
// The border of a hot button from its fill.
wxColour HotBorder(const wxColour& c);

// For a dialog whose controls show its values from the moment it is built (its constructor
// calls this last): moves the values in with its TransferDataToWindow now, and opening the
// dialog later keeps what the controls hold then instead of moving the values in again.
void ShowValuesFromTheStart(wxWindow* dialog);

// Hover tracking shared by the check box and the button.
class COurHotControl : public wxControl {
 public:
  bool IsHot() const { return hot_; }
  // The mouse entered (true) or left (false): the control redraws at once.
  void SetHot(bool hot);

 protected:
  COurHotControl(wxWindow* parent, wxWindowID id, const wxString& label, const wxPoint& pos,
                 const wxSize& size);
  bool AcceptsFocus() const override { return true; }

 private:
  bool hot_ = false;
};

class COurCheckbox : public COurHotControl {
 public:
  COurCheckbox(wxWindow* parent, wxWindowID id, const wxString& label,
               const wxPoint& pos = wxDefaultPosition, const wxSize& size = wxDefaultSize);
  bool GetValue() const { return checked_; }
  void SetValue(bool checked);
  // Toggles and sends wxEVT_CHECKBOX, as a click does.
  void Toggle();
  // The 13 x 13 box in client coordinates.
  wxRect GetBoxRect() const;

 protected:
  wxSize DoGetBestSize() const override;

 private:
  void OnPaint(wxPaintEvent& event);
  bool checked_ = false;
};

class COurButton : public COurHotControl {
 public:
  COurButton(wxWindow* parent, wxWindowID id, const wxString& label,
             const wxPoint& pos = wxDefaultPosition, const wxSize& size = wxDefaultSize);
  // Sends wxEVT_BUTTON, as a click does (nothing while disabled).
  void Click();
  // The text, border and fill colours for the current state.
  void GetStateColours(wxColour* text, wxColour* border, wxColour* fill) const;

 protected:
  wxSize DoGetBestSize() const override;

 private:
  void OnPaint(wxPaintEvent& event);
};

// A label without border, its text vertically centred.
class COurStatic : public wxControl {
 public:
  COurStatic(wxWindow* parent, wxWindowID id, const wxString& label,
             const wxPoint& pos = wxDefaultPosition, const wxSize& size = wxDefaultSize);

 protected:
  wxSize DoGetBestSize() const override;

 private:
  void OnPaint(wxPaintEvent& event);
};

// A drop-down combo box painted on the window colour.
class COurDropDown : public wxComboBox {
 public:
  // `readOnly`: a drop-down list whose entries are the only choices.
  COurDropDown(wxWindow* parent, wxWindowID id, const wxPoint& pos = wxDefaultPosition,
               const wxSize& size = wxDefaultSize, bool readOnly = false);
  // The selected item's text, or the typed text when nothing is selected.
  wxString GetSelectedText() const;
  // Selects the item equal to `text`, adding it first when there is none.
  void SelectOrAddString(const wxString& text);
  // A drop-down list picks by typing: the keys typed within a second of each other make a
  // prefix, and the first entry that starts with it (in any case) is selected, as a pick would.
  // Whether the key was taken (a list takes every character).
  bool TypeAhead(wxChar key);

 private:
  wxString typed_;
  long long typedAt_ = 0;  // when the last key of the prefix came (milliseconds)
};

// A link whose text is its address: blue, underlined, 10-point; a click on the text opens
// the address (http, https and mailto only).
class CHyperLink : public wxWindow {
 public:
  CHyperLink() = default;
  bool Create(const wxString& address, const wxRect& rect, wxWindow* parent, wxWindowID id);
  // Opens the address with the desktop's handler; false for any other kind of address.
  virtual bool FollowLink();
  // A click at a client point: the link is followed when the point lies on the text.
  bool ClickAt(const wxPoint& point);
  wxSize GetTextExtent() const { return wxSize(text_width_, text_height_); }
  void SetTransparentBackground(bool transparent) { transparent_ = transparent; }

 private:
  void MeasureText();
  void OnPaint(wxPaintEvent& event);
  void OnMotion(wxMouseEvent& event);
  void OnLeftDown(wxMouseEvent& event);

  wxString address_;
  wxFont font_;
  int text_width_ = 0;
  int text_height_ = 0;
  bool transparent_ = true;
};

// One registered tip: the control it belongs to, its lines and colours.
struct ToolTipInfo {
  int controlId = 0;
  wxWindow* control = nullptr;
  std::vector<std::string> lines;
  wxColour textColour;  // also the frame
  wxColour background;
};

// Tips drawn inside the client area of an owner window: ShowAt starts a 200 ms timer, whose
// tick shows the tip of the owner's child under the point; a drawn tip goes after 5 s.
class COurToolTip : public wxEvtHandler {
 public:
  COurToolTip();
  ~COurToolTip() override;
  void SetOwner(wxWindow* owner);
  wxWindow* GetOwner() const { return owner_; }

  bool AddTool(wxWindow* control, const std::string& text, const wxColour& background,
               const wxColour& textColour);
  bool AddTool(int controlId, const std::string& text, const wxColour& background,
               const wxColour& textColour);
  const ToolTipInfo* FindTool(const wxWindow* control) const;

  // Screen coordinates. An unchanged point does nothing.
  void ShowAt(int screenX, int screenY);
  void Hide();
  // Hides the tip and drops one still waiting for its timer: the owner is busy elsewhere (a
  // key, a press, a dialog), and the next move starts over.
  void Cancel();
  void ShowFor(wxWindow* control, const wxPoint& screenPoint);

  // The tip now drawn, in the owner's client coordinates (empty when none).
  wxRect GetDrawnRect() const { return drawn_; }
  bool IsTimerRunning() const { return timer_.IsRunning(); }
  int GetTimerInterval() const { return timer_.GetInterval(); }
  // One tick of the timer (the show or the hide procedure), callable from tests.
  void Tick();

 private:
  void Draw(const ToolTipInfo& info, int x, int y);
  void OnTimer(wxTimerEvent& event);
  // The owner (and with it the tip window) going away before the tooltip.
  void OnOwnerDestroy(wxWindowDestroyEvent& event);

  std::vector<std::unique_ptr<ToolTipInfo>> tips_;
  wxWindow* owner_ = nullptr;
  wxWindow* tip_window_ = nullptr;
  wxRect drawn_;
  wxPoint last_point_{-1, -1};
  bool showing_procedure_ = true;
  wxTimer timer_;
};

// A combo box with images and type-ahead: letters and digits typed within a second select the
// first item that begins with them.
class CComboBoxExIS : public wxBitmapComboBox {
 public:
  CComboBoxExIS(wxWindow* parent, wxWindowID id, const wxPoint& pos = wxDefaultPosition,
                const wxSize& size = wxDefaultSize, long style = wxCB_READONLY);
  int FindPrefix(const wxString& prefix) const;
  // The key handling with the clock given (seconds); true when an item was selected.
  bool HandleKey(int keyCode, std::int64_t now);
  const std::string& GetTypedPrefix() const { return type_ahead_.Prefix(); }

 private:
  void OnKeyDown(wxKeyEvent& event);
  std::vector<std::string> Items() const;
  TypeAhead type_ahead_;
};

}  // namespace tarn
