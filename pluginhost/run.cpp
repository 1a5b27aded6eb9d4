// A plug-in button: the input clips chosen by role (or the remembered set of the plug-in's
// clip-set file), the destination, then either processing runs or the plug-in's module; how
// input frames reach the frame buffers, the processing run that writes the result clip, and
// the single-frame render the module shows.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "base/clock.h"
#include "base/error.h"
#include "base/log.h"
#include "base/message.h"
#include "ddr/ddr_process.h"
#include "desktop/desktop.h"
#include "effects/module.h"
#include "frames/frames.h"
#include "imgproc/ip_buffer.h"
#include "model/libclip.h"
#include "platform/bytes/bigendian.h"
#include "pluginhost/pluginhost.h"
#include "shell/cursor.h"
#include "shell/menu_draw.h"
#include "shell/pointer.h"
#include "shell/viewer.h"
#include "zevezazave/frameRefMap.h"

int32_t BrivoLongestInput = 1;
int32_t BrivoInteractive = 0;
int32_t BrivoSelectState = 0;
int32_t BrivoSame = 0;
int32_t BrivoInputsReloaded = 0;
int32_t BrivoStartPending = 0;
void* BrivoShownBuffer = nullptr;
ClipSet* (*BrivoClipSelect)(int16_t mask, int16_t flags) = ClipSelect;

namespace {

ProcessTimer BrivoTimer;

// A render or a run is calling the plug-in. A render asked for meanwhile (brivoReprocess from
// inside BrivoProcessStart or BrivoProcess) would enter the plug-in again from its own call; the
// one in progress stands for it.
int32_t Processing = 0;

int32_t inputCount() { return std::clamp(BrivoMasterInfo.ClipCount, 0, int32_t(BrivoMaxClips)); }

bool inModule() { return BrivoMasterInfo.ModuleFlag == 1; }

std::string clipSetPath() { return std::string(BrivoSlotPaths[BrivoCurrentSlot]) + ".clips"; }

void clipSetIdentity(const uint8_t* bytes, c_PbUId* id) {
  id->host = int32_t(be::get32(bytes));
  id->seconds = int32_t(be::get32(bytes + 4));
  id->microseconds = int32_t(be::get32(bytes + 8));
}

bool readAll(int fd, uint8_t* out, size_t n) {
  size_t done = 0;
  while (done < n) {
    const ssize_t got = read(fd, out + done, n - done);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return false;
    done += size_t(got);
  }
  return true;
}

// The end of a run cut short (a press, a full store): the frames written so far stay in
// the result clip, shown on its reel.
void keepPartialResult() {
  ReelCenterClip(DestinationReel, DestinationClip, 0);
  if (inModule()) DdrProcessEnd(0, DestinationClipPtr ? DestinationClipPtr->Frames : 0);
}

void interruptIfPressed() {
  if (!PointerRead()) return;
  keepPartialResult();
  Error(BrivoErrorInterrupted);
}

// Appends one output buffer to the result clip as a new frame of the store. The entry names
// the frame as soon as it is taken, so that a failed write leaves it in the clip, not lost; a
// clip missing or unable to take the entry leaves no frame taken.
void writeOutput(void* buffer, int32_t index) {
  const int32_t no = DestinationClipPtr ? allocFreeFrame() : -1;
  if (no < 0) {
    keepPartialResult();
    Error(BrivoErrorStoreFull);
  }
  ModuleAddResultEntry(no);
  WriteFrame(no, buffer);
  if (inModule()) {
    BrivoShownBuffer = buffer;
    brivoViewingDraw();
    MenuUpdate(&BrivoFrameNumeric, 0);
    DdrProcessRecordFrame(buffer, index);
  }
}

}  // namespace

void BrivoResetInputs() {
  for (uint32_t i = 0; i < BrivoMaxClips; ++i) {
    BrivoClipPtrs[i] = nullptr;
    BrivoCurrentFrame[i] = -1;
  }
  BrivoLongestInput = 1;
  BrivoSame = 0;
}

void BrivoClipGoing(const ClipRecord* record) {
  if (!record || !BrivoClipPtrs || !BrivoCurrentFrame) return;
  for (uint32_t i = 0; i < BrivoMaxClips; ++i)
    if (BrivoClipPtrs[i] == record) {
      BrivoClipPtrs[i] = nullptr;
      BrivoCurrentFrame[i] = -1;
    }
}

int32_t BrivoLoadClipSet(bool full) {
  const std::string path = clipSetPath();
  const int fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return 0;
  // Closed on every way out, the errors the clip lookup raises too.
  struct Closer {
    int fd;
    ~Closer() { close(fd); }
  } const closer{fd};
  uint8_t word[4];
  if (!readAll(fd, word, sizeof word)) {
    unlink(path.c_str());
    return 0;
  }
  const int32_t count = int32_t(be::get32(word));
  if (!full || count == 0) return count;
  const auto damaged = [&] {
    BrivoSelectState = 0;
    Error(BrivoErrorClipSet);
  };
  // The file is the user's to edit: it names exactly the plug-in's inputs, no more.
  if (count != inputCount()) damaged();
  for (int32_t e = 0; e < count; ++e) {
    uint8_t bytes[12];
    if (!readAll(fd, bytes, sizeof bytes)) damaged();
    c_PbUId id;
    clipSetIdentity(bytes, &id);
    if (!ClipFindByNameOrID(1, &id, "", 0) || !FrontClipPtr) damaged();
    BrivoClipPtrs[e] = FrontClipPtr;
    BrivoLongestInput = std::max(BrivoLongestInput, FrontClipPtr->Frames);
  }
  return count;
}

void BrivoSaveClipSet() {
  const int32_t count = inputCount();
  std::string bytes(4, '\0');
  be::put32(reinterpret_cast<uint8_t*>(bytes.data()), uint32_t(count));
  for (int32_t i = 0; i < count; ++i) {
    const ClipRecord* clip = BrivoClipPtrs[i];
    c_PbUId id;
    // A set that names fewer clips than its count would read as damaged: the last one stays.
    if (!clip || !clip->SoftClip || !SoftClipGetID(clip->SoftClip, &id)) return;
    uint8_t entry[12];
    be::put32(entry, uint32_t(id.host));
    be::put32(entry + 4, uint32_t(id.seconds));
    be::put32(entry + 8, uint32_t(id.microseconds));
    bytes.append(reinterpret_cast<const char*>(entry), sizeof entry);
  }
  const std::string path = clipSetPath();
  // A set that cannot be written (a plug-in folder the user may not write in) is skipped: the
  // run does not depend on it, and the last set written stays.
  if (!BrivoReplaceFile(path, BrivoFileMode, [&](FILE* f) { return std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size(); }))
    Log("Brivo: clip set not written: %s: %s\n", path.c_str(), std::strerror(errno));
}

void BrivoLoadInputs(int32_t index) {
  BrivoInputsReloaded = 0;
  const int32_t n = inputCount();
  for (int32_t c = 0; c < n; ++c) {
    const ClipRecord* clip = BrivoClipPtrs[c];
    if (!clip || clip->Frames < 1) continue;
    const int32_t j = std::clamp(index, 0, clip->Frames - 1);
    const int32_t no = clip->Frame[j].No;
    if (no == BrivoCurrentFrame[c]) continue;
    // A read that fails part way leaves the buffer holding no frame.
    BrivoCurrentFrame[c] = -1;
    ReadFrame(no, FrameBuffers[c]);
    BrivoCurrentFrame[c] = no;
    BrivoInputsReloaded = 1;
  }
}

void BrivoProcessRun() {
  // A press stops the run between frames: the press that started it ends first.
  PointerWaitOff();
  const BrivoRaised processing(Processing);
  const bool module = inModule();
  BrivoInfoStruct info;
  BrivoInfoGet(&info, 1);
  int32_t first = 0, last = BrivoLongestInput - 1;
  if (module) {
    first = BrivoFrameNumeric.Value - 1;
    last = BrivoFramesNumeric.Value - 1;
    DdrProcessBegin();
  }
  const int32_t total = last - first + 1;
  ProcessTimerStart(&BrivoTimer, total);
  ReelAllocateNamedClip(BrivoSlotNames[BrivoCurrentSlot]);
  brivoCursorBusy();
  int32_t outputs = 0, repeats = 0;
  for (int32_t i = first, previous = -1; i <= last;) {
    if (i != previous) {
      ProcessTime(&BrivoTimer);
      MessageDisplay(BrivoMessageProgress, BrivoSlotNames[BrivoCurrentSlot], total, i - first,
                     BrivoTimer.minutesLeft, BrivoTimer.secondsLeft);
      BrivoFrameNumeric.Value = i + 1;
      info.CurrentFrame = i;
      BrivoLoadInputs(i);
      repeats = 0;
    }
    if (module) BrivoChannelsToControls(float(i + 1));
    const int32_t n = BrivoCallProcessStart(&info);
    previous = i;
    if (n > 0 || i < last) {
      ++i;
    } else {
      // The last frame offered again: a plug-in that never gives its output there must not
      // hold the program, and a press stops it as any run.
      interruptIfPressed();
      if (++repeats >= BrivoStartRepeats) brivoError("no output at the last frame");
    }
    for (int32_t k = 0; k < n; ++k) {
      writeOutput(BrivoCallProcess(&info), outputs++);
      interruptIfPressed();
    }
  }
  // A finished run reads all its frames done, as the other renders end.
  if (total > 0) MessageDisplay(BrivoMessageProgress, BrivoSlotNames[BrivoCurrentSlot], total, total, 0, 0);
  ReelCenterClip(DestinationReel, DestinationClip, 0);
  if (module) DdrProcessEnd(0, DestinationClipPtr ? DestinationClipPtr->Frames : 0);
  CursorChange(1);
}

void BrivoRenderCurrent() {
  if (Processing) return;
  const BrivoRaised processing(Processing);
  const bool module = inModule();
  BrivoInfoStruct info;
  BrivoInfoGet(&info, 1);
  const int32_t last = BrivoFramesNumeric.Value - 1;
  int32_t i = BrivoFrameNumeric.Value - 1;
  BrivoResetNumericEdit();
  BrivoLoadInputs(i);
  if (!BrivoInputsReloaded && !BrivoStartPending) return;
  int32_t n = 0, calls = 0;
  for (int32_t repeats = 0; n == 0;) {
    if (module) BrivoChannelsToControls(float(i + 1));
    info.CurrentFrame = i;
    n = BrivoCallProcessStart(&info);
    ++calls;
    if (n == 0 && i < last) {
      ++i;
      BrivoLoadInputs(i);
    } else if (n == 0 && ++repeats >= BrivoStartRepeats) {
      brivoError("no output at the last frame");
    }
  }
  // Play steps on by the input frames this render took.
  BrivoStartCalls = calls;
  for (int32_t k = 0; k < n; ++k) BrivoShownBuffer = BrivoCallProcess(&info);
  if (module && BrivoFrameNumeric.Value != i + 1) BrivoChannelsToControls(float(BrivoFrameNumeric.Value));
}

void BrivoResult() {
  brivoCursorBusy();
  BrivoRenderCurrent();
  CursorChange(1);
}

void BrivoPreview() {
  BrivoStartPending = BrivoAnimationChanged ? 1 : 0;
  BrivoResult();
}

void BrivoModuleOpen() {
  BrivoMasterInfo.ModuleFlag = 1;
  BrivoFrameNumeric.Max = BrivoLongestInput;
  BrivoFramesNumeric.Value = BrivoLongestInput;
  BrivoFrameNumeric.Value = std::clamp(BrivoFrameNumeric.Value, 1, BrivoLongestInput);
  BrivoModuleEnter();
  BrivoShownBuffer = IP_Buffer;
  BrivoStartPending = 1;
  BrivoRenderCurrent();
}

void BrivoSelectSlot(int32_t slot) {
  if (slot < 0 || slot >= BrivoSlots) return;
  BrivoCurrentSlot = slot;
  if (!BrivoSlotPaths[slot][0]) Error(BrivoErrorEmptySlot);
  BrivoOpenPlugin(BrivoSlotPaths[slot]);
  BrivoMasterInfo.ModuleFlag = 0;
  const int32_t clips = BrivoCallClips();
  BrivoInteractive = BrivoMode == BRIVO_MODE_INTERACTIVE ? 1 : 0;
  // The selection state goes back to idle however the action ends.
  struct Idle {
    ~Idle() { BrivoSelectState = 0; }
  } idle;
  for (;;) {
    BrivoResetInputs();
    if (BrivoLoadClipSet(false) == clips) BrivoSelectState = 1;
    for (int32_t i = 0; i < clips; ++i) {
      if (BrivoClipSelect(int16_t(1 << (i % 4)), 0) && SelectClipPtr) {
        BrivoClipPtrs[i] = SelectClipPtr;
        if (SelectFrames) BrivoLongestInput = std::max(BrivoLongestInput, *SelectFrames);
        continue;
      }
      if (BrivoSame) break;
      return;
    }
    BrivoSelectState = (BrivoMode & BRIVO_MODE_INTERACTIVE) && !BrivoInteractive ? 2 : 0;
    BrivoMasterInfo.FrameCount = BrivoLongestInput;
    if (!BrivoClipSelect(0x20, 0)) return;
    if (!BrivoSame) BrivoSaveClipSet();
    BrivoSelectState = 0;
    if (BrivoInteractive) {
      BrivoModuleOpen();
      return;
    }
    BrivoMasterInfo.ModuleFlag = 0;
    MenuDisplay();
    BrivoProcessRun();
  }
}

void BrivoSelect() { BrivoSelectSlot(BrivoPickedSlot()); }

void BrivoSameAction() {
  BrivoResetInputs();
  if (BrivoLoadClipSet(true) == 0) {
    BrivoSelectState = 0;
    Error(BrivoErrorNoClipSet);
  }
  BrivoSame = 1;
  ClipSelectResetFlag = 1;
}
