/*
 * Runs expressions over real engine segments instead of the text-based fake. SegmentChain owns the
 * segments and their definitions and links them; CExprSegmentList presents the chain, from its
 * first segment, as the transaction an EXPR_CONTEXT searches. The chain has to be complete before
 * the list is made and must outlive it. A null first segment stands for an empty transaction.
 */
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "dictionary/edi_dictionary.h"
#include "engine/edi_seg.h"
#include "macros/expr_eval.h"
#include "macros/expr_segments.h"
#include "macros/tests/expr_test_util.h"

namespace {

// A linked list of engine segments; those given a definition id are bound to a definition that
// names the tag (without element definitions, so every value reads as text).
class SegmentChain {
public:
  // Element 0 is the one after the tag. The returned pointer stays valid as the chain grows,
  // because the vector moves the owning pointers and not the segments.
  CEDISeg* Add(const char* tag, std::vector<std::string> elements, bool bound = true) {
    auto seg = std::make_unique<CEDISeg>(tag);
    for (std::size_t i = 0; i < elements.size(); ++i) seg->SetElement(int(i), elements[i]);
    if (bound) {
      m_defs.push_back(std::make_unique<CEDIDictSeg>(nullptr));
      m_defs.back()->SetId(tag);
      m_defs.back()->AddRef();
      seg->SetDefinition(m_defs.back().get());
    }
    // Linked before the push, while back() is still the previous segment.
    if (!m_segs.empty()) {
      m_segs.back()->SetNext(seg.get());
      seg->SetPrev(m_segs.back().get());
    }
    m_segs.push_back(std::move(seg));
    return m_segs.back().get();
  }
  const CEDISeg* First() const { return m_segs.empty() ? nullptr : m_segs.front().get(); }

private:
  // Members are destroyed in reverse order of declaration, so this has to come first.
  std::vector<std::unique_ptr<CEDIDictSeg>> m_defs;  // outlive the segments below
  std::vector<std::unique_ptr<CEDISeg>> m_segs;
};

// ZZZ counts towards the six segments but cannot be found by name. With untyped values sum joins
// texts, so 10 and 5 give 105. N102 gives BILL twice because the second search starts at the N1
// already found.
TEST(ExprSegments, ExpressionsOverEngineSegments) {
  SegmentChain chain;
  chain.Add("ST", {"850", "0001"});
  chain.Add("N1", {"BT", "BILL"});
  chain.Add("N1", {"ST", "ACME"});
  chain.Add("ZZZ", {"9"}, false);
  chain.Add("PO1", {"1", "10", "EA"});
  chain.Add("PO1", {"2", "5", "EA"});
  CExprSegmentList txn(chain.First());
  ASSERT_EQ(txn.GetSegmentCount(), 6);

  struct Case {
    const char* input;
    int rc;
    const char* value;
  };
  const Case cases[] = {
      {"count(N1)", 0, "R:2"},
      {"count(PO1)", 0, "R:2"},
      {"count(ZZZ)", 0, "R:0"},  // unbound: never found
      {"count(if(N101 = 'ST', N1))", 0, "R:1"},
      {"N102 & '/' & N102", 0, "T:BILL/BILL"},
      {"sum(PO102)", 0, "T:105"},  // no element definitions: the values are texts
      {"PO103", 0, "T:EA"},
      {"PO109", kExprFail, "E:"},
      {"PO1[2]", 0, "T:10"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.input);
    CExprEval eval;
    ASSERT_EQ(eval.Parse(c.input), 0);
    EXPR_CONTEXT ctx(&txn, 0);
    CExprVariant result;
    EXPECT_EQ(eval.Evaluate(result, ctx, 0, 0), c.rc);
    EXPECT_EQ(DumpValue(result), c.value);
  }
}

// With no segments a strict lookup fails, while a lenient one succeeds and yields 0.
TEST(ExprSegments, EmptyList) {
  CExprSegmentList txn(nullptr);
  EXPR_CONTEXT ctx(&txn, 0);
  CExprVariant v;
  EXPECT_EQ(ctx.ResolveValue("N101", v, 1), kExprFail);
  EXPECT_EQ(ctx.ResolveValue("N101", v, 0), kExprOk);
  EXPECT_EQ(DumpValue(v), "R:0");
}

}  // namespace
