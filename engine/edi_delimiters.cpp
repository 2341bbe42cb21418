/*
 * Fills a delimiter record with the usual characters of a standard, and writes the record's HL7
 * encoding characters back into header text.
 */
#include "engine/edi_delimiters.h"

#include "engine/edi_standard.h"

void CEDIDelimiters::SetStandardDefaults(int standardId) {
  switch (standardId) {
    case EDIStandard::X12:
      terminator = '\n';
      element = '*';
      component = '\\';
      repetition = '^';
      break;
    case EDIStandard::EDIFACT:
      terminator = '\'';
      element = '+';
      component = ':';
      release = '?';
      repetition = '*';
      break;
    case EDIStandard::HL7:
      terminator = '\n';
      element = '|';
      component = '^';
      release = '\\';
      subComponent = '&';
      repetition = '~';
      break;
    case EDIStandard::TRADACOMS:
      terminator = '\'';
      tagSeparator = '=';
      element = '+';
      component = ':';
      release = '?';
      repetition = '*';
      break;
    default:
      break;
  }
  standard = standardId;
  decimal = '.';
}

void AppendHL7EncodingCharacters(std::string& text, const CEDIDelimiters& d,
                                 std::string_view asRead) {
  std::size_t written = 0;
  for (char c : {d.component, d.repetition, d.release, d.subComponent}) {
    if (!c) continue;
    text += c;
    ++written;
  }
  // Characters past the fourth keep their place only when all four were written, so a delimiter
  // left out as zero drops them too. With "^~\&#" read and the usual HL7 record, "#" is appended
  // after "^~\&".
  if (written == 4 && asRead.size() > 4 && asRead.find('\0') == std::string_view::npos)
    text.append(asRead.substr(4));
}
