#include "text/gfont/type1/fontfile.h"

#include <cstdio>
#include <cstring>
#include <fstream>
#include <ios>
#include <new>

namespace {

bool IsWhite(int c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

bool IsSeparatorToken(int c) { return c > 0 && std::strchr("/{[(}])><", c) != nullptr; }

bool IsLineEnd(int c) { return c == '\n' || c == '\r'; }

constexpr int EexecLeadingBytes = 4;

// The value of each character as a hexadecimal digit, -1 for others.
constexpr struct HexDigitTable {
  int8_t value[256];
  constexpr HexDigitTable() : value() {
    for (int c = 0; c < 256; ++c) {
      value[c] = static_cast<int8_t>(c >= '0' && c <= '9'   ? c - '0'
                                     : c >= 'a' && c <= 'f' ? c - 'a' + 10
                                     : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                                            : -1);
    }
  }
} HexDigits;

constexpr char TypeOneHeader[] = "%!PS-AdobeFont-1";

// Collects one token by the rules both token readers share; the byte source and what becomes
// of a separator that ends a token differ between them.
class TokenBuilder {
 public:
  explicit TokenBuilder(char* buffer) : buffer(buffer) { buffer[0] = 0; }

  enum Step { More, Done, Overflow, SeparatorAfterText };

  // Takes one byte; Done when the token is complete.
  Step Take(int c) {
    if (comment) {
      if (!Store(c)) return Overflow;
      return IsLineEnd(c) ? Done : More;
    }
    if (IsWhite(c)) return length == 0 ? More : Done;
    if (c == '%') {
      comment = true;
      return Store(c) ? More : Overflow;
    }
    if (IsSeparatorToken(c)) {
      if (length > 0) return SeparatorAfterText;
      return Store(c) ? Done : Overflow;
    }
    return Store(c) ? More : Overflow;
  }

  // At the end of the file: the token read so far is dropped; a comment without its line
  // end fails.
  int AtEnd() {
    buffer[0] = 0;
    return comment ? 0 : 1;
  }

 private:
  bool Store(int c) {
    if (length >= TokenBufferSize - 1) return false;
    buffer[length++] = static_cast<char>(c);
    buffer[length] = 0;
    return true;
  }

  char* buffer;
  int length = 0;
  bool comment = false;
};

}  // namespace

uint8_t Decryptor::Decrypt(uint8_t cipher, uint16_t& key) const {
  uint8_t plain = static_cast<uint8_t>(cipher ^ (key >> 8));
  // Modulo 65536, in unsigned arithmetic: the product does not fit a signed int.
  key = static_cast<uint16_t>((uint32_t{cipher} + key) * c1 + c2);
  return plain;
}

uint8_t EexecDecryptor::DecryptAsciiByte(const char* text) {
  // The text read in base 16 as strtol reads it (blanks, a sign, then digits), without its
  // cost on every byte of a font.
  while (IsWhite(static_cast<unsigned char>(*text))) ++text;
  bool negative = *text == '-';
  if (*text == '-' || *text == '+') ++text;
  unsigned value = 0;
  for (int digit; (digit = HexDigits.value[static_cast<unsigned char>(*text)]) >= 0; ++text)
    value = value * 16 + static_cast<unsigned>(digit);
  if (negative) value = 0u - value;
  return DecryptByte(static_cast<uint8_t>(value & 0xff));
}

File::File(const char* name, const char* mode)
    : BasicAdobeObject(name, FileType, AccessUnlimited),
      fileName(AllocString(name)),
      stream(nullptr),
      filter(0),
      skipped(0),
      valid(0),
      decryptor(new (std::nothrow) EexecDecryptor),
      separatorPending(false),
      pendingSeparator(0) {
  if (decryptor) decryptor->reset();
  valid = Open(mode);
}

File::~File() { Release(); }

void File::Release() {
  Close();
  delete decryptor;
  decryptor = nullptr;
  delete stream;
  stream = nullptr;
  valid = 0;
}

void File::print(int indentation) {
  printHead(indentation);
  printValueLine(indentation, fileName);
  printTail(indentation);
}

int File::Open(const char*) {
  if (!fileName || !decryptor) return 0;
  delete stream;
  stream = new (std::nothrow) std::ifstream(fileName, std::ios::in | std::ios::binary);
  if (!stream || !stream->is_open()) return 0;
  char token[TokenBufferSize];
  if (!ReadAsciiToken(token)) return 0;
  if (std::strncmp(token, TypeOneHeader, sizeof TypeOneHeader - 1) != 0) return 0;
  stream->clear();
  stream->seekg(0);
  return stream->good() ? 1 : 0;
}

void File::Close() {
  if (stream && stream->good()) stream->close();
}

bool File::Failed() const { return !stream || stream->fail(); }

bool File::eof() const { return !stream || stream->eof(); }

bool File::ReadError() const { return stream && stream->bad(); }

int File::RawByte() {
  // Straight from the buffer; the end of the file sets the stream's state as a read would.
  // A read the system refuses (a directory, a disk error) throws from the buffer, where no
  // stream member catches it: the stream goes bad, and the reading fails rather than ends.
  int c;
  try {
    c = stream->rdbuf()->sbumpc();
  } catch (const std::ios_base::failure&) {
    stream->setstate(std::ios::badbit);
    return -1;
  }
  if (c == std::char_traits<char>::eof()) {
    stream->setstate(std::ios::eofbit | std::ios::failbit);
    return -1;
  }
  return c;
}

void File::UngetByte() {
  // Giving back may have to read the buffer again, and fail as a read does.
  try {
    stream->rdbuf()->sungetc();
  } catch (const std::ios_base::failure&) {
    stream->setstate(std::ios::badbit);
  }
}

int File::ReadEexecByte() {
  // One cipher byte is the next two characters that are not whitespace, so that a pair split
  // by a line break still gives one byte.
  char word[3] = {0, 0, 0};
  int n = 0;
  while (n < 2) {
    int c = RawByte();
    if (c < 0) break;
    if (!IsWhite(c)) word[n++] = static_cast<char>(c);
  }
  if (n == 0) return -1;
  return decryptor->DecryptAsciiByte(word);
}

int File::NextByte() {
  if (Failed()) return -1;
  return filter == 1 ? ReadEexecByte() : RawByte();
}

int File::ReadToken(char* buffer) {
  buffer[0] = 0;
  if (!stream || stream->fail() || stream->bad()) return 0;
  return filter == 1 ? ReadEexecToken(buffer) : ReadAsciiToken(buffer);
}

int File::ReadAsciiToken(char* buffer) { return CollectToken(buffer, false); }

int File::ReadEexecToken(char* buffer) {
  if (separatorPending) {
    buffer[0] = pendingSeparator;
    buffer[1] = 0;
    separatorPending = false;
    return 1;
  }
  // The random leading bytes of the encrypted part, once per file.
  while (skipped < EexecLeadingBytes) {
    if (ReadEexecByte() < 0) {
      buffer[0] = 0;
      return ReadError() ? 0 : 1;
    }
    ++skipped;
  }
  return CollectToken(buffer, true);
}

int File::CollectToken(char* buffer, bool decrypted) {
  TokenBuilder token(buffer);
  for (;;) {
    int c = decrypted ? ReadEexecByte() : RawByte();
    if (c < 0) return ReadError() ? 0 : token.AtEnd();
    switch (token.Take(c)) {
      case TokenBuilder::More: break;
      case TokenBuilder::Done: return 1;
      case TokenBuilder::Overflow: return 0;
      case TokenBuilder::SeparatorAfterText:
        // The separator starts the next token: pushed back into the file, or, since the
        // decrypted stream cannot be pushed back, kept as the next eexec token.
        if (decrypted) {
          separatorPending = true;
          pendingSeparator = static_cast<char>(c);
        } else {
          UngetByte();
        }
        return ReadError() ? 0 : 1;
    }
  }
}

int File::ReadByte() {
  if (!stream || stream->fail() || stream->bad()) return 0;
  int c = NextByte();
  return c < 0 ? 0 : c;
}

void File::SetFilter(int32_t mode) {
  filter = mode;
  if (mode == 1 && decryptor) decryptor->reset();
}

void File::ReadString(AString* string) {
  int nesting = 1;
  int givenBack = -1;
  for (;;) {
    int c = givenBack >= 0 ? givenBack : NextByte();
    givenBack = -1;
    if (c < 0) return;  // the end of the file completes the string
    if (c == '\\') {
      // An octal escape of at most three digits; the first other byte is read again as an
      // ordinary one. Without digits the escape is a 0 byte.
      int value = 0;
      for (int digits = 0; digits < 3; ++digits) {
        int d = NextByte();
        if (d < '0' || d > '7') {
          givenBack = d;
          break;
        }
        value = value * 8 + (d - '0');
      }
      if (string) string->Put(static_cast<char>(value & 0xff));
      continue;
    }
    if (c == '(') ++nesting;
    if (c == ')' && --nesting == 0) return;
    if (string) string->Put(static_cast<char>(c));
  }
}
