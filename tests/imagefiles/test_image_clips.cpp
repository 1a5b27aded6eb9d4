// The Image menu's import, export and removal over the real desktop and frame reference
// map: which files become which frames of which clips, the alpha companion, the errors that
// end a sequence, a full partition, the files an export writes, and the directory a sequence
// derived from a chosen file is loaded from or removed in.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "imagefiles/apple.h"
#include "imagefiles/image.h"
#include "imagefiles/imagefiles.h"
#include "imgproc/ip_buffer.h"
#include "platform/bytes/bigendian.h"
#include "shell/pointer.h"
#include "tests/desktop/clip_fixture.h"
#include "tests/paint/menu_confirm.h"
#include "zevezazave/frameGeometry.h"
#include "frames/memory.h"
#include "formats.h"

namespace {

namespace fs = std::filesystem;
using formats::Planes;

constexpr int32_t Sgi = 3;
constexpr int16_t FW = 16, FH = 12;
constexpr size_t PlaneBytes = size_t(FW) * FH * 3;

int32_t ErrorNumber(const std::function<void()>& f) {
  try {
    f();
  } catch (const ErrorUnwind& e) {
    return e.number ? e.number : ERROR_Number;
  }
  return 0;
}

class ImageClips : public ClipFixture {
 protected:
  static inline std::map<int32_t, std::vector<uint8_t>> written;
  static inline bool full = false;
  static inline int pressAtWrite = -1;  // the write after which the pointer is pressed
  std::vector<uint8_t> a = std::vector<uint8_t>(PlaneBytes + 64),
                       b = std::vector<uint8_t>(PlaneBytes + 64),
                       ip = std::vector<uint8_t>(size_t(FW) * FH * 4);
  std::string dir;
  int16_t savedW = 0, savedH = 0;
  int32_t savedPixels = 0;

  void SetUp() override {
    ClipFixture::SetUp();
    written.clear();
    full = false;
    pressAtWrite = -1;
    savedW = FrameWidth, savedH = FrameHeight, savedPixels = FramePixelSize;
    FrameWidth = FW, FrameHeight = FH, FramePixelSize = FW * FH;
    FrameA = a.data(), FrameB = b.data(), IP_Buffer = ip.data();
    ModelNeighbours.allocFreeFrame = [] { return full ? -1 : map->allocFreeFrame(); };
    ModelNeighbours.WriteFrame = [](int32_t no, void* buffer) {
      auto* p = static_cast<uint8_t*>(buffer);
      written[no].assign(p, p + PlaneBytes);
      if (int(written.size()) == pressAtWrite) PointerReProcess(0, 0);
    };
    ModelNeighbours.ReadFrame = [](int32_t no, void* buffer) {
      std::memcpy(buffer, written.at(no).data(), PlaneBytes);
    };
    dir = formats::tmp(::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir);
    fs::create_directories(dir);
    std::snprintf(ImageDirectory, sizeof ImageDirectory, "%s", dir.c_str());
    std::snprintf(ImageExtension, sizeof ImageExtension, "sgi");
    std::snprintf(ImageSequenceName, sizeof ImageSequenceName, "Auto");
    ImageFileType = Sgi;
    ImageImportMode = ImageExportMode = 0;
    ImportAlpha = ImportAlphaInvert = SegmentClip = StepMode = 0;
    ImportOperation = 0;
    DestinationReel = 0;
    DestinationClip = -1;
  }
  void TearDown() override {
    for (int16_t r = 0; r < ReelCount; ++r)
      while (Reel[r].ClipCount) ClipDelete(r, int16_t(Reel[r].ClipCount - 1));
    FrameWidth = savedW, FrameHeight = savedH, FramePixelSize = savedPixels;
    FrameA = FrameB = nullptr;
    IP_Buffer = nullptr;
    ClipFixture::TearDown();
  }

  // A frame-sized SGI file filled with `value` (alpha 255 - value when `channels` is 2).
  std::string picture(const std::string& name, uint8_t value, int channels = 1) {
    Planes p(FW, FH, channels);
    std::fill(p.data.begin(), p.data.end(), value);
    for (int y = 0; y < FH; ++y)
      for (int x = 0; x < FW; ++x) p.a(x, y) = uint8_t(255 - value);
    const std::string path = dir + "/" + name;
    EXPECT_EQ(IM_Write(path.c_str(), Sgi, &p.image), 0) << name;
    return path;
  }
  void load(const std::string& name) {
    std::snprintf(ImageFileName, sizeof ImageFileName, "%s", (dir + "/" + name).c_str());
    ImageLoad(ImageFileName);
  }
  // The first byte of every frame of a clip: the value its file was filled with.
  std::vector<int> values(int16_t index) {
    std::vector<int> v;
    ClipRecord* c = ReelClipAt(0, index);
    for (int32_t i = 0; c && i < c->Frames; ++i) v.push_back(written.at(c->Frame[i].No)[0]);
    return v;
  }
  std::string name(int16_t index) { return ReelClipAt(0, index)->Name; }
};

// "Auto" derives shot.%04d.sgi from shot.0012.sgi, names the clip by its prefix and loads
// from 12 up to the first missing number without an error.
TEST_F(ImageClips, AutoSequenceLoadsToTheFirstGap) {
  for (int n : {12, 13, 14, 16}) picture("shot.00" + std::to_string(n) + ".sgi", uint8_t(n));
  ImageImportMode = 1;
  EXPECT_EQ(ErrorNumber([&] { load("shot.0012.sgi"); }), 0);
  ASSERT_EQ(Reel[0].ClipCount, 1);
  EXPECT_EQ(name(0), "shot.");
  EXPECT_EQ(values(0), (std::vector<int>{12, 13, 14}));
  expectCountsMatchHolders();
}

// A typed pattern with the step fields: 2, 4 and 6 load, 8 and 10 are passed over, and the
// missing 12 ends the import with 543; the frames loaded stay.
TEST_F(ImageClips, StepModeLoadsTheStepsAndEndsAtTheGap) {
  for (int n = 1; n <= 10; ++n) picture("f" + std::to_string(n) + ".sgi", uint8_t(n));
  ImageImportMode = 1;
  StepMode = 1;
  std::snprintf(ImageSequenceName, sizeof ImageSequenceName, "f%%d.sgi");
  SequenceStartNumeric.Value = 2, SequenceStopNumeric.Value = 6, SequenceStepNumeric.Value = 2;
  EXPECT_EQ(ErrorNumber([&] { load("f1.sgi"); }), 543);
  ASSERT_EQ(Reel[0].ClipCount, 1);
  EXPECT_EQ(values(0), (std::vector<int>{2, 4, 6}));
  expectCountsMatchHolders();
}

// Errors that end a sequence before its first frame leave no empty clip behind.
TEST_F(ImageClips, RefusedSequencesLeaveNoClip) {
  picture("take.sgi", 1);
  picture("g1.sgi", 1);
  struct Case {
    const char* pattern;
    const char* file;
    int32_t error;
  } cases[] = {
      {"Auto", "take.sgi", 541},   // no digit to number by
      {"g.sgi", "g1.sgi", 542},    // no conversion
      {"g%s.sgi", "g1.sgi", 542},  // not an integer conversion
      {"h%d.sgi", "g1.sgi", 543},  // not one file of it exists
  };
  ImageImportMode = 1;
  for (const Case& c : cases) {
    std::snprintf(ImageSequenceName, sizeof ImageSequenceName, "%s", c.pattern);
    EXPECT_EQ(ErrorNumber([&] { load(c.file); }), c.error) << c.pattern;
    EXPECT_EQ(Reel[0].ClipCount, 0) << c.pattern;
  }
}

// An RGBA file with alpha and invert: the companion "_alpha" holds the inverted alpha in all
// three channels. A BW file gives grey frames and no companion.
TEST_F(ImageClips, AlphaCompanionHoldsTheInvertedAlpha) {
  picture("matte.0001.sgi", 40, 2);
  picture("grey.sgi", 90, 0);
  ImportAlpha = ImportAlphaInvert = 1;
  ImageImportMode = 1;
  ASSERT_EQ(ErrorNumber([&] { load("matte.0001.sgi"); }), 0);
  ASSERT_EQ(Reel[0].ClipCount, 2);
  EXPECT_EQ(name(0), "matte.");
  EXPECT_EQ(name(1), "matte._alpha");
  EXPECT_EQ(values(0), std::vector<int>{40});
  const std::vector<uint8_t>& alpha = written.at(ReelClipAt(0, 1)->Frame[0].No);
  for (size_t i = 0; i < PlaneBytes; ++i) ASSERT_EQ(alpha[i], 255 - (255 - 40)) << i;

  ImageImportMode = 0;
  ASSERT_EQ(ErrorNumber([&] { load("grey.sgi"); }), 0);
  ASSERT_EQ(Reel[0].ClipCount, 3);
  EXPECT_EQ(name(2), "grey");
  EXPECT_EQ(values(2), std::vector<int>{90});
  expectCountsMatchHolders();
}

// Every listed file: with SegmentClip a break in the numbering starts a new clip.
TEST_F(ImageClips, ListedFilesSegmentAtBreaks) {
  for (const char* f : {"aa01.sgi", "aa02.sgi", "aa03.sgi", "bb07.sgi", "bb08.sgi", "solo.sgi"})
    picture(f, uint8_t(f[0] + f[3]));
  ImageImportMode = 2;
  LibraryScanFiles(ImageDirectory, ImageExtension, "");
  SegmentClip = 1;
  ASSERT_EQ(ErrorNumber([&] { load("aa01.sgi"); }), 0);
  ASSERT_EQ(Reel[0].ClipCount, 3);
  EXPECT_EQ(name(0), "aa");
  EXPECT_EQ(ReelClipAt(0, 0)->Frames, 3);
  EXPECT_EQ(name(1), "bb");
  EXPECT_EQ(ReelClipAt(0, 1)->Frames, 2);
  EXPECT_EQ(name(2), "solo");
  SegmentClip = 0;
  ASSERT_EQ(ErrorNumber([&] { load("aa01.sgi"); }), 0);
  ASSERT_EQ(Reel[0].ClipCount, 4);
  EXPECT_EQ(ReelClipAt(0, 3)->Frames, 6);
  expectCountsMatchHolders();
}

// The press that starts an import is not an interrupt; a press during it ends a sequence
// with error 5 after the file being loaded, keeping the frames loaded.
TEST_F(ImageClips, PointerPressInterruptsKeepingTheFramesLoaded) {
  for (int n = 1; n <= 4; ++n) picture("p" + std::to_string(n) + ".sgi", uint8_t(n));
  ImageImportMode = 1;
  PointerReProcess(0, 0);
  pressAtWrite = 2;
  EXPECT_EQ(ErrorNumber([&] { load("p1.sgi"); }), 5);
  EXPECT_EQ(values(0), (std::vector<int>{1, 2}));
}

// A full partition raises 113 before any entry takes frame number -1; a file the library
// cannot read is an error for that file, never a frame of stale planes.
TEST_F(ImageClips, NoFrameNoEntryAndUnreadableFilesAddNothing) {
  picture("one.sgi", 5);
  full = true;
  EXPECT_EQ(ErrorNumber([&] { load("one.sgi"); }), 113);
  EXPECT_EQ(Reel[0].ClipCount, 0);
  EXPECT_TRUE(written.empty());
  full = false;

  formats::writeFile(dir + "/junk.sgi", std::vector<uint8_t>(600, 0x5a));
  EXPECT_NE(ErrorNumber([&] { load("junk.sgi"); }), 0);
  EXPECT_EQ(Reel[0].ClipCount, 0);
  EXPECT_TRUE(written.empty());
  expectCountsMatchHolders();
}

// A clip that can take no more entries raises 323 when a file's frame is appended to it: the
// frame taken for the entry goes back, for the picture's clip as for the alpha companion.
TEST_F(ImageClips, AnEntryTheClipCannotTakeGivesItsFrameBack) {
  struct Case {
    const char* what;
    int channels;
    int refusedAt;  // the frame taken, counted from 1, whose clip can take no more entries
  };
  const Case cases[] = {{"picture", 1, 1}, {"alpha companion", 2, 2}};
  static int takes = 0, refusedAt = 0;
  static ClipRecord* refused = nullptr;
  static int32_t frames = 0, allocated = 0;
  ModelNeighbours.allocFreeFrame = [] {
    if (++takes == refusedAt) {
      refused = takes == 1 ? FrontClipPtr : BackClipPtr;  // the picture's clip, its companion
      frames = refused->Frames, allocated = refused->Allocated;
      refused->Frames = refused->Allocated = INT32_MAX;
    }
    return map->allocFreeFrame();
  };
  ImportAlpha = 1;
  picture("whole.sgi", 20, 2);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A whole import first sets up the picture the frames are read into, with its alpha.
    ASSERT_EQ(ErrorNumber([&] { load("whole.sgi"); }), 0);
    const std::string path = picture("refused" + std::to_string(c.refusedAt) + ".sgi", 70, c.channels);
    takes = 0, refusedAt = c.refusedAt, refused = nullptr;
    ImageLoadClip(c.what);
    EXPECT_EQ(ErrorNumber([&] { ImageLoadFrame(path.c_str()); }), 323);
    ASSERT_NE(refused, nullptr);
    refused->Frames = frames, refused->Allocated = allocated;
    EXPECT_EQ(refused->Frames, 0) << "the refused clip took no entry";
    expectCountsMatchHolders();
  }
}

// Export of a whole clip writes name.0001.sgi on with the default suffix, each file holding
// its frame; a single export name with "%" is refused before anything is written.
TEST_F(ImageClips, ExportWritesNumberedFilesOfTheFrontClip) {
  for (int n = 1; n <= 3; ++n) picture("src" + std::to_string(n) + ".sgi", uint8_t(10 * n));
  ImageImportMode = 1;
  ASSERT_EQ(ErrorNumber([&] { load("src1.sgi"); }), 0);
  ClipRecord* clip = ReelClipAt(0, 0);
  ASSERT_EQ(clip->Frames, 3);
  FrontClipPtr = clip;
  FrontFramePtr = clip->Frame;
  FrontFrame = 1;

  char proposed[64];
  ImageProposedName("my shot", proposed, sizeof proposed);
  ImageExportMode = 1;
  ASSERT_EQ(ErrorNumber([&] { ImageSave(proposed); }), 0);
  for (int n = 1; n <= 3; ++n) {
    const std::string path = dir + "/my_shot.000" + std::to_string(n) + ".sgi";
    Planes back(FW, FH, 1);
    ASSERT_EQ(IM_Read(path.c_str(), Sgi, &back.image, 0, 0), 0) << path;
    EXPECT_EQ(back.data[0], 10 * n) << path;
  }

  ImageExportMode = 0;
  char percent[] = "frame%d";
  EXPECT_EQ(ErrorNumber([&] { ImageSave(percent); }), 559);
  char single[] = "still";
  ASSERT_EQ(ErrorNumber([&] { ImageSave(single); }), 0);
  Planes back(FW, FH, 1);
  ASSERT_EQ(IM_Read((dir + "/still.sgi").c_str(), Sgi, &back.image, 0, 0), 0);
  EXPECT_EQ(back.data[0], 20);
  EXPECT_FALSE(fs::exists(dir + "/frame%d.sgi"));
}

// The copy of one channel into a grey 24-bit frame, from 8-bit and from 24-bit sources;
// other masks or counts copy nothing.
TEST_F(ImageClips, CopyChannelMakesGreyFrames) {
  std::vector<uint8_t> eight(size_t(FW) * FH), rgb(PlaneBytes), out(PlaneBytes, 7);
  for (size_t i = 0; i < eight.size(); ++i) eight[i] = uint8_t(i), rgb[3 * i + 2] = uint8_t(i + 1);
  ImageCopyChannel(eight.data(), out.data(), 1, 7, 8, 24);
  EXPECT_EQ(out[3 * 5], 5);
  EXPECT_EQ(out[3 * 5 + 2], 5);
  ImageCopyChannel(rgb.data(), out.data(), 1, 7, 24, 24);
  EXPECT_EQ(out[3 * 5 + 1], 6);
  std::vector<uint8_t> untouched(PlaneBytes, 7);
  ImageCopyChannel(rgb.data(), untouched.data(), 1, 3, 24, 24);
  ImageCopyChannel(rgb.data(), untouched.data(), 2, 7, 24, 24);
  EXPECT_EQ(untouched, std::vector<uint8_t>(PlaneBytes, 7));
}

// A file packed with compress and an AppleSingle-wrapped file import the same pixels as the
// plain file, the first through the private temporary file of the decompression.
TEST_F(ImageClips, CompressedAndWrappedFilesImportTheSamePixels) {
  Planes p(FW, FH, 1);
  formats::paint(p);
  const std::string plain = dir + "/plain.sgi";
  ASSERT_EQ(IM_Write(plain.c_str(), Sgi, &p.image), 0);
  ASSERT_EQ(std::system(("/usr/bin/compress -c " + plain + " > " + plain + ".Z").c_str()), 0);
  const std::vector<uint8_t> bytes = formats::readFile(plain);
  std::vector<uint8_t> wrapped(26 + 12 * 2, 0);
  be::put32(&wrapped[0], 0x00051600);
  be::put32(&wrapped[4], 0x00020000);
  be::put16(&wrapped[24], 2);
  be::put32(&wrapped[26], 3);  // a name entry before the data fork
  be::put32(&wrapped[30], uint32_t(wrapped.size()));
  be::put32(&wrapped[34], 5);
  be::put32(&wrapped[38], 1);
  be::put32(&wrapped[42], uint32_t(wrapped.size() + 5));
  be::put32(&wrapped[46], uint32_t(bytes.size()));
  for (char c : std::string("plain")) wrapped.push_back(uint8_t(c));
  wrapped.insert(wrapped.end(), bytes.begin(), bytes.end());
  formats::writeFile(dir + "/wrapped.as", wrapped);

  struct Case {
    const char* name;
    const char* extension;
  } cases[] = {{"plain.sgi", "sgi"}, {"plain.sgi.Z", "Z"}, {"wrapped.as", "as"}};
  for (const Case& c : cases) {
    std::snprintf(ImageExtension, sizeof ImageExtension, "%s", c.extension);
    ASSERT_EQ(ErrorNumber([&] { load(c.name); }), 0) << c.name;
  }
  ASSERT_EQ(Reel[0].ClipCount, 3);
  for (int16_t i = 0; i < 3; ++i) {
    ClipRecord* clip = ReelClipAt(0, i);
    ASSERT_EQ(clip->Frames, 1) << i;
    EXPECT_EQ(written.at(clip->Frame[0].No), p.data) << cases[i].name;
  }
  EXPECT_EQ(std::string(UnCompress((dir + "/plain.sgi.Z").c_str())), CompressFileName);
  // The program's end removes the private folder of both temporary files.
  AppleUnInit();
}

// The same sequence name in the image directory (1, 2) and in its folder "other" (50, 51,
// 52): a sequence derived from a chosen file is the one beside that file, and a removal
// confirmed or declined on the engine's Confirm item.
class SequenceDirectories : public ImageClips {
 protected:
  static inline int16_t pickAnswer = -1;
  paint_test::MenuConfirmItems confirmItems;
  fs::path cwd;

  static void SetUpTestSuite() {
    paint_test::AnsweringPointer::open();
  }
  static void TearDownTestSuite() {
    paint_test::AnsweringPointer::close();
  }
  void SetUp() override {
    ImageClips::SetUp();
    cwd = fs::current_path();
    confirmItems.install([] { return pickAnswer; });
    picture("shot.0001.sgi", 1);
    picture("shot.0002.sgi", 2);
    fs::create_directories(dir + "/other");
    for (int n = 1; n <= 3; ++n) picture("other/shot.000" + std::to_string(n) + ".sgi", uint8_t(49 + n));
  }
  void TearDown() override {
    // The rescan after a removal moves the process into the scratch folder.
    fs::current_path(cwd);
    paint_test::AnsweringPen::script.clear();
    confirmItems.remove();
    ImageRemoveMode = 0;
    ImageClips::TearDown();
  }
  // The next confirmation: accepted on the Confirm item, or declined by a press elsewhere.
  static void answer(bool accept) {
    pickAnswer = accept ? paint_test::MenuConfirmItems::ConfirmItem : paint_test::MenuConfirmItems::OtherItem;
    paint_test::AnsweringPen::script = {false, true};
  }
  int32_t removeSequence(const std::string& chosen, bool accept) {
    ImageRemoveMode = 1;
    answer(accept);
    char name[LibraryPathSize];
    std::snprintf(name, sizeof name, "%s", chosen.c_str());
    return ErrorNumber([&] { ImageRemove(name); });
  }
  std::vector<std::string> files(const std::string& folder) const {
    std::vector<std::string> v;
    for (const auto& e : fs::directory_iterator(folder))
      if (e.is_regular_file()) v.push_back(e.path().filename().string());
    std::sort(v.begin(), v.end());
    return v;
  }
};

TEST_F(SequenceDirectories, AutoLoadsTheSequenceBesideTheChosenFile) {
  struct Case {
    std::string chosen;
    std::vector<int> values;
  } cases[] = {
      {dir + "/other/shot.0001.sgi", {50, 51, 52}},  // typed into another directory
      {dir + "/other/shot.0002", {51, 52}},          // from its number on, without extension
      {dir + "/shot.0001.sgi", {1, 2}},              // typed into the image directory
      {"shot.0001.sgi", {1, 2}},                     // a bare name, as the browser picks it
  };
  ImageImportMode = 1;
  for (int16_t i = 0; i < int16_t(std::size(cases)); ++i) {
    const Case& c = cases[i];
    std::snprintf(ImageFileName, sizeof ImageFileName, "%s", c.chosen.c_str());
    ASSERT_EQ(ErrorNumber([&] { ImageLoad(ImageFileName); }), 0) << c.chosen;
    ASSERT_EQ(Reel[0].ClipCount, i + 1) << c.chosen;
    EXPECT_EQ(name(i), "shot.") << c.chosen;
    EXPECT_EQ(values(i), c.values) << c.chosen;
  }
  expectCountsMatchHolders();
}

TEST_F(SequenceDirectories, RemoveTakesTheSequenceBesideTheChosenFile) {
  const std::vector<std::string> mine{"shot.0001.sgi", "shot.0002.sgi"},
      theirs{"shot.0001.sgi", "shot.0002.sgi", "shot.0003.sgi"};
  // Declined: nothing goes.
  EXPECT_EQ(removeSequence(dir + "/other/shot.0001.sgi", false), 10);
  EXPECT_EQ(files(dir + "/other"), theirs);
  EXPECT_EQ(files(dir), mine);
  // A typed name in another directory takes that directory's files only.
  EXPECT_EQ(removeSequence(dir + "/other/shot.0002.sgi", true), 0);
  EXPECT_EQ(files(dir + "/other"), std::vector<std::string>{"shot.0001.sgi"});
  EXPECT_EQ(files(dir), mine);
  // A picked name takes the image directory's.
  EXPECT_EQ(removeSequence("shot.0001.sgi", true), 0);
  EXPECT_EQ(files(dir), std::vector<std::string>{});
  EXPECT_EQ(files(dir + "/other"), std::vector<std::string>{"shot.0001.sgi"});
}

}  // namespace
