// The colour corrections of the composite's three inputs: starting the correction menu on an
// input, the return from it, the resets and the disposal of the corrections.
#include "base/message.h"
#include "colour/colour.h"
#include "colour/corr.h"
#include "dve/composite.h"
#include "dve/dve.h"
#include "shell/menu.h"
#include "shell/menu_dispatch.h"

int32_t CompCorrectionTarget = 0;
ColourEntry CompColourEntry = ColourIndirectCall;

namespace {
constexpr int MessageCompResetConfirm = 315;
constexpr int ErrorUnreadCorrection = 473;
constexpr const char* CorrectionNames[3] = {"CompositorFront", "CompositorBack", "CompositorMatte"};

Correction** correctionOf(int32_t input) {
  static Correction** const corrections[3] = {&CompFrontCorrection, &CompBackCorrection, &CompMatteCorrection};
  return input >= 0 && input < 3 ? corrections[input] : nullptr;
}

int32_t* markerOf(int32_t input) {
  static int32_t* const markers[3] = {&CurrentFrontFrame, &CurrentBackFrame, &CurrentMatteFrame};
  return markers[input];
}

void exitCallback(int32_t frame, char*) { CompCorrectionExit(frame); }

int32_t pickedInput() { return PickFunction ? PickFunction->Value : -1; }

void resetInput(int32_t input) {
  Correction** c = correctionOf(input);
  CorrDispose(c);
  *c = nullptr;
  *markerOf(input) = -1;
  CompLoadInputs();
}
}  // namespace

Correction* CompCorrection(int32_t input) {
  Correction** c = correctionOf(input);
  if (!c) return nullptr;
  if (!*c) *c = CorrAllocate(CorrectionNames[input]);
  return *c;
}

void CompCorrect() {
  const int32_t input = pickedInput();
  if (!correctionOf(input)) return;
  Correction* c = CompCorrection(input);
  // The tail every call shares: result, display and work buffers; and the writer, the return,
  // the frames and the auto-key switch.
  const auto call = [c](uint8_t* front, uint8_t* back, uint8_t* matte, ColourLoader loadFront,
                        ColourLoader loadBack, ColourLoader loadMatte) {
    CompColourEntry(c, front, back, matte, CompCorrectionBuffer, CompViewerBuffer, CompWorkBufferE,
                    CompWorkBufferK, CompWorkBufferO, CompWorkBufferP, CompWorkBufferQ, loadFront, loadBack,
                    loadMatte, CompWriteResult, exitCallback, CompFrameNumeric.Value, CompFramesNumeric.Value,
                    CompAutoKeyMode, 0, nullptr, nullptr);
  };
  switch (input) {
    case 0:
      CurrentFrontFrame = -1;
      if (CompBackMode == 0 || CompMatteMode == 0) {
        call(CompFrontBuffer, nullptr, nullptr, CompLoadFront, nullptr, nullptr);
      } else {
        CorrSetInvertMatte(c, CompMatteMode == 2);
        CurrentBackFrame = -1;
        call(CompFrontBuffer, CompBackBuffer, CompMatteBuffer, CompLoadFront, CompLoadBackCorrected, CompLoadMatte);
      }
      break;
    case 1:
      CurrentBackFrame = -1;
      call(CompBackBuffer, nullptr, nullptr, CompLoadBack, nullptr, nullptr);
      break;
    default:
      CurrentMatteFrame = -1;
      call(CompMatteBuffer, nullptr, nullptr, CompLoadMatte, nullptr, nullptr);
      break;
  }
  CompCorrectionTarget = input;
}

void CompCorrectionExit(int32_t frame) {
  switch (CompCorrectionTarget) {
    // The front's menu may have been lent the matte and its plain reader too: the matte it
    // leaves behind is raw, so it is read and corrected again.
    case 0: CurrentFrontFrame = CurrentBackFrame = CurrentMatteFrame = -1; break;
    case 2: CurrentMatteFrame = CurrentBackFrame = -1; break;
    default: CurrentBackFrame = -1; break;
  }
  CompIndirectExit(frame);
}

void CompCorrectReset() {
  static void (*const resets[3])() = {CompCorrectionResetFront, CompCorrectionResetBack, CompCorrectionResetMatte};
  const int32_t input = pickedInput();
  Correction** c = correctionOf(input);
  if (!c || !*c) return;
  MessageDisplay(MessageCompResetConfirm);
  MenuCheckConfirm(resets[input]);
}

void CompCorrectionResetFront() { resetInput(0); }
void CompCorrectionResetBack() { resetInput(1); }
void CompCorrectionResetMatte() { resetInput(2); }

void CompReportUnreadCorrection() { DveReportUnreadInputCorrection(ErrorUnreadCorrection); }

void CompDisposeCorrections() {
  Correction** const corrections[3] = {&CompFrontCorrection, &CompBackCorrection, &CompMatteCorrection};
  DveDisposeCorrectionSet(corrections);
}
