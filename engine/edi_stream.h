#pragma once
// CFileStream: the byte stream every reader and writer of the engine goes
// through. It reads or writes a file, or reads from / appends to memory. Reads
// are buffered so the per-byte path is one compare and one load. A failed write
// sets a flag that the caller checks once at the end (WriteError).

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "engine/edi_parse_progress.h"

class CFileStream {
 public:
  enum Origin { Begin, Current, End };

  CFileStream() = default;
  ~CFileStream();
  CFileStream(const CFileStream&) = delete;
  CFileStream& operator=(const CFileStream&) = delete;

  // Open a file for reading (bytes as they are). False when it cannot be opened.
  bool OpenRead(const std::string& path);
  // Create or truncate a file for writing. False when it cannot be created.
  bool OpenWrite(const std::string& path);
  // Read from bytes the caller keeps alive while the stream is used.
  void OpenMemory(std::string_view bytes);
  // Read from bytes held with the stream: a parse may leave values of the model in them (each
  // interchange then shares them) instead of copying them.
  void OpenHeldMemory(std::shared_ptr<const std::string> bytes);
  // The bytes of OpenHeldMemory; null for any other stream.
  const std::shared_ptr<const std::string>& HeldMemory() const { return m_held; }
  // Append everything written to a string the caller keeps alive.
  void OpenMemoryOutput(std::string& out);
  // Hand everything written to `sink` in pieces of the write buffer's size as they fill (the
  // last one at Close), so no more than a piece is ever held. A sink that answers false fails
  // the stream (WriteError) and is not called again; the writers then stop at the next
  // transaction or interchange.
  using PieceSink = std::function<bool(std::string_view piece)>;
  void OpenPieceOutput(PieceSink sink);
  // Flush and close; false when any write failed.
  bool Close();

  // Next byte as 0..255, or -1 at the end of the data or on a read failure.
  int GetByte() {
    if (m_pos < m_end) return static_cast<unsigned char>(*m_pos++);
    return Refill() ? static_cast<unsigned char>(*m_pos++) : -1;
  }
  // The next byte without taking it, as GetByte would answer.
  int PeekByte() {
    if (m_pos < m_end || Refill()) return static_cast<unsigned char>(*m_pos);
    return -1;
  }
  // Up to n bytes into dst; the number read (0 at the end).
  std::size_t Read(char* dst, std::size_t n);
  // The bytes buffered from the read position on (read in when none are);
  // empty at the end. Scanners look at them in place and then Advance.
  std::string_view Window() {
    if (m_pos == m_end && !Refill()) return {};
    return std::string_view(m_pos, static_cast<std::size_t>(m_end - m_pos));
  }
  // Takes n bytes of the window.
  void Advance(std::size_t n) { m_pos += n; }

  // Writes go to the output text: the caller's string, or the write buffer that is handed to
  // the file (or the piece sink) whenever it fills.
  void PutByte(char c) {
    if (!m_out) return WriteFile(&c, 1);
    m_out->push_back(c);
    if (m_out == &m_writeBuffer && m_out->size() >= kWriteBufferSize) FlushWriteBuffer();
  }
  void Write(std::string_view bytes) {
    if (!m_out) return WriteFile(bytes.data(), bytes.size());
    if (m_out == &m_writeBuffer && bytes.size() >= kWriteBufferSize) {  // a buffer's worth goes out as it is
      FlushWriteBuffer();
      return WriteFile(bytes.data(), bytes.size());
    }
    m_out->append(bytes);
    if (m_out == &m_writeBuffer && m_out->size() >= kWriteBufferSize) FlushWriteBuffer();
  }

  // Position of the next byte read (or written) from the start. Reading from a buffer (a parse
  // asks at every segment) is answered here.
  std::int64_t Tell() const {
    if (!m_out && (m_buffer || !m_file)) [[likely]]
      return m_base + (m_pos - m_begin);
    return TellSlow();
  }
  // Bytes of the data read: the memory's size, or the size of a regular file
  // when it was opened; -1 when not known (a pipe, a stream for writing).
  std::int64_t Size() const { return m_size; }
  // Move the read position; false (position unchanged) outside the data.
  bool Seek(std::int64_t offset, Origin origin);

  // The progress a parse reading this stream reports (not owned; null: none). Parsers ask
  // GoesOn at each segment's end and stop when it says false; ParseStopped tells their callers.
  void SetProgress(CEDIParseProgress* progress) { m_progress = progress; }
  bool GoesOn() { return !m_progress || m_progress->GoesOn(Tell()); }
  bool ParseStopped() const { return m_progress && m_progress->stopped; }

  bool WriteError() const { return m_writeError; }
  // True when reading the file failed (the data ended early); never for memory.
  bool ReadError() const { return m_file && !m_out && std::ferror(m_file) != 0; }
  bool IsOpen() const { return m_file != nullptr || m_memory || m_out != nullptr; }

 private:
  static constexpr std::size_t kWriteBufferSize = 1 << 16;

  bool Refill();
  std::int64_t TellSlow() const;  // writing, or a file read without a buffer
  void WriteFile(const char* p, std::size_t n);
  void FlushWriteBuffer();

  std::FILE* m_file = nullptr;
  bool m_memory = false;
  std::string* m_out = nullptr;  // memory output, or m_writeBuffer of a file open for writing
  std::string m_writeBuffer;
  PieceSink m_sink;               // OpenPieceOutput
  std::int64_t m_sinkBytes = 0;   // bytes that went out of the buffer in sink mode
  bool m_writeError = false;
  // Read window: [m_begin, m_end) holds the bytes from file offset m_base on.
  const char* m_begin = nullptr;
  const char* m_pos = nullptr;
  const char* m_end = nullptr;
  std::int64_t m_base = 0;
  std::int64_t m_size = -1;
  char* m_buffer = nullptr;  // read buffer of a file stream
  std::shared_ptr<const std::string> m_held;  // OpenHeldMemory
  CEDIParseProgress* m_progress = nullptr;
};
