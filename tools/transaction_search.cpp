/*
 * Searches the segment text of a file's transactions in slices and adds a row for each match. The
 * constructor gathers the transactions and their segment total; the caller repeats Step until it
 * returns true and may read GetProgress in between. The place reached is kept as raw pointers into
 * the file, so the file must outlive the search and keep its segments in place.
 */
#include "tools/transaction_search.h"

#include <chrono>

#include "document/edi_labels.h"
#include "document/edi_nodes.h"
#include "document/segment_rows.h"
#include "engine/edi_delimiters.h"
#include "engine/edi_file.h"
#include "engine/edi_seg.h"
#include "engine/edi_txn.h"

namespace tarn {

namespace {

// Every transaction below an object, depth first in tree order.
void CollectTransactions(const CEDIParseObject& node, std::vector<CEDITxn*>& out) {
  for (CEDIParseObject* child : ChildNodes(node)) {
    if (child->GetKind() == CEDINodeKind::Transaction) out.push_back(static_cast<CEDITxn*>(child));
    else CollectTransactions(*child, out);
  }
}

}  // namespace

CTransactionSearch::CTransactionSearch(const CEDIFile& file, const CEDIDictionaryManager* tables, CTextMatcher matcher,
                                       std::size_t slice, int sliceMs, LabelFn label)
    : m_matcher(std::move(matcher)),
      m_slice(slice ? slice : 1),
      m_sliceMs(sliceMs),
      m_tables(tables),
      m_label(std::move(label)) {
  CollectTransactions(file, m_txns);
  for (const CEDITxn* t : m_txns) m_total += static_cast<std::size_t>(t->GetSegmentCount());
  if (!m_txns.empty()) m_segment = m_txns.front()->GetFirstSegment();
}

CTransactionSearch::~CTransactionSearch() = default;

bool CTransactionSearch::Step(std::vector<SearchResultRow>& hits) {
  // An empty matcher skips all transactions, so the step ends the search without hits.
  if (m_matcher.IsEmpty()) m_txnIndex = m_txns.size();
  std::size_t budget = m_slice;
  using Clock = std::chrono::steady_clock;
  const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(m_sliceMs);
  while (m_txnIndex < m_txns.size()) {
    CEDITxn* txn = m_txns[m_txnIndex];
    RowSeparators separators;
    if (const CEDIDelimiters* d = txn->GetDelimiters()) separators = RowSeparatorsOf(*d);
    // The clock is read once in 128 segments. Past the deadline the budget becomes 1, so the
    // current segment is still handled and each step moves on.
    for (; m_segment && budget; m_segment = m_segment->GetNext(), ++m_number, --budget, ++m_searched) {
      // A slice also ends on time, so that a search with many hits keeps the window answering.
      if (m_sliceMs > 0 && (m_searched & 127) == 0 && Clock::now() >= deadline) budget = 1;
      ComposeSearchText(*m_segment, separators, m_text);
      if (!m_matcher.Matches(m_text)) continue;
      if (m_txnLabel.empty())
        m_txnLabel = m_label ? m_label(*txn) : FormatTransactionLabel(*txn, TransactionTitle(m_tables, *txn));
      SearchResultRow row;
      row.cells = {m_txnLabel, m_segment->GetTableKey(), m_text, std::to_string(m_number)};
      // The number holds a CEDIParseObject pointer, so a reader must cast it back to that type
      // first.
      row.data = reinterpret_cast<std::intptr_t>(static_cast<CEDIParseObject*>(txn));
      hits.push_back(std::move(row));
    }
    if (m_segment) return false;  // the slice is used up
    ++m_txnIndex;
    m_number = 0;
    m_txnLabel.clear();
    m_segment = m_txnIndex < m_txns.size() ? m_txns[m_txnIndex]->GetFirstSegment() : nullptr;
    // The budget can run out on a transaction's last segment; the next transaction is already set
    // up, so only the index decides whether the search is done.
    if (!budget) return m_txnIndex >= m_txns.size();
  }
  return true;
}

int CTransactionSearch::GetProgress() const {
  if (m_txnIndex >= m_txns.size() || m_total == 0) return 100;
  return static_cast<int>(m_searched * 100 / m_total);
}

}  // namespace tarn
