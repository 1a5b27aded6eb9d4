// The state of the paint library file tests: a frame of the size asked for with its canvas,
// mask and mask source, every paint library in a fresh directory of its own, the crop box,
// the mask mode and the files' owner as the test's user; all put back at the end.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "base/error.h"
#include "base/home.h"
#include "base/message.h"
#include "imgproc/ip_buffer.h"
#include "paint/buffers.h"
#include "paint/crop.h"
#include "paint/entry.h"
#include "paint/paint.h"
#include "paint/palette.h"
#include "paint/parked.h"
#include "paint/show.h"
#include "platform/irisgl/device.h"
#include "platform/irisgl/gl.h"
#include "platform/process/process.h"
#include "platform/irisgl/internal.h"
#include "shell/menu_dispatch.h"
#include "shell/pointer.h"
#include "tests/paint/keep.h"
#include "tests/paint/menu_confirm.h"
#include "zevezazave/frameGeometry.h"

namespace library_files_test {

using paint_test::Keep;
namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

// A file that can't be opened gives an empty vector, the same as an empty file, so check that the
// file exists where the difference matters.
inline Bytes fileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes{std::istreambuf_iterator<char>(in), {}};
}

// An existing file is replaced. The temporary stream closes at the end of the statement, so the
// bytes can be read back as soon as this returns.
inline void writeBytes(const std::string& path, const Bytes& bytes) {
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

using paint_test::AnsweringPen;

class LibraryFiles : public ::testing::Test {
 protected:
  explicit LibraryFiles(int16_t w = 64, int16_t h = 48) : W(w), H(h) {}
  const int16_t W, H;
  // The Keep members copy the globals when the fixture is constructed, before SetUp overwrites
  // them, and write them back when it is destroyed, after TearDown. A global newly changed in
  // SetUp needs a Keep here or a restore in TearDown.
  Keep<int16_t> kfw{FrameWidth}, kfh{FrameHeight}, kfd{FrameDepth};
  Keep<int32_t> kpixels{FramePixelSize}, kbytes{FrameBufferSize};
  Keep<void*> kip{IP_Buffer};
  Keep<uint8_t*> kdest{PaintDestination}, kmask{PaintMask}, ksource{PaintMaskSource}, kpal{Palette};
  Keep<int32_t> kmode{MaskMode}, kcanvas{CanvasModified}, kmasked{MaskModified}, kinmem{PaintMaskInMemory},
      kpalmod{PaletteModified}, kuid{RealUserID}, kgid{RealGroupID};
  Keep<NumericRecord> kl{PaintCropLeftNumeric}, kr{PaintCropRightNumeric}, kb{PaintCropBottomNumeric},
      kt{PaintCropTopNumeric};
  std::string dir_;
  // These own the memory the plane, IP_Buffer and palette globals point to during a test; resizing
  // one would leave its global dangling.
  std::vector<uint8_t> ip_, dest_, mask_, source_, palette_;
  // Pairs a global directory buffer with a copy of the text it held before the test.
  struct SavedDir {
    char* dir;
    std::string old;
  };
  std::vector<SavedDir> dirs_;

  static void SetUpTestSuite() {
    ErrorRead(ZELKO_SOURCE_PATH("/home/bin/res/error.res"));
    MessageRead(ZELKO_SOURCE_PATH("/home/bin/res/message.res"));
    PointerTabletOpen = [](const char*) -> std::unique_ptr<PointerTablet> { return std::make_unique<AnsweringPen>(); };
    PointerDevice = -1;
    // Waits on the pointer return at once, so a confirmation costs no real time.
    PointerNap = [](long) { return 0L; };
    PointerInit();
  }
  static void TearDownTestSuite() {
    PointerUnInit();
    PointerNap = sginap;
    PointerTabletOpen = PointerTabletOpenDefault;
  }
  // Held, the Alt key lets the confirmations of an overwrite or a removal pass; released, the
  // next one is declined (the pen is pressed away from any item).
  static void holdAlt(bool held) { irisgl::detail::pushEvent(LEFTALTKEY, held ? 1 : 0); }
  static void declineNext() {
    holdAlt(false);
    // One sample with the pen up, then one press at (10, 10); once the script is used up the pen
    // reads as up again.
    AnsweringPen::script = {false, true};
  }
  void SetUp() override {
    paint_test::QuietMenuDispatch([] { return int16_t(-1); });
    holdAlt(true);
    FrameWidth = W, FrameHeight = H, FrameDepth = 4;
    // At the default 64 x 48 this is 3072 pixels, and 12288 bytes at four a pixel.
    FramePixelSize = int32_t(W) * H;
    FrameBufferSize = FramePixelSize * 4;
    const size_t bytes = size_t(FrameBufferSize);
    ip_.assign(bytes, 0), dest_.assign(bytes, 0), mask_.assign(bytes, 0), source_.assign(bytes, 0);
    palette_.assign(PaletteDataBytes, 0);
    // Canvas and mask get different byte patterns: the first pixel is 3, 10, 17, 24 in the canvas
    // and 1, 6, 11, 16 in the mask. Both repeat every 256 bytes.
    for (size_t i = 0; i < bytes; ++i) dest_[i] = uint8_t(i * 7 + 3), mask_[i] = uint8_t(i * 5 + 1);
    IP_Buffer = ip_.data();
    PaintDestination = dest_.data(), PaintMask = mask_.data(), PaintMaskSource = source_.data();
    Palette = palette_.data();
    MaskMode = 0;
    PaintMaskInMemory = 1;  // the mask is the buffer's: no parked frame to fetch
    CanvasModified = MaskModified = PaletteModified = 0;
    RealUserID = int32_t(getuid()), RealGroupID = int32_t(getgid());
    PaintCropReset();
    const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
    // Parameterized tests have slashes in their names; replacing them keeps the directory a single
    // level, so "A/B.C/0" becomes "A_B.C_0".
    std::string leaf = std::string(info->test_suite_name()) + "." + info->name();
    for (char& c : leaf)
      if (c == '/') c = '_';
    dir_ = std::string(ZELKO_TEST_TMP) + "/" + leaf;
    // Clears what an earlier run left, since TearDown leaves the directory in place.
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    for (char* d : {PictureDirectory, MaskDirectory, CutoutDirectory, PaletteDirectory, GeometryDirectory,
                    AutoPaintDirectory}) {
      // The first d is kept as the pointer to restore through, the second is copied into a string.
      // This has to come before the snprintf that overwrites the buffer.
      dirs_.push_back({d, d});
      std::snprintf(d, PaintDirectorySize, "%s", dir_.c_str());
    }
  }
  void TearDown() override {
    holdAlt(false);
    AnsweringPen::script.clear();
    MenuDispatch = MenuDispatchHooks();
    for (auto d = dirs_.rbegin(); d != dirs_.rend(); ++d) std::snprintf(d->dir, PaintDirectorySize, "%s", d->old.c_str());
  }
  std::string path(const std::string& name) const { return dir_ + "/" + name; }
  // Goes through the global, not dest_, so it follows a plane pointer the tested code has changed.
  // At width 64, pixel (2, 1) starts at byte 264.
  uint8_t* dest(int x, int y) { return PaintDestination + (size_t(y) * W + size_t(x)) * 4; }
  uint8_t* maskAt(int x, int y) { return PaintMask + (size_t(y) * W + size_t(x)) * 4; }
  // The files of the directory, sorted.
  std::vector<std::string> files() const {
    std::vector<std::string> v;
    for (const auto& e : fs::directory_iterator(dir_)) v.push_back(e.path().filename().string());
    // Directory iteration has no specified order, so sorting lets a test compare against a fixed
    // list.
    std::sort(v.begin(), v.end());
    return v;
  }
};

}  // namespace library_files_test
