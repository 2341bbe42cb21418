// The XML export: document layout, loops and repeating segments, element
// lines, error blocks, escaping, and files that cannot be written.
#include <gtest/gtest.h>
#include <libxml/parser.h>
#include <libxml/tree.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "dictionary/tests/dictmgr_fixture.h"
#include "dictionary/edi_xml_export.h"
#include "dictionary/tests/xml_line_ends.h"
#include "engine/tests/po_fixture.h"

namespace {

std::string WriteDocument(const CEDIFile& file, const CXmlStylesheetRef* stylesheet = nullptr,
                          const CXmlNameMap* names = nullptr) {
  std::string out;
  CFileStream stream;
  stream.OpenMemoryOutput(out);
  EXPECT_EQ(file.WriteXml(stream, stylesheet, names), 0);
  return out;
}

std::string ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

std::string Translated(std::string_view text) {
  std::string out;
  for (char c : text) {
    if (c == '\n') out += '\r';
    out += c;
  }
  return out;
}

// Whether libxml2 reads the text as a well-formed document (no network, no entities).
bool WellFormed(const std::string& text) {
  xmlDocPtr doc = xmlReadMemory(text.data(), static_cast<int>(text.size()), "export.xml", nullptr,
                                XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
  if (!doc) return false;
  xmlFreeDoc(doc);
  return true;
}

// The number of times a text occurs.
int Count(const std::string& text, const std::string& what) {
  int n = 0;
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

void SetIsa(CEDIEnv& env) {
  for (auto [key, value] :
       {std::pair{EDIKey::kAuthQual, "00"}, {EDIKey::kSecurityQual, "00"}, {EDIKey::kStandard, "U"},
        {EDIKey::kVersion, "00401"}, {EDIKey::kAck, "0"}, {EDIKey::kTest, "T"}}) {
    env.SetProperty(key, value);
  }
}

TEST(XmlExport, EmptyFile) {
  CEDIFile file;
  EXPECT_EQ(WriteDocument(file), "<?xml version=\"1.0\" encoding=\"iso-8859-1\" ?><Batch>\n</Batch>\n");

  dictmgr_test::TempFolder folder;
  const std::string path = folder / "empty.xml";
  ASSERT_EQ(file.ExportXml(path, nullptr, nullptr), kXmlExportOk);
  EXPECT_EQ(ReadBytes(path), "<?xml version=\"1.0\" encoding=\"iso-8859-1\" ?><Batch>\r\n</Batch>\r\n");

  // A file that cannot be created: E_FAIL, nothing written.
  EXPECT_EQ(file.ExportXml(folder / "no-such-folder/out.xml", nullptr, nullptr), kXmlExportFailed);
  EXPECT_FALSE(std::filesystem::exists(folder / "no-such-folder"));
}

TEST(XmlExport, StylesheetLine) {
  CEDIFile file;
  CXmlStylesheetRef sheet{"", "view.xsl"};
  EXPECT_EQ(WriteDocument(file, &sheet),
            "<?xml version=\"1.0\" encoding=\"iso-8859-1\" ?><?xml-stylesheet type=\"text/xsl\" href=\"view.xsl\"?>\n"
            "<Batch>\n</Batch>\n");
  sheet = {"text/css", "a\"b.css"};
  EXPECT_NE(WriteDocument(file, &sheet).find("<?xml-stylesheet type=\"text/css\" href=\"a&quot;b.css\"?>\n"),
            std::string::npos);
  sheet = {"text/css", ""};  // without an href: no line
  EXPECT_EQ(WriteDocument(file, &sheet), WriteDocument(file));
}

// The export of kTwoLoopPo with an error on the ship-to N3 (written by WriteXml: LF line ends,
// CR LF in the error block).
constexpr char kGoldenPo[] =
    "<?xml version=\"1.0\" encoding=\"iso-8859-1\" ?><Batch>\n"
    "<Error type=\"SEGMENT\" name=\"B.N1.N3\">\r\n"
    "<ErrorMsg>Segment N3 has a data element problem</ErrorMsg>\r\n"
    "</Error>\r\n"
    "<Interchange type=\"ISA\" auth-qual=\"00\" security-qual=\"00\" sender-qual=\"ZZ\" "
    "sender-id=\"SENDER\" receiver-qual=\"ZZ\" receiver-id=\"RECEIVER\" date=\"261213\" time=\"1030\" "
    "standard=\"U\" version=\"00401\" control=\"000000001\" ack=\"0\" test=\"T\" "
    "><FunctionalGroup type=\"GS\" group=\"PO\" sender=\"SENDER\" receiver=\"RECEIVER\" "
    "date=\"20261213\" time=\"1030\" control=\"1\" standard=\"X\" version=\"004010\" "
    "><Document type=\"850\" name=\"Purchase Order\">\n"
    "<RepeatingSegment type=\"ST\">\n"
    "<Segment type=\"ST\" name=\"Transaction Set Header\">\n"
    "<Element type=\"143\" name=\"Transaction Set Identifier Code\" value=\"Purchase Order\">850</Element>\n"
    "<Element type=\"329\" name=\"Transaction Set Control Number\">0001</Element>\n"
    "</Segment>\n"
    "</RepeatingSegment>\n"
    "<RepeatingSegment type=\"BEG\">\n"
    "<Segment type=\"BEG\" name=\"Beginning Segment for Purchase Order\">\n"
    "<Element type=\"353\" name=\"Transaction Set Purpose Code\" value=\"Original\">00</Element>\n"
    "<Element type=\"92\" name=\"Purchase Order Type Code\" value=\"Stand-alone Order\">SA</Element>\n"
    "<Element type=\"324\" name=\"Purchase Order Number\">PO123</Element>\n"
    "<Element type=\"373\" name=\"Date\">20261213</Element>\n"
    "</Segment>\n"
    "</RepeatingSegment>\n"
    "<RepeatingSegment type=\"REF\">\n"
    "<Segment type=\"REF\" name=\"Reference Identification\">\n"
    "<Element type=\"128\" name=\"Reference Identification Qualifier\" value=\"Department Number\">DP</Element>\n"
    "<Element type=\"127\" name=\"Reference Identification\">12</Element>\n"
    "</Segment>\n"
    "<Segment type=\"REF\" name=\"Reference Identification\">\n"
    "<Element type=\"128\" name=\"Reference Identification Qualifier\" value=\"Internal Vendor Number\">IA</Element>\n"
    "<Element type=\"127\" name=\"Reference Identification\">V987</Element>\n"
    "</Segment>\n"
    "</RepeatingSegment>\n"
    "<Loop type=\"N1\">\n"
    "<RepeatingSegment type=\"N1\">\n"
    "<Segment type=\"N1\" name=\"Name\">\n"
    "<Element type=\"98\" name=\"Entity Identifier Code\" value=\"Bill-to-Party\">BT</Element>\n"
    "<Element type=\"93\" name=\"Name\">AT&amp;T</Element>\n"
    "</Segment>\n"
    "</RepeatingSegment>\n"
    "<RepeatingSegment type=\"N3\">\n"
    "<Segment type=\"N3\" name=\"Address Information\">\n"
    "<Element type=\"166\" name=\"Address Information\">1 MAIN ST</Element>\n"
    "</Segment>\n"
    "</RepeatingSegment>\n"
    "</Loop>\n"
    "<Loop type=\"N1\">\n"
    "<RepeatingSegment type=\"N1\">\n"
    "<Segment type=\"N1\" name=\"Name\">\n"
    "<Element type=\"98\" name=\"Entity Identifier Code\" value=\"Ship To\">ST</Element>\n"
    "<Element type=\"93\" name=\"Name\">&lt;5 DOCKS</Element>\n"
    "</Segment>\n"
    "</RepeatingSegment>\n"
    "<RepeatingSegment type=\"N3\">\n"
    "<Segment type=\"N3\" name=\"Address Information\">\n"
    "<Element type=\"166\" name=\"Address Information\">2 DOCK RD</Element>\n"
    "<Element type=\"166\" name=\"Address Information\">SUITE 4</Element>\n"
    "</Segment>\n"
    "</RepeatingSegment>\n"
    "</Loop>\n"
    "<Loop type=\"PO1\">\n"
    "<RepeatingSegment type=\"PO1\">\n"
    "<Segment type=\"PO1\" name=\"Baseline Item Data\">\n"
    "<Element type=\"350\" name=\"Assigned Identification\">1</Element>\n"
    "<Element type=\"330\" name=\"Quantity Ordered\">12</Element>\n"
    "<Element type=\"355\" name=\"Unit or Basis for Measurement Code\" value=\"Each\">EA</Element>\n"
    "<Element type=\"350\" name=\"Assigned Identification\">X1</Element>\n"
    "<Element type=\"235\" name=\"Product/Service ID Qualifier\" value=\"Vendor's (Seller's) Part Number\" repeat=\"1\">VP</Element>\n"
    "<Element type=\"235\" name=\"Product/Service ID Qualifier\" value=\"U.P.C. Consumer Package Code\" repeat=\"2\">UP</Element>\n"
    "</Segment>\n"
    "</RepeatingSegment>\n"
    "</Loop>\n"
    "<Loop type=\"CTT\">\n"
    "<RepeatingSegment type=\"CTT\">\n"
    "<Segment type=\"CTT\" name=\"Transaction Totals\">\n"
    "<Element type=\"354\" name=\"Number of Line Items\">1</Element>\n"
    "</Segment>\n"
    "</RepeatingSegment>\n"
    "</Loop>\n"
    "<RepeatingSegment type=\"SE\">\n"
    "<Segment type=\"SE\" name=\"Transaction Set Trailer\">\n"
    "<Element type=\"96\" name=\"Number of Included Segments\">11</Element>\n"
    "<Element type=\"329\" name=\"Transaction Set Control Number\">0001</Element>\n"
    "</Segment>\n"
    "</RepeatingSegment>\n"
    "</Document>\n"
    "</FunctionalGroup>\n"
    "</Interchange>\n"
    "</Batch>\n";

TEST(XmlExport, TwoLoopPurchaseOrder) {
  PoFile po;
  SetIsa(*po.env);
  CEDITxn* txn = po.AddPo(kTwoLoopPo);
  // A segment error (and a flagged note on another segment, which gets no block).
  CEDISeg* shipN3 = txn->FindSegment("B.N1(ST).N3");
  ASSERT_NE(shipN3, nullptr);
  shipN3->Messages().AddErrorF(308, "Segment %s has a data element problem", "N3");
  txn->FindSegment("CTT")->Messages().AddFlaggedF(301, "%s", "Only a note");

  const std::string xml = WriteDocument(po.file);
  EXPECT_EQ(xml, kGoldenPo);
  EXPECT_TRUE(WellFormed(xml));
  EXPECT_EQ(Count(xml, "<Loop type=\"N1\">"), 2);
  EXPECT_EQ(Count(xml, "<Loop "), Count(xml, "</Loop>"));

  // The file holds the same text with every LF stored as CR LF (error lines: CR CR LF).
  dictmgr_test::TempFolder folder;
  ASSERT_EQ(po.file.ExportXml(folder / "po.xml", nullptr, nullptr), kXmlExportOk);
  const std::string stored = ReadBytes(folder / "po.xml");
  EXPECT_EQ(stored, Translated(xml));
  EXPECT_NE(stored.find("</Error>\r\r\n"), std::string::npos);
}

TEST(XmlExport, ErrorBlocksOrderAndKinds) {
  PoFile po;
  CEDITxn* txn = po.AddPo(kTwoLoopPo);
  po.env->Messages().AddErrorF(12, "%s", "Bad <envelope>");
  po.grp->Messages().AddFlaggedF(106, "%s", "Group note");
  txn->Messages().AddErrorF(205, "%s", "Txn & more");
  txn->FindSegment("BEG")->Messages().AddErrorF(301, "%s", "First");
  txn->FindSegment("BEG")->Messages().AddFlaggedF(302, "%s", "Second");

  const std::string xml = WriteDocument(po.file);
  const std::string expected =
      "<Error type=\"ENVELOPE\" ctrl=\"000000001\">\r\n<ErrorMsg>Bad &lt;envelope&gt;</ErrorMsg>\r\n</Error>\r\n"
      "<Error type=\"GROUP\" ctrl=\"1\">\r\n<ErrorMsg>Group note</ErrorMsg>\r\n</Error>\r\n"
      "<Error type=\"MESSAGE\" ctrl=\"0001\">\r\n<ErrorMsg>Txn &amp; more</ErrorMsg>\r\n</Error>\r\n"
      "<Error type=\"SEGMENT\" name=\"H.BEG\">\r\n<ErrorMsg>First</ErrorMsg>\r\n<ErrorMsg>Second</ErrorMsg>\r\n"
      "</Error>\r\n<Interchange ";
  EXPECT_NE(xml.find(expected), std::string::npos) << xml.substr(0, 800);
  EXPECT_EQ(WriteErrorsXml(*po.grp).substr(0, 16), "<Error type=\"GRO");
  EXPECT_TRUE(WellFormed(xml));
}

TEST(XmlExport, ElementLines) {
  PoFile po;
  CEDITxn* txn = po.AddPo("ST*850*0001~PO1*1*12*EA:X1*VP^UP~N4*AB&CITY*XX*YY~ZZZ*A*B:C~SE*5*0001~");
  auto segmentXml = [&](const char* tag, const CXmlNameMap* names = nullptr) {
    std::string out;
    CFileStream stream;
    stream.OpenMemoryOutput(out);
    WriteSegmentXml(stream, *txn->FindSegment(tag), names);
    return out;
  };
  // A composite: one line per component with the component's element id and
  // title; a repeating element: repeat="1", repeat="2"; coded values carry
  // their description.
  EXPECT_EQ(segmentXml("PO1"),
            "<Segment type=\"PO1\" name=\"Baseline Item Data\">\n"
            "<Element type=\"350\" name=\"Assigned Identification\">1</Element>\n"
            "<Element type=\"330\" name=\"Quantity Ordered\">12</Element>\n"
            "<Element type=\"355\" name=\"Unit or Basis for Measurement Code\" value=\"Each\">EA</Element>\n"
            "<Element type=\"350\" name=\"Assigned Identification\">X1</Element>\n"
            "<Element type=\"235\" name=\"Product/Service ID Qualifier\" value=\"Vendor's (Seller's) Part Number\" "
            "repeat=\"1\">VP</Element>\n"
            "<Element type=\"235\" name=\"Product/Service ID Qualifier\" value=\"U.P.C. Consumer Package Code\" "
            "repeat=\"2\">UP</Element>\n"
            "</Segment>\n");
  // Elements beyond the definition, and a segment without one: the loc form.
  EXPECT_EQ(segmentXml("N4"),
            "<Segment type=\"N4\" name=\"Geographic Location\">\n"
            "<Element type=\"19\" name=\"City Name\">AB&amp;CITY</Element>\n"
            "<Element loc=\"N402\">XX</Element>\n<Element loc=\"N403\">YY</Element>\n</Segment>\n");
  EXPECT_EQ(segmentXml("ZZZ"),
            "<Segment type=\"ZZZ\">\n<Element loc=\"ZZZ01\">A</Element>\n<Element loc=\"ZZZ02\">B</Element>\n"
            "<Element loc=\"ZZZ02\">C</Element>\n</Segment>\n");
  // Names from the caller's map: tag and element, and for later components the component too.
  CXmlNameMap names = {{"PO101", "LineNumber"}, {"PO10302", "Second part"}, {"PO103", "Unit"}};
  const std::string named = segmentXml("PO1", &names);
  EXPECT_NE(named.find("<Element type=\"350\" name=\"LineNumber\">1</Element>"), std::string::npos);
  EXPECT_NE(named.find("<Element type=\"355\" name=\"Unit\" value=\"Each\">EA</Element>"), std::string::npos);
  EXPECT_NE(named.find("<Element type=\"350\" name=\"Second part\">X1</Element>"), std::string::npos);
}

TEST(XmlExport, Escaping) {
  struct Case {
    const char* text;
    const char* content;
    const char* attribute;
  } cases[] = {
      {"AT&T", "AT&amp;T", "AT&amp;T"},
      {"<5", "&lt;5", "&lt;5"},
      {"a>b", "a&gt;b", "a&gt;b"},
      {"say \"hi\"", "say &quot;hi&quot;", "say &quot;hi&quot;"},
      {"tab\there", "tab\there", "tab&#9;here"},
      {"line\nfeed", "line\nfeed", "line&#10;feed"},
      {"cr\rhere", "cr&#13;here", "cr&#13;here"},
      {"gs\x1d" "end", "gs&#xE01D;end", "gs&#xE01D;end"},
      {"\x01\x0b\x0c\x1f", "&#xE001;&#xE00B;&#xE00C;&#xE01F;", "&#xE001;&#xE00B;&#xE00C;&#xE01F;"},
      {"caf\xe9 \x80\xff", "caf\xe9 \x80\xff", "caf\xe9 \x80\xff"},  // iso-8859-1 bytes stay
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    std::string content, attribute;
    XmlEscape(c.text, content);
    XmlEscape(c.text, attribute, true);
    EXPECT_EQ(content, c.content);
    EXPECT_EQ(attribute, c.attribute);
  }
  std::string out;
  WriteXmlAttribute("sender-id", "", out);
  EXPECT_EQ(out, "");
  WriteXmlAttribute("sender-id", "A&B", out);
  EXPECT_EQ(out, "sender-id=\"A&amp;B\" ");
}

// Hostile bytes everywhere (values, tags, header values, dictionary titles,
// messages) still give a well-formed document that reads back byte for byte.
TEST(XmlExport, HostileBytesStayWellFormed) {
  std::string source = kPoDictionarySource;
  source.replace(source.find("segment N1 Name"), 15, "segment N1 Na\"me <&> \x01\x1b");
  source.replace(source.find("Purchase Order\n"), 14, "Purchase \"Order\" <x>");
  PoFile po;
  po.dict = CompilePoDictionary(source);
  po.grp->SetDictionary(po.dict.get());
  po.env->SetProperty(EDIKey::kSenderId, "A\"B<C>&\x02\x7f\xe9");
  CEDITxn* txn = po.AddPo("ST*850*0001~N1*ST*\"q\" \x01\x08\x0b\x0c\x0e\x1f\r\t end~SE*3*0001~");
  CEDISeg* odd = txn->NewSegment("Z\"<");
  odd->SetElement(0, "x\x03y");
  txn->InsertSegment(odd, txn->FindSegment("N1"));
  odd->SetParent(txn);
  txn->FindSegment("N1")->Messages().AddErrorF(301, "%s", "bad \x01 \"byte\" <here>");
  txn->SetProperty(EDIKey::kControl, "00\"01");
  txn->Messages().AddErrorF(205, "%s", "ctl");

  const std::string xml = WriteDocument(po.file);
  ASSERT_TRUE(WellFormed(xml)) << xml;
  EXPECT_NE(xml.find("<Segment type=\"N1\" name=\"Na&quot;me &lt;&amp;&gt; &#xE001;&#xE01B;\">"), std::string::npos);
  EXPECT_NE(xml.find("<Document type=\"850\" name=\"Purchase &quot;Order&quot; &lt;x&gt;\">"), std::string::npos);
  EXPECT_NE(xml.find("<Segment type=\"Z&quot;&lt;\">"), std::string::npos);

  // The element text reads back as the bytes it was, the control characters as U+E000 + byte.
  xmlDocPtr doc = xmlReadMemory(xml.data(), static_cast<int>(xml.size()), "x.xml", nullptr, XML_PARSE_NONET);
  ASSERT_NE(doc, nullptr);
  std::string texts;
  for (xmlNodePtr n = xmlDocGetRootElement(doc); n;) {
    if (n->type == XML_ELEMENT_NODE && xmlStrEqual(n->name, BAD_CAST "Element")) {
      xmlChar* t = xmlNodeGetContent(n);
      texts += reinterpret_cast<const char*>(t);
      texts += '|';
      xmlFree(t);
    }
    if (n->children) n = n->children;
    else {
      while (n && !n->next) n = n->parent;
      if (n) n = n->next;
    }
  }
  xmlFreeDoc(doc);
  EXPECT_NE(texts.find("\"q\" \xee\x80\x81\xee\x80\x88\xee\x80\x8b\xee\x80\x8c\xee\x80\x8e\xee\x80\x9f\r\t end|"),
            std::string::npos);
  EXPECT_NE(texts.find("x\xee\x80\x83y|"), std::string::npos);

  dictmgr_test::TempFolder folder;
  ASSERT_EQ(po.file.ExportXml(folder / "hostile.xml", nullptr, nullptr), kXmlExportOk);
  EXPECT_TRUE(WellFormed(ReadBytes(folder / "hostile.xml")));
}

TEST(XmlExport, MailbagBatchAttributes) {
  CEDIFile file;
  file.SetMailbag(true);
  file.SetProperty("control", "M&1");
  file.SetProperty("date", "261213");
  file.SetProperty("time", "103000");
  file.SetProperty("trailer-count", "0");
  const std::string xml = WriteDocument(file);
  EXPECT_EQ(xml,
            "<?xml version=\"1.0\" encoding=\"iso-8859-1\" ?><Batch version=\"00304\" date=\"261213\" "
            "time=\"103000\" tz=\"UT\" control=\"M&amp;1\" test=\"P\" trailer-count=\"0\" ></Batch>\n");
  EXPECT_TRUE(WellFormed(xml));
}

TEST(XmlExport, HeaderAttributesByStandard) {
  CEDIFile file;
  auto env = std::make_unique<CEDIEnv>();
  env->SetStandard(EDIStandard::EDIFACT);
  env->SetProperty(EDIKey::kSenderId, "SENDER");
  env->SetProperty(EDIKey::kControl, "42");
  env->SetProperty(EDIKey::kDate, "261213");
  env->SetProperty(EDIKey::kTime, "1030");
  env->SetProperty(EDIKey::kAppRef, "ORDERS");
  auto grp = std::make_unique<CEDIGrp>(nullptr, &env->Delimiters());
  grp->SetStandard(EDIStandard::EDIFACT);
  grp->SetProperty(EDIKey::kGroup, "ORDERS");
  env->AddGroup(std::move(grp));
  CEDIEnv* unb = env.get();
  file.AddEnvelope(std::move(env));
  std::string xml = WriteDocument(file);
  EXPECT_NE(xml.find("<Interchange type=\"UNB\" standard=\"" + unb->GetProperty(EDIKey::kStandard) +
                     "\" version=\"" + unb->GetProperty(EDIKey::kVersion) +
                     "\" sender-id=\"SENDER\" date=\"261213\" time=\"1030\" control=\"42\" app-ref=\"ORDERS\" "),
            std::string::npos)
      << xml;
  EXPECT_NE(xml.find("><FunctionalGroup type=\"UNG\" group=\"ORDERS\" "), std::string::npos) << xml;
  EXPECT_NE(xml.find("></FunctionalGroup>\n</Interchange>\n</Batch>\n"), std::string::npos);

  // TRADACOMS groups carry no type attribute.
  unb->SetStandard(EDIStandard::TRADACOMS);
  xml = WriteDocument(file);
  EXPECT_NE(xml.find("<Interchange type=\"STX\" "), std::string::npos);
  EXPECT_NE(xml.find("><FunctionalGroup group=\"ORDERS\" "), std::string::npos) << xml;
}

TEST(XmlExport, LoopsOfNestedAndRepeatedIterations) {
  PoFile po;
  // Two PO1 loops, the first with two PID loops of one segment each, then an N1 loop.
  CEDITxn* txn = po.AddPo("ST*850*0001~PO1*1~PID*F~PID*F~PO1*2~N1*ST*X~SE*7*0001~");
  // Place the N1 after the PO1 loop into the N1 loop row.
  const std::string xml = WriteDocument(po.file);
  const std::string body = xml.substr(xml.find("<Document"));
  auto compact = [](std::string s) {
    std::string out;
    std::istringstream in(s);
    std::string line;
    while (std::getline(in, line)) {
      if (line.rfind("<Loop", 0) == 0 || line == "</Loop>" || line.rfind("<RepeatingSegment", 0) == 0 ||
          line == "</RepeatingSegment>" || line.rfind("<Segment", 0) == 0)
        out += line.substr(0, line.find('"') == std::string::npos ? line.size() : line.find('"', line.find('"') + 1) + 1) + "\n";
    }
    return out;
  };
  EXPECT_EQ(compact(body),
            "<RepeatingSegment type=\"ST\"\n<Segment type=\"ST\"\n</RepeatingSegment>\n"
            "<Loop type=\"PO1\"\n<RepeatingSegment type=\"PO1\"\n<Segment type=\"PO1\"\n</RepeatingSegment>\n"
            "<Loop type=\"PID\"\n<RepeatingSegment type=\"PID\"\n<Segment type=\"PID\"\n</RepeatingSegment>\n"
            "</Loop>\n<Loop type=\"PID\"\n<Segment type=\"PID\"\n</Loop>\n"
            "</Loop>\n<Loop type=\"PO1\"\n<RepeatingSegment type=\"PO1\"\n<Segment type=\"PO1\"\n</RepeatingSegment>\n"
            "</Loop>\n<Loop type=\"N1\"\n<RepeatingSegment type=\"N1\"\n<Segment type=\"N1\"\n</RepeatingSegment>\n"
            "</Loop>\n<RepeatingSegment type=\"SE\"\n<Segment type=\"SE\"\n</RepeatingSegment>\n");
  EXPECT_TRUE(WellFormed(xml));
  (void)txn;
}

}  // namespace

namespace {

// The export handed out piece by piece, each piece checked against the writer's buffer size.
std::string WritePieces(const CEDIFile& file, int* pieces = nullptr) {
  std::string out;
  int count = 0;
  EXPECT_TRUE(WriteXmlPieces(file, [&](std::string_view piece) {
    EXPECT_LE(piece.size(), 65536u);
    EXPECT_FALSE(piece.empty());
    out.append(piece);
    ++count;
    return true;
  }, nullptr, nullptr));
  if (pieces) *pieces = count;
  return out;
}

}  // namespace

// A value longer than the writer's buffer holds once escaped goes out whole, across pieces,
// every byte escaped as in a short one; in the pieces a line feed of content becomes CR LF.
TEST(XmlExport, ValuesLongerThanTheBufferKeepEveryByte) {
  PoFile po;
  CEDITxn* txn = po.AddPo("ST*850*0001~N1*ST*SHORT~SE*3*0001~");
  std::string value, escaped;
  for (int i = 0; i < 6000; ++i) {
    value += "a&b<c\x01\n";
    escaped += "a&amp;b&lt;c&#xE001;\n";
  }
  CEDISeg* big = txn->NewSegment("ZZZ");
  big->SetElement(0, value);
  big->SetElement(1, "after");
  txn->InsertSegment(big, txn->FindSegment("N1"));
  big->SetParent(txn);

  const std::string lf = WriteDocument(po.file);
  EXPECT_NE(lf.find("<Element loc=\"ZZZ01\">" + escaped + "</Element>\n<Element loc=\"ZZZ02\">after</Element>"),
            std::string::npos);
  int pieces = 0;
  const std::string crlf = WritePieces(po.file, &pieces);
  EXPECT_GE(pieces, 3);  // 132 KB of escaped value alone
  EXPECT_EQ(crlf, xml_test::EveryLfAsCrLf(lf));
  EXPECT_NE(crlf.find("a&amp;b&lt;c&#xE001;\r\na&amp;"), std::string::npos);
  EXPECT_TRUE(WellFormed(crlf));
}

// HL7 escape sequences stand for the characters a reader of the document expects; the model
// keeps them as read.
TEST(XmlExport, Hl7EscapeSequencesAreDecoded) {
  const std::string text =
      "MSH|^~\\&|APP|FAC|RAPP|RFAC|202311141200||ADT^A01|MSG1|P|2.5\r"
      "PID|1||SMITH \\T\\ SONS|A\\S\\B|C\\R\\D \\F\\ \\E\\|\\H\\BOLD\\N\\\r";
  CFileStream in;
  in.OpenMemory(text);
  CEDIFile file;
  file.Parse(in, -1);
  ASSERT_EQ(file.GetEnvelopeCount(), 1);
  const std::string xml = WriteDocument(file);
  for (const char* element : {"<Element loc=\"PID03\">SMITH &amp; SONS</Element>",
                              "<Element loc=\"PID04\">A^B</Element>",
                              "<Element loc=\"PID05\">C~D | \\</Element>",
                              "<Element loc=\"PID06\">\\H\\BOLD\\N\\</Element>"})
    EXPECT_NE(xml.find(element), std::string::npos) << element << "\n" << xml;
  EXPECT_TRUE(WellFormed(xml));
}

// HL7 sub-components are written with the interchange's sub-component separator, escaped as
// content; a separator that needs no escaping stays as it is.
TEST(XmlExport, Hl7SubComponentsTakeTheSeparatorEscaped) {
  struct Case {
    const char* msh;
    const char* pid;
    const char* element;
  } cases[] = {
      {"MSH|^~\\&|APP|FAC|RAPP|RFAC|202311141200||ADT^A01|MSG1|P|2.5\r", "PID|1||A&B<1>&C\r",
       "<Element loc=\"PID03\">A&amp;B&lt;1&gt;&amp;C</Element>\n"},
      {"MSH|^~\\#|APP|FAC|RAPP|RFAC|202311141200||ADT^A01|MSG1|P|2.5\r", "PID|1||A#B&C\r",
       "<Element loc=\"PID03\">A#B&amp;C</Element>\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.msh);
    const std::string text = std::string(c.msh) + "EVN|A01|202311141200\r" + c.pid;
    CFileStream in;
    in.OpenMemory(text);
    CEDIFile file;
    file.Parse(in, -1);
    ASSERT_EQ(file.GetEnvelopeCount(), 1);
    const std::string lf = WriteDocument(file);
    EXPECT_NE(lf.find(c.element), std::string::npos) << lf;
    EXPECT_EQ(WritePieces(file), xml_test::EveryLfAsCrLf(lf));
  }
}

namespace {

// The segments of a parsed file whose values stay in the bytes read: they hand them out with
// the table of byte kinds of the interchange's delimiters, not the one of values held narrow.
int SegmentsReadFromInput(const CEDIFile& file) {
  int count = 0;
  auto note = [&](const CEDISeg* seg) {
    std::string_view text;
    const EDIByteKinds* kinds = nullptr;
    if (seg && seg->GetInputValues(text, kinds) && kinds != &CEDISeg::NarrowKinds()) ++count;
  };
  for (const CEDIEnv* env = file.GetFirstEnvelope(); env; env = env->GetNext())
    for (const CEDIGrp* grp = env->GetFirstGroup(); grp; grp = grp->GetNext())
      for (const CEDITxn* txn = grp->GetFirstTransaction(); txn; txn = CEDIGrp::NextOf(txn))
        for (const CEDISeg* seg = txn->GetFirstSegment(); seg; seg = seg->GetNext()) note(seg);
  return count;
}

}  // namespace

// Values the export reads where the file's bytes hold them, through the table of byte kinds
// their segment hands out, are written as the same values held packed: components, repeats,
// empty values, released delimiters, HL7 sub-components and escapes.
TEST(XmlExport, ValuesKeptInTheReadBytesExportAsHeldOnes) {
  const std::string x12 =
      "ISA*00*          *00*          *ZZ*SENDER         *ZZ*RECEIVER       *261213*1200*^*00501*000000101*0*P*>~"
      "GS*PO*SENDER*RECEIVER*20261213*1200*1*X*005010~ST*850*0001~BEG*00*SA*PO1**20261213~"
      "REF*ZZ*A^B^^C*X>Y>>Z^P>Q~N1*ST*A&B <C>**92*\"1\"~PO1*1*2*EA*3.5**VN*ITEM1~SE*6*0001~GE*1*1~"
      "IEA*1*000000101~";
  const std::string edifact =
      "UNA:+.? 'UNB+UNOA:3+SENDER+RECEIVER+261213:1200+REF1'UNH+1+ORDERS:D:96A:UN'"
      "BGM+220+PO?+1+9'FTX+AAA+++ONE?:TWO:THREE?'S::FOUR'NAD+BY+++A&B <C>'UNT+4+1'UNZ+1+REF1'";
  const std::string hl7 =
      "MSH|^~\\&|APP|FAC|RAPP|RFAC|202311141200||ADT^A01|MSG1|P|2.5\r"
      "EVN|A01|202311141200\r"
      "PID|1||A&B<1>&C~D^E&F||SMITH^JO&&E||X~~Y\r"
      "NK1|1|DOE^JANE|SPO~FRI||\r"
      "NTE|1||SMITH \\T\\ SONS\r";
  const struct {
    const std::string* text;
    const char* lines;  // of a value with components, repeats or released delimiters
  } cases[] = {
      {&x12,
       "<Element loc=\"REF03\">X</Element>\n<Element loc=\"REF03\">P</Element>\n"
       "<Element loc=\"REF03\">Y</Element>\n<Element loc=\"REF03\">Q</Element>\n"
       "<Element loc=\"REF03\">Z</Element>\n"},
      {&edifact,
       "<Element loc=\"FTX04\">ONE:TWO</Element>\n<Element loc=\"FTX04\">THREE'S</Element>\n"
       "<Element loc=\"FTX04\">FOUR</Element>\n"},
      {&hl7,
       "<Element loc=\"PID03\">A&amp;B&lt;1&gt;&amp;C</Element>\n<Element loc=\"PID03\">D</Element>\n"
       "<Element loc=\"PID03\">E&amp;F</Element>\n"},
  };
  for (const auto& c : cases) {
    const std::string* text = c.text;
    SCOPED_TRACE(*text);
    CFileStream packedIn;
    packedIn.OpenMemory(*text);
    CEDIFile packed;
    packed.Parse(packedIn, -1);
    CFileStream keptIn;
    keptIn.OpenHeldMemory(std::make_shared<const std::string>(*text));
    CEDIFile kept;
    kept.Parse(keptIn, -1);
    ASSERT_EQ(kept.GetEnvelopeCount(), 1);
    EXPECT_EQ(SegmentsReadFromInput(packed), 0);
    EXPECT_GE(SegmentsReadFromInput(kept), 3);
    const std::string lf = WriteDocument(packed);
    EXPECT_NE(lf.find(c.lines), std::string::npos) << lf;
    EXPECT_EQ(WriteDocument(kept), lf);
    EXPECT_EQ(WritePieces(kept), xml_test::EveryLfAsCrLf(lf));
    EXPECT_TRUE(WellFormed(lf)) << lf;
  }
}
