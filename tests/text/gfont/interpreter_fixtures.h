// Fixtures of the font interpreter's tests: an interpreter per test, tiny font programs run
// from scratch files, and the stacks written out as text.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "tests/text/gfont/type1_fixtures.h"
#include "text/gfont/type1/adobeobject.h"
#include "text/gfont/type1/allocpool.h"
#include "text/gfont/type1/interpreter.h"
#include "text/gfont/type1/operators.h"

// An object as text: 3 (Int), 1.5 and 2000.0 (Real), true, /name, (string) with bytes
// outside the printable range as \ooo, a StringToken bare, {…} and […] with their elements,
// mark, file, --name-- for an operator, null for an empty entry, a dictionary entry as its
// value. The interpreter's own
// dictionaries are written by name, others as <<key=value …>>.
inline std::string Describe(FontInterpreter* in, BasicAdobeObject* o, int depth = 0) {
  if (!o) return "null";
  if (depth > 4) return "...";
  auto elements = [&](const BasicStack& s, const char* open, const char* close) {
    std::string text = open;
    for (int32_t i = 0; i < s.Count(); ++i) {
      if (i) text += " ";
      text += Describe(in, s[i], depth + 1);
    }
    return text + close;
  };
  char number[64];
  switch (o->getType()) {
    case IntType:
      return std::to_string(o->getIValue());
    case RealType: {
      std::snprintf(number, sizeof number, "%g", static_cast<double>(*static_cast<float*>(o->getValue())));
      std::string text = number;
      if (text.find_first_of(".en") == std::string::npos) text += ".0";
      return text;
    }
    case BoolType:
      return *static_cast<int32_t*>(o->getValue()) ? "true" : "false";
    case NameType:
      return std::string("/") + static_cast<const char*>(o->getValue());
    case StringType: {
      AString* s = static_cast<AString*>(o);
      std::string text = "(";
      for (int32_t i = 0; i < s->Length(); ++i) {
        unsigned char c = static_cast<unsigned char>(s->Text()[i]);
        if (c >= 32 && c < 127) {
          text += static_cast<char>(c);
        } else {
          std::snprintf(number, sizeof number, "\\%03o", c);
          text += number;
        }
      }
      return text + ")";
    }
    case StringTokenType:
      return o->getName();
    case ProcedureType:
      return elements(*static_cast<Procedure*>(o), "{", "}");
    case ArrayType:
      return elements(*static_cast<Array*>(o), "[", "]");
    case MarkType:
      return "mark";
    case FileType:
      return "file";
    case OperatorType:
      return std::string("--") + o->getName() + "--";
    case KeyValueType:
      return Describe(in, static_cast<KeyValue*>(o)->Value(), depth);
    case DictionaryType: {
      if (in && (o == in->systemDict || o == in->userDict || o == in->fontDirectory))
        return o->getName();
      Dictionary* d = static_cast<Dictionary*>(o);
      std::string text = "<<";
      for (int32_t i = 0; i < d->Count(); ++i) {
        if (i) text += " ";
        text += std::string((*d)[i] ? (*d)[i]->getName() : "?") + "=" + Describe(in, (*d)[i], depth + 1);
      }
      return text + ">>";
    }
    default:
      return "?";
  }
}

inline std::string DescribeStack(FontInterpreter* in, const BasicStack& stack) {
  std::string text;
  for (int32_t i = 0; i < stack.Count(); ++i) {
    if (i) text += " ";
    text += Describe(in, stack[i]);
  }
  return text;
}

class InterpreterTest : public testing::Test {
 protected:
  void SetUp() override {
    in = FontInterpreter::Create();
    ASSERT_NE(in, nullptr);
  }
  void TearDown() override {
    delete in;
    EXPECT_EQ(allocPool, nullptr);
  }

  // Runs a font program of the test header and the text; its printed lines go to said.
  int Run(const std::string& program) {
    static int serial = 0;
    const testing::TestInfo* test = testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string("program-") + test->test_suite_name() + "-" + std::to_string(++serial) + ".pfa";
    for (char& c : name) {
      if (c == '/') c = '_';
    }
    std::string path = WriteScratch(name, TestHeader + program + "\n");
    testing::internal::CaptureStdout();
    int result = in->RunFontProgram(path.c_str());
    said = testing::internal::GetCapturedStdout();
    return result;
  }

  // Takes everything off the operand stack without destroying it.
  void Empty() {
    while (in->operandStack->Count() > 0) in->operandStack->Pop();
  }

  std::string Operands() { return DescribeStack(in, *in->operandStack); }
  std::string Dicts() { return DescribeStack(in, *in->dictStack); }

  FontInterpreter* in = nullptr;
  std::string said;
};
