#pragma once
// Texts of the rendering subsystem, as users know them (spelling included).
namespace tarn::render_text {

inline constexpr char kTemplateNotFound[] = "Tarnwell is unable to render the html.\nFile not found %s.";
inline constexpr char kTxnNotInDictionary[] =
    "Transaction set '%s' does not exist in dictionary '%s'. Transaction could not be rendered.";
inline constexpr char kUnknownSegment[] = "[Unknown Segment '%s']";
inline constexpr char kUnknownElement[] = "[Unknown (%s%02d)]";
inline constexpr char kStaleObject[] = "object used after the event that passed it";
inline constexpr char kRetrievingPartnerInfo[] =
    "Retrieving trading partner rendering information from Corvane (To disable this option, go to "
    "TOOLS->SETTINGS).";
inline constexpr char kPartnerConnectFailed[] = "Failed to establish a connection to Corvane.";
inline constexpr char kReady[] = "Ready";
inline constexpr char kTradingPartnerTitle[] = "Trading Partner";

// The text view's note of the line breaks: the terminator as itself, or its code.
inline constexpr char kBreakPrintable[] = "%c\n";
inline constexpr char kBreakCode[] = "<0x%2.2x>\n";
// The hex dump: the byte count, and the offset of each line.
inline constexpr char kHexByteCount[] = "%ld bytes\n";
inline constexpr char kHexOffset[] = "%6d: ";

}  // namespace tarn::render_text
