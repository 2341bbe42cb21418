#pragma once
// CEDIDefinition: what a transaction or a segment is bound to. The dictionary layer makes the
// definitions (CEDIDictItem and its kinds, dictionary/edi_dictionary.h) and reads them; the model
// only keeps them. It counts the references its transactions and segments hold (a copy adds one),
// names a segment's definition by a handle (four bytes, not eight; a segment record keeps the
// handle and its row as one number of two bytes), and reads through the few virtual functions
// below what its own operations need: the rows of a
// transaction definition (row paths, segment paths, row order, the rows a segment may go to),
// the functional group code written to an empty GS01, whether the version's ST names its guide,
// and an element's maximum length (free-text blocks). A definition of another kind answers as
// one without rows or elements. Everything else a caller reads of a definition it reads from the
// dictionary's own classes (DefinitionOf, dictionary/edi_bound_definitions.h).

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>

class CEDIDefinition {
 public:
  CEDIDefinition(const CEDIDefinition&) = delete;
  CEDIDefinition& operator=(const CEDIDefinition&) = delete;
  virtual ~CEDIDefinition();

  // The reference count its holders keep; reaching zero frees nothing (the dictionary owns its
  // definitions, and they live as long as it does).
  void AddRef() { ++m_refs; }
  int DecRef() { return --m_refs; }
  void Release() { --m_refs; }
  int GetRefCount() const { return m_refs; }

  // --- Rows of a transaction definition (none for other kinds) ---
  virtual int GetRowCount() const { return 0; }
  // The row's path (area name, open loop identifiers, tag joined by "."); throws
  // std::invalid_argument for a row outside the table.
  virtual const std::string& GetRowPath(int n) const;
  virtual int GetRowLevel(int /*n*/) const { return 0; }
  virtual const char* GetRowLoopId(int /*n*/) const { return ""; }
  virtual int GetRowLoopRepeat(int /*n*/) const { return 0; }
  virtual int GetLoopEndRow(int /*n*/) const { return -1; }
  // The functional group code of the transaction ("PO"); empty when the definition names none.
  virtual const char* GetFunctionalGroupId() const { return ""; }
  // Whether the header segment of the transaction's dictionary requires its third element (the
  // implementation guide of an X12 005010X version).
  virtual bool IsGuideInHeader() const { return false; }

  // --- Elements of a segment definition (none for other kinds) ---
  // The maximum length of the element's first component; -1 outside the definition.
  virtual int GetElementMaxLength(int /*element*/) const { return -1; }

  // --- Handles ---
  // A number naming this definition (segment records name it for a pointer), made on first use;
  // it reads null once the definition is gone (its slot's next 1023 uses give other numbers).
  // 0: 4 million held at once.
  std::uint32_t GetHandle() const;
  // The definition of a handle; null for 0 and once the definition is gone. Inline: checks ask a
  // segment for its definition many times.
  static CEDIDefinition* FromHandle(std::uint32_t handle) {
    const std::atomic<std::uint64_t>* page =
        s_handlePages[handle >> (kHandleGenerationBits + kHandlePageBits)].load(std::memory_order_acquire);
    if (!page) return nullptr;
    const std::uint64_t cell =
        page[(handle >> kHandleGenerationBits) & (kHandlePageSize - 1)].load(std::memory_order_acquire);
    if ((cell ^ handle) & kHandleGenerationMask) return nullptr;
    return reinterpret_cast<CEDIDefinition*>(static_cast<std::uintptr_t>(cell >> kHandleGenerationBits));
  }
  // The handle table's pages (edi_definition.cpp fills them): a handle is a slot number above
  // the slot's generation; a slot holds the definition's address above the generation.
  static constexpr unsigned kHandleGenerationBits = 10;
  static constexpr std::uint64_t kHandleGenerationMask = (1u << kHandleGenerationBits) - 1;
  static constexpr unsigned kHandlePageBits = 12;
  static constexpr std::uint32_t kHandlePageSize = 1u << kHandlePageBits;
  static std::atomic<std::atomic<std::uint64_t>*>
      s_handlePages[std::size_t{1} << (32 - kHandleGenerationBits - kHandlePageBits)];

 protected:
  CEDIDefinition() = default;

 private:
  int m_refs = 0;
  mutable std::atomic<std::uint32_t> m_handle{0};  // GetHandle; 0: none yet
};
