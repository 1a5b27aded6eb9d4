// Fixtures of the Type 1 reader's tests: a current pool per test, font files made in the test
// (clear text and an eexec part encrypted here), the URW fonts converted to their hexadecimal
// form, and a reader of a whole font's token stream.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "tests/support/run_program.h"
#include "text/gfont/type1/allocpool.h"
#include "text/gfont/type1/fontfile.h"

// Every interpreter object of a test comes from the test's own pool.
class PoolTest : public testing::Test {
 protected:
  void SetUp() override {
    pool = NewCurrentPool();
    ASSERT_NE(pool, nullptr) << "a pool was left current by an earlier test";
  }
  void TearDown() override {
    delete pool;
    EXPECT_EQ(allocPool, nullptr);
  }
  AllocPool* pool = nullptr;
};

inline std::string ScratchPath(const std::string& name) {
  return std::string(ZELKO_TEST_TMP) + "/" + name;
}

inline std::string WriteScratch(const std::string& name, const std::string& bytes) {
  std::string path = ScratchPath(name);
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return path;
}

inline std::string ReadWhole(const std::string& path) {
  std::ifstream in(path, std::ios::binary | std::ios::ate);
  if (!in) return "";
  std::string bytes(static_cast<size_t>(in.tellg()), '\0');
  in.seekg(0);
  in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return bytes;
}

// The eexec encryption, from the key 55665.
inline std::string EexecEncrypt(const std::string& plain) {
  uint16_t r = 55665;
  std::string cipher;
  for (unsigned char p : plain) {
    unsigned char c = static_cast<unsigned char>(p ^ (r >> 8));
    r = static_cast<uint16_t>((c + r) * 52845u + 22719u);
    cipher.push_back(static_cast<char>(c));
  }
  return cipher;
}

// Bytes as hexadecimal digits with a line end after every perLine digits (0: one line).
inline std::string Hex(const std::string& bytes, size_t perLine = 64, const char* lineEnd = "\n") {
  static const char digits[] = "0123456789abcdef";
  const size_t endLength = std::strlen(lineEnd);
  std::string text(bytes.size() * 2 + (bytes.size() * 2 / (perLine ? perLine : SIZE_MAX) + 1) * endLength, '\0');
  char* out = text.data();
  size_t inLine = 0;
  for (unsigned char b : bytes) {
    const char pair[2] = {digits[b >> 4], digits[b & 15]};
    for (char d : pair) {
      if (perLine && inLine == perLine) {
        std::memcpy(out, lineEnd, endLength);
        out += endLength;
        inLine = 0;
      }
      *out++ = d;
      ++inLine;
    }
  }
  std::memcpy(out, lineEnd, endLength);
  out += endLength;
  text.resize(static_cast<size_t>(out - text.data()));
  return text;
}

constexpr char TestHeader[] = "%!PS-AdobeFont-1.0: Test-Font 001.000\n";

// A font file: the header, clear text, and after "currentfile eexec" the encrypted text
// (behind four leading bytes) as hexadecimal digits.
inline std::string FontText(const std::string& clear, const std::string& encrypted,
                            size_t perLine = 64) {
  return TestHeader + clear + "currentfile eexec\n" +
         Hex(EexecEncrypt(std::string("\x5a\x17\xc3\x01", 4) + encrypted), perLine);
}

// Reads tokens until the one after "eexec" would be read, switching the file to eexec.
inline void ReadToEexec(File& file) {
  char token[TokenBufferSize];
  while (!file.eof() && file.ReadToken(token) && !file.eof()) {
    if (std::strcmp(token, "eexec") == 0) {
      file.SetFilter(1);
      return;
    }
  }
  ADD_FAILURE() << "no eexec in " << file.getName();
}

// A whole font's tokens as the interpreter meets them: "eexec" and "closefile" switch the
// filter, a string's body follows its "(" as one token, and the bytes that "RD" takes after a
// count are read with ReadByte and kept apart.
struct FontTokens {
  std::vector<std::string> tokens;
  std::string binary;  // the charstring and subroutine bytes, in order
  bool ok = true;      // every token was read
};

inline FontTokens ReadFontTokens(const std::string& path) {
  FontTokens result;
  File* file = new File(path.c_str(), "r");
  if (!file || !file->isValid()) {
    result.ok = false;
    delete file;
    return result;
  }
  char token[TokenBufferSize];
  while (!file->eof()) {
    if (!file->ReadToken(token)) {
      result.ok = false;
      break;
    }
    if (file->eof()) break;
    std::string t = token;
    if (t == "(") {
      AString* body = new AString(0);
      file->ReadString(body);
      t = "(" + std::string(body->Text(), static_cast<size_t>(body->Length())) + ")";
    } else if (t == "eexec") {
      file->SetFilter(1);
    } else if (t == "closefile") {
      file->SetFilter(0);
    } else if (t == "RD" && !result.tokens.empty()) {
      long n = std::strtol(result.tokens.back().c_str(), nullptr, 10);
      for (long i = 0; i < n; ++i) result.binary.push_back(static_cast<char>(file->ReadByte()));
    }
    result.tokens.push_back(t);
  }
  delete file;
  return result;
}

// The URW fonts of fonts-urw-base35.
constexpr char UrwDirectory[] = "/usr/share/fonts/type1/urw-base35";

// Cuts the trailer (512 zeros in lines, then cleartomark) off the end of the text.
inline bool StripTrailer(std::string& text) {
  size_t end = text.rfind("cleartomark");
  if (end == std::string::npos) return false;
  int zeros = 0;
  while (end > 0 && zeros < 512) {
    char c = text[end - 1];
    if (c == '0') {
      ++zeros;
    } else if (c != '\r' && c != '\n' && c != ' ') {
      break;
    }
    --end;
  }
  text.resize(end);
  return zeros == 512;
}

// A URW font converted by t1ascii; its trailer of zeros and "cleartomark", which the
// conversion takes for encrypted bytes, is made clear text again, and the encrypted part is
// written with perLine digits a line (0: one line). Empty when the conversion fails.
inline std::string ConvertUrwFont(const std::string& name, size_t perLine = 64) {
  std::string converted = ScratchPath(name + ".t1a");
  std::string log = ScratchPath(name + ".log");
  std::string source = std::string(UrwDirectory) + "/" + name + ".t1";
  if (RunProgram({"/usr/bin/t1ascii", source, converted}, log) != 0) return "";
  std::string text = ReadWhole(converted);
  const std::string eexec = "currentfile eexec";
  size_t at = text.find(eexec);
  if (at == std::string::npos) return "";
  size_t hexStart = text.find_first_of("\r\n", at);
  if (hexStart == std::string::npos) return "";
  std::string clear = text.substr(0, hexStart) + "\n";
  // Depending on the file, the conversion keeps the trailer as text or takes it for bytes.
  const std::string mark = "cleartomark";
  std::string hex = text.substr(hexStart);
  bool clearTrailer = hex.find(mark) != std::string::npos;
  if (clearTrailer && !StripTrailer(hex)) return "";
  if (hex.find_first_not_of("0123456789abcdefABCDEF \t\r\n") != std::string::npos) {
    // The conversion leaves a few fonts' encrypted parts partly binary: they are written out
    // from the font file itself.
    std::string font = ReadWhole(source);
    size_t binaryStart = font.find_first_of("\r\n", font.find(eexec));
    if (binaryStart == std::string::npos) return "";
    std::string binary = font.substr(binaryStart + 1);
    if (!binary.empty() && font[binaryStart] == '\r' && binary[0] == '\n') binary.erase(0, 1);
    if (!StripTrailer(binary)) return "";
    hex = Hex(binary, 0);
  }
  std::string bytes(hex.size() / 2, '\0');
  size_t count = 0;
  int high = -1;
  for (char ch : hex) {
    int c = static_cast<unsigned char>(ch);
    int v = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10
          : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
    if (v < 0) continue;
    if (high < 0) {
      high = v;
    } else {
      bytes[count++] = static_cast<char>(high * 16 + v);
      high = -1;
    }
  }
  bytes.resize(count);
  if (!clearTrailer && !StripTrailer(bytes)) return "";
  std::string trailer;
  for (int line = 0; line < 8; ++line) trailer += std::string(64, '0') + "\n";
  trailer += mark + "\n";
  std::string path = ScratchPath(name + "-" + std::to_string(perLine) + ".pfa");
  WriteScratch(name + "-" + std::to_string(perLine) + ".pfa",
               clear + Hex(bytes, perLine) + trailer);
  return path;
}

// The names of the installed URW Type 1 fonts, without ".t1", in order.
inline std::vector<std::string> UrwFontNames() {
  std::vector<std::string> names;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(UrwDirectory, error)) {
    if (entry.path().extension() == ".t1") names.push_back(entry.path().stem().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}
