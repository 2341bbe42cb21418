/*
 * Gives the texts that name properties a single spelling, so that code refers to a constant
 * instead of repeating a literal. Each is an inline constexpr array, one object with static
 * storage across the whole program, so a table such as EDIHeaderField can keep a plain pointer to
 * it. Keys match by their characters: == between two of these arrays compares addresses, not text.
 * The closing pair are values, not keys.
 */
#pragma once
// Property keys of the engine objects. A key an object does not hold reads as
// the empty text.

namespace EDIKey {
inline constexpr char kControl[] = "control";
inline constexpr char kDate[] = "date";
inline constexpr char kTime[] = "time";
inline constexpr char kVersion[] = "version";
inline constexpr char kRelease[] = "release";
inline constexpr char kStandard[] = "standard";
inline constexpr char kTest[] = "test";
inline constexpr char kAck[] = "ack";
inline constexpr char kVisible[] = "visible";
inline constexpr char kEnvelope[] = "envelope";
inline constexpr char kAcknowledgement[] = "acknowledgement";
// The only key with capital letters; the others are all lower case.
inline constexpr char kX12RepeatSupport[] = "X12RepeatSupport";
inline constexpr char kTrailerCount[] = "trailer-count";
// Kept apart from "control", so that one object can hold both numbers and they can be compared.
inline constexpr char kTrailerControl[] = "trailer-control";
inline constexpr char kMessageCount[] = "message-count";
inline constexpr char kTxn[] = "txn";
inline constexpr char kIcRef[] = "ic-ref";
inline constexpr char kGroup[] = "group";
inline constexpr char kSender[] = "sender";
inline constexpr char kReceiver[] = "receiver";
inline constexpr char kPassword[] = "password";
inline constexpr char kTrailerComment[] = "trailer-comment";
// Parties and header fields.
inline constexpr char kAuthQual[] = "auth-qual";
inline constexpr char kAuthId[] = "auth-id";
inline constexpr char kSecurityQual[] = "security-qual";
inline constexpr char kSecurityId[] = "security-id";
inline constexpr char kSenderQual[] = "sender-qual";
inline constexpr char kSenderId[] = "sender-id";
inline constexpr char kSenderReturn[] = "sender-return";
inline constexpr char kSenderName[] = "sender-name";
inline constexpr char kSenderApp[] = "sender-app";
inline constexpr char kReceiverQual[] = "receiver-qual";
inline constexpr char kReceiverId[] = "receiver-id";
inline constexpr char kReceiverReturn[] = "receiver-return";
inline constexpr char kReceiverName[] = "receiver-name";
inline constexpr char kReceiverApp[] = "receiver-app";
inline constexpr char kAppRef[] = "app-ref";
inline constexpr char kPriority[] = "priority";
inline constexpr char kSeparator[] = "separator";
inline constexpr char kEncodingChars[] = "encoding-chars";
inline constexpr char kName[] = "name";
inline constexpr char kHeaderComment[] = "header-comment";
inline constexpr char kReferenceId[] = "reference-id";
// Write-only delimiter keys: they set a field of the delimiter record.
inline constexpr char kSegmentDelimiter[] = "segmentdelimiter";
inline constexpr char kElementDelimiter[] = "elementdelimiter";
inline constexpr char kSubElementDelimiter[] = "subelementdelimiter";
inline constexpr char kRepeatDelimiter[] = "repeatdelimiter";
// A different key from "release" above: the two texts share only their beginning.
inline constexpr char kReleaseDelimiter[] = "releasedelimiter";
inline constexpr char kDecimalDelimiter[] = "decimaldelimiter";
// Values.
inline constexpr char kTrue[] = "true";
// Not an empty text, so a test for emptiness can't tell it from "true"; a flag that was not set
// reads as empty and equals neither.
inline constexpr char kFalse[] = "false";
}  // namespace EDIKey
