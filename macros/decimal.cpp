/*
 * Does decimal arithmetic by lifting mantissas into a 320-bit integer, working there, and bringing
 * the result back to 96 bits. The Wide helpers are plain multi-limb arithmetic; CDecimalAccess
 * builds sums, products, quotients and scanned numbers on them and relies on Normalize for
 * rounding and the range check. Doubles and text both become a ScannedNumber first and then share
 * FromScanned. A decimal result is written to its out parameter only on success, so look at the
 * returned status before using it.
 */
#include "macros/decimal.h"

#include <array>
#include <charconv>
#include <cmath>
#include <cstdlib>

namespace {

// Unsigned integer wide enough for a 96-bit mantissa scaled by 10^57 (division at full precision).
struct Wide {
  // Limb 0 is the lowest. A division's numerator stays below 2^96 * 10^57, under 2^286, so ten
  // 32-bit limbs hold it.
  static constexpr int kLimbs = 10;
  std::array<std::uint32_t, kLimbs> w{};
};

bool IsZero(const Wide& a) {
  for (auto v : a.w)
    if (v) return false;
  return true;
}

bool Fits96(const Wide& a) {
  for (int i = 3; i < Wide::kLimbs; ++i)
    if (a.w[i]) return false;
  return true;
}

// Multiplies in place; false when the product does not fit.
bool MulSmall(Wide& a, std::uint32_t m) {
  // The widest step, (2^32 - 1)^2 plus a carry below 2^32, still fits 64 bits. When false is
  // returned the value has lost its top part and must not be used.
  std::uint64_t carry = 0;
  for (auto& v : a.w) {
    std::uint64_t t = std::uint64_t(v) * m + carry;
    v = std::uint32_t(t);
    carry = t >> 32;
  }
  return carry == 0;
}

// Divides in place from the top limb down and returns the remainder; d must not be zero. With d =
// 10 the remainder is the lowest decimal digit, which is how Normalize and ToText peel digits off.
std::uint32_t DivSmall(Wide& a, std::uint32_t d) {
  std::uint64_t rem = 0;
  for (int i = Wide::kLimbs - 1; i >= 0; --i) {
    std::uint64_t cur = (rem << 32) | a.w[i];
    a.w[i] = std::uint32_t(cur / d);
    rem = cur % d;
  }
  return std::uint32_t(rem);
}

// A limb that wraps to 0 passes the carry on; the first that does not ends the loop.
void AddOne(Wide& a) {
  for (auto& v : a.w)
    if (++v != 0) break;
}

void AddTo(Wide& a, const Wide& b) {
  std::uint64_t carry = 0;
  for (int i = 0; i < Wide::kLimbs; ++i) {
    std::uint64_t t = std::uint64_t(a.w[i]) + b.w[i] + carry;
    a.w[i] = std::uint32_t(t);
    carry = t >> 32;
  }
}

void SubFrom(Wide& a, const Wide& b) {  // a >= b
  std::int64_t borrow = 0;
  for (int i = 0; i < Wide::kLimbs; ++i) {
    std::int64_t t = std::int64_t(a.w[i]) - b.w[i] - borrow;
    borrow = t < 0;
    a.w[i] = std::uint32_t(t + (borrow ? (std::int64_t(1) << 32) : 0));
  }
}

int Compare(const Wide& a, const Wide& b) {
  for (int i = Wide::kLimbs - 1; i >= 0; --i)
    if (a.w[i] != b.w[i]) return a.w[i] < b.w[i] ? -1 : 1;
  return 0;
}

bool MulPow10(Wide& a, int n) {
  for (int i = 0; i < n; ++i)
    if (!MulSmall(a, 10)) return false;
  return true;
}

Wide Multiply(const Wide& a, const Wide& b) {  // both fit in 96 bits
  Wide r;
  for (int i = 0; i < 3; ++i) {
    std::uint64_t carry = 0;
    for (int j = 0; j < 3; ++j) {
      std::uint64_t t = std::uint64_t(a.w[i]) * b.w[j] + r.w[i + j] + carry;
      r.w[i + j] = std::uint32_t(t);
      carry = t >> 32;
    }
    // Earlier rows have not reached this limb, so the carry is stored rather than added.
    r.w[i + 3] = std::uint32_t(carry);
  }
  return r;
}

void ShiftLeftOne(Wide& a) {
  std::uint32_t carry = 0;
  for (auto& v : a.w) {
    std::uint32_t next = v >> 31;
    v = (v << 1) | carry;
    carry = next;
  }
}

// Long division, bit by bit: small numbers, so simplicity wins.
void DivMod(const Wide& num, const Wide& den, Wide& quot, Wide& rem) {
  // The remainder is below den after each bit, so one subtraction per bit is enough: 7 / 2 leaves
  // remainders 1, 1, 1 and quotient bits 0, 1, 1. A zero den would break this, so Div refuses it
  // beforehand. The outputs are cleared first and must not alias the inputs.
  quot = Wide{};
  rem = Wide{};
  for (int bit = Wide::kLimbs * 32 - 1; bit >= 0; --bit) {
    ShiftLeftOne(rem);
    rem.w[0] |= (num.w[bit / 32] >> (bit % 32)) & 1u;
    if (Compare(rem, den) >= 0) {
      SubFrom(rem, den);
      quot.w[bit / 32] |= 1u << (bit % 32);
    }
  }
}

}  // namespace

// The friend of CDecimal through which this file reaches the private mantissa, scale and sign.
class CDecimalAccess {
public:
  static Wide Mantissa(const CDecimal& d) {
    Wide w;
    w.w[0] = d.m_lo;
    w.w[1] = d.m_mid;
    w.w[2] = d.m_hi;
    return w;
  }

  // Brings a magnitude at any scale into range: drops digits (round half to even, 'sticky' telling
  // whether anything non-zero lies beyond the digits given) until it fits 96 bits at scale <= 28.
  static DecimalStatus Normalize(Wide mag, int scale, bool negative, bool sticky, CDecimal& out) {
    // A negative scale means trailing zeros still to be written out: 12 at scale -3 becomes 12000
    // at scale 0. Zero skips the multiplication, so it cannot overflow.
    if (scale < 0) {
      if (!IsZero(mag) && (!MulPow10(mag, -scale) || !Fits96(mag))) return DecimalStatus::Overflow;
      scale = 0;
    }
    std::uint32_t round = 0;
    bool reduced = false;
    while (scale > CDecimal::kMaxScale || (scale > 0 && !Fits96(mag))) {
      // Only the last digit dropped decides the rounding; earlier ones merely mark that something
      // lies below it. 125 at scale 30 drops 5, then 2, and ends as 1 at scale 28. Rounding at
      // each step instead could round twice.
      if (reduced) sticky = sticky || round != 0;
      round = DivSmall(mag, 10);
      --scale;
      reduced = true;
    }
    // An exact tie goes to the even neighbour: 25 at scale 29 becomes 2, 35 becomes 4. With sticky
    // set it is above the tie and goes up.
    if (reduced && (round > 5 || (round == 5 && (sticky || (mag.w[0] & 1u))))) {
      AddOne(mag);
      if (!Fits96(mag) && scale > 0) {  // carried into a 97th bit: one digit more
        round = DivSmall(mag, 10);
        --scale;
        if (round >= 5) AddOne(mag);
      }
    }
    if (!Fits96(mag)) return DecimalStatus::Overflow;
    out.m_lo = mag.w[0];
    out.m_mid = mag.w[1];
    out.m_hi = mag.w[2];
    out.m_scale = std::uint8_t(scale);
    // Zero never carries a minus sign.
    out.m_negative = negative && !IsZero(mag);
    return DecimalStatus::Ok;
  }

  // Removes zeros of the fraction only: 2.50 becomes 2.5, while 100 at scale 0 stays. Zero itself
  // goes to scale 0.
  static void StripTrailingZeros(CDecimal& d) {
    Wide m = Mantissa(d);
    int scale = d.m_scale;
    while (scale > 0 && !IsZero(m)) {
      Wide t = m;
      if (DivSmall(t, 10) != 0) break;
      m = t;
      --scale;
    }
    d.m_lo = m.w[0];
    d.m_mid = m.w[1];
    d.m_hi = m.w[2];
    d.m_scale = std::uint8_t(IsZero(m) ? 0 : scale);
  }

  // The sign of b comes separately so that Sub can pass it flipped. With unlike signs the smaller
  // magnitude is taken from the larger, whose sign wins: 1.5 + -2.25 is 150 against 225 at scale
  // 2, giving -0.75.
  static DecimalStatus AddSigned(const CDecimal& a, bool bNegative, const CDecimal& b, CDecimal& out) {
    int scale = std::max(a.m_scale, b.m_scale);
    Wide ma = Mantissa(a), mb = Mantissa(b);
    MulPow10(ma, scale - a.m_scale);  // at most 10^28 * 2^96: fits
    MulPow10(mb, scale - b.m_scale);
    if (a.m_negative == bNegative) {
      AddTo(ma, mb);
      return Normalize(ma, scale, a.m_negative, false, out);
    }
    if (Compare(ma, mb) >= 0) {
      SubFrom(ma, mb);
      return Normalize(ma, scale, a.m_negative, false, out);
    }
    SubFrom(mb, ma);
    return Normalize(mb, scale, bNegative, false, out);
  }

  // The scales add up and trailing zeros stay: 2.5 * 0.4 is 25 * 4 at scale 2, "1.00".
  static DecimalStatus Mul(const CDecimal& a, const CDecimal& b, CDecimal& out) {
    return Normalize(Multiply(Mantissa(a), Mantissa(b)), a.m_scale + b.m_scale,
                     a.m_negative != b.m_negative, false, out);
  }

  static DecimalStatus Div(const CDecimal& a, const CDecimal& b, CDecimal& out) {
    if (b.IsZero()) return DecimalStatus::DivideByZero;
    // One digit beyond the finest scale, so the last kept digit is always rounded.
    constexpr int kWorkScale = CDecimal::kMaxScale + 1;
    // Scaling the numerator first makes the integer quotient come out at scale 29. For 1 / 4 that
    // is 25 * 10^27, which Normalize and the stripping turn into 0.25; a non-zero remainder only
    // serves as the sticky flag.
    Wide num = Mantissa(a);
    MulPow10(num, kWorkScale - a.m_scale + b.m_scale);
    Wide quot, rem;
    DivMod(num, Mantissa(b), quot, rem);
    DecimalStatus st = Normalize(quot, kWorkScale, a.m_negative != b.m_negative, !IsZero(rem), out);
    if (st == DecimalStatus::Ok) StripTrailingZeros(out);
    return st;
  }

  static DecimalStatus FromScanned(const ScannedNumber& n, CDecimal& out) {
    constexpr std::size_t kKeep = 60;  // far more than 96 bits hold; the rest only breaks ties
    Wide mag;
    bool sticky = false;
    std::size_t kept = std::min(n.digits.size(), kKeep);
    for (std::size_t i = 0; i < kept; ++i) {
      MulSmall(mag, 10);
      Wide d;
      d.w[0] = std::uint32_t(n.digits[i] - '0');
      AddTo(mag, d);
    }
    for (std::size_t i = kept; i < n.digits.size(); ++i) sticky = sticky || n.digits[i] != '0';
    // Digits beyond the kept ones still count as powers of ten. "12.50" has digits 1250 and
    // exponent -2, so scale 2, and its last zero survives.
    long long scale = -(static_cast<long long>(n.exponent) + static_cast<long long>(n.digits.size() - kept));
    if (IsZero(mag)) scale = 0;
    // A non-zero number times 10^61 or more cannot fit 96 bits. This also bounds the work
    // Normalize has to do.
    if (scale < -60) return DecimalStatus::Overflow;
    if (scale > 200) {  // far below the smallest step: rounds to zero
      out = CDecimal();
      return DecimalStatus::Ok;
    }
    return Normalize(mag, int(scale), n.negative, sticky, out);
  }
};

CDecimal CDecimal::FromInt(std::int64_t value) {
  CDecimal d;
  // Negating in unsigned arithmetic also covers the lowest int64 value, whose magnitude has no
  // signed form.
  std::uint64_t mag = value < 0 ? 0 - static_cast<std::uint64_t>(value) : static_cast<std::uint64_t>(value);
  d.m_lo = std::uint32_t(mag);
  d.m_mid = std::uint32_t(mag >> 32);
  d.m_negative = value < 0;
  return d;
}

DecimalStatus CDecimal::FromDouble(double value, CDecimal& out) {
  if (!std::isfinite(value)) return DecimalStatus::Overflow;
  if (value == 0) {
    out = CDecimal();
    return DecimalStatus::Ok;
  }
  char buf[64];
  // One digit before the point and 14 after make 15. 0.1 + 0.2 is printed as 3.00000000000000e-01
  // and ends as 0.3 once its zeros are stripped.
  auto res = std::to_chars(buf, buf + sizeof buf, std::fabs(value), std::chars_format::scientific, 14);
  std::string_view text(buf, std::size_t(res.ptr - buf));  // d.ddddddddddddddde+XX
  ScannedNumber n;
  n.negative = value < 0;
  std::size_t e = text.find('e');
  for (std::size_t i = 0; i < e; ++i)
    if (text[i] != '.') n.digits += text[i];
  // Dropping the point turns 14 fraction digits into integer digits, so the exponent falls by 14.
  n.exponent = std::atoi(std::string(text.substr(e + 1)).c_str()) - 14;
  DecimalStatus st = CDecimalAccess::FromScanned(n, out);
  if (st == DecimalStatus::Ok) CDecimalAccess::StripTrailingZeros(out);
  return st;
}

DecimalStatus CDecimal::FromText(std::string_view text, CDecimal& out) {
  ScannedNumber n;
  if (!ScanNumberText(text, n)) return DecimalStatus::BadText;
  return CDecimalAccess::FromScanned(n, out);
}

DecimalStatus CDecimal::Add(const CDecimal& a, const CDecimal& b, CDecimal& out) {
  return CDecimalAccess::AddSigned(a, b.m_negative, b, out);
}

DecimalStatus CDecimal::Sub(const CDecimal& a, const CDecimal& b, CDecimal& out) {
  return CDecimalAccess::AddSigned(a, !b.m_negative, b, out);
}

DecimalStatus CDecimal::Mul(const CDecimal& a, const CDecimal& b, CDecimal& out) {
  return CDecimalAccess::Mul(a, b, out);
}

DecimalStatus CDecimal::Div(const CDecimal& a, const CDecimal& b, CDecimal& out) {
  return CDecimalAccess::Div(a, b, out);
}

std::string CDecimal::ToText() const {
  Wide m = CDecimalAccess::Mantissa(*this);
  std::string digits;
  while (!::IsZero(m)) digits.insert(digits.begin(), char('0' + DivSmall(m, 10)));
  // Pads so that at least one digit stands before the point: mantissa 5 at scale 3 becomes "0005",
  // then "0.005". Zero yields no digits above and gets its "0" here.
  if (digits.size() <= m_scale) digits.insert(0, m_scale + 1 - digits.size(), '0');
  if (m_scale) digits.insert(digits.size() - m_scale, 1, '.');
  return (m_negative ? "-" : "") + digits;
}

double CDecimal::ToDouble() const {
  std::string text = ToText();
  double v = 0;
  std::from_chars(text.data(), text.data() + text.size(), v);  // correctly rounded, no locale
  return v;
}

namespace {
bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }
}  // namespace

// Collects the digits without point or commas and corrects the exponent by the fraction's length:
// "-1,234.50e2" gives digits 123450 and exponent 2 - 2 = 0. The output is reset first, so a failed
// scan does not keep the old value.
bool ScanNumberText(std::string_view text, ScannedNumber& out) {
  out = ScannedNumber();
  std::size_t p = 0, end = text.size();
  while (p < end && IsBlank(text[p])) ++p;
  while (end > p && IsBlank(text[end - 1])) --end;
  if (p < end && (text[p] == '+' || text[p] == '-')) out.negative = text[p++] == '-';
  bool anyDigit = false;
  std::string digits;
  int fraction = 0;
  // Group sizes are not checked, so "1,2" reads as 12; "1,,2" stops at the first comma and is
  // refused at the end.
  for (; p < end; ++p) {  // integer part; "," only between digits
    if (IsDigit(text[p])) {
      digits += text[p];
      anyDigit = true;
    } else if (text[p] == ',' && anyDigit && p + 1 < end && IsDigit(text[p + 1])) {
      continue;
    } else {
      break;
    }
  }
  if (p < end && text[p] == '.') {
    for (++p; p < end && IsDigit(text[p]); ++p) {
      digits += text[p];
      anyDigit = true;
      ++fraction;
    }
  }
  // Either side of the point may be empty, as in ".5" or "5.", but not both.
  if (!anyDigit) return false;
  long long exponent = 0;
  if (p < end && (text[p] == 'e' || text[p] == 'E')) {
    ++p;
    bool negExp = false;
    if (p < end && (text[p] == '+' || text[p] == '-')) negExp = text[p++] == '-';
    if (p >= end || !IsDigit(text[p])) return false;
    // The cap keeps a long exponent from overflowing, yet is far beyond what FromScanned accepts
    // as in range.
    for (; p < end && IsDigit(text[p]); ++p) exponent = std::min(exponent * 10 + (text[p] - '0'), 100000LL);
    if (negExp) exponent = -exponent;
  }
  if (p != end) return false;
  std::size_t first = digits.find_first_not_of('0');
  out.digits = first == std::string::npos ? std::string() : digits.substr(first);
  out.exponent = int(exponent - fraction);
  if (out.digits.empty()) out.exponent = 0;
  return true;
}
