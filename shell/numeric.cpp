#include "shell/numeric.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/irisgl/gl.h"
#include "platform/process/process.h"
#include "base/eval.h"
#include "base/neighbours.h"
#include "shell/menu_dispatch.h"
#include "shell/menu_draw.h"
#include "shell/pointer.h"

void* NumericAddress = nullptr;
NumericRecord* NumericRecordAddress = nullptr;
int16_t NumericType = 0;
float NumericMin = 0, NumericMax = 0, NumericIncrement = 0, NumericValue = 0;
char NumericString[NumericStringSize + 1] = "";
int16_t NumericStringPointer = 0;
int32_t NumericFlag = 0;
int32_t* NumericStatus = nullptr;
void (*NumericCheck)(int32_t) = nullptr;
int32_t NumericActive = 0;
int32_t NegVar = 0;

NumericRecord *NumericHours = nullptr, *NumericMinutes = nullptr, *NumericSeconds = nullptr,
              *NumericFrames = nullptr;
FrameCodeModes* NumericFCM = nullptr;
char NumericTcString[9] = "";
int16_t NumericTcStringPointer = 0;
int16_t NumericTcEntryMode = 0;
int32_t NumericTcAccumulator = 0;
int32_t NumericTcValueOnEntry = 0;
int16_t NumericTcOp = 0;
int16_t NumericTcEndInput = 1;
const char* const NumericTcOpSuffix[5] = {".", " +", " -", " *", " /"};

void (*NumericInputFunction)(int16_t) = nullptr;
void (*NumericEnterFunction)() = nullptr;
void (*NumericEventFunction)(int16_t) = nullptr;

EntryWidgetInput EntryInput = {PointerRead, ringbell, [](int32_t ticks) { sginap(ticks); }};

namespace {

int32_t NumericDummy = 0;

// The mode of the open timecode; an unset mode follows the video standard.
FrameCodeModes tcMode() {
  FrameCodeModes m = NumericFCM ? *NumericFCM : FCM_DEFAULT;
  if (m == FCM_DEFAULT) m = NeighbourVideoStandard() == 1 ? FCM_30 : FCM_25;
  return m;
}
const char* zeroTc() { return tcMode() == FCM_30_DROP ? "00;00;00;00" : "00:00:00:00"; }

void check(int32_t reason) {
  if (NumericCheck) NumericCheck(reason);
}

void redrawText() { MenuUpdate(NumericString, 1); }
void redrawField() {
  if (NumericType == NUMERIC_TIMECODE) {
    MenuUpdate(NumericHours, 1);
    MenuUpdate(NumericMinutes, 1);
    MenuUpdate(NumericSeconds, 1);
    MenuUpdate(NumericFrames, 1);
  } else {
    MenuUpdate(NumericAddress, 1);
  }
}

void setText(const char* text) {
  snprintf(NumericString, sizeof NumericString, "%s", text);
  NumericStringPointer = int16_t(strlen(NumericString));
}
void setTextValue(float v) {
  char text[64];
  snprintf(text, sizeof text, "%g", v);
  setText(text);
}

float clamp(float v) { return v < NumericMin ? NumericMin : v > NumericMax ? NumericMax : v; }

// The record whose bounds the open field takes: a row may bind a plain value and name its
// bounds in a record of their own.
NumericRecord* NumericBounds = nullptr;

// An integer value held to the field's own limits. Worked in double: as a float, a limit near
// 2^31 rounds past what the field holds (2147483647 becomes 2147483648).
int32_t withinLimits(double v) {
  const NumericRecord* bounds = NumericBounds ? NumericBounds : NumericRecordAddress;
  return int32_t(std::max(double(bounds->Min), std::min(v, double(bounds->Max))));
}

// Stores the value into the field by its type and redraws it. An overflow to infinity is
// clamped like any value past the bounds; a value that is not a number (an expression such as
// inf x 0) passes no bound: it is refused, and the field keeps its own.
void store(float v) {
  if (std::isnan(v)) {
    EntryInput.bell();
    MenuUpdate(NumericAddress, 1);
    return;
  }
  NumericValue = clamp(v);
  if (!NumericRecordAddress) return;
  if (NumericType == NUMERIC_FLOAT) {
    NumericRecordAddress->FloatValue = NumericValue;
  } else {
    NumericRecordAddress->Value = withinLimits(NumericValue);
  }
  MenuUpdate(NumericAddress, 1);
}

// Steps an integer or timecode field from its own value rather than the keypad's float copy,
// which past 2^24 no longer holds the units a step adds. A step that is not a number is
// refused like a typed one.
void stepInteger(double amount) {
  const double v = double(NumericRecordAddress->Value) + amount;
  if (std::isnan(v)) {
    EntryInput.bell();
  } else {
    NumericRecordAddress->Value = withinLimits(v);
    if (NumericType != NUMERIC_TIMECODE) NumericValue = float(NumericRecordAddress->Value);
  }
  MenuUpdate(NumericAddress, 1);
}

float fieldValue() {
  if (!NumericRecordAddress) return 0;
  return NumericType == NUMERIC_FLOAT ? NumericRecordAddress->FloatValue
                                      : float(NumericRecordAddress->Value);
}

// The loops that wait on the pen (this one, repeatStep's and the drag of NumericInit) read no
// queue, and a replay script moves on only while the program waits for input: a pass that
// found the pen down ends with PointerIdle, which under a script takes in its next change and
// does nothing without one.
void swallowPresses() {
  while (EntryInput.read()) {
    EntryInput.nap(1);
    PointerIdle();
  }
}

// A calculator count of NumericTcCountLimit or more rings and starts again from 0.
int64_t withinCountLimit(int64_t count) {
  if (count < NumericTcCountLimit) return count;
  EntryInput.bell();
  return 0;
}

// A frame count spelled in the entry: digits of the zero timecode plus the count, or "%d".
void showCount(int64_t count) {
  if (NumericTcEntryMode == 0) {
    char text[TimecodeTextSize];
    snprintf(text, sizeof text, "%s", zeroTc());
    TCstringAddLength(text, long(count), tcMode());
    FixNumericTcString(text);
  } else {
    count = withinCountLimit(count);
    if (count) snprintf(NumericTcString, sizeof NumericTcString, "%d", int32_t(count));
    else NumericTcString[0] = 0;
    NumericTcStringPointer = int16_t(strlen(NumericTcString));
  }
}

void tcDigit(char digit) {
  NumericFlag = 1;
  if (NumericTcEndInput) {
    NumericTcString[0] = 0;
    NumericTcStringPointer = 0;
    NumericTcEndInput = 0;
  }
  if (digit == '0' && NumericTcEntryMode == 1 && NumericTcStringPointer == 0) return;
  if (NumericTcStringPointer < 8) {
    NumericTcString[NumericTcStringPointer++] = digit;
    NumericTcString[NumericTcStringPointer] = 0;
  } else {
    EntryInput.bell();
  }
}

void tcSwitchMode() {
  if (NumericTcEntryMode == 0) {
    char padded[TimecodeTextSize];
    PackNumericTcString(padded);
    int64_t count = TCstringGetLength(zeroTc(), padded, tcMode());
    NumericTcEntryMode = 1;
    showCount(count);
  } else {
    const int64_t count = atol(NumericTcString);
    char text[TimecodeTextSize];
    TCframesString(long(count), tcMode(), text);
    NumericTcEntryMode = 0;
    FixNumericTcString(text);
  }
}

// Writes a frame count into the four components of the open timecode.
void storeTimecodeCount(int32_t count) {
  char text[TimecodeTextSize];
  TCframesString(count, tcMode(), text);
  int h, m, s, f;
  TCStringToInts(text, &h, &m, &s, &f);
  if (NumericHours) NumericHours->Value = h;
  if (NumericMinutes) NumericMinutes->Value = m;
  if (NumericSeconds) NumericSeconds->Value = s;
  if (NumericFrames) NumericFrames->Value = f;
  redrawField();
}

void stepTimecode(int sign) {
  if (!NumericTcEndInput) EvaluateTcOp(0);
  int64_t v = int64_t(NumericTcValueOnEntry) + sign * int64_t(NumericTcAccumulator);
  if (v < 0) {
    EntryInput.bell();
    v = 0;
  }
  NumericTcValueOnEntry = int32_t(withinCountLimit(v));
  storeTimecodeCount(NumericTcValueOnEntry);
}

void step(int sign) {
  if (!NumericAddress) return;
  // The step has stored its result: a Return after it only closes the entry.
  NumericFlag = 0;
  if (NumericType == NUMERIC_TIMECODE) {
    stepTimecode(sign);
  } else {
    float amount = EvalString(NumericString);
    setTextValue(amount);
    NumericStringPointer = 0;
    if (amount == 0) amount = NumericIncrement;
    if (NumericType == NUMERIC_FLOAT) store(fieldValue() + sign * amount);
    else stepInteger(double(sign) * amount);
  }
  check(sign > 0 ? NUMERIC_ADDED : NUMERIC_SUBTRACTED);
  redrawText();
}

// One step at once, then after 25 ticks one every 5 while the pen stays down.
void repeatStep(int sign) {
  step(sign);
  for (int ticks = 1; EntryInput.read(); ticks++) {
    EntryInput.nap(1);
    if (ticks >= 25 && (ticks - 25) % 5 == 0) step(sign);
    PointerIdle();
  }
}

// The limited typed components of the timecode and their carries into the next.
void storeTimecodeText() {
  unsigned char h, m, s, f;
  TCstringTCuchar(NumericString, &h, &m, &s, &f);
  int32_t hh = h, mm = m, ss = s, ff = f;
  auto carry = [](int32_t& low, int32_t& high, const NumericRecord* bound) {
    if (bound && low > bound->Max) {
      low -= bound->Max + 1;
      high++;
    }
  };
  carry(ff, ss, NumericFrames);
  carry(ss, mm, NumericSeconds);
  carry(mm, hh, NumericMinutes);
  if (hh >= 24) {
    hh = 23;
    EntryInput.bell();
  }
  if (NumericHours) NumericHours->Value = hh;
  if (NumericMinutes) NumericMinutes->Value = mm;
  if (NumericSeconds) NumericSeconds->Value = ss;
  if (NumericFrames) NumericFrames->Value = ff;
  redrawField();
}

}  // namespace

MenuFunctionRecord NumericMenuFunctions[] = {
    {"NumericEnter", MENU_INT, 0x200, NumericString, NumericMenuEnter, nullptr, 0, NumericDisplay,
     MenuPickRect, nullptr},
    {"NumericEvaluate", MENU_INT, 0x20a, &NumericDummy, NumericEvaluate, nullptr, 0, nullptr,
     MenuPickRect, nullptr},
    {"Numeric", MENU_INT, 0x20a, &NumericDummy, NumericMenuInput, nullptr, 0, nullptr, MenuPickRect,
     nullptr},
    {"NumericAdd", MENU_INT, 0x20a, &NumericDummy, NumericAdd, nullptr, 0, nullptr, MenuPickRect,
     nullptr},
    {"NumericSubtract", MENU_INT, 0x20a, &NumericDummy, NumericSubtract, nullptr, 0, nullptr,
     MenuPickRect, nullptr},
    {"NumericNegate", MENU_INT, 0x208, &NegVar, NumericNegate, nullptr, 0, NegDrawTitle,
     MenuPickRect, nullptr},
    {"NumericClear", MENU_INT, 0x20a, &NumericDummy, NumericClear, nullptr, 0, nullptr,
     MenuPickRect, nullptr},
    {"NumericActive", MENU_TOGGLE, 0, &NumericActive, nullptr, nullptr, 1, nullptr, nullptr,
     nullptr},
    MENU_TABLE_END,
};

void SetNumericFunctions(void (*input)(int16_t), void (*enter)(), void (*event)(int16_t)) {
  NumericInputFunction = input;
  NumericEnterFunction = enter;
  NumericEventFunction = event;
}

void ClearNumericFunctions() {
  SetNumericFunctions(nullptr, nullptr, nullptr);
  NumericAddress = nullptr;
  NumericRecordAddress = nullptr;
  NumericBounds = nullptr;
  NumericActive = 0;
  NumericCheck = nullptr;
}

void NumericInit(void* data, uint32_t kind, int32_t* status, void (*checkFn)(int32_t),
                 void* record, int32_t keep) {
  if (!data) return;
  if (keep) ColorPickerEnd();
  NumericString[0] = 0;
  NumericStringPointer = 0;
  NumericTcString[0] = 0;
  NumericTcStringPointer = 0;
  NumericType = int16_t(kind);
  NumericStatus = status;
  NumericCheck = checkFn;
  NumericAddress = data;
  check(NUMERIC_OPENED);
  if (status) *status = 1;
  NumericActive = 1;
  NumericRecordAddress = static_cast<NumericRecord*>(record ? record : data);
  // Bounds and step come from the record; the value is the bound data's own.
  if (NumericType == NUMERIC_FLOAT) {
    NumericMin = NumericRecordAddress->FloatMin;
    NumericMax = NumericRecordAddress->FloatMax;
  } else {
    NumericMin = float(NumericRecordAddress->Min);
    NumericMax = float(NumericRecordAddress->Max);
  }
  NumericIncrement = NumericRecordAddress->Step;
  NumericBounds = NumericRecordAddress;
  NumericRecordAddress = static_cast<NumericRecord*>(data);
  if (NumericType == NUMERIC_TIMECODE) {
    auto* tc = static_cast<NumericTcStruct*>(data);
    NumericHours = tc->Hours;
    NumericMinutes = tc->Minutes;
    NumericSeconds = tc->Seconds;
    NumericFrames = tc->Frames;
    NumericFCM = tc->Fcm;
    MenuUpdate(&NegVar, 1);
    auto v = [](NumericRecord* r) { return r ? unsigned(r->Value) % 100u : 0u; };
    snprintf(NumericTcString, sizeof NumericTcString, "%02u%02u%02u%02u", v(NumericHours),
             v(NumericMinutes), v(NumericSeconds), v(NumericFrames));
    NumericTcStringPointer = int16_t(strlen(NumericTcString));
    char padded[TimecodeTextSize];
    PackNumericTcString(padded);
    const int64_t count = TCstringGetLength(zeroTc(), padded, tcMode());
    if (NumericTcEntryMode == 1) showCount(count);
    NumericTcAccumulator = NumericTcValueOnEntry = int32_t(count);
    NumericTcOp = 0;
    NumericTcEndInput = 1;
    NumericFlag = 0;
    EvaluateTcOp(0);
  } else {
    NumericValue = fieldValue();
    NumericFlag = 0;
    MenuUpdate(data, 1);
  }

  // A drag along the item steps the value at once; a press without moving opens the pad.
  EntryInput.nap(5);
  const bool alongX = !PickItem || PickItem->Width > PickItem->Height;
  auto position = [alongX] { return alongX ? PointerX : PointerY; };
  int16_t reference = position();
  const int16_t start = reference;
  bool dragged = false;
  int16_t seen = reference, seenPressure = PointerPressure;
  while (EntryInput.read()) {
    if (position() != start) dragged = true;
    const float steps = float(position() - reference) * PointerPressure / 25.0f;
    if (std::fabs(steps) >= 1) {
      NumericAddTo(int32_t(steps));
      check(NUMERIC_DRAG_STEP);
      reference = position();
    }
    // A pass that found the pen as the last one did lets a replay script go on (see
    // swallowPresses); while the reads take in the script's moves they are left to do so.
    if (position() == seen && PointerPressure == seenPressure) PointerIdle();
    seen = position();
    seenPressure = PointerPressure;
  }
  if (dragged) {
    check(NUMERIC_DRAG_END);
    if (status) *status = 0;
    NumericActive = 0;
    redrawField();
    NumericAddress = nullptr;
    NumericRecordAddress = nullptr;
    NumericBounds = nullptr;
    NumericCheck = nullptr;
  } else {
    SetNumericFunctions(NumericInput, NumericEnter, NumericEvent);
    MenuReDraw = 1;
  }
  if (!keep && status) *status = 0;
}

void NumericAddTo(int32_t n) {
  if (!NumericAddress) return;
  if (NumericType == NUMERIC_FLOAT) store(fieldValue() + n * NumericIncrement);
  else stepInteger(double(n) * NumericIncrement);
}

void NumericInput(int16_t key) {
  if (!NumericAddress) return;
  if (NumericType == NUMERIC_TIMECODE) {
    NumericTcInput(key);
    return;
  }
  switch (key) {
    case 8:
      if (NumericStringPointer == 0) EntryInput.bell();
      else NumericString[--NumericStringPointer] = 0;
      redrawText();
      break;
    case 13:
      NumericEnter();
      break;
    case 27:
      NumericClear();
      break;
    case 61:
      NumericEvaluate();
      break;
    default:
      // The text holds NumericStringSize characters; more ring the bell.
      if (NumericStringPointer >= NumericStringSize) {
        EntryInput.bell();
        break;
      }
      NumericString[NumericStringPointer++] = char(key);
      NumericString[NumericStringPointer] = 0;
      NumericFlag = 1;
      redrawText();
  }
  swallowPresses();
}

void NumericTcInput(int16_t key) {
  switch (key) {
    case '1': case '2': case '3': case '4': case '5': case '6': case '7': case '8': case '9':
    case '0':
      tcDigit(char(key));
      break;
    case '.':
      tcDigit('0');
      tcDigit('0');
      break;
    case 8:
      if (NumericTcEndInput || NumericTcStringPointer == 0) EntryInput.bell();
      else NumericTcString[--NumericTcStringPointer] = 0;
      break;
    case '=': EvaluateTcOp(0); return;
    case '+': EvaluateTcOp(1); return;
    case '-': EvaluateTcOp(2); return;
    case '*': EvaluateTcOp(3); return;
    case '/': EvaluateTcOp(4); return;
    case 'F':
    case 'f':
      tcSwitchMode();
      break;
    case 13:
      NumericEnter();
      return;
    case 27:
      NumericClear();
      return;
    default:
      EntryInput.bell();
      return;
  }
  FixNumericStringForTc();
  redrawText();
}

void FixNumericStringForTc() {
  char text[NumericStringSize + 1] = "";
  if (NumericTcEntryMode == 0) {
    const char sep = tcMode() == FCM_30_DROP ? ';' : ':';
    const int n = NumericTcStringPointer;
    int k = 0;
    for (int i = 0; i < n; i++) {
      if (i > 0 && (n - i) % 2 == 0) text[k++] = sep;
      text[k++] = NumericTcString[i];
    }
    text[k] = 0;
  } else {
    snprintf(text, sizeof text, "%d Frm", atoi(NumericTcString));
  }
  if (NumericTcEndInput && NumericTcOp >= 0 && NumericTcOp <= 4)
    strncat(text, NumericTcOpSuffix[NumericTcOp], sizeof text - strlen(text) - 1);
  setText(text);
}

void FixNumericTcString(const char* timecode) {
  int k = 0;
  for (const char* p = timecode; *p && k < 8; p++)
    if (*p >= '0' && *p <= '9') NumericTcString[k++] = *p;
  NumericTcString[k] = 0;
  NumericTcStringPointer = int16_t(k);
}

// The digits padded on the left to 8 and spelled hh:mm:ss:ff in `padded`
// (TimecodeTextSize bytes).
void PackNumericTcString(char* padded) {
  char digits[9];
  const int n = NumericTcStringPointer;
  for (int i = 0; i < 8; i++) digits[i] = i < 8 - n ? '0' : NumericTcString[i - (8 - n)];
  const char sep = tcMode() == FCM_30_DROP ? ';' : ':';
  snprintf(padded, TimecodeTextSize, "%.2s%c%.2s%c%.2s%c%.2s", digits, sep, digits + 2, sep,
           digits + 4, sep, digits + 6);
}

int32_t NumericGetFrames() {
  if (NumericTcEntryMode == 1) return atoi(NumericTcString);
  char padded[TimecodeTextSize];
  PackNumericTcString(padded);
  FixNumericTcString(padded);
  TCstringAddLength(padded, 0, tcMode());
  return int32_t(TCstringGetLength(zeroTc(), padded, tcMode()));
}

void EvaluateTcOp(int16_t op) {
  if (!NumericTcEndInput) {
    // 64 bits, so that products beyond 32 bits meet the count limit below.
    const int64_t v = NumericGetFrames();
    int64_t acc = NumericTcAccumulator;
    switch (NumericTcOp) {
      case 0: acc = v; break;
      case 1: acc += v; break;
      case 2:
        acc -= v;
        if (acc < 0) {
          acc = 0;
          EntryInput.bell();
        }
        break;
      case 3: acc *= v; break;
      case 4:
        if (v == 0) {
          acc = 0;
          EntryInput.bell();
        } else {
          acc /= v;
        }
        break;
    }
    NumericTcAccumulator = int32_t(withinCountLimit(acc));
  }
  NumericTcOp = op;
  NumericTcEndInput = 1;
  showCount(NumericTcAccumulator);
  FixNumericStringForTc();
  redrawText();
}

void NumericEnter() {
  // A keypad shown as its item's sub-menu is erased at once: a Return comes from the keyboard,
  // and outside a pick nothing else acts on the redraw asked for before the next press.
  const bool shown = NumericShown();
  NumericEnd();
  MenuReDraw = 1;
  if (shown) MenuDispatch.redisplay();
}

void NumericEnd() {
  if (!NumericAddress) return;
  if (NumericFlag) {
    if (NumericType == NUMERIC_TIMECODE) {
      if (NumericTcEntryMode == 0 && NumericTcStringPointer <= 2 && NumericTcOp == 0 &&
          !NumericTcEndInput) {
        // Up to two digits set the picked component alone.
        int32_t v = uint8_t(atoi(NumericTcString));
        if (v > NumericRecordAddress->Max) v = NumericRecordAddress->Max;
        NumericRecordAddress->Value = v;
        MenuUpdate(NumericAddress, 1);
      } else {
        EvaluateTcOp(0);
        if (NumericTcEntryMode == 1) {
          char text[TimecodeTextSize];
          snprintf(text, sizeof text, "%s", zeroTc());
          TCstringAddLength(text, NumericTcAccumulator, tcMode());
          setText(text);
        }
        storeTimecodeText();
      }
    } else {
      store(EvalString(NumericString));
    }
    MenuReDraw = 1;
  }
  if (NumericStatus) *NumericStatus = 0;
  check(NUMERIC_ENDED);
  ClearNumericFunctions();
  MenuReDraw = 1;
}

bool NumericShown() { return NumericAddress && NumericStatus && *NumericStatus == 1; }

void NumericAbort() {
  if (!NumericAddress) return;
  if (NumericStatus) *NumericStatus = 0;
  ClearNumericFunctions();
}

void NumericUpdate() {
  if (!NumericAddress) return;
  if (NumericFlag && NumericType != NUMERIC_TIMECODE) store(EvalString(NumericString));
  check(NUMERIC_UPDATED);
  redrawField();
}

void NumericEvaluate() {
  if (!NumericAddress || NumericType == NUMERIC_TIMECODE) return;
  setTextValue(EvalString(NumericString));
  redrawText();
}

void NumericClear() {
  NumericString[0] = 0;
  NumericStringPointer = 0;
  NumericFlag = 0;
  if (NumericType == NUMERIC_TIMECODE) {
    NumericTcString[0] = 0;
    NumericTcStringPointer = 0;
    NumericTcAccumulator = 0;
    NumericTcOp = 0;
    NumericTcEndInput = 1;
  }
  redrawText();
}

void NumericAdd() { repeatStep(1); }
void NumericSubtract() { repeatStep(-1); }

void NumericNegate() {
  if (!NumericAddress) return;
  if (NumericType == NUMERIC_TIMECODE) {
    EntryInput.bell();
    return;
  }
  setTextValue(-EvalString(NumericString));
  NumericFlag = 1;
  redrawText();
}

void NumericEvent(int16_t event) {
  if (event == 80 || event == 81) {
    NumericAddTo(1);
    check(NUMERIC_ADDED);
  } else if (event == 73 || event == 74) {
    NumericAddTo(-1);
    check(NUMERIC_SUBTRACTED);
  }
  redrawField();
}

void NumericMenuInput() {
  if (NumericInputFunction && PickItem) NumericInputFunction(int16_t(PickItem->OwnValue));
}

void NumericMenuEnter() {
  if (NumericEnterFunction) NumericEnterFunction();
  MenuReDraw = 1;
}

void NumericDisplay() { MenuDrawItemTitle(NumericString[0] || NumericAddress ? NumericString : "NULL"); }

void NegDrawTitle() { MenuDrawItemTitle(NumericType == NUMERIC_TIMECODE ? "" : "Neg"); }

void NumericTcStructDisplay(const char* text, NumericTcStruct* tc) {
  if (!tc) return;
  const int32_t before[4] = {tc->Hours ? tc->Hours->Value : 0, tc->Minutes ? tc->Minutes->Value : 0,
                             tc->Seconds ? tc->Seconds->Value : 0, tc->Frames ? tc->Frames->Value : 0};
  TCStringToNumericTcStruct(text, tc->Fcm ? *tc->Fcm : FCM_DEFAULT, *tc);
  NumericRecord* parts[4] = {tc->Hours, tc->Minutes, tc->Seconds, tc->Frames};
  for (int i = 0; i < 4; i++)
    if (parts[i] && parts[i]->Value != before[i]) MenuUpdate(parts[i], 1);
}

void NumericTcStructValidateDisplay(NumericTcStruct* tc) {
  if (!tc || !tc->Fcm || *tc->Fcm != FCM_30_DROP) return;
  char text[TimecodeTextSize];
  NumericTcStructToTCString(*tc, text, nullptr);
  NumericTcStructDisplay(text, tc);
}
