// The font interpreter running tiny font programs: what each leaves on the operand stack, on
// the dictionary stack and as the current dictionary; the programs it refuses; the system
// dictionary's vocabulary and the interpreter's start.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/text/gfont/interpreter_fixtures.h"
#include "text/gfont/type1/encodings.h"
#include "text/gfont/type1/fontfile.h"

namespace {

// Every program runs above the two false Bools that reading a font begins with.
const std::string T = "false false";

// One program with the state it must leave. The defaults suit a program that runs no begin: two
// dictionaries on the stack, yet no current one.
struct Case {
  const char* program;
  std::string operands;
  std::string dicts = "systemdict userdict";
  std::string current = "null";
};

// The numbers from..to, each with a space in front, so the result can follow T directly:
// Counting(0, 2) gives " 0 1 2". With from above to it is empty.
std::string Counting(int from, int to) {
  std::string text;
  for (int i = from; i <= to; ++i) text += " " + std::to_string(i);
  return text;
}

// WithParamInterface adds only the parameter; the test base comes from the fixture, and
// TestWithParam would bring in a second one.
class Programs : public InterpreterTest, public testing::WithParamInterface<Case> {};

TEST_P(Programs, LeaveTheExpectedStacksAndCurrentDictionary) {
  const Case& c = GetParam();
  // What the interpreter printed is shown on failure, since the return value alone does not tell
  // why a program was refused.
  EXPECT_EQ(Run(c.program), 1) << said;
  EXPECT_EQ(Operands(), c.operands);
  EXPECT_EQ(Dicts(), c.dicts);
  EXPECT_EQ(Describe(in, in->currentDict), c.current);
  EXPECT_EQ(in->fontFile, nullptr) << "the file is closed when the program ends";
}

// Several rows pin lenient behaviour. An index beyond the stack or below zero takes its number and
// pushes nothing, so "1 9 index -1 index" leaves 1. A put past the end of an array is dropped: "3
// array dup 1 /x put dup 5 /y put" leaves [null /x]. astore fills as many places as the array has
// entries, so a fresh array takes none, while [ 1 2 ] takes 8 and 9 and leaves 7. The loop up to
// 2147483647 must stop without stepping past the largest integer.
INSTANTIATE_TEST_SUITE_P(Operators, Programs, testing::Values(
    Case{"[ ]", T + " []"},
    Case{"[ 1 2 3 ]", T + " [1 2 3]"},
    Case{"mark 1 [ 2 /x (s) ] 3", T + " mark 1 [2 /x (s)] 3"},
    Case{"1 dict begin /a 1 def /a 2 def currentdict", T + " <<a=2>>",
         "systemdict userdict <<a=2>>", "<<a=2>>"},
    Case{"/a 1 def userdict /a known userdict /b known", T + " true false"},
    // A fetched value stored under a second key stays under its first one as well.
    Case{"/x 1 def /y x def userdict /x known userdict /y known x y", T + " true true 1 1"},
    Case{"2 dict begin /a (s) def currentdict /b a put currentdict", T + " <<a=(s) b=(s)>>",
         "systemdict userdict <<a=(s) b=(s)>>", "<<a=(s) b=(s)>>"},
    Case{"/d systemdict /def get def /z 1 def /w 2 d z w", T + " 1 2"},
    Case{"2 dict begin 1 dict begin end currentdict end", T + " <<>>", "systemdict userdict", "userdict"},
    Case{"0 1 255 { } for", T + Counting(0, 255)},
    Case{"5 1 4 { } for", T},
    Case{"10 -3 1 { } for", T + " 10 7 4 1"},
    Case{"2147483646 1 2147483647 { } for", T + " 2147483646 2147483647"},
    Case{"1 2 3 4 5 5 array astore", T + " 1 2 3 4 5 []"},
    Case{"7 8 9 [ 1 2 ] astore", T + " 7 [8 9]"},
    Case{"[ 1 2 ] aload { 3 } aload", T + " 1 2 [1 2] 3 {3}"},
    Case{"version save restore bind", T + " (1.0)"},
    Case{"true { 7 } if false { 8 } if", T + " 7"},
    Case{"true { 1 } { 2 } ifelse false { 1 } { 2 } ifelse", T + " 1 2"},
    Case{"1 1 eq 1 2 eq true true eq true false eq true not true false and true true and",
         T + " true false true false false false true"},
    Case{"/F 2 dict dup /FontInfo 1 dict put dup /FontMatrix [ 1 ] put definefont",
         T + " <<FontInfo=<<>> FontMatrix=[1]>>"},
    Case{"/Nope findfont", T + " null"},
    Case{"currentfile 4 string readstring", T + " (\\000\\000\\000\\000) true"},
    Case{"currentfile 3 string readstring\nabc", T + " (abc) true"},
    Case{"(ab) dup 0 65 put { 1 } dup 0 2 put", T + " (ab) {1}"},
    Case{"3 array dup 1 /x put dup 5 /y put", T + " [null /x]"},
    Case{"[ 1 2 ] 1 get 3 array 2 get userdict /none get", T + " 2 null null"},
    Case{"1 2 3 1 index 5 index", T + " 1 2 3 2 false"},
    Case{"1 9 index -1 index", T + " 1"},
    Case{"1 2 exch dup mark 3 cleartomark", T + " 2 1 1"},
    Case{"/x 1 def /x readonly /y noaccess /z executeonly", T + " /x /y /z"},
    Case{"systemdict userdict FontDirectory", T + " systemdict userdict FontDirectory"},
    Case{"currentdict", T + " null"}));

// Radix numbers print in decimal: 8#777 is 7*64 + 7*8 + 7 = 511. A hex string keeps its digits as
// text, without blanks, and inner brackets join the same string. Whatever follows /OtherSubrs is
// replaced by four empty procedures, even the lone 5. Running a procedure pushes the procedures
// inside it instead of running them, so x leaves 7 {8}. Integers out of range are clamped to the
// 32-bit limits.
INSTANTIATE_TEST_SUITE_P(Tokens, Programs, testing::Values(
    Case{"-12 1.5 -.5 2e3 8#777 +7 16#FF 16#fe 2#1010", T + " -12 1.5 -0.5 2000.0 511 7 255 254 10"},
    Case{"/FontName", T + " /FontName"},
    Case{"{ 3 4 add }", T + " {3 4 add}"},
    Case{"{ 1 { 2 [ x ] } /y (z) <61> }", T + " {1 {2 [ x ]} /y (z) (61)}"},
    Case{"<48 65>", T + " (4865)"},
    Case{"<48 <65> 6c>", T + " (48656c)"},
    Case{"(a (nested) \\101 string)", T + " (a (nested) A string)"},
    Case{"% a comment\n1 % another\n2", T + " 1 2"},
    Case{"1 dict begin /OtherSubrs [ { 1 } { [ 2 ] } { 3 } ] def currentdict",
         T + " <<OtherSubrs=[{} {} {} {}]>>", "systemdict userdict <<OtherSubrs=[{} {} {} {}]>>",
         "<<OtherSubrs=[{} {} {} {}]>>"},
    Case{"/OtherSubrs 5 /x", T + " /OtherSubrs [{} {} {} {}] /x"},
    // Comment lines between the name and its array are skipped with it.
    Case{"1 dict begin /OtherSubrs\n% a comment\n% another\n[ { 1 } { [ 2 ] } ] def currentdict",
         T + " <<OtherSubrs=[{} {} {} {}]>>", "systemdict userdict <<OtherSubrs=[{} {} {} {}]>>",
         "<<OtherSubrs=[{} {} {} {}]>>"},
    Case{"/pop { 9 } def 1 pop", T + " 1 9"},
    Case{"/twice { dup } def 4 twice", T + " 4 4"},
    Case{"/x { true { 7 } if { 8 } } def x", T + " 7 {8}"},
    Case{"99999999999 -99999999999", T + " 2147483647 -2147483648"}));

// A failing program: refused, with the text it prints (empty where it prints none).
struct Failure {
  const char* program;
  const char* said = "";
};

class Refused : public InterpreterTest, public testing::WithParamInterface<Failure> {};

// The counterpart of Programs: Run must return 0, and the interpreter must hold no open file and
// no current font afterwards.
TEST_P(Refused, ThatFontAndTheProcessGoesOn) {
  const Failure& f = GetParam();
  // The two Bools are taken off first, so that too few operands means too few.
  EXPECT_EQ(Run(std::string("pop pop ") + f.program), 0);
  // An exact comparison, so a row without a text also demands that the refusal prints nothing.
  EXPECT_EQ(said, f.said);
  EXPECT_EQ(in->fontFile, nullptr);
  EXPECT_EQ(in->fontDict, nullptr);
}

// For each operator, rows with too few operands and rows with a wrong type or range. In "0 1 2 {
// pop pop } for" the first turn pushes 0, the first pop takes it and the second finds an empty
// stack, so a failure inside the body must end the loop and the program. "/Nope findfont" itself
// succeeds and pushes null; it is the pop or def of that null that is refused.
INSTANTIATE_TEST_SUITE_P(FewOrWrongOperands, Refused, testing::Values(
    Failure{"pop"}, Failure{"dup"}, Failure{"exch"}, Failure{"1 exch"}, Failure{"index"},
    Failure{"/a index"}, Failure{"cleartomark"}, Failure{"1 2 cleartomark"}, Failure{"dict"},
    Failure{"/a dict"}, Failure{"-1 dict"}, Failure{"65536 dict"}, Failure{"1.5 dict"},
    Failure{"begin"}, Failure{"1 begin"}, Failure{"[ ] begin"}, Failure{"end end"},
    Failure{"def"}, Failure{"/a def"}, Failure{"1 2 def"}, Failure{"/Nope findfont /a exch def"},
    Failure{"known"}, Failure{"/a known"}, Failure{"1 /a known"}, Failure{"userdict 1 known"},
    Failure{"put"}, Failure{"1 2 put"}, Failure{"1 2 3 put"}, Failure{"userdict 1 2 put"},
    Failure{"3 array /a 1 put"}, Failure{"get"}, Failure{"1 2 get"}, Failure{"userdict 1 get"},
    Failure{"[ 1 ] /a get"}, Failure{"(s) /a get"}, Failure{"{ } 0 get"}, Failure{"1 2 3 ]"},
    Failure{"]"}, Failure{"array"}, Failure{"/a array"}, Failure{"-1 array"},
    Failure{"astore"}, Failure{"1 astore"}, Failure{"[ 1 2 ] astore"}, Failure{"aload"},
    Failure{"1 aload"}, Failure{"string"}, Failure{"(s) string"}, Failure{"65536 string"},
    Failure{"eexec"}, Failure{"1 eexec"}, Failure{"if"}, Failure{"true if"},
    Failure{"1 { } if"}, Failure{"true 1 if"}, Failure{"ifelse"}, Failure{"true { } ifelse"},
    Failure{"1 { } { } ifelse"}, Failure{"true { } 1 ifelse"}, Failure{"true 1 { } ifelse"},
    Failure{"for"}, Failure{"0 1 { } for"}, Failure{"0 1 2 3 for"}, Failure{"0 1 /a { } for"},
    Failure{"0.5 1 2 { } for"}, Failure{"0 1 2 { pop pop } for"}, Failure{"eq"},
    Failure{"1 eq"}, Failure{"not"}, Failure{"1 not"}, Failure{"and"}, Failure{"true and"},
    Failure{"true 1 and"}, Failure{"readonly"}, Failure{"noaccess"}, Failure{"executeonly"},
    Failure{"closefile"}, Failure{"1 closefile"}, Failure{"readstring"},
    Failure{"currentfile readstring"}, Failure{"currentfile 1 readstring"},
    Failure{"1 3 string readstring"}, Failure{"definefont"}, Failure{"/F definefont"},
    Failure{"1 userdict definefont"}, Failure{"/F 1 definefont"}, Failure{"findfont"},
    Failure{"1 findfont"}, Failure{"/Nope findfont pop"}));

// A zero increment is refused because the loop would never reach its limit. In "<41> >" the first
// bracket closes the string and the second has nothing to close. Recursion must hit the depth
// limit both directly and through if, or it would exhaust the process stack. exec is absent from
// the system dictionary, so it counts as an unknown token.
INSTANTIATE_TEST_SUITE_P(BadPrograms, Refused, testing::Values(
    Failure{"nosuch", "Font interpreter: Unknowed token! <nosuch>\n"},
    Failure{"12abc", "Font interpreter: Unknowed token! <12abc>\n"},
    Failure{"<41> >", "Error : Unbalanced <> in Xstring\n"},
    Failure{">", "Error : Unbalanced <> in Xstring\n"},
    Failure{"0 0 5 { } for"},
    Failure{"}"},
    Failure{"{ 1 } pop }"},
    Failure{"1#0 37#1"},
    Failure{"/f { f } def f", "Font interpreter: commands nested too deep! <f>\n"},
    Failure{"/f { true { f } if } def f", "Font interpreter: commands nested too deep! <f>\n"},
    Failure{"[ 1 2 ] exec", "Font interpreter: Unknowed token! <exec>\n"},
    // The message names the object, which keeps its own name under any key.
    Failure{"/a [ 1 ] def a", " Not implemented yet\n"},
    Failure{"/m mark def m", "Mark Not implemented yet\n"}));

// A few bytes of program that would pile up objects without end: the pool's budget refuses
// them, with one message, before the pool holds more than its budget.
struct Runaway {
  // Becomes the last part of the test's name, so it must be unique and hold only letters, digits
  // and underscores.
  const char* what;
  std::string program;
};

class RunawayPrograms : public InterpreterTest, public testing::WithParamInterface<Runaway> {};

TEST_P(RunawayPrograms, AreRefusedWithinThePoolsBudget) {
  EXPECT_EQ(Run(GetParam().program), 0);
  EXPECT_EQ(said, "Font interpreter: Memory allocation error\n");
  // Run has returned by now, so the sum covers the blocks the pool still holds after the refusal.
  // The bound is 64 * 2^20 = 67108864 bytes.
  size_t held = 0;
  for (MemBlock* b = allocPool->First(); b; b = b->GetNext()) held += b->GetSize();
  EXPECT_LE(held, size_t{64} << 20);
  EXPECT_EQ(in->fontFile, nullptr);
}

// A hex string of a's in lines of 64 digits, closed and popped. The count is rounded up to whole
// lines: 200000 gives exactly 3125 lines, while 65 would give 128 digits.
std::string HexText(size_t digits) {
  std::string text = "<";
  for (size_t i = 0; i < digits; i += 64) text += std::string(64, 'a') + "\n";
  return text + "> pop";
}

// Popping does not give the memory back: the loops that pop each value still run out of budget.
// StringEachTurn would ask for 100000 strings of 65535 bytes, about 6.5 GB, though it never keeps
// more than one on the stack. The two long strings are far below 64 MiB as text and must end in
// the same refusal.
INSTANTIATE_TEST_SUITE_P(Programs, RunawayPrograms, testing::Values(
    Runaway{"GrowingOperandStack", "0 1 99999 { } for"},
    Runaway{"LoopOverEveryInteger", "0 1 2147483647 { pop } for"},
    Runaway{"StringEachTurn", "0 1 99999 { 65535 string pop } for"},
    Runaway{"NestedLoops", "0 1 9999 { 0 1 9999 { pop } for pop } for"},
    Runaway{"LongString", "(" + std::string(200000, 'a') + ") pop"},
    Runaway{"LongHexString", HexText(200000)}),
    [](const testing::TestParamInfo<Runaway>& info) { return std::string(info.param.what); });

TEST_F(InterpreterTest, ARadixNumberTakesTheBasesTwoToThirtySix) {
  EXPECT_EQ(in->processToken("0#12"), 0);
  // Both cases of a letter count as the same digit: z is 35, so 36#zZ is 35 * 36 + 35 = 1295.
  EXPECT_EQ(in->processToken("36#zZ"), 1);
  // Tokens given straight to processToken run without the two leading Bools, so T is not expected
  // here. The refused 0#12 has pushed nothing.
  EXPECT_EQ(Operands(), "1295");
}

TEST_F(InterpreterTest, TheDepthLimitLetsSixtyFourNestedCommandsRun) {
  // d1 runs d2 ... runs d64: the limit allows exactly that many.
  std::string program;
  // Each body names a command that is defined only afterwards, which works because names are
  // looked up when the body runs. The loop stops one short of the limit; the last command, which
  // calls no other, is added after it.
  for (int i = 1; i < FontInterpreter::MaxExecutionDepth; ++i)
    program += "/d" + std::to_string(i) + " { d" + std::to_string(i + 1) + " } def\n";
  program += "/d" + std::to_string(FontInterpreter::MaxExecutionDepth) + " { 42 } def d1";
  EXPECT_EQ(Run(program), 1) << said;
  EXPECT_EQ(Operands(), T + " 42");
}

// TokenType is static and needs no interpreter. A token that merely starts like a number is a
// Command: 12abc, a sign without digits such as -|, and #1, which has no base before the #.
TEST(TokenType, TellsTheKindsApart) {
  struct Kind { const char* token; TokenKind kind; };
  const Kind kinds[] = {
      {"/", TokenKind::Literal}, {"(", TokenKind::StringStart}, {"<", TokenKind::HexStart},
      {">", TokenKind::HexEnd}, {"{", TokenKind::ProcStart}, {"}", TokenKind::ProcEnd},
      {"%x", TokenKind::Comment}, {"-12", TokenKind::Integer}, {"+3", TokenKind::Integer},
      {"007", TokenKind::Integer}, {"1.5", TokenKind::Real}, {"-.5", TokenKind::Real},
      {".5", TokenKind::Real}, {"2e3", TokenKind::Real}, {"1E-2", TokenKind::Real},
      {"8#777", TokenKind::Radix}, {"16#FE", TokenKind::Radix}, {"12abc", TokenKind::Command},
      {"-|", TokenKind::Command}, {"|-", TokenKind::Command}, {"RD", TokenKind::Command},
      {"[", TokenKind::Command}, {"]", TokenKind::Command}, {"#1", TokenKind::Command}};
  for (const Kind& k : kinds) EXPECT_EQ(FontInterpreter::TokenType(k.token), k.kind) << k.token;
}

TEST_F(InterpreterTest, StartsWithTheSystemAndUserDictionariesAndNothingCurrent) {
  EXPECT_EQ(Dicts(), "systemdict userdict");
  // Nothing is pushed at construction; the two false Bools arrive only when a font program is run.
  EXPECT_EQ(in->operandStack->Count(), 0);
  EXPECT_EQ(in->fontDirectory->Count(), 0);
  EXPECT_EQ(in->userDict->Count(), 0);
  // userdict is on top of the dictionary stack, but it is not current until a begin or end makes
  // it so.
  EXPECT_EQ(in->currentDict, nullptr);
  EXPECT_EQ(in->fontDict, nullptr);
  EXPECT_EQ(in->fontFile, nullptr);
  EXPECT_EQ(std::string(in->fontDirectory->getName()), "FontDirectory");
  // The operators in table order, each named as registered, execute-only and bound here.
  const char* names[] = {"pop", "dup", "exch", "index", "mark", "cleartomark", "dict", "begin",
                         "end", "def", "known", "currentdict", "systemdict", "userdict", "put",
                         "get", "[", "]", "array", "astore", "aload", "string", "eexec", "if",
                         "ifelse", "for", "eq", "true", "false", "not", "and", "readonly",
                         "noaccess", "executeonly", "currentfile", "closefile", "readstring",
                         "StandardEncoding", "ISOLatin1Encoding", "SymbolEncoding", "definefont",
                         "findfont", "FontDirectory", "save", "restore", "bind", "version"};
  // Must hold before the loop, which indexes names with the same count. A new operator needs its
  // name at its place in the list and both counts of 47 raised.
  ASSERT_EQ(in->systemDict->Count(), 47);
  for (int32_t i = 0; i < 47; ++i) {
    KeyValue* entry = in->systemDict->Entry(i);
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(std::string(entry->getName()), names[i]);
    BasicAdobeObject* op = entry->Value();
    // The key and the object's own name are separate strings, and messages use the object's own,
    // so both are checked.
    EXPECT_EQ(std::string(op->getName()), names[i]);
    EXPECT_EQ(op->getType(), OperatorType);
    EXPECT_EQ(op->getAccessType(), AccessExecuteOnly);
    EXPECT_EQ(op->getValue(), nullptr);
  }
}

TEST_F(InterpreterTest, TheEncodingOperatorsPushTheSystemDictionarysOwnArrays) {
  // With the two Bools at 0 and 1, the four results lie at 2 to 5.
  ASSERT_EQ(Run("StandardEncoding StandardEncoding ISOLatin1Encoding SymbolEncoding"), 1);
  BasicStack& s = *in->operandStack;
  ASSERT_EQ(s.Count(), 6);
  // Pointers are compared, not contents: an equal copy would fail.
  EXPECT_EQ(s[2], in->systemDict->StandardEncoding());
  EXPECT_EQ(s[3], s[2]) << "the same array object both times";
  EXPECT_EQ(s[4], in->systemDict->ISOLatin1Encoding());
  EXPECT_EQ(s[5], in->systemDict->SymbolEncoding());
  const struct { Array* array; const char* const* names; } tables[] = {
      {in->systemDict->StandardEncoding(), StandardEncodingVector},
      {in->systemDict->ISOLatin1Encoding(), ISOLatin1EncodingVector},
      {in->systemDict->SymbolEncoding(), SymbolEncodingVector}};
  for (const auto& t : tables) {
    ASSERT_EQ(t.array->Count(), 256);
    // The first and last code, two from the ASCII range and one above it stand for the whole
    // table.
    for (int32_t code : {0, 32, 65, 233, 255})
      EXPECT_EQ(Describe(in, (*t.array)[code]), std::string("/") + t.names[code]);
  }
  // A font that stores into an encoding changes it for every later use.
  Empty();
  // This comes last because the store outlasts the program: code 65 is among those compared with
  // the tables above, and would no longer match.
  ASSERT_EQ(Run("StandardEncoding 65 /Alpha put StandardEncoding 65 get"), 1);
  EXPECT_EQ(Operands(), T + " /Alpha");
}

// The font must have FontInfo, FontMatrix and FontBBox to become the current font. Its name comes
// from the key given to definefont, here F.
TEST_F(InterpreterTest, DefinefontRegistersAFontWithTheThreeEntriesUnderItsKey) {
  ASSERT_EQ(Run("/F 3 dict dup /FontInfo 1 dict put dup /FontMatrix [ 1 ] put\n"
                "dup /FontBBox { 0 0 1 1 } put definefont /F findfont"), 1) << said;
  ASSERT_NE(in->fontDict, nullptr);
  EXPECT_EQ(std::string(in->fontDict->getName()), "F");
  EXPECT_EQ(in->fontDirectory->findElement("F"), in->fontDict);
  BasicStack& s = *in->operandStack;
  ASSERT_EQ(s.Count(), 4);
  // definefont leaves the dictionary as its result and findfont pushes it again, so both places
  // hold the same object.
  EXPECT_EQ(s[2], in->fontDict);
  EXPECT_EQ(s[3], in->fontDict);
  // A later definefont of a dictionary without FontBBox leaves no current font.
  ASSERT_EQ(Run("/G 1 dict dup /FontInfo 1 dict put definefont pop"), 1);
  EXPECT_EQ(in->fontDict, nullptr);
  // The count is still 1 after the second definefont, so the incomplete G has not been added.
  EXPECT_EQ(in->fontDirectory->Count(), 1);
}

TEST_F(InterpreterTest, TheEncryptedPartRunsAfterEexecAndClosefileReturnsToClearText) {
  std::string font = FontText("/x 1 def\n", "/y 2 def currentfile closefile\n");
  // Added in clear text behind the encrypted part. It runs only if closefile switches decryption
  // off again, and y gives 2 only if the definition in the encrypted part took effect.
  font += " 3 y\n";
  std::string path = WriteScratch("eexec-program.pfa", font);
  ASSERT_EQ(in->RunFontProgram(path.c_str()), 1);
  EXPECT_EQ(Operands(), T + " 3 2");
  EXPECT_EQ(Describe(in, in->userDict), "userdict");
  // Without a begin, def stores into userdict, so the values from both parts end up there.
  EXPECT_EQ(DescribeStack(in, *in->userDict), "1 2");
}

TEST_F(InterpreterTest, AFileThatIsNoFontIsRefusedAndNothingIsPushed) {
  std::string path = WriteScratch("not-a-font.pfa", "%!PS-Adobe-3.0\n1 2 3\n");
  EXPECT_EQ(in->RunFontProgram(path.c_str()), 0);
  EXPECT_EQ(in->RunFontProgram(ScratchPath("no-such-file.pfa").c_str()), 0);
  // Zero rather than two: the header is checked before the leading Bools are pushed.
  EXPECT_EQ(in->operandStack->Count(), 0);
  EXPECT_EQ(in->fontFile, nullptr);
}

TEST_F(InterpreterTest, TheFileIsTakenOffTheStacksBeforeItIsDestroyed) {
  // The file stays on the operand stack twice and in the user dictionary; emptying those (as
  // closing the font does) must not destroy it a second time.
  ASSERT_EQ(Run("currentfile dup /f currentfile def 1"), 1) << said;
  EXPECT_EQ(in->fontFile, nullptr);
  EXPECT_EQ(Operands(), T + " 1");
  EXPECT_EQ(in->userDict->Count(), 0);
  in->operandStack->Clear();
  in->userDict->Clear();
  in->fontDirectory->Clear();
  // A refused program closes its file the same way.
  EXPECT_EQ(Run("currentfile currentfile nosuch"), 0);
  // Only the two leading Bools remain; both copies of the file are gone although the program was
  // refused.
  EXPECT_EQ(in->operandStack->Count(), 2);
  in->operandStack->Clear();
}

TEST_F(InterpreterTest, AStaleFileObjectIsNoLongerReadByTheFileOperators) {
  // A file kept inside a dictionary survives its font; a later program cannot read through it.
  ASSERT_EQ(Run("/keep 1 dict def keep begin /f currentfile def end"), 1);
  // The dictionary kept in userdict still hands out the old file object. This program is itself
  // being read from a newly opened file, so the refusal concerns the stale object and not the lack
  // of an open file.
  EXPECT_EQ(Run("keep /f get 3 string readstring"), 0);
  EXPECT_EQ(Run("keep /f get eexec"), 0);
}

TEST_F(InterpreterTest, InitClosesTheReadingStateButKeepsTheStacks) {
  // The program ends inside an open procedure and an open hex string, and is accepted all the
  // same; the depths therefore stay at 1 until Init.
  ASSERT_EQ(Run("1 dict begin { 1 <41"), 1);
  EXPECT_EQ(in->procDepth, 1);
  EXPECT_EQ(in->hexDepth, 1);
  in->Init();
  EXPECT_EQ(in->procDepth, 0);
  EXPECT_EQ(in->hexDepth, 0);
  EXPECT_EQ(in->currentDict, nullptr);
  EXPECT_EQ(in->currentHexString, nullptr);
  // The two Bools and three objects from "{ 1 <41". The dictionary stack likewise keeps the begun
  // dictionary above the first two, even though none is current any more.
  EXPECT_EQ(in->operandStack->Count(), 5);
  EXPECT_EQ(in->dictStack->Count(), 3);
}

TEST_F(InterpreterTest, StoolPrintsBothStacksUnderTheirBanners) {
  in->processToken("7");
  testing::internal::CaptureStdout();
  in->stool();
  std::string text = testing::internal::GetCapturedStdout();
  std::string operands = std::string(27, '*') + "Operand stack" + std::string(29, '*') + "\n";
  std::string dicts = "\n" + std::string(26, '*') + "Dict" + std::string(38, '*') + "\n";
  // Searching backwards from position 0 can match only at the start, so this requires the operand
  // banner to come first.
  ASSERT_EQ(text.rfind(operands, 0), 0u) << text;
  size_t at = text.find(dicts);
  // Must stop the test here: at is the starting point of the searches below.
  ASSERT_NE(at, std::string::npos);
  EXPECT_NE(text.find("value     : 7"), std::string::npos);
  EXPECT_LT(text.find("value     : 7"), at);
  EXPECT_NE(text.find("systemdict", at), std::string::npos);
}

}  // namespace
