#pragma once
// The product picture's two windows: the splash shown while the main window is made (held 2 s,
// once a run) and the About box with the version line and the licences of the shipped data.
#include <string>

#include <wx/bitmap.h>
#include <wx/colour.h>
#include <wx/gdicmn.h>
#include <wx/dialog.h>
#include <wx/frame.h>
#include <wx/timer.h>

namespace tarn::ui {

// The product picture, drawn at `size`.
wxBitmap MakeProductPicture(const wxSize& size);
// Where the picture's subtitle stands, and the colour of the marks drawn beside it.
wxRect ProductSubtitleRect(const wxSize& size);
wxColour ProductMarkColour();

class CSplashWnd : public wxFrame {
 public:
  // Start-up allows the splash before the main window is made and forbids it afterwards.
  static void EnableSplashScreen(bool allow);
  // Shows the splash once, when allowed and none is shown; the shown splash or null.
  static CSplashWnd* ShowSplashScreen(wxWindow* parent);
  static CSplashWnd* GetShown();
  // Hides (destroys) the splash and updates the main window at once.
  static void HideSplashScreen();
  // Keeps the shown splash on the screen for `ms` while the start goes on no further: only
  // drawing is done meanwhile; its timer hides it once the program's event loop runs.
  static void HoldSplashScreen(int ms);

 private:
  explicit CSplashWnd(wxWindow* parent);
  ~CSplashWnd() override;
  void OnPaint(wxPaintEvent& event);

  wxBitmap picture_;
  wxTimer timer_;
};

class CAboutDlg : public wxDialog {
 public:
  explicit CAboutDlg(wxWindow* parent);
  // The version line ("Version: 0.1 (Build 0)"; empty when the version cannot be read).
  const std::string& GetVersionLine() const { return version_; }
  const std::string& GetLicenceText() const { return licences_; }
  // The program's own licence, shown under the version.
  static const char* GetProgramLicence();

 private:
  void OnPaint(wxPaintEvent& event);

  wxBitmap picture_;
  std::string version_;
  std::string licences_;
};

}  // namespace tarn::ui
