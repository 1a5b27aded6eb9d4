// The partition clip tools over real clip-library files that the library management wrote:
// clip segment files byte for byte (checked with xxd) and their read errors, clip paths, the
// reference rebuild on a new map of the partition, the listing (also through the segment
// listing tool, linked with libvexa alone), clips found by path, and absorbing.
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

#include "cliplib/clipLibMgt.h"
#include "cliplib/clipMgtContext.h"
#include "cliplib/clipSeg.h"
#include "cliplib/clipServer.h"
#include "cliplib/cliplib.h"
#include "manager_fixture.h"
#include "base/neighbours.h"
#include "zevezazave/frameRefMapSA.h"
#include "zevezazave/volumeManager.h"

namespace {

std::string run(const std::string& command, int* status) {
  FILE* p = popen(command.c_str(), "r");
  std::string out;
  char buf[512];
  while (p && std::fgets(buf, sizeof buf, p)) out += buf;
  const int st = p ? pclose(p) : -1;
  *status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
  return out;
}

std::string contents(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

class ClipSegTest : public ManagerFixture {
 protected:
  void SetUp() override {
    ManagerFixture::SetUp();
    setenv("TZ", "UTC", 1);
    tzset();
    snprintf(ClipDirectory, sizeof ClipDirectory, "%s", clips.c_str());
    BaseNeighbours.VideoStandard = &standard;
  }
  void TearDown() override {
    resetDevice(ClipMgtArchiveContext);
    resetDevice(ClipMgtLibraryContext);
    resetDevice(ClipMgtDesktopContext);
    clearDesktop();
    if (ClipMgtClipServer) ClipMgtClipServer->unregisterAll();
    MoClipPointer::setServer(&server);
    MoClip::setServer(&server);
    BaseNeighbours.VideoStandard = nullptr;
    ManagerFixture::TearDown();
  }
  // A record for the library `library` of the clip directory.
  VideoSegInfo record(const char* library, const char* name, int32_t date, std::vector<int32_t>& frames) const {
    VideoSegInfo info{};
    snprintf(info.libraryPath, sizeof info.libraryPath, "%s/%s", clips.c_str(), library);
    snprintf(info.name, sizeof info.name, "%s", name);
    info.date = date;
    info.nbFrames = int32_t(frames.size());
    info.frames = frames.data();
    return info;
  }
  // A clip segment file made by hand: header fields as given, then `frames`.
  void handMade(const std::string& path, uint32_t magic, const std::string& name, int32_t count,
                const std::vector<int32_t>& frames, size_t cut = 0) const {
    std::vector<uint8_t> b(ClipSegHeaderSize + 4 * frames.size(), 0);
    be::put32(b.data(), magic);
    std::memcpy(b.data() + 4, name.data(), std::min(name.size(), size_t(ClipSegNameSize)));
    be::put32(b.data() + 1028, 77);
    be::put32(b.data() + 1032, uint32_t(count));
    for (size_t i = 0; i < frames.size(); ++i) be::put32(b.data() + ClipSegHeaderSize + 4 * i, uint32_t(frames[i]));
    if (cut) b.resize(cut);
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(b.data()), std::streamsize(b.size()));
  }
  std::vector<std::string> clipFiles() const {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(clips))
      if (e.path().extension() == ".clipseg") names.push_back(e.path().filename());
    std::sort(names.begin(), names.end());
    return names;
  }
  int32_t standard = 0;
};

// A clip segment file of three frames is 1,048 bytes: magic, the name padded with zeros to
// 1,024 bytes, the date, the count and the frames, big-endian; mode 0600; read back whole.
TEST_F(ClipSegTest, AClipSegmentFileHasTheGoldenBytesAndReadsBack) {
  std::vector<int32_t> frames = {10, 11, 300};
  VideoSegInfo info = record("Lib.library", "shot", 0x12345678, frames);
  ASSERT_EQ(writeClipFile(&info), 0) << getClipLibMgtError(7);
  const std::string path = clips + "/Lib.library@shot@305419896.clipseg";
  struct stat st;
  ASSERT_EQ(stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_size, 1048);
  EXPECT_EQ(st.st_mode & 07777, 0600u);

  int status = 0;
  const std::string hex = run("xxd -p -c 1048 '" + path + "'", &status);
  ASSERT_EQ(status, 0);
  const std::string want = "ac1dc0de" "73686f74" + std::string(2 * 1020, '0') + "12345678" "00000003" "0000000a"
                           "0000000b" "0000012c\n";
  EXPECT_EQ(hex, want);

  VideoSegInfo* back = nullptr;
  ASSERT_EQ(readClipFile(path.c_str(), back), 0);
  EXPECT_EQ(std::string(back->libraryPath), clips + "/Lib.library");
  EXPECT_STREQ(back->name, "shot");
  EXPECT_EQ(back->date, 0x12345678);
  EXPECT_EQ(back->description, nullptr);
  EXPECT_EQ(back->comment, nullptr);
  EXPECT_EQ(back->width + back->height + back->depth, 0);
  ASSERT_EQ(back->nbFrames, 3);
  EXPECT_EQ(std::vector<int32_t>(back->frames, back->frames + 3), frames);
  deleteVideoSegInfo(back);
  EXPECT_EQ(back, nullptr);
  EXPECT_STREQ(getClipLibMgtError(0), "Function successful.");
}

TEST(ChopSegPath, SplitsAtTheFirstAndTheLastAtSign) {
  const struct {
    const char* path;
    int result;
    const char *library, *clip, *date;
  } cases[] = {
      {"/c/Lib.library", 4, "", "", ""},
      {"/c/Lib.library@shot", 0, "/c/Lib.library", "shot", ""},
      {"/c/Lib.library@shot@", 0, "/c/Lib.library", "shot", ""},
      {"/c/Lib.library@shot@99/01/02 03:04:05", 0, "/c/Lib.library", "shot", "99/01/02 03:04:05"},
      {"/c/Lib.library@sh@ot@99/01/02 03:04:05", 0, "/c/Lib.library", "sh@ot", "99/01/02 03:04:05"},
      {"@shot", 0, "", "shot", ""},
  };
  char library[VideoSegPathSize], clip[VideoSegPathSize], date[VideoSegPathSize];
  for (const auto& c : cases) {
    EXPECT_EQ(chopSegPath(c.path, library, clip, date), c.result) << c.path;
    EXPECT_STREQ(library, c.library) << c.path;
    EXPECT_STREQ(clip, c.clip) << c.path;
    EXPECT_STREQ(date, c.date) << c.path;
  }
  const std::string tooLong = std::string(VideoSegPathSize, 'l') + "@shot";
  EXPECT_EQ(chopSegPath(tooLong.c_str(), library, clip, date), 4) << "a part longer than its buffer";
  EXPECT_EQ(chopSegPath(nullptr, library, clip, date), 4);
}

// Read errors: each code with its text; nothing is returned, and a count that disagrees with
// the file's length is refused before a table is taken.
TEST_F(ClipSegTest, DamagedClipSegmentFilesGiveTheirCodes) {
  const std::string e0 = std::strerror(0);
  const struct {
    const char* what;
    uint32_t magic;
    int32_t count;
    std::vector<int32_t> frames;
    size_t cut;
    int result;
    std::string text;
  } cases[] = {
      {"a 1,000-byte file", ClipSegMagic, 0, {}, 1000, 11, "Cannot read the clip file header: " + e0 + "."},
      {"another magic", 0xAC1DC0DF, 1, {20}, 0, 10, "Invalid clip file magic number."},
      {"a count past the table", ClipSegMagic, 3, {20, 21}, 0, 12,
       "Cannot read the clip file frame number table: " + e0 + "."},
      {"a count short of the table", ClipSegMagic, 1, {20, 21}, 0, 12, ""},
      {"a huge count", ClipSegMagic, 0x7fffffff, {}, 0, 12, ""},
      {"a negative count", ClipSegMagic, -2, {}, 0, 12, ""},
  };
  for (const auto& c : cases) {
    const std::string path = clips + "/L.library@x@1.clipseg";
    handMade(path, c.magic, "x", c.count, c.frames, c.cut);
    VideoSegInfo* info = reinterpret_cast<VideoSegInfo*>(&standard);
    EXPECT_EQ(readClipFile(path.c_str(), info), c.result) << c.what;
    EXPECT_EQ(info, nullptr) << c.what;
    if (!c.text.empty()) {
      EXPECT_EQ(getClipLibMgtError(c.result), c.text) << c.what;
    }
  }
  VideoSegInfo* info = nullptr;
  EXPECT_EQ(readClipFile((clips + "/missing.clipseg").c_str(), info), 8);
  EXPECT_EQ(getClipLibMgtError(8), std::string("Cannot open the clip file: ") + std::strerror(ENOENT) + ".");
  for (int code : {-1, 15, 1000}) EXPECT_STREQ(getClipLibMgtError(code), "Unknown error number.") << code;
  EXPECT_STREQ(getClipLibMgtError(5), "Cannot find the video segment in the clip library.");

  // A name field without NUL is cut at 1,023 characters; a file name without an at sign is
  // its own library path.
  const std::string plain = clips + "/plain.clipseg";
  handMade(plain, ClipSegMagic, std::string(1024, 'n'), 1, {12});
  ASSERT_EQ(readClipFile(plain.c_str(), info), 0);
  EXPECT_EQ(std::string(info->name), std::string(1023, 'n'));
  EXPECT_EQ(std::string(info->libraryPath), plain);
  deleteVideoSegInfo(info);

  // A library path (the file name up to its first at sign) of 1,023 characters is the
  // record's whole; one of 1,024 does not fit and is refused rather than cut. The folders
  // that make it that long are made here, whatever the length of the fixture's own path.
  std::string deep = clips;
  while (size_t(VideoSegPathSize) - deep.size() > 250) {
    deep += "/" + std::string(200, 'd');
    ASSERT_EQ(mkdir(deep.c_str(), 0700), 0) << deep.size();
  }
  ASSERT_GT(size_t(VideoSegPathSize) - deep.size(), 20u);
  for (const size_t length : {size_t(VideoSegPathSize) - 1, size_t(VideoSegPathSize)}) {
    const std::string library = deep + "/" + std::string(length - deep.size() - 9, 'L') + ".library";
    ASSERT_EQ(library.size(), length);
    const std::string path = library + "@x@1.clipseg";
    handMade(path, ClipSegMagic, "x", 1, {12});
    const bool fits = length < size_t(VideoSegPathSize);
    EXPECT_EQ(readClipFile(path.c_str(), info), fits ? 0 : 4) << length;
    if (fits) {
      ASSERT_NE(info, nullptr) << length;
      EXPECT_EQ(std::string(info->libraryPath), library) << length;
    } else {
      EXPECT_EQ(info, nullptr) << length;
    }
    deleteVideoSegInfo(info);
    info = nullptr;
  }
}

// A clip name with "/" steers no file out of the library's directory; a record without a
// count makes none; an existing name, a planted symbolic link too, is never opened; a write
// cut short leaves no file behind.
TEST_F(ClipSegTest, ClipSegmentFilesAreOnlyMadeNewInTheLibrarysDirectory) {
  std::vector<int32_t> frames = {12, 13};
  VideoSegInfo info = record("Lib.library", "../../etc/x", 5, frames);
  ASSERT_EQ(writeClipFile(&info), 0);
  EXPECT_EQ(clipFiles(), std::vector<std::string>{"Lib.library@.._.._etc_x@5.clipseg"});
  unlink((clips + "/Lib.library@.._.._etc_x@5.clipseg").c_str());
  info = record("Lib.library", "shot", 5, frames);
  info.nbFrames = -1;
  EXPECT_EQ(writeClipFile(&info), 7);
  EXPECT_EQ(getClipLibMgtError(7), std::string("Cannot create the clip file: ") + std::strerror(EINVAL) + ".");
  EXPECT_TRUE(clipFiles().empty());

  const std::string target = clips + "/target";
  std::ofstream(target) << "keep";
  info = record("Lib.library", "shot", 5, frames);
  const std::string path = clips + "/Lib.library@shot@5.clipseg";
  ASSERT_EQ(symlink(target.c_str(), path.c_str()), 0);
  EXPECT_EQ(writeClipFile(&info), 7);
  EXPECT_EQ(getClipLibMgtError(7), std::string("Cannot create the clip file: ") + std::strerror(EEXIST) + ".");
  EXPECT_EQ(contents(target), "keep");
  struct stat st;
  ASSERT_EQ(lstat(path.c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode));
  unlink(path.c_str());

  // The file-size limit lets the header through and cuts the table.
  struct rlimit saved;
  getrlimit(RLIMIT_FSIZE, &saved);
  auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
  struct rlimit small = saved;
  small.rlim_cur = ClipSegHeaderSize + 4;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  const int result = writeClipFile(&info);
  setrlimit(RLIMIT_FSIZE, &saved);
  std::signal(SIGXFSZ, oldHandler);
  EXPECT_EQ(result, 14);
  EXPECT_EQ(getClipLibMgtError(14), "Cannot write the clip file frame number table: " + std::string(std::strerror(0)) + ".");
  EXPECT_TRUE(clipFiles().empty());
}

// A writer killed anywhere in its write (here by the file-size limit, between two system
// calls) leaves no clip segment file under its own name: the next count of the directory
// still opens the partition, and the record is written whole at its next try.
TEST_F(ClipSegTest, AWriterKilledOnTheWayLeavesNoTornClipSegmentFile) {
  std::vector<int32_t> frames = {12, 13, 14};
  const struct {
    const char* name;
    rlim_t limit;  // bytes the child may write: it dies at the write that passes them
  } cases[] = {
      {"killed at the header", 0},
      {"killed at the table", ClipSegHeaderSize},
  };
  int32_t date = 40;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    VideoSegInfo info = record("Lib.library", "kt", date, frames);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      std::signal(SIGXFSZ, SIG_DFL);
      struct rlimit small;
      getrlimit(RLIMIT_FSIZE, &small);
      small.rlim_cur = c.limit;
      if (setrlimit(RLIMIT_FSIZE, &small) != 0) _exit(2);
      writeClipFile(&info);
      _exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGXFSZ) << "status " << status;

    EXPECT_TRUE(clipFiles().empty());
    testing::internal::CaptureStderr();
    EXPECT_EQ(initPartitionFrameRefMap(nullptr, clips.c_str()), 0);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");

    info.date = ++date;
    ASSERT_EQ(writeClipFile(&info), 0) << getClipLibMgtError(7);
    const std::string path = clips + "/Lib.library@kt@" + std::to_string(date) + ".clipseg";
    EXPECT_EQ(clipFiles(), std::vector<std::string>{path.substr(clips.size() + 1)});
    VideoSegInfo* back = nullptr;
    ASSERT_EQ(readClipFile(path.c_str(), back), 0);
    EXPECT_EQ(std::vector<int32_t>(back->frames, back->frames + back->nbFrames), frames);
    deleteVideoSegInfo(back);
    unlink(path.c_str());
    ++date;
  }
  // The longest file name the directory takes is still written.
  VideoSegInfo longest = record("Lib.library", std::string(255 - 23, 'n').c_str(), 40, frames);
  ASSERT_EQ(writeClipFile(&longest), 0) << getClipLibMgtError(7);
  EXPECT_EQ(clipFiles(), std::vector<std::string>{"Lib.library@" + std::string(232, 'n') + "@40.clipseg"});
}

// A new map of the partition counted from its clip files: a reference for every frame of a
// clip library (".library" too) and of a clip segment file, a shield for the desktop's; frame
// numbers outside the partition are skipped, and said, except the black frames' entries.
TEST_F(ClipSegTest, TheReferenceRebuildCountsLibrariesAndClipFilesAndShieldsTheDesktop) {
  clipMgtInit(2);
  MoVSource* def = video("def", 2, 1);
  clipMgtSaveClipToLibrary(def);
  clipMgtAddLibrary("Lib");
  MoVSource* lib = video("lib", 3, 2);
  clipMgtSaveClipToLibrary(lib);
  const std::vector<int32_t> libFrames = framesOf(lib), defFrames = framesOf(def);
  clipMgtSaveDesktop();
  const std::vector<int32_t> deskFrames = framesOf(def);  // still on reel 1
  std::vector<int32_t> segFrames = {FramesTotal - 1, FramesTotal - 2};
  VideoSegInfo info = record("Lib.library", "seg", 9, segFrames);
  ASSERT_EQ(writeClipFile(&info), 0);
  handMade(clips + "/Lib.library@bad@1.clipseg", ClipSegMagic, "bad", 4, {FrameBlack, 3, FramesTotal, FrameBlackSecond});

  SharedArena* arena = getCurrentVolumeManager()->GetArena();
  FrameRefMapSA* map = FrameRefMapSA::initMap(FramesTotal, arena);
  ASSERT_NE(map, nullptr);
  testing::internal::CaptureStderr();
  const int result = initPartitionFrameRefMap(map, clips.c_str());
  const std::string report = testing::internal::GetCapturedStderr();
  EXPECT_EQ(result, 0);
  EXPECT_NE(report.find("frame 3 of"), std::string::npos) << report;
  EXPECT_NE(report.find("frame " + std::to_string(FramesTotal) + " of"), std::string::npos) << report;
  EXPECT_EQ(report.find("frame " + std::to_string(FrameBlack) + " of"), std::string::npos) << report;
  EXPECT_EQ(report.find("frame " + std::to_string(FrameBlackSecond) + " of"), std::string::npos) << report;

  std::set<int32_t> counted;
  for (int32_t f : defFrames) EXPECT_EQ(map->getRef(f), 1) << "\".library\" frame " << f;
  for (int32_t f : libFrames) EXPECT_EQ(map->getRef(f), 1) << "library frame " << f;
  for (int32_t f : segFrames) EXPECT_EQ(map->getRef(f), 1) << "clip segment frame " << f;
  counted.insert(defFrames.begin(), defFrames.end());
  counted.insert(libFrames.begin(), libFrames.end());
  counted.insert(segFrames.begin(), segFrames.end());
  int32_t others = 0;
  for (int32_t f = FramesDataFrames; f < FramesTotal; ++f)
    if (!counted.count(f)) others += map->getRef(f);
  EXPECT_EQ(others, 0) << "no other frame gets a reference";
  // The desktop's frames (reels 1 and 2) are shielded: not free although not referenced.
  std::set<int32_t> held = counted;
  for (int32_t f : framesOf(lib)) held.insert(f);
  for (int32_t f : deskFrames) held.insert(f);
  EXPECT_EQ(map->getNbFreeFrames(), FramesTotal - FramesDataFrames - int32_t(held.size()));
  map->freeArena(arena);
  map->~FrameRefMapSA();
  arena->Free(map);

  // A clip segment file that cannot be read stops the count with its code.
  handMade(clips + "/Lib.library@short@1.clipseg", ClipSegMagic, "short", 0, {}, 100);
  testing::internal::CaptureStderr();
  EXPECT_EQ(initPartitionFrameRefMap(nullptr, clips.c_str()), 11);
  testing::internal::GetCapturedStderr();
  EXPECT_EQ(initPartitionFrameRefMap(nullptr, (clips + "/missing").c_str()), 1);
  EXPECT_EQ(initPartitionFrameRefMap(nullptr, nullptr), 1);

  // Only the three kinds of clip file are read; one that is damaged stops the scan.
  const struct {
    const char* name;
    std::vector<std::string> files;
    int result;
  } cases[] = {
      {"empty", {}, 0},
      {"no clip files", {"notes.txt", "library.old", ".frameidmap", ".desktop_bak", "a.clipseg.tmp"}, 0},
      {"a damaged library", {"a.txt", "Main.library"}, 3},
      {"a damaged desktop", {".desktop"}, 3},
      {"a damaged clip segment file", {"shot.clipseg"}, 11},
  };
  for (const auto& c : cases) {
    const std::string dir = clips + "/" + c.name;
    mkdir(dir.c_str(), 0700);
    for (const auto& f : c.files) std::ofstream(dir + "/" + f) << "x";
    testing::internal::CaptureStderr();
    EXPECT_EQ(initPartitionFrameRefMap(nullptr, dir.c_str()), c.result) << c.name;
    testing::internal::GetCapturedStderr();
  }
}

// Beside a good library: a library or clip segment file of no bytes (made, never written)
// holds no frames and the count goes on; one cut short anywhere stops the count, a library
// naming the file, so that the partition is not opened with its frames at no reference.
TEST_F(ClipSegTest, AnEmptyLibraryOrClipFileHoldsNoFramesAndACutOneStopsTheCount) {
  clipMgtInit(2);
  clipMgtAddLibrary("Lib");
  MoVSource* clip = video("kept", 3, 1);
  clipMgtSaveClipToLibrary(clip);
  resetDevice(ClipMgtLibraryContext);
  std::vector<int32_t> frames = framesOf(clip);
  const std::string good = contents(libraryPath("Lib.library"));
  ASSERT_GT(good.size(), 1024u);
  VideoSegInfo info = record("Lib.library", "seg", 9, frames);
  ASSERT_EQ(writeClipFile(&info), 0);
  const std::string segment = contents(clips + "/Lib.library@seg@9.clipseg");
  ASSERT_EQ(segment.size(), size_t(ClipSegHeaderSize) + 4 * frames.size());
  unlink((clips + "/Lib.library@seg@9.clipseg").c_str());

  const struct {
    const char* name;
    const char* file;           // written beside the good library, or null
    const std::string& source;  // whose first bytes it holds
    size_t bytes;
    int result;
    const char* message;  // on standard error, after the file's path
  } cases[] = {
      {"good library only", nullptr, good, 0, 0, nullptr},
      {"empty library", "Empty.library", good, 0, 0, nullptr},
      {"empty desktop", ".desktop", good, 0, 0, nullptr},
      {"header cut", "Cut.library", good, 100, 3, "\" table of contents."},
      {"table of contents cut", "Cut.library", good, good.size() - 8, 3, "\" table of contents."},
      {"empty clip file", "Lib.library@seg@9.clipseg", segment, 0, 0, nullptr},
      {"clip file header cut", "Lib.library@seg@9.clipseg", segment, 100, 11, nullptr},
      {"clip file table cut", "Lib.library@seg@9.clipseg", segment, segment.size() - 2, 12, nullptr},
  };
  SharedArena* arena = getCurrentVolumeManager()->GetArena();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string dir = clips + "/" + c.name;
    ASSERT_EQ(mkdir(dir.c_str(), 0700), 0);
    std::ofstream(dir + "/Lib.library", std::ios::binary) << good;
    const std::string file = c.file ? dir + "/" + c.file : "";
    if (c.file) std::ofstream(file, std::ios::binary) << c.source.substr(0, c.bytes);

    FrameRefMapSA* map = FrameRefMapSA::initMap(FramesTotal, arena);
    ASSERT_NE(map, nullptr);
    testing::internal::CaptureStderr();
    EXPECT_EQ(initPartitionFrameRefMap(map, dir.c_str()), c.result);
    const std::string report = testing::internal::GetCapturedStderr();
    if (c.message) {
      EXPECT_NE(report.find("Error - Cannot read clip library \"" + file + c.message), std::string::npos) << report;
    } else {
      EXPECT_EQ(report.find("Error"), std::string::npos) << report;
    }
    if (c.result == 0) {
      for (int32_t f : frames) EXPECT_EQ(map->getRef(f), 1) << "frame " << f;
    }
    map->freeArena(arena);
    map->~FrameRefMapSA();
    arena->Free(map);
  }
}

// The listing of every library, in name order, as the segment listing tool prints it; the
// tool is linked with libvexa alone.
TEST_F(ClipSegTest, TheListingShowsEveryLibrarysClips) {
  clipMgtInit(2);
  clipMgtSaveClipToLibrary(video("first", 2, 1, 946782245));  // 00/01/02 03:04:05
  clipMgtAddLibrary("Alpha");
  clipMgtSaveClipToLibrary(video("", 1, 1, 946782246));
  clipMgtAddLibrary("Beta two");
  clipMgtSaveClipToLibrary(video("a rather long clip name", 3, 1, 1700000000));
  clipMgtSaveClipToLibrary(video("b", 1, 1, 1700000001));
  resetDevice(ClipMgtLibraryContext);
  std::ofstream(clips + "/notes.txt") << "not a library";

  const std::string want = "\nLIBRARY " + clips + "/.library\n\n" +
                           "first                  00/01/02 03:04:05   00:00:00:00 - 2 \n" +
                           "\nLIBRARY " + clips + "/Alpha.library\n\n" +
                           "<untitled>             00/01/02 03:04:06   00:00:00:00 - 1 \n" +
                           "\nLIBRARY " + clips + "/Beta_two.library\n\n" +
                           "a rather long clip name   23/11/14 22:13:20   00:00:00:00 - 3 \n" +
                           "b                      23/11/14 22:13:21   00:00:00:00 - 1 \n";
  testing::internal::CaptureStdout();
  EXPECT_EQ(listPartitionVideoSeg(clips.c_str()), 0);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), want);

  int status = 0;
  const std::string tool = std::string("TZ=UTC '") + SEGMENT_LIST + "' ";
  EXPECT_EQ(run(tool + "'" + clips + "'", &status), want + "\n");
  EXPECT_EQ(status, 0);
  const std::string bad = run(tool + "'" + clips + "/missing' 2>&1", &status);
  EXPECT_EQ(status, 1);
  EXPECT_EQ(bad, std::string(SEGMENT_LIST) + ": Cannot scan the partition directory.\n");
  std::ofstream(clips + "/broken.library") << "not an archive";
  const std::string broken = run(tool + "'" + clips + "' 2>&1", &status);
  EXPECT_EQ(status, 1);
  EXPECT_NE(broken.find(std::string(SEGMENT_LIST) + ": Cannot read the clip library table of contents.\n"),
            std::string::npos)
      << broken;
  run(std::string("'") + SEGMENT_LIST + "' 2>&1", &status);
  EXPECT_EQ(status, 1) << "no argument";
  const std::string empty = clips + "/empty";
  mkdir(empty.c_str(), 0700);
  EXPECT_EQ(run(tool + "'" + empty + "'", &status), "\n") << "no library: a blank line";
  EXPECT_EQ(status, 0);
}

// A clip found by path: the latest of its name (the first of equal dates), or the one whose
// date the path gives; its record copies the segment's texts, frames and the library's size.
TEST_F(ClipSegTest, AClipIsFoundByItsPathAndDescribed) {
  clipMgtInit(2);
  clipMgtAddLibrary("Lib");
  MoVSource* older = video("shot", 1, 1, 1000);
  MoVSource* latest = video("shot", 2, 1, 3000);
  MoVSource* middle = video("shot", 3, 1, 2000);
  MoVSource* tie = video("shot", 4, 1, 3000);
  for (MoVSource* s : {older, latest, middle, tie}) clipMgtSaveClipToLibrary(s);
  clipMgtSaveClipToLibrary(video("other", 5, 1, 4000));
  resetDevice(ClipMgtLibraryContext);
  const std::string lib = clips + "/Lib.library";

  const struct {
    std::string path;
    int result;
    MoVSource* clip;
  } cases[] = {
      {lib + "@shot", 0, latest},
      {lib + "@shot@", 0, latest},
      {lib + "@shot@70/01/01 00:33:20", 0, middle},
      {lib + "@shot@70/01/01 00:33:21", 5, nullptr},
      {lib + "@Shot", 5, nullptr},
      {lib, 4, nullptr},
      {clips + "/none.library@shot", 2, nullptr},
  };
  for (const auto& c : cases) {
    VideoSegInfo* info = nullptr;
    EXPECT_EQ(getVideoSegInfo(c.path.c_str(), info), c.result) << c.path;
    if (!c.clip) {
      EXPECT_EQ(info, nullptr) << c.path;
      continue;
    }
    ASSERT_NE(info, nullptr) << c.path;
    EXPECT_EQ(std::vector<int32_t>(info->frames, info->frames + info->nbFrames), framesOf(c.clip)) << c.path;
    EXPECT_EQ(std::string(info->libraryPath), lib);
    EXPECT_STREQ(info->name, "shot");
    EXPECT_EQ(info->width, 64);
    EXPECT_EQ(info->height, 48);
    EXPECT_EQ(info->depth, 3);
    ASSERT_NE(info->description, nullptr);
    EXPECT_EQ(std::string(info->description), "00:00:00:00 - " + std::to_string(info->nbFrames) + " ");
    deleteVideoSegInfo(info);
  }
  std::ofstream(clips + "/broken.library") << "not an archive";
  VideoSegInfo* info = nullptr;
  EXPECT_EQ(getVideoSegInfo((clips + "/broken.library@shot").c_str(), info), 3);
  EXPECT_EQ(info, nullptr);
}

// Absorbing takes the library's own clip segment files into the current library through
// reel 17 and deletes them; another library's file is left alone, and the frames keep the one
// reference the file held, now the library's.
TEST_F(ClipSegTest, AbsorbingTakesOnlyTheLibrarysClipFiles) {
  clipMgtInit(2);
  clipMgtAddLibrary("Lib");
  clipMgtAddLibrary("Libra");
  for (int i = 0; i < ClipMgtNbLibraries; ++i)
    if (std::strcmp(ClipMgtLibraries[i].name, "Lib") == 0) ClipMgtCurrentLibrary = i;
  std::vector<int32_t> mine = {newFrame(1), newFrame(2)}, theirs = {newFrame(3)};
  VideoSegInfo a = record("Lib.library", "taken", 50, mine);
  VideoSegInfo b = record("Libra.library", "left", 60, theirs);
  ASSERT_EQ(writeClipFile(&a), 0);
  ASSERT_EQ(writeClipFile(&b), 0);
  const std::vector<int32_t> before = counts();

  ASSERT_EQ(absorbClipFiles((clips + "/Lib.library").c_str()), 0);
  EXPECT_EQ(clipFiles(), std::vector<std::string>{"Libra.library@left@60.clipseg"});
  EXPECT_EQ(Reel[17].ClipCount, 0) << "the temporary clip is gone";
  EXPECT_EQ(counts(), before) << "the library holds the references the file held";
  ASSERT_EQ(checkCatalog(ClipMgtLibraryContext), 0);
  EXPECT_EQ(names(ClipMgtLibraryContext.archiveManager->getCatalog()), "taken");
  resetDevice(ClipMgtLibraryContext);

  VideoSegInfo* info = nullptr;
  ASSERT_EQ(getVideoSegInfo((clips + "/Lib.library@taken").c_str(), info), 0);
  EXPECT_EQ(std::vector<int32_t>(info->frames, info->frames + info->nbFrames), mine);
  deleteVideoSegInfo(info);
  for (int32_t f : theirs) decFrameRef(f);
}

// A full reel 17 refuses the absorbing's clip: the error goes up, the file and its frames'
// references stay as they were, nothing is left on the reel and the record read is freed.
// With room again the file is taken.
TEST_F(ClipSegTest, AFullReelRefusesAbsorbingAndLeavesTheFile) {
  clipMgtInit(2);
  clipMgtAddLibrary("Lib");
  std::vector<int32_t> frames = {newFrame(1), FrameBlack, newFrame(2)};
  VideoSegInfo file = record("Lib.library", "waits", 70, frames);
  ASSERT_EQ(writeClipFile(&file), 0);
  const std::string bytes = contents(clips + "/Lib.library@waits@70.clipseg");
  const std::vector<int32_t> before = counts();
  while (Reel[17].ClipCount < ReelClipLimit) ReelDoAllocateClip(17, 0, -1);

  EXPECT_EQ(jumpErrorOf([&] { absorbClipFiles((clips + "/Lib.library").c_str()); }), "error 322");
  EXPECT_EQ(Reel[17].ClipCount, ReelClipLimit);
  EXPECT_EQ(contents(clips + "/Lib.library@waits@70.clipseg"), bytes) << "the file stays";
  EXPECT_EQ(counts(), before);
#if defined(__SANITIZE_ADDRESS__)
  EXPECT_EQ(__lsan_do_recoverable_leak_check(), 0) << "the file's record is freed";
#endif

  while (Reel[17].ClipCount) ClipDoDelete(17, int16_t(Reel[17].ClipCount - 1));
  ASSERT_EQ(absorbClipFiles((clips + "/Lib.library").c_str()), 0);
  EXPECT_TRUE(clipFiles().empty());
  EXPECT_EQ(counts(), before) << "the library holds the references the file held";
  ASSERT_EQ(checkCatalog(ClipMgtLibraryContext), 0);
  EXPECT_EQ(names(ClipMgtLibraryContext.archiveManager->getCatalog()), "waits");
}

// Only regular files of the clip directory are read as clip segment files: a symbolic link,
// even to a sound clip segment file outside, a named pipe (whose open would wait for a
// writer forever) and a directory are refused with the open code, by the reference count
// too; the absorber leaves them, and what a link leads to, as they were.
TEST_F(ClipSegTest, OnlyRegularFilesAreReadAsClipSegmentFiles) {
  clipMgtInit(2);
  clipMgtAddLibrary("Lib");
  const std::string outside = dir.path + "/outside";
  mkdir(outside.c_str(), 0700);
  handMade(outside + "/Lib.library@far@1.clipseg", ClipSegMagic, "far", 1, {newFrame(1)});
  const std::string farBytes = contents(outside + "/Lib.library@far@1.clipseg");
  const struct {
    const char* what;
    std::function<int(const std::string&)> make;
  } cases[] = {
      {"a symbolic link", [&](const std::string& p) { return symlink((outside + "/Lib.library@far@1.clipseg").c_str(), p.c_str()); }},
      {"a named pipe", [](const std::string& p) { return mkfifo(p.c_str(), 0600); }},
      {"a directory", [](const std::string& p) { return mkdir(p.c_str(), 0700); }},
  };
  const std::string path = clips + "/Lib.library@odd@2.clipseg";
  for (const auto& c : cases) {
    ASSERT_EQ(c.make(path), 0) << c.what;
    VideoSegInfo* info = nullptr;
    EXPECT_EQ(readClipFile(path.c_str(), info), 8) << c.what;
    EXPECT_EQ(info, nullptr) << c.what;
    testing::internal::CaptureStderr();
    EXPECT_EQ(initPartitionFrameRefMap(nullptr, clips.c_str()), 8) << c.what;
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(absorbClipFiles((clips + "/Lib.library").c_str()), 8) << c.what;
    struct stat st;
    EXPECT_EQ(lstat(path.c_str(), &st), 0) << c.what << " is left";
    EXPECT_EQ(contents(outside + "/Lib.library@far@1.clipseg"), farBytes) << c.what;
    EXPECT_EQ(Reel[17].ClipCount, 0) << c.what;
    std::filesystem::remove(path);
  }
  EXPECT_EQ(absorbClipFiles((clips + "/Lib.library").c_str()), 0);
  ASSERT_EQ(checkCatalog(ClipMgtLibraryContext), 0);
  EXPECT_EQ(names(ClipMgtLibraryContext.archiveManager->getCatalog()), "") << "nothing was taken";
}

// A clip segment file whose frames hold no reference (one that came into the directory
// after the start-up count) gives the library none of its free frames: they would be taken
// by the next recording under the library's clip. Its held frames are taken as usual.
TEST_F(ClipSegTest, AbsorbingLeavesOutFreeFrames) {
  clipMgtInit(2);
  clipMgtAddLibrary("Lib");
  const int32_t held = newFrame(1);
  int32_t free = -1;
  for (int32_t f = FramesDataFrames; f < FramesTotal && free < 0; ++f)
    if (getFrameRef(f) == 0) free = f;
  ASSERT_GE(free, 0);
  handMade(clips + "/Lib.library@mixed@1.clipseg", ClipSegMagic, "mixed", 3, {free, held, free});
  const std::vector<int32_t> before = counts();
  testing::internal::CaptureStderr();
  ASSERT_EQ(absorbClipFiles((clips + "/Lib.library").c_str()), 0);
  const std::string report = testing::internal::GetCapturedStderr();
  EXPECT_NE(report.find("frame " + std::to_string(free) + " of"), std::string::npos) << report;
  EXPECT_TRUE(clipFiles().empty());
  EXPECT_EQ(counts(), before) << "the held frame's reference moved to the library; the free one stays free";
  resetDevice(ClipMgtLibraryContext);
  VideoSegInfo* info = nullptr;
  ASSERT_EQ(getVideoSegInfo((clips + "/Lib.library@mixed").c_str(), info), 0);
  EXPECT_EQ(std::vector<int32_t>(info->frames, info->frames + info->nbFrames), std::vector<int32_t>{held});
  deleteVideoSegInfo(info);
}

// The two black frames are entries like any other (a black clip a clip tool wrote into,
// leaders, gaps): absorbing keeps them where they are, without a word and without a count.
TEST_F(ClipSegTest, AbsorbingKeepsBlackEntries) {
  clipMgtInit(2);
  clipMgtAddLibrary("Lib");
  constexpr int32_t P = -1;  // a new picture frame, whose one reference is the file's
  const struct {
    const char* name;
    std::vector<int32_t> frames;
  } cases[] = {
      {"framed", {FrameBlack, P, FrameBlackSecond}},
      {"gaps", {FrameBlack, FrameBlack, P, P, FrameBlackSecond}},
      {"plain", {P}},
      {"black", {FrameBlackSecond, FrameBlack}},
  };
  int32_t date = 50, seed = 1;
  for (const auto& c : cases) {
    std::vector<int32_t> frames = c.frames;
    for (int32_t& f : frames)
      if (f == P) f = newFrame(seed++);
    VideoSegInfo file = record("Lib.library", c.name, date++, frames);
    ASSERT_EQ(writeClipFile(&file), 0) << c.name;
    const std::vector<int32_t> before = counts();
    testing::internal::CaptureStderr();
    ASSERT_EQ(absorbClipFiles((clips + "/Lib.library").c_str()), 0) << c.name;
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "") << c.name;
    EXPECT_TRUE(clipFiles().empty()) << c.name;
    EXPECT_EQ(Reel[17].ClipCount, 0) << c.name;
    EXPECT_EQ(counts(), before) << c.name << ": the library holds the references the file held";
    resetDevice(ClipMgtLibraryContext);
    VideoSegInfo* info = nullptr;
    ASSERT_EQ(getVideoSegInfo((clips + "/Lib.library@" + c.name).c_str(), info), 0) << c.name;
    EXPECT_EQ(std::vector<int32_t>(info->frames, info->frames + info->nbFrames), frames) << c.name;
    deleteVideoSegInfo(info);
  }
}

// A clip name may hold "/" (entries are renamed with the text typed): its clip segment file
// has "_" in the name's place, and every reader takes the clip by the header's name and the
// file name's library path: the read, the count of the directory and the absorbing, which
// saves the clip under its own name. A file already made under the name is left as it is.
TEST_F(ClipSegTest, AClipNameWithSlashesKeepsThemInTheHeader) {
  clipMgtInit(2);
  clipMgtAddLibrary("Lib");
  const struct {
    const char *name, *inFileName;
  } cases[] = {
      {"a/b", "a_b"},
      {"/", "_"},
      {"//take 1/2/", "__take 1_2_"},
  };
  for (const auto& c : cases) {
    std::vector<int32_t> frames = {newFrame(1), newFrame(2)};
    VideoSegInfo info = record("Lib.library", c.name, 5, frames);
    ASSERT_EQ(writeClipFile(&info), 0) << c.name;
    const std::string file = std::string("Lib.library@") + c.inFileName + "@5.clipseg", path = clips + "/" + file;
    ASSERT_EQ(clipFiles(), std::vector<std::string>{file}) << c.name;
    const std::string bytes = contents(path);
    ASSERT_EQ(bytes.size(), size_t(ClipSegHeaderSize) + 8) << c.name;
    EXPECT_EQ(std::string(bytes.c_str() + 4), c.name) << "the header's name";

    VideoSegInfo* back = nullptr;
    ASSERT_EQ(readClipFile(path.c_str(), back), 0) << c.name;
    EXPECT_STREQ(back->name, c.name);
    EXPECT_EQ(std::string(back->libraryPath), clips + "/Lib.library") << c.name;
    deleteVideoSegInfo(back);
    SharedArena* arena = getCurrentVolumeManager()->GetArena();
    FrameRefMapSA* map = FrameRefMapSA::initMap(FramesTotal, arena);
    ASSERT_NE(map, nullptr);
    EXPECT_EQ(initPartitionFrameRefMap(map, clips.c_str()), 0) << c.name;
    for (int32_t f : frames) EXPECT_EQ(map->getRef(f), 1) << c.name << ", frame " << f;
    map->freeArena(arena);
    map->~FrameRefMapSA();
    arena->Free(map);

    // The same file name again is refused, and the file kept.
    VideoSegInfo other = record("Lib.library", c.inFileName, 5, frames);
    EXPECT_EQ(writeClipFile(&other), 7) << c.name;
    EXPECT_EQ(contents(path), bytes) << c.name;

    const std::vector<int32_t> before = counts();
    ASSERT_EQ(absorbClipFiles((clips + "/Lib.library").c_str()), 0) << c.name;
    EXPECT_TRUE(clipFiles().empty()) << c.name;
    EXPECT_EQ(counts(), before) << c.name << ": the library holds the references the file held";
    resetDevice(ClipMgtLibraryContext);
    VideoSegInfo* found = nullptr;
    ASSERT_EQ(getVideoSegInfo((clips + "/Lib.library@" + c.name).c_str(), found), 0) << c.name;
    EXPECT_EQ(std::vector<int32_t>(found->frames, found->frames + found->nbFrames), frames) << c.name;
    deleteVideoSegInfo(found);
  }
}

}  // namespace
