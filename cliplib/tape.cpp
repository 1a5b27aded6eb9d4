#include "cliplib/tape.h"

#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <exception>
#include <strings.h>
#include <vector>

#include "cliplib/cliplib.h"
#include "cliplib/userFile.h"
#include "desktop/desktop.h"
#include "model/libclip.h"
#include "platform/bytes/bigendian.h"
#include "platform/process/process.h"
#include "base/clock.h"
#include "base/error.h"
#include "base/eval.h"
#include "base/library_path.h"
#include "base/message.h"
#include "shell/cursor.h"
#include "shell/keyboard.h"
#include "shell/menu_dispatch.h"
#include "shell/menu_draw.h"
#include "shell/menu_window.h"
#include "zevezazave/frameGeometry.h"
#include "frames/frames.h"

TapeStruct Tape[TapeMaxDevices];
int32_t TapeTotalDevices = 0;
int32_t tapeCurDev = 0;
const char* const TapeFormats[2] = {"ZELKO", "TAR"};

NumericRecord TapeBlockSizeNumeric = {{131072}, {512}, {2147483647}, 1.0f};
NumericRecord TapeLoadStartFrameNumeric = {{1}, {1}, {10000}, 1.0f};
NumericRecord TapeLoadFramesNumeric = {{0}, {0}, {10000}, 1.0f};
int32_t TapeFormat = 0, TapeFileFormat = 0, TapeResize = 0, TapeResizeFilter = 0;
char TapeName[1024] = "";
int32_t TapeSaveActive = 0, TapeLoadActive = 0;
int16_t TapeMenu = 0;

namespace {

TextFieldRecord TapeNameString = {TapeName, 200, 0, TapeDeviceNameChanged};

void resetRecord(TapeStruct& t) {
  t.configured = 0;
  t.format = t.fileFormat = 0;
  t.devicePath[0] = t.configuredPath[0] = t.displayName[0] = 0;
  t.blockSize = 0;
  t.loadProcess = t.saveProcess = -1;
  t.loadFd = t.saveFd = -1;
  t.loadStart = t.loadFrames = 0;
  t.storedWidth = t.storedHeight = 0;
  t.loadRecordSize = t.storedFrames = 0;
  t.loadDone.store(0);
  t.saveDone.store(0);
  t.loadFailure[0] = t.saveFailure[0] = 0;
  t.resize = t.resizeFilter = 0;
  t.destinationClip = t.sourceClip = nullptr;
  t.resizeBuffer = t.readBuffer = t.saveBuffer = nullptr;
  t.resizeBufferSize = t.readBufferSize = t.saveBufferSize = 0;
  t.saveRecordSize = t.saveFrames = 0;
  t.savedClipStatus = 0;
}

void freeBuffer(uint8_t*& b, uint64_t& size) {
  if (b) MemoryFreeIO(b, size);
  b = nullptr;
  size = 0;
}

// Zeroed: a record is longer than the frame read into it, and a resized picture is shorter
// than the frame slot written from it. Those tails go to the tape and the store as zeros,
// never as whatever the heap held.
uint8_t* allocBuffer(uint64_t size, uint64_t& kept) {
  auto* b = static_cast<uint8_t*>(MemoryMallocIO(size));
  kept = b ? size : 0;
  if (b) std::memset(b, 0, size_t(size));
  return b;
}

// The worker's failure, kept for the idle check to show.
void noteFailure(char (&to)[TapeFailureSize], const char* why) { std::snprintf(to, sizeof to, "%s", why); }

bool current(TapeStruct*& t) {
  if (tapeCurDev < 0 || tapeCurDev >= TapeMaxDevices || !Tape[tapeCurDev].configured) return false;
  t = &Tape[tapeCurDev];
  return true;
}

void closeFd(int32_t& fd) {
  if (fd >= 0) close(fd);
  fd = -1;
}

// Moves `size` bytes with `io` in calls of at most `block`: one block a call while more than
// one remains, then the rest.
template <typename Io>
int moveBlocks(Io io, int32_t size, int32_t block) {
  // A call that moved fewer bytes set no error of its own: the record's end is an I/O error.
  const auto whole = [&](int32_t at, int32_t n) {
    const int32_t moved = io(at, n);
    if (moved >= 0 && moved != n) errno = EIO;
    return moved == n;
  };
  if (block <= 0 || size <= block) return whole(0, size) ? 0 : 1;
  int32_t at = 0;
  while (size - at > block) {
    if (!whole(at, block)) return 1;
    at += block;
  }
  return whole(at, size - at) ? 0 : 1;
}

}  // namespace

void TapeHeaderEncode(const TapeHeader& h, uint8_t out[TapeHeaderSize]) {
  std::memset(out, 0, TapeHeaderSize);
  be::put16(out + 0, h.magic);
  uint32_t v;
  std::memcpy(&v, &h.version, 4);
  be::put32(out + 4, v);
  be::put16(out + 8, 1);
  be::put32(out + 12, uint32_t(h.frames));
  be::put16(out + 16, uint16_t(h.width));
  be::put16(out + 18, uint16_t(h.height));
  be::put32(out + 20, uint32_t(h.recordSize));
  std::memcpy(out + 24, h.name, strnlen(h.name, 63));
  be::put32(out + 88, uint32_t(h.format));
  be::put32(out + 92, uint32_t(h.fileFormat));
}

int TapeHeaderDecode(const uint8_t* b, size_t size, TapeHeader& h) {
  h = TapeHeader();
  if (size < TapeHeaderSize) return 635;
  h.magic = be::get16(b);
  if (h.magic == TapeMagicOld) {
    h.version = 0.0f;
    h.frames = int32_t(be::get32(b + 4));
    h.width = int16_t(be::get16(b + 8));
    h.height = int16_t(be::get16(b + 10));
    h.recordSize = int32_t(be::get32(b + 12));
  } else if (h.magic == TapeMagic) {
    uint32_t v = be::get32(b + 4);
    std::memcpy(&h.version, &v, 4);
    if (!(std::fabs(h.version - TapeVersion) < 0.0001f)) return 635;
    h.frames = int32_t(be::get32(b + 12));
    h.width = int16_t(be::get16(b + 16));
    h.height = int16_t(be::get16(b + 18));
    h.recordSize = int32_t(be::get32(b + 20));
    h.format = int32_t(be::get32(b + 88));
    h.fileFormat = int32_t(be::get32(b + 92));
  } else {
    return 635;
  }
  std::memcpy(h.name, b + 24, 63);
  h.name[63] = 0;
  // A record holds a frame slot of the saving partition: up to 8 bytes a pixel and its
  // trailer, rounded to the volume's stripes (16 MB is more than any stripe). The format is one
  // of the two a tape is written in.
  if (h.width <= 0 || h.height <= 0 || h.frames < 0 || h.recordSize <= 0 ||
      int64_t(h.recordSize) < int64_t(h.width) * h.height * 3 ||
      int64_t(h.recordSize) > int64_t(h.width) * h.height * 8 + (int64_t(16) << 20) || h.format < 0 || h.format > 1)
    return 635;
  return 0;
}

int32_t TapeRecordSize(int32_t ioSize) { return int32_t((int64_t(ioSize) + 1023) / 1024 * 1024); }

int TapeWriteBlocks(int fd, const uint8_t* buffer, int32_t size, int32_t blockSize) {
  return moveBlocks([&](int32_t at, int32_t n) { return int32_t(write(fd, buffer + at, size_t(n))); }, size,
                    blockSize);
}

int TapeReadBlocks(int fd, uint8_t* buffer, int32_t size, int32_t blockSize) {
  return moveBlocks([&](int32_t at, int32_t n) { return int32_t(read(fd, buffer + at, size_t(n))); }, size,
                    blockSize);
}

int32_t TapeReduction(int32_t sw, int32_t sh, int32_t fw, int32_t fh) {
  if (fw <= 0 || fh <= 0) return 1;
  const int32_t fx = (sw + fw - 1) / fw, fy = (sh + fh - 1) / fh;
  const int32_t f = fx > fy ? fx : fy;
  return f > 0 ? f : 1;
}

void TapeFitPicture(const uint8_t* stored, int32_t sw, int32_t sh, uint8_t* out, int32_t fw, int32_t fh,
                    int average) {
  std::memset(out, 0, size_t(fw) * size_t(fh) * 3);
  const int32_t f = average ? TapeReduction(sw, sh, fw, fh) : 1;
  const int32_t pw = sw / f, ph = sh / f;
  // Along each axis: where the picture starts in the frame, where the frame starts in the
  // picture, and how many pixels are copied.
  const auto place = [](int32_t s, int32_t fr, int32_t& into, int32_t& from, int32_t& count) {
    if (s <= fr) {
      into = (fr - s) / 2;
      from = 0;
      count = s;
    } else {
      into = 0;
      from = (s - fr) / 2;
      count = fr;
    }
  };
  int32_t ix, fx, cx, iy, fy, cy;
  place(pw, fw, ix, fx, cx);
  place(ph, fh, iy, fy, cy);
  const size_t srow = size_t(sw) * 3;
  for (int32_t r = 0; r < cy; ++r) {
    uint8_t* o = out + (size_t(iy + r) * size_t(fw) + size_t(ix)) * 3;
    if (f == 1) {
      std::memcpy(o, stored + size_t(fy + r) * srow + size_t(fx) * 3, size_t(cx) * 3);
      continue;
    }
    for (int32_t c = 0; c < cx; ++c)
      for (int k = 0; k < 3; ++k) {
        uint32_t sum = 0;
        for (int32_t y = 0; y < f; ++y)
          for (int32_t x = 0; x < f; ++x)
            sum += stored[size_t((fy + r) * f + y) * srow + size_t((fx + c) * f + x) * 3 + size_t(k)];
        o[size_t(c) * 3 + size_t(k)] = uint8_t(sum / uint32_t(f * f));
      }
  }
}

int TapeOpenPath(const char* path, bool save) {
  if (std::strncmp(path, "/dev", 4) == 0) {
    // A tape drive of the configuration is opened with root's rights; any other device typed
    // into the name row only with the real user's, never a disk the user could not write.
    bool configured = false;
    for (int32_t i = 0; i < TapeMaxDevices && !configured; ++i)
      configured = Tape[i].configured && std::strcmp(Tape[i].configuredPath, path) == 0;
    return UserDeviceOpen(path, save ? O_RDWR : O_RDONLY, !configured);
  }
  return UserFileOpen(path, save ? O_RDWR : O_RDONLY, save, LibraryPermissions, nullptr);
}

// ---- Configuration and settings ---------------------------------------------------------

void TapeDefine() {
  if (TapeTotalDevices >= TapeMaxDevices) ErrorFatal(630, EvalChar[1]);
  int32_t format = -1;
  for (int32_t i = 0; i < 2; ++i)
    if (strcasecmp(EvalChar[1], TapeFormats[i]) == 0) format = i;
  if (format < 0) ErrorFatal(632, EvalChar[1]);
  TapeStruct& t = Tape[TapeTotalDevices];
  resetRecord(t);
  t.configured = 1;
  t.format = format;
  std::snprintf(t.displayName, sizeof t.displayName, "%s", EvalChar[2]);
  std::snprintf(t.devicePath, sizeof t.devicePath, "%s", EvalChar[3]);
  std::snprintf(t.configuredPath, sizeof t.configuredPath, "%s", EvalChar[3]);
  t.blockSize = EvalToInt32(EvalFloat[4]);
  std::printf("TAPE       : Format %s Device %s Block Size %d\n", TapeFormats[format], t.devicePath,
              int(t.blockSize));
  ++TapeTotalDevices;
}

const ConfigCommand TapeConfigCommands[] = {{"Tape", 4, 0, TapeDefine}, {nullptr, 0, 0, nullptr}};
int TapeConfig(const char* line) { return ConfigParseCommands(line, TapeConfigCommands); }

void TapeInit() {
  static bool cleared = false;
  if (!cleared) {
    for (int32_t i = TapeTotalDevices; i < TapeMaxDevices; ++i) resetRecord(Tape[i]);
    cleared = true;
  }
  TapeLoadActive = TapeSaveActive = 0;
  TapeStruct* t;
  if (!current(t)) return;
  TapeBlockSizeNumeric.Value = t->blockSize;
  TapeLoadStartFrameNumeric.Value = t->loadStart + 1;
  TapeLoadFramesNumeric.Value = t->loadFrames;
  TapeResize = t->resize;
  TapeResizeFilter = t->resizeFilter;
  TapeFormat = t->format;
  TapeFileFormat = t->fileFormat;
  TapeLoadActive = t->loadProcess != -1;
  TapeSaveActive = t->saveProcess != -1;
  std::snprintf(TapeName, sizeof TapeName, "%s", t->devicePath);
}

void TapeSetParameters() {
  TapeStruct* t;
  if (!current(t)) return;
  if (t->loadProcess != -1 || t->saveProcess != -1) Error(638);
  t->blockSize = int32_t(TapeBlockSizeNumeric.Value);
  t->loadStart = int32_t(TapeLoadStartFrameNumeric.Value) - 1;
  t->loadFrames = int32_t(TapeLoadFramesNumeric.Value);
  t->resize = TapeResize;
  t->resizeFilter = TapeResizeFilter;
  t->format = TapeFormat;
  t->fileFormat = TapeFileFormat;
}

// ---- Workers -------------------------------------------------------------------------

void TapeSaveProcess(void* arg) {
  TapeStruct& t = *static_cast<TapeStruct*>(arg);
  ClipRecord* clip = t.sourceClip;
  try {
    ProcessTimer timer{};
    ProcessTimerStart(&timer, t.saveFrames);
    for (int32_t i = 0; i < t.saveFrames; ++i) {
      ProcessSafePoint();  // where an abort's kill takes effect
      ProcessTime(&timer);
      MessageBackground(TapeMenu, 591, clip->AbbreviatedName, int(t.saveFrames), int(i), int(timer.minutesLeft),
                        int(timer.secondsLeft));
      ReadFrame(clip->Frame[i].No, t.saveBuffer);
      if (TapeWriteBlocks(t.saveFd, t.saveBuffer, t.saveRecordSize, t.blockSize) != 0) {
        const int error = errno;
        ProcessSafePoint();  // a write that an abort's kill broke off is no failure
        MessageBackground(TapeMenu, 595, std::strerror(error));
        noteFailure(t.saveFailure, std::strerror(error));
        clip->Lock = t.savedClipStatus;
        t.saveDone.store(1, std::memory_order_release);
        return;
      }
    }
    MessageBackground(TapeMenu, 594, clip->AbbreviatedName);
  } catch (const std::exception&) {
    // A frame that cannot be read ends the save as a failed write does. The end of a killed
    // worker, thrown at its safe points, is no std::exception and passes.
    MessageBackground(TapeMenu, 595, "frame store");
    noteFailure(t.saveFailure, "frame store");
  }
  clip->Lock = t.savedClipStatus;
  t.saveDone.store(1, std::memory_order_release);
}

void TapeSaveTar(void* arg) {
  TapeStruct& t = *static_cast<TapeStruct*>(arg);
  std::printf("TAR Format not supported yet\n");
  t.sourceClip->Lock = t.savedClipStatus;
  t.saveDone.store(1, std::memory_order_release);
}

void TapeLoadProcess(void* arg) {
  TapeStruct& t = *static_cast<TapeStruct*>(arg);
  ClipRecord* clip = t.destinationClip;
  if (schedctl(NDPRI, 0, 0) < 0) std::printf("Tape Load NDPRI failed.\n");
  try {
    const int32_t end = t.loadStart + t.loadFrames;
    ProcessTimer timer{};
    ProcessTimerStart(&timer, end);
    for (int32_t i = 0; i < end; ++i) {
      ProcessSafePoint();
      ProcessTime(&timer);
      MessageBackground(TapeMenu, 597, clip->AbbreviatedName, int(end), int(i), int(timer.minutesLeft),
                        int(timer.secondsLeft));
      if (TapeReadBlocks(t.loadFd, t.readBuffer, t.loadRecordSize, t.blockSize) != 0) {
        const int error = errno;
        ProcessSafePoint();  // a read that an abort's kill broke off is no failure
        MessageBackground(TapeMenu, 601, std::strerror(error));
        noteFailure(t.loadFailure, std::strerror(error));
        t.loadDone.store(1, std::memory_order_release);
        return;
      }
      if (i < t.loadStart) continue;
      const int32_t k = i - t.loadStart;
      if (!t.resizeBuffer) {
        WriteFrame(clip->Frame[k].No, t.readBuffer);
      } else {
        TapeFitPicture(t.readBuffer, t.storedWidth, t.storedHeight, t.resizeBuffer, FrameWidth, FrameHeight,
                       t.resize);
        WriteFrame(clip->Frame[k].No, t.resizeBuffer);
      }
      clip->Frame[k].State = 0;
    }
    MessageBackground(TapeMenu, 600, clip->AbbreviatedName);
    clip->Lock = 0;
  } catch (const std::exception&) {
    // As in the save, a killed worker's end passes.
    MessageBackground(TapeMenu, 601, "frame store");
    noteFailure(t.loadFailure, "frame store");
  }
  t.loadDone.store(1, std::memory_order_release);
}

void TapeLoadTar(void* arg) {
  TapeStruct& t = *static_cast<TapeStruct*>(arg);
  std::printf("TAR Format not supported yet\n");
  t.destinationClip->Lock = 0;
  t.loadDone.store(1, std::memory_order_release);
}

// ---- Starting transfers --------------------------------------------------------------

void TapeSave() {
  TapeStruct* t;
  if (!current(t)) Error(631);
  if (t->saveProcess != -1) Error(639);
  if (!ClipSelect(1, 2)) ErrorAbort();
  TapeSaveClip(FrontClipPtr);
}

void TapeSaveClip(ClipRecord* source) {
  TapeStruct* t;
  if (!current(t)) Error(631);
  if (t->saveProcess != -1) Error(639);
  TapeMenu = MenuCurrent;
  MessageDisplay(590, t->displayName);
  const int fd = TapeOpenPath(t->devicePath, true);
  if (fd < 0) ErrorUnix("%s", t->devicePath);
  t->saveFd = fd;
  t->saveRecordSize = TapeRecordSize(FrameByteSizeIO);
  t->sourceClip = source;
  t->saveFrames = source->Frames;
  t->savedClipStatus = source->Lock;

  TapeHeader h;
  h.frames = t->saveFrames;
  h.width = FrameWidth;
  h.height = FrameHeight;
  h.recordSize = t->saveRecordSize;
  std::snprintf(h.name, sizeof h.name, "%s", source->Name);
  h.format = TapeFormat;
  h.fileFormat = TapeFileFormat;
  freeBuffer(t->saveBuffer, t->saveBufferSize);
  uint8_t head[TapeHeaderSize];
  TapeHeaderEncode(h, head);
  // A header written short is an I/O error, as a record is.
  if (TapeWriteBlocks(fd, head, TapeHeaderSize, 0) != 0) {
    const int e = errno;
    closeFd(t->saveFd);
    errno = e;
    ErrorUnix("%s", t->devicePath);
  }
  t->saveBuffer = allocBuffer(uint64_t(t->saveRecordSize), t->saveBufferSize);
  if (!t->saveBuffer) {
    closeFd(t->saveFd);
    ErrorFatal(633, int(t->saveRecordSize));
  }
  source->Lock = 3;
  t->saveDone.store(0);
  t->saveFailure[0] = 0;
  pid_t pid = -1;
  if (t->format == 0) pid = sproc(TapeSaveProcess, PR_SALL, t);
  else if (t->format == 1) pid = sproc(TapeSaveTar, PR_SALL, t);
  if (pid < 0) {
    source->Lock = t->savedClipStatus;
    closeFd(t->saveFd);
    ReelReDraw = 1;
    ErrorUnix("Tape Save");
  }
  t->saveProcess = pid;
  ReelClipSetBusy(source, true);  // until the save has ended or been stopped
  TapeSaveActive = 1;
  ReelReDraw = 1;
  CursorChange(1);
}

void TapeLoad() {
  TapeStruct* t;
  if (!current(t)) Error(631);
  if (t->loadProcess != -1) Error(639);
  if (!ClipSelect(0x20, 2)) ErrorAbort();
  TapeLoadInto(DestinationReel, DestinationClip);
}

void TapeLoadInto(int16_t reel, int16_t position) {
  TapeStruct* t;
  if (!current(t)) Error(631);
  if (t->loadProcess != -1) Error(639);
  TapeMenu = MenuCurrent;
  MessageDisplay(596, t->displayName);
  const int fd = TapeOpenPath(t->devicePath, false);
  if (fd < 0) ErrorUnix("%s", t->devicePath);
  t->loadFd = fd;
  uint8_t head[TapeHeaderSize];
  const ssize_t got = read(fd, head, TapeHeaderSize);
  if (got < 0) {
    const int e = errno;
    closeFd(t->loadFd);
    errno = e;
    ErrorUnix("%s", t->devicePath);
  }
  // A header shorter than its record (an empty tape, a file cut short) is no tape's.
  TapeHeader h;
  if (TapeHeaderDecode(head, size_t(got), h) != 0) {
    closeFd(t->loadFd);
    if (h.magic == TapeMagic) Error(635, double(h.version));
    Error(635, 0.0);
  }
  t->storedFrames = h.frames;
  t->storedWidth = h.width;
  t->storedHeight = h.height;
  t->loadRecordSize = h.recordSize;
  // A refused load changes no setting: the device's format and the load's count (and the
  // menu showing it) are put back.
  const auto setFormat = t->format;
  const auto setFileFormat = t->fileFormat;
  const int32_t setFrames = t->loadFrames;
  const int32_t shownFrames = TapeLoadFramesNumeric.Value;
  const bool shown = t == &Tape[tapeCurDev];
  ClipRecord* clip = nullptr;
  try {
    t->format = h.format;
    t->fileFormat = h.fileFormat;
    // "Frames All" stands for the rest of the file from the start frame. The count stays the
    // tape's load frames and is shown, so that the next load does what the menu says.
    if (t->loadFrames == 0) t->loadFrames = t->storedFrames - t->loadStart;
    if (t->loadStart < 0 || t->loadStart >= t->storedFrames || t->loadFrames <= 0 ||
        int64_t(t->loadStart) + t->loadFrames > t->storedFrames) {
      closeFd(t->loadFd);
      Error(642, int(t->storedFrames));
    }
    if (shown && TapeLoadFramesNumeric.Value != t->loadFrames) {
      TapeLoadFramesNumeric.Value = t->loadFrames;
      MenuUpdate(&TapeLoadFramesNumeric, 0);
    }
    freeBuffer(t->resizeBuffer, t->resizeBufferSize);
    freeBuffer(t->readBuffer, t->readBufferSize);
    if (t->storedWidth != FrameWidth || t->storedHeight != FrameHeight) {
      t->resizeBuffer = allocBuffer(uint64_t(uint32_t(FrameByteSizeIO)), t->resizeBufferSize);
      if (!t->resizeBuffer) {
        closeFd(t->loadFd);
        ErrorFatal(633, int(FrameByteSizeIO));
      }
    }
    // Written into the frame store directly, the buffer must hold a whole frame transfer.
    const uint64_t readSize = uint64_t(t->loadRecordSize > FrameByteSizeIO ? t->loadRecordSize : FrameByteSizeIO);
    t->readBuffer = allocBuffer(readSize, t->readBufferSize);
    if (!t->readBuffer) {
      closeFd(t->loadFd);
      ErrorFatal(633, int(t->loadRecordSize));
    }
    // Nothing is loaded unless every frame has a place; the tape then stays idle, so that it
    // neither holds the device nor refuses the program's end.
    auto release = [t] {
      closeFd(t->loadFd);
      freeBuffer(t->resizeBuffer, t->resizeBufferSize);
      freeBuffer(t->readBuffer, t->readBufferSize);
    };
    if (getNbFreeFrames() < t->loadFrames) {
      release();
      Error(634, int(t->loadFrames));
    }
    int32_t k = 0;
    try {
      clip = ReelAllocateClip(reel, t->loadFrames, position);
      std::snprintf(clip->Name, sizeof clip->Name, "%s", h.name);
      SetAbbreviatedClipName(clip);
      for (; k < t->loadFrames; ++k) {
        const int32_t f = allocFreeFrame();
        if (f < 0) Error(634, int(t->loadFrames));
        clip->Frame[k].No = f;
        clip->Frame[k].State = TapeFlagUnloaded;
      }
    } catch (const ErrorUnwind&) {
      // The frames taken go back with the clip.
      if (clip) {
        clip->Frames = k;
        ClipDelete(reel, DestinationClip);
        ReelReDraw = 1;
      }
      release();
      throw;
    }
    clip->Lock = 2;
    t->destinationClip = clip;
    t->loadDone.store(0);
    t->loadFailure[0] = 0;
    pid_t pid = -1;
    if (t->format == 0) pid = sproc(TapeLoadProcess, PR_SALL, t);
    else if (t->format == 1) pid = sproc(TapeLoadTar, PR_SALL, t);
    if (pid < 0) {
      clip->Lock = 0;
      closeFd(t->loadFd);
      ClipDelete(reel, DestinationClip);
      t->destinationClip = nullptr;
      ReelReDraw = 1;
      ErrorUnix("Tape Load");
    }
    t->loadProcess = pid;
  } catch (const ErrorUnwind&) {
    t->format = setFormat;
    t->fileFormat = setFileFormat;
    t->loadFrames = setFrames;
    if (shown && TapeLoadFramesNumeric.Value != shownFrames) {
      TapeLoadFramesNumeric.Value = shownFrames;
      MenuUpdate(&TapeLoadFramesNumeric, 0);
    }
    throw;
  }
  ReelClipSetBusy(clip, true);  // until the load has ended or been stopped
  ReelCenterClip(reel, DestinationClip, 0);
  TapeLoadActive = 1;
  CursorChange(1);
}

// ---- Finishing and stopping ----------------------------------------------------------

namespace {
// Collects an ended worker so that the process layer forgets it.
void reap(pid_t pid) {
  if (pid > 0) ProcessWaitpid(pid, nullptr, 0);
}

// A load's or a save's worker has ended: its file and buffers go, and no done flag is left.
void releaseLoad(TapeStruct& t) {
  closeFd(t.loadFd);
  t.loadDone.store(0);
  freeBuffer(t.resizeBuffer, t.resizeBufferSize);
  freeBuffer(t.readBuffer, t.readBufferSize);
}
void releaseSave(TapeStruct& t) {
  closeFd(t.saveFd);
  t.saveDone.store(0);
  freeBuffer(t.saveBuffer, t.saveBufferSize);
}

// The entries of a load's clip before its first entry never loaded.
int32_t loadedFrames(const ClipRecord* clip) {
  int32_t n = 0;
  while (n < clip->Frames && !(clip->Frame[n].State & TapeFlagUnloaded)) ++n;
  return n;
}

// The clip of a load that ended, not busy any more, unlocked and cut to the frames loaded
// before its first entry never loaded; the frames cut off go back to the store, and a clip
// that loaded nothing leaves the desktop.
void keepLoadedFrames(ClipRecord* clip) {
  clip->Lock = 0;
  const int32_t n = loadedFrames(clip);
  if (n > 0 && n == clip->Frames) return;
  if (n == 0) {
    if (clip->SoftClip) SoftClipRemoveFromDesktop(clip->SoftClip);
    ReelReDraw = 1;
  } else {
    for (int32_t k = n; k < clip->Frames; ++k) decFrameRef(clip->Frame[k].No);
    clip->Frames = n;
  }
}
}  // namespace

void TapeCheckIdle() {
  for (int32_t i = 0; i < TapeTotalDevices; ++i) {
    TapeStruct& t = Tape[i];
    if (!t.configured) continue;
    if (t.loadDone.load(std::memory_order_acquire)) {
      // A failed load is shown as failed, not as finished, for later redraws too.
      if (t.loadFailure[0]) MessageDisplay(601, t.loadFailure);
      else MessageDisplay(598, t.displayName);
      reap(t.loadProcess);
      ReelClipSetBusy(t.destinationClip, false);
      // A load ended by a failed read leaves entries never loaded: they go as an abort's do.
      ClipRecord* clip = t.destinationClip;
      if (clip && loadedFrames(clip) < clip->Frames) keepLoadedFrames(clip);
      t.destinationClip = nullptr;
      t.loadProcess = -1;
      releaseLoad(t);
      ReelReDraw = 1;
      if (i == tapeCurDev) TapeLoadActive = 0;
      MenuDisplay();
    }
    if (t.saveDone.load(std::memory_order_acquire)) {
      if (t.saveFailure[0]) MessageDisplay(595, t.saveFailure);
      else MessageDisplay(592, t.displayName);
      reap(t.saveProcess);
      ReelClipSetBusy(t.sourceClip, false);
      t.sourceClip = nullptr;
      t.saveProcess = -1;
      releaseSave(t);
      ReelReDraw = 1;
      if (i == tapeCurDev) TapeSaveActive = 0;
      MenuDisplay();
    }
  }
}

int TapeCheckActive() {
  for (int32_t i = 0; i < TapeTotalDevices; ++i)
    if (Tape[i].configured && (Tape[i].loadFd != -1 || Tape[i].saveFd != -1)) return 1;
  return 0;
}

void TapeCheckUnInit() {
  if (TapeCheckActive()) Error(640);
}

void TapeLoadAbort() {
  TapeStruct* t;
  if (current(t) && t->loadProcess != -1) {
    ProcessKill(t->loadProcess, SIGKILL);
    reap(t->loadProcess);
    t->loadProcess = -1;
    releaseLoad(*t);
    MessageDisplay(599, t->displayName);
    ClipRecord* clip = t->destinationClip;
    if (clip) {
      ReelClipSetBusy(clip, false);
      keepLoadedFrames(clip);
      t->destinationClip = nullptr;
    }
  }
  TapeLoadActive = 0;
}

void TapeSaveAbort() {
  TapeStruct* t;
  if (current(t) && t->saveProcess != -1) {
    ProcessKill(t->saveProcess, SIGKILL);
    reap(t->saveProcess);
    t->saveProcess = -1;
    releaseSave(*t);
    MessageDisplay(593, t->displayName);
    if (t->sourceClip) t->sourceClip->Lock = t->savedClipStatus;
    ReelClipSetBusy(t->sourceClip, false);
    t->sourceClip = nullptr;
    ReelReDraw = 1;
  }
  TapeSaveActive = 0;
}

namespace {

void killLoad(TapeStruct* t) {
  if (t->loadProcess == -1) return;
  ProcessKill(t->loadProcess, SIGKILL);
  reap(t->loadProcess);
  t->loadProcess = -1;
  ReelClipSetBusy(t->destinationClip, false);
  t->destinationClip = nullptr;
  releaseLoad(*t);
}

void killSave(TapeStruct* t) {
  if (t->saveProcess == -1) return;
  ProcessKill(t->saveProcess, SIGKILL);
  reap(t->saveProcess);
  t->saveProcess = -1;
  ReelClipSetBusy(t->sourceClip, false);
  t->sourceClip = nullptr;
  releaseSave(*t);
}

}  // namespace

void TapeKillLoad() {
  TapeStruct* t;
  if (current(t)) killLoad(t);
}

void TapeKillSave() {
  TapeStruct* t;
  if (current(t)) killSave(t);
}

// Every tape's workers, not only the current tape's: one left running on another tape would
// go on writing into the store after the program has gone.
void TapeUnInit() {
  for (int32_t i = 0; i < TapeMaxDevices; ++i) {
    if (!Tape[i].configured) continue;
    killLoad(&Tape[i]);
    killSave(&Tape[i]);
  }
}

// ---- Menu rows -----------------------------------------------------------------------

void TapeNameDraw() {
  TapeStruct* t;
  if (!current(t) || !MenuItem) return;
  if (!(MenuItem->Bits & ITEM_POPUP_LIST))
    for (int32_t i = 0; i < TapeTotalDevices; ++i)
      if (Tape[i].configured) MenuAddPopup(MenuItem, Tape[i].displayName);
  if (MenuItem->Titles && MenuItem->TitleCurrent >= 0 && MenuItem->TitleCurrent < MenuItem->TitleCount)
    MenuDrawItemTitle(MenuItem->Titles[MenuItem->TitleCurrent]);
}

void TapeNamePick() {
  TapeStruct* t;
  if (current(t)) MenuPickRect();
}

void TapeDeviceNameChanged(char* text) {
  TapeStruct* t;
  if (current(t)) std::snprintf(t->devicePath, sizeof t->devicePath, "%s", text);
}

void TapeLoadFramesDraw() {
  char title[32];
  if (TapeLoadFramesNumeric.Value == 0) std::snprintf(title, sizeof title, "Frames All");
  else std::snprintf(title, sizeof title, "Frames %d", int(TapeLoadFramesNumeric.Value));
  MenuDrawItemTitle(title);
}

// The rows take a press over their rectangles (the name row while its tape is configured); the
// two lights only show a transfer and take none.
MenuFunctionRecord TapeMenuFunctions[] = {
    {"TapeSave", 0x10, 0x29a, nullptr, TapeSave, nullptr, 0, nullptr, MenuPickRect, nullptr},
    {"TapeLoad", 0x10, 0x29a, nullptr, TapeLoad, nullptr, 0, nullptr, MenuPickRect, nullptr},
    {"TapeSaveActive", 0x100, 0, &TapeSaveActive, nullptr, nullptr, 1, nullptr, nullptr, nullptr},
    {"TapeLoadActive", 0x100, 0, &TapeLoadActive, nullptr, nullptr, 1, nullptr, nullptr, nullptr},
    {"TapeSaveAbort", 0x10, 0x21a, nullptr, TapeSaveAbort, nullptr, 0, nullptr, MenuPickRect, nullptr},
    {"TapeLoadAbort", 0x10, 0x21a, nullptr, TapeLoadAbort, nullptr, 0, nullptr, MenuPickRect, nullptr},
    {"TapeName", 0x200, 0x211, &tapeCurDev, TapeInit, nullptr, 0, TapeNameDraw, TapeNamePick, nullptr},
    {"TapeDeviceName", 0x40, 0x296, &TapeNameString, nullptr, nullptr, 0, nullptr, MenuPickRect, nullptr},
    {"TapeFormat", 0x200, 0x213, &TapeFormat, TapeSetParameters, nullptr, 0, nullptr, MenuPickRect, nullptr},
    {"TapeFileFormat", 0x200, 0x213, &TapeFileFormat, TapeSetParameters, nullptr, 0, nullptr, MenuPickRect, nullptr},
    {"TapeBlockSize", 0x200, 0x226, &TapeBlockSizeNumeric, TapeSetParameters, nullptr, 0, nullptr, MenuPickRect,
     nullptr},
    {"TapeLoadStartFrame", 0x200, 0x226, &TapeLoadStartFrameNumeric, TapeSetParameters, nullptr, 0, nullptr,
     MenuPickRect, nullptr},
    {"TapeLoadFrames", 0x200, 0x224, &TapeLoadFramesNumeric, TapeSetParameters, nullptr, 0, TapeLoadFramesDraw,
     MenuPickRect, nullptr},
    {"TapeResize", 0x200, 0x213, &TapeResize, TapeSetParameters, nullptr, 0, nullptr, MenuPickRect, nullptr},
    {"TapeResizeFilter", 0x200, 0x213, &TapeResizeFilter, TapeSetParameters, nullptr, 0, nullptr, MenuPickRect,
     nullptr},
    MENU_TABLE_END,
};
