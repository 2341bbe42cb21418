#include "views/xml_page.h"

#include <libxml/parser.h>
#include <libxml/parserInternals.h>
#include <libxml/tree.h>

#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <memory>
#include <vector>

#include "common/html_text.h"
#include "document/doc_engine.h"

namespace tarn {
namespace {

// One block a node, indented by its nesting; a tag's parts in one colour, attribute names, values and
// text each in a short element of their own, coloured by the one sheet: the fewest elements and
// bytes that give each part its colour (the web engine's time and memory follow them).
constexpr char kPageHead[] =
    "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>XML</title><style>\n"
    "body{font-family:monospace;font-size:10pt;margin:6px;color:#000}\n"
    "div{margin-left:1.6em}div.d{margin-left:0}\n"
    ".t{color:#800000}i{font-style:normal;color:#b00040}u{text-decoration:none;color:#0000c0}"
    "b{color:#000;font-weight:bold}.c{color:#808080}\n</style></head><body>\n";
constexpr char kPageEnd[] = "</body></html>\n";

std::string_view Text(const xmlChar* text) {
  return text ? std::string_view(reinterpret_cast<const char*>(text)) : std::string_view();
}

void AppendSpan(std::string& out, const char* cls, std::string_view text, bool escape = true) {
  out += "<span class=\"";
  out += cls;
  out += "\">";
  if (escape) AppendEscapedHtml(text, out);
  else out += text;
  out += "</span>";
}

// Text in an element of the sheet's: "b" (text), "i" (attribute name) or "u" (attribute value).
void AppendPart(std::string& out, char tag, std::string_view text, bool escape = true) {
  out += '<';
  out += tag;
  out += '>';
  if (escape) AppendEscapedHtml(text, out);
  else out += text;
  out += "</";
  out += tag;
  out += '>';
}

constexpr char kNodeStart[] = "<div>";
// A node with lines below it: the browser views draw only the first forty children of a "txn"
// block until the page has loaded, so that the engine shows the top of a large page without
// styling and laying out all of it on the way; the rest follows once the load has ended.
constexpr char kParentStart[] = "<div class=\"txn\">";
constexpr char kNodeEnd[] = "</div>";

// The text of a node with blank-only runs between elements left out.
bool IsBlank(std::string_view text) {
  return text.find_first_not_of(" \t\r\n") == std::string_view::npos;
}

std::string_view Text(const xmlChar* text, int length) {
  return text ? std::string_view(reinterpret_cast<const char*>(text), static_cast<std::size_t>(length))
              : std::string_view();
}

// The page is written as the parser reads the XML: no tree of the document is held. An element
// is held (its start tag and its text) until it is known whether it has only text, which stays
// on the tag's line, or child elements and comments, each on a line of its own below it.
struct PageWriter {
  struct Open {
    std::string name;      // escaped
    std::string startTag;  // the tag's spans up to its closing bracket
    std::string text;      // text not yet written
    bool content = false;  // anything at all inside
    bool lines = false;    // child elements or comments: the start tag is written
  };

  std::string& out;
  const XmlPageStep* step = nullptr;
  std::size_t total = 0;
  std::size_t done = 0;
  bool stopped = false;
  xmlParserCtxtPtr ctxt = nullptr;
  std::vector<Open> open = {};

  // Counts a node and asks the caller's step every few hundred; false once stopped.
  bool Count() {
    constexpr std::size_t kStepNodes = 512;
    if (!stopped && ++done % kStepNodes == 0 && step && *step && !(*step)(done, total)) {
      stopped = true;
      xmlStopParser(ctxt);
    }
    return !stopped;
  }

  // A text node of an element with lines: a line of its own unless blank.
  void FlushText(Open& element) {
    if (!IsBlank(element.text)) {
      out += kNodeStart;
      AppendPart(out, 'b', element.text);
      out += kNodeEnd;
    }
    element.text.clear();
  }

  // The element gets a child element or comment: its start tag and the text so far are written.
  void BeginLines() {
    if (open.empty()) return;
    Open& parent = open.back();
    parent.content = true;
    if (!parent.lines) {
      parent.lines = true;
      out += kParentStart;
      out += parent.startTag;
      AppendSpan(out, "t", "&gt;", false);
    }
    FlushText(parent);
  }

  void AppendEndTag(const Open& element) {
    std::string tag = "&lt;/";
    tag += element.name;
    tag += "&gt;";
    AppendSpan(out, "t", tag, false);
  }

  void StartElement(const xmlChar* name, int attributeCount, const xmlChar** attributes) {
    if (!Count()) return;
    BeginLines();
    Open element;
    AppendEscapedHtml(Text(name), element.name);
    AppendSpan(element.startTag, "t", "&lt;" + element.name, false);
    // Five pointers an attribute: local name, prefix, URI, value start, value end.
    for (int i = 0; i < attributeCount; ++i) {
      const xmlChar** a = attributes + 5 * i;
      // The space before the name is drawn in the name's element: it shows the same, and the
      // page has a text node less for each attribute.
      element.startTag += "<i> ";
      AppendEscapedHtml(Text(a[0]), element.startTag);
      element.startTag += "</i>=";
      std::string quoted = "\"";
      AppendAttributeValue(ctxt, Text(a[3], static_cast<int>(a[4] - a[3])), quoted);
      quoted += '"';
      AppendPart(element.startTag, 'u', quoted, false);
    }
    open.push_back(std::move(element));
  }

  // The value as the tree gives it: character and entity references of the raw value replaced.
  static void AppendAttributeValue(xmlParserCtxtPtr ctxt, std::string_view raw, std::string& out) {
    if (raw.find('&') == std::string_view::npos) {
      AppendEscapedHtml(raw, out, true);
      return;
    }
    std::string text(raw);
    xmlChar* value = xmlStringDecodeEntities(ctxt, reinterpret_cast<const xmlChar*>(text.c_str()),
                                             XML_SUBSTITUTE_REF, 0, 0, 0);
    AppendEscapedHtml(Text(value), out, true);
    xmlFree(value);
  }

  void EndElement() {
    if (stopped || open.empty()) return;
    Open element = std::move(open.back());
    open.pop_back();
    if (element.lines) {
      FlushText(element);
      AppendEndTag(element);
      out += kNodeEnd;
      return;
    }
    out += kNodeStart;
    out += element.startTag;
    if (!element.content) {
      AppendSpan(out, "t", "/&gt;", false);
    } else {
      // The closing bracket, the text and the end tag in one run of the tag's colour.
      out += "<span class=\"t\">&gt;";
      AppendPart(out, 'b', element.text);
      out += "&lt;/";
      out += element.name;
      out += "&gt;</span>";
    }
    out += kNodeEnd;
  }

  void Characters(const xmlChar* text, int length, bool cdata) {
    if (stopped || open.empty()) return;
    Open& element = open.back();
    element.content = true;
    // A CDATA section is a node of its own beside the text around it.
    if (cdata && element.lines) FlushText(element);
    element.text.append(Text(text, length));
    if (cdata && element.lines) FlushText(element);
  }

  void Comment(const xmlChar* text) {
    if (!Count()) return;
    BeginLines();
    out += kNodeStart;
    std::string comment = "<!--";
    comment += Text(text);
    comment += "-->";
    AppendSpan(out, "c", comment);
    out += kNodeEnd;
  }

  // The page's head and the declaration's line, once the declaration has been read.
  void StartDocument() {
    out += kPageHead;
    const xmlChar* encoding = ctxt->encoding ? ctxt->encoding : ctxt->input ? ctxt->input->encoding : nullptr;
    std::string decl = "<?xml version=\"1.0\" encoding=\"";
    decl += encoding ? Text(encoding) : std::string_view("UTF-8");
    decl += "\"?>";
    out += "<div class=\"d\">";
    AppendSpan(out, "c", decl);
    out += "</div>\n";
  }
};

PageWriter& WriterOf(void* context) {
  return *static_cast<PageWriter*>(static_cast<xmlParserCtxtPtr>(context)->_private);
}

xmlSAXHandler PageHandler() {
  xmlSAXHandler sax{};
  xmlSAXVersion(&sax, 2);
  // Only what the page shows is handled: nothing builds a tree, no entity is looked up or loaded.
  sax.internalSubset = nullptr;
  sax.externalSubset = nullptr;
  sax.reference = nullptr;
  sax.processingInstruction = nullptr;
  sax.entityDecl = nullptr;
  sax.attributeDecl = nullptr;
  sax.elementDecl = nullptr;
  sax.notationDecl = nullptr;
  sax.unparsedEntityDecl = nullptr;
  sax.setDocumentLocator = nullptr;
  sax.endDocument = nullptr;
  sax.startDocument = [](void* c) { WriterOf(c).StartDocument(); };
  sax.startElementNs = [](void* c, const xmlChar* local, const xmlChar*, const xmlChar*, int, const xmlChar**,
                          int count, int, const xmlChar** attributes) {
    WriterOf(c).StartElement(local, count, attributes);
  };
  sax.endElementNs = [](void* c, const xmlChar*, const xmlChar*, const xmlChar*) { WriterOf(c).EndElement(); };
  sax.characters = [](void* c, const xmlChar* text, int length) { WriterOf(c).Characters(text, length, false); };
  sax.ignorableWhitespace = sax.characters;
  sax.cdataBlock = [](void* c, const xmlChar* text, int length) { WriterOf(c).Characters(text, length, true); };
  sax.comment = [](void* c, const xmlChar* text) { WriterOf(c).Comment(text); };
  return sax;
}

struct CtxtFree {
  void operator()(xmlParserCtxt* ctxt) const { xmlFreeParserCtxt(ctxt); }
};

}  // namespace

bool BuildXmlPage(std::string_view xml, std::string& page, std::string* error, const XmlPageStep& step) {
  page.clear();
  std::unique_ptr<xmlParserCtxt, CtxtFree> ctxt(xmlCreateMemoryParserCtxt(xml.data(), static_cast<int>(xml.size())));
  if (!ctxt) {
    if (error) *error = "out of memory";
    return false;
  }
  // The context owns its handler: the page's handlers are copied into it.
  *ctxt->sax = PageHandler();
  ctxt->userData = ctxt.get();
  PageWriter writer{page};
  writer.step = &step;
  writer.ctxt = ctxt.get();
  // About one node for each markup start: the figure a step is given to follow the build.
  writer.total = static_cast<std::size_t>(std::count(xml.begin(), xml.end(), '<'));
  ctxt->_private = &writer;
  // Read as data only: no network, no entity substitution, no DTD loading.
  xmlCtxtUseOptions(ctxt.get(), XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING | XML_PARSE_HUGE);
  page.reserve(xml.size() * 3);
  xmlParseDocument(ctxt.get());
  if (writer.stopped || !ctxt->wellFormed || !writer.open.empty()) {
    page.clear();
    page.shrink_to_fit();
    if (error) {
      if (writer.stopped) *error = kXmlPageStopped;
      else *error = ctxt->lastError.message ? ctxt->lastError.message : "not well-formed XML";
      while (!error->empty() && error->back() == '\n') error->pop_back();
    }
    return false;
  }
  page += kPageEnd;
  return true;
}

namespace {
// The export's text for every byte of the file, about: what the progress of the export follows.
constexpr std::size_t kXmlBytesPerFileByte = 6;
}  // namespace

bool WriteXmlPageFile(const CEDIFile& file, std::size_t fileBytes, const std::string& path,
                      const std::function<void(int percent)>& progress, const std::atomic<bool>& cancel) {
  const std::size_t expected = std::max<std::size_t>(1, fileBytes * kXmlBytesPerFileByte);
  std::string xml;
  bool ok = ExportModelXmlPieces(file, [&](std::string_view piece) {
    xml.append(piece);
    progress(static_cast<int>(std::min<std::size_t>(40, xml.size() * 40 / expected)));
    return !cancel.load();
  });
  std::string page;
  ok = ok && !cancel.load() && BuildXmlPage(xml, page, nullptr, [&](std::size_t done, std::size_t total) {
         progress(40 + static_cast<int>(std::min<std::size_t>(50, done * 50 / std::max<std::size_t>(1, total))));
         return !cancel.load();
       });
  // The XML text is not needed once the page is built: the page is written without it.
  std::string().swap(xml);
  if (!ok || cancel.load()) return false;
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << page;
  out.close();
  if (!out || cancel.load()) {
    ::unlink(path.c_str());
    return false;
  }
  progress(100);
  return true;
}

}  // namespace tarn
