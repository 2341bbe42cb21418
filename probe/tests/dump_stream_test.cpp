// `tarnix-probe dump` writes the dump as it makes it, in pieces: a dump many pieces long comes out
// whole and in order, and a dump that cannot be written fails instead of passing for done.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "common/tests/scratch.h"
#include "probe_run.h"
#include "tarnix_build_dirs.h"

namespace {

constexpr int kTransactions = 1500;  // a dump of several hundred KB: many 64 KB pieces

std::string Number(int n) {
  char text[8];
  std::snprintf(text, sizeof text, "%04d", n);
  return text;
}

// One interchange of kTransactions orders, each with a line of its own number.
std::string ManyOrders() {
  std::string edi =
      "ISA*00*          *00*          *ZZ*SENDERID       *ZZ*RECEIVERID     *261213*1200*^*00501*000000001*0*P*:~\n"
      "GS*PO*SENDER*RECEIVER*20261213*1200*1*X*005010~\n";
  for (int i = 1; i <= kTransactions; ++i) {
    edi += "ST*850*" + Number(i) + "~\nBEG*00*SA*PO" + Number(i) + "**20261213~\nPO1*1*2*EA*9.95**VP*ITEM" +
           Number(i) + "~\nSE*4*" + Number(i) + "~\n";
  }
  return edi + "GE*" + std::to_string(kTransactions) + "*1~\nIEA*1*000000001~\n";
}

TEST(DumpStream, ManyPiecesComeOutWholeAndInOrder) {
  tarn::test::ScratchDir dir;
  const std::string input = dir / "orders.edi";
  std::ofstream(input, std::ios::binary) << ManyOrders();
  int status = -1;
  const std::string dump = probe_test::Run("'" TARNIX_BIN_DIR "/tarnix-probe' dump '" + input + "'", status);
  ASSERT_EQ(status, 0);
  ASSERT_GT(dump.size(), 4u * 65536u);
  EXPECT_EQ(dump.rfind("file \"orders.edi\" result ", 0), 0u);
  // Every transaction's lines once, in order, none lost or repeated at a piece's edge.
  std::size_t at = 0;
  for (int i = 1; i <= kTransactions; ++i) {
    const std::string line = "        segment \"PO1*1*2*EA*9.95**VP*ITEM" + Number(i) + "\"\n";
    const std::size_t found = dump.find(line, at);
    ASSERT_NE(found, std::string::npos) << "transaction " << i;
    EXPECT_EQ(dump.find(line, found + 1), std::string::npos) << "transaction " << i;
    at = found + line.size();
  }
  const std::string last = "        segment \"SE*4*" + Number(kTransactions) + "\"\n";
  ASSERT_GT(dump.size(), last.size());
  EXPECT_EQ(dump.substr(dump.size() - last.size()), last);
}

TEST(DumpStream, AFailedWriteFailsTheDump) {
  tarn::test::ScratchDir dir;
  const std::string input = dir / "orders.edi";
  std::ofstream(input, std::ios::binary) << ManyOrders();
  int status = -1;
  const std::string err = probe_test::Run(
      "'" TARNIX_BIN_DIR "/tarnix-probe' dump '" + input + "' 2>&1 >/dev/full", status);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 1);
  EXPECT_NE(err.find("tarnix-probe dump: cannot write the dump"), std::string::npos) << err;
}

}  // namespace
