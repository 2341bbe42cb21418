#pragma once
// The XML view's page: the document's XML export shown as an indented, coloured tree in plain
// HTML (no script), built with libxml2 (no network, no entities, no DTD).
#include <string>
#include <string_view>

namespace tarn {

// Turns the XML text into the page (UTF-8). False, with the parser's message in `error`, when
// the text is not well-formed XML.
bool BuildXmlPage(std::string_view xml, std::string& page, std::string* error);

}  // namespace tarn
