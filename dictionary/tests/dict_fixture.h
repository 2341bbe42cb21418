#pragma once
// Helpers for dictionary tests: fixtures compiled from inline source text, and the dictionaries
// the build compiled from data/dictionaries.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "dictionary/dct_source.h"
#include "dictionary/edi_dictionary.h"
#include "tarnix_build_dirs.h"

inline std::vector<unsigned char> CompileFixture(const std::string& text) {
  dct::Source src;
  std::string error;
  std::vector<unsigned char> image;
  EXPECT_TRUE(dct::ParseSource(text, "fixture.src", src, error)) << error;
  EXPECT_TRUE(dct::BuildImage(src, "fixture.src", image, error)) << error;
  return image;
}

inline std::unique_ptr<CEDIDictionary> LoadFixture(const std::string& text,
                                                   const std::string& path = "fixture.dct") {
  auto dict = std::make_unique<CEDIDictionary>();
  EXPECT_TRUE(dict->ReadImage(path, CompileFixture(text))) << dict->GetLoadError();
  return dict;
}

inline std::string BuiltDictionary(const std::string& name) {
  // (built in place: GCC -O1 sees a false bound in a sum of temporaries for some folders' lengths)
  std::string path(TARNIX_DICTIONARY_DIR);
  path += '/';
  path += name;
  return path;
}

inline std::unique_ptr<CEDIDictionary> LoadBuilt(const std::string& name) {
  auto dict = std::make_unique<CEDIDictionary>();
  EXPECT_TRUE(dict->ReadFile(BuiltDictionary(name))) << dict->GetLoadError();
  return dict;
}
