// The built-in functions and constants of the script language.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>

#include "render/script/ast.h"
#include "render/script/dates.h"

namespace tarn::script {

namespace {

using A = ArgValues;

bool Nul(const Variant& v) { return v.type == VarType::Null; }
Variant Null() { return Variant::Null(); }
Variant Str(std::string s) { return Variant::String(std::move(s)); }

// Converts a length or count argument. The sign is checked before the cast, since a negative
// number would otherwise wrap to a huge size_t.
std::size_t Count(const Variant& v) {
  const std::int32_t n = ToLong(v);
  if (n < 0) throw ScriptError(kErrInvalidArgument);
  return static_cast<std::size_t>(n);
}

// `index` is the place of the optional compare argument. Leaving it out means a binary comparison,
// and 1 is the one value that selects the case-blind one.
bool TextCompare(const A& a, std::size_t index) { return a.size() > index && ToLong(a[index]) == 1; }

// Position (from 0) of `what` in `in` at or after `from`, or npos.
std::size_t FindText(std::string_view in, std::string_view what, std::size_t from, bool text) {
  if (!text) return in.find(what, from);
  if (what.size() > in.size()) return std::string_view::npos;
  // An empty `what` matches at once at `from`, as long as `from` does not lie past the end of
  // `in`.
  for (std::size_t k = from; k + what.size() <= in.size(); ++k) {
    std::size_t j = 0;
    // The casts matter: std::tolower is undefined for a negative char, which a byte above 127 may
    // be.
    while (j < what.size() && std::tolower(static_cast<unsigned char>(in[k + j])) ==
                                  std::tolower(static_cast<unsigned char>(what[j])))
      ++j;
    if (j == what.size()) return k;
  }
  return std::string_view::npos;
}

// --- strings

Variant Len(Runtime&, A& a) {
  if (Nul(a[0])) return Null();
  if (a[0].type == VarType::String) return Variant::Long(static_cast<std::int32_t>(a[0].s.size()));
  return Variant::Long(static_cast<std::int32_t>(ToString(a[0]).size()));
}

Variant Left(Runtime&, A& a) {
  // The length is converted before the Null test, so a negative length raises an error even when
  // the string is Null. Right and Mid keep the same order.
  const std::size_t n = Count(a[1]);
  if (Nul(a[0])) return Null();
  std::string s = ToString(a[0]);
  // Only ever shortens. Without the test, resize would pad a short string with zero bytes.
  if (n < s.size()) s.resize(n);
  return Str(std::move(s));
}

Variant Right(Runtime&, A& a) {
  const std::size_t n = Count(a[1]);
  if (Nul(a[0])) return Null();
  const std::string s = ToString(a[0]);
  return Str(n >= s.size() ? s : s.substr(s.size() - n));
}

Variant Mid(Runtime&, A& a) {
  const std::int32_t start = ToLong(a[1]);
  if (start < 1) throw ScriptError(kErrInvalidArgument);
  // With no length given, npos makes substr run to the end of the string.
  const std::size_t len = a.size() > 2 ? Count(a[2]) : std::string::npos;
  if (Nul(a[0])) return Null();
  const std::string s = ToString(a[0]);
  const std::size_t from = static_cast<std::size_t>(start - 1);
  // substr throws when its start lies beyond the end, so a start past the last character gives an
  // empty string here. For "abc", start 4 gives from = 3, which is already past it.
  if (from >= s.size()) return Str({});
  return Str(s.substr(from, len));
}

Variant InStr(Runtime&, A& a) {
  // InStr([start,] string1, string2[, compare])
  std::size_t k = 0;
  std::int32_t start = 1;
  // The meaning of the first argument depends on the count: with three or more it is the start
  // position and the two strings move up by one, which `k` records. A compare argument can
  // therefore be given only together with a start.
  if (a.size() >= 3) {
    if (Nul(a[0])) throw ScriptError(kErrInvalidNull);
    start = ToLong(a[0]);
    if (start < 1) throw ScriptError(kErrInvalidArgument);
    k = 1;
  }
  if (Nul(a[k]) || Nul(a[k + 1])) return Null();
  const std::string in = ToString(a[k]), what = ToString(a[k + 1]);
  const bool text = a.size() == 4 && TextCompare(a, 3);
  const std::size_t from = static_cast<std::size_t>(start - 1);
  // `from` equal to the size is let through so that an empty search string can still be found just
  // after the last character: in "abc", start 4 returns 4 and start 5 returns 0.
  if (from > in.size()) return Variant::Long(0);
  if (what.empty()) return Variant::Long(start);
  const std::size_t pos = FindText(in, what, from, text);
  // Script positions count from 1, which leaves 0 free to mean not found.
  return Variant::Long(pos == std::string::npos ? 0 : static_cast<std::int32_t>(pos + 1));
}

Variant InStrRev(Runtime&, A& a) {
  // InStrRev(string1, string2[, start[, compare]])
  if (Nul(a[0]) || Nul(a[1])) return Null();
  const std::string in = ToString(a[0]), what = ToString(a[1]);
  std::int32_t start = a.size() > 2 ? ToLong(a[2]) : -1;
  if (start == 0 || start < -1) throw ScriptError(kErrInvalidArgument);
  // -1 stands for the end of the string. With an empty `in` this makes start 0, and the tests
  // below then return 0 whatever is searched for.
  if (start == -1) start = static_cast<std::int32_t>(in.size());
  const bool text = TextCompare(a, 3);
  if (static_cast<std::size_t>(start) > in.size()) return Variant::Long(0);
  if (what.empty()) return Variant::Long(start);
  // Also keeps the unsigned subtraction in the loop below from wrapping.
  if (what.size() > static_cast<std::size_t>(start)) return Variant::Long(0);
  // The whole match must lie within the first `start` characters. For "bc" in "abcabc" with start
  // 5, k begins at 5 - 2 = 3 and goes down to 1, so the result is 2; the later match would end at
  // 6. The decrement sits in the condition so that k = 0 is still tried and the unsigned counter
  // stops there.
  for (std::size_t k = static_cast<std::size_t>(start) - what.size() + 1; k-- > 0;) {
    // The window is exactly as long as `what`, so this tests for a match at k and nowhere else.
    if (FindText(std::string_view(in).substr(k, what.size()), what, 0, text) == 0) {
      return Variant::Long(static_cast<std::int32_t>(k + 1));
    }
  }
  return Variant::Long(0);
}

Variant Replace(Runtime&, A& a) {
  // Replace(expression, find, replacewith[, start[, count[, compare]]]): the result
  // begins at `start`.
  if (Nul(a[0]) || Nul(a[1]) || Nul(a[2])) throw ScriptError(kErrInvalidNull);
  const std::string in = ToString(a[0]), what = ToString(a[1]), with = ToString(a[2]);
  const std::int32_t start = a.size() > 3 ? ToLong(a[3]) : 1;
  std::int32_t count = a.size() > 4 ? ToLong(a[4]) : -1;
  if (start < 1 || count < -1) throw ScriptError(kErrInvalidArgument);
  const bool text = TextCompare(a, 5);
  const std::size_t from = static_cast<std::size_t>(start - 1);
  if (from >= in.size()) return Str({});
  // An empty `what` has to leave here, because the loop below would match it at the same place
  // without ever advancing.
  if (what.empty() || count == 0) return Str(in.substr(from));
  std::string out;
  std::size_t p = from;
  // A count of -1 is never decremented, so in that case only a failed search ends the loop.
  while (count != 0) {
    const std::size_t hit = FindText(in, what, p, text);
    if (hit == std::string::npos) break;
    out.append(in, p, hit - p);
    out += with;
    // The search goes on in the original text after the match, so inserted text is not searched
    // again: replacing "aa" by "a" in "aaa" gives "aa".
    p = hit + what.size();
    if (count > 0) --count;
  }
  out.append(in, p, std::string::npos);
  return Str(std::move(out));
}

// Shared by Trim, LTrim and RTrim. Only the space character is removed; tabs and line breaks stay.
// Testing b against e in both loops keeps the range valid when the string is all blanks.
Variant TrimSides(A& a, bool left, bool right) {
  if (Nul(a[0])) return Null();
  const std::string s = ToString(a[0]);
  std::size_t b = 0, e = s.size();
  if (left) while (b < e && s[b] == ' ') ++b;
  if (right) while (e > b && s[e - 1] == ' ') --e;
  return Str(s.substr(b, e - b));
}
Variant Trim(Runtime&, A& a) { return TrimSides(a, true, true); }
Variant LTrim(Runtime&, A& a) { return TrimSides(a, true, false); }
Variant RTrim(Runtime&, A& a) { return TrimSides(a, false, true); }

Variant ChangeCase(A& a, int (*fn)(int)) {
  if (Nul(a[0])) return Null();
  std::string s = ToString(a[0]);
  for (char& c : s) {
    const unsigned char u = static_cast<unsigned char>(c);
    // Bytes from 128 up are left alone, so the pieces of a multibyte character are not changed one
    // by one.
    if (u < 128) c = static_cast<char>(fn(u));
  }
  return Str(std::move(s));
}
Variant UCase(Runtime&, A& a) { return ChangeCase(a, ::toupper); }
Variant LCase(Runtime&, A& a) { return ChangeCase(a, ::tolower); }

// Upper limit, 67108864 bytes, for strings that Space and StringFn build from a bare count. It is
// tested before the allocation, so a short script cannot ask for up to 2 GB in one call.
constexpr std::size_t kMaxBuiltString = 1u << 26;

Variant Space(Runtime&, A& a) {
  const std::size_t n = Count(a[0]);
  if (n > kMaxBuiltString) throw ScriptError(kErrOutOfMemory);
  return Str(std::string(n, ' '));
}

Variant StringFn(Runtime&, A& a) {
  const std::size_t n = Count(a[0]);
  if (n > kMaxBuiltString) throw ScriptError(kErrOutOfMemory);
  if (Nul(a[1])) return Null();
  char c;
  // A string supplies its first byte, whereas any other value is taken as a character code cut to
  // its low byte: 65 and 321 both give "A".
  if (a[1].type == VarType::String) {
    if (a[1].s.empty()) throw ScriptError(kErrInvalidArgument);
    c = a[1].s[0];
  } else {
    c = static_cast<char>(ToLong(a[1]) & 0xFF);
  }
  return Str(std::string(n, c));
}

Variant Split(Runtime&, A& a) {
  if (Nul(a[0])) throw ScriptError(kErrInvalidNull);
  const std::string in = ToString(a[0]);
  const std::string delim = a.size() > 1 ? ToString(a[1]) : " ";
  std::int32_t count = a.size() > 2 ? ToLong(a[2]) : -1;
  if (count < -1) throw ScriptError(kErrInvalidArgument);
  const bool text = TextCompare(a, 3);
  std::vector<Variant> parts;
  // Empty input or a count of 0 gives an array with no elements, not one holding an empty string.
  if (!in.empty() && count != 0) {
    std::size_t p = 0;
    while (true) {
      // Stops one short of the limit, because the unsplit rest is added as the last part: "a,b,c"
      // with count 2 gives "a" and "b,c".
      if (count > 0 && static_cast<std::int32_t>(parts.size()) == count - 1) break;
      // An empty delimiter counts as not found, which returns the whole input as a single element.
      const std::size_t hit = delim.empty() ? std::string::npos : FindText(in, delim, p, text);
      if (hit == std::string::npos) break;
      parts.push_back(Str(in.substr(p, hit - p)));
      p = hit + delim.size();
    }
    // After a delimiter at the very end, p equals the size and substr yields "", so "a," gives "a"
    // and "".
    parts.push_back(Str(in.substr(p)));
  }
  return Variant::Array(ScriptArray::Make(std::move(parts)));
}

// Returns a reference to the array the argument refers to, not a copy, so it must not be used once
// that array is gone.
const ScriptArray& ArrayArg(const Variant& v) {
  if (v.type != VarType::Array || !v.arr) throw ScriptError(kErrTypeMismatch);
  return *v.arr;
}

Variant Join(Runtime&, A& a) {
  const ScriptArray& arr = ArrayArg(a[0]);
  if (arr.upper.size() > 1) throw ScriptError(kErrSubscript);
  const std::string delim = a.size() > 1 ? ToString(a[1]) : " ";
  std::string out;
  for (std::size_t k = 0; k < arr.data.size(); ++k) {
    if (k) out += delim;
    // A Null element adds no text but keeps its delimiter: "a", Null, "b" joined with "," gives
    // "a,,b".
    if (!Nul(arr.data[k])) out += ToString(arr.data[k]);
  }
  return Str(std::move(out));
}

// Turns the dimension number, counted from 1 and defaulting to 1, into an index into `upper`. An
// array without dimensions fails for every number.
std::size_t Dimension(const ScriptArray& arr, A& a) {
  const std::int32_t dim = a.size() > 1 ? ToLong(a[1]) : 1;
  if (dim < 1 || static_cast<std::size_t>(dim) > arr.upper.size()) throw ScriptError(kErrSubscript);
  return static_cast<std::size_t>(dim - 1);
}

Variant UBound(Runtime&, A& a) {
  const ScriptArray& arr = ArrayArg(a[0]);
  return Variant::Long(arr.upper[Dimension(arr, a)]);
}

Variant LBound(Runtime&, A& a) {
  const ScriptArray& arr = ArrayArg(a[0]);
  // Called only for its range check, so that a dimension the array lacks raises the same error as
  // in UBound. Every valid dimension starts at 0.
  Dimension(arr, a);
  return Variant::Long(0);
}

Variant Asc(Runtime&, A& a) {
  if (Nul(a[0])) throw ScriptError(kErrInvalidNull);
  const std::string s = ToString(a[0]);
  if (s.empty()) throw ScriptError(kErrInvalidArgument);
  // The unsigned cast keeps the result in 0 to 255 where char is signed.
  return Variant::Integer(static_cast<unsigned char>(s[0]));
}

Variant Chr(Runtime&, A& a) {
  if (Nul(a[0])) throw ScriptError(kErrInvalidNull);
  const std::int32_t c = ToLong(a[0]);
  if (c < 0 || c > 255) throw ScriptError(kErrInvalidArgument);
  return Str(std::string(1, static_cast<char>(c)));
}

// --- conversions and tests

Variant NotNull(const Variant& v) {
  // The conversion functions and FormatNumber pass their argument through here, so Null raises an
  // error instead of being converted.
  if (Nul(v)) throw ScriptError(kErrInvalidNull);
  return v;
}
Variant CStr(Runtime&, A& a) { return Str(ToString(NotNull(a[0]))); }
Variant CInt(Runtime&, A& a) { return Variant::Integer(ToInteger(NotNull(a[0]))); }
Variant CLng(Runtime&, A& a) { return Variant::Long(ToLong(NotNull(a[0]))); }
Variant CDbl(Runtime&, A& a) { return Variant::Double(ToDouble(NotNull(a[0]))); }
Variant CBool(Runtime&, A& a) { return Variant::Bool(ToBool(NotNull(a[0]))); }
Variant IsEmpty(Runtime&, A& a) { return Variant::Bool(a[0].type == VarType::Empty); }
Variant IsNull(Runtime&, A& a) { return Variant::Bool(a[0].type == VarType::Null); }
Variant IsNumeric(Runtime&, A& a) { return Variant::Bool(LooksNumeric(a[0])); }
Variant IsObject(Runtime&, A& a) { return Variant::Bool(a[0].type == VarType::Object); }
Variant TypeName(Runtime&, A& a) { return Str(std::string(TypeNameOf(a[0]))); }

Variant Hex(Runtime&, A& a) {
  const Variant v = ValueOf(a[0]);
  if (Nul(v)) return Null();
  char buf[16];
  // These types print as 16 bits and all others as 32: an Integer of -1 or a True gives FFFF, a
  // Long of -1 gives FFFFFFFF.
  if (v.type == VarType::Integer || v.type == VarType::Boolean || v.type == VarType::Empty) {
    const std::int32_t n = v.type == VarType::Integer ? v.i : v.type == VarType::Boolean ? (v.b ? -1 : 0) : 0;
    std::snprintf(buf, sizeof buf, "%X", static_cast<unsigned>(static_cast<std::uint16_t>(n)));
  } else {
    std::snprintf(buf, sizeof buf, "%X", static_cast<std::uint32_t>(ToLong(v)));
  }
  return Str(buf);
}

// Expects plain digits without sign or decimal point. A comma goes in wherever the number of
// digits still to come is a multiple of three: in "1234567" that is before the 2 and before the 5.
std::string GroupThousands(const std::string& digits) {
  std::string out;
  out.reserve(digits.size() + digits.size() / 3);
  for (std::size_t k = 0; k < digits.size(); ++k) {
    if (k && (digits.size() - k) % 3 == 0) out += ',';
    out += digits[k];
  }
  return out;
}

// FormatNumber(expression[, digits[, leadingDigit[, useParens[, groupDigits]]]]); the
// tristate arguments take -1 (yes), 0 (no) or -2 (the English default).
Variant FormatNumber(Runtime&, A& a) {
  const double value = ToDouble(NotNull(a[0]));
  std::int32_t digits = a.size() > 1 ? ToLong(a[1]) : -1;
  if (digits == -1) digits = 2;
  if (digits < 0 || digits > 255) throw ScriptError(kErrInvalidArgument);
  // A missing argument or -2 takes the default; otherwise any nonzero value means yes.
  auto tristate = [&](std::size_t k, bool dflt) { return a.size() > k && ToLong(a[k]) != -2 ? ToLong(a[k]) != 0 : dflt; };
  const bool leading = tristate(2, true), parens = tristate(3, false), group = tristate(4, true);
  const double scale = std::pow(10.0, digits);
  double rounded = std::fabs(value) * scale;
  rounded = std::floor(rounded + 0.5 + 1e-9 * rounded) / scale;
  // The largest double has 309 digits before the point, so 400 characters plus the requested
  // decimals also hold the point and the terminator.
  std::vector<char> buf(400 + static_cast<std::size_t>(digits));
  std::snprintf(buf.data(), buf.size(), "%.*f", static_cast<int>(digits), rounded);
  std::string body = buf.data();
  const std::size_t dot = body.find('.');
  std::string whole = body.substr(0, dot);
  const std::string frac = dot == std::string::npos ? std::string() : body.substr(dot);
  if (group) whole = GroupThousands(whole);
  // Turns "0.50" into ".50". The test on `frac` keeps a bare "0" from becoming an empty string.
  if (!leading && whole == "0" && !frac.empty()) whole.clear();
  std::string out = whole + frac;
  // The sign is decided after rounding, so -0.001 with two digits prints as "0.00" and not
  // "-0.00".
  const bool negative = value < 0 && rounded != 0;
  if (negative) out = parens ? "(" + out + ")" : "-" + out;
  return Str(std::move(out));
}

// --- dates

Variant Now(Runtime&, A&) { return Variant::Date(NowAsDate()); }
Variant DateFn(Runtime&, A&) { return Variant::Date(std::floor(NowAsDate())); }
Variant Time(Runtime&, A&) {
  const double now = NowAsDate();
  // Keeps just the fraction, so the day part of the result is 0.
  return Variant::Date(now - std::floor(now));
}

// One template serves all six calendar and clock functions; the table below picks the CivilDate
// field that each one returns.
template <int CivilDate::*Field>
Variant DatePart(Runtime&, A& a) {
  if (Nul(a[0])) return Null();
  const CivilDate c = CivilFromDate(ToDate(a[0]));
  return Variant::Integer(c.*Field);
}

Variant DateSerial(Runtime&, A& a) {
  for (const Variant& v : a) {
    if (Nul(v)) throw ScriptError(kErrInvalidNull);
  }
  std::int32_t year = ToInteger(a[0]);
  // Two-digit years are split at 30: 29 becomes 2029 and 30 becomes 1930. ParseDateText uses the
  // same split, so change both together.
  if (year >= 0 && year < 30) year += 2000;
  else if (year >= 30 && year < 100) year += 1900;
  const double d = DateFromCivil(year, ToInteger(a[1]), ToInteger(a[2]));
  // Tested on the finished day number, since a large month or day can carry a valid year out of
  // range.
  if (d < -657434 || d > 2958465) throw ScriptError(kErrInvalidArgument);
  return Variant::Date(d);
}

// --- numbers

Variant Abs(Runtime&, A& a) {
  const Variant v = ValueOf(a[0]);
  switch (v.type) {
    case VarType::Null: return v;
    case VarType::Empty: return Variant::Integer(0);
    // True counts as -1 as a number, so its absolute value is 1.
    case VarType::Boolean: return Variant::Integer(v.b ? 1 : 0);
    // The lowest Integer, -32768, becomes 32768, which a 16-bit Integer cannot hold; hence Whole
    // and not Integer.
    case VarType::Integer: return Variant::Whole(std::abs(static_cast<std::int64_t>(v.i)));
    case VarType::Long:
      // -2147483648 has no positive counterpart in 32 bits, and std::abs on it is undefined, so
      // this one value is returned as a Double.
      if (v.i == std::numeric_limits<std::int32_t>::min()) return Variant::Double(-static_cast<double>(v.i));
      return Variant::Long(std::abs(v.i));
    case VarType::Date: return Variant::Date(std::fabs(v.d));
    default: return Variant::Double(std::fabs(ToDouble(v)));
  }
}

// Common part of Int and Fix. Whole numbers and Null come back unchanged, a Date stays a Date, and
// only the remaining types go through `fn` as a Double.
Variant Rounded(const Variant& rv, double (*fn)(double)) {
  const Variant v = ValueOf(rv);
  switch (v.type) {
    case VarType::Null:
    case VarType::Integer:
    case VarType::Long: return v;
    case VarType::Empty: return Variant::Integer(0);
    case VarType::Boolean: return Variant::Integer(v.b ? -1 : 0);
    case VarType::Date: return Variant::Date(fn(v.d));
    default: return Variant::Double(fn(ToDouble(v)));
  }
}
// Int and Fix differ only below zero: for -2.5, Int gives -3 and Fix gives -2.
Variant Int(Runtime&, A& a) { return Rounded(a[0], [](double d) { return std::floor(d); }); }
Variant Fix(Runtime&, A& a) { return Rounded(a[0], [](double d) { return std::trunc(d); }); }

Variant Round(Runtime&, A& a) {
  const std::int32_t digits = a.size() > 1 ? ToLong(a[1]) : 0;
  if (digits < 0) throw ScriptError(kErrInvalidArgument);
  const Variant v = ValueOf(a[0]);
  if (v.type == VarType::Null || v.type == VarType::Integer || v.type == VarType::Long) return v;
  if (v.type == VarType::Empty) return Variant::Integer(0);
  if (v.type == VarType::Boolean) return Variant::Integer(v.b ? -1 : 0);
  const double d = ToDouble(v);
  // A double holds only about 15 to 17 significant digits, so the value is returned unrounded.
  if (digits > 15) return Variant::Double(d);
  const double scale = std::pow(10.0, digits);
  // Decide the tie on the decimal text of the scaled value, so 2.675 stays 2.675.
  char buf[64];
  // For 1.015 and two digits the product is 101.49999999999999, just under the tie. Fifteen
  // significant digits turn it back into 101.5, and RoundHalfEven then sees a true tie.
  std::snprintf(buf, sizeof buf, "%.15g", d * scale);
  const double r = RoundHalfEven(std::strtod(buf, nullptr)) / scale;
  return v.type == VarType::Date ? Variant::Date(r) : Variant::Double(r);
}

Variant ArrayFn(Runtime&, A& a) { return Variant::Array(ScriptArray::Make(std::vector<Variant>(a.begin(), a.end()))); }

// --- what scripts may not do: create objects or run generated code

Variant CreateObject(Runtime&, A& a) {
  // Also serves getobject, which may be called with no arguments, so the emptiness test must come
  // before a[0] is read.
  throw ScriptError(kErrCannotCreateObject, a.empty() || Nul(a[0]) ? std::string() : ToString(a[0]));
}
Variant NoCodeEvaluation(Runtime&, A&) { throw ScriptError(kErrPermissionDenied); }

// Stands for no practical limit on the number of arguments.
constexpr int kMany = 1 << 20;

// Must stay sorted by name in strcmp order, with names in lower case, because FindBuiltin does a
// binary search. The numbers are the fewest and most arguments. The functions read arguments up to
// the minimum without checking the size, so the caller has to enforce it before calling.
const Builtin kBuiltins[] = {
    {"abs", 1, 1, Abs},
    {"array", 0, kMany, ArrayFn},
    {"asc", 1, 1, Asc},
    {"cbool", 1, 1, CBool},
    {"cdbl", 1, 1, CDbl},
    {"chr", 1, 1, Chr},
    {"cint", 1, 1, CInt},
    {"clng", 1, 1, CLng},
    {"createobject", 1, 2, CreateObject},
    {"cstr", 1, 1, CStr},
    {"date", 0, 0, DateFn},
    {"dateserial", 3, 3, DateSerial},
    {"day", 1, 1, DatePart<&CivilDate::day>},
    {"eval", 1, 1, NoCodeEvaluation},
    {"execute", 1, 1, NoCodeEvaluation},
    {"executeglobal", 1, 1, NoCodeEvaluation},
    {"fix", 1, 1, Fix},
    {"formatnumber", 1, 5, FormatNumber},
    {"getobject", 0, 2, CreateObject},
    {"hex", 1, 1, Hex},
    {"hour", 1, 1, DatePart<&CivilDate::hour>},
    {"instr", 2, 4, InStr},
    {"instrrev", 2, 4, InStrRev},
    {"int", 1, 1, Int},
    {"isempty", 1, 1, IsEmpty},
    {"isnull", 1, 1, IsNull},
    {"isnumeric", 1, 1, IsNumeric},
    {"isobject", 1, 1, IsObject},
    {"join", 1, 2, Join},
    {"lbound", 1, 2, LBound},
    {"lcase", 1, 1, LCase},
    {"left", 2, 2, Left},
    {"len", 1, 1, Len},
    {"ltrim", 1, 1, LTrim},
    {"mid", 2, 3, Mid},
    {"minute", 1, 1, DatePart<&CivilDate::minute>},
    {"month", 1, 1, DatePart<&CivilDate::month>},
    {"now", 0, 0, Now},
    {"replace", 3, 6, Replace},
    {"right", 2, 2, Right},
    {"round", 1, 2, Round},
    {"rtrim", 1, 1, RTrim},
    {"second", 1, 1, DatePart<&CivilDate::second>},
    {"space", 1, 1, Space},
    {"split", 1, 4, Split},
    {"string", 2, 2, StringFn},
    {"time", 0, 0, Time},
    {"trim", 1, 1, Trim},
    {"typename", 1, 1, TypeName},
    {"ubound", 1, 2, UBound},
    {"ucase", 1, 1, UCase},
    {"year", 1, 1, DatePart<&CivilDate::year>},
};

}  // namespace

// Expects a name already in lower case. The result points into the static table and is not to be
// freed.
const Builtin* FindBuiltin(const std::string& lower) {
  const auto it = std::lower_bound(std::begin(kBuiltins), std::end(kBuiltins), lower,
                                   [](const Builtin& b, const std::string& n) { return std::strcmp(b.name, n.c_str()) < 0; });
  // lower_bound returns the first name that is not smaller, which may be a different one: "foo"
  // lands on "formatnumber". Hence the comparison.
  if (it == std::end(kBuiltins) || lower != it->name) return nullptr;
  return it;
}

bool FindIntrinsicConstant(const std::string& lower, Variant& out) {
  // `make` builds a new Variant for each lookup, so the table itself holds nothing but names and
  // function pointers.
  struct Named {
    const char* name;
    Variant (*make)();
  };
  static const Named kConstants[] = {
      {"vbbinarycompare", [] { return Variant::Integer(0); }},
      {"vbcr", [] { return Variant::String("\r"); }},
      {"vbcrlf", [] { return Variant::String("\r\n"); }},
      {"vbfalse", [] { return Variant::Integer(0); }},
      {"vblf", [] { return Variant::String("\n"); }},
      {"vbnewline", [] { return Variant::String("\r\n"); }},
      {"vbnullchar", [] { return Variant::String(std::string(1, '\0')); }},
      {"vbnullstring", [] { return Variant::String(""); }},
      {"vbobjecterror", [] { return Variant::Long(-2147221504); }},
      {"vbtab", [] { return Variant::String("\t"); }},
      {"vbtextcompare", [] { return Variant::Integer(1); }},
      {"vbtrue", [] { return Variant::Integer(-1); }},
      {"vbusedefault", [] { return Variant::Integer(-2); }},
  };
  // A linear scan, so this table need not be sorted. `out` is written only on a match.
  for (const Named& c : kConstants) {
    if (lower == c.name) {
      out = c.make();
      return true;
    }
  }
  return false;
}

}  // namespace tarn::script
