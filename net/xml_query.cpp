/*
 * Parses XML text or a local file, optionally rewrites it without namespaces through a built-in
 * stylesheet, and selects nodes from it by XPath. SetQuery stores an expression, RunQuery loads
 * the document and evaluates the expression, and the getters then read the selected nodes by
 * zero-based index. The nodes belong to the loaded document, so the next load invalidates the
 * selection and the context node along with it. Node texts are converted from UTF-8 to single
 * bytes on their way out.
 */
#include "net/xml_query.h"

#include "net/xml_on_demand.h"

#include <libxml/parser.h>
#include <libxml/tree.h>
#include <libxml/xpath.h>
#include <libxslt/security.h>
#include <libxslt/transform.h>
#include <libxslt/xsltInternals.h>
#include <libxslt/xsltutils.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

namespace tarn {
namespace {

constexpr const char* kBindError = "Failed to bind to XML Document.";

// Every element and attribute recreated under its local name; text copied by the built-in
// rules.
constexpr const char* kStripNamespaces =
    "<?xml version=\"1.0\"?>\r\n"
    "<xsl:stylesheet version=\"1.0\" xmlns:xsl=\"http://www.w3.org/1999/XSL/Transform\">\r\n"
    "<xsl:template match=\"*\">\r\n"
    "<xsl:element name=\"{local-name()}\">\r\n"
    "<xsl:apply-templates select=\"@*|node()\"/>\r\n"
    "</xsl:element>\r\n"
    "</xsl:template>\r\n"
    "<xsl:template match=\"@*\">\r\n"
    "<xsl:attribute name=\"{local-name()}\">\r\n"
    "<xsl:value-of select=\".\"/>\r\n"
    "</xsl:attribute>\r\n"
    "</xsl:template>\r\n"
    "</xsl:stylesheet>\r\n";

// Never network, never substituted or external entities, never a DTD; errors stay quiet
// (the reason is kept as text). Blank text between elements is dropped.
constexpr int kParseOptions =
    XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING | XML_PARSE_NOBLANKS;

// Installed on each XPath context: without a handler libxml2 prints expression errors to stderr.
// RunQuery reports them through its return code and error_ instead.
void QuietError(void*, xmlErrorPtr) {}

xmlParserInputPtr RefuseEntity(void*, const xmlChar*, const xmlChar*) { return nullptr; }
void RefuseSubset(void*, const xmlChar*, const xmlChar*, const xmlChar*) {}

// The lead byte tells how many continuation bytes must follow, and each of those must look like
// 10xxxxxx. A sequence cut off by the end of the text fails: a final E9 asks for two more bytes
// and finds none.
bool ValidUtf8(const std::string& s) {
  for (std::size_t i = 0; i < s.size();) {
    const auto c = static_cast<unsigned char>(s[i]);
    const int n = c < 0x80 ? 0 : (c >> 5) == 6 ? 1 : (c >> 4) == 14 ? 2 : (c >> 3) == 30 ? 3 : -1;
    if (n < 0 || i + n >= s.size()) return false;
    for (int k = 1; k <= n; ++k) {
      if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return false;
    }
    i += n + 1;
  }
  return true;
}

// The declaration counts only at the very start of the text. Without a closing "?>" the search
// runs over the whole text.
bool DeclaresEncoding(const std::string& s) {
  if (s.compare(0, 5, "<?xml") != 0) return false;
  const auto end = s.find("?>");
  return s.substr(0, end).find("encoding") != std::string::npos;
}

// Texts come back from the parser as UTF-8; the program works in single bytes. A character
// without a single-byte form becomes '?'.
std::string ToSingleByte(const xmlChar* text) {
  std::string out;
  if (!text) return out;
  // Decodes one character per round: C3 A9 gives 3, then 3 << 6 | 0x29 = 0xE9, which fits a byte;
  // E2 82 AC gives 0x20AC and becomes '?'.
  for (const xmlChar* p = text; *p;) {
    const unsigned c = *p;
    unsigned cp;
    int n;
    if (c < 0x80) { cp = c; n = 0; }
    else if ((c >> 5) == 6) { cp = c & 0x1F; n = 1; }
    else if ((c >> 4) == 14) { cp = c & 0x0F; n = 2; }
    else { cp = c & 0x07; n = 3; }
    ++p;
    // The terminating zero is no continuation byte, so a sequence cut short ends here without
    // reading past the text.
    for (int k = 0; k < n && (*p & 0xC0) == 0x80; ++k, ++p) cp = (cp << 6) | (*p & 0x3F);
    out += cp < 0x100 ? static_cast<char>(cp) : '?';
  }
  return out;
}

// The parser with external entities and subsets refused, also should an option allow them.
xmlParserCtxtPtr NewSafeContext() {
  xmlParserCtxtPtr ctxt = xmlNewParserCtxt();
  if (!ctxt) return nullptr;
  ctxt->sax->resolveEntity = RefuseEntity;
  ctxt->sax->externalSubset = RefuseSubset;
  return ctxt;
}

// Returns a document the caller must free, or null. In "<a>\xFC</a>" the byte FC starts no UTF-8
// sequence, so the text is read as ISO-8859-1 and yields U+00FC.
xmlDocPtr ParseText(const std::string& text) {
  xmlParserCtxtPtr ctxt = NewSafeContext();
  if (!ctxt) return nullptr;
  // A text without an encoding declaration that is not UTF-8 is single-byte text.
  const char* encoding = !DeclaresEncoding(text) && !ValidUtf8(text) ? "ISO-8859-1" : nullptr;
  xmlDocPtr doc = xmlCtxtReadMemory(ctxt, text.data(), static_cast<int>(text.size()), nullptr,
                                    encoding, kParseOptions);
  // The document does not belong to the parser context and outlives it.
  xmlFreeParserCtxt(ctxt);
  return doc;
}

// Only local files are read, by the program itself: a name with a scheme ("http://...") is
// refused, so loading never reaches the network.
xmlDocPtr ParseFile(const std::string& path) {
  if (path.find("://") != std::string::npos) return nullptr;
  std::ifstream in(path, std::ios::binary);
  if (!in) return nullptr;
  std::ostringstream text;
  text << in.rdbuf();
  return ParseText(text.str());
}

// The document without namespaces, through the stylesheet; null on failure.
xmlDocPtr StripNamespaces(xmlDocPtr doc) {
  xmlDocPtr style_doc = xmlReadMemory(kStripNamespaces, static_cast<int>(std::strlen(kStripNamespaces)),
                                      nullptr, nullptr, kParseOptions);
  if (!style_doc) return nullptr;
  // On success the stylesheet owns style_doc and frees it with itself; only after a failure must
  // it be freed here.
  xsltStylesheetPtr style = xsltParseStylesheetDoc(style_doc);
  if (!style) {
    xmlFreeDoc(style_doc);
    return nullptr;
  }
  xmlDocPtr result = nullptr;
  xsltTransformContextPtr tctxt = xsltNewTransformContext(style, doc);
  xsltSecurityPrefsPtr prefs = xsltNewSecurityPrefs();
  // Without the preferences the transformation does not run at all, rather than run unrestricted.
  if (tctxt && prefs) {
    // The stylesheet reads and writes nothing outside the document.
    for (xsltSecurityOption opt : {XSLT_SECPREF_READ_FILE, XSLT_SECPREF_WRITE_FILE,
                                   XSLT_SECPREF_CREATE_DIRECTORY, XSLT_SECPREF_READ_NETWORK,
                                   XSLT_SECPREF_WRITE_NETWORK}) {
      xsltSetSecurityPrefs(prefs, opt, xsltSecurityForbid);
    }
    // The preferences act only through the context that carries them, so they are attached before
    // the stylesheet is applied with that context.
    xsltSetCtxtSecurityPrefs(prefs, tctxt);
    result = xsltApplyStylesheetUser(style, doc, nullptr, nullptr, nullptr, tctxt);
  }
  xmlDocPtr reloaded = nullptr;
  if (result) {
    xmlChar* text = nullptr;
    int len = 0;
    // The result is written out and parsed again, so the document returned has passed the same
    // parse options as a loaded one. An empty result can succeed with a null text, hence the
    // second test.
    if (xsltSaveResultToString(&text, &len, result, style) == 0 && text) {
      reloaded = ParseText(std::string(reinterpret_cast<char*>(text), static_cast<std::size_t>(len)));
    }
    FreeXmlText(text);
    xmlFreeDoc(result);
  }
  // The context refers to the preferences and the stylesheet without owning them, so it goes
  // first.
  if (tctxt) xsltFreeTransformContext(tctxt);
  if (prefs) xsltFreeSecurityPrefs(prefs);
  xsltFreeStylesheet(style);
  return reloaded;
}

// The node's name as the DOM gives it: "#text", "#cdata-section", "#comment", or the
// qualified name.
std::string DomName(xmlNodePtr n) {
  switch (n->type) {
    case XML_TEXT_NODE: return "#text";
    case XML_CDATA_SECTION_NODE: return "#cdata-section";
    case XML_COMMENT_NODE: return "#comment";
    default: break;
  }
  std::string name;
  // An element Body with the prefix soap is named "soap:Body"; once namespaces are stripped it is
  // just "Body", and callers must ask for it so.
  if ((n->type == XML_ELEMENT_NODE || n->type == XML_ATTRIBUTE_NODE) && n->ns && n->ns->prefix) {
    name = reinterpret_cast<const char*>(n->ns->prefix);
    name += ':';
  }
  if (n->name) name += reinterpret_cast<const char*>(n->name);
  return name;
}

// The node's value as the DOM gives it: the text of a text, CDATA, comment or processing
// instruction, the value of an attribute, and nothing for an element.
std::string NodeValue(xmlNodePtr n) {
  switch (n->type) {
    case XML_TEXT_NODE:
    case XML_CDATA_SECTION_NODE:
    case XML_COMMENT_NODE:
    case XML_PI_NODE:
      return ToSingleByte(n->content);
    case XML_ATTRIBUTE_NODE: {
      // An attribute keeps its value in child nodes, so the library joins them into a new text
      // that must be released here.
      xmlChar* v = xmlNodeGetContent(n);
      std::string out = ToSingleByte(v);
      FreeXmlText(v);
      return out;
    }
    default:
      return {};
  }
}

}  // namespace

CXMLQuery::CXMLQuery() = default;

CXMLQuery::~CXMLQuery() { Release(); }

// The node set goes before the document, because freeing the set still looks at its nodes. Both
// context pointers lead into the document and are cleared with it.
void CXMLQuery::Release() {
  if (nodes_) xmlXPathFreeObject(nodes_);
  nodes_ = nullptr;
  count_ = 0;
  index_ = 0;
  context_ = nullptr;
  given_context_ = nullptr;
  if (doc_) xmlFreeDoc(doc_);
  doc_ = nullptr;
}

void CXMLQuery::SetQuery(const char* format, ...) {
  char buf[kMaxQuery + 1];
  va_list args;
  va_start(args, format);
  std::vsnprintf(buf, sizeof buf, format, args);
  va_end(args);
  // Assigned only after formatting, so an argument may point into the previous query.
  query_ = buf;
}

// Drops the previous document and selection first, so a failed load leaves no old nodes to read.
int CXMLQuery::Load() {
  Release();
  if (xml.empty() && file.empty()) return kFail;
  doc_ = xml.empty() ? ParseFile(file) : ParseText(xml);
  if (!doc_ || !xmlDocGetRootElement(doc_)) {
    error_ = kBindError;
    return kFail;
  }
  if (strip_namespaces) {
    // The stripped document is a new one; the original is freed whether or not stripping worked.
    xmlDocPtr stripped = StripNamespaces(doc_);
    xmlFreeDoc(doc_);
    doc_ = stripped;
    if (!doc_ || !xmlDocGetRootElement(doc_)) {
      error_ = kBindError;
      return kFail;
    }
  }
  // Relative queries start at the root element: for <a><b/></a>, "b" selects the child while "a"
  // selects nothing and "/a" the root.
  context_ = xmlDocGetRootElement(doc_);
  return 0;
}

int CXMLQuery::RunQuery() {
  // A given context keeps its document loaded, so later changes to xml or file have no effect on
  // these queries.
  if (given_context_) {
    context_ = given_context_;
  } else if (const int rc = Load(); rc != 0) {
    return rc;
  }
  // Freeing the old selection leaves its nodes alive in the document, among them one chosen as
  // context.
  if (nodes_) xmlXPathFreeObject(nodes_);
  nodes_ = nullptr;
  count_ = 0;
  index_ = 0;
  xmlXPathContextPtr xp = xmlXPathNewContext(doc_);
  if (!xp) {
    error_ = "Error executing XPATH query: '" + query_ + "'";
    return kFail;
  }
  xp->node = context_;
  xp->error = QuietError;
  xmlXPathObjectPtr result =
      xmlXPathEvalExpression(reinterpret_cast<const xmlChar*>(query_.c_str()), xp);
  xmlXPathFreeContext(xp);
  // An expression such as count(//a) evaluates to a number, not a node set, and is a failure here.
  if (!result || result->type != XPATH_NODESET) {
    if (result) xmlXPathFreeObject(result);
    error_ = "Error executing XPATH query: '" + query_ + "'";
    return kFail;
  }
  nodes_ = result;
  count_ = result->nodesetval ? result->nodesetval->nodeNr : 0;
  return count_ > 0 ? 0 : 1;
}

xmlNodePtr CXMLQuery::NodeAt(int index) const {
  if (!nodes_ || !nodes_->nodesetval || index < 0 || index >= nodes_->nodesetval->nodeNr) {
    return nullptr;
  }
  return nodes_->nodesetval->nodeTab[index];
}

// Only the first child of that name counts. With <Item><Qty>5</Qty></Item> and Item current, "Qty"
// gives "5"; an empty <Qty/> gives 1 even if a filled one follows. When the child's own first
// child is an element, the result is 0 with an empty text.
int CXMLQuery::GetNodeText(std::string& out, const char* child) {
  xmlNodePtr node = NodeAt(index_);
  if (!node || !child) return 1;
  for (xmlNodePtr c = node->children; c; c = c->next) {
    if (DomName(c) != child) continue;
    if (c->type == XML_TEXT_NODE || c->type == XML_CDATA_SECTION_NODE) {
      out = NodeValue(c);
      return 0;
    }
    if (!c->children) return 1;
    out = NodeValue(c->children);
    return 0;
  }
  return 1;
}

int CXMLQuery::GetNodeLong(long& out, const char* child) {
  std::string text;
  const int rc = GetNodeText(text, child);
  // Reading stops at the first character that is no digit: "12.5" gives 12, and a text without a
  // number gives 0, still with return code 0.
  if (rc == 0) out = std::strtol(text.c_str(), nullptr, 10);
  return rc;
}

int CXMLQuery::GetNodeTextAt(int index, std::string& out) {
  // With three nodes, 0 to 2 are read, 3 and 4 return 0 with out untouched, and 5 returns -1; a 0
  // alone does not prove that a node was read.
  if (index - 1 > count_) return -1;
  xmlNodePtr node = NodeAt(index);
  if (!node) return 0;
  out = node->children ? NodeValue(node->children) : std::string();
  return 0;
}

std::string CXMLQuery::GetNodeFullText(int index) const {
  xmlNodePtr node = NodeAt(index);
  if (!node) return {};
  // Unlike GetNodeTextAt, this descends: <a>x<b>y</b></a> gives "xy" here and "x" there.
  xmlChar* text = xmlNodeGetContent(node);
  std::string out = ToSingleByte(text);
  FreeXmlText(text);
  return out;
}

bool CXMLQuery::SetContextNode(int index) {
  xmlNodePtr node = NodeAt(index);
  if (!node) return false;
  given_context_ = node;
  return true;
}

}  // namespace tarn
