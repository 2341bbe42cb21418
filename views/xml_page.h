#pragma once
// The XML view's page: the document's XML export shown as an indented, coloured tree in plain
// HTML (no script), read with libxml2 (no network, no entities, no DTD).
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

namespace tarn {

// Turns the XML text into the page (UTF-8). False, with the parser's message in `error`, when
// the text is not well-formed XML.
// `step`, when given, is asked every few hundred nodes with the nodes done and the nodes of
// the whole text (about); when it answers false the build stops: false, the page empty and
// `error` set to kXmlPageStopped.
using XmlPageStep = std::function<bool(std::size_t done, std::size_t total)>;
inline constexpr char kXmlPageStopped[] = "stopped";
bool BuildXmlPage(std::string_view xml, std::string& page, std::string* error, const XmlPageStep& step = {});

}  // namespace tarn
