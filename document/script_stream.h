#pragma once
// The output stream that HTML pages are written through: the program's own code writes into
// it directly and the rendering scripts through its "document" object ("write", "writeln").
#include <cstddef>
#include <cstdio>
#include <memory>
#include <string>

#include "render/format_stream.h"

namespace tarn {

class CMessageViewStream;

// IFormatStream over a file: a value holding a '/' is the full path of the output file, any
// other value the extension of a new temporary file in the user's private temporary folder
// ("tarnix-file<counter>-<pid>.<ext>") that is deleted with the stream.
class CStreamToFile final : public IFormatStream {
 public:
  explicit CStreamToFile(const std::string& nameOrExtension = "htm");
  ~CStreamToFile();
  CStreamToFile(const CStreamToFile&) = delete;
  CStreamToFile& operator=(const CStreamToFile&) = delete;

  // Closes and deletes the file when it is open, then creates it anew; true when open.
  bool Open() override;
  void Write(const void* bytes, std::size_t length) override;
  void WriteString(const char* text) override;
  void Printf(const char* format, ...) override __attribute__((format(printf, 2, 3)));
  std::shared_ptr<script::IScriptObject> GetDispatch() override;

  // Closes the file when open: true when every byte reached it. Closed afterwards in any case.
  bool Close();
  bool OpenStream() { return Open(); }
  bool IsOpen() const { return file_ != nullptr; }
  bool IsTemporary() const { return temporary_; }
  const std::string& GetName() const { return name_; }
  // True when a write failed since the last Open.
  bool WriteFailed() const { return writeFailed_; }

 private:
  std::FILE* file_ = nullptr;
  std::string name_;
  bool temporary_ = false;
  bool writeFailed_ = false;
  int signalSlot_ = -1;  // a temporary file held for the signal cleanup
  std::shared_ptr<CMessageViewStream> scriptObject_;
};

// The name of a new temporary stream file with the extension, in this process's own temporary
// folder (GetProcessTempFolder); empty when that folder cannot be had. Names differ within one process even in the same second.
std::string MakeStreamFileName(const std::string& extension);

}  // namespace tarn
