// The file and interchange lists: ownership, links, counts and message sums.
#include <gtest/gtest.h>

#include <memory>

#include "engine/edi_clock.h"
#include "engine/edi_env.h"
#include "engine/edi_file.h"
#include "engine/edi_grp.h"

namespace {

// Adds an empty interchange and returns a pointer the file still owns, so callers must not delete
// it.
CEDIEnv* Append(CEDIFile& file) {
  auto env = std::make_unique<CEDIEnv>();
  CEDIEnv* raw = env.get();
  file.AddEnvelope(std::move(env));
  return raw;
}

CEDIGrp* AppendGroup(CEDIEnv& env) {
  // The group starts without parent or delimiters. AddGroup supplies both, as the links test below
  // checks.
  auto grp = std::make_unique<CEDIGrp>(nullptr, nullptr);
  CEDIGrp* raw = grp.get();
  env.AddGroup(std::move(grp));
  return raw;
}

TEST(FileModel, MailbagDefaultsUseUtc) {
  // 1970 had 365 days, so the first product reaches 1 January 1971. The other two terms add 23
  // hours and 61 seconds.
  EDIClock::Set(86400 * 365 + 3600 * 23 + 61);  // 1971-01-01 23:01:01 UTC
  CEDIFile file;
  // The real clock may come back at once, because the file took its date and time when it was
  // built.
  EDIClock::Reset();
  EXPECT_EQ(file.GetProperty("version"), "00304");
  EXPECT_EQ(file.GetProperty("date"), "710101");
  EXPECT_EQ(file.GetProperty("time"), "230101");
  EXPECT_EQ(file.GetProperty("tz"), "UT");
  EXPECT_EQ(file.GetProperty("test"), "P");
  EXPECT_FALSE(file.IsMailbag());
}

TEST(FileModel, EnvelopesLinkAndRemove) {
  CEDIFile file;
  CEDIEnv* a = Append(file);
  CEDIEnv* b = Append(file);
  CEDIEnv* c = Append(file);
  EXPECT_EQ(file.GetEnvelopeCount(), 3);
  EXPECT_EQ(a->GetParent(), &file);
  EXPECT_EQ(a->GetNext(), b);
  // Taking out the last interchange has to move the end of the list back to b and clear b's next
  // link. Taking out the first, below, has to move the start.
  EXPECT_EQ(file.RemoveEnvelope(c), 1);
  EXPECT_EQ(file.GetLastEnvelope(), b);
  EXPECT_EQ(b->GetNext(), nullptr);
  EXPECT_EQ(file.RemoveEnvelope(a), 1);
  EXPECT_EQ(file.GetFirstEnvelope(), b);
  CEDIEnv stranger;
  // An interchange that is not in the list gives 0 and leaves the count alone.
  EXPECT_EQ(file.RemoveEnvelope(&stranger), 0);
  EXPECT_EQ(file.GetEnvelopeCount(), 1);
}

TEST(FileModel, GroupsLinkRemoveAndSumMessages) {
  CEDIFile file;
  CEDIEnv* env = Append(file);
  CEDIGrp* g1 = AppendGroup(*env);
  CEDIGrp* g2 = AppendGroup(*env);
  EXPECT_EQ(g1->GetParent(), env);
  EXPECT_EQ(g1->GetDelimiters(), &env->Delimiters());
  g2->Messages().AddErrorF(5, "group error");
  env->Messages().AddErrorF(21, "interchange error");
  file.Messages().AddFlaggedF(1, "soft");
  // The sum runs through all levels: one error on the group and one on the interchange make 2. The
  // file's own message is flagged and so counts separately.
  EXPECT_EQ(file.GetErrorCount(), 2);
  EXPECT_EQ(file.GetFlaggedCount(), 1);
  env->RemoveGroup(g2);
  EXPECT_EQ(env->GetGroupCount(), 1);
  EXPECT_EQ(env->GetLastGroup(), g1);
  // The removed group takes its error out of the sum, since the count comes from what is still in
  // the tree.
  EXPECT_EQ(file.GetErrorCount(), 1);
  // Clearing the file reaches down to the interchange as well, which held the last error.
  file.ClearMessages();
  EXPECT_EQ(file.GetErrorCount(), 0);
  EXPECT_EQ(file.GetFlaggedCount(), 0);
}

TEST(FileModel, InterchangeAcksAndRawBody) {
  CEDIEnv env;
  env.AddInterchangeAck(std::make_unique<CEDIInterchangeAck>(CEDIInterchangeAck{"1", "2", "3", "A", "000"}));
  ASSERT_EQ(env.GetInterchangeAckCount(), 1);
  EXPECT_EQ(env.GetInterchangeAck(0).ackCode, "A");
  EXPECT_FALSE(env.HasRawBody());
  // The flag and the text are set separately, so a caller that stores a raw body sets both.
  env.SetRawBodyFlag(true);
  env.SetRawBody("GES line\n");
  EXPECT_TRUE(env.HasRawBody());
  EXPECT_EQ(env.GetRawBody(), "GES line\n");
}

}  // namespace
