#include "views/xml_page.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "common/tests/scratch.h"
#include "document/doc_engine.h"
#include "engine/edi_file.h"

namespace tarn {
namespace {

TEST(XmlPage, ShowsElementsAttributesAndTextEscapedAndIndented) {
  const std::string xml =
      "<?xml version=\"1.0\" encoding=\"iso-8859-1\" ?><Batch>\n<Interchange sender-id=\"A&amp;B\" "
      "note=\"&lt;script&gt;\"><Element type=\"92\">S\xE9</Element><Empty/></Interchange>\n"
      "<!-- a note --></Batch>";
  std::string page;
  std::string error;
  ASSERT_TRUE(BuildXmlPage(xml, page, &error)) << error;
  EXPECT_NE(page.find("<meta charset=\"utf-8\">"), std::string::npos);
  // The declaration names the export's own encoding; its bytes arrive as UTF-8.
  EXPECT_NE(page.find("encoding=\"iso-8859-1\""), std::string::npos) << page;
  EXPECT_NE(page.find("S\xC3\xA9"), std::string::npos);
  // Values are escaped again: no markup of the data reaches the page.
  EXPECT_EQ(page.find("<script"), std::string::npos);
  EXPECT_NE(page.find("\"A&amp;B\""), std::string::npos);
  EXPECT_NE(page.find("\"&lt;script&gt;\""), std::string::npos);
  // Nesting is kept: Element and Empty sit inside Interchange, inside Batch.
  const auto batch = page.find("&lt;Batch");
  const auto inter = page.find("&lt;Interchange");
  const auto element = page.find("&lt;Element");
  const auto empty = page.find("&lt;Empty</span><span class=\"t\">/&gt;");
  const auto endInter = page.find("&lt;/Interchange&gt;");
  ASSERT_NE(empty, std::string::npos) << page;
  EXPECT_LT(batch, inter);
  EXPECT_LT(inter, element);
  EXPECT_LT(element, empty);
  EXPECT_LT(empty, endInter);
  EXPECT_NE(page.find("a note"), std::string::npos);
  // Every opened block is closed.
  std::size_t opens = 0, closes = 0;
  for (std::size_t p = 0; (p = page.find("<div", p)) != std::string::npos; ++p) ++opens;
  for (std::size_t p = 0; (p = page.find("</div>", p)) != std::string::npos; ++p) ++closes;
  EXPECT_EQ(opens, closes);
}

TEST(XmlPage, RefusesTextThatIsNotXmlAndNeverReadsEntitiesOrFiles) {
  const struct {
    const char* name;
    std::string xml;
  } bad[] = {
      {"empty", ""},
      {"unclosed", "<Batch><Interchange></Batch>"},
      {"not xml", "ISA*00*~"},
  };
  for (const auto& c : bad) {
    SCOPED_TRACE(c.name);
    std::string page = "old";
    std::string error;
    EXPECT_FALSE(BuildXmlPage(c.xml, page, &error));
    EXPECT_TRUE(page.empty());
    EXPECT_FALSE(error.empty());
  }
  // An external entity is not fetched: the file's text never reaches the page.
  const std::string xxe =
      "<?xml version=\"1.0\"?><!DOCTYPE d [<!ENTITY x SYSTEM \"file:///etc/hostname\">]><d>[&x;]</d>";
  std::string page;
  if (BuildXmlPage(xxe, page, nullptr)) {
    std::string host;
    if (FILE* f = std::fopen("/etc/hostname", "r")) {
      char buf[256] = {};
      if (std::fgets(buf, sizeof buf, f)) host = buf;
      std::fclose(f);
    }
    while (!host.empty() && (host.back() == '\n' || host.back() == '\r')) host.pop_back();
    if (!host.empty()) {
      EXPECT_EQ(page.find("[" + host + "]"), std::string::npos);
    }
  }
}

// `count` segments of two elements each inside one batch: a few thousand nodes.
std::string ManyNodes(int count) {
  std::string xml = "<?xml version=\"1.0\"?><Batch>";
  for (int n = 0; n < count; ++n)
    xml += "<Segment id=\"S" + std::to_string(n) + "\"><Element>" + std::to_string(n) + "</Element><Element/></Segment>";
  return xml + "</Batch>";
}

// A step that follows the build sees the count grow towards the whole, and a step that
// answers false stops it: no page, the stop told, whatever the point it stopped at.
TEST(XmlPage, StepFollowsTheBuildAndStopsIt) {
  const std::string xml = ManyNodes(3000);
  std::string plain;
  ASSERT_TRUE(BuildXmlPage(xml, plain, nullptr));
  const struct {
    const char* name;
    int stopAt;  // the ask that answers false; 0: never
    bool built;
  } cases[] = {
      {"never stopped", 0, true},
      {"stopped at the first ask", 1, false},
      {"stopped at the third ask", 3, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    int asks = 0;
    std::size_t last = 0;
    std::size_t whole = 0;
    std::string page = "old";
    std::string error;
    const bool built = BuildXmlPage(xml, page, &error, [&](std::size_t done, std::size_t total) {
      ++asks;
      EXPECT_GT(done, last);
      EXPECT_LE(done, total);
      last = done;
      whole = total;
      return asks != c.stopAt;
    });
    EXPECT_EQ(built, c.built);
    if (c.built) {
      // The step changes nothing in what is shown; it was asked all along the way.
      EXPECT_EQ(page, plain);
      EXPECT_TRUE(error.empty());
      EXPECT_GE(asks, 10);
      EXPECT_GT(last * 2, whole);
    } else {
      EXPECT_EQ(asks, c.stopAt);
      EXPECT_TRUE(page.empty());
      EXPECT_EQ(error, kXmlPageStopped);
    }
  }
}


// The page read back as a reader sees it: one line for each block, with the number of blocks
// it sits in, and its text in runs, each run marked with the colour it is drawn in (t: tag,
// a: attribute name, v: attribute value, x: text, c: comment; "-": none), neighbours of one
// colour joined: "t:<Element>|x:text|t:</Element>".
std::vector<std::pair<int, std::string>> ReadPage(const std::string& page) {
  std::vector<std::pair<int, std::string>> lines;
  std::size_t p = page.find("<body>");
  EXPECT_NE(p, std::string::npos);
  if (p == std::string::npos) return lines;
  p += 6;
  int depth = 0;
  std::vector<std::string> colours;  // of the open inline elements
  std::string line;
  std::string lastColour;
  auto endLine = [&] {
    if (!line.empty()) lines.emplace_back(depth, line);
    line.clear();
    lastColour.clear();
  };
  auto colourOf = [](const std::string& tag) -> std::string {
    static const std::pair<const char*, const char*> kinds[] = {
        {"<span class=\"t\">", "t"}, {"<span class=\"a\">", "a"}, {"<span class=\"v\">", "v"},
        {"<span class=\"x\">", "x"}, {"<span class=\"c\">", "c"}, {"<i>", "a"},
        {"<u>", "v"},                {"<b>", "x"}};
    for (const auto& [open, colour] : kinds)
      if (tag == open) return colour;
    ADD_FAILURE() << "an element the page should not have: " << tag;
    return "?";
  };
  while (p < page.size()) {
    if (page.compare(p, 7, "</body>") == 0) break;
    if (page[p] == '<') {
      const std::size_t end = page.find('>', p);
      if (end == std::string::npos) {
        ADD_FAILURE() << "unclosed tag at " << p;
        break;
      }
      const std::string tag = page.substr(p, end + 1 - p);
      p = end + 1;
      if (tag.rfind("<div", 0) == 0) {
        endLine();
        ++depth;
      } else if (tag == "</div>") {
        endLine();
        --depth;
      } else if (tag[1] == '/') {
        if (colours.empty()) ADD_FAILURE() << "a close without an open: " << tag;
        else colours.pop_back();
      } else {
        colours.push_back(colourOf(tag));
      }
      continue;
    }
    std::string text;
    while (p < page.size() && page[p] != '<') {
      static const std::pair<const char*, char> entities[] = {{"&lt;", '<'}, {"&gt;", '>'}, {"&amp;", '&'}, {"&quot;", '"'}};
      bool entity = false;
      for (const auto& [name, c] : entities)
        if (page.compare(p, std::strlen(name), name) == 0) {
          text += c;
          p += std::strlen(name);
          entity = true;
          break;
        }
      if (!entity) text += page[p++];
    }
    if (text == "\n") continue;
    const std::string colour = colours.empty() ? "-" : colours.back();
    if (colour == lastColour) {
      line += text;
    } else {
      if (!line.empty()) line += '|';
      line += colour + ":" + text;
      lastColour = colour;
    }
  }
  EXPECT_EQ(depth, 0);
  EXPECT_TRUE(colours.empty());
  return lines;
}

// Every node of the XML is on the page, on a line of its own at its nesting, each part in its
// colour: tags, attribute names and values, text (of a text-only element on the tag's line),
// comments, escaped markup read back as the text it was.
TEST(XmlPage, EveryNodeIsOnItsLineInItsColours) {
  const std::string xml =
      "<?xml version=\"1.0\" encoding=\"iso-8859-1\"?><Batch n=\"1\"><Interchange id=\"A&amp;B\" v=\"&lt;b&gt;\">"
      "<Element>x &lt; y</Element><Empty/><Two k=\"v\"/></Interchange>loose<!-- note --><Last>z</Last></Batch>";
  std::string page;
  std::string error;
  ASSERT_TRUE(BuildXmlPage(xml, page, &error)) << error;
  const std::vector<std::pair<int, std::string>> expected = {
      {1, "c:<?xml version=\"1.0\" encoding=\"iso-8859-1\"?>"},
      {1, "t:<Batch|a: n|-:=|v:\"1\"|t:>"},
      {2, "t:<Interchange|a: id|-:=|v:\"A&B\"|a: v|-:=|v:\"<b>\"|t:>"},
      {3, "t:<Element>|x:x < y|t:</Element>"},
      {3, "t:<Empty/>"},
      {3, "t:<Two|a: k|-:=|v:\"v\"|t:/>"},
      {2, "t:</Interchange>"},
      {2, "x:loose"},
      {2, "c:<!-- note -->"},
      {2, "t:<Last>|x:z|t:</Last>"},
      {1, "t:</Batch>"},
  };
  EXPECT_EQ(ReadPage(page), expected) << page;
  // The two nodes with lines below them are the blocks drawn first by their top.
  std::size_t parents = 0;
  for (std::size_t p = 0; (p = page.find("<div class=\"txn\">", p)) != std::string::npos; ++p) ++parents;
  EXPECT_EQ(parents, 2u);
}

// The page stays a small multiple of the XML: the web engine's time and memory to show it
// follow its elements and bytes. Short elements give this export-shaped text (short values, two
// attributes a node) 3.4 times its bytes; a span for each part gave 5.3.
TEST(XmlPage, PageIsAFewTimesTheXml) {
  std::string xml = "<?xml version=\"1.0\"?><Batch>";
  for (int n = 0; n < 2000; ++n)
    xml += "<Segment tag=\"PO1\" pos=\"" + std::to_string(n) +
           "\"><Element pos=\"01\" name=\"Assigned Identification\">" + std::to_string(n) +
           "</Element><Element pos=\"02\" name=\"Quantity Ordered\">2</Element><Element pos=\"03\"/></Segment>";
  xml += "</Batch>";
  std::string page;
  ASSERT_TRUE(BuildXmlPage(xml, page, nullptr));
  EXPECT_LT(page.size() * 2, xml.size() * 7) << page.size() << " bytes for " << xml.size();
}

// The XML view's job: the page file holds the page of the file's export, the progress climbs to
// 100, and a cancel at any step leaves no file behind.
TEST(XmlPage, TheViewsJobWritesThePageOrNothing) {
  test::ScratchDir dir("xml-page-job");
  const std::string edi =
      "ISA*00*          *00*          *ZZ*SENDER         *ZZ*RECEIVER       *261218*1200*U*00401*000000001*0*P*>~"
      "GS*PO*SENDER*RECEIVER*20261218*1200*1*X*004010~ST*850*0001~BEG*00*SA*PO-1**20261218~"
      "PO1*1*2*EA*3.5**VP*A&B<C>~SE*4*0001~GE*1*1~IEA*1*000000001~";
  const std::string input = dir / "in.edi";
  std::ofstream(input, std::ios::binary) << edi;
  CEDIFile file;
  file.ParseFile(input);
  std::string xml, expected;
  ASSERT_TRUE(ExportModelXml(file, xml));
  ASSERT_TRUE(BuildXmlPage(xml, expected, nullptr));
  ASSERT_NE(expected.find("<b>A&amp;B&lt;C</b>"), std::string::npos);  // '>' ends the component

  const std::string path = dir / "page.htm";
  std::vector<int> steps;
  std::atomic<bool> cancel{false};
  ASSERT_TRUE(WriteXmlPageFile(file, edi.size(), path, [&](int percent) { steps.push_back(percent); }, cancel));
  std::stringstream written;
  written << std::ifstream(path, std::ios::binary).rdbuf();
  EXPECT_EQ(written.str(), expected);
  ASSERT_GE(steps.size(), 2u);
  EXPECT_EQ(steps.back(), 100);
  for (std::size_t i = 1; i < steps.size(); ++i) EXPECT_LE(steps[i - 1], steps[i]) << i;

  // Cancelled after the k-th step of a second run: false, and no page left.
  for (std::size_t k = 1; k + 1 < steps.size(); ++k) {
    SCOPED_TRACE(k);
    const std::string cut = dir / ("cut" + std::to_string(k) + ".htm");
    std::atomic<bool> stop{false};
    std::size_t seen = 0;
    EXPECT_FALSE(WriteXmlPageFile(file, edi.size(), cut, [&](int) { stop = ++seen >= k; }, stop));
    EXPECT_FALSE(std::ifstream(cut).good());
  }
}

}  // namespace
}  // namespace tarn
