// The value type of the script language: a tagged variant with the conversion and
// comparison rules that the rendering templates rely on. Text is bytes (single-byte
// code page) and is never converted.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace tarn::script {

class IScriptObject;
struct ScriptArray;

enum class VarType : std::uint8_t { Empty, Null, Boolean, Integer, Long, Double, Date, String, Object, Array };

// A script value. Integer is the 16-bit integer subtype, Long the 32-bit one; both live
// in `i`. Date is days since 1899-12-30 with the time of day as the fraction. An Object
// with a null pointer is Nothing. Arrays are shared here and copied when assigned.
struct Variant {
  VarType type = VarType::Empty;
  union {
    bool b;
    std::int32_t i;
    double d = 0;
  };
  std::string s;
  std::shared_ptr<IScriptObject> obj;
  std::shared_ptr<ScriptArray> arr;

  Variant() {}
  static Variant Null() { Variant v; v.type = VarType::Null; return v; }
  static Variant Bool(bool x) { Variant v; v.type = VarType::Boolean; v.b = x; return v; }
  static Variant Integer(std::int32_t x) { Variant v; v.type = VarType::Integer; v.i = x; return v; }
  static Variant Long(std::int32_t x) { Variant v; v.type = VarType::Long; v.i = x; return v; }
  static Variant Double(double x) { Variant v; v.type = VarType::Double; v.d = x; return v; }
  static Variant Date(double x) { Variant v; v.type = VarType::Date; v.d = x; return v; }
  static Variant String(std::string x) { Variant v; v.type = VarType::String; v.s = std::move(x); return v; }
  static Variant Object(std::shared_ptr<IScriptObject> p) { Variant v; v.type = VarType::Object; v.obj = std::move(p); return v; }
  static Variant Nothing() { Variant v; v.type = VarType::Object; return v; }
  static Variant Array(std::shared_ptr<ScriptArray> a) { Variant v; v.type = VarType::Array; v.arr = std::move(a); return v; }
  // The smallest integer subtype that holds x (Integer, then Long).
  static Variant Whole(std::int64_t x);

  bool IsEmpty() const { return type == VarType::Empty; }
  bool IsNull() const { return type == VarType::Null; }
  bool IsObject() const { return type == VarType::Object; }
  bool IsNumeric() const;  // Boolean, Integer, Long, Double, Date (not Empty)
};

// A dynamic array of variants; every dimension counts from 0. `upper` holds the upper
// bound of each dimension (-1 for an empty dimension). A fixed array (declared with
// sizes in Dim) cannot be re-dimensioned.
struct ScriptArray {
  std::vector<std::int32_t> upper;
  std::vector<Variant> data;
  bool fixed = false;

  static std::shared_ptr<ScriptArray> Make(std::vector<Variant> items);
  std::size_t Count(std::size_t dim) const { return static_cast<std::size_t>(upper[dim] + 1); }
  // The element at the given subscripts; raises "Subscript out of range" when outside.
  Variant& At(const std::vector<std::int32_t>& index);
  void Resize(const std::vector<std::int32_t>& newUpper, bool preserve);
};

// --- Conversions; each raises the script's run-time error when a value does not convert.
// An object converts through its default member.
Variant ValueOf(const Variant& v);        // an object's default value, anything else unchanged
std::string ToString(const Variant& v);   // CStr; Null raises "Invalid use of Null"
double ToDouble(const Variant& v);        // CDbl
std::int32_t ToLong(const Variant& v);    // CLng: banker's rounding, overflow checked
std::int16_t ToInteger(const Variant& v); // CInt
bool ToBool(const Variant& v);            // CBool
bool ToCondition(const Variant& v);       // If/While: Null counts as False
double ToDate(const Variant& v);
// Parses a numeric text (blanks around it, sign, thousands commas, decimals, exponent,
// &H and &O forms); false when the text is no number.
bool ParseNumber(std::string_view text, double& out);
bool LooksNumeric(const Variant& v);      // IsNumeric
std::string FormatDouble(double d);
std::string FormatDate(double d);
double RoundHalfEven(double d);
std::string_view TypeNameOf(const Variant& v);

// --- Operators (a and b are already evaluated; objects are converted inside).
enum class BinOp : std::uint8_t {
  Add, Sub, Mul, Div, IntDiv, Mod, Pow, Concat,
  Eq, Ne, Lt, Gt, Le, Ge, Is, And, Or, Xor, Eqv, Imp,
};
// `aLiteral`/`bLiteral` mark constants written in the script: a number compared with a
// string converts the other side when one side is such a constant (see Compare).
Variant Apply(BinOp op, const Variant& a, const Variant& b, bool aLiteral = false, bool bLiteral = false);
Variant Negate(const Variant& v);
Variant LogicalNot(const Variant& v);
// -1, 0, 1, or 2 when either side is Null.
int Compare(const Variant& a, const Variant& b, bool aLiteral, bool bLiteral, bool textCompare = false);

// Case-insensitive comparison of ASCII names, as script identifiers compare.
bool NameEquals(std::string_view a, std::string_view b);
std::string LowerName(std::string_view name);

}  // namespace tarn::script
