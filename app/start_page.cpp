/*
 * Builds the HTML of the welcome page and sorts the links followed from it. BuildWelcomePage joins
 * template pieces from the resource folder with panels made from the WelcomePageInput. The panels
 * write "action:" addresses that ClassifyWelcomeLink turns back into a WelcomeAction, so both
 * sides must keep the same spellings. The information panel shows a page read from a file and
 * passes it through SafeInformationHtml, which parses it, strips nodes and attributes and writes
 * the rest out again.
 */
#include "app/start_page.h"

#include <cctype>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <libxml/HTMLparser.h>
#include <libxml/HTMLtree.h>
#include <libxml/tree.h>
#include <libxml/xmlstring.h>

#include "common/app_folders.h"
#include "common/app_globals.h"
#include "common/html_text.h"
#include "common/string_util.h"
#include "document/shell_texts.h"

namespace tarn {

namespace {

// An unreadable file gives the same empty string as an empty one, so a missing template piece
// leaves a gap in the page and raises no error.
std::string ReadWhole(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return {};
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

// The search goes on behind the inserted text, so a replacement that contains `from` is not
// replaced again. `from` must not be empty, as it would match at every position.
void ReplaceAll(std::string& text, std::string_view from, std::string_view to) {
  for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
}

// A file's address for the page (its path escaped as a URL path).
std::string FileUrl(const std::string& path) {
  std::string url = "file://";
  for (unsigned char c : path) {
    if (std::isalnum(c) || std::string_view("-._~/").find(static_cast<char>(c)) != std::string_view::npos) {
      url += static_cast<char>(c);
    } else {
      // Room for '%', two hex digits and the closing zero.
      char hex[4];
      std::snprintf(hex, sizeof hex, "%%%02X", c);
      url += hex;
    }
  }
  return url;
}

std::string Resource(const std::string& folder, const char* name) { return FileUrl(folder + "/" + name); }

std::string Lower(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

std::string WhatsNewPanel(const WelcomePageInput& input) {
  const bool ostrel = !input.hideOstrel;
  // One item shows at a time: Tallvex's gets its turn only when Ostrel's is hidden. With both
  // hidden, a non-breaking space stands in for the table.
  if (!ostrel && input.hideTallvex) return "&nbsp;";
  std::string html = "<table width=\"80%\" height=\"90%\" border=\"0\" cellpadding=\"2\"><tr><td><img src=\"";
  html += Resource(input.resourceFolder, ostrel ? "new_featureOstrel.jpg" : "new_featureTallvex.jpg");
  html += "\"></td><td valign=\"middle\"><p>";
  if (ostrel) {
    // The news texts go in as markup, while the link texts are escaped.
    html += shelltext::kOstrelNews;
  } else {
    html += shelltext::kTallvexNews;
    html += "<a href=\"action:toolstallvex\">";
    html += EscapeHtml(shelltext::kTallvexNewsLink);
    html += "</a>.";
  }
  html += "</p></td></tr><tr><td></td><td align=\"right\"><a href=\"";
  html += ostrel ? "action:hideostrel" : "action:hidetallvex";
  html += "\">";
  html += EscapeHtml(shelltext::kDontShowAgain);
  html += "</a></td></tr></table>";
  return html;
}

}  // namespace

// Both separators count, so "C:\data\a.edi" gives "a.edi". A path without one comes back whole; a
// path that ends in one gives an empty name.
std::string GetFileNamePart(std::string_view path) {
  const auto slash = path.find_last_of("\\/");
  return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

std::string RecentFileLink(std::string_view path) {
  // The path as a file address's path, behind the action.
  return "action:open://" + FileUrl(std::string(path)).substr(7);
}

std::string RecentFilesPanel(const WelcomePageInput& input) {
  std::string html = shelltext::kRecentHeading;
  int written = 0;
  // The limit counts list entries, not rows written: an entry skipped for its empty name still
  // uses up a place.
  for (std::size_t i = 0; i < input.recentFiles.size() && i < kWelcomeRecentFiles; ++i) {
    const std::string& path = input.recentFiles[i];
    const std::string name = GetFileNamePart(path);
    if (name.empty()) continue;
    ++written;
    html += "<p class=\"panel_link\"><IMG SRC=\"" + Resource(input.resourceFolder, "edi16.png") +
            "\" height=\"16px\" width=\"16px\"/>&nbsp;";
    html += "<A HREF=\"";
    // The percent escapes serve the URL; this second escaping serves the HTML around it. The title
    // below shows the plain path and so needs the HTML one alone.
    AppendEscapedHtml(RecentFileLink(path), html, true);
    html += "\" title=\"";
    AppendEscapedHtml(path, html, true);
    html += "\">" + EscapeHtml(name) + "</A></p>\n";
  }
  // Tests the rows written, not the list, so a list of nothing but nameless paths gets this text
  // too.
  if (written == 0) html += shelltext::kNoRecentFiles;
  return html;
}

std::string OtherPanel(const std::string& folder) {
  std::string html = shelltext::kOtherHeading;
  // `action` goes into the attribute unescaped, so pass only literals without quotes or markup;
  // `text` is escaped here.
  const auto link = [&](const char* image, const char* action, const char* text) {
    html += "<p class=\"panel_link\"><IMG SRC=\"" + Resource(folder, image) +
            "\" height=\"16px\" width=\"16px\" />&nbsp;<A HREF=\"" + action + "\">" + EscapeHtml(text) + "</A></p>";
  };
  link("open.png", "action:open", shelltext::kOpenEdiFile);
  link("new.png", "action:new", shelltext::kNewEdiFile);
  html += "<table border=\"0\" cellpadding=\"5\" cellspacing=\"0\" style=\"margin-left:0; margin-top:30\">";
  const struct {
    const char* link;
    const char* image;
    const char* text;
  } rows[] = {
      {"mailto:sales@corvane.example", "Tarnwell_email.jpg", shelltext::kEmailSales},
      {"https://www.corvane.example/contact", "Tarnwell_phone.jpg", shelltext::kSalesPhone},
      {"https://www.corvane.example/news.rss", "Tarnwell_rss.jpg", shelltext::kSubscribe},
  };
  for (const auto& r : rows) {
    html += std::string("<tr><td><a href=\"") + r.link + "\" target=\"_blank\"><img src=\"" +
            Resource(folder, r.image) + "\" border=\"0\"></a></td><td align=\"left\">" + EscapeHtml(r.text) +
            "</td></tr>";
  }
  html += "</table>";
  return html;
}

std::string InformationPanel(const std::string& informationFile) {
  std::error_code ec;
  // The error_code overload keeps a failed file test from throwing; such a path then counts as no
  // regular file.
  if (informationFile.empty() || !std::filesystem::is_regular_file(informationFile, ec))
    return shelltext::kInformationUnavailable;
  std::ifstream in(informationFile, std::ios::binary);
  if (!in) return std::string("\n\t<div>\n") + shelltext::kInformationUnavailable + "\n\t</div>\n";
  std::ostringstream bytes;
  bytes << in.rdbuf();
  // The filter runs on every build, so the stored file may hold the page just as it was received.
  return "\n\t<div class=\"information\">\n" + SafeInformationHtml(bytes.str()) + "\n\t</div>\n";
}

namespace {

bool IsName(const xmlChar* name, std::initializer_list<const char*> names) {
  for (const char* n : names)
    if (xmlStrcasecmp(name, reinterpret_cast<const xmlChar*>(n)) == 0) return true;
  return false;
}

// An address the panel may link to or show: the web's, nothing local and nothing of the
// program's own ("action:", "file:", "javascript:").
bool IsWebAddress(const xmlChar* value) {
  std::string text = Lower(reinterpret_cast<const char*>(value));
  // For a blank value find_first_not_of gives npos and the erase empties the text, so neither
  // prefix matches. A relative address such as "img/a.png" is refused as well.
  text.erase(0, text.find_first_not_of(" \t\r\n"));
  return text.rfind("http://", 0) == 0 || text.rfind("https://", 0) == 0;
}

// Judges the nodes below `node`, not `node` itself or its attributes.
void CleanNode(xmlNode* node) {
  for (xmlNode* child = node->children; child;) {
    // Fetched first, because a dropped child is freed together with its links.
    xmlNode* next = child->next;
    // A listed element goes with everything inside it. Of the nodes that are not elements, text
    // and CDATA stay; comments and processing instructions go.
    const bool drop =
        child->type == XML_ELEMENT_NODE
            ? IsName(child->name, {"script", "iframe", "frame", "frameset", "object", "embed", "applet", "form",
                                   "input", "button", "textarea", "select", "style", "link", "meta", "base", "svg",
                                   "math", "template"})
            : child->type != XML_TEXT_NODE && child->type != XML_CDATA_SECTION_NODE;
    if (drop) {
      xmlUnlinkNode(child);
      xmlFreeNode(child);
    } else if (child->type == XML_ELEMENT_NODE) {
      for (xmlAttr* attr = child->properties; attr;) {
        xmlAttr* nextAttr = attr->next;
        const bool address = IsName(attr->name, {"href", "src", "background", "action", "formaction", "srcset",
                                                 "xlink:href", "poster", "lowsrc", "dynsrc", "data"});
        xmlChar* value = xmlNodeGetContent(reinterpret_cast<xmlNode*>(attr));
        // Takes each attribute whose name starts with "on", in either case, as an event handler
        // such as onclick. For a one-letter name the second test reads the closing zero.
        const bool unsafe = (attr->name[0] == 'o' || attr->name[0] == 'O') && (attr->name[1] == 'n' || attr->name[1] == 'N');
        // xmlRemoveProp also frees the attribute, which is why its successor and its value were
        // fetched before. The value is a separate copy and is freed on its own.
        if (unsafe || IsName(attr->name, {"style"}) || (address && !(value && IsWebAddress(value))))
          xmlRemoveProp(attr);
        xmlFree(value);
        attr = nextAttr;
      }
      CleanNode(child);
    }
    child = next;
  }
}

}  // namespace

std::string SafeInformationHtml(const std::string& html) {
  if (html.empty()) return {};
  // Read as UTF-8 when it is; otherwise the page's own declaration (or Latin-1) decides.
  const char* encoding = xmlCheckUTF8(reinterpret_cast<const xmlChar*>(html.c_str())) ? "UTF-8" : nullptr;
  htmlDocPtr doc = htmlReadMemory(html.data(), static_cast<int>(html.size()), nullptr, encoding,
                                  HTML_PARSE_NOERROR | HTML_PARSE_NOWARNING | HTML_PARSE_NONET);
  if (!doc) return {};
  std::string out;
  xmlNode* root = xmlDocGetRootElement(doc);
  xmlNode* body = nullptr;
  // Without a body element the result stays empty; if the root has several, the last one counts.
  for (xmlNode* n = root ? root->children : nullptr; n; n = n->next)
    if (n->type == XML_ELEMENT_NODE && IsName(n->name, {"body"})) body = n;
  if (body) {
    CleanNode(body);
    xmlBufferPtr buffer = xmlBufferCreate();
    // Only the children are written, so the body tag and its attributes never reach the page. Each
    // node gets its own output over the shared buffer, and closing it flushes the text, so the
    // buffer may be read only after the loop.
    for (xmlNode* n = body->children; n; n = n->next) {
      xmlOutputBufferPtr output = xmlOutputBufferCreateBuffer(buffer, xmlFindCharEncodingHandler("UTF-8"));
      htmlNodeDumpFormatOutput(output, doc, n, "UTF-8", 0);
      xmlOutputBufferClose(output);
    }
    out.assign(reinterpret_cast<const char*>(xmlBufferContent(buffer)), xmlBufferLength(buffer));
    xmlBufferFree(buffer);
  }
  xmlFreeDoc(doc);
  return out;
}

std::int64_t DownloadWelcomeInformation(const std::string& url, const std::string& file, std::string& error,
                                        const std::atomic<bool>* cancel) {
  std::error_code ec;
  // A failure here does not throw and is not tested; the download is tried all the same.
  std::filesystem::create_directories(std::filesystem::path(file).parent_path(), ec);
  std::string target = file, type;
  return GetAppGlobals().DownloadUrl(url, "", target, type, error, false, cancel);
}

std::string BuildWelcomePage(const WelcomePageInput& input) {
  const std::string& folder = input.resourceFolder;
  std::string top = ReadWhole(folder + "/top.htm");
  // FileUrl turns '@' into "%40", so a folder name cannot form one of the markers replaced next.
  // Markers are replaced in top.htm alone; the other pieces go in as read.
  ReplaceAll(top, "@@RESOURCE@@", FileUrl(folder));
  ReplaceAll(top, "@@TITLE@@", "<img src=\"" + Resource(folder, "Tarnwell_header.jpg") + "\">");
  ReplaceAll(top, "@@WHATSNEW@@", WhatsNewPanel(input));
  std::string page = top;
  page += RecentFilesPanel(input);
  page += ReadWhole(folder + "/middle.htm");
  page += OtherPanel(folder);
  page += ReadWhole(folder + "/middle2.htm");
  page += InformationPanel(input.informationFile);
  page += ReadWhole(folder + "/bottom.htm");
  return page;
}

WelcomeLink ClassifyWelcomeLink(std::string_view url) {
  WelcomeLink result;
  std::string copy = Lower(url);
  // The copy serves the comparisons only; result.path is always taken from `url`, which keeps its
  // case and escapes.
  ReplaceAll(copy, "%20", " ");
  const auto endsWith = [&](std::string_view ext) {
    return copy.size() >= ext.size() && copy.compare(copy.size() - ext.size(), ext.size(), ext) == 0;
  };
  if (endsWith(".dtm") || endsWith(".bom") || endsWith(".tse")) {
    result.action = WelcomeAction::OpenDocument;
    result.path = std::string(url);
    return result;
  }
  // The fixed actions must match in full, so "action:open" does not catch "action:open:" with a
  // path behind it.
  if (copy == "action:open") result.action = WelcomeAction::FileOpen;
  else if (copy == "action:new") result.action = WelcomeAction::FileNew;
  else if (copy == "action:toolstallvex") result.action = WelcomeAction::ToolsTallvex;
  else if (copy == "action:hidetallvex") result.action = WelcomeAction::HideTallvex;
  else if (copy == "action:hideostrel") result.action = WelcomeAction::HideOstrel;
  else if (copy.rfind("action:open:", 0) == 0) {
    // The path as given: its case kept, its escapes decoded.
    std::string_view rest = url.substr(12);
    if (rest.substr(0, 2) == "//") rest.remove_prefix(2);
    result.action = WelcomeAction::OpenPath;
    result.path = PercentDecoded(rest);
  } else if (copy.rfind("res:", 0) == 0) {
    result.action = WelcomeAction::Ignore;
  }
  return result;
}

std::string WelcomeInformationFile() { return GetUserAppFolder() + "/TarnwellWelcome.html"; }

std::string WelcomeResourceFolder() {
  const std::string prefix = GetProgramPrefix();
  // Without a program prefix the folder is relative to the current one.
  return (prefix.empty() ? std::string(".") : prefix) + "/" + kSharedDataSubfolder + "/Resources";
}

}  // namespace tarn
