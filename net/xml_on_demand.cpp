// The functions of the XML library and of the XSLT library the program calls for the EDI
// server's and the partner service's replies, loading the library when one is first called.
// Linked with the program's own objects, these stand for the libraries': the program starts
// without them and the Unicode, compression and LZMA libraries the XML library needs, whose pages
// would otherwise sit in every batch job's memory (about 1.3 MiB) though a validation never reads
// a reply. The build links with --as-needed, so neither library is named as needed while every
// function called is one of these. Should a library be missing, its calls answer as on a failure:
// no document, no context, no stylesheet.
#include "net/xml_on_demand.h"

#include <dlfcn.h>
#include <libxml/parser.h>
#include <libxml/tree.h>
#include <libxml/xpath.h>
#include <libxslt/security.h>
#include <libxslt/transform.h>
#include <libxslt/xsltInternals.h>
#include <libxslt/xsltutils.h>

// The XML library's functions the program calls.
#define TARNIX_XML_FUNCTIONS(X)                                                                    \
  X(xmlNewParserCtxt) X(xmlFreeParserCtxt) X(xmlCtxtReadMemory) X(xmlReadMemory) X(xmlFreeDoc)    \
  X(xmlDocGetRootElement) X(xmlNodeGetContent) X(xmlXPathNewContext) X(xmlXPathFreeContext)        \
  X(xmlXPathEvalExpression) X(xmlXPathFreeObject)

// The XSLT library's.
#define TARNIX_XSLT_FUNCTIONS(X)                                                                   \
  X(xsltParseStylesheetDoc) X(xsltFreeStylesheet) X(xsltNewTransformContext)                       \
  X(xsltFreeTransformContext) X(xsltNewSecurityPrefs) X(xsltFreeSecurityPrefs)                     \
  X(xsltSetSecurityPrefs) X(xsltSetCtxtSecurityPrefs) X(xsltSecurityForbid)                        \
  X(xsltApplyStylesheetUser) X(xsltSaveResultToString)

namespace {

#define TARNIX_XML_MEMBER(name) decltype(&name) the_##name = nullptr;

struct XmlLibrary {
  TARNIX_XML_FUNCTIONS(TARNIX_XML_MEMBER)
  xmlFreeFunc* free = nullptr;  // the library's own release function, which its texts need
};

struct XsltLibrary {
  TARNIX_XSLT_FUNCTIONS(TARNIX_XML_MEMBER)
};

#undef TARNIX_XML_MEMBER

#define TARNIX_XML_FIND(name)                                                   \
  found.the_##name = reinterpret_cast<decltype(&name)>(dlsym(handle, #name)); \
  all = all && found.the_##name != nullptr;

// Every function from the library, or none when it cannot be loaded or lacks one. The library
// stays loaded for the life of the process.
XmlLibrary LoadXml() {
  void* handle = dlopen("libxml2.so.2", RTLD_NOW | RTLD_LOCAL);
  if (!handle) return {};
  XmlLibrary found;
  bool all = true;
  TARNIX_XML_FUNCTIONS(TARNIX_XML_FIND)
  found.free = reinterpret_cast<xmlFreeFunc*>(dlsym(handle, "xmlFree"));
  return all && found.free && *found.free ? found : XmlLibrary{};
}

XsltLibrary LoadXslt() {
  void* handle = dlopen("libxslt.so.1", RTLD_NOW | RTLD_LOCAL);
  if (!handle) return {};
  XsltLibrary found;
  bool all = true;
  TARNIX_XSLT_FUNCTIONS(TARNIX_XML_FIND)
  return all ? found : XsltLibrary{};
}

#undef TARNIX_XML_FIND

const XmlLibrary& Xml() {
  static const XmlLibrary lib = LoadXml();
  return lib;
}

const XsltLibrary& Xslt() {
  static const XsltLibrary lib = LoadXslt();
  return lib;
}

}  // namespace

namespace tarn {

void FreeXmlText(xmlChar* text) {
  if (!text) return;
  if (const XmlLibrary& lib = Xml(); lib.free) (*lib.free)(text);
}

}  // namespace tarn

// Each stands in with what the library answers on a failure when there is no library.
#define TARNIX_XML_FUNCTION(name) const auto f = Xml().the_##name
#define TARNIX_XSLT_FUNCTION(name) const auto f = Xslt().the_##name

extern "C" {

xmlParserCtxtPtr xmlNewParserCtxt() {
  TARNIX_XML_FUNCTION(xmlNewParserCtxt);
  return f ? f() : nullptr;
}

void xmlFreeParserCtxt(xmlParserCtxtPtr context) {
  if (!context) return;
  TARNIX_XML_FUNCTION(xmlFreeParserCtxt);
  if (f) f(context);
}

xmlDocPtr xmlCtxtReadMemory(xmlParserCtxtPtr context, const char* buffer, int size, const char* url,
                            const char* encoding, int options) {
  TARNIX_XML_FUNCTION(xmlCtxtReadMemory);
  return f ? f(context, buffer, size, url, encoding, options) : nullptr;
}

xmlDocPtr xmlReadMemory(const char* buffer, int size, const char* url, const char* encoding, int options) {
  TARNIX_XML_FUNCTION(xmlReadMemory);
  return f ? f(buffer, size, url, encoding, options) : nullptr;
}

void xmlFreeDoc(xmlDocPtr doc) {
  if (!doc) return;
  TARNIX_XML_FUNCTION(xmlFreeDoc);
  if (f) f(doc);
}

xmlNodePtr xmlDocGetRootElement(const xmlDoc* doc) {
  TARNIX_XML_FUNCTION(xmlDocGetRootElement);
  return f ? f(doc) : nullptr;
}

xmlChar* xmlNodeGetContent(const xmlNode* node) {
  TARNIX_XML_FUNCTION(xmlNodeGetContent);
  return f ? f(node) : nullptr;
}

xmlXPathContextPtr xmlXPathNewContext(xmlDocPtr doc) {
  TARNIX_XML_FUNCTION(xmlXPathNewContext);
  return f ? f(doc) : nullptr;
}

void xmlXPathFreeContext(xmlXPathContextPtr context) {
  if (!context) return;
  TARNIX_XML_FUNCTION(xmlXPathFreeContext);
  if (f) f(context);
}

xmlXPathObjectPtr xmlXPathEvalExpression(const xmlChar* expression, xmlXPathContextPtr context) {
  TARNIX_XML_FUNCTION(xmlXPathEvalExpression);
  return f ? f(expression, context) : nullptr;
}

void xmlXPathFreeObject(xmlXPathObjectPtr object) {
  if (!object) return;
  TARNIX_XML_FUNCTION(xmlXPathFreeObject);
  if (f) f(object);
}

xsltStylesheetPtr xsltParseStylesheetDoc(xmlDocPtr doc) {
  TARNIX_XSLT_FUNCTION(xsltParseStylesheetDoc);
  return f ? f(doc) : nullptr;
}

void xsltFreeStylesheet(xsltStylesheetPtr style) {
  if (!style) return;
  TARNIX_XSLT_FUNCTION(xsltFreeStylesheet);
  if (f) f(style);
}

xsltTransformContextPtr xsltNewTransformContext(xsltStylesheetPtr style, xmlDocPtr doc) {
  TARNIX_XSLT_FUNCTION(xsltNewTransformContext);
  return f ? f(style, doc) : nullptr;
}

void xsltFreeTransformContext(xsltTransformContextPtr context) {
  if (!context) return;
  TARNIX_XSLT_FUNCTION(xsltFreeTransformContext);
  if (f) f(context);
}

xsltSecurityPrefsPtr xsltNewSecurityPrefs() {
  TARNIX_XSLT_FUNCTION(xsltNewSecurityPrefs);
  return f ? f() : nullptr;
}

void xsltFreeSecurityPrefs(xsltSecurityPrefsPtr prefs) {
  if (!prefs) return;
  TARNIX_XSLT_FUNCTION(xsltFreeSecurityPrefs);
  if (f) f(prefs);
}

int xsltSetSecurityPrefs(xsltSecurityPrefsPtr prefs, xsltSecurityOption option, xsltSecurityCheck check) {
  TARNIX_XSLT_FUNCTION(xsltSetSecurityPrefs);
  return f ? f(prefs, option, check) : -1;
}

int xsltSetCtxtSecurityPrefs(xsltSecurityPrefsPtr prefs, xsltTransformContextPtr context) {
  TARNIX_XSLT_FUNCTION(xsltSetCtxtSecurityPrefs);
  return f ? f(prefs, context) : -1;
}

// Handed to the library as the check that refuses: without the library it refuses as well.
int xsltSecurityForbid(xsltSecurityPrefsPtr prefs, xsltTransformContextPtr context, const char* value) {
  TARNIX_XSLT_FUNCTION(xsltSecurityForbid);
  return f ? f(prefs, context, value) : 0;
}

xmlDocPtr xsltApplyStylesheetUser(xsltStylesheetPtr style, xmlDocPtr doc, const char** params, const char* output,
                                  FILE* profile, xsltTransformContextPtr userContext) {
  TARNIX_XSLT_FUNCTION(xsltApplyStylesheetUser);
  return f ? f(style, doc, params, output, profile, userContext) : nullptr;
}

int xsltSaveResultToString(xmlChar** text, int* length, xmlDocPtr result, xsltStylesheetPtr style) {
  TARNIX_XSLT_FUNCTION(xsltSaveResultToString);
  return f ? f(text, length, result, style) : -1;
}

}  // extern "C"

#undef TARNIX_XML_FUNCTION
#undef TARNIX_XSLT_FUNCTION
#undef TARNIX_XSLT_FUNCTIONS
#undef TARNIX_XML_FUNCTIONS
