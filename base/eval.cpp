#include "base/eval.h"

#include <cctype>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>

#include "base/error.h"
#include "base/tools.h"

// Error reported when a text does not fit a working buffer or an expression has more
// operands than the evaluator holds.
constexpr int EvalErrorTooLong = 308;

int16_t MenuHorizontalFrameNumberButton = -1, MenuHorizontalTcodeButton = -1,
        MenuHorizontalFrameTcodeButton = -1, MenuHorizontalNameButton = -1,
        MenuHorizontalDebugButton = -1, MenuVerticalFrameNumberButton = -1,
        MenuVerticalTcodeButton = -1, MenuVerticalFrameTcodeButton = -1,
        MenuVerticalNameButton = -1, MenuVerticalDebugButton = -1, MenuSliderButton = -1,
        MenuFrameActiveColor = -1, MenuFrameInActiveColor = -1, MenuFrameLockedColor = -1,
        MenuFrameCenterY = -1, MenuTransitionColor = -1, MenuTransitionButton = -1,
        MenuTransitionOutHandleButton = -1, MenuTransitionInHandleButton = -1,
        MenuClipInPointColor = -1, MenuClipOutPointColor = -1;
int16_t HotKey_Softedit_ClipStart = -1, HotKey_Softedit_ClipEnd = -1,
        HotKey_Softedit_NextFrame = -1, HotKey_Softedit_PrevFrame = -1,
        HotKey_Softedit_NextTrx = -1, HotKey_Softedit_PrevTrx = -1,
        HotKey_Softedit_TrimAddFrameOut = -1, HotKey_Softedit_TrimDelFrameOut = -1,
        HotKey_Softedit_TrimAddFrameIn = -1, HotKey_Softedit_TrimDelFrameIn = -1,
        HotKey_Softedit_PlayFwd = -1, HotKey_Softedit_PlayBwd = -1, HotKey_Softedit_Stop = -1,
        HotKey_Softedit_PlayRepeat = -1, HotKey_Softedit_SlideFwdTrx = -1,
        HotKey_Softedit_SlideBwdTrx = -1, HotKey_Softedit_SlideFwdFrameOut = -1,
        HotKey_Softedit_SlideBwdFrameOut = -1, HotKey_Softedit_SlideFwdFrameIn = -1,
        HotKey_Softedit_SlideBwdFrameIn = -1;

EvalSystemVariable EvalSystemVariables[] = {
    {"HorizontalFrameNumberButton", &MenuHorizontalFrameNumberButton, 0},
    {"HorizontalTcodeButton", &MenuHorizontalTcodeButton, 0},
    {"HorizontalFrameTcodeButton", &MenuHorizontalFrameTcodeButton, 0},
    {"HorizontalNameButton", &MenuHorizontalNameButton, 0},
    {"HorizontalDebugButton", &MenuHorizontalDebugButton, 0},
    {"VerticalFrameNumberButton", &MenuVerticalFrameNumberButton, 0},
    {"VerticalTcodeButton", &MenuVerticalTcodeButton, 0},
    {"VerticalFrameTcodeButton", &MenuVerticalFrameTcodeButton, 0},
    {"VerticalNameButton", &MenuVerticalNameButton, 0},
    {"VerticalDebugButton", &MenuVerticalDebugButton, 0},
    {"SliderButton", &MenuSliderButton, 0},
    {"FrameActiveColor", &MenuFrameActiveColor, 0},
    {"FrameInActiveColor", &MenuFrameInActiveColor, 0},
    {"FrameLockedColor", &MenuFrameLockedColor, 0},
    {"FrameCenterY", &MenuFrameCenterY, 1},
    {"TransitionColor", &MenuTransitionColor, 0},
    {"TransitionButton", &MenuTransitionButton, 0},
    {"TransitionOutHandleButton", &MenuTransitionOutHandleButton, 0},
    {"TransitionInHandleButton", &MenuTransitionInHandleButton, 0},
    {"ClipInPointColor", &MenuClipInPointColor, 0},
    {"ClipOutPointColor", &MenuClipOutPointColor, 0},
    {"HotKey_Softedit_ClipStart", &HotKey_Softedit_ClipStart, 1},
    {"HotKey_Softedit_ClipEnd", &HotKey_Softedit_ClipEnd, 1},
    {"HotKey_Softedit_NextFrame", &HotKey_Softedit_NextFrame, 1},
    {"HotKey_Softedit_PrevFrame", &HotKey_Softedit_PrevFrame, 1},
    {"HotKey_Softedit_NextTrx", &HotKey_Softedit_NextTrx, 1},
    {"HotKey_Softedit_PrevTrx", &HotKey_Softedit_PrevTrx, 1},
    {"HotKey_Softedit_TrimAddFrameOut", &HotKey_Softedit_TrimAddFrameOut, 1},
    {"HotKey_Softedit_TrimDelFrameOut", &HotKey_Softedit_TrimDelFrameOut, 1},
    {"HotKey_Softedit_TrimAddFrameIn", &HotKey_Softedit_TrimAddFrameIn, 1},
    {"HotKey_Softedit_TrimDelFrameIn", &HotKey_Softedit_TrimDelFrameIn, 1},
    {"HotKey_Softedit_PlayFwd", &HotKey_Softedit_PlayFwd, 1},
    {"HotKey_Softedit_PlayBwd", &HotKey_Softedit_PlayBwd, 1},
    {"HotKey_Softedit_Stop", &HotKey_Softedit_Stop, 1},
    {"HotKey_Softedit_PlayRepeat", &HotKey_Softedit_PlayRepeat, 1},
    {"HotKey_Softedit_SlideFwdTrx", &HotKey_Softedit_SlideFwdTrx, 1},
    {"HotKey_Softedit_SlideBwdTrx", &HotKey_Softedit_SlideBwdTrx, 1},
    {"HotKey_Softedit_SlideFwdFrameOut", &HotKey_Softedit_SlideFwdFrameOut, 1},
    {"HotKey_Softedit_SlideBwdFrameOut", &HotKey_Softedit_SlideBwdFrameOut, 1},
    {"HotKey_Softedit_SlideFwdFrameIn", &HotKey_Softedit_SlideFwdFrameIn, 1},
    {"HotKey_Softedit_SlideBwdFrameIn", &HotKey_Softedit_SlideBwdFrameIn, 1},
    {nullptr, nullptr, 0},
};

char* EvalChar[EvalMaxArguments + 1];
float EvalFloat[EvalMaxArguments + 1];
char EvalNULLString[] = "";
EvalVariable EvalVariables[EvalMaxVariables];
int32_t TotalVariables = 0;

int32_t EvalToInt32(float v) {
  if (std::isnan(v)) return 0;
  if (v >= 2147483648.0f) return INT32_MAX;
  if (v <= -2147483648.0f) return INT32_MIN;
  return int32_t(v);
}

namespace {

// Degrees to radians, as the double the system has always used.
constexpr double DegreesToRadians = 0.01745329252222;

// The argument text of the current line, with a blank before every comma.
char ParameterBuffer[EvalBufferSize];

constexpr int MaxOperands = 256;


// Shifts with every count defined: bits shifted out are gone, so a count of 32 or more
// leaves 0 (left, or right of a positive value) or -1 (right of a negative value); a
// negative count shifts the other way.
int32_t shiftLeft(int32_t a, int32_t b);
int32_t shiftRight(int32_t a, int32_t b) {
  if (b < 0) return b == INT32_MIN ? 0 : shiftLeft(a, -b);
  if (b >= 32) return a < 0 ? -1 : 0;
  return a >> b;
}
int32_t shiftLeft(int32_t a, int32_t b) {
  if (b < 0) return b == INT32_MIN ? (a < 0 ? -1 : 0) : shiftRight(a, -b);
  if (b >= 32) return 0;
  return int32_t(uint32_t(a) << b);
}

enum Op {
  Not, Complement, Power, Times, Divide, IntDivide, Remainder, Plus, Minus, ShiftLeft,
  ShiftRight, Less, LessEqual, Greater, GreaterEqual, Equal, NotEqual, BitAnd, BitXor,
  BitOr, LogicalAnd, LogicalOr,
};

// The order of evaluation of each operator: every operator has a level of its own.
int levelOf(Op op) {
  static const int levels[] = {1, 2, 7, 8, 9, 10, 11, 12, 13, 14, 15,
                               16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26};
  return levels[op];
}

float apply(Op op, float a, float b) {
  switch (op) {
    case Not: return b == 0.0f ? 1.0f : 0.0f;
    case Complement: return float(~(EvalToInt32(b) & 0xffff));
    case Power: return powf(a, b);
    case Times: return a * b;
    case Divide: return b == 0.0f ? FLT_MAX : a / b;
    case IntDivide: return b == 0.0f ? FLT_MAX : truncf(a / b);
    case Remainder: return b == 0.0f ? FLT_MAX : fmodf(a, b);
    case Plus: return a + b;
    case Minus: return a - b;
    case ShiftLeft: return float(shiftLeft(EvalToInt32(a), EvalToInt32(b)));
    case ShiftRight: return float(shiftRight(EvalToInt32(a), EvalToInt32(b)));
    case Less: return a < b ? 1.0f : 0.0f;
    case LessEqual: return a <= b ? 1.0f : 0.0f;
    case Greater: return a > b ? 1.0f : 0.0f;
    case GreaterEqual: return a >= b ? 1.0f : 0.0f;
    case Equal: return a == b ? 1.0f : 0.0f;
    case NotEqual: return a != b ? 1.0f : 0.0f;
    case BitAnd: return float(EvalToInt32(a) & EvalToInt32(b));
    case BitXor: return float(EvalToInt32(a) ^ EvalToInt32(b));
    case BitOr: return float(EvalToInt32(a) | EvalToInt32(b));
    case LogicalAnd: return (a != 0.0f && b != 0.0f) ? 1.0f : 0.0f;
    case LogicalOr: return (a != 0.0f || b != 0.0f) ? 1.0f : 0.0f;
  }
  return 0.0f;
}

// The operator starting at p, its length in len; false when p holds none.
bool operatorAt(const char* p, Op* op, int* len) {
  *len = 1;
  switch (p[0]) {
    case '!': if (p[1] == '=') { *op = NotEqual; *len = 2; } else *op = Not; return true;
    case '~': *op = Complement; return true;
    case '^': *op = Power; return true;
    case '*': *op = Times; return true;
    case '/': *op = Divide; return true;
    case '\\': *op = IntDivide; return true;
    case '%': *op = Remainder; return true;
    case '+': *op = Plus; return true;
    case '-': *op = Minus; return true;
    case '<':
      if (p[1] == '<') { *op = ShiftLeft; *len = 2; }
      else if (p[1] == '=') { *op = LessEqual; *len = 2; }
      else *op = Less;
      return true;
    case '>':
      if (p[1] == '>') { *op = ShiftRight; *len = 2; }
      else if (p[1] == '=') { *op = GreaterEqual; *len = 2; }
      else *op = Greater;
      return true;
    case '=': *op = Equal; if (p[1] == '=') *len = 2; return true;
    case '&': if (p[1] == '&') { *op = LogicalAnd; *len = 2; } else *op = BitAnd; return true;
    case '#': *op = BitXor; return true;
    case '|': if (p[1] == '|') { *op = LogicalOr; *len = 2; } else *op = BitOr; return true;
    default: return false;
  }
}

float variableValue(const char* name) {
  for (const EvalSystemVariable* v = EvalSystemVariables; v->value; ++v)
    if (strcmp(v->name, name) == 0) return float(*v->value);
  for (int i = 0; i < TotalVariables; ++i)
    if (strcasecmp(EvalVariables[i].name, name) == 0) return EvalVariables[i].value;
  return 0.0f;
}

// A decimal number read from the start of the text as far as it goes: digits, a fraction,
// an exponent. Hexadecimal and the names of infinity are no numbers here, and a value beyond
// the float range is the largest float of its sign, as a division by 0 gives.
float decimalValue(const char* text) {
  const char* p = text;
  if (*p == '+' || *p == '-') ++p;
  const char* digits = p;
  while (isdigit(static_cast<unsigned char>(*p))) ++p;
  bool any = p > digits;
  if (*p == '.') {
    const char* fraction = ++p;
    while (isdigit(static_cast<unsigned char>(*p))) ++p;
    any = any || p > fraction;
  }
  if (!any) return 0.0f;
  if (*p == 'e' || *p == 'E') {
    const char* e = p + 1;
    if (*e == '+' || *e == '-') ++e;
    if (isdigit(static_cast<unsigned char>(*e))) {
      p = e;
      while (isdigit(static_cast<unsigned char>(*p))) ++p;
    }
  }
  char number[EvalBufferSize];
  size_t n = size_t(p - text);
  memcpy(number, text, n);
  number[n] = 0;
  double v = strtod(number, nullptr);
  if (v > FLT_MAX) return FLT_MAX;
  if (v < -FLT_MAX) return -FLT_MAX;
  return float(v);
}

// The value of one operand's text (between start and end, not terminated).
float operandValue(const char* start, const char* end) {
  char text[EvalBufferSize];
  size_t n = size_t(end - start);
  if (n >= sizeof text) Error(EvalErrorTooLong, start);
  memcpy(text, start, n);
  text[n] = 0;
  ToolsStripBlank(text);
  if (isalpha(static_cast<unsigned char>(text[0]))) return variableValue(text);
  if (text[0] == '\'') return float(static_cast<unsigned char>(text[1]));
  return decimalValue(text);
}

bool blankOnly(const char* start, const char* end) {
  for (const char* p = start; p < end; ++p)
    if (*p != ' ' && *p != '\t') return false;
  return true;
}

bool startsWithDigit(const char* start, const char* end) {
  while (start < end && (*start == ' ' || *start == '\t')) ++start;
  return start < end && isdigit(static_cast<unsigned char>(*start));
}

void copyBounded(char* dst, const char* src, size_t size) {
  size_t n = strlen(src);
  if (n >= size) Error(EvalErrorTooLong, src);
  memcpy(dst, src, n + 1);
}

struct Function {
  const char* name;
  double (*fn)(double);
};

double fnAbs(double x) { return fabs(x); }
double fnArccos(double x) { return acos(x) / DegreesToRadians; }
double fnArcsin(double x) { return asin(x) / DegreesToRadians; }
double fnArctan(double x) { return atan(x) / DegreesToRadians; }
double fnCos(double x) { return cos(x * DegreesToRadians); }
double fnSin(double x) { return sin(x * DegreesToRadians); }
double fnTan(double x) { return tan(x * DegreesToRadians); }
double fnCosh(double x) { return cosh(x * DegreesToRadians); }
double fnSinh(double x) { return sinh(x * DegreesToRadians); }
double fnTanh(double x) { return tanh(x * DegreesToRadians); }
double fnExp(double x) { return exp(x); }
double fnFix(double x) { return ceil(x); }
double fnInt(double x) { return floor(x); }
double fnLog(double x) { return log(x); }
double fnLog10(double x) { return log10(x); }
double fnSqrt(double x) { return sqrt(x); }
// A 15-bit generator value scaled to 0..1, as on the machine the files were made for.
double fnRand(double x) {
  if (x != 0.0) srand(unsigned(EvalToInt32(float(x))));
  return double(rand() & 0x7fff) / 32767.0;
}

const Function Functions[] = {
    {"ABS", fnAbs},     {"ARCCOS", fnArccos}, {"ARCSIN", fnArcsin}, {"ARCTAN", fnArctan},
    {"COS", fnCos},     {"SIN", fnSin},       {"TAN", fnTan},       {"COSH", fnCosh},
    {"SINH", fnSinh},   {"TANH", fnTanh},     {"EXP", fnExp},       {"FIX", fnFix},
    {"INT", fnInt},     {"LOG", fnLog},       {"LOG10", fnLog10},   {"SQRT", fnSqrt},
    {"RAND", fnRand},
};

// A parenthesis preceded by a single quote is a character constant.
bool hidden(const char* text, const char* p) { return p > text && p[-1] == '\''; }

}  // namespace

float EvalMath(const char* text) {
  if (!text || !*text) return 0.0f;
  float values[MaxOperands];
  Op ops[MaxOperands];
  int count = 0;  // operands so far; the operators number count - 1 when done
  auto push = [&](float v) {
    if (count == MaxOperands) Error(EvalErrorTooLong, text);
    values[count++] = v;
  };

  const char* start = text;
  const char* p = text;
  while (*p) {
    if (*p == '\'' && p[1]) {  // the character after a quote is the operand's
      p += 2;
      continue;
    }
    Op op;
    int len;
    if (!operatorAt(p, &op, &len)) {
      ++p;
      continue;
    }
    bool empty = blankOnly(start, p);
    if ((op == Plus || op == Minus) && !empty && startsWithDigit(start, p) &&
        strchr("EeDd", p[-1])) {
      ++p;  // the sign of an exponent
      continue;
    }
    if ((op == Plus || op == Minus) && empty) {
      push(op == Plus ? 1.0f : -1.0f);
      ops[count - 1] = Times;
    } else {
      push(operandValue(start, p));
      ops[count - 1] = op;
    }
    p += len;
    start = p;
  }
  push(operandValue(start, p));

  for (int level = 1; level <= 26; ++level) {
    for (int i = 0; i < count - 1;) {
      if (levelOf(ops[i]) != level) {
        ++i;
        continue;
      }
      values[i] = apply(ops[i], values[i], values[i + 1]);
      for (int j = i + 1; j < count - 1; ++j) {
        values[j] = values[j + 1];
        ops[j - 1] = ops[j];
      }
      --count;
    }
  }
  return values[0];
}

float EvalString(const char* text) {
  if (!text || !*text) return 0.0f;
  char work[EvalBufferSize];
  copyBounded(work, text, sizeof work);
  for (;;) {
    char* open = nullptr;
    char* close = nullptr;
    for (char* p = work; *p; ++p) {
      if (hidden(work, p)) continue;
      if (*p == '(') open = p;
      if (*p == ')') {
        close = p;
        break;
      }
    }
    if (close && !open) Error(304);
    if (!open) return EvalMath(work);
    if (!close) Error(304);

    *close = 0;
    double value = EvalMath(open + 1);
    char* name = open;
    while (name > work && isalnum(static_cast<unsigned char>(name[-1]))) --name;
    if (name < open) {
      size_t n = size_t(open - name);
      const Function* found = nullptr;
      for (const Function& f : Functions)
        if (strlen(f.name) == n && strncasecmp(f.name, name, n) == 0) found = &f;
      if (!found) Error(305);
      value = found->fn(value);
    }

    // The value goes back into the text as a number the next pass reads: past the float
    // range it is the largest float of its sign, as a typed number reads, and a NaN is 0, as
    // an integer takes it; "inf" or "nan" would be read as a variable's name.
    if (std::isnan(value)) value = 0.0;
    else if (value > FLT_MAX) value = FLT_MAX;
    else if (value < -FLT_MAX) value = -FLT_MAX;
    char number[32];
    snprintf(number, sizeof number, "%.7g", double(float(value)));
    size_t head = size_t(name - work);
    size_t numberLength = strlen(number);
    size_t tail = strlen(close + 1);
    if (head + numberLength + tail >= sizeof work) Error(EvalErrorTooLong, text);
    memmove(work + head + numberLength, close + 1, tail + 1);
    memcpy(work + head, number, numberLength);
  }
}

void EvalParameters(const char* text, int count) {
  if (count > EvalMaxArguments) Error(302, text);
  size_t out = 0;
  for (const char* p = text; *p; ++p) {
    if (out + (*p == ',' ? 2 : 1) >= sizeof ParameterBuffer) Error(EvalErrorTooLong, text);
    if (*p == ',') ParameterBuffer[out++] = ' ';
    ParameterBuffer[out++] = *p;
  }
  ParameterBuffer[out] = 0;

  int i = 1;
  char* piece = ParameterBuffer;
  for (;; ++i) {
    char* comma = strchr(piece, ',');
    if (comma) *comma = 0;
    if (i > count && i > EvalMaxArguments) Error(301);
    ToolsStripBlank(piece);
    if (piece[0] == '"') {
      ++piece;
      ToolsStripBlank(piece);
      size_t n = strlen(piece);
      if (n > 0 && piece[n - 1] == '"') piece[n - 1] = 0;
      EvalChar[i] = piece;
    } else {
      EvalChar[i] = piece;
      EvalFloat[i] = EvalString(piece);
    }
    if (i > count) Error(301);
    if (!comma) break;
    piece = comma + 1;
  }
  for (++i; i <= count; ++i) {
    EvalChar[i] = EvalNULLString;
    EvalFloat[i] = 0.0f;
  }
}

void EvalAssign(const char* line) {
  if (!strchr(line, '=')) Error(306, line);
  char copy[EvalBufferSize];
  copyBounded(copy, line, sizeof copy);
  *strchr(copy, '=') = ',';
  EvalParameters(copy, 2);
  char* name = EvalChar[1];
  float value = EvalFloat[2];
  ToolsStrlower(name);

  for (EvalSystemVariable* v = EvalSystemVariables; v->value; ++v) {
    if (strcasecmp(v->name, name) == 0) {
      *v->value = int16_t(EvalToInt32(value));
      return;
    }
  }
  for (int i = 0; i < TotalVariables; ++i) {
    if (strcasecmp(EvalVariables[i].name, name) == 0) {
      EvalVariables[i].value = value;
      return;
    }
  }
  if (TotalVariables == EvalMaxVariables) Error(300, line);
  char* owned = strdup(name);
  if (!owned) ErrorUnix("%s", line);
  EvalVariables[TotalVariables].name = owned;
  EvalVariables[TotalVariables].value = value;
  ++TotalVariables;
}

void EvalCheckAssign() {
  for (const EvalSystemVariable* v = EvalSystemVariables; v->value; ++v)
    if (*v->value == -1) ErrorFatal(303, v->name);
}

void EvalReset() {
  for (int i = 0; i < TotalVariables; ++i) {
    free(EvalVariables[i].name);
    EvalVariables[i] = {nullptr, 0.0f};
  }
  TotalVariables = 0;
  for (EvalSystemVariable* v = EvalSystemVariables; v->value; ++v) *v->value = -1;
}
