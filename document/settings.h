#pragma once
// The program's settings under "View", "Application", "EDI" and "Validation": one accessor per
// value, each reading its row of the settings table (common/settings_table.h), which holds its
// key and its default, so that a value read in several places is read alike everywhere. A new
// setting gets its row there and its accessor here (send_settings.h keeps the mail settings of
// File > Send the same way).
#include <string>

namespace tarn {

struct ViewSettings {
  // "DefaultView": the view beside the tree, a ViewMode (kViewHtml unless set). Callers check
  // the range: a stored number outside it falls back to kViewHtml.
  static int DefaultView();
  // "Style": the row style of the tree and lists (0 unless set).
  static int Style();
  static void SetStyle(int style);
  // "DefaultLevel": the level the tree opens to (0 unless set).
  static int DefaultLevel();
  // "DefaultLayout": 1 puts the tree on the right (0 unless set).
  static int DefaultLayout();
  // "PromptLargeHTML": ask before showing a large file in the HTML view (on unless set).
  static bool PromptLargeHtml();
  // "TextViewLineBreaks": the text view breaks its lines after every segment terminator (off
  // unless set).
  static bool TextViewLineBreaks();
  // "AutoExpandHTML": the HTML view opens with every segment expanded (0 unless set).
  static int AutoExpandHtml();
};

struct ApplicationSettings {
  // "TreeWidth": the tree pane's width in pixels; -1 (unless set) for the default width.
  static int TreeWidth();
  static void SetTreeWidth(int width);
  // The main window's placement: "FrameTop", "FrameBottom", "FrameLeft", "FrameRight" (0 unless
  // set; a top below 1 means none is stored) and "FrameShowCmd" (1 normal, 2 minimised, 3
  // maximised; 1 unless set). Writing also stores the fixed values the placement record has
  // always carried ("FrameMinX" to "FrameFlags").
  struct FramePlacement {
    int top = 0, bottom = 0, left = 0, right = 0, showCmd = 1;
  };
  static FramePlacement ReadFramePlacement();
  // "ServerFetchSeconds": the longest one fetch from the EDI server may take, its retry
  // included (300 unless set); "ServerStallSeconds": a transfer without a byte for this long
  // has stalled (60 unless set). Values below 1 read as 1.
  static long ServerFetchSeconds();
  static long ServerStallSeconds();
  static void WriteFramePlacement(const FramePlacement& placement);
};

struct EdiSettings {
  // "VerifyCodes": the dictionary manager checks coded values (1 unless set).
  static int VerifyCodes();
  // "VerifyOnSend": ask before sending a file with errors (on unless set).
  static bool VerifyOnSend();
  // "OpenMultipleInstances": a second start opens its own window (off unless set).
  static bool OpenMultipleInstances();
  // "EnableWelcome": show the welcome page (1 unless set).
  static int EnableWelcome();
  // "DisableSplash": no splash window at start (off unless set).
  static bool DisableSplash();
  // "DefaultDir": the folder the first Open or Save As dialog of a run starts in (empty: none).
  static std::string DefaultDir();
  // "UnknownPartnerPrompting": offer to add unknown partners (off unless set).
  static bool UnknownPartnerPrompting();
  // "DefaultStandard": the standard of new EDI (1 X12 unless set).
  static int DefaultStandard();
  // "DefaultVersion": the release of new EDI of `standard`; unset, that standard's default
  // release ("004010", "D.00A" or "1998"). A stored empty text stays empty.
  static std::string DefaultVersion(int standard);
};

// The business-validation service's settings (the service's address is read at start-up, see
// CVeltraApp). The password is kept only in its scrambled form, in the user's settings file,
// which only the user can read.
struct ValidationSettings {
  // "EULA": 1 once the service agreement was accepted (0 unless set).
  static bool EulaAccepted();
  static void SetEulaAccepted();
  // "User": the service user name (empty unless set).
  static std::string User();
  // "Pass": the password, stored scrambled ("::S1:..."); a stored value without the marker is
  // a plain password. Password() gives the plain password (empty when unreadable).
  static std::string Password();
  // The password as stored (scrambled, or plain when stored without the marker).
  static std::string StoredPassword();
  // Stores the user name and the password in its scrambled form.
  static void StoreLogin(const std::string& user, const std::string& password);
  // "Level": 0 "Business", 1 "Dictionary", other "Dictionary_Business" (2 unless set).
  static int Level();
  // The service's address: "Server" and "Path" (empty unless set), "Port" (443 unless set) and
  // the SSL flag, "Server" read as a number (a stored text reads as 1: SSL on).
  static std::string Server();
  static std::string Path();
  static int Port();
  static bool Ssl();
};

}  // namespace tarn
