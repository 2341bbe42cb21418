#pragma once
// Editor values the macro tests start from: a valid X12 850 line-count macro.
#include "macros/macro_editor.h"

inline MacroEditorValues ValidX12Macro() {
  MacroEditorValues v;
  v.standard = "X12";
  v.document = "850";
  v.element = "CTT01";
  v.expression = "count(PO1)";
  return v;
}
