#pragma once
// The validation sink: validation of an interchange reports every finding to it
// the moment it is found, together with the start and end of every level, in
// document order: Begin('E'); per group Begin('G'); per transaction
// Begin('T'), Report('T', ...), per segment Begin('S') with Report('S', ...)
// and Report('L', ...), End('T'); Report('G', ...); End('G'); End('E').

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class CEDIEnv;
class CEDIGrp;
class CEDITxn;
class CEDISeg;

// Level letters of the calls.
namespace EDIValidateKind {
inline constexpr char kInterchange = 'E';
inline constexpr char kGroup = 'G';
inline constexpr char kTransaction = 'T';
inline constexpr char kSegment = 'S';
inline constexpr char kElement = 'L';
}  // namespace EDIValidateKind

class CEDIValidateContext {
 public:
  CEDIValidateContext() = default;
  virtual ~CEDIValidateContext() = default;
  CEDIValidateContext(const CEDIValidateContext&) = delete;
  CEDIValidateContext& operator=(const CEDIValidateContext&) = delete;

  // One finding: `code` is an engine message code, `text` its argument (a tag
  // for segment findings, the bad value for element findings, or empty).
  virtual void Report(char kind, int code, std::string_view text) = 0;
  virtual void Begin(char kind) = 0;
  virtual void End(char kind) = 0;

  // Where validation stands; set by the levels as they run.
  std::string elementRef;              // reference number of the element under check
  std::int32_t groupOrdinal = 0;       // 1-based group in its interchange
  std::int32_t transactionOrdinal = 0; // 1-based transaction in its group
  std::int32_t segmentPosition = 0;    // 1-based segment in its transaction
  std::int32_t elementPosition = 0;    // 1-based element under check
  std::int32_t componentPosition = 0;  // 1-based component of a composite an element finding is in; 0: none
  CEDIEnv* currentInterchange = nullptr;
  CEDIGrp* currentGroup = nullptr;
  CEDITxn* currentTransaction = nullptr;
  CEDISeg* currentSegment = nullptr;
  std::string loopId;                  // loop identifier of a segment finding
  std::int32_t reply999 = 0;           // set when a validated group asks for a 999 reply instead of a 997
};

// A sink that keeps every call in order; tests and tools read it back.
class CEDIRecordingValidateContext : public CEDIValidateContext {
 public:
  enum class Call { Report, Begin, End };
  struct Event {
    Call call;
    char kind;
    int code;              // Report only
    std::string text;      // Report only
    std::int32_t segmentPosition;
    std::int32_t elementPosition;
    std::string elementRef;
    std::int32_t componentPosition;
  };

  void Report(char kind, int code, std::string_view text) override;
  void Begin(char kind) override;
  void End(char kind) override;

  const std::vector<Event>& Events() const { return m_events; }
  // The calls as one line each: "B E", "R L 406 ABC", "E E".
  std::string Transcript() const;

 private:
  void Record(Call call, char kind, int code, std::string_view text);
  std::vector<Event> m_events;
};
