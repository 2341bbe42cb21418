/*
 * Stores each validation call as an event in arrival order and renders the list as text on
 * request.
 */
#include "dictionary/edi_validate_context.h"

void CEDIRecordingValidateContext::Record(Call call, char kind, int code, std::string_view text) {
  // The text and the position fields are copied now, because the levels overwrite those fields as
  // validation moves on.
  m_events.push_back(Event{call, kind, code, std::string(text), segmentPosition, elementPosition, elementRef, componentPosition});
}

void CEDIRecordingValidateContext::Report(char kind, int code, std::string_view text) {
  Record(Call::Report, kind, code, text);
}

void CEDIRecordingValidateContext::Begin(char kind) { Record(Call::Begin, kind, 0, {}); }

void CEDIRecordingValidateContext::End(char kind) { Record(Call::End, kind, 0, {}); }

std::string CEDIRecordingValidateContext::Transcript() const {
  std::string out;
  for (const Event& e : m_events) {
    switch (e.call) {
      case Call::Report:
        out += "R ";
        out += e.kind;
        out += ' ';
        out += std::to_string(e.code);
        // Without text the separator is dropped too, so code 303 on a segment gives "R S 303" with
        // no trailing space.
        if (!e.text.empty()) {
          out += ' ';
          out += e.text;
        }
        break;
      case Call::Begin:
        out += "B ";
        out += e.kind;
        break;
      case Call::End:
        out += "E ";
        out += e.kind;
        break;
    }
    out += '\n';
  }
  return out;
}
