#include "views/xml_page.h"

#include <libxml/parser.h>
#include <libxml/tree.h>

#include <algorithm>
#include <memory>

#include "common/html_text.h"

namespace tarn {
namespace {

constexpr char kPageHead[] =
    "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>XML</title><style>\n"
    "body{font-family:monospace;font-size:10pt;margin:6px;color:#000}\n"
    "div.n{margin-left:1.6em}\n"
    ".t{color:#800000}.a{color:#b00040}.v{color:#0000c0}.x{color:#000;font-weight:bold}"
    ".c{color:#808080}\n</style></head><body>\n";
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

// An element without child elements: its text stays on the tag's line.
bool HasOnlyText(const xmlNode* node) {
  for (const xmlNode* c = node->children; c; c = c->next)
    if (c->type == XML_ELEMENT_NODE || c->type == XML_COMMENT_NODE) return false;
  return true;
}

// The text of a node with blank-only runs between elements left out.
bool IsBlank(std::string_view text) {
  return text.find_first_not_of(" \t\r\n") == std::string_view::npos;
}

void AppendStartTag(const xmlNode* node, std::string& out, bool empty) {
  std::string tag = "&lt;";
  AppendEscapedHtml(Text(node->name), tag);
  AppendSpan(out, "t", tag, false);
  for (const xmlAttr* a = node->properties; a; a = a->next) {
    out += ' ';
    AppendSpan(out, "a", Text(a->name));
    out += '=';
    xmlChar* value = xmlNodeListGetString(node->doc, a->children, 1);
    std::string quoted = "\"";
    AppendEscapedHtml(Text(value), quoted, true);
    quoted += '"';
    xmlFree(value);
    AppendSpan(out, "v", quoted, false);
  }
  AppendSpan(out, "t", empty ? "/&gt;" : "&gt;", false);
}

void AppendEndTag(const xmlNode* node, std::string& out) {
  std::string tag = "&lt;/";
  AppendEscapedHtml(Text(node->name), tag);
  tag += "&gt;";
  AppendSpan(out, "t", tag, false);
}

// Where a build stands: the nodes done and the caller's step, asked every kStepNodes nodes.
struct Walk {
  constexpr static std::size_t kStepNodes = 512;
  const XmlPageStep* step = nullptr;
  std::size_t total = 0;
  std::size_t done = 0;
  bool stopped = false;

  // Counts a node; false once the caller has stopped the build.
  bool Count() {
    if (stopped) return false;
    if (++done % kStepNodes == 0 && step && *step && !(*step)(done, total)) stopped = true;
    return !stopped;
  }
};

void AppendNode(const xmlNode* node, std::string& out, Walk& walk) {
  for (; node; node = node->next) {
    if (!walk.Count()) return;
    switch (node->type) {
      case XML_ELEMENT_NODE: {
        out += "<div class=\"n\">";
        const bool empty = node->children == nullptr;
        AppendStartTag(node, out, empty);
        if (!empty) {
          if (HasOnlyText(node)) {
            xmlChar* text = xmlNodeGetContent(node);
            AppendSpan(out, "x", Text(text));
            xmlFree(text);
          } else {
            AppendNode(node->children, out, walk);
          }
          AppendEndTag(node, out);
        }
        out += "</div>\n";
        break;
      }
      case XML_TEXT_NODE:
      case XML_CDATA_SECTION_NODE:
        if (!IsBlank(Text(node->content))) {
          out += "<div class=\"n\">";
          AppendSpan(out, "x", Text(node->content));
          out += "</div>\n";
        }
        break;
      case XML_COMMENT_NODE: {
        out += "<div class=\"n\">";
        std::string comment = "<!--";
        comment += Text(node->content);
        comment += "-->";
        AppendSpan(out, "c", comment);
        out += "</div>\n";
        break;
      }
      default: break;
    }
  }
}

struct DocFree {
  void operator()(xmlDoc* doc) const { xmlFreeDoc(doc); }
};

}  // namespace

bool BuildXmlPage(std::string_view xml, std::string& page, std::string* error, const XmlPageStep& step) {
  page.clear();
  // Read as data only: no network, no entity substitution, no DTD loading.
  std::unique_ptr<xmlDoc, DocFree> doc(xmlReadMemory(xml.data(), static_cast<int>(xml.size()), "export.xml", nullptr,
                                                     XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING |
                                                         XML_PARSE_HUGE));
  if (!doc) {
    if (error) {
      const xmlError* e = xmlGetLastError();
      *error = e && e->message ? e->message : "not well-formed XML";
      while (!error->empty() && error->back() == '\n') error->pop_back();
    }
    return false;
  }
  Walk walk;
  walk.step = &step;
  // About one node for each markup start: the figure a step is given to follow the build.
  walk.total = static_cast<std::size_t>(std::count(xml.begin(), xml.end(), '<'));
  page.reserve(xml.size() * 3);
  page += kPageHead;
  std::string decl = "<?xml version=\"1.0\" encoding=\"";
  decl += doc->encoding ? Text(doc->encoding) : std::string_view("UTF-8");
  decl += "\"?>";
  page += "<div>";
  AppendSpan(page, "c", decl);
  page += "</div>\n";
  AppendNode(doc->children, page, walk);
  if (walk.stopped) {
    page.clear();
    page.shrink_to_fit();
    if (error) *error = kXmlPageStopped;
    return false;
  }
  page += kPageEnd;
  return true;
}

}  // namespace tarn
