#pragma once
// The text output stream that HTML pages are written through: the program's own code writes
// into it directly and the rendering scripts through its "document" object ("write",
// "writeln"). The file-backed stream (CStreamToFile) belongs to the document layer.
#include <cstddef>
#include <memory>

namespace tarn {

namespace script {
class IScriptObject;
}

// A text output stream. Printf formats at most 1,023 characters per call.
class IFormatStream {
 public:
  virtual bool Open() = 0;
  virtual void Write(const void* bytes, std::size_t length) = 0;
  virtual void WriteString(const char* text) = 0;
  virtual void Printf(const char* format, ...) __attribute__((format(printf, 2, 3))) = 0;
  // The script-visible object of the stream; shared ownership stands for the added reference.
  virtual std::shared_ptr<script::IScriptObject> GetDispatch() = 0;

 protected:
  ~IFormatStream() = default;
};

}  // namespace tarn
