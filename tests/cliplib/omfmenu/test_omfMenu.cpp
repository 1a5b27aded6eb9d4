// The OMF menu's own steps outside the drawing: opening files for import (a second closes
// the first, an empty media name takes the file's), moving through the frames, the default
// boxes, the names of an export and its refusals, and adding media to an existing file.
// Refused exports leave an existing file as it was, a failed frame read drops the cached
// resize, an import stopped at a frame keeps a clip only when it got frames, and an export
// whose frame read fails closes its file with the frames written (none: the file as it was). A
// clip deleted or cut under the open export page is read only as far as the desktop holds it.
#include <gtest/gtest.h>

#include <dirent.h>

#include <algorithm>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "cliplib/omfmenu/omfMenu.h"
#include "desktop/desktop.h"
#include "base/error.h"
#include "effects/module.h"
#include "platform/irisgl/device.h"
#include "platform/irisgl/internal.h"
#include "shell/neighbours.h"
#include "shell/pointer.h"
#include "shell/viewer.h"
#include "zevezazave/frameGeometry.h"
#include "frames/frames.h"
#include "frames/memory.h"
#include "tests/support/file_bytes.h"
#include "tests/paint/menu_confirm.h"
#include "shell/keyboard.h"

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

template <typename F>
int32_t ErrorOf(F f) {
  try {
    f();
  } catch (const ErrorUnwind& e) {
    return e.number ? e.number : -1;
  }
  return 0;
}

int OpenDescriptors() {
  int n = 0;
  for (const auto& e : fs::directory_iterator("/proc/self/fd")) (void)e, ++n;
  return n;
}

class OMFMenu : public testing::Test {
 protected:
  void SetUp() override {
    dir = fs::path(ZELKO_TEST_TMP) / "omfmenu";
    fs::create_directories(dir);
    saved = {FrameWidth, FrameHeight, FramePageSize, FrameByteSize, MemoryTotalBuffers};
    FrameWidth = 64, FrameHeight = 48, FrameByteSize = 64 * 48 * 3;
    FramePageSize = 4 * 4096;
    MemoryTotalBuffers = 10;
    pool.assign(size_t(MemoryTotalBuffers) * size_t(FramePageSize), 0);
    savedA = FrameA, savedB = FrameB;
    FrameA = pool.data();
    FrameB = pool.data() + FramePageSize;
    std::snprintf(OMFDirectory, sizeof OMFDirectory, "%s", dir.c_str());
    std::snprintf(OMFExtension, sizeof OMFExtension, "omf");
    if (!OMFCropBox) OMFCropBox = CropBoxCreate();
    CropBoxSet(OMFCropBox);
    CropBoxSetVisibility(0);
    OMFInfo.result = FrameB;
    OMFFile = nullptr;
    OMFAVR = OMFAVRNone;
    OMFFileNameSet = OMFClipNameSet = 0;
    OMFFileName[0] = OMFClipName[0] = '\0';
  }
  void TearDown() override {
    if (OMFFile) omfCloseFile(OMFFile);
    OMFFile = nullptr;
    std::tie(FrameWidth, FrameHeight, FramePageSize, FrameByteSize, MemoryTotalBuffers) = saved;
    FrameA = savedA, FrameB = savedB;
  }

  // A raw file of `frames` 8 x 6 frames whose first byte is the frame number; media `name`.
  fs::path File(const std::string& file, int frames, const char* name) {
    const fs::path path = dir / (file + ".omf");
    fs::remove(path);
    omfHdl_t f = omfCreateFile(path.c_str());
    omfMediaDesc d;
    d.kind = 1, d.width = 8, d.height = 6, d.sampleRate = 25, d.name = const_cast<char*>(name);
    EXPECT_EQ(omfSetMediaDesc(nullptr, f, omfKindVideo, &d, 0), 0);
    for (int i = 1; i <= frames; ++i) {
      Bytes p(8 * 6 * 3, uint8_t(i));
      EXPECT_EQ(omfWriteSamples(f, 1, p.data(), int32_t(p.size())), 0);
    }
    EXPECT_EQ(omfCloseFile(f), 0);
    return path;
  }
  // The first byte of the imported frame's top row (the file's first pixel).
  uint8_t TopLeft() const { return OMFImageBuffer[size_t(OMFImageHeight - 1) * size_t(OMFRowBytes(OMFImageWidth, 1))]; }
  // The model's hooks, with the frame size, wired to the desktop; a load makes its clip at the
  // end of reel 5.
  static void LoadOntoReel5(ModelNeighbourHooks hooks) {
    ModelNeighbours = hooks;
    ModelNeighbours.FrameByteSize = &FrameByteSize;
    DesktopWireModelHooks(ModelNeighbours);
    ReelInit();
    DestinationReel = 5;
    DestinationClip = -1;
  }

  fs::path dir;
  Bytes pool;
  std::tuple<int16_t, int16_t, int32_t, int32_t, int16_t> saved;
  uint8_t *savedA = nullptr, *savedB = nullptr;
};

TEST_F(OMFMenu, ChoosingFilesOpensTheirVideoAndASecondClosesTheFirst) {
  File("one", 3, "");
  File("two", 2, "second media");
  char name[OMFNameSize] = "one";
  ASSERT_EQ(ErrorOf([&] { OMFLoadFileChosen(name); }), 0);
  ASSERT_TRUE(OMFFile != nullptr);
  EXPECT_EQ((dir / "one.omf").string(), OMFFileName);
  EXPECT_STREQ(OMFClipName, "one");  // no media name: the browser's file name
  EXPECT_EQ(OMFFrames, 3);
  EXPECT_EQ(OMFImageWidth, 8);
  EXPECT_EQ(OMFImageHeight, 6);
  EXPECT_EQ(OMFImageBuffer, FrameB + FramePageSize);
  EXPECT_EQ(OMFResizeBuffer, OMFImageBuffer + FramePageSize);
  EXPECT_EQ(OMFFreeSpace, int64_t(MemoryTotalBuffers - 3) * FramePageSize);
  EXPECT_EQ(ModuleFrameNumeric.Value, 1);
  EXPECT_EQ(ModuleFrameNumeric.Max, 3);
  EXPECT_EQ(ModuleFramesNumeric.Value, 3);
  // The default box: the picture centred, halves toward zero.
  int32_t x1, y1, x2, y2;
  CropBoxGetPosition(&x1, &y1, &x2, &y2);
  EXPECT_EQ(x1, 28);
  EXPECT_EQ(y1, 21);
  EXPECT_EQ(x2, 35);
  EXPECT_EQ(y2, 26);
  const int open = OpenDescriptors();
  char second[OMFNameSize] = "two";
  ASSERT_EQ(ErrorOf([&] { OMFLoadFileChosen(second); }), 0);
  EXPECT_EQ(OpenDescriptors(), open);
  EXPECT_STREQ(OMFClipName, "second media");
  EXPECT_EQ(OMFFrames, 2);
  // A file that cannot be opened, and one without a container.
  char missing[OMFNameSize] = "missing";
  EXPECT_EQ(ErrorOf([&] { OMFLoadFileChosen(missing); }), OMFErrorKit);
  EXPECT_TRUE(OMFFile == nullptr);
  EXPECT_EQ(OpenDescriptors(), open - 1);
}

TEST_F(OMFMenu, FrameZeroAndFramesPastTheEndShowTheFirstAndTheLast) {
  File("frames", 4, "f");
  char name[OMFNameSize] = "frames";
  ASSERT_EQ(ErrorOf([&] { OMFLoadFileChosen(name); }), 0);
  EXPECT_EQ(TopLeft(), 1);
  struct Case {
    int32_t frame, shown;
  };
  for (const Case c : {Case{2, 3}, Case{-1, 1}, Case{0, 1}, Case{9, 4}, Case{3, 4}, Case{1, 2}}) {
    OMFResizeWidth = 5;
    OMFLoadFrame(c.frame);
    EXPECT_EQ(OMFCurrentFrame, c.shown) << c.frame;
    EXPECT_EQ(TopLeft(), c.shown) << c.frame;
  }
  OMFResizeWidth = 5;
  OMFLoadFrame(1);  // the frame already shown: nothing read, the cache kept
  EXPECT_EQ(OMFResizeWidth, 5);
}

TEST_F(OMFMenu, ExportBoxesAndNames) {
  OMFAVR = 0;
  FrameWidth = 720, FrameHeight = 487;
  OMFSaveDefaultBox();
  CropBoxReset(0);
  int32_t x1, y1, x2, y2;
  CropBoxGetPosition(&x1, &y1, &x2, &y2);
  EXPECT_EQ(std::vector<int32_t>({x1, y1, x2, y2}), std::vector<int32_t>({40, 3, 679, 482}));
  OMFAVR = OMFAVRNone;
  OMFAVRAction();
  CropBoxGetPosition(&x1, &y1, &x2, &y2);
  EXPECT_EQ(std::vector<int32_t>({x1, y1, x2, y2}), std::vector<int32_t>({0, 0, 719, 486}));

  // A clip name gives the file name until a file name is entered.
  char media[OMFNameSize] = "  clip  ";
  OMFSaveClipNameEntered(media);
  EXPECT_EQ(OMFClipNameSet, 1);
  EXPECT_EQ((dir / "clip.omf").string(), OMFFileName);
  char file[OMFNameSize] = "out";
  OMFSaveFileChosen(file);
  EXPECT_EQ(OMFFileNameSet, 1);
  EXPECT_EQ((dir / "out.omf").string(), OMFFileName);
  char other[OMFNameSize] = "other";
  OMFSaveClipNameEntered(other);
  EXPECT_EQ((dir / "out.omf").string(), OMFFileName);
  char empty[OMFNameSize] = "";
  OMFSaveFileChosen(empty);
  EXPECT_EQ(OMFFileNameSet, 0);
  EXPECT_STREQ(OMFFileName, "");

  // No file name, and a per-cent sign.
  EXPECT_EQ(ErrorOf(OMFSave), OMFErrorNoFile);
  std::snprintf(OMFFileName, sizeof OMFFileName, "%s/a%%d.omf", dir.c_str());
  EXPECT_EQ(ErrorOf(OMFSave), OMFErrorPercent);
}

// Saves with the overwrite confirmed (Alt held), as the user would.
int32_t SaveConfirmed() {
  irisgl::detail::pushEvent(LEFTALTKEY, 1);
  const int32_t e = ErrorOf(OMFSave);
  irisgl::detail::pushEvent(LEFTALTKEY, 0);
  return e;
}

TEST_F(OMFMenu, AnExportTheBuffersCannotHoldLeavesTheFileItReplacesAsItWas) {
  ClipRecord clip{};  // the refusal reads the frame count only
  clip.Frames = 2;
  OMFInfo.clip[0] = &clip;
  ModuleFrameNumeric.Value = 1;
  ModuleFramesNumeric.Value = 2;
  const fs::path path = File("kept", 2, "old");
  const Bytes old = ReadBytes(path);
  std::snprintf(OMFFileName, sizeof OMFFileName, "%s", path.c_str());
  // The resolutions are laid out in pool buffers, which at this frame size are too small.
  for (const int32_t oper : {0, 1})
    for (const int32_t avr : {0, 3}) {
      SCOPED_TRACE(testing::Message() << "oper " << oper << " avr " << avr);
      OMFOper = oper;
      OMFAVR = avr;
      CropBoxSetPosition(0, 0, FrameWidth - 1, FrameHeight - 1, 0);
      EXPECT_EQ(SaveConfirmed(), OMFErrorRoom);
      EXPECT_EQ(ReadBytes(path), old);
    }
  OMFOper = 0;
  OMFAVR = OMFAVRNone;
  OMFInfo.clip[0] = nullptr;
}

// The frame store's read, failing at read FailingRead the way a disk fault raises it.
int32_t FrameReads = 0, FailingRead = 0;
void ReadFailingAtFrame(int32_t no, void* buffer) {
  if (++FrameReads == FailingRead) ErrorFatal(116, "read error");
  std::memset(buffer, no, size_t(FrameByteSize));
}

// The names in `dir` that start with `stem`: the file and anything written beside it.
std::vector<std::string> NamesStarting(const fs::path& dir, const std::string& stem) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(dir)) {
    const std::string name = e.path().filename().string();
    if (name.rfind(stem, 0) == 0 || name.rfind("." + stem, 0) == 0) names.push_back(name);
  }
  std::sort(names.begin(), names.end());
  return names;
}

// A failed read closes the file with the frames written before it; one that fails before any
// frame was written leaves the file it replaces or adds to as it was.
TEST_F(OMFMenu, AFailedFrameReadClosesTheFileWithTheFramesWrittenBefore) {
  std::vector<ClipFrame> frames(3);
  for (int i = 0; i < 3; ++i) frames[size_t(i)].No = 10 + i;
  ClipRecord clip{};
  clip.Frames = 3, clip.Frame = frames.data(), clip.FramesPerSecond = 25;
  OMFInfo.clip[0] = &clip;
  ModelNeighbours = ModelNeighbourHooks{};
  ModelNeighbours.ReadFrame = ReadFailingAtFrame;
  uint8_t *savedC = FrameC, *savedD = FrameD;
  FrameC = pool.data() + 2 * FramePageSize, FrameD = pool.data() + 3 * FramePageSize;
  using Media = std::vector<std::pair<std::string, int32_t>>;  // name and frames of each media
  struct Case {
    const char* name;
    bool existing;        // the file holds media "old" of 2 frames before
    int32_t oper;
    int32_t failingRead;  // the read that fails, from 1
    Media expected;
  };
  for (const Case& c : {Case{"new file", false, 0, 2, {{"new", 1}}},
                        Case{"replacing a file", true, 0, 2, {{"new", 1}}},
                        Case{"adding to a file", true, 1, 2, {{"old", 2}, {"new", 1}}},
                        Case{"replacing a file, no frame written", true, 0, 1, {{"old", 2}}},
                        Case{"adding to a file, no frame written", true, 1, 1, {{"old", 2}}}}) {
    SCOPED_TRACE(c.name);
    const fs::path path = File("unfinished", 2, "old");
    if (!c.existing) fs::remove(path);
    const Bytes old = c.existing ? ReadBytes(path) : Bytes{};
    OMFOper = c.oper;
    ModuleFrameNumeric.Value = 1;
    ModuleFramesNumeric.Value = 3;
    CropBoxSetPosition(0, 0, FrameWidth - 1, FrameHeight - 1, 0);
    std::snprintf(OMFFileName, sizeof OMFFileName, "%s", path.c_str());
    std::snprintf(OMFClipName, sizeof OMFClipName, "new");
    FrameReads = 0, FailingRead = c.failingRead;
    const int open = OpenDescriptors();
    EXPECT_EQ(SaveConfirmed(), 116);
    ERROR_FatalFlag = 0;
    EXPECT_EQ(OpenDescriptors(), open);
    EXPECT_EQ(NamesStarting(dir, "unfinished"), std::vector<std::string>{"unfinished.omf"});
    if (c.failingRead == 1) {
      EXPECT_TRUE(ReadBytes(path) == old) << "the file changed";
    }
    omfHdl_t file = omfOpenFile(path.c_str());
    EXPECT_TRUE(file != nullptr) << omfGetErrorString(omfGetErrorCode());
    Media media;
    for (int32_t n = 1; file && n <= omfGetNumMediaObjects(file); ++n) {
      char name[OMFNameSize] = "";
      omfMediaDesc d;
      d.name = name, d.nameSize = OMFNameSize;
      int32_t kind = 0;
      EXPECT_EQ(omfGetNthMediaDesc(file, n, &kind, &d), 0);
      media.emplace_back(name, omfGetNumSamples(file));
    }
    EXPECT_EQ(media, c.expected);
    if (file) omfCloseFile(file);
  }
  FrameC = savedC, FrameD = savedD;
  OMFOper = 0;
  OMFInfo.clip[0] = nullptr;
  ModelNeighbours = ModelNeighbourHooks{};
}

TEST_F(OMFMenu, AnEmptyFrameRangeIsRefusedBeforeAnyFileIsTouched) {
  ClipRecord none{}, three{};
  three.Frames = 3;
  const fs::path existing = File("existing", 2, "old");
  const Bytes old = ReadBytes(existing);
  const fs::path absent = dir / "absent.omf";
  struct Case {
    const char* name;
    ClipRecord* clip;
    int32_t frame, frames, oper;
    fs::path path;
  };
  for (const Case& c : {Case{"no frames, new file", &none, 1, 1, 0, absent},
                        Case{"no frames, replacing", &none, 1, 1, 0, existing},
                        Case{"frames 3 to 2, replacing", &three, 4, 3, 0, existing},
                        Case{"frames 3 to 2, adding", &three, 4, 3, 1, existing},
                        Case{"no clip, new file", nullptr, 1, 3, 0, absent}}) {
    SCOPED_TRACE(c.name);
    fs::remove(absent);
    OMFInfo.clip[0] = c.clip;
    ModuleFrameNumeric.Value = c.frame;
    ModuleFramesNumeric.Value = c.frames;
    OMFOper = c.oper;
    std::snprintf(OMFFileName, sizeof OMFFileName, "%s", c.path.c_str());
    EXPECT_EQ(SaveConfirmed(), OMFErrorNoFrames);
    EXPECT_FALSE(fs::exists(absent));
    EXPECT_EQ(ReadBytes(existing), old);
  }
  OMFOper = 0;
  OMFInfo.clip[0] = nullptr;
}

TEST_F(OMFMenu, AFailedFrameReadDropsTheCachedResize) {
  // A JPEG file whose second frame is declared taller than it is.
  const fs::path path = dir / "damaged.omf";
  fs::remove(path);
  omfHdl_t f = omfCreateFile(path.c_str());
  omfMediaDesc d;
  d.kind = 1, d.width = 8, d.height = 6, d.sampleRate = 25, d.compression = omfCompressionJPEG;
  d.name = const_cast<char*>("d");
  ASSERT_EQ(omfSetMediaDesc(nullptr, f, omfKindVideo, &d, 0), 0);
  omfSoftwareCodec(f, 1);
  OMFSetJPEGTables(f, 50);
  for (int i = 1; i <= 2; ++i) {
    Bytes p(8 * 6 * 3, uint8_t(40 * i));
    ASSERT_EQ(omfWriteSamples(f, 1, p.data(), int32_t(p.size())), 0);
  }
  ASSERT_EQ(omfCloseFile(f), 0);
  Bytes bytes = ReadBytes(path);
  const Bytes sof = {0xFF, 0xC0};
  auto first = std::search(bytes.begin(), bytes.end(), sof.begin(), sof.end());
  auto second = std::search(first + 1, bytes.end(), sof.begin(), sof.end());
  ASSERT_NE(second, bytes.end());
  second[6] = 7;  // the frame header's height, low byte
  WriteBytes(path, bytes);

  // The load makes its clip on a desktop reel.
  LoadOntoReel5(ModelNeighbourHooks{});
  struct Case {
    const char* name;
    void (*action)();
  };
  for (const Case& c : {Case{"frame", [] { OMFLoadFrame(1); }}, Case{"load", OMFLoad}}) {
    SCOPED_TRACE(c.name);
    char name[OMFNameSize] = "damaged";
    ASSERT_EQ(ErrorOf([&] { OMFLoadFileChosen(name); }), 0);
    ModuleFrameNumeric.Value = 2;
    ModuleFramesNumeric.Value = 2;
    OMFResizeWidth = 5, OMFResizeHeight = 4;  // a resize of frame 1 is cached
    EXPECT_EQ(ErrorOf(c.action), OMFErrorKit);
    EXPECT_EQ(OMFResizeWidth, 0);
    EXPECT_EQ(OMFResizeHeight, 0);
    EXPECT_EQ(Reel[5].ClipCount, 0) << "a clip that got no frame was left on the reel";
  }
  while (Reel[5].ClipCount) ClipDelete(5, int16_t(Reel[5].ClipCount - 1));
  ModelNeighbours = ModelNeighbourHooks{};
}

// The frame store's numbers: StoreRoom frames are given, from 100.
int32_t Taken = 0, StoreRoom = 0;

// An import refused at a frame keeps the frames loaded before in its clip; one refused at its
// first frame leaves no clip, and the front clip is the one before.
TEST_F(OMFMenu, AnImportStoppedAtAFrameKeepsOnlyAClipWithFrames) {
  File("source", 3, "media");
  ModelNeighbourHooks hooks{};
  hooks.allocFreeFrame = [] { return Taken < StoreRoom ? 100 + Taken++ : int32_t(-1); };
  hooks.WriteFrame = [](int32_t, void*) {};
  LoadOntoReel5(hooks);
  struct Case {
    const char* name;
    int32_t room;    // frames the store gives
    int32_t x2, y2;  // box corner from 0, 0
    int32_t error;
    int32_t frames;  // of the clip left on the reel; 0 for none
  };
  for (const Case& c : {Case{"store full at the first frame", 0, 7, 5, OMFErrorStoreFull, 0},
                        Case{"store full at the second frame", 1, 7, 5, OMFErrorStoreFull, 1},
                        Case{"box larger than the pool's room", 10, 399, 399, OMFErrorRoom, 0}}) {
    SCOPED_TRACE(c.name);
    char name[OMFNameSize] = "source";
    ASSERT_EQ(ErrorOf([&] { OMFLoadFileChosen(name); }), 0);
    Taken = 0, StoreRoom = c.room;
    ModuleFrameNumeric.Value = 1;
    ModuleFramesNumeric.Value = 3;
    CropBoxSetPosition(0, 0, c.x2, c.y2, 0);
    FrontClipPtr = nullptr;
    EXPECT_EQ(ErrorOf(OMFLoad), c.error);
    EXPECT_EQ(Taken, c.frames);
    ASSERT_EQ(Reel[5].ClipCount, c.frames ? 1 : 0) << "a clip that got no frame was left on the reel";
    if (c.frames) {
      EXPECT_EQ(Clip[5][0]->Frames, c.frames);
      EXPECT_EQ(FrontClipPtr, Clip[5][0]);
    } else {
      EXPECT_EQ(FrontClipPtr, nullptr);
    }
    while (Reel[5].ClipCount) ClipDelete(5, int16_t(Reel[5].ClipCount - 1));
  }
  FrontClipPtr = nullptr;
  ModelNeighbours = ModelNeighbourHooks{};
}

// The export page opened on a desktop clip (picked as the user would), which then goes under
// the open page (a background load ending with nothing deletes it) or is cut short (one
// ending early). Moving the frame, the frame field's title and the export read only what the
// desktop still holds: a deleted clip reads as none and its export is refused.
class OMFExportPage : public OMFMenu {
 protected:
  void SetUp() override {
    OMFMenu::SetUp();
    ModelNeighbours = ModelNeighbourHooks{};
    ModelNeighbours.FrameByteSize = &FrameByteSize;
    ModelNeighbours.ReadFrame = [](int32_t no, void* buffer) {
      reads.push_back(no);
      std::memset(buffer, no, size_t(FrameByteSize));
    };
    DesktopWireModelHooks(ModelNeighbours);
    ReelInit();
    savedC = FrameC, savedD = FrameD;
    FrameC = pool.data() + 2 * FramePageSize, FrameD = pool.data() + 3 * FramePageSize;
    ShellNeighbours.QueueCheck = pickFirstClipOfReel1;
    reads.clear();
  }
  void TearDown() override {
    ShellNeighbours.QueueCheck = nullptr;
    ReProcess = 0;
    ModuleEnd(&OMFInfo);
    ViewingSetDisplayFunction(nullptr);
    ModuleInfo = nullptr;
    for (auto& c : OMFInfo.clip) c = nullptr;
    for (auto& r : OMFInfo.role) r = nullptr;
    OMFInfo.buffer[0] = nullptr;
    while (Reel[1].ClipCount) ClipDelete(1, int16_t(Reel[1].ClipCount - 1));
    FrontClipPtr = nullptr;
    FrameC = savedC, FrameD = savedD;
    ModelNeighbours = ModelNeighbourHooks{};
    OMFMenu::TearDown();
  }
  // Answers the front clip's pick with a press on the first clip of reel 1.
  static void pickFirstClipOfReel1() {
    if (!ClipSelectFlag) return;
    SelectedReel = 1, SelectedClip = 0, SelectedFrame = 0;
    ClipSelectFlag = 0;
    ReProcessX = ReProcessY = 0;
    ReProcess = 1;
  }
  // A clip of `frames` entries on reel 1 whose entry i is frame 10 + i.
  static ClipRecord* Plate(int32_t frames) {
    ClipRecord* rec = ReelDoAllocateClip(1, frames, -1);
    std::snprintf(rec->Name, sizeof rec->Name, "plate");
    rec->FramesPerSecond = 25;
    for (int32_t i = 0; i < frames; ++i) rec->Frame[i].No = 10 + i;
    return rec;
  }

  static inline std::vector<int32_t> reads;
  uint8_t *savedC = nullptr, *savedD = nullptr;
};

TEST_F(OMFExportPage, AClipDeletedOrCutUnderTheOpenPageIsReadOnlyAsFarAsItGoes) {
  struct Case {
    const char* what;
    int32_t keep;                   // the entries the clip keeps; -1 deleted
    bool move;                      // the frame moved to 3 and its title drawn before the export
    std::vector<int32_t> moved;     // the frames that move reads
    int32_t error;                  // of the export of frames 1 to 3
    std::vector<int32_t> exported;  // the first byte of each exported sample
  };
  const Case cases[] = {
      {"deleted, then the frame moved", -1, true, {}, OMFErrorNoFrames, {}},
      {"deleted, exported at once", -1, false, {}, OMFErrorNoFrames, {}},
      {"cut to 2, then the frame moved", 2, true, {11}, 0, {10, 11}},
      {"cut to 2, exported at once", 2, false, {}, 0, {10, 11}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    ClipRecord* plate = Plate(4);
    const fs::path path = dir / "plate.omf";
    fs::remove(path);
    reads.clear();
    ASSERT_EQ(ErrorOf(OMFSaveSelect), 0);
    ASSERT_EQ(FrontClipPtr, plate);
    ASSERT_EQ(OMFInfo.clip[0], plate);
    EXPECT_EQ(path.string(), OMFFileName);
    EXPECT_EQ(reads, std::vector<int32_t>({10}));
    if (k.keep < 0) ClipDelete(1, 0);
    else plate->Frames = k.keep;
    reads.clear();
    if (k.move) {
      ModuleFrameNumeric.Value = 3;
      ModuleFrameChanged();
      ModuleCurrentFrame();
      ViewingDraw(1);
      char title[ClipTimeStampSize];
      ModuleViewFrameTitle(title);
      if (k.keep < 0) {
        EXPECT_STREQ(title, "       2");  // no clip: the frame's index alone
      }
    }
    EXPECT_EQ(reads, k.moved);
    ModuleFrameNumeric.Value = 1;
    ModuleFramesNumeric.Value = 3;
    EXPECT_EQ(SaveConfirmed(), k.error);
    if (k.exported.empty()) {
      EXPECT_FALSE(fs::exists(path));
    } else {
      char name[OMFNameSize] = "plate";
      ASSERT_EQ(ErrorOf([&] { OMFLoadFileChosen(name); }), 0);
      std::vector<int32_t> exported;
      for (int32_t n = 0; n < OMFFrames; ++n) {
        OMFLoadFrame(n);
        exported.push_back(TopLeft());
      }
      omfCloseFile(OMFFile);
      OMFFile = nullptr;
      EXPECT_EQ(exported, k.exported);
    }
    ModuleEnd(&OMFInfo);
    while (Reel[1].ClipCount) ClipDelete(1, 0);
  }
}

// Replacing an existing file asks first, answered on the engine's Confirm item or refused by a
// press elsewhere. A refusal leaves the file as it was and leaves no refusal behind: the next
// Return in a text field, which reads a refused overwrite as its own, goes back as it should.
class OMFExportOverwrite : public OMFMenu {
 protected:
  static inline int16_t pickAnswer = -1;
  paint_test::MenuConfirmItems confirmItems;

  static void SetUpTestSuite() {
    paint_test::AnsweringPointer::open();
  }
  static void TearDownTestSuite() {
    paint_test::AnsweringPointer::close();
  }
  void SetUp() override {
    OMFMenu::SetUp();
    confirmItems.install([] { return pickAnswer; });
    savedC = FrameC, savedD = FrameD;
    FrameC = pool.data() + 2 * FramePageSize, FrameD = pool.data() + 3 * FramePageSize;
    ModelNeighbours = ModelNeighbourHooks{};
    ModelNeighbours.ReadFrame = [](int32_t no, void* buffer) { std::memset(buffer, no, size_t(FrameByteSize)); };
  }
  void TearDown() override {
    paint_test::AnsweringPen::script.clear();
    confirmItems.remove();
    LibraryOverwriteConfirmAborted = 0;
    KeyboardClear();
    OMFInfo.clip[0] = nullptr;
    OMFOper = 0;
    FrameC = savedC, FrameD = savedD;
    ModelNeighbours = ModelNeighbourHooks{};
    OMFMenu::TearDown();
  }
  static void answer(bool accept) {
    pickAnswer = accept ? paint_test::MenuConfirmItems::ConfirmItem : paint_test::MenuConfirmItems::OtherItem;
    paint_test::AnsweringPen::script = {false, true};
  }
  // The names of the media the file holds.
  static std::vector<std::string> Media(const fs::path& path) {
    std::vector<std::string> media;
    omfHdl_t file = omfOpenFile(path.c_str());
    EXPECT_TRUE(file != nullptr) << omfGetErrorString(omfGetErrorCode());
    for (int32_t n = 1; file && n <= omfGetNumMediaObjects(file); ++n) {
      char name[OMFNameSize] = "";
      omfMediaDesc d;
      d.name = name, d.nameSize = OMFNameSize;
      int32_t kind = 0;
      EXPECT_EQ(omfGetNthMediaDesc(file, n, &kind, &d), 0);
      media.push_back(name);
    }
    if (file) omfCloseFile(file);
    return media;
  }
  uint8_t *savedC = nullptr, *savedD = nullptr;
};

TEST_F(OMFExportOverwrite, ARefusalKeepsTheFileAndLeavesNoRefusalForTheNextReturn) {
  std::vector<ClipFrame> frames(2);
  for (int i = 0; i < 2; ++i) frames[size_t(i)].No = 10 + i;
  ClipRecord clip{};
  clip.Frames = 2, clip.Frame = frames.data(), clip.FramesPerSecond = 25;
  struct Case {
    const char* name;
    bool accept;
    std::vector<std::string> media;  // in the file afterwards
  };
  for (const Case& c : {Case{"refused", false, {"old"}}, Case{"confirmed", true, {"new"}}}) {
    SCOPED_TRACE(c.name);
    const fs::path path = File("replaced", 2, "old");
    OMFInfo.clip[0] = &clip;
    OMFOper = 0;
    ModuleFrameNumeric.Value = 1;
    ModuleFramesNumeric.Value = 2;
    CropBoxSetPosition(0, 0, FrameWidth - 1, FrameHeight - 1, 0);
    std::snprintf(OMFFileName, sizeof OMFFileName, "%s", path.c_str());
    std::snprintf(OMFClipName, sizeof OMFClipName, "new");
    LibraryOverwriteConfirmAborted = 0;
    answer(c.accept);
    EXPECT_EQ(ErrorOf(OMFSave), 0);
    EXPECT_TRUE(paint_test::AnsweringPen::script.empty()) << "no question was asked";
    EXPECT_EQ(Media(path), c.media);
    EXPECT_EQ(LibraryOverwriteConfirmAborted, 0);

    // Later, a name typed on a keyboard page pushed over the caller's, ended with Return.
    const int16_t savedCurrent = MenuCurrent, savedPointer = MenuStackPointer, savedCount = FlexMenuListCount;
    const MenuStackEntry savedEntry = MenuStack[1];
    FlexMenuListCount = 3;
    MenuCurrent = 2;
    MenuStackPointer = 1;
    MenuStack[1] = MenuStackEntry{1, nullptr, nullptr, nullptr, nullptr};
    char text[16] = "shot";
    TextFieldRecord field{text, sizeof text, 0, nullptr};
    int32_t status = 0;
    KeyboardEditInitNoClear(&field, &status);
    MenuItemRecord enter{};
    KeyboardItem = &enter;
    KeyboardInput(13);
    EXPECT_EQ(MenuCurrent, 1) << "Return stayed on the keyboard page";
    KeyboardClear();
    MenuCurrent = savedCurrent, MenuStackPointer = savedPointer, FlexMenuListCount = savedCount;
    MenuStack[1] = savedEntry;
  }
}

TEST_F(OMFMenu, LoadWithoutAFileIsRefused) {
  EXPECT_EQ(ErrorOf(OMFLoad), OMFErrorNoFile);
}

}  // namespace
