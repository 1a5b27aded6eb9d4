// The font file: the header check, the clear-text and eexec token readers, the bytes of
// strings and charstrings, and the decryption of the hexadecimal eexec part.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/text/gfont/type1_fixtures.h"
#include "text/gfont/type1/fontfile.h"

namespace {

using FontFile = PoolTest;

// Every token up to the end of the file, as the interpreter reads them; "(fail)" when a read
// fails.
std::vector<std::string> Tokens(File& file, size_t limit = 100) {
  std::vector<std::string> tokens;
  char token[TokenBufferSize];
  // The limit lets a test stop partway and carry on with ReadByte or ReadString on the same
  // stream, from just behind the last token's delimiter. It also bounds the loop should a read
  // never reach the end.
  while (tokens.size() < limit && !file.eof()) {
    if (!file.ReadToken(token)) {
      tokens.push_back("(fail)");
      break;
    }
    // A read that runs into the end of the file still reports success, so the flag is tested again
    // before the token is kept. For "a b c" without a line end, the read of "c" sets it and the
    // list stays at a, b.
    if (file.eof()) break;
    tokens.push_back(token);
  }
  return tokens;
}

using TokenList = std::vector<std::string>;
// It ends with its line end, because the reader returns a comment together with the byte that
// closes it, and the tests compare the first clear-text token with this whole string.
const std::string Header = TestHeader;

TEST_F(FontFile, TheHeaderDecidesWhetherAFileIsATypeOneFont) {
  struct Case { const char* what; std::string bytes; int valid; };
  // Acceptance hangs on the first token starting with "%!PS-AdobeFont-1", whatever follows the 1.
  // The segment header is built with an explicit length of 6, since its zero bytes would otherwise
  // cut the literal short.
  const Case cases[] = {
      {"the Type 1 header", Header + "/a 1 def\n", 1},
      {"another version", "%!PS-AdobeFont-1.1: Other 1\n", 1},
      {"leading blank lines", "\n\n%!PS-AdobeFont-1.0: X\n", 1},
      {"another PostScript header", "%!PS-Adobe-3.0 Resource-Font\n", 0},
      {"the font type header", "%!FontType1-1.0: X 1\n", 0},
      {"a segment header", std::string("\x80\x01\x10\x00\x00\x00", 6) + Header, 0},
      {"the header text without its comment sign", "!PS-AdobeFont-1.0\n", 0},
      {"a header without a line end", "%!PS-AdobeFont-1.0", 0},
      {"an empty file", "", 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string path = WriteScratch("header.pfa", c.bytes);
    File* file = new File(path.c_str(), "r");
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(file->isValid(), c.valid);
    EXPECT_EQ(file->getType(), FileType);
    EXPECT_STREQ(file->getName(), path.c_str());
    EXPECT_STREQ(static_cast<const char*>(file->getValue()), path.c_str());
    if (c.valid) {
      // The stream is rewound: the first token is the header line again.
      char token[TokenBufferSize];
      ASSERT_EQ(file->ReadToken(token), 1);
      // Searching backwards from position 0 can only match at the very start, so this is a prefix
      // test.
      EXPECT_EQ(std::string(token).rfind("%!PS-AdobeFont-1", 0), 0u) << token;
    }
    delete file;
  }
  // A failed open still yields an object: it reports itself invalid, and its reads return 0.
  File* missing = new File(ScratchPath("no-such-font.pfa").c_str(), "r");
  EXPECT_EQ(missing->isValid(), 0);
  char token[TokenBufferSize];
  EXPECT_EQ(missing->ReadToken(token), 0);
  EXPECT_EQ(missing->ReadByte(), 0);
  delete missing;
}

// Paths that open but whose reads the system refuses: the file is no font, and reads fail.
TEST_F(FontFile, AFileWhoseReadsFailIsNoFont) {
  const std::string folder = ScratchPath("Folder.font");
  std::filesystem::create_directories(folder);
  struct Case { const char* what; std::string path; };
  // On Linux a directory can be opened for reading, but reading it fails. Likewise /proc/self/mem
  // opens, and a read at offset 0 fails because nothing is mapped there. Both therefore pass the
  // open and fail only in the header check.
  const Case cases[] = {{"a directory", folder}, {"an input/output error", "/proc/self/mem"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    File* file = new File(c.path.c_str(), "r");
    EXPECT_EQ(file->isValid(), 0);
    char token[TokenBufferSize];
    EXPECT_EQ(file->ReadToken(token), 0);
    EXPECT_EQ(file->ReadByte(), 0);
    delete file;
  }
}

TEST_F(FontFile, TheClearTextReaderCutsTokensAtWhitespaceSeparatorsAndLineEnds) {
  struct Case { const char* text; TokenList tokens; };
  // A separator ends the token before it and is then a token itself, so "a/b" gives three. A
  // percent sign does not cut: it carries the current token on to the line end, spaces and
  // separators included, which is why "text%comment" and its carriage return stay together. A
  // comment that meets the end of the file first makes the read fail.
  const Case cases[] = {
      {"/Encoding StandardEncoding def\n", {"/", "Encoding", "StandardEncoding", "def"}},
      {"{dup}\n", {"{", "dup", "}"}},
      {"[1 2]<48 65>\n", {"[", "1", "2", "]", "<", "48", "65", ">"}},
      {"a/b{c}d[e]f(g\n", {"a", "/", "b", "{", "c", "}", "d", "[", "e", "]", "f", "(", "g"}},
      {"\t x \r\n\f\vy \n", {"x", "y"}},
      {"% a comment / { (\nnext\n", {"% a comment / { (\n", "next"}},
      {"text%comment\rafter\n", {"text%comment\r", "after"}},
      {"a b c", {"a", "b"}},  // the last token without a line end is lost
      {"a b c\n", {"a", "b", "c"}},
      {"a %open comment", {"a", "(fail)"}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    File* file = new File(WriteScratch("clear.pfa", Header + c.text).c_str(), "r");
    ASSERT_EQ(file->isValid(), 1);
    TokenList tokens = Tokens(*file);
    ASSERT_FALSE(tokens.empty());
    EXPECT_EQ(tokens.front(), Header);
    EXPECT_EQ(TokenList(tokens.begin() + 1, tokens.end()), c.tokens);
    delete file;
  }
}

TEST_F(FontFile, ATokenHoldsAtMost1023Bytes) {
  // With its closing zero byte a token of 1023 characters takes 1024 bytes. One character more
  // makes the read fail instead of returning a shortened token, and Tokens then stops before it
  // reaches "y".
  for (size_t length : {1023, 1024}) {
    SCOPED_TRACE(length);
    for (bool eexec : {false, true}) {
      std::string body = std::string(length, 'x') + " y\n";
      std::string text = eexec ? FontText("", body) : Header + body;
      File* file = new File(WriteScratch("long.pfa", text).c_str(), "r");
      if (eexec) ReadToEexec(*file);
      TokenList tokens = Tokens(*file);
      TokenList expected = length == 1023 ? TokenList{std::string(1023, 'x'), "y"} : TokenList{"(fail)"};
      // In clear text the header is still unread and comes first; ReadToEexec has already gone
      // past it.
      if (!eexec) expected.insert(expected.begin(), Header);
      EXPECT_EQ(tokens, expected) << (eexec ? "eexec" : "clear text");
      delete file;
    }
  }
}

TEST_F(FontFile, TheEexecReaderGivesTheDecryptedTokensAndCharstringBytes) {
  // Nearly all of these bytes mean something to the token reader: line ends, a space, parentheses,
  // braces, brackets and the percent sign. Coming back unchanged shows that ReadByte decrypts
  // without interpreting. The length of 15 is spelled out because the sixth byte is zero.
  const std::string charstring("\x0d\x28\x29\x7b\x7d\x00\xff\x20\x0a\x25\x2f\x5b\x5d\x3c\x3e", 15);
  struct Case { const char* what; std::string text; TokenList tokens; };
  const Case cases[] = {
      {"a literal and its array", "/Subrs 5 array\n", {"/", "Subrs", "5", "array"}},
      {"separators", "/a{dup}[1]/b\n", {"/", "a", "{", "dup", "}", "[", "1", "]", "/", "b"}},
      {"a comment", "x%note\ny\n", {"x%note\n", "y"}},
      {"a last token without a line end", "dup def", {"dup"}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    File* file = new File(WriteScratch("eexec.pfa", FontText("/clear 1 def\n", c.text)).c_str(), "r");
    ReadToEexec(*file);
    EXPECT_EQ(Tokens(*file), c.tokens);
    delete file;
  }
  // dup 0 15 RD, then the 15 bytes that readstring takes, then the rest.
  File* file = new File(WriteScratch("rd.pfa", FontText("", "dup 0 15 RD " + charstring + " NP\n")).c_str(), "r");
  ReadToEexec(*file);
  // The read of "RD" must consume exactly one space. The charstring begins with a carriage return,
  // so a reader that skipped further whitespace would swallow its first byte and shift all the
  // rest.
  EXPECT_EQ(Tokens(*file, 4), (TokenList{"dup", "0", "15", "RD"}));
  std::string bytes;
  for (int i = 0; i < 15; ++i) bytes.push_back(static_cast<char>(file->ReadByte()));
  EXPECT_EQ(bytes, charstring);
  EXPECT_EQ(Tokens(*file), TokenList{"NP"});
  delete file;
}

TEST_F(FontFile, TheLeadingBytesAreSkippedOncePerFileAndEachEexecStartsAFreshKey) {
  // Encrypted "a closefile", clear "b eexec", then a second part encrypted from the start key
  // without leading bytes of its own.
  std::string text = FontText("", "a closefile\n") + "b eexec\n" + Hex(EexecEncrypt("c d\n"));
  File* file = new File(WriteScratch("twice.pfa", text).c_str(), "r");
  ReadToEexec(*file);
  TokenList tokens;
  char token[TokenBufferSize];
  while (file->ReadToken(token) && !file->eof()) {
    tokens.push_back(token);
    // The switch has to come before the next read, because "b eexec" is plain text and would be
    // garbled by decryption.
    if (tokens.back() == "closefile") file->SetFilter(0);
    // Turning the filter on again restarts the key but skips nothing. "c d" and its line end are
    // just four bytes, so dropping four leading bytes a second time would leave no tokens.
    if (tokens.back() == "eexec") file->SetFilter(1);
  }
  EXPECT_EQ(tokens, (TokenList{"a", "closefile", "b", "eexec", "c", "d"}));
  delete file;
}

TEST_F(FontFile, HexadecimalPairsDecryptAlikeWhereverTheLinesBreak) {
  std::string body;
  for (int i = 0; i < 40; ++i) body += "dup " + std::to_string(i) + " /glyph" + std::to_string(i) + " put\n";
  TokenList reference;
  // The first pass supplies the reference for the others. With 63 digits or 1 digit to a line,
  // breaks fall between the two digits of a pair, so the reader has to pass over line ends inside
  // a pair as well.
  for (size_t perLine : {0, 64, 80, 63, 1}) {
    SCOPED_TRACE(perLine);
    File* file = new File(WriteScratch("wrap.pfa", FontText("", body, perLine)).c_str(), "r");
    ReadToEexec(*file);
    TokenList tokens = Tokens(*file, 1000);
    if (reference.empty()) {
      reference = tokens;
      // Each line of the body gives five tokens: dup, the number, the slash, the name and put. The
      // 200 in total exceed the default limit of Tokens, hence the 1000 above.
      ASSERT_EQ(reference.size(), 40u * 5);
      EXPECT_EQ(reference[2], "/");
      EXPECT_EQ(reference[3], "glyph0");
    }
    EXPECT_EQ(tokens, reference);
    delete file;
  }
  // Carriage returns and upper-case digits as well.
  std::string hex = Hex(EexecEncrypt(std::string("\x5a\x17\xc3\x01", 4) + body), 32, "\r\n");
  // Only the letters a to f change; line ends pass through toupper untouched. The cast to unsigned
  // char is needed because toupper is undefined for negative values other than EOF.
  for (char& c : hex) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  File* file = new File(WriteScratch("crlf.pfa", Header + "currentfile eexec\r\n" + hex).c_str(), "r");
  ReadToEexec(*file);
  EXPECT_EQ(Tokens(*file, 1000), reference);
  delete file;
}

TEST_F(FontFile, StringsKeepNestedParenthesesAndReadOctalEscapesOfAtMostThreeDigits) {
  struct Case { const char* what; std::string text; std::string bytes; std::string next; };
  // An escape takes up to three octal digits and keeps the low 8 bits: \123 is 64 + 16 + 3 = 83,
  // or 0x53, and the 4 after it is an ordinary character; \777 is 511, which leaves 0xff. Expected
  // values such as "\x53" "4" are split in two so that the compiler does not read the 4 as part of
  // the hexadecimal escape.
  const Case cases[] = {
      {"an octal escape", "a\\101b) z\n", "aAb", "z"},
      {"nested parentheses", "a(b)c) z\n", "a(b)c", "z"},
      {"three digits at most", "\\1234) z\n", "\x53" "4", "z"},
      {"a digit that is not octal ends the escape", "\\18) z\n", "\x01" "8", "z"},
      {"a high escape keeps its low byte", "\\777) z\n", "\xff", "z"},
      {"a letter after the backslash", "\\n) z\n", std::string("\0n", 2), "z"},
      {"an escaped parenthesis still counts", "x\\) z\n", std::string("x\0", 2), "z"},
      {"a long run of digits", "\\" + std::string(21, '0') + "1) z\n", std::string(1, '\0') + std::string(18, '0') + "1", "z"},
      {"the end of the file", "abc", "abc", ""}};
  for (bool eexec : {false, true}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.what) + (eexec ? " (eexec)" : ""));
      std::string body = "(" + c.text;
      File* file = new File(WriteScratch("string.pfa", eexec ? FontText("", body) : Header + body).c_str(), "r");
      if (eexec) {
        ReadToEexec(*file);
      } else {
        Tokens(*file, 1);
      }
      // The opening parenthesis is consumed as a token, so ReadString starts inside the string and
      // stops at the parenthesis that balances it.
      EXPECT_EQ(Tokens(*file, 1), TokenList{"("});
      AString* string = new AString(0);
      file->ReadString(string);
      // The length is passed along because some of the expected strings contain zero bytes.
      EXPECT_EQ(std::string(string->Text(), static_cast<size_t>(string->Length())), c.bytes);
      TokenList rest = Tokens(*file, 1);
      EXPECT_EQ(rest, c.next.empty() ? TokenList{} : TokenList{c.next});
      delete file;
    }
  }
}

TEST_F(FontFile, ReadByteGivesRawBytesInClearTextAndZeroAtTheEnd) {
  File* file = new File(WriteScratch("bytes.pfa", Header + "\x01\xfe").c_str(), "r");
  Tokens(*file, 1);
  EXPECT_EQ(file->ReadByte(), 0x01);
  EXPECT_EQ(file->ReadByte(), 0xfe);
  // Reading the last byte does not set the flag; only a read past it does. Since that read returns
  // 0, a caller needs eof() to tell the end from a real zero byte.
  EXPECT_FALSE(file->eof());
  EXPECT_EQ(file->ReadByte(), 0);
  EXPECT_TRUE(file->eof());
  EXPECT_EQ(file->ReadByte(), 0);
  delete file;
}

TEST(EexecDecryptor, DecryptsHexadecimalTextFromTheStartKey) {
  EexecDecryptor decryptor;
  EXPECT_EQ(decryptor.r, 55665);
  EXPECT_EQ(decryptor.c1, 52845);
  EXPECT_EQ(decryptor.c2, 22719);
  const std::string plain = "\x01\x02\x03\x04/Private 8 dict";
  std::string cipher = EexecEncrypt(plain);
  std::string got;
  for (unsigned char c : cipher) {
    char hex[3];
    std::snprintf(hex, sizeof hex, "%02X", c);
    // The key moves on with every cipher byte, so the bytes must be decrypted in order and without
    // gaps.
    got.push_back(static_cast<char>(decryptor.DecryptAsciiByte(hex)));
  }
  EXPECT_EQ(got, plain);
  // The text's value in base 16, its low 8 bits, as strtol reads it.
  const struct { const char* text; uint8_t cipher; } words[] = {
      {"a", 0x0a}, {"fF", 0xff}, {"0", 0}, {"zz", 0}, {"1g", 1}, {" 7", 7}, {"-1", 0xff},
      {"+c", 0x0c}, {"", 0}, {"1ff", 0xff}};
  for (const auto& w : words) {
    EexecDecryptor reference;
    decryptor.reset();
    EXPECT_EQ(decryptor.DecryptAsciiByte(w.text), reference.DecryptByte(w.cipher)) << w.text;
    // Equal keys show that the next byte would decrypt alike too, which comparing the output alone
    // does not.
    EXPECT_EQ(decryptor.r, reference.r) << w.text;
  }
  // The first cipher byte of a fresh key: 0x10 decrypts to 0x10 ^ (55665 >> 8).
  decryptor.reset();
  // 55665 >> 8 is 217, or 0xd9, so the result is 0x10 ^ 0xd9 = 0xc9.
  EXPECT_EQ(decryptor.DecryptAsciiByte("10"), 0x10 ^ (55665 >> 8));
  // The key advances by the cipher byte, not the plain one. The sum is 2942485164, whose low 16
  // bits are 49836; the unsigned suffixes matter because the product would overflow a 32-bit int.
  EXPECT_EQ(decryptor.r, static_cast<uint16_t>((0x10 + 55665u) * 52845u + 22719u));
}

}  // namespace
