#pragma once
// CEDIGrp: one functional group (GS ... GE, UNG ... UNE, BHS ... BTS, BAT ...
// EOB) or an implicit group around transactions that stand directly in the
// interchange. It owns its transactions (an EDIOwnedList: linked through their
// next field, the list ends at a null next link).

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/edi_control_set.h"
#include "engine/edi_list.h"
#include "engine/edi_near_link.h"
#include "engine/edi_parse_object.h"

class CEDIHeaderAsRead;
class CEDISeg;
class CEDITxn;
class CFileStream;
class IEDIBinder;

// A counted reference to a header as read (never changed once made), shared by alike groups:
// the count lives in the header, so a group holds one pointer.
class EDIHeaderAsReadRef {
 public:
  EDIHeaderAsReadRef() = default;
  // Takes a header just made (new); the last reference deletes it.
  explicit EDIHeaderAsReadRef(const CEDIHeaderAsRead* header);
  EDIHeaderAsReadRef(const EDIHeaderAsReadRef& other);
  EDIHeaderAsReadRef& operator=(const EDIHeaderAsReadRef& other);
  ~EDIHeaderAsReadRef();
  const CEDIHeaderAsRead* operator->() const { return m_header; }
  const CEDIHeaderAsRead& operator*() const { return *m_header; }
  explicit operator bool() const { return m_header != nullptr; }
  bool operator==(const EDIHeaderAsReadRef& other) const { return Get() == other.Get(); }

 private:
  const CEDIHeaderAsRead* Get() const { return m_header; }
  static void Hold(const CEDIHeaderAsRead* header);  // one holder more
  static void Drop(const CEDIHeaderAsRead* header);  // one less; the last deletes it
  // The header lives outside the model's memory: a far link, whose number the alike groups that
  // share the header share too.
  EDINearPointer<const CEDIHeaderAsRead> m_header;
};

class CEDIGrp : public CEDIParseObject {
 public:
  // "date" and "time" from the clock, "control" the clock's seconds (last nine
  // digits), X12 with "version" "003070", "standard" "X", "visible" "true".
  CEDIGrp(CEDIDictionary* dictionary, CEDIDelimiters* delimiters);
  // A group whose GS an X12 interchange's reader reads next (ParseHeader): X12 and "visible"
  // "true" alone. Reading the GS sets every other value the constructor above gives, whatever
  // the GS holds, so the clock and the defaults are not asked for values nobody reads.
  struct ReadingGS {};
  CEDIGrp(ReadingGS, CEDIDelimiters* delimiters);
  ~CEDIGrp() override;

  void SetStandard(int standard) override;
  void ClearMessages() override;
  int GetErrorCount() const override;
  int GetFlaggedCount() const override;

  // Reads a GS, UNG or BHS into properties with its checks; 0 for other standards. A GS read
  // alike but for its control number with `alike`'s (a group read before it, or null) takes
  // that group's header as read, as ShareHeaderAsReadWith would, without making one of its own.
  int ParseHeader(const CEDISeg& header, const CEDIGrp* alike = nullptr);
  // Header, transactions and trailer. `messagesWritten` (or null) is the running
  // number of TRADACOMS messages the interchange has written before this group.
  int Write(CFileStream& stream, int* messagesWritten = nullptr);
  void WriteGS(CFileStream& stream, std::string* out = nullptr);
  void WriteUNG(CFileStream& stream);
  void WriteBHS(CFileStream& stream);
  void WriteBAT(CFileStream& stream);
  void WriteTrailer(CFileStream& stream);
  void WriteEOB(CFileStream& stream);

  // Takes ownership and appends; binds it through the binder when the group has a dictionary.
  // The binding's result, else 1 (also without a binder: the transaction is left unbound); 0
  // for a null transaction, which adds nothing.
  // kKeepBinding adds a transaction that is bound already (a copy of a bound one)
  // without binding it again.
  static constexpr int kKeepBinding = -1;
  // kDefinitionsOnly binds the dictionary, the definition and every segment's definition but
  // leaves the segments unplaced: the structure walk is left to a validation that follows
  // (the acknowledgement job walks each transaction once, into its reply).
  static constexpr int kDefinitionsOnly = -2;
  int AddTransaction(std::unique_ptr<CEDITxn> txn, int bindOption, const IEDIBinder* binder = nullptr);
  // The group's last transaction added again (the TRADACOMS parser adds a message again when it
  // ends): the list stays as it is, the transaction takes the group's settings again and
  // LastAddedAgain() says so. Any other transaction (one of the list but not its last, or none)
  // is left alone: 0.
  int AddLastAgain(CEDITxn* txn, int bindOption, const IEDIBinder* binder = nullptr);
  // Whether the last transaction was added again since it became the last.
  bool LastAddedAgain() const { return (m_ownFlags & kLastAddedAgain) != 0; }
  // Unlinks and destroys a transaction of the list; others are left alone.
  void RemoveTransaction(CEDITxn* txn);
  CEDITxn* GetFirstTransaction() const { return m_txns.First(); }
  CEDITxn* GetLastTransaction() const { return m_txns.Last(); }
  int GetTransactionCount() const { return m_ownCount; }
  // The successor of a transaction in the list; null at the end.
  static CEDITxn* NextOf(const CEDITxn* txn);

  // The group's transactions in order, for a range-for:
  //   for (CEDITxn* txn : group.Transactions()) ...
  class TransactionRange {
   public:
    class Iterator {
     public:
      explicit Iterator(CEDITxn* txn) : m_txn(txn) {}
      CEDITxn* operator*() const { return m_txn; }
      Iterator& operator++() {
        m_txn = NextOf(m_txn);
        return *this;
      }
      bool operator==(const Iterator& other) const { return m_txn == other.m_txn; }

     private:
      CEDITxn* m_txn;
    };
    explicit TransactionRange(CEDITxn* first) : m_first(first) {}
    Iterator begin() const { return Iterator(m_first); }
    Iterator end() const { return Iterator(nullptr); }

   private:
    CEDITxn* m_first;
  };
  TransactionRange Transactions() const { return TransactionRange(m_txns.First()); }

  CEDIGrp* GetNext() const { return m_next.Get(); }
  void SetNext(CEDIGrp* next) { m_next.Set(next); }

  // The dictionary name of the group's version; empty when it has none (a
  // message is added for an unknown X12 agency).
  std::string DictionaryName();
  int IsNewControl(std::string_view control) const;
  // The transactions' control numbers the last validation met (made on first use), and
  // forgetting them when a validation starts again.
  EDIControlSet& ValidatedControls();
  void ForgetValidatedControls();
  // Gives the set back (a caller that checks no transaction of the group again).
  void DropValidatedControls();
  int GetDateLength() const;
  static const std::vector<std::string>& GetHeaderKeys(int standard);
  CEDIGrp* CopyFrom(const CEDIGrp& source);
  // The same without transactions: standard, dictionary and properties.
  CEDIGrp* CopyHeaderFrom(const CEDIGrp& source);

  // Takes the neighbour's header as read in place of its own when the two were read alike but
  // for their control numbers and this group's header written through the neighbour's comes
  // out as through its own; a file of many small interchanges then keeps one. A control
  // number read differs anyway and is written from the property, as any changed value is, so
  // the group writes the same bytes after any change of its properties either way.
  void ShareHeaderAsReadWith(const CEDIGrp& neighbour);
  // Whether the two groups read one header as read (ShareHeaderAsReadWith took it).
  bool SharesHeaderAsReadWith(const CEDIGrp& other) const;

  // Used by the transactions' own insert operations: the group takes `txn` beside `anchor`, one
  // of its transactions. LinkBefore takes nothing (0) when `anchor` is not in the list.
  void LinkAfter(CEDITxn* anchor, std::unique_ptr<CEDITxn> txn, const IEDIBinder* binder);
  int LinkBefore(CEDITxn* anchor, std::unique_ptr<CEDITxn>& txn, const IEDIBinder* binder);

 private:
  // Stores the GS's values (returned in the order of its elements, GS01 to GS08) and reports them.
  std::array<std::string, 8> ParseGS(const CEDISeg& header);
  void ParseUNG(const CEDISeg& header);
  void ParseBHS(const CEDISeg& header);
  void Adopt(CEDITxn* txn, const IEDIBinder* binder);
  // Gives an added transaction the group's settings and binds it (AddTransaction, AddLastAgain).
  int TakeIn(CEDITxn* txn, CEDITxn* previous, int bindOption, const IEDIBinder* binder);
  // The header as the group writes it now.
  std::string HeaderText();
  void DestroyAll();

  // The keys an X12 group holds once its GS is read (a UNG's are fewer).
  static constexpr std::size_t kHeaderKeys = 11;

  // 56 bytes a group (a small interchange's group is one of many): the links to the next group
  // and to the transactions are near ones (the model's objects are carved from its regions), the
  // header as read a far one (EDIHeaderAsReadRef).
  EDINearLink<CEDIGrp> m_next;
  EDIOwnedList<CEDITxn, EDINearLink<CEDITxn>> m_txns;  // the count is the base's own
  // The last transaction was added again since it became the last (LastAddedAgain): a flag
  // rather than a pointer. A change of the last clears it.
  static constexpr std::uint8_t kLastAddedAgain = 1;
  void NoteLastWas(const CEDITxn* last) {
    if (m_txns.Last() != last) m_ownFlags &= static_cast<std::uint8_t>(~kLastAddedAgain);
  }
  // The transactions' control numbers met by the last validation are kept beside the groups,
  // for the groups a validation has seen (a batch job's binding answers most validations
  // without them): this flag says the group has a set there.
  static constexpr std::uint8_t kHasValidatedControls = 2;
  // The GS or UNG segment as read, written back with only the changed fields put in. Never
  // changed once read, so alike groups may share one (ShareHeaderAsReadWith).
  EDIHeaderAsReadRef m_headerAsRead;
};
