// The brush library and the geometry icons: the brush file against its layout table, reading
// it back, the checks on what a file may hold, the library loads and their fatal errors, the
// icon-to-primitive table, and the generator of the shipped libraries against home/.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <tuple>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "base/error.h"
#include "base/home.h"
#include "imgproc/ip_buffer.h"
#include "paint/alloc.h"
#include "paint/brush_library.h"
#include "paint/brushedit.h"
#include "paint/brushes.h"
#include "paint/canvas_dispatch.h"
#include "paint/geometry_mode.h"
#include "paint/modes.h"
#include "paint/paint.h"
#include "tests/paint/keep.h"
#include "tests/paint/stroke_settings_keep.h"
#include "tests/support/error_text.h"
#include "tests/support/run_program.h"
#include "zevezazave/frameGeometry.h"

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;
using paint_test::Keep;

fs::path scratch(const std::string& name) {
  fs::path dir = fs::path(ZELKO_TEST_TMP) / "paint_brush_files" / name;
  fs::remove_all(dir);
  fs::create_directories(dir);
  return dir;
}

void writeBytes(const fs::path& path, const Bytes& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

Bytes readBytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), {});
}

void put16(Bytes& b, size_t at, uint32_t v) { b[at] = uint8_t(v >> 8), b[at + 1] = uint8_t(v); }
void put32(Bytes& b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + size_t(i)] = uint8_t(v >> (24 - 8 * i));
}

BrushRecord sampleRecord() {
  BrushRecord r{};
  r.editor = 0x1234;
  for (int i = 0; i < BrushPressurePoints; ++i) r.pressure[i] = int32_t(0x01000000u * uint32_t(i) + uint32_t(i));
  for (int i = 0; i < BrushAttributes; ++i) r.value[i] = int16_t(10 * i + 1), r.source[i] = i;
  return r;
}

// A brush file built from the layout table: magic, version 3.5, side, then the record at 12
// (word 0, curve at 4, values at 408, sources at 424), the image at 528.
Bytes tableFile(const BrushRecord& r, uint16_t side, const Bytes& image) {
  Bytes b(BrushFileHeaderBytes, 0);
  put16(b, 0, 0xFAFB);
  put32(b, 4, 0x40600000);  // 3.5
  put16(b, 8, side);
  put16(b, 12, uint16_t(r.editor));
  for (int i = 0; i < BrushPressurePoints; ++i) put32(b, 12 + 4 + 4 * size_t(i), uint32_t(r.pressure[i]));
  for (int i = 0; i < BrushAttributes; ++i) put16(b, 12 + 408 + 2 * size_t(i), uint16_t(r.value[i]));
  for (int i = 0; i < BrushAttributes; ++i) put32(b, 12 + 424 + 4 * size_t(i), uint32_t(r.source[i]));
  b.insert(b.end(), image.begin(), image.end());
  return b;
}

Bytes gradient(size_t n) {
  Bytes b(n);
  for (size_t i = 0; i < n; ++i) b[i] = uint8_t(i * 7 + 3);
  return b;
}

bool sameRecord(const BrushRecord& a, const BrushRecord& b) {
  return a.editor == b.editor && std::memcmp(a.pressure, b.pressure, sizeof a.pressure) == 0 &&
         std::memcmp(a.value, b.value, sizeof a.value) == 0 && std::memcmp(a.source, b.source, sizeof a.source) == 0;
}

// The brush strip and records of a test: `n` empty entries; the strips as they were afterwards.
class BrushFiles : public testing::Test {
 protected:
  Keep<ScrollButton> kb{BrushesButton}, kg{GeometryButton};
  Keep<BrushRecord*> kr{Brushes};
  Keep<int32_t> kfatal{ERROR_FatalFlag}, kdebug{Debug};
  Keep<PaintSystemAllocator> kalloc{p_systemAllocator};
  std::vector<IconRecord> entries_;
  std::vector<BrushRecord> records_;

  void strip(size_t n) {
    entries_.assign(n, IconRecord{});
    records_.assign(n, BrushRecord{});
    BrushesButton.icons = entries_.data();
    BrushesButton.count = int16_t(n);
    Brushes = records_.data();
  }
  void TearDown() override {
    for (IconRecord& e : entries_) {
      p_free(&e.name);
      p_free(&e.pixels);
    }
  }
  // What a library load allocated.
  static void freeLoaded(ScrollButton& b) {
    for (int i = 0; i < b.count; ++i) {
      p_free(&b.icons[i].name);
      p_free(&b.icons[i].pixels);
    }
    p_free(&b.icons);
    b.count = 0;
  }
  // Runs f, which must raise; gives the report's number, fatal flag and text.
  template <class F>
  static std::tuple<int32_t, bool, std::string> raised(F f) {
    try {
      f();
    } catch (const ErrorUnwind& e) {
      return {e.number, e.fatal, ERROR_Buffer};
    }
    ADD_FAILURE() << "nothing raised";
    return {0, false, ""};
  }
};

TEST_F(BrushFiles, WrittenFileFollowsTheLayoutAndReadsBack) {
  const fs::path dir = scratch("write");
  const uint16_t side = 6;
  const Bytes image = gradient(side * side);
  strip(2);
  records_[0] = sampleRecord();
  entries_[0].width = entries_[0].height = side;
  entries_[0].pixels = static_cast<uint32_t*>(p_malloc(image.size() * 4));
  for (size_t i = 0; i < image.size(); ++i) entries_[0].pixels[i] = image[i];
  const fs::path path = dir / "six.brush";
  PaintBrushFileWrite(path.c_str(), 0);
  EXPECT_EQ(readBytes(path), tableFile(records_[0], side, image));
  struct stat st {};
  ASSERT_EQ(stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0660u);

  EXPECT_EQ(PaintBrushFileRead(path.c_str(), 1), int32_t(image.size()));
  EXPECT_TRUE(sameRecord(records_[1], records_[0]));
  const IconRecord& e = entries_[1];
  EXPECT_STREQ(e.name, path.c_str());
  EXPECT_EQ(e.width, side);
  EXPECT_EQ(e.height, side);
  EXPECT_EQ(e.depth, 8);
  EXPECT_EQ(e.shift, 24);
  for (size_t i = 0; i < image.size(); ++i) ASSERT_EQ(e.pixels[i], image[i]) << i;
}

TEST_F(BrushFiles, MagicAndVersionAreNotTestedAndBadSourcesLoadAsZero) {
  const fs::path dir = scratch("magic");
  BrushRecord r = sampleRecord();
  Bytes file = tableFile(r, 2, {1, 2, 3, 4});
  put16(file, 0, 0x1234);
  put32(file, 4, 0x3f800000);            // 1.0
  put32(file, 12 + 424 + 4 * 2, 9);      // the pressure source
  put32(file, 12 + 424 + 4 * 5, uint32_t(-1));  // the direction source
  writeBytes(dir / "odd.brush", file);
  strip(1);
  EXPECT_EQ(PaintBrushFileRead((dir / "odd.brush").c_str(), 0), 4);
  r.source[2] = r.source[5] = 0;
  EXPECT_TRUE(sameRecord(records_[0], r));
  EXPECT_EQ(entries_[0].pixels[3], 4u);
}

TEST_F(BrushFiles, ShortFilesAndNoMemoryEndTheProgram) {
  const fs::path dir = scratch("short");
  const Bytes whole = tableFile(sampleRecord(), 8, gradient(64));
  struct Case {
    const char* name;
    size_t bytes;
  } cases[] = {{"empty", 0}, {"header", 100}, {"image", whole.size() - 1}};
  strip(1);
  // A file the user names is an ordinary error instead, and leaves the entry as it was.
  writeBytes(dir / "kept.brush", tableFile(sampleRecord(), 2, {1, 2, 3, 4}));
  ASSERT_EQ(PaintBrushFileRead((dir / "kept.brush").c_str(), 0), 4);
  const uint32_t* keptPixels = entries_[0].pixels;
  const std::string keptName = entries_[0].name;
  for (const bool fatalMode : {true, false}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.name) + (fatalMode ? " fatal" : " named"));
      const fs::path path = dir / (std::string(c.name) + ".brush");
      writeBytes(path, Bytes(whole.begin(), whole.begin() + long(c.bytes)));
      auto [number, fatal, text] = raised([&] { PaintBrushFileRead(path.c_str(), 0, fatalMode); });
      EXPECT_EQ(fatal, fatalMode);
      EXPECT_TRUE(error_text::Names(text, path.string())) << text;
      EXPECT_EQ(entries_[0].pixels, keptPixels);
      EXPECT_EQ(entries_[0].name, keptName);
      EXPECT_EQ(entries_[0].width, 2);
    }
    auto [number, fatal, text] = raised([&] { PaintBrushFileRead((dir / "missing.brush").c_str(), 0, fatalMode); });
    EXPECT_EQ(fatal, fatalMode);
    EXPECT_NE(text.find("missing.brush"), std::string::npos) << text;
  }

  // The image's allocation fails: error 383.
  writeBytes(dir / "whole.brush", whole);
  p_systemAllocator.malloc = [](size_t n) -> void* { return n == 64 * sizeof(uint32_t) ? nullptr : std::malloc(n); };
  auto [n383, fatal383, t383] = raised([&] { PaintBrushFileRead((dir / "whole.brush").c_str(), 0); });
  EXPECT_EQ(n383, PaintErrorBrushMemory);
  EXPECT_TRUE(fatal383);
}

TEST_F(BrushFiles, AnUnwritableFileIsReportedWithoutEndingTheProgram) {
  strip(1);
  entries_[0].width = entries_[0].height = 2;
  entries_[0].pixels = static_cast<uint32_t*>(p_calloc(4, sizeof(uint32_t)));
  const fs::path path = scratch("unwritable") / "no" / "such" / "dir.brush";
  auto [number, fatal, text] = raised([&] { PaintBrushFileWrite(path.c_str(), 0); });
  EXPECT_FALSE(fatal);
  EXPECT_EQ(number, ENOENT);
  EXPECT_TRUE(error_text::Names(text, path.string())) << text;
}

TEST_F(BrushFiles, LibrariesLoadInScanOrderAndEmptyDirectoriesAreFatal) {
  const std::string savedBrushes = BrushDirectory, savedIcons = GeometryDirectory, savedExtension = BrushExtension;
  Keep<void*> kip(IP_Buffer);
  Keep<int32_t> kfb(FrameBufferSize);
  ErrorRead((std::string(ZELKO_SOURCE_DIR) + "/home/bin/res/error.res").c_str());
  const fs::path brushes = scratch("brushes"), icons = scratch("icons"), empty = scratch("empty");
  writeBytes(brushes / "b.brush", tableFile(sampleRecord(), 3, gradient(9)));
  BrushRecord second = sampleRecord();
  second.editor = 7;
  writeBytes(brushes / "a.brush", tableFile(second, 2, gradient(4)));
  writeBytes(brushes / "c.other", Bytes(600, 0));
  std::strcpy(BrushDirectory, brushes.c_str());
  std::strcpy(BrushExtension, "brush");
  Debug = 1;
  testing::internal::CaptureStdout();
  PaintBrushLibraryLoad();
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "Paint Brush Icon Memory 0.00 MB\n");
  ASSERT_EQ(BrushesButton.count, 2);
  EXPECT_EQ(fs::path(BrushesButton.icons[0].name).filename(), "a.brush");
  EXPECT_EQ(Brushes[0].editor, 7);
  EXPECT_EQ(BrushesButton.icons[1].width, 3);

  // A 600-pixel icon does not fit the work buffer, which is left alone.
  Bytes ip(4096, 0xEE);
  IP_Buffer = ip.data();
  FrameBufferSize = int32_t(ip.size());
  const int side = 600;
  Bytes icon(GeometryIconHeaderBytes, 0);
  put16(icon, 10, side);
  for (int p = 0; p < side * side; ++p) icon.insert(icon.end(), {uint8_t(p % 251), 1, 2});
  writeBytes(icons / "big.geomicon", icon);
  std::strcpy(GeometryDirectory, icons.c_str());
  Debug = 0;
  PaintGeometryIconLoad();
  ASSERT_EQ(GeometryButton.count, 1);
  const IconRecord& g = GeometryButton.icons[0];
  EXPECT_EQ(g.width, side);
  EXPECT_EQ(g.depth, 8);
  EXPECT_EQ(g.shift, 24);
  for (int p : {0, 1, 250, 251, side * side - 1}) EXPECT_EQ(g.pixels[p], uint32_t(p % 251)) << p;
  EXPECT_EQ(ip, Bytes(4096, 0xEE));
  freeLoaded(BrushesButton);
  freeLoaded(GeometryButton);
  p_free(&Brushes);

  std::strcpy(BrushDirectory, empty.c_str());
  auto [n382, f382, t382] = raised(PaintBrushLibraryLoad);
  EXPECT_EQ(n382, PaintErrorNoBrushes);
  EXPECT_TRUE(f382);
  EXPECT_NE(t382.find(empty.string()), std::string::npos) << t382;
  std::strcpy(GeometryDirectory, empty.c_str());
  auto [n380, f380, t380] = raised(PaintGeometryIconLoad);
  EXPECT_EQ(n380, PaintErrorNoGeometryIcons);
  EXPECT_TRUE(f380);
  std::strcpy(BrushDirectory, savedBrushes.c_str());
  std::strcpy(GeometryDirectory, savedIcons.c_str());
  std::strcpy(BrushExtension, savedExtension.c_str());
}

// A configuration without a library's line leaves its directory empty: start-up ends with
// the keyword that gives the directory.
TEST_F(BrushFiles, ALibraryWithoutADirectoryNamesItsConfigurationKeyword) {
  ErrorRead((std::string(ZELKO_SOURCE_DIR) + "/home/bin/res/error.res").c_str());
  struct Case { void (*load)(); char* directory; const char* text; };
  const Case cases[] = {{PaintBrushLibraryLoad, BrushDirectory, "PAINT : The configuration gives no Brush directory"},
                        {PaintGeometryIconLoad, GeometryDirectory, "PAINT : The configuration gives no Geometry directory"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const std::string saved = c.directory;
    c.directory[0] = 0;
    auto [number, fatal, text] = raised(c.load);
    EXPECT_EQ(number, PaintErrorNoLibraryDirectory);
    EXPECT_TRUE(fatal);
    EXPECT_EQ(text, c.text);
    std::strcpy(c.directory, saved.c_str());
  }
}

// Runs `load` in a child, which ends with what it raised: "number fatal text", or "returned".
// A child whose reader blocks for good is ended by its own alarm: "blocked". A child that does
// not block is waited for as it ends, so no run waits on the clock.
std::string raisedInChild(const std::function<void()>& load) {
  int out[2];
  if (pipe(out) != 0) return "no pipe";
  const pid_t pid = fork();
  if (pid == 0) {
    close(out[0]);
    alarm(20);
    ERROR_MainPID = getpid();  // the child's reports unwind to it, as in the main process
    std::string report = "returned";
    try {
      load();
    } catch (const ErrorUnwind& e) {
      report = std::to_string(e.number) + (e.fatal ? " fatal " : " ") + ERROR_Buffer;
    }
    ssize_t put = write(out[1], report.data(), report.size());
    _exit(put == ssize_t(report.size()) ? 0 : 1);
  }
  close(out[1]);
  int status = 0;
  waitpid(pid, &status, 0);
  const bool ended = !(WIFSIGNALED(status) && WTERMSIG(status) == SIGALRM);
  std::string report;
  char buffer[512];
  for (ssize_t n; (n = read(out[0], buffer, sizeof buffer)) > 0;) report.append(buffer, size_t(n));
  close(out[0]);
  return ended ? report : "blocked";
}

// A FIFO named like a library file, with no writer, is refused at once as a file that is not
// a regular one by the user's loads; the start-up loads' scans never offer it, so a folder
// holding nothing else is an empty library.
TEST_F(BrushFiles, AFifoNamedLikeALibraryFileIsRefusedWithoutWaiting) {
  ErrorRead((std::string(ZELKO_SOURCE_DIR) + "/home/bin/res/error.res").c_str());
  const fs::path dir = scratch("fifo");
  for (const char* name : {"pipe.brush", "pipe.set", "pipe.geomicon"})
    ASSERT_EQ(mkfifo((dir / name).c_str(), 0600), 0) << name;
  const std::string brush = (dir / "pipe.brush").string(), set = (dir / "pipe.set").string();
  strip(1);
  // The libraries' directories are set in the children only.
  auto libraries = [&] {
    std::strcpy(BrushDirectory, dir.c_str()), std::strcpy(BrushExtension, "brush");
    std::strcpy(SetDirectory, dir.c_str()), std::strcpy(GeometryDirectory, dir.c_str());
  };
  struct Case {
    const char* what;
    std::function<void()> read;
    std::string report;  // number, fatal, then the text
  };
  const std::string reason = std::string("UNIX : ") + strerror(EINVAL) + ". ";
  const std::string notRegular = std::to_string(EINVAL) + " " + reason;
  const Case cases[] = {
      {"a brush the user names", [&] { PaintBrushFileRead(brush.c_str(), 0, false); }, notRegular + brush},
      {"the brush editor's Load",
       [&] {
         BrushEditType.ioType = 0;
         PaintBrush = 0;
         char name[] = "pipe";
         BrushEditLoadFile(name);
       },
       notRegular + brush},
      {"the brush library", [] { PaintBrushLibraryLoad(); }, "382 fatal PAINT : No brushes in " + dir.string()},
      {"a brush set", [] { char name[] = "pipe"; LoadSet(name); }, "403 PAINT : " + set + " is not a brush set file"},
      {"the geometry icons", [] { PaintGeometryIconLoad(); }, "380 fatal PAINT : No geometry icons in " + dir.string()},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(raisedInChild([&] {
                libraries();
                c.read();
              }),
              c.report)
        << c.what;
  }
}

TEST(GeometryIcons, EachIconChoosesItsPrimitiveAndOthersLeaveIt) {
  Keep<int16_t> kicon(paintGeometryIconType);
  Keep<int32_t> ktype(paintGeometryType), kdraw(paintGeometryDrawType), kline(paintLineGeometryDrawType),
      klast(paintGeometryLastType), kedit(paintGeometryEditType), ksub(paintSubMenu), kshow(currentShowPoint);
  // A new primitive stores the brush settings for the last one and loads its own.
  paint_test::KeptStrokeSettings ksettings;
  const int32_t want[] = {8, 0, 1, 2, 4, 5, 3, 7};
  paintLineGeometryDrawType = 4;
  for (int16_t icon = 0; icon < 8; ++icon) {
    paintGeometryDrawType = 1;
    paintGeometryIconType = icon;
    PaintGeometryTypePicked();
    EXPECT_EQ(paintGeometryType, want[icon]) << icon;
    EXPECT_EQ(paintGeometryDrawType, icon == 0 ? 5 : 1) << icon;
  }
  for (int16_t icon : {8, 9, -1}) {
    paintGeometryType = 2;
    paintGeometryIconType = icon;
    PaintGeometryTypePicked();
    EXPECT_EQ(paintGeometryType, 2) << icon;
  }
}

TEST(PaintHome, TheGeneratorWritesTheCommittedLibraries) {
  const fs::path out = scratch("generated");
  ASSERT_EQ(RunProgram({PAINT_HOME, out.string()}, (out.parent_path() / "generator.txt").string(), nullptr), 0);
  for (const char* dir : {"paint/brush", "paint/geometry"}) {
    std::vector<std::string> made, shipped;
    for (const auto& e : fs::directory_iterator(out / dir)) made.push_back(e.path().filename());
    for (const auto& e : fs::directory_iterator(fs::path(ZELKO_SOURCE_DIR) / "home" / dir))
      if (e.path().filename() != ".keep") shipped.push_back(e.path().filename());
    std::sort(made.begin(), made.end());
    std::sort(shipped.begin(), shipped.end());
    EXPECT_EQ(made, shipped) << dir;
    EXPECT_EQ(made.size(), std::string(dir) == "paint/brush" ? 10u : 8u);
    for (const std::string& name : made)
      EXPECT_EQ(readBytes(out / dir / name), readBytes(fs::path(ZELKO_SOURCE_DIR) / "home" / dir / name)) << name;
  }
}

// The generator's files as path (relative to HOME) and bytes.
std::map<std::string, Bytes> libraryFiles(const fs::path& home) {
  std::map<std::string, Bytes> files;
  for (const auto& e : fs::recursive_directory_iterator(home))
    if (!e.is_directory()) files[fs::relative(e.path(), home).string()] = readBytes(e.path());
  return files;
}

// A run that fails part way, here on the file size limit, replaces the files it wrote whole;
// each of the others keeps what it held and is reported with its path and its error.
TEST(PaintHome, AFailedWriteLeavesThePreviousFile) {
  const fs::path good = scratch("good");
  ASSERT_EQ(RunProgram({PAINT_HOME, good.string()}, (good.parent_path() / "good.txt").string()), 0);
  const std::map<std::string, Bytes> written = libraryFiles(good);
  ASSERT_EQ(written.size(), 18u);
  // The 64-pixel brush fits 4624 bytes exactly, the icons need 4876, the 128-pixel brushes 16912.
  // Standard error goes to a file too, which its lines must fit.
  for (const rlim_t limit : {rlim_t(4624), rlim_t(8192), rlim_t(16912)}) {
    SCOPED_TRACE("limit " + std::to_string(limit));
    const fs::path home = scratch("limited");
    std::map<std::string, Bytes> before;
    for (const auto& [name, bytes] : written) {
      fs::create_directories((home / name).parent_path());
      const std::string old = "old " + name;
      before[name] = Bytes(old.begin(), old.end());
      writeBytes(home / name, before[name]);
    }
    const std::string log = (home.parent_path() / "limited.txt").string();
    // The limit and the ignored signal are set in a child of the test, which the tool inherits.
    const pid_t pid = fork();
    if (pid == 0) {
      signal(SIGXFSZ, SIG_IGN);
      const rlimit r{limit, limit};
      _exit(setrlimit(RLIMIT_FSIZE, &r) == 0 ? RunProgram({PAINT_HOME, home.string()}, log) & 0xff : 126);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    std::ifstream in(log);
    const std::string errors{std::istreambuf_iterator<char>(in), {}};
    std::string expectedErrors;
    for (const auto& [name, bytes] : written)
      if (bytes.size() > limit) expectedErrors += (home / name).string() + ": File too large\n";
    EXPECT_EQ(errors, expectedErrors);
    EXPECT_EQ(WEXITSTATUS(status), expectedErrors.empty() ? 0 : 1);
    // Nothing else is left in the library, hidden files included.
    const std::map<std::string, Bytes> after = libraryFiles(home);
    ASSERT_EQ(after.size(), written.size());
    for (const auto& [name, bytes] : written)
      EXPECT_EQ(after.at(name), bytes.size() > limit ? before[name] : bytes) << name;
  }
}

// A pipe at a library file's name would take the bytes in place of the file: it is refused by
// name, and the other files are written.
TEST(PaintHome, APipeAtALibraryNameIsRefusedAndTheRestWritten) {
  const fs::path good = scratch("pipe-good");
  ASSERT_EQ(RunProgram({PAINT_HOME, good.string()}, (good.parent_path() / "pipe-good.txt").string()), 0);
  const std::map<std::string, Bytes> written = libraryFiles(good);
  const fs::path home = scratch("pipe");
  const std::string name = "paint/brush/round_hard_064.brush";
  fs::create_directories((home / name).parent_path());
  ASSERT_EQ(mkfifo((home / name).c_str(), 0644), 0);
  std::string errors;
  EXPECT_EQ(RunProgram({PAINT_HOME, home.string()}, (home.parent_path() / "pipe.txt").string(), &errors), 1);
  EXPECT_EQ(errors, (home / name).string() + ": not a regular file\n");
  EXPECT_TRUE(fs::is_fifo(home / name));
  for (const auto& [file, bytes] : written) {
    if (file == name) continue;
    EXPECT_EQ(readBytes(home / file), bytes) << file;
  }
}

// HOME must be one existing directory; a failure while writing names the file that failed.
TEST(PaintHome, AHomeThatIsNoDirectoryIsRefusedBeforeAnythingIsWritten) {
  const fs::path dir = scratch("arguments");
  const std::string file = (dir / "file").string(), missing = (dir / "missing").string();
  writeBytes(file, {1});
  // A home whose paint directory is a file: each directory and file fails on its own path.
  const fs::path blocked = dir / "blocked";
  fs::create_directories(blocked);
  writeBytes(blocked / "paint", {1});
  const std::string usage = "usage: paint-home HOME\n";
  struct Case {
    std::vector<std::string> args;
    int status;
    std::vector<std::string> errors;  // the lines of standard error; only some of them when !whole
    bool whole;
  };
  auto notDirectory = [&](const char* name) { return (blocked / name).string() + ": Not a directory\n"; };
  const Case cases[] = {
      {{}, 2, {usage}, true},
      {{"a", "b"}, 2, {usage}, true},
      {{""}, 2, {usage}, true},  // never the root
      {{missing}, 2, {missing + ": No such file or directory\n", usage}, true},
      {{file}, 2, {file + ": Not a directory\n", usage}, true},
      {{blocked.string()},
       1,
       {notDirectory("paint/brush"), notDirectory("paint/geometry"),
        notDirectory("paint/brush/round_hard_008.brush"), notDirectory("paint/brush/round_soft_128.brush"),
        notDirectory("paint/geometry/7_text.geomicon")},
       false},
  };
  for (const Case& c : cases) {
    const std::string what =
        c.args.empty() ? "no argument" : c.args.size() > 1 ? "two arguments" : "'" + c.args[0] + "'";
    std::vector<std::string> argv = {PAINT_HOME};
    argv.insert(argv.end(), c.args.begin(), c.args.end());
    std::string errors;
    EXPECT_EQ(RunProgram(argv, (dir / "log.txt").string(), &errors), c.status) << what;
    std::string whole;
    for (const std::string& line : c.errors) {
      whole += line;
      EXPECT_NE(errors.find(line), std::string::npos) << what << ": " << errors;
    }
    if (c.whole) {
      EXPECT_EQ(errors, whole) << what;
    }
  }
  EXPECT_FALSE(fs::exists(missing));
}
}  // namespace
