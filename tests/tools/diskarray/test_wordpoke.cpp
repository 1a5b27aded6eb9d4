#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "array_fixture.h"

namespace {

class WordpokeTest : public ArrayFixture {
 protected:
  // The file's dump as xxd gives it.
  std::string xxd(const std::string& name) { return RunTool("/usr/bin/xxd", {dir + "/" + name}, dir).out; }
  void write(const std::string& name, const std::string& bytes) const {
    std::ofstream(dir + "/" + name, std::ios::binary | std::ios::trunc) << bytes;
  }
};

struct Patch {
  size_t at;
  std::string bytes;
};

TEST_F(WordpokeTest, WordsLandBigEndianWhereTheArgumentsSay) {
  const std::string blank(512, '\xab');
  const std::string usage =
      "\nUsage: wordpoke [filename] [address] [+ offset] [value]\n\nformat: 32bit hex: 0x4f0ac\n"
      "              oct: 06351\n              dec: 8249365\n              asc: .test\n\n";
  std::vector<std::string> forty{"0"};
  for (int k = 0; k < 40; ++k) forty.push_back(std::to_string(k));
  const struct {
    const char* name;
    std::vector<std::string> args;  // after the file name
    int status;
    std::vector<Patch> patches;
    std::string out;  // empty: not compared
  } cases[] = {
      {"two values from 0x100", {"0x100", "1", "2"}, 0, {{256, std::string("\0\0\0\1\0\0\0\2", 8)}},
       "Patch at: 0x00000100   old_value: 0xabababab   new_value: 0x00000001\n"
       "Patch at: 0x00000104   old_value: 0xabababab   new_value: 0x00000002\n"},
      {"address plus offset", {"0x100", "+", "0x10", "5"}, 0, {{272, std::string("\0\0\0\5", 4)}},
       "Patch at: 0x00000110   old_value: 0xabababab   new_value: 0x00000005\n"},
      {"a text of two words", {"16", ".abcde"}, 0, {{16, std::string("abcde\0\0\0", 8)}},
       "Patch at: 0x00000010   old_value: 0xabababab   new_value: 0x61626364\n"
       "Patch at: 0x00000014   old_value: 0xabababab   new_value: 0x65000000\n"},
      {"an octal address", {"010", "7"}, 0, {{8, std::string("\0\0\0\7", 4)}}, ""},
      {"hexadecimal 0x1F", {"0x1F", "0x12345678"}, 0, {{31, "\x12\x34\x56\x78"}}, ""},
      {"decimal 31", {"31", "305419896"}, 0, {{31, "\x12\x34\x56\x78"}}, ""},
      {"digits end at the first that does not fit", {"019", "12z"}, 0, {{1, std::string("\0\0\0\x0c", 4)}}, ""},
      {"a plus without offset or value", {"0x10", "+"}, 0, {}, ""},
      {"a plus and an offset without value", {"0x10", "+", "4"}, 0, {}, ""},
      {"beyond the end of the file", {"510", "0x01020304"}, 0, {{510, "\x01\x02\x03\x04"}},
       "Patch at: 0x000001fe   old_value: 0xabab0000   new_value: 0x01020304\n"},
      {"too few arguments", {"0x10"}, 1, {}, usage},
      {"an offset glued to its plus", {"0x100", "+8", "1", "2"}, 1, {}, usage},
      {"an empty text among the values", {"0x0", ".", "0x11223344"}, 1, {}, usage},
      {"an empty text as the offset", {"0x10", "+", ".", "5"}, 1, {}, usage},
      {"forty words", forty, 1, {}, usage},
      {"a text of forty words", {"0", "." + std::string(159, 'x')}, 1, {}, usage},
      {"thirty-two words fit", {"0", "." + std::string(123, 'x')}, 0, {{0, std::string(123, 'x') + '\0'}}, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    write("file", blank);
    std::string expected = blank;
    for (const Patch& p : c.patches) {
      if (expected.size() < p.at + p.bytes.size()) expected.resize(p.at + p.bytes.size(), '\0');
      expected.replace(p.at, p.bytes.size(), p.bytes);
    }
    write("expected", expected);
    std::vector<std::string> args{dir + "/file"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    ToolRun r = RunTool(WORDPOKE, args, dir);
    EXPECT_EQ(r.status, c.status) << r.err;
    EXPECT_EQ(xxd("file"), xxd("expected"));
    if (!c.out.empty()) {
      EXPECT_EQ(r.out, c.out);
    }
  }
}

// With a "+" the address and the offset are one word each: a text there that fills two words
// would move the offset and patch a word of the text as a value, at 16 MB or more into the
// file (a text's first character is its high byte). The file's size shows any such write.
TEST_F(WordpokeTest, ATextAddressOrOffsetBesideAPlusIsOneWord) {
  const struct {
    const char* name;
    std::vector<std::string> args;  // after the file name
  } cases[] = {
      {"a text address of two words", {".abcdefgh", "+", "8", "1"}},
      {"a text offset of two words", {"0x10", "+", ".abcdefgh", "5"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    write("file", std::string(512, '\xab'));
    std::vector<std::string> args{dir + "/file"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    ToolRun r = RunTool(WORDPOKE, args, dir);
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.out.find("Usage: wordpoke"), std::string::npos) << r.out;
    EXPECT_EQ(std::filesystem::file_size(dir + "/file"), 512u);
  }
}

// A number is the digits of its base only (a sign or a blank gives 0), and every word goes
// where its line says: a number or a patch address beyond 32 bits is refused before anything
// is written.
TEST_F(WordpokeTest, NumbersAndAddressesStayWithin32Bits) {
  const std::string blank(64, '\xab');
  const std::string zero(4, '\0');
  const struct {
    const char* name;
    std::vector<std::string> args;  // after the file name
    int status;
    std::vector<Patch> patches;
    std::string out, err;
  } cases[] = {
      {"an address beyond 32 bits", {"0x100000010", "1"}, 1, {}, "", "wordpoke: 0x100000010 does not fit in 32 bits\n"},
      {"the same in decimal", {"4294967312", "1"}, 1, {}, "", "wordpoke: 4294967312 does not fit in 32 bits\n"},
      {"an octal value beyond 32 bits", {"0", "040000000000"}, 1, {}, "",
       "wordpoke: 040000000000 does not fit in 32 bits\n"},
      {"an offset beyond 32 bits", {"0", "+", "0x1000000000", "1"}, 1, {}, "",
       "wordpoke: 0x1000000000 does not fit in 32 bits\n"},
      {"the largest word in each base", {"0", "0xffffffff", "4294967295", "037777777777"}, 0,
       {{0, std::string(12, '\xff')}},
       "Patch at: 0x00000000   old_value: 0xabababab   new_value: 0xffffffff\n"
       "Patch at: 0x00000004   old_value: 0xabababab   new_value: 0xffffffff\n"
       "Patch at: 0x00000008   old_value: 0xabababab   new_value: 0xffffffff\n",
       ""},
      {"a minus has no digits", {"-4", "7"}, 0, {{0, std::string("\0\0\0\7", 4)}},
       "Patch at: 0x00000000   old_value: 0xabababab   new_value: 0x00000007\n", ""},
      {"a negative offset", {"8", "+", "-4", "7"}, 0, {{8, std::string("\0\0\0\7", 4)}},
       "Patch at: 0x00000008   old_value: 0xabababab   new_value: 0x00000007\n", ""},
      {"signs and blanks before values", {"16", "-5", " 6", "+7"}, 0, {{16, zero + zero + zero}},
       "Patch at: 0x00000010   old_value: 0xabababab   new_value: 0x00000000\n"
       "Patch at: 0x00000014   old_value: 0xabababab   new_value: 0x00000000\n"
       "Patch at: 0x00000018   old_value: 0xabababab   new_value: 0x00000000\n",
       ""},
      {"one 0x only", {"0x0x10", "0x 5"}, 0, {{0, zero}},
       "Patch at: 0x00000000   old_value: 0xabababab   new_value: 0x00000000\n", ""},
      {"words that run past the last address", {"0xfffffffc", "1", "2"}, 1, {}, "",
       "wordpoke: address 0x100000000 does not fit in 32 bits\n"},
      {"an address and offset beyond 32 bits", {"0xfffffff0", "+", "0x10", "1"}, 1, {}, "",
       "wordpoke: address 0x100000000 does not fit in 32 bits\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    write("file", blank);
    std::string expected = blank;
    for (const Patch& p : c.patches) expected.replace(p.at, p.bytes.size(), p.bytes);
    std::vector<std::string> args{dir + "/file"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    ToolRun r = RunTool(WORDPOKE, args, dir);
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.out, c.out);
    EXPECT_EQ(r.err, c.err);
    // A word sent 4 GiB away leaves a file of that size: it is not read.
    if (std::filesystem::file_size(dir + "/file") != blank.size()) {
      ADD_FAILURE() << "the file grew to " << std::filesystem::file_size(dir + "/file") << " bytes";
      continue;
    }
    write("expected", expected);
    EXPECT_EQ(xxd("file"), xxd("expected"));
  }
}

TEST_F(WordpokeTest, AFileThatWillNotOpenIsReported) {
  ToolRun r = RunTool(WORDPOKE, {dir + "/none", "0", "1"}, dir);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "Sorry vole error!\n");
}

}  // namespace
