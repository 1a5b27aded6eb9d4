#include "base/eval.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <functional>
#include <string>

#include "base/error.h"

namespace {

class Eval : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { ErrorRead(ZELKO_SOURCE_PATH("/home/bin/res/error.res")); }
  void SetUp() override { EvalReset(); }
  void TearDown() override { EvalReset(); }

  // The error number a call reports, or -1 when it returns.
  static int errorOf(const std::function<void()>& call) {
    try {
      call();
    } catch (const ErrorUnwind& e) {
      return e.number;
    }
    return -1;
  }
};

struct ValueCase {
  const char* expression;
  float expected;
};

TEST_F(Eval, ExpressionValues) {
  const ValueCase cases[] = {
      // One level per operator: "+" before "-", "*" before "/", left to right within one.
      {"10-2+3", 5},
      {"1-1+1", -1},
      {"6-2-1", 3},
      {"8/2*2", 2},
      {"2+3*4", 14},
      {"2+3<<1", 10},
      {"3<4=1", 1},
      // Signs are -1 or 1 times the operand; the power binds before them.
      {"-3", -3},
      {"2^-3", 1.5f},
      {"3*-2", -6},
      {"10--3", 13},
      {"2^3", 8},
      {"1e-3*2", 0.002f},
      {"1E+2", 100},
      // Numbers are decimal: no hexadecimal, and no infinity from a huge exponent.
      {"0x10", 0},
      {"0x1p4+1", 1},
      {".5", 0.5f},
      {"2.5e", 2.5f},
      {"1e999", FLT_MAX},
      {"-1e999", -FLT_MAX},
      {"1e39", FLT_MAX},
      {"  3  +  4 ", 7},
      {"3+", 3},
      {"", 0},
      // Unary operators discard the operand in front of them.
      {"!0", 1},
      {"!5", 0},
      {"1+!0", 2},
      {"~0", -1},
      {"~1", -2},
      {"~65536", -1},
      // Division family, with 0 giving the largest float.
      {"7\\2", 3},
      {"-7\\2", -3},
      {"7%3", 1},
      {"1/0", FLT_MAX},
      {"5\\0", FLT_MAX},
      {"5%0", FLT_MAX},
      // Shifts, defined for every count.
      {"1<<4", 16},
      {"1<<31", -2147483648.0f},
      {"1<<32", 0},
      {"1<<40", 0},
      {"-8>>1", -4},
      {"-8>>40", -1},
      {"8>>32", 0},
      {"4<<-1", 2},
      // Comparisons, bits and logic.
      {"2<3", 1},
      {"3<=3", 1},
      {"2>3", 0},
      {"3>=4", 0},
      {"2=2", 1},
      {"2==2", 1},
      {"2!=2", 0},
      {"12&10", 8},
      {"12#10", 6},
      {"12|10", 14},
      {"1&&0", 0},
      {"0||3", 1},
      // Character constants, parenthesis included.
      {"'A", 65},
      {"'A+1", 66},
      {"'(", 40},
      // Parentheses and functions, angles in degrees.
      {"2*(3+4)", 14},
      {"2*(3+(4-1))", 12},
      {"((2))", 2},
      {"COS(60)", 0.5f},
      {"cos(60)", 0.5f},
      {"SIN(30)", 0.5f},
      {"TAN(45)", 1},
      {"ARCTAN(1)", 45},
      {"ARCCOS(0.5)", 60},
      {"ARCSIN(0.5)", 30},
      // The hyperbolic functions take their argument in degrees too: 57.29578 is 1 radian.
      {"SINH(57.29578)", 1.1752012f},
      {"COSH(57.29578)", 1.5430806f},
      {"TANH(57.29578)", 0.7615942f},
      {"INT(-1.5)", -2},
      {"FIX(1.2)", 2},
      {"FIX(-1.5)", -1},
      {"ABS(0-3)+SQRT(16)", 7},
      {"LOG10(1000)", 3},
      {"EXP(0)+LOG(1)", 1},
      {"10-(0-3)", 13},
      // A parenthesised value past the float range is the largest float of its sign.
      {"(1e38*10)", FLT_MAX},
      {"(0-1e38*10)", -FLT_MAX},
      {"EXP(100)", FLT_MAX},
      {"(1e38*10)/2", FLT_MAX / 2},
  };
  for (const ValueCase& c : cases) {
    float got = EvalString(c.expression);
    EXPECT_NEAR(got, c.expected, 1e-5f * (1.0f + std::abs(c.expected))) << c.expression;
  }
}

// Each case puts an operator before one of the next level up; evaluating the two left
// to right, or the higher level first, gives another value.
TEST_F(Eval, EveryLevelBeforeTheNext) {
  const ValueCase cases[] = {
      {"!~0", -1},      // 1 before 2: "!" takes the empty operand before "~"
      {"~0^2", 1},      // 2 before 7
      {"2*3^2", 18},    // 7 before 8
      {"7\\2/2", 7},    // 9 before 10
      {"9%5\\2", 1},    // 10 before 11
      {"1+7%4", 4},     // 11 before 12
      {"1<<3-1", 4},    // 13 before 14
      {"16>>2<<1", 1},  // 14 before 15
      {"1<8>>2", 1},    // 15 before 16
      {"3<=2<1", 0},    // 16 before 17
      {"0>1<=2", 0},    // 17 before 18
      {"0>=1>2", 1},    // 18 before 19
      {"0=1>=2", 1},    // 19 before 20
      {"1!=1=2", 1},    // 20 before 21
      {"2&3!=0", 0},    // 21 before 22
      {"1#3&2", 3},     // 22 before 23
      {"1|1#1", 1},     // 23 before 24
      {"0&&1|1", 0},    // 24 before 25
      {"1||0&&0", 1},   // 25 before 26
  };
  for (const ValueCase& c : cases) EXPECT_EQ(EvalMath(c.expression), c.expected) << c.expression;
}

TEST_F(Eval, RandIsSeededAndInRange) {
  float a = EvalString("RAND(7)");
  float b = EvalString("RAND(7)");
  EXPECT_EQ(a, b);
  for (int i = 0; i < 50; ++i) {
    float v = EvalString("RAND(0)");
    EXPECT_GE(v, 0.0f);
    EXPECT_LE(v, 1.0f);
  }
}

TEST_F(Eval, Errors) {
  struct Case {
    const char* what;
    std::function<void()> call;
    int expected;
  };
  std::string tooLong(1100, '1');
  std::string manyOperands;
  for (int i = 0; i < 300; ++i) manyOperands += "1+";
  manyOperands += "1";
  std::string fullList = "1";
  for (int i = 2; i <= EvalMaxArguments; ++i) fullList += ",1";
  std::string overList = fullList + ",1";
  const Case cases[] = {
      {"200 arguments for 200", [&] { EvalParameters(fullList.c_str(), 200); }, -1},
      {"201 arguments for 200", [&] { EvalParameters(overList.c_str(), 200); }, 301},
      {"open without close", [] { EvalString("(1+2"); }, 304},
      {"close without open", [] { EvalString("1+2)"); }, 304},
      {"unknown function", [] { EvalString("FOO(1)"); }, 305},
      {"digits before a parenthesis", [] { EvalString("2(3)"); }, 305},
      {"count above 200", [] { EvalParameters("1", 201); }, 302},
      {"more arguments than allowed", [] { EvalParameters("1,2,3", 2); }, 301},
      {"assignment without =", [] { EvalAssign("width 3"); }, 306},
      {"expression over the buffer", [&] { EvalString(tooLong.c_str()); }, 308},
      {"arguments over the buffer", [&] { EvalParameters(tooLong.c_str(), 1); }, 308},
      {"too many operands", [&] { EvalMath(manyOperands.c_str()); }, 308},
      {"operand over the buffer", [&] { EvalMath(tooLong.c_str()); }, 308},
  };
  for (const Case& c : cases) EXPECT_EQ(errorOf(c.call), c.expected) << c.what;

  EXPECT_EQ(errorOf([] { EvalAssign("noequals"); }), 306);
  EXPECT_STREQ(ERROR_Buffer, "EVAL : Assignment without = : noequals");
}

TEST_F(Eval, ParametersSplitAtEveryComma) {
  EvalParameters(" a, 2*3 ,, \"quoted text\" ", 5);
  EXPECT_STREQ(EvalChar[1], "a");
  EXPECT_STREQ(EvalChar[2], "2*3");
  EXPECT_EQ(EvalFloat[2], 6);
  EXPECT_STREQ(EvalChar[3], "");
  EXPECT_EQ(EvalFloat[3], 0);
  EXPECT_STREQ(EvalChar[4], "quoted text");
  EXPECT_STREQ(EvalChar[5], "");
  EXPECT_EQ(EvalChar[5], EvalNULLString);
  EXPECT_EQ(EvalFloat[5], 0);

  // Quotes do not protect commas; a quoted argument keeps the previous value.
  EvalFloat[1] = 42;
  EvalParameters("\"a,b\"", 3);
  EXPECT_STREQ(EvalChar[1], "a");
  EXPECT_EQ(EvalFloat[1], 42);
  EXPECT_STREQ(EvalChar[2], "b\"");
  EXPECT_STREQ(EvalChar[3], "");

  // A keyword followed directly by a comma: an empty first argument.
  EvalParameters(",path", 2);
  EXPECT_STREQ(EvalChar[1], "");
  EXPECT_STREQ(EvalChar[2], "path");
}

TEST_F(Eval, AssignmentsAndVariables) {
  EvalAssign("Width = 3*4");
  EXPECT_EQ(TotalVariables, 1);
  EXPECT_STREQ(EvalVariables[0].name, "width");
  EXPECT_EQ(EvalString("WIDTH+1"), 13);
  EvalAssign("width=1");
  EXPECT_EQ(TotalVariables, 1);
  EXPECT_EQ(EvalString("width"), 1);
  EXPECT_EQ(EvalString("unknown"), 0);

  // System variables: exact case in expressions, any case in assignments, truncated.
  EvalAssign("FrameCenterY = 12.7");
  EXPECT_EQ(MenuFrameCenterY, 12);
  EvalAssign("framecentery = -3.9");
  EXPECT_EQ(MenuFrameCenterY, -3);
  EXPECT_EQ(EvalString("FrameCenterY"), -3);
  EXPECT_EQ(EvalString("framecentery"), 0);
  EXPECT_EQ(TotalVariables, 1);
  EvalAssign("HotKey_Softedit_Stop = 'S");
  EXPECT_EQ(HotKey_Softedit_Stop, 83);

  // A parenthesised value that is too large or not a number is no variable's name.
  EvalAssign("inf = 5");
  EvalAssign("nan = 7");
  EXPECT_NEAR(EvalString("(1e38*10)"), FLT_MAX, FLT_MAX * 1e-5f);
  EXPECT_EQ(EvalString("SQRT(0-1)"), 0);
}

TEST_F(Eval, VariableTableIsBounded) {
  char line[32];
  for (int i = 0; i < EvalMaxVariables; ++i) {
    snprintf(line, sizeof line, "v%d = %d", i, i);
    EvalAssign(line);
  }
  EXPECT_EQ(TotalVariables, 400);
  EXPECT_EQ(EvalString("V399"), 399);
  EvalAssign("v5 = 1");  // an existing one still takes a value
  EXPECT_EQ(EvalString("v5"), 1);
  EXPECT_EQ(errorOf([] { EvalAssign("extra = 1"); }), 300);
  EXPECT_STREQ(ERROR_Buffer, "EVAL : Too many variables : extra = 1");
}

TEST_F(Eval, CheckAssignNamesTheFirstUnsetVariable) {
  int count = 0;
  for (const EvalSystemVariable* v = EvalSystemVariables; v->value; ++v) ++count;
  EXPECT_EQ(count, 41);
  try {
    EvalCheckAssign();
    FAIL() << "no error";
  } catch (const ErrorUnwind& e) {
    EXPECT_EQ(e.number, 303);
    EXPECT_TRUE(e.fatal);
    EXPECT_STREQ(ERROR_Buffer, "EVAL : Variable HorizontalFrameNumberButton never set");
  }
  ERROR_FatalFlag = 0;
  for (EvalSystemVariable* v = EvalSystemVariables; v->value; ++v) *v->value = 0;
  EXPECT_EQ(errorOf([] { EvalCheckAssign(); }), -1);
}

}  // namespace
