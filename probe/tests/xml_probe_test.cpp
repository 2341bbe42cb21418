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

// An EDIFACT order of the directory (version "96A", release "D").
std::string EdifactOrder(const std::string& release) {
  return "UNA:+.? 'UNB+UNOC:3+SENDER+RECEIVER+261213:1200+1'UNH+1+ORDERS:D:" + release +
         ":UN'BGM+220+PO4711+9'DTM+137:20261213:102'UNS+S'UNT+5+1'UNZ+1+1'";
}

// With the dictionaries the program ships, the documents of the base sets, of TRADACOMS and of
// the EDIFACT directories are named by their sets' titles (an EDIFACT message by its name in the
// directory's code list 0065, in every directory).
TEST(ProbeXml, ShippedDictionariesNameTheDocuments) {
  tarn::test::ScratchDir dir("probe-xml");
  const std::string data = std::string(TARNIX_BIN_DIR) + "/../share/tarnix/dictionaries";
  const std::string roundtrip = std::string(TARNIX_SOURCE_DIR) + "/engine/tests/roundtrip/";
  const std::string order = "<Document type=\"ORDERS\" name=\"Purchase order message\">\r\n";
  struct Case {
    const char* name;
    std::string in;  // a fixture, or the text of the file written for the case
    std::string document;
  } cases[] = {
      {"x12-4010-850-two-n1.edi", roundtrip + "x12-4010-850-two-n1.edi", "<Document type=\"850\" name=\"Purchase Order\">\r\n"},
      {"tradacoms-order.edi", roundtrip + "tradacoms-order.edi",
       "<Document type=\"ORDERS\" name=\"Order File: ORDHDR header, ORDERS messages, ORDTLR\">"},
      {"ORDERS D93A", EdifactOrder("93A"), order}, {"ORDERS D96A", EdifactOrder("96A"), order},
      {"ORDERS D01B", EdifactOrder("01B"), order}, {"ORDERS D16B", EdifactOrder("16B"), order},
      {"ORDERS D24A", EdifactOrder("24A"), order},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string in = c.in;
    if (in.rfind("UNA", 0) == 0) {
      in = dir / "order.edi";
      std::ofstream(in, std::ios::binary) << c.in;
    }
    ASSERT_EQ(probe_test::Probe({"xml", "--data=" + data, in, dir / "out.xml"}), 0);
    EXPECT_NE(probe_test::ReadAll(dir / "out.xml").find(c.document), std::string::npos)
        << probe_test::ReadAll(dir / "out.xml").substr(0, 400);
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
