/*
 * Converts between bytes and base64 text, stream to stream, in groups of three bytes and four
 * characters. Encoding pulls bytes through a reader that can widen line ends, and hands each group
 * to WriteBase64Group. Decoding collects four characters past any white space and stops at padding
 * or at the end of the input.
 */
#include "net/mime_codec.h"

#include <istream>
#include <ostream>
#include <iostream>

namespace tarn {
namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
// Must stay a multiple of four, as lines break only between groups: 72 characters are 18 groups,
// or 54 bytes.
constexpr int kLineWidth = 72;

// Reads bytes for the encoder; with translation a line feed comes out as CR, then LF on the
// next read. The pending flag lives in the reader object so encodings never share state.
class EncodingReader {
 public:
  EncodingReader(std::istream& in, bool translate) : in_(in), translate_(translate) {}

  int Next() {
    if (pending_lf_) {
      pending_lf_ = false;
      return '\n';
    }
    int c = in_.get();
    if (c == std::char_traits<char>::eof()) return -1;
    if (translate_ && c == '\n') {
      pending_lf_ = true;
      return '\r';
    }
    return static_cast<unsigned char>(c);
  }

 private:
  std::istream& in_;
  bool translate_;
  bool pending_lf_ = false;
};

// The padding character '=' also gives 255 here, but DecodeBase64 tests for it before the value is
// used.
unsigned char DecodeValue(int c) {
  if (c >= 'A' && c <= 'Z') return static_cast<unsigned char>(c - 'A');
  if (c >= 'a' && c <= 'z') return static_cast<unsigned char>(c - 'a' + 26);
  if (c >= '0' && c <= '9') return static_cast<unsigned char>(c - '0' + 52);
  if (c == '+') return 62;
  if (c == '/') return 63;
  return 255;  // not rejected: decodes as the bit pattern of 255
}

bool IsBase64Space(int c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// Next byte that is not white space, or -1 at the end.
int NextSignificant(std::istream& in) {
  for (;;) {
    int c = in.get();
    if (c == std::char_traits<char>::eof()) return -1;
    if (!IsBase64Space(c)) return c;
  }
}

}  // namespace

// Bytes replaced by padding must be zero, as the high bits of the first of them still reach the
// last real character. The single byte 77 with pad 2 gives the values 19 and 16, so "TQ==" is
// written.
void WriteBase64Group(unsigned char b1, unsigned char b2, unsigned char b3, int pad, std::ostream& out) {
  char group[4] = {'=', '=', '=', '='};
  group[0] = kAlphabet[b1 >> 2];
  group[1] = kAlphabet[((b1 & 3) << 4) | (b2 >> 4)];
  if (pad < 2) group[2] = kAlphabet[((b2 & 15) << 2) | (b3 >> 6)];
  if (pad < 1) group[3] = kAlphabet[b3 & 63];
  out.write(group, 4);
}

int EncodeBase64(std::istream& in, std::ostream& out, bool translate_line_ends) {
  EncodingReader reader(in, translate_line_ends);
  int column = 0;
  for (;;) {
    int b[3] = {0, 0, 0};
    int n = 0;
    while (n < 3) {
      int c = reader.Next();
      if (c < 0) break;
      b[n++] = c;
    }
    // Reached with empty input, which writes nothing, or when the last group was full.
    if (n == 0) break;
    WriteBase64Group(static_cast<unsigned char>(b[0]), static_cast<unsigned char>(b[1]),
                     static_cast<unsigned char>(b[2]), 3 - n, out);
    column += 4;
    if (column >= kLineWidth) {
      out.put('\n');
      column = 0;
    }
    if (n < 3) break;
  }
  if (column > 0) out.put('\n');
  out.flush();
  return 0;
}

int DecodeBase64(std::istream& in, std::ostream& out) {
  for (;;) {
    int c[4];
    for (int i = 0; i < 4; ++i) {
      c[i] = NextSignificant(in);
      if (c[i] < 0) {
        // The end of input between two groups is a normal one; padding is not required.
        if (i == 0) return 0;
        std::cerr << "Premature EOF!\n";
        return 1;
      }
    }
    const unsigned w = DecodeValue(c[0]), x = DecodeValue(c[1]), y = DecodeValue(c[2]), z = DecodeValue(c[3]);
    bool ended = false;
    if (c[0] == '=' || c[1] == '=') {
      ended = true;
    } else {
      // For "TQ==" the values 19 and 16 give 76 | 1, which is 77; the mask drops bits above the
      // byte.
      out.put(static_cast<char>(((w << 2) | ((x >> 4) & 3)) & 255));
      if (c[2] == '=') {
        ended = true;
      } else {
        out.put(static_cast<char>(((x << 4) | ((y >> 2) & 15)) & 255));
        if (c[3] == '=') ended = true;
        else out.put(static_cast<char>((z | ((y & 3) << 6)) & 255));
      }
    }
    if (ended) {
      // Padding ends the data: whatever follows is read and dropped, leaving the stream at its
      // end.
      while (in.get() != std::char_traits<char>::eof()) {
      }
      return 0;
    }
  }
}

}  // namespace tarn
