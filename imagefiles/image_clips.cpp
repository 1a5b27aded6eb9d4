// The Image menu's work on clips: import of one file, a numbered sequence or every listed
// file into new clips on the destination reel (with the "_alpha" companion), export of the
// front clip's current frame or of all its frames, and removal of a file or a sequence.
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstring>
#include <string>
#include <strings.h>

#include "desktop/desktop.h"
#include "imagefiles/f_softimage.h"
#include "imagefiles/image.h"
#include "imagefiles/imagefiles.h"
#include "imgproc/ip.h"
#include "imgproc/ip_buffer.h"
#include "imgproc/ip_colour.h"
#include "model/clip_desktop.h"
#include "base/clock.h"
#include "base/error.h"
#include "base/library_path.h"
#include "base/message.h"
#include "shell/cursor.h"
#include "shell/graphics.h"
#include "shell/menu_dispatch.h"
#include "shell/pointer.h"
#include "zevezazave/frameGeometry.h"
#include "frames/memory.h"

namespace {

constexpr int ErrorInterrupted = 5;
constexpr int ErrorAbandoned = 10;
constexpr int ErrorFramesFull = 113;
constexpr int ErrorPattern = 542;
constexpr int ErrorMissing = 543;
constexpr int ErrorExportInterrupted = 552;
constexpr int ErrorSinglePercent = 559;
constexpr int MessageLoad = 570;
constexpr int MessageLoadNext = 571;
constexpr int MessageSave = 572;
constexpr int MessageSaveNext = 573;
constexpr int MessageRemoveNext = 574;
constexpr int MessageRemoveConfirm = 623;

constexpr int16_t CursorNormal = 1;

// The picture every import reads into: the colour plane in FrameA, the alpha plane in FrameB.
IM_Image Picture{};

// The clips the import under way fills (the roles' pointers may be reset by a pick).
ClipStruct* ImportClip = nullptr;
ClipStruct* AlphaClip = nullptr;

// The progress figures of a message: files done of the files counted, and the time left.
std::string Progress(const ProcessTimer& timer, int32_t total) {
  char text[64];
  std::snprintf(text, sizeof text, "%d/%d %02d:%02d", timer.itemsDone, total, timer.minutesLeft,
                timer.secondsLeft);
  return text;
}

// A free frame of the partition with its one reference; a full partition is an error here,
// never a frame number -1 in an entry.
int32_t FreeFrame() {
  const int32_t frame = clipstore::allocFreeFrame();
  if (frame < 0) Error(ErrorFramesFull);
  return frame;
}

// Appends an entry naming `frame`, taken for it: a clip that cannot take the entry gives the
// frame back before its error goes on, as no entry would ever name it.
void AppendEntry(ClipStruct* clip, int32_t frame) {
  try {
    ClipAllocateFrames(clip, 1);
  } catch (...) {
    clipstore::decFrameRef(frame);
    throw;
  }
  ClipFramePtr->No = frame;
}

void WritePicture(int32_t frame, void* buffer) {
  if (ModelNeighbours.WriteFrame) ModelNeighbours.WriteFrame(frame, buffer);
}

void ReadPicture(int32_t frame, void* buffer) {
  if (ModelNeighbours.ReadFrame) ModelNeighbours.ReadFrame(frame, buffer);
}

// The frame pool's FrameC onwards is the work area of a resized import.
void SetResizeArea() {
  if (!FrameC || FramePageSize <= 0 || MemoryTotalBuffers <= 2) return;
  ImageResizeBuffer = FrameC;
  ImageResizeBufferSize = uint64_t(FramePageSize) * uint64_t(MemoryTotalBuffers - 2);
}

void StartPicture() {
  Picture = IM_Image{FrameA, FrameB, FrameWidth, FrameHeight, 1, -1};
  SetResizeArea();
}

void SetLayout() { Picture.channels = ImportAlpha ? 2 : 1; }

int16_t IndexOf(int16_t reel, const ClipStruct* clip) {
  if (!clip) return -1;
  const int16_t n = ReelClipCount(reel);
  for (int16_t i = 0; i < n; ++i)
    if (ReelClipAt(reel, i) == clip) return i;
  return -1;
}

// The end of every import, also when it stops on an error: an unused companion goes, an
// import clip that received nothing goes wherever it stands, and the reel's last clip is
// centred.
void FinishImport() {
  ImageLoadAlphaCheck();
  const int16_t at = IndexOf(DestinationReel, ImportClip);
  if (at >= 0 && ImportClip->Frames == 0) ClipDelete(DestinationReel, at);
  ImportClip = AlphaClip = nullptr;
  ReelCenterLastClip(DestinationReel);
  ReelUpdate(DestinationReel);
}

// The prefix of a derived pattern, when it is long enough to name a clip.
bool PrefixName(const char* file, const char* extension, char* name, size_t size) {
  char pattern[ImagePatternSize];
  int32_t start = 0, first = 0, last = 0;
  if (ImageSequencePattern(file, extension, pattern, sizeof pattern, &start, &first, &last) != 0)
    return false;
  if (first < 2) return false;
  std::snprintf(name, size, "%.*s", int(first), file);
  return true;
}

void FormatName(const char* pattern, int32_t number, char* name, size_t size) {
  if (ImagePatternFormat(pattern, number, name, size) != 0) Error(ErrorPattern, pattern);
}

void ImportPath(const char* name, char* path) {
  LibraryMakePath(ImageDirectory, ImageExtension, name, path);
}

// A sequence derived from a chosen file lies beside that file (LibraryLastDirectory after its
// ImportPath), which a typed name may put outside the image directory.
void MemberPath(const std::string& directory, const char* name, char* path) {
  ImportPath((directory + name).c_str(), path);
}

void LoadOne() {
  char path[LibraryPathSize];
  ImportPath(ImageFileName, path);
  ImageLoadClip(Library_File);
  MessageDisplay(MessageLoad, path);
  SetLayout();
  ImageLoadFrame(path);
}

void LoadSequence() {
  char path[LibraryPathSize];
  ImportPath(ImageFileName, path);
  // A typed pattern names its own directory, or none for the image directory's.
  const bool derived = strcasecmp(ImageSequenceName, "Auto") == 0;
  const std::string directory = derived ? LibraryLastDirectory() : std::string();
  char file[LibraryPathSize], extension[LibraryExtensionSize];
  std::snprintf(file, sizeof file, "%s", Library_File);
  std::snprintf(extension, sizeof extension, "%s", Library_Extn);
  ImageLoadClip(file);

  int32_t number = StepMode ? SequenceStartNumeric.Value : 1;
  const int32_t step = StepMode && SequenceStepNumeric.Value > 0 ? SequenceStepNumeric.Value : 1;
  char pattern[ImagePatternSize];
  if (derived) {
    int32_t first = 0, last = 0;
    const int rc =
        ImageSequencePattern(file, extension, pattern, sizeof pattern, &number, &first, &last);
    if (rc != 0) Error(rc, file);
    if (first >= 2) {
      std::snprintf(ImportClip->Name, sizeof ImportClip->Name, "%.*s", int(first), file);
      SetAbbreviatedClipName(ImportClip);
      if (AlphaClip) {
        std::snprintf(AlphaClip->Name, sizeof AlphaClip->Name, "%.*s_alpha", int(first), file);
        SetAbbreviatedClipName(AlphaClip);
      }
    }
  } else {
    std::snprintf(pattern, sizeof pattern, "%s", ImageSequenceName);
  }
  if (!std::strchr(pattern, '%') || ImagePatternCheck(pattern) != 0) Error(ErrorPattern, pattern);

  char name[LibraryPathSize];
  int32_t count = 0;
  if (StepMode) {
    count = (SequenceStopNumeric.Value - SequenceStartNumeric.Value + 1) / step;
  } else {
    for (int32_t n = number; n < INT32_MAX; ++n, ++count) {
      FormatName(pattern, n, name, sizeof name);
      MemberPath(directory, name, path);
      if (!CheckFileExists(path)) break;
    }
  }
  ProcessTimer timer{};
  ProcessTimerStart(&timer, count > 0 ? count : 1);

  int32_t recorded = 0;
  for (;;) {
    FormatName(pattern, number, name, sizeof name);
    MemberPath(directory, name, path);
    if (!CheckFileExists(path)) {
      if (ImportClip->Frames == 0) Error(ErrorMissing, name);
      if (!derived) recorded = ErrorMissing;
      break;
    }
    ProcessTime(&timer);
    SetLayout();
    const bool load = !StepMode || (number >= SequenceStartNumeric.Value &&
                                    number <= SequenceStopNumeric.Value);
    if (load) {
      MessageDisplay(MessageLoadNext, name, Progress(timer, count).c_str());
      ImageLoadFrame(path);
    }
    if (PointerRead()) {
      recorded = ErrorInterrupted;
      break;
    }
    if (number > INT32_MAX - step) break;
    number += step;
  }
  FinishImport();
  if (recorded) Error(recorded, path);
}

void LoadListed() {
  LibraryRewind();
  LibraryEntry* entry = LibraryNextFile();
  if (!entry) return;
  char path[LibraryPathSize], name[LibraryPathSize];
  char previous[LibraryPathSize], extension[LibraryExtensionSize];
  auto newClip = [&] {
    if (!PrefixName(Library_File, Library_Extn, name, sizeof name))
      std::snprintf(name, sizeof name, "%s", Library_File);
    ImageLoadClip(name);
  };
  ImportPath(entry->Name, path);
  std::snprintf(previous, sizeof previous, "%s", Library_File);
  std::snprintf(extension, sizeof extension, "%s", Library_Extn);
  newClip();
  MessageDisplay(MessageLoad, path);
  SetLayout();
  ImageLoadFrame(path);
  const int32_t listed = LibraryTotalFiles - LibraryTotalDirectories;
  ProcessTimer timer{};
  ProcessTimerStart(&timer, listed);

  bool interrupted = false;
  for (;;) {
    entry = LibraryNextFile();
    if (entry) ImportPath(entry->Name, path);
    if (SegmentClip) {
      if (!entry || !ImageSameSequence(previous, Library_File, extension)) {
        ImageLoadAlphaCheck();
        if (!entry) break;
        newClip();
      }
    } else if (!entry) {
      break;
    }
    std::snprintf(previous, sizeof previous, "%s", Library_File);
    std::snprintf(extension, sizeof extension, "%s", Library_Extn);
    ProcessTime(&timer);
    MessageDisplay(MessageLoadNext, entry->Name, Progress(timer, listed).c_str());
    SetLayout();
    ImageLoadFrame(path);
    if (PointerRead()) {
      interrupted = true;
      break;
    }
  }
  FinishImport();
  if (interrupted) Error(ErrorInterrupted, path);
}

// Restores the cursor whichever way the work ends.
struct BusyCursor {
  int16_t previous;
  BusyCursor() : previous(CursorChange(0)) {}
  ~BusyCursor() { CursorChange(previous > 0 ? previous : CursorNormal); }
};

ClipStruct* NewClip(const char* name) { return ReelAllocateNamedClip(name); }

}  // namespace

void ImageLoadClip(const char* name) {
  ImageAlphaWritten = 0;
  ImportClip = FrontClipPtr = NewClip(name);
  AlphaClip = nullptr;
  if (ImportAlpha) {
    const std::string alpha = std::string(name) + "_alpha";
    AlphaClip = BackClipPtr = NewClip(alpha.c_str());
  }
}

void ImageLoadAlphaCheck() {
  if (!ImportAlpha || ImageAlphaWritten || !AlphaClip) return;
  const int16_t at = IndexOf(DestinationReel, AlphaClip);
  if (at >= 0) ClipDelete(DestinationReel, at);
  AlphaClip = nullptr;
  BackClipPtr = nullptr;
}

void ImageLoadFrame(const char* path) {
  const char* file = Apple(UnCompress(path));
  ImageLoadRGB(file, &Picture, ImageFileType);
  if (!ImportClip || (Picture.channels != 1 && Picture.channels != 2)) return;
  const int32_t frame = FreeFrame();
  AppendEntry(ImportClip, frame);
  WritePicture(frame, Picture.data);

  if (!ImportAlpha || Picture.channels != 2 || !AlphaClip) return;
  const int32_t alpha = FreeFrame();
  AppendEntry(AlphaClip, alpha);
  SetAbbreviatedClipName(AlphaClip);
  IP_CopyChannel_Buffer(Picture.alpha, IP_Buffer, IP_RED, IP_RED | IP_GREEN | IP_BLUE, 24, 24);
  if (ImportAlphaInvert) IP_Negative_Buffer(IP_Buffer, IP_Buffer);
  WritePicture(alpha, IP_Buffer);
  ImageAlphaWritten = 1;
}

// The press that started the work is not an interrupt: only a new press after it is.
void ImageLoad(char*) {
  BusyCursor cursor;
  StartPicture();
  PointerWaitOff();
  try {
    switch (ImageImportMode) {
      case 0:
        LoadOne();
        FinishImport();
        break;
      case 1:
        LoadSequence();
        break;
      case 2:
        LoadListed();
        break;
      default:
        break;
    }
  } catch (const ErrorUnwind&) {
    if (ImportClip) FinishImport();
    throw;
  }
}

void ImageSave(char* chosen) {
  BusyCursor cursor;
  IM_SoftSetAspect(GraphicsPixelAspectRatio);
  ClipStruct* clip = FrontClipPtr;
  if (!clip || !chosen) ErrorAbort();
  char path[LibraryPathSize];
  if (ImageExportMode == 0) {
    if (std::strchr(chosen, '%')) Error(ErrorSinglePercent, chosen);
    ImportPath(chosen, path);
    if (!LibraryCheckOverwrite(path)) return;
    if (!FrontFramePtr || FrontFrame < 0 || FrontFrame >= clip->Frames) ErrorAbort();
    MessageDisplay(MessageSave, path);
    ReadPicture(FrontFramePtr[FrontFrame].No, FrameA);
    ImageSaveRGB(path, FrameA, FrameWidth, FrameHeight, ImageFileType, ImageCompression);
    return;
  }
  std::string pattern = chosen;
  if (!std::strchr(chosen, '%')) pattern += ExportSequenceName;
  if (ImagePatternCheck(pattern.c_str()) != 0) Error(ErrorPattern, pattern.c_str());
  char name[LibraryPathSize];
  FormatName(pattern.c_str(), 1, name, sizeof name);
  ImportPath(name, path);
  if (!LibraryCheckOverwrite(path)) return;
  ProcessTimer timer{};
  ProcessTimerStart(&timer, clip->Frames);
  PointerWaitOff();
  for (int32_t i = 1; i <= clip->Frames; ++i) {
    FormatName(pattern.c_str(), i, name, sizeof name);
    ImportPath(name, path);
    ProcessTime(&timer);
    MessageDisplay(MessageSaveNext, name, Progress(timer, clip->Frames).c_str());
    ReadPicture(clip->Frame[i - 1].No, FrameA);
    ImageSaveRGB(path, FrameA, FrameWidth, FrameHeight, ImageFileType, ImageCompression);
    if (PointerRead()) Error(ErrorExportInterrupted);
  }
}

namespace {

void RemoveFile(const char* path) {
  if (LibraryRemove(path) != 0) ErrorUnix("%s", path);
}

void RemoveSequence(const char* chosen) {
  char path[LibraryPathSize];
  ImportPath(chosen, path);
  const std::string directory = LibraryLastDirectory();
  char pattern[ImagePatternSize];
  int32_t start = 0, first = 0, last = 0;
  const int rc = ImageSequencePattern(Library_File, Library_Extn, pattern, sizeof pattern, &start,
                                      &first, &last);
  if (rc != 0) Error(rc, Library_File);
  char name[LibraryPathSize];
  int32_t count = 0;
  for (int32_t n = start; n < INT32_MAX; ++n, ++count) {
    FormatName(pattern, n, name, sizeof name);
    MemberPath(directory, name, path);
    if (!CheckFileExists(path)) break;
  }
  MessageDisplay(MessageRemoveConfirm);
  if (!MenuCheckConfirmOnly(nullptr)) Error(ErrorAbandoned);
  ProcessTimer timer{};
  ProcessTimerStart(&timer, count > 0 ? count : 1);
  PointerWaitOff();
  for (int32_t n = start;; ++n) {
    FormatName(pattern, n, name, sizeof name);
    MemberPath(directory, name, path);
    if (!CheckFileExists(path)) {
      // Fewer files than were counted: one went missing while the others were removed.
      if (n - start < count) Error(ErrorMissing, path);
      return;
    }
    ProcessTime(&timer);
    MessageDisplay(MessageRemoveNext, path, Progress(timer, count).c_str());
    RemoveFile(path);
    if (PointerRead()) Error(ErrorInterrupted, path);
    if (n == INT32_MAX) return;
  }
}

}  // namespace

void ImageRemove(char* chosen) {
  try {
    if (chosen && ImageRemoveMode == 0) {
      char path[LibraryPathSize];
      ImportPath(chosen, path);
      LibraryCheckRemove(path);
      RemoveFile(path);
    } else if (chosen && ImageRemoveMode == 1) {
      RemoveSequence(chosen);
    }
  } catch (const ErrorUnwind&) {
    LibraryScanFiles(ImageDirectory, ImageExtension, LibraryFilter);
    throw;
  }
  LibraryScanFiles(ImageDirectory, ImageExtension, LibraryFilter);
}
