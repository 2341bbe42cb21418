/*
 * Implements the value rules of the script language: conversion between subtypes, formatting,
 * comparison, arithmetic and logic. Operators enter through Apply, which first replaces objects by
 * their default value and then hands over to Compare, Arithmetic or Logical. Those choose a result
 * subtype from the operand subtypes, widening from Integer to Long to Double when a whole result
 * does not fit. Conversions build on one another: text goes through ParseNumber, rounding through
 * RoundToRange, objects through ValueOf. Failures leave as ScriptError carrying the script's error
 * number, while Null mostly flows through operators as a result.
 */
#include "render/script/variant.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "render/script/dates.h"
#include "render/script/script_object.h"

namespace tarn::script {

// Values beyond 32 bits fall through to Double, so 32767 gives Integer, 32768 gives Long and
// 2147483648 gives Double.
Variant Variant::Whole(std::int64_t x) {
  if (x >= -32768 && x <= 32767) return Integer(static_cast<std::int32_t>(x));
  if (x >= std::numeric_limits<std::int32_t>::min() && x <= std::numeric_limits<std::int32_t>::max())
    return Long(static_cast<std::int32_t>(x));
  return Double(static_cast<double>(x));
}

bool Variant::IsNumeric() const {
  switch (type) {
    case VarType::Boolean:
    case VarType::Integer:
    case VarType::Long:
    case VarType::Double:
    case VarType::Date:
      return true;
    default:
      return false;
  }
}

// ---------------------------------------------------------------- arrays

std::shared_ptr<ScriptArray> ScriptArray::Make(std::vector<Variant> items) {
  auto a = std::make_shared<ScriptArray>();
  // The size has to be read before the move below empties `items`. An empty list yields an upper
  // bound of -1, the mark of an empty dimension.
  a->upper.push_back(static_cast<std::int32_t>(items.size()) - 1);
  a->data = std::move(items);
  return a;
}

// The subscript count must equal the number of dimensions. An empty dimension has upper bound -1,
// so every subscript into it fails the range test.
Variant& ScriptArray::At(const std::vector<std::int32_t>& index) {
  if (index.size() != upper.size()) throw ScriptError(kErrSubscript);
  std::size_t flat = 0;
  for (std::size_t k = 0; k < index.size(); ++k) {
    if (index[k] < 0 || index[k] > upper[k]) throw ScriptError(kErrSubscript);
    // Row-major order, with the last subscript varying fastest. With upper bounds (2, 3),
    // subscripts (1, 2) give 1 * 4 + 2 = 6. Resize relies on the same layout.
    flat = flat * Count(k) + static_cast<std::size_t>(index[k]);
  }
  return data[flat];
}

// Builds the new storage aside and installs it only at the end, so a rejected shape leaves the
// array as it was. The `fixed` flag is not consulted here; a caller has to enforce it beforehand.
void ScriptArray::Resize(const std::vector<std::int32_t>& newUpper, bool preserve) {
  std::size_t total = 1;
  for (std::int32_t u : newUpper) {
    if (u < -1) throw ScriptError(kErrSubscript);
    total *= static_cast<std::size_t>(u + 1);
    // Tested after each factor, which keeps the running product small enough not to wrap and caps
    // an array at 67108864 elements.
    if (total > (1u << 26)) throw ScriptError(kErrOverflow);
  }
  std::vector<Variant> fresh(total);
  if (preserve && !data.empty()) {
    // Preserving needs the same number of dimensions, because elements are matched subscript by
    // subscript. An array without elements has nothing to match and may take any shape.
    if (newUpper.size() != upper.size()) throw ScriptError(kErrSubscript);
    // Copy every element whose subscripts exist in both shapes.
    std::vector<std::int32_t> idx(upper.size(), 0);
    for (std::size_t flat = 0; flat < data.size(); ++flat) {
      std::size_t rest = flat;
      bool inside = true;
      // Undoes the row-major formula from the last dimension backwards. With old bounds (1, 2),
      // flat 5 gives 5 % 3 = 2, then 1 % 2 = 1, hence subscripts (1, 2). Under new bounds (1, 3)
      // that element lands at 1 * 4 + 2 = 6.
      for (std::size_t k = upper.size(); k-- > 0;) {
        idx[k] = static_cast<std::int32_t>(rest % Count(k));
        rest /= Count(k);
        if (idx[k] > newUpper[k]) inside = false;
      }
      if (!inside) continue;
      std::size_t target = 0;
      for (std::size_t k = 0; k < idx.size(); ++k) target = target * static_cast<std::size_t>(newUpper[k] + 1) + idx[k];
      fresh[target] = std::move(data[flat]);
    }
  }
  upper = newUpper;
  data = std::move(fresh);
}

// ---------------------------------------------------------------- names

bool NameEquals(std::string_view a, std::string_view b) {
  // Besides saving work, the length test lets the loop index `b` with positions taken from `a`.
  if (a.size() != b.size()) return false;
  for (std::size_t k = 0; k < a.size(); ++k) {
    // The casts matter: std::tolower is undefined for negative values, which bytes above 127
    // become where char is signed.
    if (std::tolower(static_cast<unsigned char>(a[k])) != std::tolower(static_cast<unsigned char>(b[k]))) return false;
  }
  return true;
}

// Folds each byte as NameEquals does, so names that compare equal there give identical strings
// here and can share one map key.
std::string LowerName(std::string_view name) {
  std::string out(name);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

// ---------------------------------------------------------------- conversions

Variant ValueOf(const Variant& v) {
  // A default member may itself return an object, so the chain is followed for at most 8 reads.
  // The limit stops objects that keep answering with objects; such a chain ends in a type
  // mismatch. The result is therefore never an Object, which lets callers such as ToString recurse
  // on it just once.
  if (v.type != VarType::Object) return v;
  Variant cur = v;
  for (int depth = 0; depth < 8 && cur.type == VarType::Object; ++depth) {
    if (!cur.obj) throw ScriptError(kErrObjectNotSet);
    Variant out;
    if (!cur.obj->GetProperty("", {}, out)) throw ScriptError(kErrNoSuchMember);
    cur = std::move(out);
  }
  if (cur.type == VarType::Object) throw ScriptError(kErrTypeMismatch);
  return cur;
}

double RoundHalfEven(double d) {
  // Ties go to the even neighbour: 2.5 becomes 2 and 3.5 becomes 4. This holds only while the
  // process keeps the default floating-point rounding mode.
  const double r = std::nearbyint(d);  // default rounding mode: to nearest, ties to even
  return r;
}

std::string FormatDouble(double d) {
  // Catches negative zero too, which would otherwise print as "-0".
  if (d == 0) return "0";
  if (std::isnan(d)) return "NaN";
  char buf[64];
  // Fifteen significant digits hide binary rounding noise: 0.1 + 0.2 prints as 0.3. Larger
  // magnitudes switch to exponent form, so 1e15 prints as 1E+15.
  std::snprintf(buf, sizeof buf, "%.15G", d);
  return buf;
}

// Day 0 counts as "no date": 0.75 prints as "6:00:00 PM" alone. A value with neither day nor time
// still prints its date, so the result is never empty.
std::string FormatDate(double d) {
  const CivilDate c = CivilFromDate(d);
  const bool hasTime = c.hour || c.minute || c.second;
  const bool hasDate = std::floor(d) != 0;
  char buf[64];
  std::string out;
  if (hasDate || !hasTime) {
    std::snprintf(buf, sizeof buf, "%d/%d/%d", c.month, c.day, c.year);
    out = buf;
  }
  if (hasTime) {
    // Hours 0 and 12 both show as 12; the AM/PM suffix tells them apart.
    const int h12 = c.hour % 12 == 0 ? 12 : c.hour % 12;
    std::snprintf(buf, sizeof buf, "%d:%02d:%02d %s", h12, c.minute, c.second, c.hour < 12 ? "AM" : "PM");
    if (!out.empty()) out += ' ';
    out += buf;
  }
  return out;
}

std::string ToString(const Variant& v) {
  switch (v.type) {
    case VarType::Empty: return {};
    case VarType::Null: throw ScriptError(kErrInvalidNull);
    case VarType::Boolean: return v.b ? "True" : "False";
    case VarType::Integer:
    case VarType::Long: return std::to_string(v.i);
    case VarType::Double: return FormatDouble(v.d);
    case VarType::Date: return FormatDate(v.d);
    case VarType::String: return v.s;
    case VarType::Object: return ToString(ValueOf(v));
    case VarType::Array: break;
  }
  throw ScriptError(kErrTypeMismatch);
}

// Accepts the text only if all of it, apart from outer blanks, is consumed. The decimal path may
// already have stored a non-finite number in `out` when it returns false, so use `out` only on
// success.
bool ParseNumber(std::string_view t, double& out) {
  std::size_t p = 0;
  while (p < t.size() && (t[p] == ' ' || t[p] == '\t')) ++p;
  std::size_t e = t.size();
  while (e > p && (t[e - 1] == ' ' || t[e - 1] == '\t')) --e;
  t = t.substr(p, e - p);
  if (t.empty()) return false;
  if (t.size() > 2 && t[0] == '&') {
    const char kind = static_cast<char>(std::toupper(static_cast<unsigned char>(t[1])));
    const int base = kind == 'H' ? 16 : kind == 'O' ? 8 : 0;
    if (base == 0) return false;
    std::uint64_t v = 0;
    for (std::size_t k = 2; k < t.size(); ++k) {
      const int c = std::tolower(static_cast<unsigned char>(t[k]));
      int digit = std::isdigit(c) ? c - '0' : (c >= 'a' && c <= 'f') ? c - 'a' + 10 : 99;
      // The 99 given to non-digits fails for both bases, and this same test rejects 8 and 9 in
      // octal.
      if (digit >= base) return false;
      v = v * base + digit;
      if (v > 0xFFFFFFFFull) return false;
    }
    // Hexadecimal forms of up to four digits are read as signed 16-bit, longer ones as signed
    // 32-bit. Thus &HFFFF is -1, &H0FFFF is 65535 because of its extra digit, and &HFFFFFFFF is -1
    // again.
    out = v <= 0xFFFF && t.size() <= 6 ? static_cast<std::int16_t>(v) : static_cast<std::int32_t>(static_cast<std::uint32_t>(v));
    return true;
  }
  // Sign, digits with optional thousands commas, fraction, exponent.
  std::string clean;
  std::size_t k = 0;
  if (t[k] == '+' || t[k] == '-') clean += t[k++];
  bool digits = false;
  // A comma counts only after a first digit and is then dropped without checking group sizes:
  // "1,234" becomes 1234, while ",5" fails.
  while (k < t.size() && (std::isdigit(static_cast<unsigned char>(t[k])) || (t[k] == ',' && digits))) {
    if (t[k] != ',') clean += t[k];
    digits = true;
    ++k;
  }
  if (k < t.size() && t[k] == '.') {
    clean += t[k++];
    while (k < t.size() && std::isdigit(static_cast<unsigned char>(t[k]))) {
      clean += t[k++];
      digits = true;
    }
  }
  // One digit on either side of the point is enough, so "5." and ".5" pass, but a lone sign or
  // point does not.
  if (!digits) return false;
  if (k < t.size() && (t[k] == 'e' || t[k] == 'E')) {
    clean += 'e';
    ++k;
    if (k < t.size() && (t[k] == '+' || t[k] == '-')) clean += t[k++];
    bool expDigits = false;
    while (k < t.size() && std::isdigit(static_cast<unsigned char>(t[k]))) {
      clean += t[k++];
      expDigits = true;
    }
    if (!expDigits) return false;
  }
  if (k != t.size()) return false;
  out = std::strtod(clean.c_str(), nullptr);
  // Rejects exponents too large for a double, such as "1e999", which strtod turns into infinity.
  return std::isfinite(out);
}

double ToDouble(const Variant& v) {
  switch (v.type) {
    case VarType::Empty: return 0;
    case VarType::Null: throw ScriptError(kErrInvalidNull);
    // True is -1, all bits set, so that arithmetic agrees with the bitwise logic in Logical.
    case VarType::Boolean: return v.b ? -1 : 0;
    case VarType::Integer:
    case VarType::Long: return v.i;
    case VarType::Double:
    case VarType::Date: return v.d;
    case VarType::String: {
      double d = 0;
      // A number takes precedence over a date here; ToDate tries the two in the opposite order.
      if (ParseNumber(v.s, d)) return d;
      double date = 0;
      if (ParseDateText(v.s, date)) return date;
      throw ScriptError(kErrTypeMismatch);
    }
    case VarType::Object: return ToDouble(ValueOf(v));
    case VarType::Array: break;
  }
  throw ScriptError(kErrTypeMismatch);
}

namespace {

std::int64_t RoundToRange(double d, std::int64_t lo, std::int64_t hi) {
  const double r = RoundHalfEven(d);
  // The test is negated so that NaN, for which both comparisons are false, also raises overflow.
  // Rounding comes first: for the Integer range 32767.5 rounds to 32768 and is refused, while
  // 32767.4 passes.
  if (!(r >= static_cast<double>(lo) && r <= static_cast<double>(hi))) throw ScriptError(kErrOverflow);
  return static_cast<std::int64_t>(r);
}

}  // namespace

std::int32_t ToLong(const Variant& v) {
  if (v.type == VarType::Integer || v.type == VarType::Long) return v.i;
  return static_cast<std::int32_t>(RoundToRange(ToDouble(v), std::numeric_limits<std::int32_t>::min(),
                                                std::numeric_limits<std::int32_t>::max()));
}

// Unlike ToLong, this has no shortcut for whole subtypes, because a Long may lie outside 16 bits
// and must go through the range check.
std::int16_t ToInteger(const Variant& v) {
  return static_cast<std::int16_t>(RoundToRange(ToDouble(v), -32768, 32767));
}

bool ToBool(const Variant& v) {
  switch (v.type) {
    case VarType::Boolean: return v.b;
    case VarType::Integer:
    case VarType::Long: return v.i != 0;
    case VarType::String:
      // The two words are matched before the numeric conversion, since ParseNumber does not accept
      // them.
      if (NameEquals(v.s, "true")) return true;
      if (NameEquals(v.s, "false")) return false;
      return ToDouble(v) != 0;
    case VarType::Object: return ToBool(ValueOf(v));
    default: return ToDouble(v) != 0;
  }
}

bool ToCondition(const Variant& v) {
  if (v.type == VarType::Null) return false;
  if (v.type == VarType::Boolean) return v.b;
  return ToBool(v);
}

double ToDate(const Variant& v) {
  if (v.type == VarType::String) {
    double d = 0;
    if (ParseDateText(v.s, d)) return d;
    if (ParseNumber(v.s, d)) return d;
    throw ScriptError(kErrTypeMismatch);
  }
  return ToDouble(v);
}

// Tests without raising. It differs from Variant::IsNumeric: Empty and numeric texts count,
// whereas a Date does not, and an object is not asked for its default value.
bool LooksNumeric(const Variant& v) {
  switch (v.type) {
    case VarType::Empty:
    case VarType::Boolean:
    case VarType::Integer:
    case VarType::Long:
    case VarType::Double: return true;
    case VarType::String: {
      double d = 0;
      return ParseNumber(v.s, d);
    }
    default: return false;
  }
}

std::string_view TypeNameOf(const Variant& v) {
  switch (v.type) {
    case VarType::Empty: return "Empty";
    case VarType::Null: return "Null";
    case VarType::Boolean: return "Boolean";
    case VarType::Integer: return "Integer";
    case VarType::Long: return "Long";
    case VarType::Double: return "Double";
    case VarType::Date: return "Date";
    case VarType::String: return "String";
    case VarType::Object: return v.obj ? v.obj->TypeName() : "Nothing";
    case VarType::Array: return "Variant()";
  }
  return "Unknown";
}

// ---------------------------------------------------------------- comparison

namespace {

// The value itself, or an object's default value kept in `tmp`.
const Variant& Deref(const Variant& v, Variant& tmp) {
  // Returns a reference to avoid copying the usual non-object value. `tmp` belongs to the caller
  // and must outlive the reference.
  if (v.type != VarType::Object) return v;
  tmp = ValueOf(v);
  return tmp;
}

enum class Kind { Empty, Number, Text };

// Everything that is neither Empty nor String counts as a number, so callers must first resolve
// objects and deal with Null and arrays, as Compare does.
Kind KindOf(const Variant& v) {
  if (v.type == VarType::Empty) return Kind::Empty;
  if (v.type == VarType::String) return Kind::Text;
  return Kind::Number;
}

int Sign(double a, double b) { return a < b ? -1 : a > b ? 1 : 0; }

int CompareText(std::string_view a, std::string_view b, bool text) {
  const std::size_t n = a.size() < b.size() ? a.size() : b.size();
  for (std::size_t k = 0; k < n; ++k) {
    // Bytes are compared unsigned, so those above 127 sort after ASCII. When one text is a prefix
    // of the other, the shorter is smaller: "ab" comes before "abc".
    int x = static_cast<unsigned char>(a[k]), y = static_cast<unsigned char>(b[k]);
    if (text) {
      x = std::tolower(x);
      y = std::tolower(y);
    }
    if (x != y) return x < y ? -1 : 1;
  }
  return a.size() < b.size() ? -1 : a.size() > b.size() ? 1 : 0;
}

double NumberFromText(const std::string& s) {
  double d = 0;
  if (!ParseNumber(s, d)) throw ScriptError(kErrTypeMismatch);
  return d;
}

bool TryNumberFromText(const std::string& s, double& d) { return ParseNumber(s, d); }

}  // namespace

int Compare(const Variant& ra, const Variant& rb, bool aLit, bool bLit, bool text) {
  Variant ta, tb;
  const Variant& a = Deref(ra, ta);
  const Variant& b = Deref(rb, tb);
  // Null is tested before arrays, so Null against an array yields 2 instead of an error.
  if (a.type == VarType::Null || b.type == VarType::Null) return 2;
  if (a.type == VarType::Array || b.type == VarType::Array) throw ScriptError(kErrTypeMismatch);
  const Kind ka = KindOf(a), kb = KindOf(b);
  if (ka == Kind::Empty && kb == Kind::Empty) return 0;
  // Empty takes the nature of the other side: it equals 0 and it equals "", yet it is less than
  // "0" because that comparison is made as text.
  if (ka == Kind::Empty) return kb == Kind::Text ? CompareText("", b.s, text) : Sign(0, ToDouble(b));
  if (kb == Kind::Empty) return ka == Kind::Text ? CompareText(a.s, "", text) : Sign(ToDouble(a), 0);
  if (ka == Kind::Number && kb == Kind::Number) return Sign(ToDouble(a), ToDouble(b));
  if (ka == Kind::Text && kb == Kind::Text) return CompareText(a.s, b.s, text);
  // A number against a text. A constant written in the script decides: a numeric
  // constant converts the text to a number (when it holds one), a text constant turns
  // the number into text. Otherwise the number is the smaller.
  const bool numberLit = ka == Kind::Number ? aLit : bLit;
  const bool textLit = ka == Kind::Text ? aLit : bLit;
  double converted = 0;
  if (numberLit && TryNumberFromText(ka == Kind::Text ? a.s : b.s, converted)) {
    return ka == Kind::Number ? Sign(ToDouble(a), converted) : Sign(converted, ToDouble(b));
  }
  if (textLit) return CompareText(ToString(a), ToString(b), text);
  return ka == Kind::Number ? -1 : 1;
}

// ---------------------------------------------------------------- arithmetic

namespace {

// Rank of the numeric result type: 0 Integer, 1 Long, 2 Double, 3 Date.
int RankOf(const Variant& v) {
  switch (v.type) {
    case VarType::Empty:
    case VarType::Boolean:
    case VarType::Integer: return 0;
    case VarType::Long: return 1;
    case VarType::Date: return 3;
    default: return 2;  // Double and texts, which convert to Double
  }
}

std::int64_t WholeOf(const Variant& v) {
  switch (v.type) {
    case VarType::Boolean: return v.b ? -1 : 0;
    case VarType::Integer:
    case VarType::Long: return v.i;
    default: return 0;
  }
}

double NumberOf(const Variant& v) {
  if (v.type == VarType::String) return NumberFromText(v.s);
  return ToDouble(v);
}

// Rank 0 lets a result stay Integer, and rank 1 keeps it at least Long. Integer 32767 + 1 becomes
// Long 32768, while Long 1 + Integer 1 stays Long 2. Past 32 bits the result becomes Double
// instead of raising overflow.
Variant WholeResult(std::int64_t r, int rank) {
  if (rank == 0 && r >= -32768 && r <= 32767) return Variant::Integer(static_cast<std::int32_t>(r));
  if (r >= std::numeric_limits<std::int32_t>::min() && r <= std::numeric_limits<std::int32_t>::max())
    return Variant::Long(static_cast<std::int32_t>(r));
  return Variant::Double(static_cast<double>(r));
}

Variant Arithmetic(BinOp op, const Variant& a, const Variant& b) {
  if (a.type == VarType::Array || b.type == VarType::Array) throw ScriptError(kErrTypeMismatch);
  const int ra = RankOf(a), rb = RankOf(b);
  const int rank = ra > rb ? ra : rb;
  if (rank <= 1) {
    // Both operands fit 32 bits, so sum, difference and product are exact in 64 bits before
    // WholeResult picks the subtype.
    const std::int64_t x = WholeOf(a), y = WholeOf(b);
    switch (op) {
      case BinOp::Add: return WholeResult(x + y, rank);
      case BinOp::Sub: return WholeResult(x - y, rank);
      default: return WholeResult(x * y, rank);
    }
  }
  const double x = NumberOf(a), y = NumberOf(b);
  double r = op == BinOp::Add ? x + y : op == BinOp::Sub ? x - y : x * y;
  if (!std::isfinite(r)) throw ScriptError(kErrOverflow);
  // A date shifted by a number stays a Date: 45000 + 1.5 is Date 45001.5. The difference of two
  // dates is a count of days, so 45002 - 45000 is Double 2, and products are Double as well.
  if (rank == 3 && op != BinOp::Mul && !(op == BinOp::Sub && ra == 3 && rb == 3)) return Variant::Date(r);
  return Variant::Double(r);
}

// Operand of the logical operators: Boolean stays Boolean, everything else a whole number.
Variant LogicalOperand(const Variant& v) {
  // After this step the type is Boolean, Null, Integer or Long, which Logical and LogicalNot
  // depend on when they read `b` or `i` directly.
  if (v.type == VarType::Boolean || v.type == VarType::Null) return v;
  if (v.type == VarType::Empty) return Variant::Integer(0);
  if (v.type == VarType::Integer || v.type == VarType::Long) return v;
  if (v.type == VarType::String) {
    if (NameEquals(v.s, "true")) return Variant::Bool(true);
    if (NameEquals(v.s, "false")) return Variant::Bool(false);
  }
  return Variant::Long(ToLong(v));
}

Variant Logical(BinOp op, const Variant& ra, const Variant& rb) {
  const Variant a = LogicalOperand(ra), b = LogicalOperand(rb);
  const bool an = a.type == VarType::Null, bn = b.type == VarType::Null;
  if (an || bn) {
    const Variant& other = an ? b : a;
    if (an && bn) return Variant::Null();
    const std::int64_t o = other.type == VarType::Boolean ? (other.b ? -1 : 0) : other.i;
    switch (op) {
      // Null stands for unknown, so a known operand is returned only when it settles the result
      // alone: 0 for And, -1 for Or. Null And False is False, but Null And 6 is Null.
      case BinOp::And: return o == 0 ? other : Variant::Null();
      case BinOp::Or: return o == -1 ? other : Variant::Null();
      case BinOp::Imp:
        // Imp is not symmetric. With the left side Null only a right side of -1 decides; with the
        // right side Null only a left side of 0 does, giving "all bits set" in the subtype of the
        // left operand.
        if (an) return o == -1 ? other : Variant::Null();
        return o == 0 ? (other.type == VarType::Boolean ? Variant::Bool(true) : WholeResult(-1, other.type == VarType::Integer ? 0 : 1))
                      : Variant::Null();
      default: return Variant::Null();
    }
  }
  // Only two Booleans give a Boolean. A mix works on bits: True And 6 is -1 & 6, which is Integer
  // 6.
  const bool boolean = a.type == VarType::Boolean && b.type == VarType::Boolean;
  const std::int32_t x = a.type == VarType::Boolean ? (a.b ? -1 : 0) : a.i;
  const std::int32_t y = b.type == VarType::Boolean ? (b.b ? -1 : 0) : b.i;
  std::int32_t r = 0;
  switch (op) {
    case BinOp::And: r = x & y; break;
    case BinOp::Or: r = x | y; break;
    case BinOp::Xor: r = x ^ y; break;
    case BinOp::Eqv: r = ~(x ^ y); break;
    default: r = ~x | y; break;
  }
  if (boolean) return Variant::Bool(r != 0);
  const bool small = a.type != VarType::Long && b.type != VarType::Long;
  // The narrowing loses nothing: operands that fit 16 bits are sign-extended, and bitwise
  // operators keep the upper half a copy of the sign bit.
  return small ? Variant::Integer(static_cast<std::int16_t>(r)) : Variant::Long(r);
}

std::string ConcatPart(const Variant& v) { return v.type == VarType::Null ? std::string() : ToString(v); }

}  // namespace

Variant Apply(BinOp op, const Variant& ra, const Variant& rb, bool aLit, bool bLit) {
  // Is compares identity, so it must run before any object is replaced by its default value. Two
  // Nothing values hold null pointers and compare as the same.
  if (op == BinOp::Is) {
    if (ra.type != VarType::Object || rb.type != VarType::Object) throw ScriptError(kErrObjectRequired);
    return Variant::Bool(ra.obj == rb.obj);
  }
  // The range tests here and at the And check below depend on the order of the BinOp enumerators;
  // a new operator must be placed with that in mind. Compare receives the original operands and
  // resolves objects itself, so each default member is read once.
  if (op >= BinOp::Eq && op <= BinOp::Ge) {
    const int c = Compare(ra, rb, aLit, bLit);
    // Must precede the switch, where the value 2 would pass for "greater".
    if (c == 2) return Variant::Null();
    switch (op) {
      case BinOp::Eq: return Variant::Bool(c == 0);
      case BinOp::Ne: return Variant::Bool(c != 0);
      case BinOp::Lt: return Variant::Bool(c < 0);
      case BinOp::Gt: return Variant::Bool(c > 0);
      case BinOp::Le: return Variant::Bool(c <= 0);
      default: return Variant::Bool(c >= 0);
    }
  }
  Variant ta, tb;
  const Variant& a = Deref(ra, ta);
  const Variant& b = Deref(rb, tb);
  if (op == BinOp::Concat) {
    // Only two Nulls give Null; a single Null joins as empty text through ConcatPart.
    if (a.type == VarType::Null && b.type == VarType::Null) return Variant::Null();
    if (a.type == VarType::String && b.type == VarType::String) {
      std::string r;
      r.reserve(a.s.size() + b.s.size());
      r += a.s;
      r += b.s;
      return Variant::String(std::move(r));
    }
    return Variant::String(ConcatPart(a) + ConcatPart(b));
  }
  // Logic is handled before the Null rule below, since a Null operand does not always make a
  // logical result Null.
  if (op >= BinOp::And) return Logical(op, a, b);
  if (a.type == VarType::Null || b.type == VarType::Null) return Variant::Null();
  switch (op) {
    case BinOp::Add:
      // Two texts are joined, so "1" + "2" is "12", whereas "1" + 2 goes to Arithmetic and gives
      // Double 3. Empty next to a text counts as empty text.
      if (a.type == VarType::String && (b.type == VarType::String || b.type == VarType::Empty))
        return Variant::String(a.s + b.s);
      if (b.type == VarType::String && a.type == VarType::Empty) return b;
      return Arithmetic(op, a, b);
    case BinOp::Sub:
    case BinOp::Mul: return Arithmetic(op, a, b);
    case BinOp::Div: {
      const double y = NumberOf(b);
      // The divisor is checked before the dividend is converted, so a zero divisor is reported
      // even when the dividend is not a number. The quotient is a Double even when whole: 6 / 2
      // gives Double 3.
      if (y == 0) throw ScriptError(kErrDivisionByZero);
      return Variant::Double(NumberOf(a) / y);
    }
    case BinOp::IntDiv:
    case BinOp::Mod: {
      const std::int32_t x = ToLong(a.type == VarType::String ? Variant::Double(NumberOf(a)) : a);
      const std::int32_t y = ToLong(b.type == VarType::String ? Variant::Double(NumberOf(b)) : b);
      if (y == 0) throw ScriptError(kErrDivisionByZero);
      const std::int64_t r = op == BinOp::IntDiv ? static_cast<std::int64_t>(x) / y : static_cast<std::int64_t>(x) % y;
      return WholeResult(r, RankOf(a) == 0 && RankOf(b) == 0 ? 0 : 1);
    }
    case BinOp::Pow: {
      const double r = std::pow(NumberOf(a), NumberOf(b));
      // Also catches NaN, as from a negative base with a fractional exponent.
      if (!std::isfinite(r)) throw ScriptError(kErrOverflow);
      return Variant::Double(r);
    }
    default: break;
  }
  throw ScriptError(kErrTypeMismatch);
}

Variant Negate(const Variant& rv) {
  const Variant v = ValueOf(rv);
  switch (v.type) {
    case VarType::Null: return v;
    case VarType::Empty: return Variant::Integer(0);
    case VarType::Boolean: return Variant::Integer(v.b ? 1 : 0);
    // Negating in 64 bits lets the lowest value widen: Integer -32768 becomes Long 32768, and in
    // the next case Long -2147483648 becomes Double.
    case VarType::Integer: return Variant::Whole(-static_cast<std::int64_t>(v.i));
    case VarType::Long: return WholeResult(-static_cast<std::int64_t>(v.i), 1);
    case VarType::Date: return Variant::Date(-v.d);
    case VarType::String: return Variant::Double(-NumberOf(v));
    default: return Variant::Double(-ToDouble(v));
  }
}

// Only a Boolean is negated logically; numbers have their bits inverted, so Not 5 is -6, which
// still counts as true in a condition.
Variant LogicalNot(const Variant& rv) {
  const Variant v = LogicalOperand(ValueOf(rv));
  switch (v.type) {
    case VarType::Null: return v;
    case VarType::Boolean: return Variant::Bool(!v.b);
    case VarType::Integer: return Variant::Integer(static_cast<std::int16_t>(~v.i));
    default: return Variant::Long(~v.i);
  }
}

}  // namespace tarn::script
