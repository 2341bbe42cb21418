#pragma once
// Segments' findings held once for the process. A segment's short list of findings with shared
// texts links the process's one copy of that list (CEDIParseMessage::IsShared); once its checks
// are done, a segment whose only out-of-line part is such a list keeps just the list's number
// beside its address, in a table of eight bytes a segment, and reads the list through the
// process's read-only view of it. Adding to, clearing or changing such a segment gives it its
// out-of-line parts back first.
#include <cstdint>

class CEDIMessageList;
class CEDISeg;

// Shared lists are numbered from 1; at most this many are made for the process.
inline constexpr std::uint32_t kEDIMostSharedFindings = 65535;

// The number of the shared list `list` links, 0 when it holds messages of its own (or none).
std::uint32_t EDISharedFindingsNumber(const CEDIMessageList& list);
// The process's read-only view of a shared list (a number EDISharedFindingsNumber gave).
const CEDIMessageList& EDISharedFindings(std::uint32_t number);
// Appends copies of `from`'s messages to `list`, each as an error or flagged as it is there (a
// segment's list so made links the same shared list).
void EDIAppendFindingCopies(CEDIMessageList& list, const CEDIMessageList& from);
// Keeps only the number of the segment's findings when they are a shared list and the segment
// has no other out-of-line part; otherwise nothing changes. Called once a segment is checked.
void EDIShareSegmentFindings(const CEDISeg& segment);
