#include "views/xml_page.h"

#include <gtest/gtest.h>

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

}  // namespace
}  // namespace tarn
