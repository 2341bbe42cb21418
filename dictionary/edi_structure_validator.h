#pragma once
// CEDIValidator: checks that the segments of one transaction follow the order,
// nesting, loop repetition and maximum use of the transaction's definition,
// binds every segment to the row it stands for, and runs the segment checks on
// every segment it could place. Findings become messages on the transaction
// (position -1) and, with a sink, 'S' reports.
//
// The loop stack, the bounded-loop identifiers and the row use counts grow
// with the definition: no nesting depth or row count can overflow them.

#include <bit>
#include <cstdint>
#include <cstring>
#include <span>
#include <string>
#include <string_view>
#include <vector>

class CEDIDictSeg;
class CEDIDictTxn;
class CEDIDictionary;
struct CEDIDictSegContextView;
class CEDISeg;
class CEDITxn;
class CEDIValidateContext;

// A 64-bit digest of numbers and bytes: what a walk read, to know it again.
// Bytes go in 16 at a time on two independent lanes.
class CEDIWalkDigest {
 public:
  void Mix(std::uint64_t v) { m_a = Step(m_a ^ v, 0x9E3779B97F4A7C15ull); }
  void Bytes(std::string_view bytes) {
    const char* p = bytes.data();
    std::size_t n = bytes.size();
    std::uint64_t a = m_a ^ n, b = m_b;
    for (; n >= 16; n -= 16, p += 16) {
      a = Step(a ^ Load(p), 0x9E3779B97F4A7C15ull);
      b = Step(b ^ Load(p + 8), 0xC2B2AE3D27D4EB4Full);
    }
    if (n >= 8) {
      a = Step(a ^ Load(p), 0x9E3779B97F4A7C15ull);
      n -= 8;
      p += 8;
    }
    // The last n (< 8) bytes as a little-endian number: read as the word ending with them when
    // the range is that long (the bytes before them shift out), else one by one.
    std::uint64_t tail = 0;
    if (n > 0 && bytes.size() >= 8) {
      tail = LoadLittle(p + n - 8) >> (8 * (8 - n));
    } else {
      for (std::size_t k = 0; k < n; ++k) tail |= std::uint64_t{static_cast<unsigned char>(p[k])} << (8 * k);
    }
    m_a = Step(a ^ tail, 0x165667B19E3779F9ull);
    m_b = b;
  }
  // A segment of the transaction: its definition, tag and values. A segment
  // that belongs elsewhere spoils the digest (Value answers 0).
  // `revision`: the definition's count of changes goes in too.
  void Segment(const CEDISeg& segment, const CEDITxn& txn, bool revision = true);
  // 0 when spoilt.
  std::uint64_t Value() const {
    if (m_spoilt) return 0;
    std::uint64_t h = m_a ^ Step(m_b, 0xFF51AFD7ED558CCDull);
    h ^= h >> 33;
    h *= 0xC4CEB9FE1A85EC53ull;
    h ^= h >> 33;
    return h == 0 ? 1 : h;
  }

 private:
  static std::uint64_t Load(const char* p) {
    std::uint64_t word;
    std::memcpy(&word, p, 8);
    return word;
  }
  // Byte k of the eight at p as bits 8k to 8k + 7, whatever the machine's byte order.
  static std::uint64_t LoadLittle(const char* p) {
    std::uint64_t word = Load(p);
    if constexpr (std::endian::native == std::endian::big) word = __builtin_bswap64(word);
    return word;
  }
  static std::uint64_t Step(std::uint64_t h, std::uint64_t k) {
    h *= k;
    return h ^ (h >> 29);
  }

  std::uint64_t m_a = 0x243F6A8885A308D3ull;
  std::uint64_t m_b = 0x13198A2E03707344ull;
  bool m_spoilt = false;
};

class CEDIValidator {
 public:
  CEDIValidator() = default;
  virtual ~CEDIValidator() = default;
  CEDIValidator(const CEDIValidator&) = delete;
  CEDIValidator& operator=(const CEDIValidator&) = delete;

  void SetSink(CEDIValidateContext* sink) { m_sink = sink; }
  void SetDefinition(const CEDIDictTxn* definition) {
    m_definition = definition;
    m_rowsOf = nullptr;
  }
  void SetTransaction(CEDITxn* txn);
  void SetCheckRepeats(bool flag) { m_checkRepeats = flag; }
  // The ordinary driver digests every segment it checks into `digest` (not owned; null: none).
  void SetDigest(CEDIWalkDigest* digest) { m_digest = digest; }
  bool GetCheckRepeats() const { return m_checkRepeats; }

  void Reset();
  // The ordinary driver: 1 when no 302, 303 (skipped mandatory row), 306 or 307 arose.
  int ValidateTransaction();
  // The driver for dictionaries with extended context tables; 1 or 0 by the same rule.
  int ValidateTransactionInContext();

  // Steps of the drivers (public for the tests).
  int FindRow(int start, int end, int level, std::string_view tag, int minimumStart, bool strict) const;
  int LocateRow(CEDISeg* segment, CEDISeg* previous, bool strict, bool probe, bool force);
  int LookAhead(CEDISeg* segment, CEDISeg* previous, CEDISeg* next);
  // The row itself, or when the segment's previous uses have filled it, a later row of the same
  // tag and level (DTP rows told apart only by their qualifiers).
  int NextRowWhenFull(int row, int end, int level, std::string_view tag, bool strict) const;
  // Whether a segment met again on the first row of its loop, right after standing there `uses`
  // times, is one more use of that row (its maximum use allows it) rather than a new loop.
  bool RepeatsFirstRow(int row, int uses) const;
  // Whether the next segment finds a row once the segment stands on `row`.
  bool NextFits(int row, CEDISeg* segment, CEDISeg* next, bool nextStrict);
  // The row the next segment finds once the segment stands on `row`; -1 when none. (Answered
  // from this thread's probes where the same question was asked before: ProbeNextRow.)
  int NextRowAfter(int row, CEDISeg* segment, CEDISeg* next, bool nextStrict);
  // NextRowAfter, probing.
  int ProbeNextRow(int row, CEDISeg* segment, CEDISeg* next, bool nextStrict);
  // TRADACOMS: a later message loop of the same level, opened by the segment's tag, whose own
  // rows take the next segment when the loop the segment opens does not (a trailer message's
  // MHD after the detail messages); -1 when none.
  int LaterMessageTakingNext(CEDISeg* segment, CEDISeg* next, bool nextStrict);
  // A later loop of the enclosing level opened by the segment's tag whose rows take the next
  // segment (sibling loops told apart only by qualifiers: 2310A ... 2310E); -1 when none.
  int SiblingLoopTakingNext(CEDISeg* segment, CEDISeg* next, bool nextStrict);
  static bool IsStrict(const CEDISeg& segment);
  // IsStrict, reading the row's path from the walk's definition for a segment of the transaction
  // walked (the definition the transaction is bound to).
  bool StrictHere(const CEDISeg& segment) const;
  // The area a segment's row path (its table key) names first (EDIAreaLetterOf), read from the
  // walk's definition for a segment of the transaction walked (no look-up of the transaction's
  // definition, no path read).
  char AreaOf(const CEDISeg& segment) const;
  // True when the last walk found nothing (no finding of its own, none of the
  // segment checks) and a walk over the same data that starts from the rows
  // this one left makes every decision this one made: it finds nothing again.
  // (A decision that depended on a segment's strictness stands when the
  // segment's strictness on its new row is the one the walk used.)
  bool WalkedClean() const;

 private:
  struct Level {
    int first = 0;        // the row that opened the loop (level 0: where top-level searches start)
    int end = 0;          // one past the loop's last row
    int repeat = 0;       // how often the loop has been entered
    int boundedLevel = 0; // level of the "LS" row before the loop (X12)
    std::string boundedId;  // loop identifier of the "LS" that opened a bounded loop here
  };
  // First steps shared by both drivers' row search.
  // True when the row already chosen for the segment stands (no probe, no forced search).
  bool KeepsCurrentRow(bool probe, bool force);
  // FindRow over the rows of its tag (RowsOfTag). Its answers are remembered per thread by the
  // definition's rows serial, so a search asked before (by the look-ahead's probe, or in an
  // earlier transaction of the same definition) is not run again.
  int FindRowOf(const std::vector<int>& rows, int start, int end, int level, int minimumStart, bool strict) const;
  // The search itself over rows [start, end) (start < end): the answers of a strict and of a
  // loose search.
  void SearchRows(const std::vector<int>& rows, int start, int end, int level, bool tradacoms, int& strictAnswer,
                  int& looseAnswer) const;
  // The tag's row in level i's loop (`rows`: the tag's rows): from `last` on, else from the
  // loop's first row.
  int FindRowInLevel(int last, const Level& level, int i, const std::vector<int>& rows, bool strict) const;
  // An X12 bounded loop's first row met without its "LS" before it.
  bool MissesItsLS(int row, int i, CEDISeg* previous);
  // Whether a segment bound to a row of path `key` is strict (IsStrict).
  static bool StrictOnKey(const std::string& key, std::string_view tag);
  enum class Mandatory { Pass, Retry, Failed, Misplaced };
  enum class ContextCheck { Placed, Relocate, Done };

  // Level `level` (0 below 0); grows the stack on demand. (Always inline: the walk asks for
  // levels at every step, and a call costs more than the look-up; the growth stays out of line.)
  [[gnu::always_inline]] Level& At(int level) {
    const auto n = static_cast<std::size_t>(level < 0 ? 0 : level);
    if (n < m_levels.size()) [[likely]]
      return m_levels[n];
    return Grow(n);
  }
  Level& Grow(std::size_t level);
  int RowCount() const;
  // The uses of the rows inside a loop instance from its first row on, which it starts again.
  void ClearUseCountsIn(const Level& level);
  int RowLevel(int row) const;
  bool OpensLoop(int row) const;
  int LoopEnd(int row) const;
  bool IsX12() const;
  bool IsHL7() const;
  bool IsTradacoms() const;
  // Whether a loop met again without its first segment is restarted with that segment named.
  bool NamesMissingLoopStarts() const;

  // A finding of the walk: 'S' report and a message on the transaction.
  void Finding(int code, std::string_view tag, const char* format, bool addMessage = true);
  bool CheckUnknownSegment(CEDISeg* segment);
  bool CheckBoundedLoop(CEDISeg* segment, CEDISeg* previous);
  void RecordBoundedLoop(CEDISeg* segment, bool sameLevel);
  Mandatory CheckMandatorySegments(CEDISeg* segment, CEDISeg* previous, bool strict);
  void CheckBodyPresent(CEDISeg* segment, CEDISeg* anchor);
  // The mandatory rows after the last placed segment, of the levels still open when the message
  // ends (a PV1 missing at the end of an ADT): each reported once, at the position after the last
  // segment, with no current segment. Loops are not looked into, as between two segments: a
  // dictionary's first row of a loop may say only what the segment is within its loop. Answers
  // whether one was missing.
  bool CheckMandatoryAtEnd(int segments);
  // The mandatory rows a placement on the current row (found at the matched level) passes by
  // without a segment of theirs: the rest of every loop instance it closes (a 2400 that ends
  // without its DTP), and the mandatory loops it skips, of its own level and of the loops it
  // closes (a subscriber without the payer's loop). HL7 dictionaries give their groups no
  // requirement of their own, so only their segments count. Reported (or kept for the context
  // driver) once the placement stands.
  // `outwards`: the segment comes back from nested loops.
  void CheckPassedRows(int depthBefore, bool outwards, const CEDISeg* segment);
  // Whether row r is a mandatory row a walk must meet: a plain row of level `level` or, outside
  // HL7, the first row of a mandatory loop that level holds.
  bool MustMeet(int r, int level) const;
  // MustMeet of mandatory row r, of level `rowLevel`, opening a loop or not.
  bool MustMeetMandatory(int r, int rowLevel, bool opensLoop, int level) const;
  // One skipped mandatory row: reported now, or kept until the context driver settles the usage.
  void MissingRow(int r);
  int NoteRow() const;
  void ReportUnplaced(CEDISeg* segment, bool strict);
  void CheckHeadingToTrailer(CEDISeg* segment, CEDISeg* previous);
  // The segment before the last one CheckHeadingToTrailer looked at, past floating notes, and
  // whether it stands in the heading (what the check reads first): the passes of the context walk
  // over one segment read it once.
  struct AnchorRead {
    const CEDISeg* segment = nullptr;
    const CEDISeg* previous = nullptr;
    bool heading = false;
  };
  AnchorRead m_anchorRead;
  void OpenLoopOrRecord(CEDISeg* segment, CEDISeg* previous);
  // A segment no row takes whose tag stands inside a loop of an open level that was not entered:
  // the loop's first segment is reported missing (303) and the loop is opened
  // with the segment on its row, so the segments after it are placed (a claim without its CLM,
  // a subscriber loop without its HL, a party's contact group without the party's NAD). False
  // when there is no such loop.
  bool OpenLoopOfMissingStart(CEDISeg* segment, CEDISeg* previous);
  // A segment of the loop instance the walk stands in, whose row that instance has used already
  // (a second QTY after a line's PRI, an SBR after a subscriber's claims): the loop starts again
  // without its first segment, which is reported; the walk goes on in the new instance.
  bool RestartLoopOfMissingStart(CEDISeg* segment, CEDISeg* previous);
  bool UsedInInstance(int row, int opener, const CEDISeg* previous) const;
  // Whether an HL7 group may begin at `row`: its first segment is optional (the dictionaries
  // give a group that begins with an optional group that group's first segment) and the row is
  // a mandatory one of the group.
  bool EntersThroughLaterRow(int opener, int row) const;
  // Whether a segment found on `row` of the group of stack level i, before the last row (`last`)
  // or on it once it is used up, begins the group again: the group is entered through that row
  // (EntersThroughLaterRow).
  bool RestartsThroughLaterRow(int row, const Level& level, int i, int last) const;
  // HL7: the open group (its stack level, from i outwards) that starts with `tag` and repeats,
  // where `row` (found at level i) lies in a later optional group not entered; 0 when none.
  int RepeatingGroupBefore(int row, int i, std::string_view tag);
  // Whether a row between a loop's first row and `row` must be met in the loop (of `level`).
  bool SkipsMandatoryRow(int opener, int row, int level) const;
  // Whether the next segment finds a row where the walk stands, without the current segment
  // (a row the walk has used up does not count).
  bool NextFitsWhereWalkStands(CEDISeg* previous, CEDISeg* next, bool nextStrict);
  // Whether the segment, on the current row, leaves the next one no row while the next one fits
  // where the walk stands: the segment is the one out of place.
  bool StrandsNext(CEDISeg* segment, CEDISeg* previous, CEDISeg* next);
  // Whether a segment no row takes has a row of its own in the loops the walk stands in, before
  // the last row placed, while the segment after it fits where the walk stands: it came late.
  bool CameLate(CEDISeg* segment, CEDISeg* previous);
  // Steps 8 of the drivers: 0 placed, 1 retry the search without strictness, 2 the segment is
  // out of place (the walk keeps its place).
  // `walkDepth`: the depth the walk stood at before the segment's first pass (-1: the depth now);
  // a later pass that tries another usage still closes the loops the segment left.
  int PlaceRow(CEDISeg* segment, CEDISeg* previous, bool strict, int noteRow, int& result, int walkDepth = -1);
  // A clean walk of the ordinary driver as its memo keeps it (in the source).
  struct WalkShape;
  // The ordinary driver's walk itself (ValidateTransaction after Reset).
  int WalkTransaction();
  // The transaction's shape as the ordinary walk's placements read it (two numbers a segment:
  // its tag and the row it stands on) and its hash; false when the walks' memo does not keep
  // such a transaction.
  bool ReadWalkShape(std::vector<std::uint64_t>& shape, std::uint64_t& hash) const;
  // What the ordinary walk does for a transaction of a shape a clean walk placed before (`known`):
  // each segment put on the row it took and checked, the sink told as the walk tells it, the
  // strictness the walk used noted again. Answers 1.
  int PlaceAsRemembered(const WalkShape& known);

  // Context driver.
  int LocateRowInContext(CEDISeg* segment, CEDISeg* previous, bool strict, bool probe, bool force);
  int LookAheadInContext(CEDISeg* segment, CEDISeg* previous, CEDISeg* next);
  // X12: whether a segment placed on `row`, found in the loop of stack level i, would enter a
  // hierarchical loop (HL) the walk has not entered: a subscriber's SBR met after the claims of
  // the subscriber before it, whose HL is missing, is not the SBR of a patient's other payer.
  bool EntersLevelWithoutHL(int row, int i);
  // Its search: the loops around `row` from level `want` outwards down to level `own`, above row
  // `stop`: whether one of them is an HL loop.
  bool SearchHLAbove(int row, int stop, int own, int want) const;
  int FindContextRecord(std::string_view tag, std::string_view groupKey, std::string_view groupKey2,
                        std::string_view txnId) const;
  int FindNextContextRecord(const CEDISeg& segment, int index, bool exclude) const;
  // The first usage with the keys of `record` (context record ctx, null when there is none) of
  // the segment's tag, from which a segment that failed there tries the others.
  int FirstUsageLike(const CEDISeg& segment, int ctx, const CEDIDictSegContextView* record);
  CEDISeg* RetryInSiblingContext(CEDISeg* segment);
  bool InstallRecord(CEDISeg& segment, int record) const;
  // Moves the segment's definition to context usage `record` for the walk's next check of it:
  // through the usages the definition keeps (record, elements bound to the usage's contexts,
  // check plan) where the definition is of the walk's dictionary, else the record alone.
  bool MoveToUsage(CEDISeg& segment, int record);
  // A move MoveToUsage left uninstalled, the usage's qualifier refusing the segment: the check
  // there refuses it as the walk's next step; anything else installs the usage first.
  struct DeferredMove {
    const CEDISeg* segment = nullptr;
    int record = -1;
  };
  DeferredMove m_deferredMove;
  void InstallDeferredMove();
  ContextCheck CheckInContext(CEDISeg* segment);
  // Puts the loop levels back as they stood before the segment was placed, then enters the
  // level of the usage it moved to: a row starting an open loop repeats that loop.
  void EnterRelocatedRow(int depthBefore);
  CEDIDictionary* Dictionary() const;
  // The definition's rows of a tag (GetRowsOfTag), through a small cache of the tags searched.
  const std::vector<int>& RowsOfTag(std::string_view tag) const;

  CEDIValidateContext* m_sink = nullptr;
  const CEDIDictTxn* m_definition = nullptr;
  CEDITxn* m_txn = nullptr;
  int m_standard = -1;  // the transaction's standard (-1 without one)
  bool m_walksOwnDefinition = false;  // m_definition is the one m_txn is bound to (set by Reset)
  int m_depth = 1;
  int m_matchedLevel = 0;
  std::vector<Level> m_levels;
  int m_lastRow = 0;
  int m_useCount = 0;
  int m_currentRow = -1;
  std::vector<std::int32_t> m_rowUseCounts;
  bool m_checkRepeats = false;
  CEDIWalkDigest* m_digest = nullptr;
  // Context driver state.
  int m_base = -1;
  const CEDISeg* m_lastFailed = nullptr;
  // FirstUsageLike's answers for the usages of their own records' tags, by the usage.
  std::vector<std::pair<int, int>> m_firstUsages;
  // The usage a segment that failed its context check is reported in, when no usage takes it:
  // of those tried, the first whose code lists fit its values best (EDICodeMisfit).
  struct Blamed {
    const CEDISeg* segment = nullptr;
    int row = -1;
    int misfit = 0;
    bool final = false;  // every usage failed: the segment is back on `row` to be reported
  };
  Blamed m_blamed;
  // The usages the segment of m_blamed was tried in since it first failed, in order, with how
  // badly its codes fit each; the fit of a usage the definition can install again is read only
  // when the blame is settled (most segments pass a later usage, and then it is never needed).
  struct Tried {
    int row = -1;
    int misfit = 0;
    bool pending = false;  // not read yet: usage m_base + row installs what the check read
  };
  std::vector<Tried> m_tried;
  std::size_t m_triedSettled = 0;  // the first of m_tried not compared into m_blamed yet
  // Notes a failed check of the segment on the current row (m_blamed's segment): its fit is read
  // now, or later where the usage can be installed again (`def` holds it as installed, or
  // `uninstalled`: the usage was refused by its qualifier without being installed).
  void NoteTried(CEDISeg& segment, const CEDIDictSeg* def, int ctx, bool uninstalled);
  // Whether usage `ctx` (of the walk's dictionary) refuses the segment by the code of its first
  // element, read without installing the usage (EDIFirstCodeRejected): its check would fail.
  bool RejectsQualifier(CEDISeg& segment, const CEDIDictSeg& def, int ctx) const;
  // Whether rows a and b, and every row between them, are rows of one tag of one loop that open
  // no loop (the run of a loop's references, a claim's dates).
  bool SiblingRowsOfTag(int a, int b) const;
  // Each row's run of such rows, by the run's first row (kNoRun: a top-level row or a loop's
  // first), read once a walk when first asked.
  static constexpr int kNoRun = -1;
  void ReadTagRuns() const;
  // Whether the row is one of a run of two rows or more.
  bool InRunOfSeveral(int row) const;
  mutable std::vector<int> m_tagRuns;
  // Whether a move to usage `ctx` is left uninstalled, its qualifier refusing the segment
  // (MoveToUsage), so that the check of the pass there fails at once.
  bool RefusesWithoutInstalling(CEDISeg& segment, const CEDIDictSeg& def, int ctx) const;
  // The usage a failed segment moves to next, from `alt` (the next of its tag): the usages its
  // qualifier refuses within the run of rows of its tag where it stands are noted as tried and
  // passed over, as the passes there would, without a walk to each.
  int SkipRefusingUsages(CEDISeg& segment, const CEDIDictSeg* def, int alt);
  // A segment the search placed on a usage of a run of rows of its tag whose qualifier refuses
  // it, while a later usage of the run takes it: the segment is moved there before its first
  // pass, as the check of a pass on the usage found would move it, with what that check notes.
  bool ChooseUsageInRun(CEDISeg* segment);
  // A usage ChooseUsageInRun chose, by the row the search found and the segment's first value,
  // and the usages it passed; kept for the walk when every answer it read comes from a code list
  // the definition keeps (a usage never installed answers later).
  struct RunChoice {
    int row = -1;
    std::string value;
    int chosen = -1;
    std::vector<int> passed;
  };
  static constexpr std::size_t kMostPassed = 32;
  std::vector<RunChoice> m_runChoices;
  const RunChoice* KnownRunChoice(int row, std::string_view value) const;
  // Whether the definition reads usage `ctx`'s first element without installing it.
  bool KnowsUsage(const CEDIDictSeg& def, int ctx) const;
  // Whether the definition holds usage `ctx` of the walk's dictionary as installing it gives.
  bool HoldsUsage(const CEDIDictSeg& def, int ctx) const;
  // Compares the fits of the usages tried since the last settling into m_blamed (the first that
  // fits best), reading those not read yet; the definition is left as it was.
  void SettleBlame(CEDISeg& segment);
  // The context driver reports skipped mandatory rows once a segment's usage is settled.
  bool m_deferMandatory = false;
  std::vector<int> m_skippedRows;
  // The rows reported missing at the segment being placed (the body check does not repeat them).
  std::vector<int> m_passedRows;
  bool m_mandatoryMissed = false;
  bool m_anyPlaced = false;  // a segment of the message was placed on a row
  // The tag of the last segment reported out of place, until a loop opens: its row is not missing.
  std::string m_outOfPlace;
  int m_siblingRetries = 0;
  // Ordinary driver: after each segment, the strictness of the segment and of the next one
  // as the walk read them, when a decision depended on it.
  void NoteStrictnessUsed(const CEDISeg* segment, bool segmentStrict, const CEDISeg* next);
  // What WalkedClean answers from.
  int m_findings = 0;
  mutable bool m_bindingsMattered = false;
  // The segment the context walk last moved to another usage, that usage's segment record, and
  // the definition's revision just after the record was installed: checked next (before anything
  // else changed the definition) on a usage of the same record, it reads what installing that
  // usage would give.
  struct Relocated {
    const CEDISeg* segment = nullptr;
    int record = -1;
    std::uint32_t revision = 0;
  };
  bool ChecksRelocatedUsage(const CEDISeg& segment, const CEDIDictSeg* def, int ctx) const;
  Relocated m_relocated;
  // The usage MoveToUsage last installed after its qualifier took the segment (the definition's
  // revision just after): the check there, before anything else changed the definition, does not
  // read the qualifier again.
  Relocated m_admitted;
  bool AdmittedHere(const CEDISeg& segment, const CEDIDictSeg& def, int ctx) const;
  // Whether the next segment fits once the segment stands on the row the context look-ahead
  // found it on, as it asked (NextFits); read once by StrandsNext right after it, in the same
  // pass, where the walk has not moved: the same question is not asked twice.
  struct FitsHere {
    const CEDISeg* segment = nullptr;
    const CEDISeg* next = nullptr;
    int row = -1;
    bool nextStrict = false;
    bool fits = false;
  };
  FitsHere m_fitsHere;
  // A strict and a loose search (or mandatory check) answered differently since last noted.
  mutable bool m_strictnessMattered = false;
  std::vector<std::pair<const CEDISeg*, bool>> m_strictnessUsed;
  // The rows of the tags searched (a segment is searched for several times, and probed for as
  // the next one), by the tag's bytes as one number, in slots by the number's hash.
  struct TagRows {
    std::uint64_t key = 0;
    const std::vector<int>* rows = nullptr;
  };
  static constexpr int kTagRowSlots = 16;
  mutable const CEDIDictTxn* m_rowsOf = nullptr;
  mutable TagRows m_tagRows[kTagRowSlots];
};

// Runs the validator over a bound transaction (sink or null, its definition, whether element
// repeats count, whether the dictionary has extended context tables); 1 when the segments
// follow the definition.
int CheckTransactionStructure(CEDIValidateContext* sink, CEDIDictTxn& definition, CEDITxn& txn,
                              int checkRepeats, bool extended);
// The structure walks this thread's structure check has run (one per transaction walked; a
// check answered from the memo of a clean walk is none).
std::uint64_t EDIStructureWalks();
// The checks of a segment in a usage this thread's context walks have made (one a pass of the
// walk over a segment: a segment moved to another usage is checked again there).
std::uint64_t EDIContextChecks();
// The searches this thread's context walks made for an HL loop around a row the walk would enter
// (a search asked again of the same rows is answered from what the thread remembers).
std::uint64_t EDIHLLevelSearches();
// Whether this thread's walks remember the answers of their look-ahead probes (on unless turned
// off): the row a next segment finds after a segment, asked again with the same rows, open loops
// and tags, is answered without searching. Answers the setting before. Tests walk both ways.
bool EDIRememberLookAheadProbes(bool on);
// The look-ahead probes this thread's walks answered from what they remembered.
std::uint64_t EDIRememberedLookAheadProbes();
// Whether this thread's ordinary walks remember where a clean walk placed the segments of a
// transaction (on unless turned off): a transaction of the same definition whose segments have
// the same tags and stood on the same rows before is placed there again without searching, and
// its segments are checked as the walk checks them. Answers the setting before. Tests walk both
// ways.
bool EDIRememberWalkShapes(bool on);
// The transactions this thread's ordinary walks placed from what they remembered.
std::uint64_t EDIRememberedWalkShapes();
