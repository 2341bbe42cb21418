// The value of a Tallvex expression: the kinds an automation variant takes in the evaluator, with
// the conversions between them. Text stays single-byte; numbers are read and written without the
// locale ("." is the decimal mark).
#pragma once

#include <cstdint>
#include <string>

#include "macros/decimal.h"

enum class ExprType { Empty, Integer, Real, Text, Boolean, Decimal };

class CExprVariant {
public:
  CExprVariant() = default;
  static CExprVariant MakeInteger(std::int32_t v);
  static CExprVariant MakeReal(double v);
  static CExprVariant MakeText(std::string v);
  static CExprVariant MakeBoolean(bool v);

  ExprType Type() const { return m_type; }
  bool IsEmpty() const { return m_type == ExprType::Empty; }
  std::int32_t Integer() const { return m_int; }
  double Real() const { return m_real; }
  const std::string& Text() const { return m_text; }
  bool Boolean() const { return m_bool; }
  const CDecimal& Decimal() const { return m_decimal; }
  void Clear() { *this = CExprVariant(); }
  // Appends to a text value in place (a running sum of texts stays linear).
  void AppendText(const std::string& more) { m_text += more; }

  // Conversions in the manner of the automation variant type; false when the value cannot be
  // converted (text that is no number, a number out of range).
  bool ToInteger(std::int32_t& out) const;  // rounds half to even
  bool ToReal(double& out) const;
  bool ToText(std::string& out) const;      // booleans as "-1" and "0", reals to 15 digits
  bool ToBoolean(bool& out) const;          // numbers, "true" and "false"
  bool ToDecimal(CDecimal& out) const;
  // Converts in place; the value stays as it was when the conversion fails.
  bool ChangeType(ExprType type);

private:
  ExprType m_type = ExprType::Empty;
  std::int32_t m_int = 0;
  double m_real = 0;
  bool m_bool = false;
  std::string m_text;
  CDecimal m_decimal;
};

// A real as the automation text conversion writes it: at most 15 significant digits, exponent
// form ("1E+15", "1.5E-07") below 1E-4 and from 1E+15 on, as printf's "%.15G".
std::string FormatReal(double v);
// Whether the text equals a lower-case word, ASCII letters compared without regard to case.
bool EqualsNoCase(const std::string& text, const char* lowerWord);
// The real value of a whole text, or false; the lenient reading of a number prefix is below.
bool ParseRealText(const std::string& text, double& out);
// The real value of the number at the start of the text, 0 when there is none (as C's atof).
double LeadingReal(const std::string& text);
