#pragma once
// XML loading and XPath queries over service replies and files, with node texts handed back
// as single-byte strings.
//
// Loading never resolves external entities, never reads a DTD and never touches the network:
// a reply can name "file:///etc/passwd" or a web address in its DOCTYPE and still only its
// own text is read.
#include <cstdint>
#include <memory>
#include <string>

struct _xmlDoc;
struct _xmlNode;
struct _xmlXPathObject;

namespace tarn {

class CXMLQuery {
 public:
  static constexpr int kFail = static_cast<std::int32_t>(0x80004005u);
  static constexpr std::size_t kMaxQuery = 4095;

  CXMLQuery();
  virtual ~CXMLQuery();
  CXMLQuery(const CXMLQuery&) = delete;
  CXMLQuery& operator=(const CXMLQuery&) = delete;

  // The XML text to load; when empty, the file named by `file` is loaded instead.
  std::string xml;
  std::string file;
  // Kept for callers that ask for validation. Documents are always checked to be well
  // formed; validating against a DTD would mean loading it, which is never done.
  bool validate = true;
  // After loading, every element and attribute loses its namespace and prefix.
  bool strip_namespaces = false;

  // Formats the XPath query printf-style; at most kMaxQuery characters are kept.
  void SetQuery(const char* format, ...) __attribute__((format(printf, 2, 3)));
  const std::string& Query() const { return query_; }

  // Loads (unless a context node was given) and selects the query's nodes: 0 when nodes were
  // selected, 1 when none, kFail on failure (ErrorText() tells why).
  int RunQuery();

  int NodeCount() const { return count_; }
  void SetNodeIndex(int index) { index_ = index; }
  const std::string& ErrorText() const { return error_; }

  // The value of the first child of the current node named `child` ("#text",
  // "#cdata-section" or an element name; for an element, the value of its first child).
  // 0 when found, 1 otherwise (`out` unchanged).
  int GetNodeText(std::string& out, const char* child);
  // GetNodeText read as a decimal long integer.
  int GetNodeLong(long& out, const char* child);
  // The value of the first child of the selected node `index` (empty when it has none).
  // -1 (out unchanged) when index - 1 is above the node count, else 0, also when no node has
  // that index (out unchanged).
  int GetNodeTextAt(int index, std::string& out);

  // The text of the selected node `index` and everything below it, joined in document order
  // (the DOM's text of a node); empty when there is no such node.
  std::string GetNodeFullText(int index) const;

  // Makes the selected node `index` the context of the next queries, which then run
  // without loading again. False when there is no such node.
  bool SetContextNode(int index);

 private:
  void Release();
  int Load();
  _xmlNode* NodeAt(int index) const;

  std::string query_;
  _xmlDoc* doc_ = nullptr;
  _xmlNode* context_ = nullptr;
  _xmlNode* given_context_ = nullptr;
  _xmlXPathObject* nodes_ = nullptr;
  int count_ = 0;
  int index_ = 0;
  std::string error_;
};

}  // namespace tarn
