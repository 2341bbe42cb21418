/*
 * Carries bytes between callers and a file, a block of memory or a piece sink, with one pointer
 * window for reading and one output string for writing. Reads use up the bytes from m_pos to
 * m_end, and Refill loads the next block of a file; memory is a single window that cannot be
 * refilled. File and sink writes gather in m_writeBuffer and leave through FlushWriteBuffer and
 * WriteFile. Opening goes through Close first, which ends the previous use and resets the shared
 * pointers.
 */
#include "engine/edi_stream.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstring>

namespace {
constexpr std::size_t kReadBufferSize = 1 << 16;
}

CFileStream::~CFileStream() { Close(); }

bool CFileStream::OpenRead(const std::string& path) {
  Close();
  m_file = std::fopen(path.c_str(), "rb");
  if (!m_file) return false;
  m_buffer = new char[kReadBufferSize];
  m_begin = m_pos = m_end = m_buffer;
  m_base = 0;
  struct stat st {};
  // For a pipe or other non-regular file the size stays at the -1 that Close set.
  if (fstat(fileno(m_file), &st) == 0 && S_ISREG(st.st_mode)) m_size = st.st_size;
  return true;
}

bool CFileStream::OpenWrite(const std::string& path) {
  Close();
  m_file = std::fopen(path.c_str(), "wb");
  if (!m_file) return false;
  m_writeBuffer.clear();
  m_writeBuffer.reserve(kWriteBufferSize);
  m_out = &m_writeBuffer;
  return true;
}

void CFileStream::OpenMemory(std::string_view bytes) {
  Close();
  m_memory = true;
  m_begin = m_pos = bytes.data();
  m_end = bytes.data() + bytes.size();
  m_base = 0;
  m_size = static_cast<std::int64_t>(bytes.size());
}

void CFileStream::OpenHeldMemory(std::shared_ptr<const std::string> bytes) {
  const std::string_view view = bytes ? std::string_view(*bytes) : std::string_view();
  OpenMemory(view);
  // Set after OpenMemory, whose Close would drop it again. Moving the pointer leaves the string
  // where it is, so the window stays valid.
  m_held = std::move(bytes);
}

void CFileStream::OpenMemoryOutput(std::string& out) {
  Close();
  m_out = &out;
}

void CFileStream::OpenPieceOutput(PieceSink sink) {
  Close();
  m_writeError = false;  // Close keeps the last output's failure
  m_sink = std::move(sink);
  m_sinkBytes = 0;
  m_writeBuffer.clear();
  m_writeBuffer.reserve(kWriteBufferSize);
  m_out = &m_writeBuffer;
}

bool CFileStream::Close() {
  // Must run while the file or sink is still set. A caller's own string needs no flush.
  if (m_out == &m_writeBuffer) FlushWriteBuffer();
  bool ok = !m_writeError;
  if (m_file) {
    if (std::fclose(m_file) != 0) ok = false;
    m_file = nullptr;
  }
  delete[] m_buffer;
  m_buffer = nullptr;
  m_memory = false;
  m_held.reset();
  m_out = nullptr;
  m_sink = nullptr;
  m_sinkBytes = 0;
  m_writeBuffer.clear();
  m_writeBuffer.shrink_to_fit();
  m_begin = m_pos = m_end = nullptr;
  m_base = 0;
  m_size = -1;
  m_writeError = !ok;
  return ok;
}

bool CFileStream::Refill() {
  if (!m_file || !m_buffer) return false;
  // Counts the old window before it is replaced: a full first window moves the base from 0 to
  // 65536. At the end of the file the window becomes empty and Tell still answers the end.
  m_base += m_end - m_begin;
  std::size_t got = std::fread(m_buffer, 1, kReadBufferSize, m_file);
  m_begin = m_pos = m_buffer;
  m_end = m_buffer + got;
  return got > 0;
}

std::size_t CFileStream::Read(char* dst, std::size_t n) {
  std::size_t done = 0;
  while (done < n) {
    if (m_pos == m_end && !Refill()) break;
    std::size_t take = std::min<std::size_t>(n - done, m_end - m_pos);
    std::memcpy(dst + done, m_pos, take);
    m_pos += take;
    done += take;
  }
  return done;
}

void CFileStream::WriteFile(const char* p, std::size_t n) {
  if (m_sink) {
    m_sinkBytes += static_cast<std::int64_t>(n);
    // A sink that failed is not asked again.
    if (!m_writeError && !m_sink(std::string_view(p, n))) m_writeError = true;
    return;
  }
  if (!m_file) {
    m_writeError = true;
    return;
  }
  if (std::fwrite(p, 1, n, m_file) != n) m_writeError = true;
}

void CFileStream::FlushWriteBuffer() {
  // The test keeps an empty piece from reaching the sink.
  if (!m_writeBuffer.empty()) WriteFile(m_writeBuffer.data(), m_writeBuffer.size());
  m_writeBuffer.clear();
}

std::int64_t CFileStream::TellSlow() const {
  // With 65536 bytes handed out and 10 still buffered, the position is 65546.
  if (m_sink) return m_sinkBytes + static_cast<std::int64_t>(m_writeBuffer.size());
  if (m_file && m_out == &m_writeBuffer)
    return std::ftell(m_file) + static_cast<std::int64_t>(m_writeBuffer.size());
  if (m_out) return static_cast<std::int64_t>(m_out->size());
  if (m_file && !m_buffer) return std::ftell(m_file);
  return m_base + (m_pos - m_begin);
}

bool CFileStream::Seek(std::int64_t offset, Origin origin) {
  if (m_memory) {
    std::int64_t size = m_end - m_begin;
    std::int64_t target = origin == Begin ? offset : origin == Current ? (m_pos - m_begin) + offset : size + offset;
    // A target equal to the size is allowed and leaves the stream at its end.
    if (target < 0 || target > size) return false;
    m_pos = m_begin + target;
    return true;
  }
  if (!m_file || !m_buffer) return false;
  std::int64_t target = offset;
  if (origin == Current) target = Tell() + offset;
  if (origin == End) {
    std::int64_t windowEnd = m_base + (m_end - m_begin);
    bool ok = std::fseek(m_file, 0, SEEK_END) == 0;
    target = ok ? std::ftell(m_file) + offset : -1;
    // Put the file back behind the buffered window so reading goes on as before.
    if (std::fseek(m_file, static_cast<long>(windowEnd), SEEK_SET) != 0) return false;
  }
  if (target < 0) return false;
  // The file itself stands at the window's end, so moving inside the window needs no fseek, and a
  // target right at that end lets the next read refill from there. With base 65536, target 70000
  // lands 4464 bytes into the buffer.
  if (target >= m_base && target <= m_base + (m_end - m_begin)) {
    m_pos = m_begin + (target - m_base);  // inside the buffered window
    return true;
  }
  if (std::fseek(m_file, static_cast<long>(target), SEEK_SET) != 0) return false;
  m_base = target;
  // The empty window makes the next read call Refill, which adds 0 to the new base.
  m_begin = m_pos = m_end = m_buffer;
  return true;
}
