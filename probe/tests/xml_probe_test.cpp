// `tarnix-probe xml [--data=DIR] IN OUT`: the export written for a file (with the dictionary
// titles when a data folder is given), and the exit codes for bad use, a missing input and an
// output that cannot be written.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "tarnix_paths.h"
#include "common/tests/scratch.h"
#include "probe_run.h"
#include "tarnix_build_dirs.h"

namespace {

namespace fs = std::filesystem;

const std::string kFixture = std::string(TARNIX_SOURCE_DIR) + "/engine/tests/roundtrip/x12-4010-850-two-n1.edi";

TEST(ProbeXml, ExportsTheFile) {
  tarn::test::ScratchDir dir("probe-xml");
  const std::string data = std::string(TARNIX_BIN_DIR) + "/../dictionaries";
  ASSERT_EQ(probe_test::Probe({"xml", "--data=" + data, kFixture, dir / "out.xml"}), 0);
  const std::string xml = probe_test::ReadAll(dir / "out.xml");
  EXPECT_EQ(xml.rfind("<?xml version=\"1.0\" encoding=\"iso-8859-1\" ?><Batch>\r\n", 0), 0u);
  EXPECT_NE(xml.find("<Document type=\"850\" name=\"Purchase Order\">\r\n"), std::string::npos);
  EXPECT_NE(xml.find(">AT&amp;T SHIPPING</Element>\r\n"), std::string::npos);
  EXPECT_EQ(xml.substr(xml.size() - 10), "</Batch>\r\n");

  // Without dictionaries: element lines by location.
  ASSERT_EQ(probe_test::Probe({"xml", "--data=" + dir.Path(), kFixture, dir / "bare.xml"}), 0);
  EXPECT_NE(probe_test::ReadAll(dir / "bare.xml").find("<Element loc=\"BEG03\">PO-4711</Element>"), std::string::npos);
}

// With the dictionaries the program ships, the documents of the base sets and of TRADACOMS are
// named by their sets' titles.
TEST(ProbeXml, ShippedDictionariesNameTheDocuments) {
  tarn::test::ScratchDir dir("probe-xml");
  const std::string data = std::string(TARNIX_BIN_DIR) + "/../share/tarnix/dictionaries";
  struct Case {
    const char* fixture;
    const char* document;
  } cases[] = {
      {"x12-4010-850-two-n1.edi", "<Document type=\"850\" name=\"Purchase Order\">\r\n"},
      {"tradacoms-order.edi", "<Document type=\"ORDERS\" name=\"Order File: ORDHDR header, ORDERS messages, ORDTLR\">"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fixture);
    const std::string in = std::string(TARNIX_SOURCE_DIR) + "/engine/tests/roundtrip/" + c.fixture;
    ASSERT_EQ(probe_test::Probe({"xml", "--data=" + data, in, dir / "out.xml"}), 0);
    EXPECT_NE(probe_test::ReadAll(dir / "out.xml").find(c.document), std::string::npos);
  }
}

TEST(ProbeXml, BadUseMissingInputAndUnwritableOutput) {
  tarn::test::ScratchDir dir("probe-xml");
  EXPECT_EQ(probe_test::Probe({"xml", kFixture}), 2);
  EXPECT_EQ(probe_test::Probe({"xml", "--bogus", kFixture, dir / "out.xml"}), 2);
  EXPECT_EQ(probe_test::Probe({"xml", dir / "missing.edi", dir / "out.xml"}), 2);
  EXPECT_FALSE(fs::exists(dir / "out.xml"));
  EXPECT_EQ(probe_test::Probe({"xml", kFixture, dir / "no-folder/out.xml"}), 3);
  EXPECT_EQ(probe_test::Probe({"xml", kFixture, "/dev/full"}), 3);
}

}  // namespace
