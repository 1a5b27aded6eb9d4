// Expression evaluator: argument lists of configuration and menu lines, arithmetic with
// 26 one-operator precedence levels, functions in degrees, system variables bound to
// 16-bit program globals and up to 400 user variables. Values are single floats.
#pragma once

#include <cstdint>

constexpr int EvalMaxArguments = 200;
constexpr int EvalMaxVariables = 400;
constexpr int EvalBufferSize = 1024;

// Entries 1 to 200; they point into one working buffer and stay valid until the next
// EvalParameters call.
extern char* EvalChar[EvalMaxArguments + 1];
extern float EvalFloat[EvalMaxArguments + 1];
extern char EvalNULLString[];

struct EvalSystemVariable {
  const char* name;
  int16_t* value;
  int32_t save;  // written back by the menu description writer
};
extern EvalSystemVariable EvalSystemVariables[];  // ended by a row with a null value

struct EvalVariable {
  char* name;  // owned, lower case
  float value;
};
extern EvalVariable EvalVariables[EvalMaxVariables];
extern int32_t TotalVariables;

void EvalParameters(const char* text, int count);
// A value as an integer field takes it: toward zero, NaN as 0, and held to the int32 range
// where it does not fit (a float beyond it has no integer conversion).
int32_t EvalToInt32(float v);
float EvalString(const char* text);
float EvalMath(const char* text);
void EvalAssign(const char* line);
void EvalCheckAssign();
// Forgets the user variables and sets every system variable back to -1 (not set).
void EvalReset();

// The globals the system variables are bound to. They are defined with the evaluator so
// that it links alone; the menu engine and the soft-edit display use them from here.
extern int16_t MenuHorizontalFrameNumberButton, MenuHorizontalTcodeButton,
    MenuHorizontalFrameTcodeButton, MenuHorizontalNameButton, MenuHorizontalDebugButton,
    MenuVerticalFrameNumberButton, MenuVerticalTcodeButton, MenuVerticalFrameTcodeButton,
    MenuVerticalNameButton, MenuVerticalDebugButton, MenuSliderButton, MenuFrameActiveColor,
    MenuFrameInActiveColor, MenuFrameLockedColor, MenuFrameCenterY, MenuTransitionColor,
    MenuTransitionButton, MenuTransitionOutHandleButton, MenuTransitionInHandleButton,
    MenuClipInPointColor, MenuClipOutPointColor;
extern int16_t HotKey_Softedit_ClipStart, HotKey_Softedit_ClipEnd, HotKey_Softedit_NextFrame,
    HotKey_Softedit_PrevFrame, HotKey_Softedit_NextTrx, HotKey_Softedit_PrevTrx,
    HotKey_Softedit_TrimAddFrameOut, HotKey_Softedit_TrimDelFrameOut,
    HotKey_Softedit_TrimAddFrameIn, HotKey_Softedit_TrimDelFrameIn, HotKey_Softedit_PlayFwd,
    HotKey_Softedit_PlayBwd, HotKey_Softedit_Stop, HotKey_Softedit_PlayRepeat,
    HotKey_Softedit_SlideFwdTrx, HotKey_Softedit_SlideBwdTrx, HotKey_Softedit_SlideFwdFrameOut,
    HotKey_Softedit_SlideBwdFrameOut, HotKey_Softedit_SlideFwdFrameIn,
    HotKey_Softedit_SlideBwdFrameIn;
