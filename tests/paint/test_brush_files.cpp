// The brush library and the geometry icons: the brush file against its layout table, reading
// it back, the checks on what a file may hold, the library loads and their fatal errors, the
// icon-to-primitive table, and the generator of the shipped libraries against home/.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <tuple>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "base/error.h"
#include "base/home.h"
#include "imgproc/ip_buffer.h"
#include "paint/alloc.h"
#include "paint/brush_library.h"
#include "paint/canvas_dispatch.h"
#include "paint/geometry_mode.h"
#include "paint/modes.h"
#include "paint/paint.h"
#include "tests/paint/keep.h"
#include "tests/paint/stroke_settings_keep.h"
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
      EXPECT_NE(text.find(path.string()), std::string::npos) << text;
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
  EXPECT_NE(text.find(path.string()), std::string::npos) << text;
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

}  // namespace
