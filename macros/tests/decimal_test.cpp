/*
 * Pins down the results, rounding and failure codes of CDecimal, then the conversions of
 * CExprVariant and the free functions for reals. The decimal tests run tables: a row's input goes
 * through CDecimal, its status is compared, and the result's text is compared only where the row
 * expects Ok. Comparing text rather than value also fixes the number of decimals, so 3.10 and 3.1
 * count as different. The tests share no state and can run in any order.
 */
#include <gtest/gtest.h>

#include <limits>

#include "macros/decimal.h"
#include "macros/expr_variant.h"

namespace {

// ASSERT macros need a void function, so this uses EXPECT: text that does not parse fails the
// test, yet the caller still computes with d.
CDecimal Dec(const char* text) {
  CDecimal d;
  EXPECT_EQ(CDecimal::FromText(text, d), DecimalStatus::Ok) << text;
  return d;
}

TEST(Decimal, ArithmeticTable) {
  struct Case {
    char op;
    const char* a;
    const char* b;
    DecimalStatus status;
    const char* result;
  };
  // Sums keep the longer scale (1.10 + 2 is 3.10) and products add the scales (1.5 * -2 is -3.0).
  // The largest mantissa is 2^96 - 1, which the last row reaches exactly as 2^95 + (2^95 - 1).
  const Case cases[] = {
      {'+', "0.1", "0.2", DecimalStatus::Ok, "0.3"},
      {'+', "1.10", "2", DecimalStatus::Ok, "3.10"},
      {'-', "1", "3", DecimalStatus::Ok, "-2"},
      {'-', "-1.5", "-1.5", DecimalStatus::Ok, "0.0"},
      {'*', "1.5", "-2", DecimalStatus::Ok, "-3.0"},
      {'/', "7", "2", DecimalStatus::Ok, "3.5"},
      {'/', "1", "3", DecimalStatus::Ok, "0.3333333333333333333333333333"},
      {'/', "2", "3", DecimalStatus::Ok, "0.6666666666666666666666666667"},
      {'/', "-1", "8", DecimalStatus::Ok, "-0.125"},
      {'/', "1", "0", DecimalStatus::DivideByZero, ""},
      {'/', "0", "5", DecimalStatus::Ok, "0"},
      // the largest mantissa, and one step beyond it
      {'+', "79228162514264337593543950335", "0", DecimalStatus::Ok, "79228162514264337593543950335"},
      {'+', "79228162514264337593543950335", "1", DecimalStatus::Overflow, ""},
      {'*', "79228162514264337593543950335", "2", DecimalStatus::Overflow, ""},
      {'/', "79228162514264337593543950335", "0.1", DecimalStatus::Overflow, ""},
      // precision is given up before range: the sum rounds to 28 decimals, half to even
      {'+', "1", "0.00000000000000000000000000005", DecimalStatus::Ok, "1.0000000000000000000000000000"},
      {'+', "1", "0.00000000000000000000000000015", DecimalStatus::Ok, "1.0000000000000000000000000002"},
      {'+', "1", "0.000000000000000000000000000051", DecimalStatus::Ok, "1.0000000000000000000000000001"},
      {'*', "0.0000000000000001", "0.0000000000000001", DecimalStatus::Ok, "0.0000000000000000000000000000"},
      {'*', "1.0000000000000000000000000001", "1.0000000000000000000000000001", DecimalStatus::Ok,
       "1.0000000000000000000000000002"},
      {'+', "39614081257132168796771975168", "39614081257132168796771975167", DecimalStatus::Ok,
       "79228162514264337593543950335"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.a) + " " + c.op + " " + c.b);
    CDecimal a = Dec(c.a), b = Dec(c.b), r;
    // An operator other than +, - or * falls through to Div, so a row with a new operator needs
    // its own branch here.
    DecimalStatus st = c.op == '+'   ? CDecimal::Add(a, b, r)
                       : c.op == '-' ? CDecimal::Sub(a, b, r)
                       : c.op == '*' ? CDecimal::Mul(a, b, r)
                                     : CDecimal::Div(a, b, r);
    EXPECT_EQ(st, c.status);
    if (st == DecimalStatus::Ok) {
      EXPECT_EQ(r.ToText(), c.result);
    }
  }
}

TEST(Decimal, FromDoubleKeeps15SignificantDigits) {
  struct Case {
    double value;
    DecimalStatus status;
    const char* text;
  };
  // Digits past the fifteenth are rounded away first: 0.1 + 0.2 is 0.30000000000000004 as a double
  // and becomes 0.3. The limit near 7.92e28 lies between the 7.9e28 and 8e28 rows. NaN reports
  // Overflow too.
  const Case cases[] = {
      {0.1, DecimalStatus::Ok, "0.1"},
      {0.1 + 0.2, DecimalStatus::Ok, "0.3"},
      {1.0 / 3.0, DecimalStatus::Ok, "0.333333333333333"},
      {-2.5, DecimalStatus::Ok, "-2.5"},
      {123456789012345678.0, DecimalStatus::Ok, "123456789012346000"},
      {1e-30, DecimalStatus::Ok, "0"},
      {1.5e-28, DecimalStatus::Ok, "0.0000000000000000000000000002"},
      {7.9e28, DecimalStatus::Ok, "79000000000000000000000000000"},
      {8e28, DecimalStatus::Overflow, ""},
      {1e300, DecimalStatus::Overflow, ""},
      {std::numeric_limits<double>::infinity(), DecimalStatus::Overflow, ""},
      {std::numeric_limits<double>::quiet_NaN(), DecimalStatus::Overflow, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    CDecimal d;
    EXPECT_EQ(CDecimal::FromDouble(c.value, d), c.status);
    if (c.status == DecimalStatus::Ok) {
      EXPECT_EQ(d.ToText(), c.text);
    }
  }
}

TEST(Decimal, TextIsReadWithoutTheLocale) {
  struct Case {
    const char* text;
    DecimalStatus status;
    const char* value;
  };
  // A comma between digits is skipped, never taken as a decimal point, so "12,5" is 125; at either
  // end it is BadText. Too small a value rounds to zero with 28 decimals and stays Ok, while too
  // large a one overflows.
  const Case cases[] = {
      {" 12.50 ", DecimalStatus::Ok, "12.50"},
      {"+1,234.5", DecimalStatus::Ok, "1234.5"},
      {"-.5", DecimalStatus::Ok, "-0.5"},
      {"1e3", DecimalStatus::Ok, "1000"},
      {"1.5E-2", DecimalStatus::Ok, "0.015"},
      {"12,5", DecimalStatus::Ok, "125"},
      {"1,", DecimalStatus::BadText, ""},
      {",1", DecimalStatus::BadText, ""},
      {"", DecimalStatus::BadText, ""},
      {".", DecimalStatus::BadText, ""},
      {"1e", DecimalStatus::BadText, ""},
      {"abc", DecimalStatus::BadText, ""},
      {"1 2", DecimalStatus::BadText, ""},
      {"1e40", DecimalStatus::Overflow, ""},
      {"0.000000000000000000000000000000001", DecimalStatus::Ok, "0.0000000000000000000000000000"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    CDecimal d;
    EXPECT_EQ(CDecimal::FromText(c.text, d), c.status);
    if (c.status == DecimalStatus::Ok) {
      EXPECT_EQ(d.ToText(), c.value);
    }
  }
  // Exact comparison is intended: the conversion must give the very double that the compiler makes
  // of the same literal.
  EXPECT_EQ(Dec("0.3").ToDouble(), 0.3);
  EXPECT_EQ(Dec("-79228162514264337593543950335").ToDouble(), -79228162514264337593543950335.0);
}

TEST(ExprVariant, ConversionsAndRealText) {
  struct Case {
    double value;
    const char* text;
  };
  // Fifteen significant digits again. The exponent form starts at 1e15 and below 0.0001, with at
  // least two exponent digits: 0.00001 gives 1E-05.
  const Case reals[] = {
      {3.5, "3.5"}, {-0.25, "-0.25"}, {1e15, "1E+15"}, {123456789012345.0, "123456789012345"},
      {0.0001, "0.0001"}, {0.00001, "1E-05"}, {1.5e-7, "1.5E-07"}, {0.1 + 0.2, "0.3"},
      {2.0 / 3.0, "0.666666666666667"}, {0, "0"}, {1e100, "1E+100"},
  };
  for (const auto& c : reals) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(FormatReal(c.value), c.text);
  }
  std::int32_t i = 0;
  EXPECT_TRUE(CExprVariant::MakeReal(2.5).ToInteger(i));
  EXPECT_EQ(i, 2);  // half to even
  EXPECT_TRUE(CExprVariant::MakeReal(3.5).ToInteger(i));
  EXPECT_EQ(i, 4);
  // One past the largest 32-bit integer, 2147483647, is refused rather than wrapped.
  EXPECT_FALSE(CExprVariant::MakeReal(2147483648.0).ToInteger(i));
  EXPECT_TRUE(CExprVariant::MakeText(" -7 ").ToInteger(i));
  EXPECT_EQ(i, -7);
  bool b = false;
  EXPECT_TRUE(CExprVariant::MakeText("TRUE").ToBoolean(b));
  EXPECT_TRUE(b);
  EXPECT_FALSE(CExprVariant::MakeText("yes").ToBoolean(b));
  std::string s;
  // True becomes the text "-1", not "1" or "True".
  EXPECT_TRUE(CExprVariant::MakeBoolean(true).ToText(s));
  EXPECT_EQ(s, "-1");
  // Reads the longest numeric start and ignores the rest, so " -3e2x" gives -300. Without one the
  // result is 0, also for "nan", which strtod would accept.
  EXPECT_EQ(LeadingReal("12.5abc"), 12.5);
  EXPECT_EQ(LeadingReal(" -3e2x"), -300);
  EXPECT_EQ(LeadingReal("abc"), 0);
  EXPECT_EQ(LeadingReal("nan"), 0);
}

}  // namespace
