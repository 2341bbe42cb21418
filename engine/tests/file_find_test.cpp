// Finding a transaction of a file by its path of control numbers.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/edi_env.h"
#include "engine/edi_file.h"
#include "engine/edi_grp.h"
#include "engine/edi_keys.h"
#include "engine/edi_txn.h"

namespace {

// Adds an interchange with sender and receiver ids, one group and two transactions.
CEDIEnv* AddInterchange(CEDIFile& file, const char* control, const char* sender, const char* receiver) {
  auto env = std::make_unique<CEDIEnv>();
  // The plain pointer is taken before ownership moves to the file, since env is empty after the
  // move. It stays good for as long as the file holds the interchange.
  CEDIEnv* raw = env.get();
  env->SetProperty(EDIKey::kControl, control);
  env->SetProperty(EDIKey::kSenderId, sender);
  env->SetProperty(EDIKey::kReceiverId, receiver);
  auto group = std::make_unique<CEDIGrp>(nullptr, nullptr);
  group->SetProperty(EDIKey::kControl, "10");
  CEDIGrp* g = group.get();
  raw->AddGroup(std::move(group));
  for (const char* tcn : {"0001", "0002"}) {
    // The transaction points at the delimiters of its own interchange, which do not move when the
    // unique_ptr is handed to the file.
    auto txn = std::make_unique<CEDITxn>("850", nullptr, &raw->Delimiters());
    txn->SetProperty(EDIKey::kControl, tcn);
    // The name records where the transaction sits, as in "1-GAMMA-0001", because control numbers
    // alone repeat between interchanges.
    txn->SetProperty(EDIKey::kName, std::string(control) + "-" + sender + "-" + tcn);
    g->AddTransaction(std::move(txn), 0);
  }
  file.AddEnvelope(std::move(env));
  return raw;
}

// A path gives the control numbers of interchange, group and transaction, then optional sender and
// receiver parts in either order, compared without regard to case. Two interchanges share control
// number 1, so "1/10/0002" finds the first in file order, ALPHA, and a party is needed to reach
// GAMMA. A path that stops at the group finds nothing.
TEST(FileFind, PathsWithAndWithoutParties) {
  CEDIFile file;
  AddInterchange(file, "1", "ALPHA", "BETA");
  AddInterchange(file, "1", "GAMMA", "DELTA");
  AddInterchange(file, "2", "ALPHA", "BETA");
  struct Case {
    const char* path;
    const char* found;  // the transaction's "name", or null
  } cases[] = {
      {"1/10/0002", "1-ALPHA-0002"},
      {"2/10/0001", "2-ALPHA-0001"},
      {"1/10/0001/sender=gamma", "1-GAMMA-0001"},
      {"1/10/0001/RECEIVER=delta/Sender=Gamma", "1-GAMMA-0001"},
      {"1/10/0001/receiver=beta", "1-ALPHA-0001"},
      {"1/10/0001/sender=nobody", nullptr},
      {"1/11/0001", nullptr},
      {"1/10/0003", nullptr},
      {"3/10/0001", nullptr},
      {"1/10", nullptr},
      {"", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    CEDITxn* txn = file.FindTransaction(c.path);
    // Null marks a path that must find nothing; it has no name to compare.
    if (!c.found) {
      EXPECT_EQ(txn, nullptr);
      continue;
    }
    ASSERT_NE(txn, nullptr);
    EXPECT_EQ(txn->GetProperty(EDIKey::kName), c.found);
  }
}

}  // namespace
