#include "app/ui/about_box.h"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <memory>

#include <wx/app.h>
#include <wx/apptrait.h>
#include <wx/button.h>
#include <wx/evtloop.h>
#include <wx/dcbuffer.h>
#include <wx/dcmemory.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "tarnix_paths.h"
#include "document/app_info.h"
#include "document/doc_texts.h"
#include "app/ui/commands.h"
#include "common/version.h"

namespace tarn::ui {

namespace {

constexpr int kSplashMs = 750;
constexpr char kProductSubtitle[] = "EDI workbench";

wxFont SubtitleFont() { return wxFont(wxFontInfo(10).Family(wxFONTFAMILY_SWISS)); }
bool g_splash_allowed = false;
CSplashWnd* g_splash = nullptr;

// The shipped dictionaries: installed, else those of the source tree the program was built from.
std::string ShippedDictionaryFolder() {
  for (const std::string& folder : {std::string(TARNIX_DATA_INSTALL_DIR) + "/dictionaries",
                                    std::string(TARNIX_SOURCE_DIR) + "/data/dictionaries"}) {
    std::error_code ec;
    if (std::filesystem::is_directory(folder, ec)) return folder;
  }
  return {};
}

}  // namespace

wxBitmap MakeProductPicture(const wxSize& size) {
  wxBitmap bitmap(size);
  wxMemoryDC dc(bitmap);
  dc.GradientFillLinear(wxRect(size), wxColour(0x1F, 0x3A, 0x5F), wxColour(0x5B, 0x8D, 0xB8),
                        wxEAST);
  dc.SetTextForeground(*wxWHITE);
  dc.SetFont(wxFont(wxFontInfo(22).Family(wxFONTFAMILY_SWISS).Bold()));
  dc.DrawText(kAppTitle, 24, 28);
  dc.SetFont(SubtitleFont());
  const wxRect subtitle = ProductSubtitleRect(size);
  dc.DrawText(kProductSubtitle, subtitle.GetPosition());
  // A band of segment-like marks below the subtitle (never across it).
  dc.SetPen(wxPen(ProductMarkColour()));
  const int band = std::min(subtitle.GetBottom() + 8, size.y - 16);
  for (int x = 12, i = 0; x < size.x - 12; x += 18, ++i) dc.DrawLine(x, band + (i % 3) * 5, x + 10, band + (i % 3) * 5);
  dc.SelectObject(wxNullBitmap);
  return bitmap;
}

wxColour ProductMarkColour() { return wxColour(0x8F, 0xB5, 0xD6); }

wxRect ProductSubtitleRect(const wxSize&) {
  wxMemoryDC measure;
  measure.SetFont(SubtitleFont());
  return wxRect(wxPoint(26, 70), measure.GetTextExtent(kProductSubtitle));
}

// ---- splash ---------------------------------------------------------------------------------

void CSplashWnd::EnableSplashScreen(bool allow) { g_splash_allowed = allow; }
CSplashWnd* CSplashWnd::GetShown() { return g_splash; }

CSplashWnd* CSplashWnd::ShowSplashScreen(wxWindow* parent) {
  if (!g_splash_allowed || g_splash) return nullptr;
  g_splash = new CSplashWnd(parent);
  g_splash->Show();
  g_splash->Update();
  return g_splash;
}

void CSplashWnd::HoldSplashScreen(int ms) {
  if (!g_splash) return;
  // Before the program's event loop runs there is no loop to draw through: a temporary one.
  std::unique_ptr<wxEventLoopBase> temporary;
  wxEventLoopBase* loop = wxEventLoopBase::GetActive();
  if (!loop && wxTheApp && wxTheApp->GetTraits()) {
    temporary.reset(wxTheApp->GetTraits()->CreateEventLoop());
    loop = temporary.get();
  }
  wxEventLoopActivator activate(loop);
  // Its timer waits too: it takes the splash away once the program's event loop runs.
  g_splash->timer_.Stop();
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  while (g_splash && std::chrono::steady_clock::now() < until) {
    // Drawing only: the user's input waits for the event loop.
    if (loop) loop->YieldFor(wxEVT_CATEGORY_UI);
    wxMilliSleep(15);
  }
  if (g_splash) g_splash->timer_.StartOnce(1);
}

void CSplashWnd::HideSplashScreen() {
  if (!g_splash) return;
  CSplashWnd* splash = g_splash;
  g_splash = nullptr;
  wxWindow* owner = splash->GetParent();
  splash->timer_.Stop();
  splash->Destroy();
  if (owner) owner->Update();
}

CSplashWnd::CSplashWnd(wxWindow* parent)
    : wxFrame(parent, wxID_ANY, wxString(), wxDefaultPosition, wxSize(420, 240),
              wxFRAME_NO_TASKBAR | wxBORDER_NONE | wxSTAY_ON_TOP),
      picture_(MakeProductPicture(wxSize(420, 240))),
      timer_(this) {
  SetBackgroundStyle(wxBG_STYLE_PAINT);
  // Made at the picture's size (it has no border): sizing it again before it is shown leaves
  // the toolkit's first drawing at one pixel, and the picture never shows.
  CentreOnScreen();
  Bind(wxEVT_PAINT, &CSplashWnd::OnPaint, this);
  Bind(wxEVT_TIMER, [](wxTimerEvent&) { HideSplashScreen(); });
  timer_.StartOnce(kSplashMs);
}

CSplashWnd::~CSplashWnd() {
  if (g_splash == this) g_splash = nullptr;
}

void CSplashWnd::OnPaint(wxPaintEvent&) {
  wxPaintDC dc(this);
  dc.DrawBitmap(picture_, 0, 0);
}

// ---- about ----------------------------------------------------------------------------------

CAboutDlg::CAboutDlg(wxWindow* parent)
    : wxDialog(parent, wxID_ANY, doctext::kAboutTitle),
      picture_(MakeProductPicture(wxSize(460, 130))),
      version_(VersionLine(VersionText())) {
  for (const auto& line : DataLicences(ShippedDictionaryFolder()))
    licences_ += (licences_.empty() ? "" : "\n") + line;

  auto* top = new wxBoxSizer(wxVERTICAL);
  top->AddSpacer(picture_.GetHeight());
  top->Add(new wxStaticText(this, 1113, wxString::FromUTF8(version_)), 0, wxALL, 10);
  top->Add(new wxStaticText(this, 1115, wxString::FromUTF8(GetProgramLicence())), 0, wxLEFT | wxRIGHT | wxBOTTOM, 10);
  top->Add(new wxStaticText(this, 1114, doctext::kDataLicences), 0, wxLEFT | wxRIGHT, 10);
  auto* text = new wxTextCtrl(this, wxID_ANY, wxString::FromUTF8(licences_), wxDefaultPosition,
                              wxSize(440, 90), wxTE_MULTILINE | wxTE_READONLY);
  top->Add(text, 1, wxALL | wxEXPAND, 10);
  auto* ok = new wxButton(this, wxID_OK, "OK");
  ok->SetDefault();
  top->Add(ok, 0, wxALIGN_RIGHT | wxRIGHT | wxBOTTOM, 20);
  SetSizer(top);
  SetMinClientSize(wxSize(picture_.GetWidth(), -1));
  Fit();
  CentreOnParent();
  // The keys start in the licences' text (to scroll or copy it), not on the button.
  text->SetFocus();
  Bind(wxEVT_PAINT, &CAboutDlg::OnPaint, this);
}

const char* CAboutDlg::GetProgramLicence() { return doctext::kProgramLicence; }

void CAboutDlg::OnPaint(wxPaintEvent&) {
  wxPaintDC dc(this);
  dc.DrawBitmap(picture_, (GetClientSize().x - picture_.GetWidth()) / 2, 0);
}

}  // namespace tarn::ui
