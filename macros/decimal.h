// A 96-bit scaled decimal: the value is (-1)^sign * mantissa / 10^scale with a mantissa below 2^96
// and a scale from 0 to 28. Arithmetic rounds half to even and reports overflow instead of wrapping.
// Conversions never look at the locale: the decimal mark is always ".".
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

enum class DecimalStatus { Ok, Overflow, DivideByZero, BadText };

class CDecimal {
public:
  static constexpr int kMaxScale = 28;

  CDecimal() = default;
  static CDecimal FromInt(std::int64_t value);
  // Rounds the double to 15 significant digits first, as the automation decimal type does.
  static DecimalStatus FromDouble(double value, CDecimal& out);
  // Leading and trailing blanks, a sign, "," between integer digits, a "." and an exponent.
  static DecimalStatus FromText(std::string_view text, CDecimal& out);

  static DecimalStatus Add(const CDecimal& a, const CDecimal& b, CDecimal& out);
  static DecimalStatus Sub(const CDecimal& a, const CDecimal& b, CDecimal& out);
  static DecimalStatus Mul(const CDecimal& a, const CDecimal& b, CDecimal& out);
  static DecimalStatus Div(const CDecimal& a, const CDecimal& b, CDecimal& out);

  double ToDouble() const;
  std::string ToText() const;  // "-12.50": every digit of the scale kept
  bool IsZero() const { return m_lo == 0 && m_mid == 0 && m_hi == 0; }
  int Scale() const { return m_scale; }

  friend class CDecimalAccess;

private:
  std::uint32_t m_lo = 0, m_mid = 0, m_hi = 0;
  std::uint8_t m_scale = 0;
  bool m_negative = false;
};

// A number written in text, split into its parts; shared by the decimal and the real conversions.
struct ScannedNumber {
  bool negative = false;
  std::string digits;   // significant digits, no leading zeros ("" for zero)
  int exponent = 0;     // value = digits * 10^exponent
};
// Reads the whole text as a number (blanks around it allowed); false when it is not one.
bool ScanNumberText(std::string_view text, ScannedNumber& out);
