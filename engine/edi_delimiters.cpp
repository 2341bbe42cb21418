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
