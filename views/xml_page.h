#pragma once
// The XML view's page: the document's XML export shown as an indented, coloured tree in plain
// HTML (no script), read with libxml2 (no network, no entities, no DTD).
#include <atomic>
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

class CEDIFile;

namespace tarn {

// The XML view's work, run on a job: exports `file` and builds its page into the file `path`.
// `progress` follows it from 0 to 100 (the export up to 40, sized by `fileBytes`, the file's
// length; the page up to 90; the written file 100); `cancel` is read between pieces. False when
// the export failed, the page could not be written or the work was cancelled: nothing is then
// left at `path`.
bool WriteXmlPageFile(const CEDIFile& file, std::size_t fileBytes, const std::string& path,
                      const std::function<void(int percent)>& progress, const std::atomic<bool>& cancel);

}  // namespace tarn
