#include "app/file_types.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "common/file_util.h"

namespace tarn {
namespace {

// The EDI content types, and the document type that ".edi" and ".hl7" files belong to.
constexpr const char* kContentTypes[] = {
    "application/edi-x12", "application/edifact", "application/edi-hl7", "application/edi-consent"};
constexpr const char* kDocumentType = "application/x-edi-document";  // "EDI.Document"
constexpr const char* kDocumentName = "EDI Document";
constexpr const char* kMimePackage = "mime/packages/tarnwell.xml";
constexpr const char* kDesktopEntry = "applications/tarnwell.desktop";

std::string MimePackageText() {
  std::string xml =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      "<mime-info xmlns=\"http://www.freedesktop.org/standards/shared-mime-info\">\n";
  for (const char* type : kContentTypes) {
    xml += std::string("  <mime-type type=\"") + type + "\">\n    <comment>EDI data</comment>\n"
           "    <sub-class-of type=\"text/plain\"/>\n  </mime-type>\n";
  }
  xml += std::string("  <mime-type type=\"") + kDocumentType + "\">\n    <comment>" + kDocumentName +
         "</comment>\n    <sub-class-of type=\"text/plain\"/>\n"
         "    <glob pattern=\"*.edi\"/>\n    <glob pattern=\"*.hl7\"/>\n  </mime-type>\n</mime-info>\n";
  return xml;
}

std::string DesktopEntryText(const std::string& program) {
  std::string types = kDocumentType;
  for (const char* type : kContentTypes) types += std::string(";") + type;
  // Exec quoting per the desktop entry rules: the path in double quotes, '"', '`', '$', '\\' escaped.
  std::string quoted = "\"";
  for (char c : program) {
    if (c == '"' || c == '`' || c == '$' || c == '\\') quoted += '\\';
    quoted += c;
  }
  quoted += '"';
  return "[Desktop Entry]\nType=Application\nName=Corvane Tarnwell\nComment=EDI workbench\n"
         "Exec=" + quoted + " %F\nTerminal=false\nCategories=Office;Development;\nMimeType=" + types + ";\n";
}

// Creates `path` with `text` unless it exists; false when it cannot be written.
bool WriteIfMissing(const std::filesystem::path& path, const std::string& text) {
  std::error_code ec;
  if (std::filesystem::exists(path, ec)) return true;
  std::filesystem::create_directories(path.parent_path(), ec);
  return WriteFileReplacing(path.string(), text);
}

}  // namespace

std::string GetUserDataFolder() {
  if (const char* d = std::getenv("XDG_DATA_HOME"); d && *d) return d;
  if (const char* home = std::getenv("HOME"); home && *home) return std::string(home) + "/.local/share";
  return ".";
}

int RegisterEdiTypes(const std::string& program) {
  const std::filesystem::path base = GetUserDataFolder();
  if (!WriteIfMissing(base / kMimePackage, MimePackageText())) return 0;
  if (!WriteIfMissing(base / kDesktopEntry, DesktopEntryText(program))) return 0;
  return 1;
}

}  // namespace tarn
