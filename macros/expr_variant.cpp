/*
 * Builds expression values, converts them between kinds, and reads and writes numbers as text. A
 * value is a type tag with a field per kind, and the tag alone says which field counts. The
 * conversions switch on the tag and return false when there is no result; ChangeType runs them on
 * a scratch value and replaces the original on success. Text becomes a number through
 * ParseRealText, except for decimals, which CDecimal reads itself.
 */
#include "macros/expr_variant.h"

#include <charconv>
#include <cmath>
#include <limits>

CExprVariant CExprVariant::MakeInteger(std::int32_t v) {
  CExprVariant r;
  r.m_type = ExprType::Integer;
  r.m_int = v;
  return r;
}

CExprVariant CExprVariant::MakeReal(double v) {
  CExprVariant r;
  r.m_type = ExprType::Real;
  r.m_real = v;
  return r;
}

CExprVariant CExprVariant::MakeText(std::string v) {
  CExprVariant r;
  r.m_type = ExprType::Text;
  r.m_text = std::move(v);
  return r;
}

CExprVariant CExprVariant::MakeBoolean(bool v) {
  CExprVariant r;
  r.m_type = ExprType::Boolean;
  r.m_bool = v;
  return r;
}

namespace {

bool RealToInteger(double v, std::int32_t& out) {
  // Rounding comes before the range check: 2147483647.4 rounds to the largest integer and passes,
  // 2147483647.5 rounds to 2147483648 and fails.
  double r = std::nearbyint(v);  // the default rounding mode: half to even
  // The range test is negated so that NaN, for which both comparisons are false, is refused before
  // the cast.
  if (!(r >= -2147483648.0 && r <= 2147483647.0)) return false;
  out = static_cast<std::int32_t>(r);
  return true;
}

}  // namespace

bool CExprVariant::ToInteger(std::int32_t& out) const {
  switch (m_type) {
    case ExprType::Empty: out = 0; return true;
    case ExprType::Integer: out = m_int; return true;
    // True converts to -1, the automation convention; the real, text and decimal conversions agree
    // with it.
    case ExprType::Boolean: out = m_bool ? -1 : 0; return true;
    case ExprType::Real: return RealToInteger(m_real, out);
    case ExprType::Decimal: return RealToInteger(m_decimal.ToDouble(), out);
    case ExprType::Text: {
      double v;
      return ParseRealText(m_text, v) && RealToInteger(v, out);
    }
  }
  return false;
}

bool CExprVariant::ToReal(double& out) const {
  switch (m_type) {
    case ExprType::Empty: out = 0; return true;
    case ExprType::Integer: out = m_int; return true;
    case ExprType::Boolean: out = m_bool ? -1 : 0; return true;
    case ExprType::Real: out = m_real; return true;
    case ExprType::Decimal: out = m_decimal.ToDouble(); return true;
    case ExprType::Text: return ParseRealText(m_text, out);
  }
  return false;
}

bool CExprVariant::ToText(std::string& out) const {
  switch (m_type) {
    case ExprType::Empty: out.clear(); return true;
    case ExprType::Integer: out = std::to_string(m_int); return true;
    case ExprType::Boolean: out = m_bool ? "-1" : "0"; return true;
    case ExprType::Real: out = FormatReal(m_real); return true;
    case ExprType::Decimal: out = m_decimal.ToText(); return true;
    case ExprType::Text: out = m_text; return true;
  }
  return false;
}

bool CExprVariant::ToBoolean(bool& out) const {
  switch (m_type) {
    case ExprType::Empty: out = false; return true;
    case ExprType::Integer: out = m_int != 0; return true;
    case ExprType::Boolean: out = m_bool; return true;
    case ExprType::Real: out = m_real != 0; return true;
    case ExprType::Decimal: out = !m_decimal.IsZero(); return true;
    case ExprType::Text: {
      if (EqualsNoCase(m_text, "true") || EqualsNoCase(m_text, "#true#")) {
        out = true;
        return true;
      }
      if (EqualsNoCase(m_text, "false") || EqualsNoCase(m_text, "#false#")) {
        out = false;
        return true;
      }
      double v;
      if (!ParseRealText(m_text, v)) return false;
      out = v != 0;
      return true;
    }
  }
  return false;
}

bool CExprVariant::ToDecimal(CDecimal& out) const {
  switch (m_type) {
    case ExprType::Empty: out = CDecimal(); return true;
    case ExprType::Integer: out = CDecimal::FromInt(m_int); return true;
    case ExprType::Boolean: out = CDecimal::FromInt(m_bool ? -1 : 0); return true;
    case ExprType::Real: return CDecimal::FromDouble(m_real, out) == DecimalStatus::Ok;
    case ExprType::Decimal: out = m_decimal; return true;
    case ExprType::Text: return CDecimal::FromText(m_text, out) == DecimalStatus::Ok;
  }
  return false;
}

bool CExprVariant::ChangeType(ExprType type) {
  // The conversion still reads this object while it writes, so it fills r. Moving r over it also
  // resets the field of the old kind: text "12" made an integer no longer holds its text.
  CExprVariant r;
  bool ok = false;
  switch (type) {
    case ExprType::Empty: ok = true; break;
    case ExprType::Integer: r.m_type = type; ok = ToInteger(r.m_int); break;
    case ExprType::Real: r.m_type = type; ok = ToReal(r.m_real); break;
    case ExprType::Text: r.m_type = type; ok = ToText(r.m_text); break;
    case ExprType::Boolean: r.m_type = type; ok = ToBoolean(r.m_bool); break;
    case ExprType::Decimal: r.m_type = type; ok = ToDecimal(r.m_decimal); break;
  }
  if (ok) *this = std::move(r);
  return ok;
}

bool EqualsNoCase(const std::string& a, const char* b) {
  std::size_t i = 0;
  for (; i < a.size() && b[i]; ++i) {
    char c = a[i];
    if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    if (c != b[i]) return false;
  }
  // Both must end together: neither "tru" nor "trues" equals "true".
  return i == a.size() && !b[i];
}

std::string FormatReal(double v) {
  if (std::isnan(v)) return "NaN";
  if (std::isinf(v)) return v < 0 ? "-Infinity" : "Infinity";
  if (v == 0) return "0";
  char buf[64];
  // One digit before the point and 14 after it make the 15 significant digits. 1234.5 gives
  // "1.23450000000000e+03", which leaves digits "12345" and exp 3; the sign is put back later.
  auto res = std::to_chars(buf, buf + sizeof buf, std::fabs(v), std::chars_format::scientific, 14);
  std::string_view sci(buf, std::size_t(res.ptr - buf));
  std::size_t e = sci.find('e');
  std::string digits;
  for (std::size_t i = 0; i < e; ++i)
    if (sci[i] != '.') digits += sci[i];
  int exp = 0;
  // from_chars accepts no leading '+', so it is stepped over; a '-' is left for it to read.
  std::from_chars(sci.data() + e + 1 + (sci[e + 1] == '+'), sci.data() + sci.size(), exp);
  while (digits.size() > 1 && digits.back() == '0') digits.pop_back();
  std::string out = v < 0 ? "-" : "";
  if (exp < -4 || exp >= 15) {
    out += digits[0];
    if (digits.size() > 1) out += "." + digits.substr(1);
    out += exp < 0 ? "E-" : "E+";
    int a = exp < 0 ? -exp : exp;
    if (a < 10) out += '0';
    out += std::to_string(a);
  } else if (exp < 0) {
    // 0.00015 has digits "15" and exp -4, so three zeros follow the point.
    out += "0." + std::string(std::size_t(-exp - 1), '0') + digits;
  } else {
    // exp + 1 digits stand before the point. 1500 has digits "15" and exp 3, so two zeros are
    // appended; 1234.5 splits into "1234" and "5".
    if (digits.size() <= std::size_t(exp)) digits.append(std::size_t(exp) + 1 - digits.size(), '0');
    out += digits.substr(0, std::size_t(exp) + 1);
    if (digits.size() > std::size_t(exp) + 1) out += "." + digits.substr(std::size_t(exp) + 1);
  }
  return out;
}

bool ParseRealText(const std::string& text, double& out) {
  ScannedNumber n;
  if (!ScanNumberText(text, n)) return false;
  if (n.digits.empty()) {
    out = 0;
    return true;
  }
  // Digits "15" with exponent -1 are read as "15e-1", which is 1.5.
  std::string canonical = n.digits + "e" + std::to_string(n.exponent);
  double v = 0;
  auto res = std::from_chars(canonical.data(), canonical.data() + canonical.size(), v);
  if (res.ec != std::errc()) {
    if (res.ec == std::errc::result_out_of_range && n.exponent < 0) v = 0;  // underflow reads as 0
    else return false;
  }
  out = n.negative ? -v : v;
  return true;
}

double LeadingReal(const std::string& text) {
  std::size_t p = 0;
  while (p < text.size() && (text[p] == ' ' || (text[p] >= '\t' && text[p] <= '\r'))) ++p;
  bool negative = false;
  if (p < text.size() && (text[p] == '+' || text[p] == '-')) negative = text[p++] == '-';
  // from_chars would also take "inf", "nan" or a second minus sign; asking for a digit or a point
  // rules them out. "-12abc" gives -12 and "-abc" gives 0.
  if (p >= text.size() || !((text[p] >= '0' && text[p] <= '9') || text[p] == '.')) return 0;
  double v = 0;
  std::from_chars(text.data() + p, text.data() + text.size(), v);
  return negative ? -v : v;
}
