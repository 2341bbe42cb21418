/*
 * These tests pin down how CXMLQuery loads XML, runs an XPath query and hands out the texts of the
 * selected nodes. A test sets `xml` or `file`, then the query, and calls RunQuery before reading
 * anything. RunQuery answers 0 when nodes were selected, 1 when none were and kFail on an error.
 * Further cases cover namespace stripping, queries relative to a context node, and documents with
 * external entities.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "net/xml_query.h"
#include "partner_backend.h"

namespace tarn {
namespace {

// Only the first Error has a SegmentIndex, so //Error selects two nodes and //SegmentIndex one.
// The index attributes, 3 and 7, are unlike the nodes' positions, 0 and 1, so the two cannot be
// confused.
constexpr const char* kReply =
    "<ValidateEDIResult><ErrorList>"
    "<Error index=\"3\"><ErrorText>Bad date</ErrorText><DisplayHelpData><SegmentIndex>12"
    "</SegmentIndex></DisplayHelpData></Error>"
    "<Error index=\"7\"><ErrorText>Missing N1</ErrorText></Error>"
    "</ErrorList></ValidateEDIResult>";

TEST(XMLQuery, RepliesAndNodeTexts) {
  CXMLQuery q;
  q.xml = kReply;
  q.SetQuery("//Error");
  ASSERT_EQ(q.RunQuery(), 0);
  EXPECT_EQ(q.NodeCount(), 2);
  std::string text;
  EXPECT_EQ(q.GetNodeText(text, "ErrorText"), 0);
  EXPECT_EQ(text, "Bad date");
  // Positions count from 0, so 1 is the second Error. The read before this one used the first
  // without setting an index.
  q.SetNodeIndex(1);
  EXPECT_EQ(q.GetNodeText(text, "ErrorText"), 0);
  EXPECT_EQ(text, "Missing N1");
  EXPECT_EQ(q.GetNodeText(text, "DisplayHelpData"), 1);  // its first child is an element
  // A name that is not found answers 1 and leaves the caller's string alone, so a default put
  // there beforehand survives.
  text = "kept";
  EXPECT_EQ(q.GetNodeText(text, "Nothing"), 1);
  EXPECT_EQ(text, "kept");

  // Each query loads the text again; attributes and numbers.
  q.SetQuery("//Error/@%s", "index");
  ASSERT_EQ(q.RunQuery(), 0);
  long n = 0;
  // The answer is 3, the first attribute, although the node index was 1 for the earlier query: a
  // new query starts again at the first node.
  EXPECT_EQ(q.GetNodeLong(n, "#text"), 0);
  EXPECT_EQ(n, 3);
  q.SetQuery("//SegmentIndex");
  ASSERT_EQ(q.RunQuery(), 0);
  EXPECT_EQ(q.GetNodeLong(n, "#text"), 0);
  EXPECT_EQ(n, 12);

  // GetNodeTextAt: the first child's value; -1 only when index - 1 is above the count.
  q.SetQuery("//ErrorText");
  ASSERT_EQ(q.RunQuery(), 0);
  std::string at = "unchanged";
  // The index counts from 0, and the count here is 2. Indexes 2 and 3 select nothing yet answer 0,
  // since 2 - 1 and 3 - 1 are not above 2; 4 - 1 is, hence -1. A result of 0 therefore does not
  // prove that the string was filled.
  EXPECT_EQ(q.GetNodeTextAt(1, at), 0);
  EXPECT_EQ(at, "Missing N1");
  at = "unchanged";
  EXPECT_EQ(q.GetNodeTextAt(2, at), 0);
  EXPECT_EQ(at, "unchanged");
  EXPECT_EQ(q.GetNodeTextAt(3, at), 0);
  EXPECT_EQ(q.GetNodeTextAt(4, at), -1);
  EXPECT_EQ(at, "unchanged");
}

TEST(XMLQuery, EdgeCases) {
  CXMLQuery q;
  // A query of 4,200 characters keeps its first 4,095.
  const std::string longq(4200, 'a');
  // SetQuery takes a printf-style format, so text from elsewhere goes in through "%s".
  q.SetQuery("%s", longq.c_str());
  EXPECT_EQ(q.Query(), longq.substr(0, 4095));

  // Nothing selected: 1, an empty list, and no node text.
  q.xml = "<a><b>x</b></a>";
  q.SetQuery("/a/c");
  EXPECT_EQ(q.RunQuery(), 1);
  EXPECT_EQ(q.NodeCount(), 0);
  std::string t = "same";
  EXPECT_EQ(q.GetNodeText(t, "#text"), 1);
  EXPECT_EQ(t, "same");

  // CDATA answers "#cdata-section", not "#text".
  q.xml = "<a><b><![CDATA[1<2]]></b></a>";
  q.SetQuery("/a/b");
  ASSERT_EQ(q.RunQuery(), 0);
  EXPECT_EQ(q.GetNodeText(t, "#text"), 1);
  EXPECT_EQ(q.GetNodeText(t, "#cdata-section"), 0);
  EXPECT_EQ(t, "1<2");

  // Two text children around a comment: the first.
  q.xml = "<a>first<!-- c -->second</a>";
  q.SetQuery("/a");
  ASSERT_EQ(q.RunQuery(), 0);
  // The comment splits the text into two nodes, and they are not joined to "firstsecond".
  EXPECT_EQ(q.GetNodeText(t, "#text"), 0);
  EXPECT_EQ(t, "first");

  // Malformed XML, a bad XPath, no input.
  q.xml = "<a><b></a>";
  EXPECT_EQ(q.RunQuery(), CXMLQuery::kFail);
  EXPECT_EQ(q.ErrorText(), "Failed to bind to XML Document.");
  // The document is well formed this time, so the failure can only come from the XPath, which the
  // message quotes.
  q.xml = "<a/>";
  q.SetQuery("//[");
  EXPECT_EQ(q.RunQuery(), CXMLQuery::kFail);
  EXPECT_EQ(q.ErrorText(), "Error executing XPATH query: '//['");
  // A new object, because `q` still holds a document. Without input the result is kFail but the
  // error text stays empty.
  CXMLQuery empty;
  empty.SetQuery("/a");
  EXPECT_EQ(empty.RunQuery(), CXMLQuery::kFail);
  EXPECT_EQ(empty.ErrorText(), "");

  // Single-byte text without a declaration reads back byte for byte.
  q.xml = "<a>Caf\xE9</a>";
  // The byte E9 followed by "<" is not valid UTF-8, the encoding XML assumes without a
  // declaration, so this text needs handling of its own to load.
  q.SetQuery("/a");
  ASSERT_EQ(q.RunQuery(), 0);
  EXPECT_EQ(q.GetNodeText(t, "#text"), 0);
  EXPECT_EQ(t, "Caf\xE9");
}

TEST(XMLQuery, NamespaceStripping) {
  const char* soap =
      "<soap:Envelope xmlns:soap=\"http://schemas.xmlsoap.org/soap/envelope/\" "
      "xmlns:v=\"urn:v\"><soap:Body><v:Result v:code=\"2\">ok</v:Result></soap:Body>"
      "</soap:Envelope>";
  CXMLQuery plain;
  plain.xml = soap;
  plain.SetQuery("/Envelope/Body");
  // In XPath an unprefixed name matches only elements in no namespace, so this valid query selects
  // nothing.
  EXPECT_EQ(plain.RunQuery(), 1);

  CXMLQuery q;
  q.xml = soap;
  q.strip_namespaces = true;
  q.SetQuery("/Envelope/Body");
  ASSERT_EQ(q.RunQuery(), 0) << q.ErrorText();
  std::string t;
  EXPECT_EQ(q.GetNodeText(t, "Result"), 0);
  EXPECT_EQ(t, "ok");
  // Stripping covers attributes too: v:code is found as code.
  q.SetQuery("/Envelope/Body/Result/@code");
  ASSERT_EQ(q.RunQuery(), 0);
  EXPECT_EQ(q.GetNodeText(t, "#text"), 0);
  EXPECT_EQ(t, "2");
}

TEST(XMLQuery, ContextNodeAndFiles) {
  const std::string dir = test::MakeTempDir();
  const std::string path = dir + "/reply.xml";
  // The temporary stream closes at the end of this statement, so the file is complete before the
  // query opens it.
  std::ofstream(path) << kReply;
  CXMLQuery q;
  q.file = path;
  q.SetQuery("//Error");
  ASSERT_EQ(q.RunQuery(), 0);
  // Node 1 is the second Error. The relative query that follows starts from it and so finds
  // "Missing N1".
  ASSERT_TRUE(q.SetContextNode(1));
  q.SetQuery("ErrorText");
  ASSERT_EQ(q.RunQuery(), 0);
  std::string t;
  EXPECT_EQ(q.GetNodeText(t, "#text"), 0);
  EXPECT_EQ(t, "Missing N1");
  // The last query selected a single node, so position 5 is refused.
  EXPECT_FALSE(q.SetContextNode(5));

  CXMLQuery net;
  net.file = "http://127.0.0.1:1/reply.xml";
  net.SetQuery("/a");
  EXPECT_EQ(net.RunQuery(), CXMLQuery::kFail);
  std::filesystem::remove_all(dir);
}

// Entities that name files or the network are never read.
TEST(XMLQuery, ExternalEntitiesNeverResolved) {
  const std::string dir = test::MakeTempDir();
  const std::string secret = dir + "/secret.txt";
  std::ofstream(secret) << "TOPSECRET";
  // The probes cover a general entity naming a file, a parameter entity, an external DTD and an
  // entity fetched over HTTP.
  const std::string probes[] = {
      "<!DOCTYPE r [<!ENTITY x SYSTEM \"file:///etc/passwd\">]><r>&x;</r>",
      "<!DOCTYPE r [<!ENTITY x SYSTEM \"file://" + secret + "\">]><r>&x;</r>",
      "<!DOCTYPE r [<!ENTITY % p SYSTEM \"file://" + secret + "\"> %p;]><r>a</r>",
      "<!DOCTYPE r SYSTEM \"file://" + secret + "\"><r>a</r>",
      "<!DOCTYPE r [<!ENTITY x SYSTEM \"http://127.0.0.1:1/x\">]><r>&x;</r>",
  };
  for (const std::string& xml : probes) {
    SCOPED_TRACE(xml);
    // Each probe runs with and without stripping, so both settings are held to the same rule.
    for (bool strip : {false, true}) {
      CXMLQuery q;
      q.xml = xml;
      q.strip_namespaces = strip;
      q.SetQuery("/r");
      const int rc = q.RunQuery();
      if (rc != 0) continue;  // refusing the document is fine too
      std::string t;
      // The result is ignored on purpose: if nothing is read, `t` stays empty and the searches
      // below find nothing.
      q.GetNodeText(t, "#text");
      EXPECT_EQ(t.find("root:"), std::string::npos);
      EXPECT_EQ(t.find("TOPSECRET"), std::string::npos);
      // Had the entity been loaded, its reference would carry the file's text.
      std::string e;
      q.GetNodeText(e, "x");
      EXPECT_EQ(e.find("root:"), std::string::npos);
      EXPECT_EQ(e.find("TOPSECRET"), std::string::npos);
    }
  }
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace tarn
