// The colour corrections of the DVE's three inputs: starting the correction menu on an input,
// the frame the menu returns at, the resets, and the corrections' sub-setups beside a setup.
#include <cerrno>
#include <cstdio>

#include "base/error.h"
#include "base/message.h"
#include "colour/colour.h"
#include "colour/corr.h"
#include "desktop/desktop.h"
#include "dve/dve.h"
#include "frames/memory.h"
#include "shell/menu.h"
#include "shell/menu_dispatch.h"

decltype(&ColourIndirectCall) DveColourEntry = ColourIndirectCall;

namespace {
constexpr int MessageDveResetConfirm = 365;
constexpr const char* CorrectionNames[3] = {"DveFront", "DveBack", "DveMatte"};
constexpr const char* CorrectionSuffixes[3] = {".f.", ".b.", ".m."};

Correction** correctionOf(int32_t input) {
  static Correction** const corrections[3] = {&DveFrontCorrection, &DveBackCorrection, &DveMatteCorrection};
  return input >= 0 && input < 3 ? corrections[input] : nullptr;
}

int32_t* markerOf(int32_t input) {
  static int32_t* const markers[3] = {&CurrentFrontFrame, &CurrentBackFrame, &CurrentMatteFrame};
  return markers[input];
}

void endCallback(int32_t frame, char*) { DveCorrectionFrame(frame); }

void disposeAndReload(int32_t input) {
  Correction** c = correctionOf(input);
  if (*c) CorrDispose(c);
  *c = nullptr;
  *markerOf(input) = -1;
  DveLoadFrame(DveFrameNumeric.Value);
}

void subSetupPath(char* out, size_t size, const char* path, int32_t input) {
  std::snprintf(out, size, "%s%s%s", path, CorrectionSuffixes[input], ColourExtension);
}
}  // namespace

Correction* DveCorrection(int32_t input) {
  Correction** c = correctionOf(input);
  if (!c) return nullptr;
  if (!*c) *c = CorrAllocate(CorrectionNames[input]);
  return *c;
}

void DveCorrect() {
  const int32_t input = PickFunction ? PickFunction->Value : -1;
  Correction* c = DveCorrection(input);
  if (!c) return;
  // What every call shares after the pictures: the work buffers, then the loaders given, the
  // result writer, the return, the frames and the auto-key switch.
  const auto call = [c](uint8_t* picture, uint8_t* back, uint8_t* matte, ColourLoader loadPicture,
                        ColourLoader loadBack, ColourLoader loadMatte) {
    DveColourEntry(c, picture, back, matte, DveWorkBuffer, DveViewBuffer, DveMatteWork, DveShadowWork, FrameO,
                   FrameP, FrameQ, loadPicture, loadBack, loadMatte, DveResultWrite, endCallback,
                   DveFrameNumeric.Value, DveFramesNumeric.Value, DveAutoKeyMode, 0, nullptr, nullptr);
  };
  switch (input) {
    case 0:
      CurrentFrontFrame = -1;
      if (DveBackMode == 0 || DveMatteMode == 0) {
        call(DveFrontBuffer, nullptr, nullptr, DveLoadFront, nullptr, nullptr);
      } else {
        // The front is judged over the back through the matte.
        CorrSetInvertMatte(c, DveMatteMode == 2);
        CurrentBackFrame = -1;
        call(DveFrontBuffer, DveBackBuffer, DveMatteBuffer, DveLoadFront, DveLoadBackCB2, DveLoadMatte);
        CurrentBackFrame = -1;
      }
      CurrentFrontFrame = -1;
      break;
    case 1:
      CurrentBackFrame = -1;
      call(DveBackBuffer, nullptr, nullptr, DveLoadBackFrame, nullptr, nullptr);
      CurrentBackFrame = -1;
      break;
    default:
      CurrentMatteFrame = -1;
      call(DveMatteBuffer, nullptr, nullptr, DveLoadMatte, nullptr, nullptr);
      CurrentMatteFrame = -1;
      break;
  }
}

void DveCorrectionFrame(int32_t frame) {
  if (frame <= DveFramesNumeric.Value) DveFrameNumeric.Value = frame;
  DveEnterSetup();
  DveViewerDraw();
}

void DveCorrectReset() {
  static void (*const disposes[3])() = {DveDisposeFrontCorrection, DveDisposeBackCorrection,
                                        DveDisposeMatteCorrection};
  const int32_t input = PickFunction ? PickFunction->Value : -1;
  Correction** c = correctionOf(input);
  if (!c || !*c) return;
  MessageDisplay(MessageDveResetConfirm);
  MenuCheckConfirm(disposes[input]);
}

void DveDisposeFrontCorrection() { disposeAndReload(0); }
void DveDisposeBackCorrection() { disposeAndReload(1); }
void DveDisposeMatteCorrection() { disposeAndReload(2); }

void DveSaveInputCorrections(const char* path, Correction* const corrections[3],
                             void (*name)(char* out, size_t size, const char* path, int32_t input)) {
  char file[LibraryPathSize + 32], failed[LibraryPathSize + 32] = "";
  int error = 0;
  for (int32_t i = 0; i < 3; ++i) {
    if (!corrections[i]) continue;
    name(file, sizeof file, path, i);
    if (!ColourIndirectSaveSetup(file, corrections[i]) && !*failed) {
      error = errno;
      std::snprintf(failed, sizeof failed, "%s", file);
    }
  }
  if (*failed) {
    errno = error;
    ErrorUnix("%s", failed);
  }
}

void DveSaveCorrections(const char* path) {
  Correction* const corrections[3] = {*correctionOf(0), *correctionOf(1), *correctionOf(2)};
  DveSaveInputCorrections(path, corrections, subSetupPath);
}

void DveLoadCorrections(const char* path) {
  char name[LibraryPathSize + 32];
  for (int32_t i = 0; i < 3; ++i) {
    subSetupPath(name, sizeof name, path, i);
    FILE* probe = std::fopen(name, "r");
    if (!probe) continue;
    std::fclose(probe);
    Correction* c = DveCorrection(i);
    if (!c) continue;
    ColourIndirectLoadSetup(name, c);
    *markerOf(i) = -1;
  }
  if (CurrentFrontFrame == -1 || CurrentBackFrame == -1 || CurrentMatteFrame == -1)
    DveLoadFrame(DveFrameNumeric.Value);
}

void DveRemoveCorrections(const char* path) {
  char name[LibraryPathSize + 32];
  for (int32_t i = 0; i < 3; ++i) {
    subSetupPath(name, sizeof name, path, i);
    std::remove(name);
  }
}
