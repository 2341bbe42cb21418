#pragma once
// The built-in table of X12 composites, used for composites a dictionary's element table lacks.

#include <span>

struct EDIBuiltInComposite {
  const char* composite;
  int position;
  const char* element;
  char requirement;
};

std::span<const EDIBuiltInComposite> BuiltInCompositeRows();
