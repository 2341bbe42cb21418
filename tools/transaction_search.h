#pragma once
// The search over every transaction of a file: each segment's text (tag, elements, the
// components of their first repeat) is matched; a hit names the transaction, the segment's
// table key, its text and its number in the transaction. It runs in slices so that the
// window stays responsive over a large file and can stop it.
#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "tools/search_target.h"

class CEDIDictionaryManager;
class CEDIFile;
class CEDISeg;
class CEDITxn;

namespace tarn {

class CTransactionSearch : public ISearchRun {
 public:
  // The label of a transaction's hits (the tree's label of the transaction).
  using LabelFn = std::function<std::string(const CEDITxn&)>;

  // A step looks at `slice` segments at the most and ends after `sliceMs` milliseconds (0: no
  // time limit). Without `label` each transaction's label is made from its properties and the
  // title tables of `tables` (null: none).
  CTransactionSearch(const CEDIFile& file, const CEDIDictionaryManager* tables, CTextMatcher matcher,
                     std::size_t slice = 50000, int sliceMs = 30, LabelFn label = {});
  ~CTransactionSearch() override;

  // Rows: the transaction's tree label, the segment's table key, its text, its number (from
  // 0); data is the transaction (as its CEDIParseObject).
  bool Step(std::vector<SearchResultRow>& hits) override;
  int GetProgress() const override;
  std::size_t GetSegmentsSearched() const { return m_searched; }

 private:
  std::vector<CEDITxn*> m_txns;
  std::size_t m_total = 0;
  std::size_t m_searched = 0;
  CTextMatcher m_matcher;
  std::size_t m_slice;
  int m_sliceMs;
  const CEDIDictionaryManager* m_tables;
  LabelFn m_label;
  std::size_t m_txnIndex = 0;
  const CEDISeg* m_segment = nullptr;  // next segment of the current transaction
  int m_number = 0;
  std::string m_txnLabel;  // of the current transaction, made at its first hit
  std::string m_text;
};

}  // namespace tarn
