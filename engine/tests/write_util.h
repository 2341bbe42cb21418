#pragma once
// What a whole file model writes (CEDIFile::Write into memory), for the writer, round-trip
// and acknowledgement tests.
#include <gtest/gtest.h>

#include <string>

#include "engine/edi_file.h"
#include "engine/edi_stream.h"

inline std::string WrittenText(CEDIFile& file) {
  std::string out;
  CFileStream stream;
  stream.OpenMemoryOutput(out);
  EXPECT_EQ(file.Write(stream), EDIWriteResult::kWritten);
  return out;
}
