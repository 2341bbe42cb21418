#pragma once
// The delimiter record of one interchange. It lives inside its interchange and
// is shared by pointer with every group, transaction and segment in it, so a
// change of one field applies to the whole interchange at once.

#include <cstdint>
#include <string>
#include <string_view>

class CEDISegPool;

struct CEDIDelimiters {
  char terminator = '\n';      // segment terminator
  char tagSeparator = 0;       // TRADACOMS '=' between tag and first element; 0 elsewhere
  char element = '*';          // element (HL7: field) separator
  char component = '~';        // X12 sub-element / EDIFACT and HL7 component separator
  char decimal = '.';          // decimal mark
  char release = '?';          // release character (HL7: escape); 0 when none
  char subComponent = '&';     // HL7 sub-component separator
  char repetition = '*';       // repetition separator; 0 when none
  // Flags and small numbers as bytes: every interchange holds one record (32 bytes).
  std::uint8_t standard = 1;      // standard as the segment reader and writer see it
  std::uint8_t escapeValues = 1;  // nonzero: the writer escapes or replaces delimiters in values
  char trailing = 0;           // line-end byte written after every terminator; 0 when none
  std::uint8_t trailingCr = 0;  // the file's line ends were CR LF: a CR goes ahead of a trailing LF
  std::uint8_t restrictExtended = 1;  // only the 44 accented letters pass above ASCII
  std::uint8_t verifyPartnerCodes = 0;
  std::uint8_t replaceInvalid = 0;
  char replacement = '?';
  // The interchange's "X12RepeatSupport" as the segment reader needs it for
  // every segment: 1 yes, 0 no, -1 not known yet. Kept by the interchange's
  // SetProperty.
  std::int8_t x12Repeats = -1;
  // The interchange was wrapped at a fixed line length (line ends inside its
  // ISA): line ends inside segments and tags are left out when reading.
  std::uint8_t lineWrapped = 0;
  // The interchange's reader: a byte it took that the next read starts with (0: none), and the
  // byte that ended the last segment tag it read.
  char readAhead = 0;
  char tagEnd = 0;
  // The interchange is going away: its pool frees every record at once, each with its own parts,
  // so its transactions do not give their segments back one by one.
  std::uint8_t poolEnding = 0;
  CEDISegPool* segPool = nullptr;  // the interchange's segment pool

  // The bytes written after every terminator: the trailing byte, with a CR ahead
  // of an LF when the file's line ends were CR LF; empty when there is none.
  std::string_view LineEnd() const {
    if (trailing == '\n' && trailingCr) return "\r\n";
    return trailing ? std::string_view(&trailing, 1) : std::string_view();
  }

  // Writes the syntax characters of a standard (X12, EDIFACT, HL7, TRADACOMS;
  // GEIS and the private file keep theirs), sets the standard field to it and
  // the decimal mark to '.'.
  void SetStandardDefaults(int standardId);

  // Whether the writer releases `c` in a value (EDIFACT and TRADACOMS with a release
  // character): the delimiters and the release character itself, and the line-end bytes, which
  // the reader takes as layout between segments unless released (a line break in free text).
  bool NeedsRelease(char c) const {
    return c == element || c == component || c == terminator || c == release || c == '\n' || c == '\r';
  }

  void SetRestrictExtended(std::int32_t on) { restrictExtended = on ? 1 : 0; }
  void SetVerifyPartnerCodes(std::uint8_t on) { verifyPartnerCodes = on; }
  void SetReplaceInvalid(std::uint8_t on) { replaceInvalid = on; }
  void SetReplacement(char c) { replacement = c; }
};
static_assert(sizeof(CEDIDelimiters) == 32, "every interchange holds a delimiter record");

// Appends the HL7 encoding characters of a header segment (MSH, BHS, FHS): component,
// repetition, escape and sub-component from the record, then whatever the header read had
// beyond those four (HL7 2.7 adds the truncation character), so writing keeps them all.
void AppendHL7EncodingCharacters(std::string& text, const CEDIDelimiters& d,
                                 std::string_view asRead);
