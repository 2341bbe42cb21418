#pragma once
// Readers of a segment's values compared between two models of the same text: every reader at
// every position a segment holds and one beyond, the written text and the XML export.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/edi_clock.h"
#include "engine/edi_delimiters.h"
#include "engine/edi_env.h"
#include "engine/edi_file.h"
#include "engine/edi_grp.h"
#include "engine/edi_seg.h"
#include "engine/edi_stream.h"
#include "engine/edi_txn.h"

namespace seg_readers {

inline std::vector<CEDISeg*> Segments(const CEDIFile& file) {
  std::vector<CEDISeg*> all;
  for (CEDIEnv* env = file.GetFirstEnvelope(); env; env = env->GetNext())
    for (CEDIGrp* group = env->GetFirstGroup(); group; group = group->GetNext())
      for (CEDITxn* txn : group->Transactions())
        for (CEDISeg* seg = txn->GetFirstSegment(); seg; seg = seg->GetNext()) all.push_back(seg);
  return all;
}

inline std::string Written(CEDIFile& file) {
  std::string out;
  CFileStream stream;
  stream.OpenMemoryOutput(out);
  file.Write(stream);
  stream.Close();
  return out;
}

inline std::string Xml(const CEDIFile& file) {
  std::string out;
  CFileStream stream;
  stream.OpenMemoryOutput(out);
  file.WriteXml(stream, nullptr, nullptr);
  stream.Close();
  return out;
}

// Every reader of the segment's values, at every position it holds and one beyond, the whole
// elements read with the delimiters `d`.
inline void ExpectSameValues(const CEDISeg& a, const CEDISeg& b, const CEDIDelimiters* d) {
  SCOPED_TRACE(a.GetTag());
  EXPECT_STREQ(a.GetTag(), b.GetTag());
  ASSERT_EQ(a.GetElementCount(), b.GetElementCount());
  std::string scratchA, scratchB;
  EXPECT_EQ(a.GetBuffer(scratchA), b.GetBuffer(scratchB));
  ASSERT_NE(d, nullptr);
  for (int e = -1; e <= a.GetElementCount(); ++e) {
    SCOPED_TRACE(e);
    EXPECT_EQ(a.GetElementWhole(e, *d), b.GetElementWhole(e, *d));
    EXPECT_EQ(a.GetElement(e, -1), b.GetElement(e, -1));
    EXPECT_EQ(a.BuildWithRepeatValue(e, 1, 0, 0, "new"), b.BuildWithRepeatValue(e, 1, 0, 0, "new"));
    EXPECT_EQ(a.BuildWithoutRepeat(e, 0, 0, 0), b.BuildWithoutRepeat(e, 0, 0, 0));
    const int repeats = a.GetRepeatCount(e);
    ASSERT_EQ(repeats, b.GetRepeatCount(e));
    for (int r = -1; r <= repeats; ++r) {
      const int components = a.GetComponentCount(e, r);
      ASSERT_EQ(components, b.GetComponentCount(e, r));
      for (int c = -1; c <= components; ++c) {
        EXPECT_EQ(a.GetComponentRepeatCount(e, c), b.GetComponentRepeatCount(e, c));
        const int subs = a.GetSubComponentCount(e, c, r);
        ASSERT_EQ(subs, b.GetSubComponentCount(e, c, r));
        for (int s = -1; s <= subs; ++s) {
          EXPECT_EQ(a.GetSubComponent(e, c, s, r), b.GetSubComponent(e, c, s, r));
          EXPECT_EQ(a.GetSubComponentChecked(e, c, s, r), b.GetSubComponentChecked(e, c, s, r));
          EXPECT_EQ(a.GetSubComponentRepeatCount(e, c, s), b.GetSubComponentRepeatCount(e, c, s));
        }
      }
    }
  }
}

// The same with the delimiters of the segment's parent.
inline void ExpectSameValues(const CEDISeg& a, const CEDISeg& b) {
  ExpectSameValues(a, b, a.GetParent() ? a.GetParent()->GetDelimiters() : nullptr);
}

// The clock pinned to its present second for the object's lifetime. The writers stamp an envelope
// without a control number with the clock's second (and its date with the minute): two writings
// a turning second apart differ, as on a busy machine they may be.
struct PinnedClock {
  PinnedClock() { EDIClock::Set(EDIClock::Now()); }
  ~PinnedClock() { EDIClock::Reset(); }
  PinnedClock(const PinnedClock&) = delete;
  PinnedClock& operator=(const PinnedClock&) = delete;
};

// Both models read alike, segment by segment, written and exported (at one time).
inline void ExpectSameModels(CEDIFile& held, CEDIFile& copy) {
  const PinnedClock pinned;
  const std::vector<CEDISeg*> a = Segments(held);
  const std::vector<CEDISeg*> b = Segments(copy);
  ASSERT_EQ(a.size(), b.size());
  for (std::size_t i = 0; i < a.size(); ++i) ExpectSameValues(*a[i], *b[i]);
  EXPECT_EQ(Written(held), Written(copy));
  EXPECT_EQ(Xml(held), Xml(copy));
}

}  // namespace seg_readers
