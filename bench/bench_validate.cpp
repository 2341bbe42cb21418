// tarnix-bench validate FILE: parses an X12 file into interchanges, groups,
// transactions and pooled segments, binds the groups to the build's test
// dictionaries (which places every segment) and validates every group into a
// counting sink: segment, element and structure checks.
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "bench/bench.h"
#include "dictionary/edi_dictionary_manager.h"
#include "dictionary/edi_validate_context.h"
#include "engine/edi_delimiters.h"
#include "engine/edi_env.h"
#include "engine/edi_grp.h"
#include "engine/edi_seg.h"
#include "engine/edi_standard.h"
#include "engine/edi_stream.h"
#include "engine/edi_txn.h"

namespace {

using namespace tarn::bench;

// Counts what validation reports.
class CountingSink : public CEDIValidateContext {
 public:
  void Report(char, int, std::string_view) override { ++reports; }
  void Begin(char) override {}
  void End(char) override {}
  long reports = 0;
};

// Reads the X12 interchanges of a buffer segment by segment.
class X12Reader {
 public:
  explicit X12Reader(std::vector<std::unique_ptr<CEDIEnv>>& out) : m_out(out) {}

  void Read(CFileStream& in) {
    for (;;) {
      char tag[9] = {};
      int c = SkipLineEnds(in);
      if (c < 0) break;
      int n = 0;
      const char element = m_env ? m_env->Delimiters().element : '*';
      const char terminator = m_env ? m_env->Delimiters().terminator : '~';
      while (c >= 0 && c != element && c != terminator) {
        if (n < 8) tag[n++] = static_cast<char>(c);
        c = in.GetByte();
      }
      if (c < 0) break;
      if (std::string_view(tag) == "ISA") {
        StartInterchange(in);
        continue;
      }
      if (!m_env) continue;
      CEDISeg* seg =
          m_env->SegmentPool().Allocate(tag, m_txn ? static_cast<CEDIParseObject*>(m_txn.get()) : m_env);
      if (c == element) seg->Read(in, m_env->Delimiters());
      Take(seg);
    }
  }

 private:
  static int SkipLineEnds(CFileStream& in) {
    int c;
    while ((c = in.GetByte()) == '\n' || c == '\r') {
    }
    return c;
  }
  void StartInterchange(CFileStream& in) {
    in.Seek(in.Tell() - 1, CFileStream::Begin);  // the header reader wants the element separator
    auto env = std::make_unique<CEDIEnv>();
    env->SetStandard(EDIStandard::X12);
    env->ParseISA(in);
    m_env = env.get();
    m_out.push_back(std::move(env));
  }
  void Take(CEDISeg* seg) {
    const std::string_view tag = seg->GetTag();
    if (tag == "GS") {
      m_grp = std::make_unique<CEDIGrp>(nullptr, &m_env->Delimiters());
      m_grp->ParseHeader(*seg);
      m_env->SegmentPool().Release(seg);
    } else if (tag == "ST") {
      m_txn = std::make_unique<CEDITxn>(seg->GetElement(0), nullptr, &m_env->Delimiters());
      m_txn->SetStandard(EDIStandard::X12);
      m_txn->ParseHeader(*seg);
      seg->SetParent(m_txn.get());
      m_txn->AppendSegment(seg);
    } else if (tag == "GE" || tag == "IEA") {
      if (tag == "GE" && m_grp) m_env->AddGroup(std::move(m_grp));
      m_env->SegmentPool().Release(seg);
    } else if (m_txn) {
      m_txn->AppendSegment(seg);
      if (tag == "SE" && m_grp) m_grp->AddTransaction(std::move(m_txn), 0);
    } else {
      m_env->SegmentPool().Release(seg);
    }
  }

  std::vector<std::unique_ptr<CEDIEnv>>& m_out;
  CEDIEnv* m_env = nullptr;
  std::unique_ptr<CEDIGrp> m_grp;
  std::unique_ptr<CEDITxn> m_txn;
};

int RunValidateBench(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: tarnix-bench validate FILE\n");
    return 2;
  }
  CFileStream in;
  if (!in.OpenRead(argv[1])) {
    std::fprintf(stderr, "tarnix-bench: cannot read '%s'\n", argv[1]);
    return 1;
  }
  CEDIDictionaryManager manager;
  manager.SetDataPath(TARNIX_BUILD_DICTIONARY_DIR);
  const double start = NowSeconds();
  std::vector<std::unique_ptr<CEDIEnv>> interchanges;
  X12Reader(interchanges).Read(in);
  const double bytes = static_cast<double>(in.Tell());
  const double parsed = NowSeconds();
  CountingSink sink;
  long groups = 0, transactions = 0, invalid = 0;
  for (auto& env : interchanges) {
    for (CEDIGrp* grp = env->GetFirstGroup(); grp; grp = grp->GetNext()) {
      ++groups;
      transactions += grp->GetTransactionCount();
      grp->LoadDictionary(0);  // binds and places every segment
      if (!grp->Validate(sink)) ++invalid;
    }
  }
  const double done = NowSeconds();
  const double mb = bytes / (1024.0 * 1024.0);
  std::printf("interchanges: %zu, groups: %ld, transactions: %ld, %.1f MB\n", interchanges.size(), groups,
              transactions, mb);
  std::printf("findings reported: %ld, groups with findings: %ld\n", sink.reports, invalid);
  std::printf("parse: %.1f MB/s, bind and validate: %.1f MB/s\n", mb / (parsed - start), mb / (done - parsed));
  std::printf("validate: %.1f MB/s, peak %.0f MB\n", mb / (done - start), PeakMemoryMB());
  return 0;
}

const bool kRegistered = Register("validate", "FILE", RunValidateBench);

}  // namespace
