/*
 * Checks the text format of the channel files from both sides: what the writers put out and what
 * the readers accept. Both work on memory streams, one helper collecting written bytes and the
 * other serving a string as a file. Many reader tests put another word behind the one under test,
 * because a failed read must still leave the stream at a known place. The indentation and the
 * pushed-back word are state outside the streams, so tests that change them also put them back.
 * The last test drives the keyword loop with a handler that counts its calls.
 */
#include "channels/chIO.h"

#include <gtest/gtest.h>

#include <climits>
#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <string>

namespace {

// Runs a writer against an in-memory stream and returns the bytes it wrote.
std::string Written(const std::function<void(FILE*)>& write) {
  char* data = nullptr;
  size_t size = 0;
  FILE* f = open_memstream(&data, &size);
  write(f);
  // The stream has to be closed before data and size are used, since they are brought up to date
  // only by a flush or a close.
  std::fclose(f);
  std::string out(data, size);
  // open_memstream allocates the buffer with malloc and leaves it to the caller to free.
  std::free(data);
  return out;
}

// A read-only stream over the text (kept alive by the caller).
struct Input {
  // The stream reads straight from this string's buffer, so the text must not change while the
  // file is open.
  std::string text;
  FILE* file;
  // The text is moved into the member first, because the stream needs the address of the final
  // buffer and not of the argument.
  explicit Input(std::string t) : text(std::move(t)) {
    file = fmemopen(text.data(), text.size(), "r");
  }
  // The body of a destructor runs before the members go, so the stream is closed while its text
  // still exists.
  ~Input() { std::fclose(file); }
};

// A row pairs a value with its word, and the row with -1 ends the table. BOTH_HIGH covers two
// bits, 8 and 16, which lets the tests show what a partly matching row does.
const ChFlagTableEntry Flags[] = {
    {1, "BASIC_DATA"}, {4, "HAS_SUB_MATERIALS"}, {2, "HAS_SHAPE_HINTS"}, {24, "BOTH_HIGH"},
    {0, "NOTHING"},    {-1, "END_OF_TABLE"}};
// Here a value is matched as a whole and not bit by bit. The end row can be matched too: -1 is
// written as END_OF_TABLE and read back as -1.
const ChFlagTableEntry Mix[] = {{0, "no"}, {1, "yes"}, {2, "shadowMix"}, {-1, "END_OF_TABLE"}};

TEST(ChIOWriters, WriteExactText) {
  const float two[] = {1, 2};
  const int32_t ints[] = {3, -4};
  // Floats come out with six significant digits, so 1234567 becomes 1.23457e+06. Generic vectors
  // leave a blank before the newline, the three-component ones do not. A flag row is written when
  // it shares at least one bit with the value: 1 | 2 | 8 is 11, and 11 & 24 is 8, so BOTH_HIGH
  // appears. When no row shares a bit the line is left out altogether, keyword included.
  struct Case {
    const char* name;
    std::function<void(FILE*)> write;
    const char* expected;
  } cases[] = {
      {"float six digits", [](FILE* f) { ChPutFloatToken(f, "Gain", 1234567.0f); }, "Gain 1.23457e+06\n"},
      {"float half", [](FILE* f) { ChPutFloatToken(f, "Gain", 0.5f); }, "Gain 0.5\n"},
      {"float hundred", [](FILE* f) { ChPutFloatToken(f, "Gain", 100.0f); }, "Gain 100\n"},
      {"int", [](FILE* f) { ChPutIntToken(f, "Size", -7); }, "Size -7\n"},
      {"long", [](FILE* f) { ChPutLongToken(f, "Id", 2147483647); }, "Id 2147483647\n"},
      {"uid", [](FILE* f) { ChPutUIDToken(f, "Uid", 1, 2, 3); }, "Uid 1 2 3\n"},
      {"boolean yes", [](FILE* f) { ChPutBooleanToken(f, "On", 5); }, "On yes\n"},
      {"boolean no", [](FILE* f) { ChPutBoolean(f, 0); }, "no\n"},
      {"gen vector trailing blank", [&](FILE* f) { ChPutGenVector(f, 2, two); }, "1 2 \n"},
      {"gen vector token", [&](FILE* f) { ChPutGenVectorToken(f, "V", 2, two); }, "V 1 2 \n"},
      {"int vector", [&](FILE* f) { ChPutIntVectorToken(f, "I", 2, ints); }, "I 3 -4 \n"},
      {"vector no trailing blank", [](FILE* f) { ChPutVector(f, 1, 2, 3); }, "1 2 3\n"},
      {"vector token", [](FILE* f) { ChPutVectorToken(f, "P", 1, 0.25f, -3); }, "P 1 0.25 -3\n"},
      {"complex string", [](FILE* f) { ChPutComplexStringToken(f, "Text", "two words"); },
       "Text \"two words\"\n"},
      {"mix by name", [](FILE* f) { ChPutMixToken(f, "Mode", 2, Mix); }, "Mode shadowMix\n"},
      {"mix end row", [](FILE* f) { ChPutMix(f, -1, Mix); }, "END_OF_TABLE\n"},
      {"mix unknown", [](FILE* f) { ChPutMixToken(f, "Mode", 9, Mix); }, "Mode UNKNOWN\n"},
      {"flags joined", [](FILE* f) { ChPutFlagsToken(f, "Flags", 1 | 2 | 8, Flags); },
       "Flags BASIC_DATA&HAS_SHAPE_HINTS&BOTH_HIGH\n"},
      {"flags none shared", [](FILE* f) { ChPutFlagsToken(f, "Flags", 64, Flags); }, ""},
      {"flags zero", [](FILE* f) { ChPutFlagsToken(f, "Flags", 0, Flags); }, ""},
  };
  // The indentation is shared by the writers, and the expected lines carry no tabs.
  ChSetIndentLevel(0);
  ChSetIndentOffset(0);
  for (const Case& c : cases) EXPECT_EQ(Written(c.write), c.expected) << c.name;
}

TEST(ChIOWriters, IndentIsOffsetPlusLevelWithinTwentyTabs) {
  // The sum is held between 0 and 20: 15 + 10 gives 20 tabs and -3 + 1 gives none. The empty line
  // from ChPutCR gets no tabs in any row.
  struct Case {
    int level, offset;
    std::string expected;
  } cases[] = {
      {2, 2, "\t\t\t\tEnd\n\n"},
      {1, 0, "\tEnd\n\n"},
      {15, 10, std::string(20, '\t') + "End\n\n"},
      {-3, 1, "End\n\n"},
  };
  for (const Case& c : cases) {
    ChSetIndentLevel(c.level);
    ChSetIndentOffset(c.offset);
    EXPECT_EQ(Written([](FILE* f) {
                ChPutString(f, "End");
                ChPutCR(f);
              }),
              c.expected)
        << c.level << "+" << c.offset;
  }
  // Put back to zero because the setting outlives the test and other tests expect lines without
  // tabs.
  ChSetIndentLevel(0);
  ChSetIndentOffset(0);
}

TEST(ChIOReaders, ConvertWordsLeniently) {
  // A number is taken from the start of the word and the rest is dropped, so 12abc is 12 and abc
  // is 0. An integer too large for the type stops at INT32_MAX. Among these words only the exact
  // lower-case yes reads as true, and even 1 reads as false.
  struct Case {
    const char* word;
    int32_t asInt;
    float asFloat;
    int32_t asBool;
  } cases[] = {
      {"12abc", 12, 12.0f, 0},
      {"abc", 0, 0.0f, 0},
      {"-3.75", -3, -3.75f, 0},
      {"1.23457e+06", 1, 1234570.0f, 0},
      {"99999999999", INT32_MAX, 99999999999.0f, 0},
      {"yes", 0, 0.0f, 1},
      {"Yes", 0, 0.0f, 0},
      {"YES", 0, 0.0f, 0},
      {"1", 1, 1.0f, 0},
      {"true", 0, 0.0f, 0},
  };
  for (const Case& c : cases) {
    // The word is repeated because each of the three readers consumes one.
    Input in(std::string(c.word) + " " + c.word + " " + c.word + "\n");
    // No row expects -99, so a reader that stored nothing would be noticed.
    int32_t i = -99, b = -99;
    float f = -99;
    ASSERT_EQ(ChGetInt(in.file, &i), 1) << c.word;
    ASSERT_EQ(ChGetFloat(in.file, &f), 1) << c.word;
    ASSERT_EQ(ChGetBoolean(in.file, &b), 1) << c.word;
    EXPECT_EQ(i, c.asInt) << c.word;
    EXPECT_EQ(f, c.asFloat) << c.word;
    EXPECT_EQ(b, c.asBool) << c.word;
    // The fourth read finds just the newline and then the end of the file.
    EXPECT_EQ(ChGetInt(in.file, &i), 0) << "end of file after " << c.word;
  }
}

// A number whose nearest float is infinite is no float: the word is consumed and the read
// fails, the value left as it was. Every other number reads as the plain conversion gives it,
// the largest float from the words just above it, 0 from the smallest.
TEST(ChIOReaders, NumbersBeyondTheFloatRangeAreRefused) {
  // The limit lies halfway between FLT_MAX and 2^128, at about 3.40282357e38. Thus 3.4028235e38
  // rounds down to FLT_MAX, while 3.4028236e38 would round to infinity and is refused. The word
  // inf is accepted, since there infinity is what was written.
  struct Case {
    const char* word;
    bool read;
    float value;
  } cases[] = {
      {"1e39", false, 0},
      {"-1e39", false, 0},
      {"1e300", false, 0},
      {"1e400", false, 0},  // beyond the double range too
      {"-1e400", false, 0},
      {"0x1p128", false, 0},
      {"3.4028236e38", false, 0},  // past halfway from the largest float to 2^128
      {"3.40282347e38", true, FLT_MAX},
      {"3.4028235e38", true, FLT_MAX},  // above the largest float, nearest to it
      {"-3.4028235e38", true, -FLT_MAX},
      {"1e38", true, 1e38f},
      {"inf", true, INFINITY},
      {"1e-50", true, 0.0f},
      {"1e-400", true, 0.0f},
      {"1.4e-45", true, 1.4e-45f},
      {"12abc", true, 12.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.word);
    // The 7 behind the word shows that a refused number has still been consumed.
    Input in(std::string(c.word) + " 7\n");
    float f = -99;
    EXPECT_EQ(ChGetFloat(in.file, &f), c.read ? 1 : 0);
    EXPECT_EQ(f, c.read ? c.value : -99.0f);
    ASSERT_EQ(ChGetFloat(in.file, &f), 1) << "the word after";
    EXPECT_EQ(f, 7.0f);
  }
  // The first component is fine and the second is refused, yet x keeps its 9: the vector is stored
  // as a whole or not at all.
  Input vector("1 1e39 2");
  float x = 9, y = 9, z = 9;
  EXPECT_EQ(ChGetVector(vector.file, &x, &y, &z), 0);
  EXPECT_EQ(x, 9.0f);
}

TEST(ChIOReaders, FlagWordsAndMixes) {
  // The bits read are added to those already there, so 1 with BOTH_HIGH gives 1 | 24 = 25. Empty
  // pieces between or after the & signs are skipped, but a word with no name in it fails. One
  // unknown name rejects the whole word and leaves the value as it was.
  struct Case {
    const char* text;
    int32_t before;
    int result;
    int32_t after;
  } cases[] = {
      {"Flags BASIC_DATA&HAS_SHAPE_HINTS", 0, 1, 3},
      {"Flags BASIC_DATA&&HAS_SHAPE_HINTS&", 0, 1, 3},
      {"Flags BOTH_HIGH", 1, 1, 25},
      {"Flags BASIC_DATA&NOT_A_ROW", 64, 0, 64},
      {"Flags &", 64, 0, 64},
      {"Other BASIC_DATA", 64, 0, 64},
      {"Flags", 64, 0, 64},
  };
  for (const Case& c : cases) {
    Input in(c.text);
    int32_t flags = c.before;
    EXPECT_EQ(ChGetFlagsToken(in.file, "Flags", &flags, Flags), c.result) << c.text;
    EXPECT_EQ(flags, c.after) << c.text;
  }
  Input noKeyword("HAS_SUB_MATERIALS");
  int32_t flags = 0;
  // With a null keyword the first word is already taken as the flags.
  EXPECT_EQ(ChGetFlagsToken(noKeyword.file, nullptr, &flags, Flags), 1);
  EXPECT_EQ(flags, 4);

  // UNKNOWN, which the writer puts out for a value outside the table, is not accepted on the way
  // back. 77 marks a value left untouched.
  struct MixCase {
    const char* text;
    int result;
    int32_t value;
  } mixes[] = {{"Mode shadowMix", 1, 2}, {"Mode END_OF_TABLE", 1, -1}, {"Mode UNKNOWN", 0, 77},
               {"Mode", 0, 77}};
  for (const MixCase& c : mixes) {
    Input in(c.text);
    int32_t value = 77;
    EXPECT_EQ(ChGetMixToken(in.file, "Mode", &value, Mix), c.result) << c.text;
    EXPECT_EQ(value, c.value) << c.text;
  }
}

TEST(ChIOReaders, WordsWrittenReadBack) {
  // The reads below have to follow the order of these writes, since each one consumes its part of
  // the stream.
  std::string text = Written([](FILE* f) {
    const float v[] = {1.5f, -2, 3};
    const int32_t iv[] = {7, 8};
    ChPutStringToken(f, "Name", "Keyer");
    ChPutComplexStringToken(f, "Title", "two words\nand a line");
    ChPutComplexStringToken(f, "Empty", "");
    ChPutUIDToken(f, "Uid", 11, 22, 33);
    ChPutVectorToken(f, "Pos", 1, 2, 3);
    ChPutGenVectorToken(f, "Gen", 3, v);
    ChPutIntVectorToken(f, "Ints", 2, iv);
    ChPutLongToken(f, "Long", -5);
  });
  Input in(text);
  // The string readers take the size of the destination from the array itself, so these have to
  // stay arrays and not become pointers.
  char name[16], title[64], empty[4];
  ASSERT_EQ(ChGetStringToken(in.file, "Name", name), 1);
  EXPECT_STREQ(name, "Keyer");
  ASSERT_EQ(ChGetComplexStringToken(in.file, "Title", title), 1);
  EXPECT_STREQ(title, "two words\nand a line");
  ASSERT_EQ(ChGetComplexStringToken(in.file, "Empty", empty), 1);
  EXPECT_STREQ(empty, "");
  // For the values read without a Token function, the keyword is consumed separately first.
  ASSERT_EQ(ChGetToken(in.file, "Uid"), 1);
  int32_t host = 0, times[2] = {0, 0};
  // The first number goes to host and the other two to the times array.
  ASSERT_EQ(ChGetUID(in.file, &host, times), 1);
  EXPECT_EQ(host, 11);
  EXPECT_EQ(times[0], 22);
  EXPECT_EQ(times[1], 33);
  float x = 0, y = 0, z = 0;
  ASSERT_EQ(ChGetVectorToken(in.file, "Pos", &x, &y, &z), 1);
  EXPECT_EQ(z, 3.0f);
  float gen[3] = {};
  ASSERT_EQ(ChGetToken(in.file, "Gen"), 1);
  ASSERT_EQ(ChGetGenVector(in.file, 3, gen), 1);
  EXPECT_EQ(gen[1], -2.0f);
  int32_t ints[2] = {};
  ASSERT_EQ(ChGetToken(in.file, "Ints"), 1);
  ASSERT_EQ(ChGetIntVector(in.file, 2, ints), 1);
  EXPECT_EQ(ints[1], 8);
  int32_t l = 0;
  ASSERT_EQ(ChGetLongToken(in.file, "Long", &l), 1);
  EXPECT_EQ(l, -5);
  // Succeeds even though the stream has been read to its end.
  EXPECT_EQ(ChGetGenVector(in.file, 0, gen), 1) << "a count of 0 reads nothing";
  EXPECT_EQ(ChGetString(in.file, name), 0) << "end of file";
}

// Quoted strings holding a double quote or a backslash: the writer escapes them, the reader
// gives back the string and leaves the file at the word after its closing quote.
TEST(ChIOReaders, EscapedStringsReadBackWhole) {
  // The second column is the exact line in the file. In the fourth row a quote is followed by
  // something that looks like a keyword, which a reader stopping at the wrong quote would leave
  // behind.
  struct Case {
    const char* text;
    const char* written;
  } cases[] = {
      {"a\"b", "Name \"a\\\"b\"\n"},
      {"\"", "Name \"\\\"\"\n"},
      {"a\\b", "Name \"a\\\\b\"\n"},
      {"x\" End y", "Name \"x\\\" End y\"\n"},
      {"ends in \\", "Name \"ends in \\\\\"\n"},
      {"plain words", "Name \"plain words\"\n"},
  };
  ChSetIndentLevel(0);
  ChSetIndentOffset(0);
  for (const Case& c : cases) {
    const std::string text = Written([&](FILE* f) {
      ChPutEscapedStringToken(f, "Name", c.text);
      // Gives the reader a word to land on: if the string ended too early or too late, Next would
      // not be found.
      ChPutIntToken(f, "Next", 7);
    });
    EXPECT_EQ(text, std::string(c.written) + "Next 7\n") << c.text;
    Input in(text);
    char name[32];
    ASSERT_EQ(ChGetToken(in.file, "Name"), 1) << c.text;
    ASSERT_EQ(ChGetEscapedString(in.file, name), 1) << c.text;
    EXPECT_STREQ(name, c.text);
    int32_t next = 0;
    EXPECT_EQ(ChGetIntToken(in.file, "Next", &next), 1) << c.text;
    EXPECT_EQ(next, 7) << c.text;
  }
}

// Strings written before they were escaped: a backslash before any other character is kept,
// only \" and \\ read differently. The unescaped reader takes every backslash as it stands.
TEST(ChIOReaders, UnescapedStringsReadAsWritten) {
  // The columns are the file's text, the result of the escape-aware reader and that of the plain
  // one. They part only in the last row, where a doubled backslash becomes one for the first
  // reader and stays two for the second.
  struct Case {
    const char* file;
    const char* escaped;
    const char* plain;
  } cases[] = {
      {"\"a\\b\" 7", "a\\b", "a\\b"},
      {"\"\\n \\t\\x\" 7", "\\n \\t\\x", "\\n \\t\\x"},
      {"\"two\nlines\" 7", "two\nlines", "two\nlines"},
      {"\"a\\\\b\" 7", "a\\b", "a\\\\b"},
  };
  for (const Case& c : cases) {
    char text[32];
    int32_t next = 0;
    Input escaped(c.file);
    ASSERT_EQ(ChGetEscapedString(escaped.file, text), 1) << c.file;
    EXPECT_STREQ(text, c.escaped);
    EXPECT_EQ(ChGetInt(escaped.file, &next), 1) << c.file;
    EXPECT_EQ(next, 7) << c.file;
    // A second stream over the same text, because the first has been consumed.
    Input plain(c.file);
    ASSERT_EQ(ChGetComplexString(plain.file, text), 1) << c.file;
    EXPECT_STREQ(text, c.plain);
  }
  char text[8];
  Input cut("\"abc\\\"");
  EXPECT_EQ(ChGetEscapedString(cut.file, text), 0) << "an escaped quote closes nothing";
  // The 12 characters between the quotes become 10 once the two escapes are resolved, while 8
  // bytes hold 7 and the terminator.
  Input tooLong("\"a\\\"\\\\bcdefgh\" \"ok\"");
  EXPECT_EQ(ChGetEscapedString(tooLong.file, text), 0) << "10 characters do not fit 8 bytes";
  ASSERT_EQ(ChGetEscapedString(tooLong.file, text), 1) << "the long string is read to its end";
  EXPECT_STREQ(text, "ok");
}

TEST(ChIOReaders, VectorStoresOnlyWhenAllThreeWereRead) {
  // The third number is absent, so the two that were read must not reach x and y.
  Input in("1 2");
  float x = 9, y = 9, z = 9;
  EXPECT_EQ(ChGetVector(in.file, &x, &y, &z), 0);
  EXPECT_EQ(x, 9.0f);
  EXPECT_EQ(y, 9.0f);
}

TEST(ChIOReaders, PushBackIsTakenByStringReadersOnly) {
  Input in("Value 12 tail");
  // ChPushString takes no stream, so the word waits in shared state. Each word pushed in this test
  // is also taken in it, so that none is left for a later read.
  ChPushString("Channel");
  // The failed comparison still consumes Value from the file, which is why the integer read
  // further down finds 12.
  EXPECT_EQ(ChGetToken(in.file, "Channel"), 0) << "the file's word is compared";
  char word[40];
  ASSERT_EQ(ChGetString(in.file, word), 1);
  EXPECT_STREQ(word, "Channel");
  int32_t n = 0;
  ASSERT_EQ(ChGetInt(in.file, &n), 1);
  EXPECT_EQ(n, 12);

  // 39 characters and the terminator fill word exactly.
  ChPushString(std::string(60, 'x').c_str());
  ASSERT_EQ(ChGetString(in.file, word), 1);
  EXPECT_EQ(std::string(word), std::string(39, 'x')) << "a pushed word keeps 39 characters";
  // A pushed word is handed out once, and after that reading goes on in the file.
  ASSERT_EQ(ChGetString(in.file, word), 1);
  EXPECT_STREQ(word, "tail");
}

TEST(ChIOReaders, LinesAndBoundedBuffers) {
  Input version("ChannelPathFileVersion 1.2\nnext");
  float v = 0;
  ASSERT_EQ(ChGetFloatToken(version.file, "ChannelPathFileVersion", &v), 1);
  EXPECT_EQ(v, 1.2f);
  // The float reader stops right behind the number, so the line still has its newline. A reader of
  // whole lines has to take this remainder first.
  const char* rest = ChGetLine(version.file);
  ASSERT_NE(rest, nullptr);
  EXPECT_STREQ(rest, "\n") << "just the newline that ends the version line";
  char next[8];
  ASSERT_EQ(ChGetString(version.file, next), 1);
  EXPECT_STREQ(next, "next");
  EXPECT_STREQ(ChGetLine(nullptr), nullptr);

  std::string longLine(1000, 'a');
  // 255 characters are returned and the other 745 are dropped, so the next read starts on the
  // following line.
  Input lines(longLine + "\nafter\n");
  const char* line = ChGetLine(lines.file);
  ASSERT_NE(line, nullptr);
  EXPECT_EQ(std::string(line), std::string(255, 'a')) << "kept part of an over-long line";
  char word[8];
  ASSERT_EQ(ChGetString(lines.file, word), 1) << "the rest of the long line is consumed";
  EXPECT_STREQ(word, "after");
  // Reading the word after left the newline behind it, which counts as a line of its own. Only the
  // call after that meets the end of the file and gives null.
  EXPECT_EQ(ChGetLine(lines.file), std::string("\n"));
  EXPECT_EQ(ChGetLine(lines.file), nullptr);

  // The terminator needs a ninth byte. The word is consumed all the same, so the next read gets
  // abc.
  Input tooLong("abcdefgh abc");
  EXPECT_EQ(ChGetString(tooLong.file, word), 0) << "8 characters do not fit 8 bytes";
  ASSERT_EQ(ChGetString(tooLong.file, word), 1);
  EXPECT_STREQ(word, "abc");

  // Text before the opening quote is skipped. The ten digits are too long for small but are read
  // up to their closing quote, so the second call meets the unclosed string and not the digits
  // again.
  Input quoted("junk \"0123456789\" \"unclosed");
  char small[6], big[32];
  EXPECT_EQ(ChGetComplexString(quoted.file, small), 0);
  EXPECT_EQ(ChGetComplexString(quoted.file, big), 0) << "closing quote missing";
}

// Calls per keyword, indexed by its position in the table and reset before each case.
int Seen[4];
// Gets the position of the keyword found and reads the keyword's value itself. 0 asks the loop to
// go on, 1 ends it with success and -1 ends it with failure.
int CountingHandler(FILE* file, int index) {
  ++Seen[index];
  if (index == 2) return 1;   // "End"
  if (index == 3) return -1;  // "Bad"
  int32_t n;
  return ChGetInt(file, &n) ? 0 : -1;
}

TEST(ChIOParse, KeywordLoop) {
  // The null entry ends the table. The positions must agree with the indices tested in
  // CountingHandler.
  const char* const table[] = {"Size", "Closed", "End", "Bad", nullptr};
  // The result is 1 only when the handler ends the loop. Running out of words and a failing
  // handler both give 0. Words outside the table are skipped one at a time, even one of 5000
  // letters, and # is such a word, not the start of a comment, so the End behind it is still
  // found. Keywords match by exact case.
  struct Case {
    std::string text;
    int result;
    int sizes;
  } cases[] = {
      {"Size 3 # Closed 1 End", 1, 1},
      {"Size 3 Size 4", 0, 2},
      {"# lone words only", 0, 0},
      {std::string(5000, 'w') + " Size 1 End", 1, 1},
      {"Size 1 Bad End", 0, 1},
      {"size 1 END End", 1, 0},
  };
  for (const Case& c : cases) {
    std::fill(std::begin(Seen), std::end(Seen), 0);
    Input in(c.text);
    EXPECT_EQ(ChTokenParseFile(in.file, table, CountingHandler), c.result) << c.text.substr(0, 30);
    EXPECT_EQ(Seen[0], c.sizes) << c.text.substr(0, 30);
  }
  Input in("End");
  // End would give 1 with valid arguments, so the 0 comes from the null argument.
  EXPECT_EQ(ChTokenParseFile(in.file, nullptr, CountingHandler), 0);
  EXPECT_EQ(ChTokenParseFile(in.file, table, nullptr), 0);
  EXPECT_EQ(ChTokenParseFile(nullptr, table, CountingHandler), 0);
  EXPECT_EQ(ChTokenParse(table, "Closed"), 1);
  EXPECT_EQ(ChTokenParse(table, "closed"), -1);
}

}  // namespace
