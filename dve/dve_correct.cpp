// The colour corrections of the DVE's three inputs: starting the correction menu on an input,
// the frame the menu returns at, the resets, and the corrections' sub-setups beside a setup.
#include <cerrno>
#include <cstdio>

#include "base/error.h"
#include "base/library_path.h"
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
constexpr int ErrorUnreadCorrection = 434;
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

// The input whose correction menu ran last.
int32_t CorrectionTarget = 0;

// The first correction sub-setup the last load found but could not read; empty when none.
char UnreadCorrection[LibraryPathSize + 32] = "";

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
  CorrectionTarget = input;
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
  // Each frame the menu stepped to was read through the plain loaders it was lent, which leave
  // the input raw: what it may have read is read and corrected again.
  switch (CorrectionTarget) {
    case 0: CurrentFrontFrame = CurrentBackFrame = CurrentMatteFrame = -1; break;
    case 1: CurrentBackFrame = -1; break;
    default: CurrentMatteFrame = -1; break;
  }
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

bool DveLoadInputCorrections(const char* path, Correction** const corrections[3], Correction* (*make)(int32_t input),
                             void (*name)(char* out, size_t size, const char* path, int32_t input)) {
  *UnreadCorrection = 0;
  char file[LibraryPathSize + 32];
  bool found = false;
  for (int32_t i = 0; i < 3; ++i) {
    name(file, sizeof file, path, i);
    FILE* probe = std::fopen(file, "r");
    if (!probe) continue;
    std::fclose(probe);
    Correction* c = make(i);
    if (!c) continue;
    // A file that is there but does not read would leave a default or half-read correction,
    // shown and rendered as the file's and saved over it: the input stays uncorrected instead.
    if (!ColourIndirectLoadSetup(file, c)) {
      CorrDispose(corrections[i]);
      *corrections[i] = nullptr;
      if (!*UnreadCorrection) std::snprintf(UnreadCorrection, sizeof UnreadCorrection, "%s", file);
    }
    *markerOf(i) = -1;
    found = true;
  }
  return found;
}

void DveReportUnreadInputCorrection(int error) {
  if (!*UnreadCorrection) return;
  char file[sizeof UnreadCorrection];
  std::snprintf(file, sizeof file, "%s", UnreadCorrection);
  *UnreadCorrection = 0;
  Error(error, file);
}

void DveLoadCorrections(const char* path) {
  Correction** const corrections[3] = {correctionOf(0), correctionOf(1), correctionOf(2)};
  DveLoadInputCorrections(path, corrections, DveCorrection, subSetupPath);
  if (CurrentFrontFrame == -1 || CurrentBackFrame == -1 || CurrentMatteFrame == -1)
    DveLoadFrame(DveFrameNumeric.Value);
}

void DveReportUnreadCorrection() { DveReportUnreadInputCorrection(ErrorUnreadCorrection); }

void DveRemoveCorrections(const char* path) {
  const Correction* const none[3] = {};
  DveRemoveInputCorrections(path, none, subSetupPath);
}

void DveRemoveInputCorrections(const char* path, const Correction* const corrections[3],
                               void (*name)(char* out, size_t size, const char* path, int32_t input)) {
  char file[LibraryPathSize + 32];
  for (int32_t i = 0; i < 3; ++i) {
    if (corrections[i]) continue;
    name(file, sizeof file, path, i);
    std::remove(file);
  }
}

void DveRemoveUncorrected(const char* path) {
  const Correction* const corrections[3] = {*correctionOf(0), *correctionOf(1), *correctionOf(2)};
  DveRemoveInputCorrections(path, corrections, subSetupPath);
}

void DveReplaceSetupFiles(const char* path, void (*settings)(FILE*), bool (*animation)(FILE*),
                          void (*corrections)(const char*)) {
  LibraryReplacementSet together;
  FILE* file = LibraryCreateStream(path);
  settings(file);
  if (!animation(file)) {
    LibraryAbandonRefused(file);
    ErrorUnix("%s", path);
  }
  LibraryCloseStream(file, path);
  corrections(path);
  if (!together.commit()) ErrorUnix("%s", together.failed().c_str());
}
