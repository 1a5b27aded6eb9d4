// The clip-library management interface over real clips, a real clip directory and the real
// desktop file: the device configuration and capacities, library names and files, the scan of
// the clip directory, library resets, auto-save delays, bounded messages, the desktop saved,
// cleared and loaded with its backup, undo, crash safety of the save, finding a clip that
// lives only in a library or was renamed, and the clip server installed for clip pointers.
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <random>

#include "cliplib/clipSeg.h"
#include "cliplib/fileDevice.h"
#include "cliplib/clipLibMgt.h"
#include "cliplib/clipServer.h"
#include "cliplib/cliplib.h"
#include "manager_fixture.h"
#include "tests/support/file_size_limit.h"
#include "base/config.h"
#include "base/message.h"
#include "base/neighbours.h"
#include "desktop/desktop.h"
#include "frames/frames.h"
#include "model/libclip.h"
#include "platform/irisgl/gl.h"
#include "platform/irisgl/internal.h"
#include "shell/graphics.h"
#include "shell/keyboard.h"
#include "shell/menu.h"
#include "shell/neighbours.h"
#include "shell/pointer.h"

namespace {

class ClipLibMgtTest : public DesktopDirectoryFixture {
 protected:
  void touch(const std::string& name) const { std::ofstream(clips + "/" + name) << "x"; }
  bool exists(const std::string& name) const { return access((clips + "/" + name).c_str(), F_OK) == 0; }
  // Whether the clip directory's file system can swap two names, as a save does with the
  // desktop it replaces (others get a plain rename).
  bool swapsNames() const {
    touch("swap.a");
    touch("swap.b");
    const bool swapped = renameat2(AT_FDCWD, (clips + "/swap.a").c_str(), AT_FDCWD, (clips + "/swap.b").c_str(),
                                   RENAME_EXCHANGE) == 0;
    unlink((clips + "/swap.a").c_str());
    unlink((clips + "/swap.b").c_str());
    return swapped;
  }
  std::string bytes(const std::string& name) const {
    std::ifstream in(clips + "/" + name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  // Every reel's clips as "reel:name/frames" with the reel's name and scroll offset.
  static std::string desktopState(bool withHidden = false) {
    std::string s;
    for (int16_t r = 0; r < (withHidden ? ReelCount : ReelDesktopCount); ++r) {
      if (Reel[r].ClipCount == 0) continue;
      s += "[" + std::to_string(r) + " " + Reel[r].Name + " @" + std::to_string(Reel[r].Scroll) + ":";
      for (int16_t c = 0; c < Reel[r].ClipCount; ++c)
        s += std::string(" ") + Clip[r][c]->Name + "/" + std::to_string(Clip[r][c]->Frames);
      s += "]";
    }
    return s;
  }
  static std::vector<std::vector<uint8_t>> pictures(int16_t reel) {
    std::vector<std::vector<uint8_t>> p;
    for (int16_t c = 0; c < Reel[reel].ClipCount; ++c)
      for (int32_t i = 0; i < Clip[reel][c]->Frames; ++i) p.push_back(read(Clip[reel][c]->Frame[i].No));
    return p;
  }
};

TEST_F(ClipLibMgtTest, TheFirstDeviceLineWithAKindWinsAndEveryPathIsKept) {
  EXPECT_EQ(clipMgtConfig("ClipMgtDevice File, /x"), 1);
  EXPECT_EQ(clipMgtConfig("ClipMgtDevice Tape, /dev/t"), 1);
  EXPECT_EQ(clipMgtConfig("ClipMgtDevice vtr"), 1);
  EXPECT_EQ(ClipMgtDevice, 0);
  EXPECT_STREQ(ClipMgtFileDevicePath, "/x");
  EXPECT_STREQ(ClipMgtTapeDevicePath, "/dev/t");
  EXPECT_STREQ(clipMgtDeviceName(), "/x");
  EXPECT_EQ(clipMgtConfig("ClipMgtDevice Other, /y"), 1);
  EXPECT_STREQ(ClipMgtFileDevicePath, "/x") << "no kind, no path";

  struct Case {
    int32_t kind, choice, standard;
    long capacity;
    const char* name;
  };
  for (const Case& c : {Case{1, 0, 0, 51000, nullptr}, Case{1, 0, 1, 61200, nullptr}, Case{2, 2, 0, 4944, "/dev/t"},
                        Case{2, 0, 0, 588, "/dev/t"}, Case{2, 6, 0, 100, "/dev/t"}, Case{0, 2, 0, 0, "/x"},
                        Case{4, 2, 0, 0, nullptr}}) {
    SCOPED_TRACE("kind " + std::to_string(c.kind) + " choice " + std::to_string(c.choice));
    ClipMgtDevice = c.kind;
    ClipMgtTapeDeviceCapacity = c.choice;
    standard = c.standard;
    EXPECT_EQ(clipMgtDeviceCapacity(), c.capacity) << "34 minutes of video tape, or the tape table";
    EXPECT_STREQ(clipMgtDeviceName(), c.name);
  }
}

TEST_F(ClipLibMgtTest, LibraryNamesAndTheirFiles) {
  struct Clean {
    const char* typed;
    const char* kept;
  };
  for (const Clean& c : {Clean{"a/b?", "ab"}, Clean{"   ", ""}, Clean{"#~!@$%^&*()[]{}\\|/?.,<>'\"`", ""},
                         Clean{"  my clip  ", "my clip"}, Clean{"x\ty\001", "xy"}, Clean{"Été", "t"}}) {
    char text[64];
    snprintf(text, sizeof text, "%s", c.typed);
    clipMgtCleanName(text);
    EXPECT_STREQ(text, c.kept) << c.typed;
  }

  clipMgtInit(2);
  ASSERT_EQ(ClipMgtNbLibraries, 1);
  EXPECT_STREQ(ClipMgtLibraries[0].name, "Default");
  EXPECT_EQ(std::string(clipMgtLibraryPath()), clips + "/.library");
  char typed[64] = " my clip ";
  clipMgtNewLibraryName(typed);
  ASSERT_EQ(ClipMgtNbLibraries, 2);
  EXPECT_EQ(ClipMgtCurrentLibrary, 1);
  EXPECT_STREQ(ClipMgtLibraries[1].name, "my clip");
  EXPECT_EQ(std::string(clipMgtLibraryPath()), clips + "/my_clip.library");
  char blank[8] = "?? ";
  clipMgtNewLibraryName(blank);
  EXPECT_EQ(ClipMgtNbLibraries, 2) << "nothing is made of forbidden characters";

  ClipMgtCurrentLibrary = 0;
  char again[64] = "my clip";
  EXPECT_EQ(jumpErrorOf([&] { clipMgtNewLibraryName(again); }), "CLIP LIBRARY ALREADY EXISTS.");
  EXPECT_EQ(ClipMgtCurrentLibrary, 1) << "the existing library is made current";
  EXPECT_EQ(ClipMgtNbLibraries, 2);

  // A name from a stored catalogue never steers where the library file is made.
  ArchiveManager* manager = clipMgtOpenLibrary("../x");
  ASSERT_NE(manager, nullptr);
  EXPECT_STREQ(ClipMgtLibraries[ClipMgtCurrentLibrary].name, "x");
  EXPECT_EQ(std::string(manager->getDevice().getName()), clips + "/x.library");
  EXPECT_STREQ(manager->getCatalog()->getName(), "x");
  EXPECT_STREQ(manager->getCatalog()->getDescription(), "Clip Library");
  resetFastDevice(ClipMgtLibraryContext);
  EXPECT_TRUE(exists("x.library"));
  EXPECT_EQ(access((clips + "/../x.library").c_str(), F_OK), -1);
  EXPECT_EQ(clipMgtOpenLibrary("/../"), nullptr) << "nothing of it is clean";

  // The table never passes 100.
  while (ClipMgtNbLibraries < ClipMgtMaxLibraries) clipMgtAddLibrary(("l" + std::to_string(ClipMgtNbLibraries)).c_str());
  clipMgtAddLibrary("one more");
  EXPECT_EQ(ClipMgtNbLibraries, ClipMgtMaxLibraries);
  EXPECT_EQ(clipMgtOpenLibrary("another"), nullptr);
  EXPECT_EQ(ClipMgtNbLibraries, ClipMgtMaxLibraries);
  EXPECT_FALSE(exists("another.library"));
}

TEST_F(ClipLibMgtTest, TheScanListsLibrariesAlphabeticallyAndTheResetRemovesOnlyTheirFiles) {
  for (const char* f : {"b_c.library", "a.library", ".library", "x.clipseg", "keep.txt", ".desktop", "l.library.old"})
    touch(f);
  for (int i = 0; i < 120; ++i) {
    char name[32];
    snprintf(name, sizeof name, "z%03d.library", i);
    touch(name);
  }
  clipMgtInit(2);
  ASSERT_EQ(ClipMgtNbLibraries, 100);
  EXPECT_STREQ(ClipMgtLibraries[0].name, "Default");
  EXPECT_STREQ(ClipMgtLibraries[1].name, "a");
  EXPECT_STREQ(ClipMgtLibraries[2].name, "b c");
  EXPECT_EQ(std::string(ClipMgtLibraries[2].path), clips + "/b_c.library");
  EXPECT_STREQ(ClipMgtLibraries[3].name, "z000");
  EXPECT_STREQ(ClipMgtLibraries[99].name, "z096");

  clipMgtResetClipLibraries(clips.c_str());
  for (const char* gone : {"b_c.library", "a.library", ".library", "x.clipseg", "z119.library"}) EXPECT_FALSE(exists(gone)) << gone;
  for (const char* kept : {"keep.txt", ".desktop", "l.library.old"}) EXPECT_TRUE(exists(kept)) << kept;
  EXPECT_EQ(ClipMgtNbLibraries, 100) << "the table is not changed";
}

TEST_F(ClipLibMgtTest, AutoSaveDelays) {
  for (auto [given, kept] : {std::pair{0, 0}, {301, 150}, {-1, 150}, {300, 300}, {1, 1}}) {
    clipMgtSetAutoSaveDelay(given);
    EXPECT_EQ(clipMgtGetAutoSaveDelay(), kept) << given;
  }
  clipMgtInit(2);
  video("a", 1, 0);
  clipMgtSetAutoSaveDelay(0);
  ClipMgtLastSaveTime = time(nullptr) - 10000;
  clipMgtAutoSaveDesktop();
  EXPECT_FALSE(exists(".desktop")) << "a delay of 0 never saves";
  clipMgtSetAutoSaveDelay(5);
  ClipMgtLastSaveTime = time(nullptr) - 2;
  clipMgtAutoSaveDesktop();
  EXPECT_FALSE(exists(".desktop")) << "not yet";
  ClipMgtLastSaveTime = time(nullptr) - 5;
  clipMgtAutoSaveDesktop();
  EXPECT_TRUE(exists(".desktop"));
  EXPECT_EQ(ClipMgtUndoEnabled, 0) << "an automatic save is no undo point";
  EXPECT_GE(ClipMgtLastSaveTime, time(nullptr) - 1);
  clipMgtSaveDesktop();
  EXPECT_EQ(ClipMgtUndoEnabled, 1);
  clipMgtResetDesktop(clips.c_str());
  EXPECT_EQ(ClipMgtUndoEnabled, 0);
  EXPECT_FALSE(exists(".desktop"));
}

// The date set back an hour since the last save: the delay counts again from then, so the
// automatic saves go on one delay later instead of an hour and a delay later.
TEST_F(ClipLibMgtTest, AutoSavesGoOnAfterTheDateIsSetBack) {
  clipMgtInit(2);
  video("a", 1, 0);
  clipMgtSetAutoSaveDelay(5);
  ClipMgtLastSaveTime = time(nullptr) + 3600;
  clipMgtAutoSaveDesktop();
  EXPECT_FALSE(exists(".desktop")) << "the delay starts again";
  EXPECT_LE(ClipMgtLastSaveTime, time(nullptr));
  ClipMgtLastSaveTime -= 5;  // one delay later
  clipMgtAutoSaveDesktop();
  EXPECT_TRUE(exists(".desktop"));
  clipMgtSetAutoSaveDelay(150);
}

// An automatic save redraws the page, which shows the undo point gone; a pass that does not
// save draws nothing.
TEST_F(ClipLibMgtTest, AnAutomaticSaveRedrawsThePage) {
  static int redraws;
  redraws = 0;
  void (*const savedPreDisplay)() = MenuPreDisplayFunction;
  const int32_t savedMenu = MenuCurrent;
  MenuPreDisplayFunction = [] { ++redraws; };
  MenuCurrent = 0;
  GraphicsInitFlag = 1;
  clipMgtInit(2);
  video("a", 1, 0);
  clipMgtSaveDesktop();
  clipMgtSetAutoSaveDelay(5);
  ClipMgtLastSaveTime = time(nullptr) - 2;
  clipMgtAutoSaveDesktop();
  const int early = redraws;
  ClipMgtLastSaveTime = time(nullptr) - 5;
  clipMgtAutoSaveDesktop();
  GraphicsInitFlag = 0;
  MenuCurrent = savedMenu;
  MenuPreDisplayFunction = savedPreDisplay;
  clipMgtSetAutoSaveDelay(150);
  EXPECT_EQ(early, 0) << "not yet saved: nothing drawn";
  EXPECT_EQ(redraws, 1);
  EXPECT_EQ(ClipMgtUndoEnabled, 0);
}

// Emptying another partition's directory (a split or a destructive change of a partition not
// open) removes that one's desktop and leaves the open one's clip directory and desktop.
TEST_F(ClipLibMgtTest, InitialisingAnotherPartitionKeepsTheOpenOnesClipDirectory) {
  const std::string other = dir.path + "/other";
  ASSERT_EQ(mkdir(other.c_str(), 0700), 0);
  std::ofstream(other + "/.desktop") << "x";
  touch(".desktop");
  const uint32_t first = uint32_t(GetVolumeHeaderDiskBlockSize()) + uint32_t(Frames) * kFrameBlocks;
  ASSERT_EQ(CreatePartitionL(1, 0, "Other", other.c_str(), 20 * kFrameBlocks, first, 64, 48, 3, 1.0f, 1.0f, 3, 0),
            0);
  ShellNeighbours.clipMgtResetDesktop = clipMgtResetDesktop;
  InitalisePartition(1);
  ShellNeighbours.clipMgtResetDesktop = nullptr;
  EXPECT_EQ(access((other + "/.desktop").c_str(), F_OK), -1);
  EXPECT_STREQ(ClipDirectory, clips.c_str());
  EXPECT_TRUE(exists(".desktop"));
}

TEST_F(ClipLibMgtTest, EveryMessageIsCutToItsBuffer) {
  const std::string huge(5000, 'm');
  EXPECT_EQ(strlen(clipMgtFormatMsg("%s", huge.c_str())), size_t(ClipMgtMsgBufferSize - 1));
  displayMsg("%s", huge.c_str());
  EXPECT_STREQ(ClipMgtMsgBuffer, "") << "shown, then emptied";
  strcpy(ClipMgtMsgBuffer, "left");
  displayMsg(nullptr);
  EXPECT_STREQ(ClipMgtMsgBuffer, "");
  displayForcedMsg("%s", huge.c_str());
  displayAuxMsg("%s", huge.c_str());
  EXPECT_EQ(strlen(ClipMgtAuxMsgBuffer), size_t(ClipMgtMsgBufferSize - 1));
  clipMgtClearMsgArea();
  EXPECT_STREQ(ClipMgtAuxMsgBuffer, "");
  EXPECT_EQ(jumpErrorOf([&] { jumpError("%s%s", huge.c_str(), huge.c_str()); }).size(), size_t(ClipMgtMsgBufferSize - 1));
  debugMsg("%s", huge.c_str());
}

// Clips on reels 0, 3, 17 and 18 saved, cleared and loaded back: reels, names, scroll
// offsets, the desktop name and the pictures return, reel 18's clips do not; the file holds one
// desktop entry with the three reels; the backup equals the file.
TEST_F(ClipLibMgtTest, ADesktopSavedClearedAndLoadedComesBack) {
  clipMgtInit(2);
  video("a", 2, 0);
  video("b", 1, 0);
  video("c", 3, 3);
  video("d", 1, 17);
  video("hidden", 2, ReelHidden);
  snprintf(Reel[3].Name, sizeof Reel[3].Name, "%s", "Third");
  Reel[3].Scroll = 7;
  renameDesktop("My desk");
  const std::string before = desktopState();
  const auto picturesBefore = pictures(3);
  clipMgtSaveDesktop();
  EXPECT_EQ(ClipMgtUndoEnabled, 1);
  EXPECT_EQ(ClipMgtDesktopContext.device, nullptr) << "closed after the save";
  EXPECT_FALSE(exists(".desktop.new")) << "no temporary is left";

  // An independent walk of the stored contents.
  const std::string file = bytes(".desktop");
  ASSERT_GT(file.size(), 2048u + 8u);
  const uint32_t length = be::get32(reinterpret_cast<const uint8_t*>(file.data()) + 2048 + 4);
  ASSERT_LE(2048u + length, file.size());
  const std::string contents = file.substr(2048, length);
  StreamWalker walker(contents);
  EXPECT_EQ(walker.check(), "");
  EXPECT_EQ(walker.recordsOf(ClassIdDesktopEntry), 1);
  EXPECT_EQ(walker.recordsOf(ClassIdReelEntry), 3);

  clearDesktop();
  ClipMgtClipServer->unregisterAll();
  renameDesktop("Other");
  ASSERT_EQ(desktopState(true), "");
  const std::string found = bytes(".desktop");
  clipMgtLoadDesktop();
  EXPECT_EQ(desktopState(), before);
  EXPECT_EQ(Reel[ReelHidden].ClipCount, 0) << "reel 18 is not part of the desktop";
  EXPECT_STREQ(getDesktopName(), "My desk");
  EXPECT_EQ(pictures(3), picturesBefore);
  EXPECT_TRUE(bytes(".desktop_bak") == found) << "the backup is the desktop as found";
  struct stat st {};
  ASSERT_EQ(lstat((clips + "/.desktop_bak").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  // The stored desktop lists reels 17, 3 and 0.
  ArchiveManager* manager = nullptr;
  ASSERT_EQ(checkCatalog(ClipMgtDesktopContext), 0);
  manager = ClipMgtDesktopContext.archiveManager;
  ASSERT_EQ(manager->getCatalog()->getNbEntries(), 1);
  auto* desk = static_cast<CollectionEntry*>(manager->getCatalog()->getEntry(0));
  EXPECT_EQ(desk->whatIs(), ClassIdDesktopEntry);
  std::vector<int32_t> reels;
  for (int32_t i = 0; i < desk->getNbEntries(); ++i) reels.push_back(static_cast<ReelEntry*>(desk->getEntry(i))->reelNo);
  EXPECT_EQ(reels, (std::vector<int32_t>{17, 3, 0}));
  resetFastDevice(ClipMgtDesktopContext);
}

TEST_F(ClipLibMgtTest, LoadingWithoutADesktopFileMakesAnEmptyOneAndItsBackup) {
  clipMgtInit(2);
  ASSERT_FALSE(exists(".desktop"));
  clipMgtLoadDesktop();
  EXPECT_EQ(desktopState(true), "");
  ASSERT_TRUE(exists(".desktop"));
  EXPECT_TRUE(bytes(".desktop_bak") == bytes(".desktop"));
  ASSERT_EQ(checkCatalog(ClipMgtDesktopContext), 0);
  EXPECT_EQ(ClipMgtDesktopContext.archiveManager->getCatalog()->getNbEntries(), 0);
  EXPECT_STREQ(ClipMgtDesktopContext.archiveManager->getCatalog()->getDescription(), "Current Desktop");
}

// The backup becomes the desktop as this start found it only once that desktop has opened:
// one that is empty, cut, or damaged past its table of contents (all the reference count
// reads, so that start-up gets this far) raises and keeps the last good start's backup byte
// for byte; no desktop at all is made empty and backed up. No temporary is left behind.
TEST_F(ClipLibMgtTest, OnlyADesktopThatOpensReplacesTheBackup) {
  clipMgtInit(2);
  video("old", 1, 2);
  clipMgtSaveDesktop();
  const std::string old = bytes(".desktop");
  clearDesktop();
  video("new", 2, 4);
  const std::string restored = desktopState();
  clipMgtSaveDesktop();
  const std::string good = bytes(".desktop");
  const uint32_t length = be::get32(reinterpret_cast<const uint8_t*>(good.data()) + 2048 + 4);
  ASSERT_LE(2048u + length + 4, good.size());
  // The end of the contents after the table zeroed, their checksum made right again.
  std::string pastTable = good;
  auto* contents = reinterpret_cast<uint8_t*>(pastTable.data()) + 2048;
  std::fill(contents + length - 16, contents + length, uint8_t(0));
  const uint16_t crc = ArchivingDevice::computeCrc16(contents, length);
  contents[length + 2] = uint8_t(crc >> 8);
  contents[length + 3] = uint8_t(crc);

  const std::string cut = good.substr(0, good.size() - 8);
  const std::string empty;
  const std::string unopened = "COULD NOT OPEN " + clips + "/.desktop.";
  const struct {
    const char* name;
    const std::string* desktop;  // null: none
    int counted;                 // by the reference count of the clip directory
    std::string error;
  } cases[] = {
      {"good", &good, 0, ""},
      {"empty", &empty, 0, unopened},
      {"cut", &cut, 3, unopened},
      {"damaged past its table", &pastTable, 0, unopened},
      {"none", nullptr, 0, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    resetDevice(ClipMgtDesktopContext);
    clearDesktop();
    ClipMgtClipServer->unregisterAll();
    unlink((clips + "/.desktop").c_str());
    if (c.desktop) std::ofstream(clips + "/.desktop", std::ios::binary) << *c.desktop;
    std::ofstream(clips + "/.desktop_bak", std::ios::binary) << old;
    testing::internal::CaptureStderr();
    EXPECT_EQ(initPartitionFrameRefMap(nullptr, clips.c_str()), c.counted);
    EXPECT_EQ(jumpErrorOf([] { clipMgtLoadDesktop(); }), c.error);
    testing::internal::GetCapturedStderr();
    if (!c.error.empty()) {
      EXPECT_TRUE(bytes(".desktop_bak") == old) << "the old backup is kept";
      EXPECT_EQ(desktopState(true), "");
    } else if (c.desktop) {
      EXPECT_TRUE(bytes(".desktop_bak") == *c.desktop) << "the backup is the desktop as found";
      EXPECT_EQ(desktopState(), restored);
    } else {
      EXPECT_TRUE(bytes(".desktop_bak") == bytes(".desktop")) << "the backup is the new empty desktop";
      EXPECT_EQ(desktopState(true), "");
    }
    EXPECT_FALSE(exists(".desktop_bak.new"));
  }
}

// Each undo swaps the saved desktop and the present one, with or without Shift held (and read
// as held): the reels are emptied before a desktop comes back, so that none of the other's
// clips stays on them beside it.
TEST_F(ClipLibMgtTest, UndosSwapTheTwoDesktopsWhateverTheKeys) {
  clipMgtInit(2);
  for (const bool shift : {false, true}) {
    SCOPED_TRACE(shift ? "Shift held" : "no key");
    clearDesktop();
    video("first", 2, 1);
    clipMgtSaveDesktop();
    const std::string first = desktopState();
    clearDesktop();
    video("second", 1, 5);
    const std::string second = desktopState();
    if (shift) irisgl::detail::pushEvent(LEFTSHIFTKEY, 1);
    KeyboardStatus = shift ? 2 : 0;
    std::vector<std::string> got;
    for (int undo = 0; undo < 3; ++undo) {
      testing::internal::CaptureStdout();
      clipMgtUndoDesktop();
      testing::internal::GetCapturedStdout();
      got.push_back(desktopState());
    }
    if (shift) irisgl::detail::pushEvent(LEFTSHIFTKEY, 0);
    KeyboardStatus = 0;
    EXPECT_EQ(got, (std::vector<std::string>{first, second, first}));
  }
}

// An undo that fails once the reels were cleared: when reel 18 has no room for the saved
// montage's render, and when the desktop file cannot be written. It raises, the present
// desktop is back on the reels, and the file still holds the saved desktop with its own
// pictures (its frames stay out of the store's hands), so that the next undo gives it.
enum class UndoFailure { REEL_18_FULL, DISK_FULL };
struct FailedUndo {
  const char* what;
  UndoFailure failure;
  const char* error;
};
void PrintTo(const FailedUndo& c, std::ostream* os) { *os << c.what; }
// One case a test: the fixture's frame store starts fresh for each.
class ClipLibMgtFailedUndoTest : public ClipLibMgtTest, public testing::WithParamInterface<FailedUndo> {};

TEST_P(ClipLibMgtFailedUndoTest, KeepsThePresentDesktopAndTheSavedOne) {
  const FailedUndo& c = GetParam();
  clipMgtInit(2);
  MoVSource* a = video("a", 1, 3);
  MoVSource* b = video("b", 1, 3);
  montage(a, b, 3);
  clipMgtSaveDesktop();
  const std::string saved = desktopState();
  const auto savedPictures = pictures(3);
  clearDesktop();
  ClipMgtClipServer->unregisterAll();
  video("new", 2, 5);
  const std::string present = desktopState();

  std::string r;
  if (c.failure == UndoFailure::REEL_18_FULL) {
    // Records without a clip object leave room for the present desktop's one clip only.
    while (Reel[ReelHidden].ClipCount < ReelClipLimit - 1) ReelDoAllocateClip(ReelHidden, 0, -1);
    r = jumpErrorOf([] { clipMgtUndoDesktop(); });
    for (int16_t k = int16_t(Reel[ReelHidden].ClipCount - 1); k >= 0; --k)
      if (!Clip[ReelHidden][k]->SoftClip) ClipDoDelete(ReelHidden, k);
  } else {
    FileSizeLimit full(1024);
    r = jumpErrorOf([] { clipMgtUndoDesktop(); });
  }
  EXPECT_EQ(r, c.error);
  EXPECT_EQ(desktopState(), present);

  std::vector<int32_t> taken;
  for (int32_t f = allocFreeFrame(); f >= 0; f = allocFreeFrame()) {
    WriteFrame(f, buffer(99).data());
    taken.push_back(f);
  }
  decFrameRefs(taken.data(), int32_t(taken.size()));
  EXPECT_EQ(jumpErrorOf([] { clipMgtUndoDesktop(); }), "");
  EXPECT_EQ(desktopState(), saved);
  EXPECT_TRUE(pictures(3) == savedPictures) << "the saved desktop's own pictures";
  EXPECT_EQ(jumpErrorOf([] { clipMgtUndoDesktop(); }), "");
  EXPECT_EQ(desktopState(), present);
}

INSTANTIATE_TEST_SUITE_P(
    Failures, ClipLibMgtFailedUndoTest,
    testing::Values(FailedUndo{"reel 18 full", UndoFailure::REEL_18_FULL, "error 322"},
                    FailedUndo{"file system full", UndoFailure::DISK_FULL,
                               "COULD NOT UPDATE TABLE OF CONTENTS OF Desktop."}));

// A save that cannot build its temporary keeps the previous desktop and raises; the kept
// desktop's frames stay out of the store's hands, so its undo gives back its own pictures
// after every free frame was taken and written. A temporary left by a crash is written over by
// the next save.
TEST_F(ClipLibMgtTest, AFailedSaveKeepsThePreviousDesktop) {
  clipMgtInit(2);
  video("kept", 2, 2);
  const auto keptPictures = pictures(2);
  clipMgtSaveDesktop();
  const std::string saved = bytes(".desktop");
  clearDesktop();
  video("lost", 1, 4);
  const int32_t free = getNbFreeFrames();
  ASSERT_EQ(mkdir((clips + "/.desktop.new").c_str(), 0700), 0);
  EXPECT_NE(jumpErrorOf([] { clipMgtSaveDesktop(); }), "");
  EXPECT_TRUE(bytes(".desktop") == saved) << "the previous desktop is kept";
  EXPECT_EQ(getNbFreeFrames(), free) << "the kept desktop's frames are still held";
  rmdir((clips + "/.desktop.new").c_str());

  std::vector<int32_t> taken;
  for (int32_t f = allocFreeFrame(); f >= 0; f = allocFreeFrame()) {
    WriteFrame(f, buffer(99).data());
    taken.push_back(f);
  }
  decFrameRefs(taken.data(), int32_t(taken.size()));
  clipMgtUndoDesktop();
  EXPECT_EQ(desktopState(), "[2 " + std::string(Reel[2].Name) + " @0: kept/2]");
  EXPECT_TRUE(pictures(2) == keptPictures) << "the kept clip's own pictures";
  clipMgtUndoDesktop();
  ASSERT_EQ(desktopState(), "[4 " + std::string(Reel[4].Name) + " @0: lost/1]");

  const std::string replaced = bytes(".desktop");
  touch(".desktop.new");
  touch(".desktop.new.update");
  clipMgtSaveDesktop();
  if (swapsNames())
    EXPECT_TRUE(bytes(".desktop.new") == replaced) << "written over, then swapped with the desktop it replaced";
  else EXPECT_FALSE(exists(".desktop.new"));
  EXPECT_FALSE(exists(".desktop.new.update"));
  clearDesktop();
  EXPECT_EQ(getNbFreeFrames(), FramesTotal - FramesDataFrames - 1) << "only the saved desktop's frame is held";
  clipMgtLoadDesktop();
  EXPECT_EQ(desktopState(), "[4 " + std::string(Reel[4].Name) + " @0: lost/1]");
}

// A save, whole or failed before or after its segments are written, leaves every frame's
// count as it found it: its segments hold the clips' frames only while it runs. A whole one
// shields every frame the saved desktop holds.
TEST_F(ClipLibMgtTest, ASaveLeavesEveryFrameCountAsItFoundIt) {
  struct Case {
    const char* name;
    void (*make)();
    const char* blocker;  // a directory of the clip directory that fails the save, or none
  };
  const Case cases[] = {
      {"one clip", [] { video("one", 3, 0); }, nullptr},
      {"clips sharing frames over reels",
       [] {
         MoVSource* a = video("a", 4, 1);
         for (const int16_t r : {int16_t(2), int16_t(5), ReelHidden}) {
           auto* s = new MoVSource;
           ClipRecord* rec = s->allocateClip(r, 4, -1, 1);
           for (int i = 0; i < 4; ++i) rec->Frame[i].No = incFrameRef(a->getClipStructPtr(nullptr, nullptr)->Frame[i].No);
           s->rename("shared");
         }
       },
       nullptr},
      {"a clip holding one frame twice",
       [] {
         MoVSource* a = video("twice", 2, 3);
         ClipRecord* rec = a->getClipStructPtr(nullptr, nullptr);
         decFrameRef(rec->Frame[1].No);
         rec->Frame[1].No = incFrameRef(rec->Frame[0].No);
       },
       nullptr},
      {"a save that cannot make its temporary", [] { video("lost", 2, 4); }, "/.desktop.new"},
      {"a save that cannot replace the desktop", [] { video("written", 2, 4); }, "/.desktop"},
  };
  clipMgtInit(2);
  for (const Case& c : cases) {
    clearDesktop();
    c.make();
    std::vector<int32_t> before;
    for (int32_t f = FramesDataFrames; f < FramesTotal; ++f) before.push_back(getFrameRef(f));
    const std::string blocker = c.blocker ? clips + c.blocker : "";
    if (c.blocker) {
      unlink(blocker.c_str());  // a desktop of an earlier save
      ASSERT_EQ(mkdir(blocker.c_str(), 0700), 0);
      std::ofstream(blocker + "/inside") << "x";
    }
    EXPECT_EQ(jumpErrorOf([] { clipMgtSaveDesktop(); }).empty(), !c.blocker) << c.name;
    if (c.blocker) {
      unlink((blocker + "/inside").c_str());
      rmdir(blocker.c_str());
    }
    for (int32_t f = FramesDataFrames; f < FramesTotal; ++f) {
      EXPECT_EQ(getFrameRef(f), before[size_t(f - FramesDataFrames)]) << c.name << ": frame " << f;
      if (!c.blocker && getFrameRef(f) > 0) {
        EXPECT_TRUE(getFrameShield(f)) << c.name << ": frame " << f;
      }
    }
  }
}

// Each save writes over the desktop the save before it replaced, kept as the temporary: a
// longer one is cut to what the save writes, and the desktop is what a save into a new file
// makes. A reset removes both.
TEST_F(ClipLibMgtTest, ASaveWritesOverTheDesktopTheLastOneReplaced) {
  if (!swapsNames()) GTEST_SKIP() << "the clip directory's file system cannot swap names";
  clipMgtInit(2);
  for (int16_t r = 0; r < 6; ++r) video(("long " + std::to_string(r)).c_str(), 3, r);
  clipMgtSaveDesktop();
  EXPECT_FALSE(exists(".desktop.new")) << "no desktop to keep yet";
  clipMgtSaveDesktop();
  const std::string longer = bytes(".desktop");
  struct stat kept;
  ASSERT_EQ(stat((clips + "/.desktop.new").c_str(), &kept), 0);
  EXPECT_EQ(kept.st_mode & 07777, 0600u);
  clearDesktop();
  video("short", 1, 4);
  clipMgtSaveDesktop();
  EXPECT_TRUE(bytes(".desktop.new") == longer) << "the replaced desktop is kept whole";
  struct stat written;
  ASSERT_EQ(stat((clips + "/.desktop").c_str(), &written), 0);
  EXPECT_EQ(written.st_ino, kept.st_ino) << "written over the kept file";
  const std::string shorter = bytes(".desktop");
  EXPECT_LT(shorter.size(), longer.size());
  ASSERT_EQ(unlink((clips + "/.desktop.new").c_str()), 0);
  clipMgtSaveDesktop();
  EXPECT_EQ(bytes(".desktop").size(), shorter.size()) << "as long as a save into a new file";
  clearDesktop();
  clipMgtLoadDesktop();
  EXPECT_EQ(desktopState(), "[4 " + std::string(Reel[4].Name) + " @0: short/1]");
  clipMgtResetDesktop(ClipDirectory);
  EXPECT_FALSE(exists(".desktop"));
  EXPECT_FALSE(exists(".desktop.new"));
}

// A temporary that is a link is never written through: the save makes a file of its own.
TEST_F(ClipLibMgtTest, ATemporaryThatIsALinkIsReplacedNotWrittenThrough) {
  clipMgtInit(2);
  video("kept", 2, 2);
  const std::string victim = clips + "/victim";
  for (bool hard : {true, false}) {
    SCOPED_TRACE(hard ? "hard link" : "symbolic link");
    std::ofstream(victim) << "victim";
    const std::string spare = clips + "/.desktop.new";
    ASSERT_EQ(hard ? link(victim.c_str(), spare.c_str()) : symlink(victim.c_str(), spare.c_str()), 0);
    clipMgtSaveDesktop();
    EXPECT_EQ(bytes("victim"), "victim");
    clearDesktop();
    clipMgtLoadDesktop();
    EXPECT_EQ(desktopState(), "[2 " + std::string(Reel[2].Name) + " @0: kept/2]");
    unlink(spare.c_str());
  }
}

// A whole temporary that cannot take the desktop's name is removed and the save raises with
// the reason; what holds the name is left as it was, and the next save once it is free works.
TEST_F(ClipLibMgtTest, ASaveThatCannotReplaceTheDesktopRaisesAndLeavesNoTemporary) {
  clipMgtInit(2);
  video("kept", 2, 2);
  ASSERT_EQ(mkdir((clips + "/.desktop").c_str(), 0700), 0);
  touch(".desktop/inside");
  EXPECT_EQ(jumpErrorOf([] { clipMgtSaveDesktop(); }), "CANNOT WRITE " + clips + "/.desktop: Is a directory.");
  EXPECT_FALSE(exists(".desktop.new"));
  EXPECT_TRUE(exists(".desktop/inside"));
  unlink((clips + "/.desktop/inside").c_str());
  rmdir((clips + "/.desktop").c_str());
  clipMgtSaveDesktop();
  clearDesktop();
  clipMgtLoadDesktop();
  EXPECT_EQ(desktopState(), "[2 " + std::string(Reel[2].Name) + " @0: kept/2]");
}

// A child killed at random points of its saves always leaves a desktop that opens with the
// old or the new reels.
TEST_F(ClipLibMgtTest, AKilledSaveLeavesTheOldOrTheNewDesktop) {
  clipMgtInit(2);
  video("old", 1, 2);
  clipMgtSaveDesktop();
  clearDesktop();
  video("new", 2, 6);
  std::mt19937 random(53);
  for (int round = 0; round < 50; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      for (;;) clipMgtSaveDesktop();
    }
    usleep(useconds_t(random() % 20000));
    kill(child, SIGKILL);
    int status = 0;
    waitpid(child, &status, 0);
    ClipLibDevice* device = ClipLibDevice::open((clips + "/.desktop").c_str(), 0, nullptr, 1);
    ASSERT_NE(device, nullptr);
    Archive* archive = Archive::open(*device, 64, 48, 3, 1);
    ASSERT_NE(archive, nullptr) << "the desktop opens";
    auto* catalog = dynamic_cast<CatalogEntry*>(archive->getRoot());
    ASSERT_NE(catalog, nullptr);
    ASSERT_EQ(catalog->getNbEntries(), 1);
    auto* desk = static_cast<CollectionEntry*>(catalog->getEntry(0));
    ASSERT_EQ(desk->getNbEntries(), 1);
    const int32_t reel = static_cast<ReelEntry*>(desk->getEntry(0))->reelNo;
    EXPECT_TRUE(reel == 2 || reel == 6) << reel;
    delete archive;
    delete device;
  }
}

TEST_F(ClipLibMgtTest, AClipSavedIntoALibraryIsFoundOnReel18) {
  clipMgtInit(2);
  MoVSource* lost = video("lost", 2, 5);
  const auto picturesBefore = pictures(5);
  clipMgtAddLibrary("Lib");
  ClipMgtCurrentLibrary = 1;
  clipMgtSaveClipToLibrary(lost);
  EXPECT_EQ(ClipMgtLibraryContext.device, nullptr);
  auto* plain = new MoClip;
  plain->ref();
  clipMgtSaveClipToLibrary(plain);  // neither video nor audio: nothing is added
  plain->unref();
  ClipDelete(5, 0);
  ClipMgtClipServer->unregisterAll();
  ClipMgtCurrentLibrary = 0;

  MoClip* found = clipMgtFindClip(nullptr, "lost");
  ASSERT_NE(found, nullptr);
  EXPECT_STREQ(found->getName(0), "lost");
  short reel = -1;
  ASSERT_NE(found->getClipStructPtr(&reel, nullptr), nullptr);
  EXPECT_EQ(reel, ReelHidden);
  EXPECT_EQ(pictures(ReelHidden), picturesBefore);
  EXPECT_EQ(ClipMgtCurrentLibrary, 0) << "the current library is put back";
  EXPECT_EQ(MoClipPointer::server(), ClipMgtClipServer) << "installed for clip pointers";

  ClipMgtCurrentLibrary = 1;
  ASSERT_EQ(checkCatalog(ClipMgtLibraryContext), 0);
  EXPECT_EQ(names(ClipMgtLibraryContext.archiveManager->getCatalog()), "lost") << "the plain clip was not added";
  EXPECT_EQ(clipMgtFindClip(nullptr, "nowhere"), nullptr);
}

// The desktop's look-up of a recorded clip over the server as the program wires it: the
// server searches by the name alone when it is given one, so a clip renamed since it was
// recorded is found by its identity.
TEST_F(ClipLibMgtTest, AClipRenamedOnTheDesktopIsFoundByItsIdentity) {
  clipMgtInit(2);
  MoVSource* plate = video("plate", 3, 2);
  c_PbUId id{};
  ASSERT_TRUE(SoftClipGetID(plate, &id));
  plate->rename("plate_v2");
  ASSERT_EQ(clipMgtFindClip(&id, "plate"), nullptr);
  ShellNeighbours.clipMgtFindClip = clipMgtFindClip;
  const int32_t found = ClipFindByNameOrID(1, &id, "plate", 1);  // the Front role
  ShellNeighbours.clipMgtFindClip = nullptr;
  EXPECT_EQ(found, 1);
  EXPECT_EQ(FrontClipPtr, plate->getClipStructPtr(nullptr, nullptr));
  EXPECT_EQ(FrontFrame, 1);
}

}  // namespace

namespace {

// A new reference map counts the clip files of the directory: a library's frames get a
// reference each; a file that is no archive, or a damaged clip segment file, stops the count.
// A library whose catalogue cannot be written (its update's place taken by a folder) takes no
// clip: the save is an error, and the library reads as it was.
TEST_F(ClipLibMgtTest, AClipWhoseLibraryCannotBeWrittenIsNotSaved) {
  clipMgtInit(2);
  MoVSource* first = video("first", 1, 4);
  MoVSource* kept = video("kept", 2, 5);
  clipMgtAddLibrary("Lib");
  ClipMgtCurrentLibrary = 1;
  EXPECT_EQ(jumpErrorOf([&] { clipMgtSaveClipToLibrary(first); }), "");
  const std::string update = libraryPath("Lib.library") + ClipLibDevice::UpdateSuffix;
  ASSERT_EQ(mkdir(update.c_str(), 0700), 0);
  EXPECT_NE(jumpErrorOf([&] { clipMgtSaveClipToLibrary(kept); }), "");
  ASSERT_EQ(rmdir(update.c_str()), 0);
  ClipMgtCurrentLibrary = 0;
  EXPECT_EQ(ClipMgtLibraryContext.device, nullptr);
  ClipLibDevice* device = ClipLibDevice::open(libraryPath("Lib.library").c_str(), 0, nullptr, 1);
  ASSERT_NE(device, nullptr);
  Archive* archive = Archive::open(*device, 64, 48, 3, 1);
  ASSERT_NE(archive, nullptr);
  auto* catalog = dynamic_cast<CatalogEntry*>(archive->getRoot());
  ASSERT_NE(catalog, nullptr);
  ASSERT_EQ(catalog->getNbEntries(), 1);
  EXPECT_STREQ(catalog->getEntry(0)->getName(), "first");
  delete archive;
  delete device;
}

TEST_F(ClipLibMgtTest, ClipFilesAreCountedIntoANewReferenceMap) {
  clipMgtInit(2);
  MoVSource* a = video("a", 3, 1);
  const std::vector<int32_t> frames = framesOf(a);
  clipMgtAddLibrary("Lib");
  clipMgtSaveClipToLibrary(a);
  clipMgtSaveDesktop();
  const std::vector<int32_t> before = counts();
  EXPECT_EQ(initPartitionFrameRefMap(refMap(), clips.c_str()), 0);
  std::vector<int32_t> after = counts();
  for (int32_t f : frames) {
    EXPECT_EQ(after[size_t(f - FramesDataFrames)], before[size_t(f - FramesDataFrames)] + 1) << "frame " << f;
    after[size_t(f - FramesDataFrames)] -= 1;
  }
  EXPECT_EQ(after, before) << "no other frame is touched";
  for (int32_t f : frames) decFrameRef(f);

  struct Case {
    const char* file;
    const char* contents;
    int result;
  };
  for (const Case& c : {Case{"bad.library", "not an archive", 3}, Case{"x.clipseg", "cut", 11}}) {
    std::ofstream(clips + "/" + c.file) << c.contents;
    EXPECT_EQ(initPartitionFrameRefMap(nullptr, clips.c_str()), c.result) << c.file;
    unlink((clips + "/" + c.file).c_str());
  }
  EXPECT_EQ(initPartitionFrameRefMap(nullptr, (clips + "/missing").c_str()), 1);
}

}  // namespace

namespace {

// A file device's transfers through the program's message hook: the progress text is shown
// while a segment moves and the line is empty once it has, so a finished read or write leaves
// no "Reading ..." behind.
TEST_F(ClipLibMgtTest, AFinishedTransferLeavesNoProgressText) {
  static std::vector<std::string> drawn;
  drawn.clear();
  MessageRead(ZELKO_SOURCE_PATH("/home/bin/res/message.res"));
  ArchivingDevice::messageHook = clipMgtDeviceMessage;
  MessageDrawBox = [](const char* text) { drawn.push_back(text); };
  FileDevice* device = FileDevice::open((clips + "/archive").c_str());
  ASSERT_NE(device, nullptr);
  std::vector<uint8_t> bytes(2048, 7);
  struct Case {
    ArchivingDevice::IOTypes type;
    const char* shown;
  };
  for (const Case& c : {Case{ArchivingDevice::IO_WRITE, "Writing data segment."},
                        Case{ArchivingDevice::IO_READ, "Reading data segment."}}) {
    SCOPED_TRACE(c.shown);
    drawn.clear();
    device->seek(ArchivingDevice::AREA_SEGMENTS, 0, c.type);
    // The read's trailer is not checked here: no header was read to give its version.
    if (c.type == ArchivingDevice::IO_WRITE) EXPECT_EQ(device->writeDataSeg(bytes.data(), 2048), 4u);
    else device->readDataSeg(bytes.data(), 2048);
    EXPECT_EQ(drawn, std::vector<std::string>{c.shown}) << "shown while it moved";
    EXPECT_STREQ(MessageBuffer, "") << "the line is cleared";
  }
  // The auxiliary line's text leaves the main line alone; a message shown after the
  // progress text (a question, another module's message) is not the device's to clear.
  clipMgtDeviceMessage(0, "Reading slate segment.");
  clipMgtDeviceMessage(1, "");
  EXPECT_STREQ(MessageBuffer, "Reading slate segment.");
  clipMgtDeviceMessage(0, nullptr);
  EXPECT_STREQ(MessageBuffer, "");
  clipMgtDeviceMessage(0, "Writing data segment.");
  displayMsg("%s", "Clip kept successfully saved.");
  clipMgtDeviceMessage(0, "");
  EXPECT_STREQ(MessageBuffer, "Clip kept successfully saved.");
  clipMgtDeviceMessage(0, "");
  EXPECT_STREQ(MessageBuffer, "Clip kept successfully saved.") << "a clear without a progress text";
  MessageClear();
  delete device;
  MessageDrawBox = nullptr;
  ArchivingDevice::messageHook = nullptr;
}

// The message row shows the title line while no message waits in the buffer.
TEST_F(ClipLibMgtTest, TheMessageRowShowsTheTitleWithoutAMessage) {
  static int titles = 0;
  titles = 0;
  ClipMgtDisplayTitle = [] { ++titles; };
  ClipMgtMsgBuffer[0] = '\0';
  clipMgtDisplayMsgArea();
  EXPECT_EQ(titles, 1);
  snprintf(ClipMgtMsgBuffer, sizeof ClipMgtMsgBuffer, "%s", "CLIP LIBRARY ALREADY EXISTS.");
  clipMgtDisplayMsgArea();
  EXPECT_EQ(titles, 1) << "the message, not the title";
  EXPECT_STREQ(ClipMgtMsgBuffer, "CLIP LIBRARY ALREADY EXISTS.") << "a redraw keeps the message";
  ClipMgtMsgBuffer[0] = '\0';
  ClipMgtDisplayTitle = nullptr;
}

}  // namespace

namespace {

// Recovering the clip of all stored frames over a desktop whose frames are held once, twice,
// and not at all (a deleted clip's frames keep the identities they were written with).
// Mode 0 takes the frames with a stored identity in the order they were written, mode 1 in
// frame order, mode 2 every picture frame. Afterwards every frame's count equals its holders,
// no held frame is counted free, and the desktop saved and loaded back holds the same clips on
// the same frames with the same counts.
struct RecoverCase {
  const char* what;
  int32_t mode;
};
void PrintTo(const RecoverCase& c, std::ostream* os) { *os << c.what; }
// One case a test: the frames written for one case keep their identities on the volume.
class RecoverTest : public ClipLibMgtTest, public testing::WithParamInterface<RecoverCase> {
 protected:
  void TearDown() override {
    ShellNeighbours.QueueCheck = nullptr;
    RecoverMode = 0;
    ClipLibMgtTest::TearDown();
  }
  static std::vector<int32_t> numbersOf(const ClipStruct* rec) {
    std::vector<int32_t> f;
    for (int32_t i = 0; i < rec->Frames; ++i) f.push_back(rec->Frame[i].No);
    return f;
  }
  // Every desktop clip's frames, reel by reel.
  static std::vector<std::vector<int32_t>> desktopFrames() {
    std::vector<std::vector<int32_t>> all;
    for (int16_t r = 0; r < ReelDesktopCount; ++r)
      for (int16_t c = 0; c < Reel[r].ClipCount; ++c) all.push_back(numbersOf(Clip[r][c]));
    return all;
  }
  static void expectCountsMatchHolders(const char* when) {
    SCOPED_TRACE(when);
    const std::vector<int32_t> c = counts();
    EXPECT_EQ(c, holders({}));
    // The saved desktop's frames are shielded from reuse while no clip holds them.
    int32_t free = 0;
    for (int32_t f = FramesDataFrames; f < FramesTotal; ++f) free += getFrameRef(f) == 0 && !getFrameShield(f);
    EXPECT_EQ(getNbFreeFrames(), free) << "only the frames nothing holds or shields are free";
  }
};

TEST_P(RecoverTest, CountsEqualTheHoldersAndTheSavedDesktopComesBack) {
  const RecoverCase& c = GetParam();
  clipMgtInit(2);
  const std::vector<int32_t> a = framesOf(video("a", 3, 0));
  // The middle frame of a held twice more by a second clip.
  auto* twice = new MoVSource;
  ClipRecord* rec = twice->allocateClip(1, 2, -1, 1);
  rec->Frame[0].No = incFrameRef(a[1]);
  rec->Frame[1].No = incFrameRef(a[1]);
  twice->rename("twice");
  const std::vector<int32_t> gone = framesOf(video("gone", 2, 2));
  ClipDelete(2, 0);
  ASSERT_EQ(getFrameRef(gone[0]), 0);
  // Written again last: the newest identity of all.
  WriteFrame(a[0], buffer(9).data());

  std::vector<int32_t> want;
  if (c.mode == 2)
    for (int32_t f = FramesDataFrames; f < FramesTotal; ++f) want.push_back(f);
  else if (c.mode == 1) want = {a[0], a[1], a[2], gone[0], gone[1]}, std::sort(want.begin(), want.end());
  else want = {a[1], a[2], gone[0], gone[1], a[0]};

  // The press on reel 5 that ends the destination pick.
  ShellNeighbours.QueueCheck = [] {
    SelectedReel = 5, SelectedClip = -1, SelectedFrame = 0;
    ReelSelectFlag = 0;
    PointerReProcess(0, 0);
  };
  RecoverMode = c.mode;
  EXPECT_EQ(jumpErrorOf([] { Recover(); }), "");
  ASSERT_EQ(Reel[5].ClipCount, 1);
  EXPECT_EQ(numbersOf(Clip[5][0]), want);
  EXPECT_EQ(getFrameRef(a[1]), 4) << "the recovered clip's entry besides the three it had";
  expectCountsMatchHolders("after the recovery");

  const std::string before = desktopState();
  const auto framesBefore = desktopFrames();
  clipMgtSaveDesktop();
  clearDesktop();
  ClipMgtClipServer->unregisterAll();
  ASSERT_EQ(desktopState(true), "");
  expectCountsMatchHolders("with the desktop cleared");
  clipMgtLoadDesktop();
  EXPECT_EQ(desktopState(), before);
  EXPECT_EQ(desktopFrames(), framesBefore);
  expectCountsMatchHolders("with the desktop loaded back");
}

INSTANTIATE_TEST_SUITE_P(Modes, RecoverTest,
                         testing::Values(RecoverCase{"mode 0, stored frames by time", 0},
                                         RecoverCase{"mode 1, stored frames by number", 1},
                                         RecoverCase{"mode 2, every picture frame", 2}));

}  // namespace

namespace {

// The open partition switched to another and back with clips on the reels, some saved in the
// desktop file and some not: every frame's count still equals the reels' holders, and the
// desktop saved and loaded back afterwards holds the same clips on the same frames.
TEST_F(ClipLibMgtTest, ASwitchToAnotherPartitionAndBackKeepsTheLiveDesktopsCounts) {
  const std::string other = dir.path + "/other";
  ASSERT_EQ(mkdir(other.c_str(), 0700), 0);
  const uint32_t first = uint32_t(GetVolumeHeaderDiskBlockSize()) + uint32_t(Frames) * kFrameBlocks;
  ASSERT_EQ(CreatePartitionL(1, 0, "Other", other.c_str(), 20 * kFrameBlocks, first, 64, 48, 3, 1.0f, 1.0f, 3, 0), 0);
  ASSERT_EQ(WriteVolumeHeaderL(), 0);
  clipMgtInit(2);
  const std::vector<int32_t> a = framesOf(video("saved", 3, 0));
  clipMgtSaveDesktop();
  video("unsaved", 2, 4);
  auto* twice = new MoVSource;
  ClipRecord* rec = twice->allocateClip(6, 2, -1, 1);
  rec->Frame[0].No = incFrameRef(a[0]);
  rec->Frame[1].No = incFrameRef(a[2]);
  twice->rename("shared");
  const std::string before = desktopState();
  const std::vector<int32_t> countsBefore = counts();
  ASSERT_EQ(countsBefore, holders({}));

  ReadVolumeHeader(1);
  EXPECT_STREQ(ClipDirectory, other.c_str());
  ReadVolumeHeader(0);
  EXPECT_STREQ(ClipDirectory, clips.c_str());
  EXPECT_EQ(desktopState(), before);
  EXPECT_EQ(counts(), holders({})) << "back on the first partition";
  EXPECT_EQ(counts(), countsBefore);

  clipMgtSaveDesktop();
  clearDesktop();
  ClipMgtClipServer->unregisterAll();
  clipMgtLoadDesktop();
  EXPECT_EQ(desktopState(), before);
  EXPECT_EQ(counts(), holders({})) << "with the desktop loaded back";
  EXPECT_EQ(framesOf(Clip[6][0]->SoftClip), (std::vector<int32_t>{a[0], a[2]}));
}

}  // namespace
