// `tarnix-probe roundtrip IN OUT`: the written file and the exit code for a clean parse, a
// parse with errors, bad use, a missing input and an output that cannot be written.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "common/tests/scratch.h"
#include "probe_run.h"

namespace {

namespace fs = std::filesystem;

// The temporary stream dies at the end of the statement, so the file is flushed and closed before
// the probe process reads it.
void WriteAll(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

// X12 fixes the widths of the ISA elements, so a changed value must keep its padding.
const char kIsa[] = "ISA*00*          *00*          *ZZ*SENDERID       *ZZ*RECEIVERID     "
                    "*261213*1200*U*00401*000000001*0*P*>~\n";

TEST(ProbeRoundtrip, WritesTheModelAndExitsByTheParse) {
  tarn::test::ScratchDir dir("probe-roundtrip");
  const std::string body = "GS*PO*S*R*20261213*1200*1*X*004010~\nST*850*0001~\nBEG*00*SA*P1**20261213~\n";
  struct Case {
    const char* name;
    std::string input;
    int exit;
    std::string written;
  };
  // SE counts ST, BEG and itself, so 3 is right for this body; the second case claims 9, which
  // costs exit 1, and the written file has 3 again.
  const Case cases[] = {
      {"clean parse writes the same bytes", std::string(kIsa) + body + "SE*3*0001~\nGE*1*1~\nIEA*1*000000001~\n", 0,
       std::string(kIsa) + body + "SE*3*0001~\nGE*1*1~\nIEA*1*000000001~\n"},
      {"parse errors: written with the counts of the model, exit 1",
       std::string(kIsa) + body + "SE*9*0001~\nGE*1*1~\nIEA*1*000000001~\n", 1,
       std::string(kIsa) + body + "SE*3*0001~\nGE*1*1~\nIEA*1*000000001~\n"},
      {"no interchange: empty output, exit 1", "hello\n", 1, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WriteAll(dir / "in.edi", c.input);
    // Otherwise the output of the case before could satisfy the checks below.
    fs::remove(dir / "out.edi");
    EXPECT_EQ(probe_test::Probe({"roundtrip", dir / "in.edi", dir / "out.edi"}), c.exit);
    // ReadAll returns an empty string for a missing file too, so this check is what tells the last
    // case's empty output from none.
    ASSERT_TRUE(fs::exists(dir / "out.edi"));
    EXPECT_EQ(probe_test::ReadAll(dir / "out.edi"), c.written);
  }
}

TEST(ProbeRoundtrip, BadUseMissingInputAndUnwritableOutput) {
  tarn::test::ScratchDir dir("probe-roundtrip");
  WriteAll(dir / "in.edi", std::string(kIsa) + "IEA*0*000000001~\n");
  EXPECT_EQ(probe_test::Probe({"roundtrip", dir / "in.edi"}), 2);
  EXPECT_EQ(probe_test::Probe({"roundtrip", dir / "missing.edi", dir / "out.edi"}), 2);
  EXPECT_FALSE(fs::exists(dir / "out.edi"));
  EXPECT_EQ(probe_test::Probe({"roundtrip", dir / "in.edi", dir / "no-folder/out.edi"}), 3);
  // /dev/full can be opened but refuses the data, unlike the path above, whose folder does not
  // exist.
  EXPECT_EQ(probe_test::Probe({"roundtrip", dir / "in.edi", "/dev/full"}), 3);
}

}  // namespace
