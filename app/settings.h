#pragma once
// The program's settings under "View", "Application" and "EDI": one accessor per value, its
// registry key beside it and its default inside, so that a value read in several places is
// read alike everywhere. A new setting gets its accessor here (send_settings.h keeps the mail
// settings of File > Send the same way).
#include <string>

namespace tarn {

struct ViewSettings {
  static constexpr const char* kSection = "View";
  // "DefaultView": the view beside the tree, a ViewMode (kViewHtml unless set). Callers check
  // the range: a stored number outside it falls back to kViewHtml.
  static constexpr const char* kDefaultView = "DefaultView";
  static int DefaultView();
  // "Style": the row style of the tree and lists (0 unless set).
  static constexpr const char* kStyle = "Style";
  static int Style();
  static void SetStyle(int style);
  // "DefaultLevel": the level the tree opens to (0 unless set).
  static constexpr const char* kDefaultLevel = "DefaultLevel";
  static int DefaultLevel();
  // "DefaultLayout": 1 puts the tree on the right (0 unless set).
  static constexpr const char* kDefaultLayout = "DefaultLayout";
  static int DefaultLayout();
  // "PromptLargeHTML": ask before showing a large file in the HTML view (on unless set).
  static constexpr const char* kPromptLargeHtml = "PromptLargeHTML";
  static bool PromptLargeHtml();
  // "TextViewLineBreaks": the text view breaks its lines after every segment terminator (off
  // unless set).
  static constexpr const char* kTextViewLineBreaks = "TextViewLineBreaks";
  static bool TextViewLineBreaks();
  // "AutoExpandHTML": the HTML view opens with every segment expanded (0 unless set).
  static constexpr const char* kAutoExpandHtml = "AutoExpandHTML";
  static int AutoExpandHtml();
};

struct ApplicationSettings {
  static constexpr const char* kSection = "Application";
  // "TreeWidth": the tree pane's width in pixels; -1 (unless set) for the default width.
  static constexpr const char* kTreeWidth = "TreeWidth";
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
  static void WriteFramePlacement(const FramePlacement& placement);
};

struct EdiSettings {
  static constexpr const char* kSection = "EDI";
  // "VerifyCodes": the dictionary manager checks coded values (1 unless set).
  static constexpr const char* kVerifyCodes = "VerifyCodes";
  static int VerifyCodes();
  // "VerifyOnSend": ask before sending a file with errors (on unless set).
  static constexpr const char* kVerifyOnSend = "VerifyOnSend";
  static bool VerifyOnSend();
  // "OpenMultipleInstances": a second start opens its own window (off unless set).
  static constexpr const char* kOpenMultipleInstances = "OpenMultipleInstances";
  static bool OpenMultipleInstances();
  // "EnableWelcome": show the welcome page (1 unless set).
  static constexpr const char* kEnableWelcome = "EnableWelcome";
  static int EnableWelcome();
  // "DisableSplash": no splash window at start (off unless set).
  static constexpr const char* kDisableSplash = "DisableSplash";
  static bool DisableSplash();
  // "DefaultDir": the folder the first Open or Save As dialog of a run starts in (empty: none).
  static constexpr const char* kDefaultDir = "DefaultDir";
  static std::string DefaultDir();
  // The default delimiters of each standard, byte values: "X12Segment", "X12Element",
  // "X12SubElement", "X12Repeat", "UNSegment", "UNElement", "UNSubElement", "UNRelease",
  // "UNRepeat", "UNDecimal", "HL7Segment", "HL7Element", "HL7SubElement", "HL7SubSubElement",
  // "HL7Repeat", "HL7Release"; the caller names the default that goes with the key.
  static int Delimiter(const char* key, int defaultValue);
};

// The business-validation service's settings (the service's address is read at start-up, see
// CVeltraApp). The password is kept only in its scrambled form, in the user's settings file,
// which only the user can read.
struct ValidationSettings {
  static constexpr const char* kSection = "Validation";
  // "EULA": 1 once the service agreement was accepted (0 unless set).
  static constexpr const char* kEula = "EULA";
  static bool EulaAccepted();
  static void SetEulaAccepted();
  // "User": the service user name (empty unless set).
  static constexpr const char* kUser = "User";
  static std::string User();
  // "Pass": the password, stored scrambled ("::S1:..."); a stored value without the marker is
  // a plain password. Password() gives the plain password (empty when unreadable).
  static constexpr const char* kPass = "Pass";
  static std::string Password();
  // Stores the user name and the password in its scrambled form.
  static void StoreLogin(const std::string& user, const std::string& password);
  // "Level": 0 "Business", 1 "Dictionary", other "Dictionary_Business" (2 unless set).
  static constexpr const char* kLevel = "Level";
  static int Level();
};

}  // namespace tarn
