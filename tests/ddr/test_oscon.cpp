// The Oscon board frame layer over the simulated board: the copy window between frames and
// board pictures of each resolution, the statuses, the reports and the write check; and the
// SCSI Oscon driver on top of it.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <fstream>

#include "platform/oscon/oscon_client.h"
#include "tests/ddr/scsi_fixture.h"

namespace {

using namespace scsi_test;

class Oscon : public ScsiDrivers {
 protected:
  void SetUp() override {
    ScsiDrivers::SetUp();
    image_ = Tmp("oscon.board");
    unlink(image_.c_str());
  }
  void TearDown() override {
    OsconSimNone();
    OsconDebug = 0;
    OsconDebugWriteVerify = 0;
    ScsiDrivers::TearDown();
  }
  // Slot `slot` of the board: pictures of the code's size, one after another.
  std::vector<uint8_t> slot(int32_t code, int32_t slot) {
    const size_t bytes = size_t(OsconSimPictureBytes(code));
    std::vector<uint8_t> v(bytes);
    const int fd = open(image_.c_str(), O_RDONLY);
    if (fd >= 0) {
      EXPECT_GE(pread(fd, v.data(), bytes, off_t(slot) * off_t(bytes)), 0);
      close(fd);
    }
    return v;
  }
  void putSlot(int32_t code, int32_t slot, const std::vector<uint8_t>& picture) {
    const int fd = open(image_.c_str(), O_RDWR | O_CREAT, 0600);
    ASSERT_GE(fd, 0);
    const off_t at = off_t(slot) * off_t(OsconSimPictureBytes(code));
    ASSERT_EQ(pwrite(fd, picture.data(), picture.size(), at), ssize_t(picture.size()));
    close(fd);
  }
  // The frame store of any geometry, as a partition switch leaves it.
  void frameStore(int16_t width, int16_t height) {
    FrameWidth = width;
    FrameHeight = height;
    FrameByteSize = int32_t(width) * height * 3;
    FrameBufferSize = int32_t(width) * height * 4;
  }
  // An Oscon driver opened on a 720 x 576 board.
  ScsiFunctionStruct* driver() {
    unlink(image_.c_str());
    OsconSimBoard(image_, 3);
    ScsiFunctionStruct* r = nullptr;
    ScsiOsconInit(name("box"), 1.0f, 0, FrameByteSize, &r);
    if (r) keep(r, {static_cast<ScsiOsconState*>(r->state)->device});
    return r;
  }
  std::string image_;
};

TEST_F(Oscon, WindowOfOneAxisCentresTheSmallerSize) {
  struct Case {
    int32_t system, board, sMin, sMax, oMin, oMax;
  } cases[] = {
      {720, 768, 0, 720, 24, 744},  // board wider
      {486, 480, 3, 483, 0, 480},   // frame taller
      {720, 720, 0, 720, 0, 720},   // equal
      {721, 768, 0, 721, 23, 744},  // odd difference: the odd pixel at the far end
      {481, 480, 0, 480, 0, 480},
  };
  for (const Case& c : cases) {
    int32_t a = -1, b = -1, o = -1, p = -1;
    OsconSgiToOsconCoord(c.system, c.board, &a, &b, &o, &p);
    EXPECT_EQ(std::vector<int32_t>({a, b, o, p}), std::vector<int32_t>({c.sMin, c.sMax, c.oMin, c.oMax}))
        << c.system << " on " << c.board;
  }
}

TEST_F(Oscon, ResolutionsFramesAndTheBlackOutsideTheWindow) {
  struct Case {
    int32_t code;
    int16_t height;
    int32_t x, y;
    int32_t blackRowsBelow, blackRowsAbove;  // frame rows left black by a read
    int32_t blackColumns;                    // board columns left black on each side by a write
  } cases[] = {
      {1, 486, 720, 480, 3, 3, 0},
      {2, 576, 768, 576, 0, 0, 24},
      {3, 576, 720, 576, 0, 0, 0},
      {0, 486, 640, 480, 3, 3, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    geometry(c.height == 486 ? 1 : 0, c.height);
    unlink(image_.c_str());
    OsconSimBoard(image_, c.code);
    OsconStruct o{};
    ASSERT_EQ(OsconOpen(&o, 0), 0);
    EXPECT_NE(o.handle, nullptr);
    EXPECT_EQ(o.resolution, c.code);
    EXPECT_EQ(std::vector<int32_t>({o.x, o.y, o.z, o.frame_byte}), std::vector<int32_t>({c.x, c.y, 4, c.x * 4 * c.y}));

    // A read: the board's lines inside the window, black rows around them.
    std::vector<uint8_t> picture = Pattern(c.code, size_t(o.frame_byte));
    putSlot(c.code, 7, picture);
    std::vector<uint8_t> frame(bufferBytes(), 0xEE);
    ASSERT_EQ(OsconFrameRead(&o, 7, frame.data()), 0);
    const int32_t w = FrameWidth, h = FrameHeight;
    for (int32_t r = 0; r < h; ++r) {
      const bool black = r < c.blackRowsBelow || r >= h - c.blackRowsAbove;
      const int32_t br = r - o.sy_min + o.oy_min;
      bool rowOk = true;
      for (int32_t col = 0; col < w && rowOk; ++col) {
        const uint8_t* s = frame.data() + (size_t(r) * w + col) * 3;
        const bool inside = !black && col >= o.sx_min && col < o.sx_max;
        const uint8_t* p = picture.data() + (size_t(br) * o.x + size_t(col - o.sx_min + o.ox_min)) * 4;
        if (inside) rowOk = s[0] == p[1] && s[1] == p[2] && s[2] == p[3];
        else rowOk = s[0] == 0 && s[1] == 0 && s[2] == 0;
      }
      EXPECT_TRUE(rowOk) << "frame row " << r << (black ? " should be black" : " should hold the board's line");
    }
    EXPECT_EQ(frame[size_t(FrameByteSize)], 0xEE) << "nothing beyond the frame is touched";

    // A write: the window's rows fill the board, black columns around, byte 0 always 0.
    std::vector<uint8_t> written = Pattern(10 + c.code, size_t(FrameByteSize));
    ASSERT_EQ(OsconFrameWrite(&o, 3, written.data()), 0);
    const std::vector<uint8_t> board = slot(c.code, 3);
    size_t nonZeroByte0 = 0, wrong = 0;
    for (int32_t r = 0; r < o.y; ++r)
      for (int32_t col = 0; col < o.x; ++col) {
        const uint8_t* p = board.data() + (size_t(r) * o.x + col) * 4;
        nonZeroByte0 += p[0] != 0;
        const bool inside = col >= c.blackColumns && col < o.x - c.blackColumns;
        if (!inside) {
          wrong += p[1] || p[2] || p[3];
          continue;
        }
        const uint8_t* s =
            written.data() + (size_t(r - o.oy_min + o.sy_min) * w + size_t(col - o.ox_min + o.sx_min)) * 3;
        wrong += p[1] != s[0] || p[2] != s[1] || p[3] != s[2];
      }
    EXPECT_EQ(nonZeroByte0, 0u);
    EXPECT_EQ(wrong, 0u);
    EXPECT_EQ(OsconClose(&o), 0);
    EXPECT_EQ(o.handle, nullptr);
  }
}

TEST_F(Oscon, ProviderCodesOutsideTheTableAndNoBoard) {
  for (long code : {4L, -1L}) {
    OsconSimBoard(image_, code);
    OsconStruct o{};
    EXPECT_EQ(OsconOpen(&o, 0), OSCON_S_RESOLUTION_STATE) << code;
    OsconClose(&o);
  }
  OsconSimNone();
  OsconStruct o{};
  EXPECT_EQ(OsconOpen(&o, 0), OSCON_S_OPEN_ERROR);
  EXPECT_EQ(o.handle, nullptr);
}

TEST_F(Oscon, TheErrorListItsReportsAndTheirSwitch) {
  std::vector<int32_t> codes;
  for (const OsconErrorRow* row = OsconErrorList; row->name; ++row) codes.push_back(row->code);
  EXPECT_EQ(codes, std::vector<int32_t>({3, 2, 4, 1, 5, 6, 7, 8, 9, 11, 12, 10, 13}));
  EXPECT_EQ(OsconErrorList[13].code, 0);
  EXPECT_STREQ(OsconErrorList[11].name, "OSCON_S_OPEN_ERROR");

  OsconStruct o{};
  testing::internal::CaptureStderr();
  EXPECT_EQ(OsconError(&o, 10, "silent %d", 1), 0);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "") << "silent unless OsconDebug";
  OsconDebug = 1;
  errno = ENOENT;
  testing::internal::CaptureStderr();
  testing::internal::CaptureStdout();
  EXPECT_EQ(OsconError(&o, 10, "OsconOpen: %s", "OSCON_open."), 0);
  OsconStateChange(2, 1, 3);
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "OsconError: status(10) [OsconOpen: OSCON_open.]\ndescription: OSCON_S_OPEN_ERROR\nerrno (2) [" +
                std::string(std::strerror(ENOENT)) + "]\n");
  EXPECT_EQ(out, "OsconStateChange: index(2) old(1,0x1) new(3,0x3)\n");
}

TEST_F(Oscon, TheWriteCheckReadsTheSlotBack) {
  OsconSimBoard(image_, 2);
  OsconStruct o{};
  ASSERT_EQ(OsconOpen(&o, 0), 0);
  EXPECT_EQ(OsconStateCheck(&o), 0);
  OsconDebugWriteVerify = 1;
  const std::vector<uint8_t> frame = Pattern(4, size_t(FrameByteSize));
  testing::internal::CaptureStdout();
  EXPECT_EQ(OsconFrameWrite(&o, 1, frame.data()), 0);
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_NE(out.find("OsconWriteVerify: ... allocating buffer.\n....comparing from_sgi and to_oscon...\n"),
            std::string::npos);
  const size_t last = out.find("...comparing input frame with OsconFrameRead frame...\n");
  ASSERT_NE(last, std::string::npos);
  EXPECT_NE(out.find("DebugCompareSgiSgi: s_i(", last), std::string::npos) << "progress of the comparison";
  EXPECT_EQ(out.substr(out.size() - 21), "...Verify succeeded!\n");
  // A picture that differs from the frame fails the first comparison.
  std::vector<uint8_t> picture(size_t(o.frame_byte));
  OsconImageToOscon(&o, picture.data(), frame.data());
  picture[(size_t(10) * o.x + 30) * 4 + 3] ^= 0xFF;
  testing::internal::CaptureStdout();
  EXPECT_EQ(OsconWriteVerify(&o, 1, frame.data(), picture.data()), 1);
  const std::string failed = testing::internal::GetCapturedStdout();
  EXPECT_NE(failed.find("R diff: o_i("), std::string::npos);
  EXPECT_NE(failed.find("DebugVerifyPrint: oscon    before("), std::string::npos) << failed.substr(0, 600);
  EXPECT_NE(failed.find("...DebugCompareSgiOscon failed... \n"), std::string::npos);
  OsconClose(&o);
}

// On stores of four and eight bytes a pixel the check's scratch frames, which the transfers
// clear whole, hold a frame of the store.
TEST_F(Oscon, TheWriteCheckOnDeeperStoresStaysInItsFrames) {
  for (const int32_t depth : {4, 8}) {
    SCOPED_TRACE(depth);
    unlink(image_.c_str());
    OsconSimBoard(image_, 2);
    FrameDepth = int16_t(depth);
    FrameByteSize = int32_t(FrameWidth) * FrameHeight * depth;
    FrameBufferSize = FrameByteSize;
    OsconStruct o{};
    ASSERT_EQ(OsconOpen(&o, 0), 0);
    EXPECT_EQ(OsconStateCheck(&o), 0);
    OsconDebugWriteVerify = 1;
    const std::vector<uint8_t> frame = Pattern(4, size_t(FrameBufferSize));
    testing::internal::CaptureStdout();
    EXPECT_EQ(OsconFrameWrite(&o, 1, frame.data()), 0);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(out.substr(out.size() - 21), "...Verify succeeded!\n");
    OsconClose(&o);
    OsconDebugWriteVerify = 0;
  }
}

// A frame store the board cannot reach moves no picture: the read fails, and the driver ends
// the transfer rather than hand on a buffer the board never filled; a write fails too, rather
// than report a frame saved that the board never took.
TEST_F(Oscon, APictureTheBoardDidNotMoveFailsTheReadAndTheWrite) {
  const std::string folder = Tmp("");  // the slots' file cannot be opened
  OsconSimBoard(folder, 3);
  OsconStruct o{};
  ASSERT_EQ(OsconOpen(&o, 0), 0);
  std::vector<uint8_t> frame(size_t(FrameByteSize), 0xee);
  EXPECT_EQ(OsconFrameRead(&o, 0, frame.data()), OSCON_S_IMAGE_READ);
  EXPECT_EQ(frame, std::vector<uint8_t>(size_t(FrameByteSize), 0xee)) << "the frame is left as it was";
  EXPECT_EQ(OsconFrameWrite(&o, 0, frame.data()), OSCON_S_IMAGE_WRITE);
  OsconClose(&o);
  ScsiFunctionStruct* r = nullptr;
  ScsiOsconInit(name("box"), 1.0f, 0, FrameByteSize, &r);
  ASSERT_NE(r, nullptr);
  keep(r, {static_cast<ScsiOsconState*>(r->state)->device});
  ASSERT_EQ(r->op.OpenRead(r, 0), 0);
  std::vector<uint8_t> buffer(bufferBytes());
  EXPECT_EQ(ErrorOf([&] { r->op.Read(r, 0, buffer.data()); }), 278);
  ASSERT_EQ(r->op.OpenWrite(r, 0), 0);
  EXPECT_EQ(ErrorOf([&] { r->op.Write(r, 0, buffer.data()); }), 278);
  r->op.UnInit(r);
}

// The driver: a board that cannot be opened leaves the device without a record, so the
// front end refuses its transfers; frames go to the slots from the start frame on.
TEST_F(Oscon, TheScsiDriverOverTheBoard) {
  OsconSimNone();
  ScsiFunctionStruct* none = reinterpret_cast<ScsiFunctionStruct*>(&fields_);
  testing::internal::CaptureStdout();
  ScsiOsconInit(name("box"), 1.0f, 0, FrameByteSize, &none);
  EXPECT_NE(testing::internal::GetCapturedStdout().find("Oscon board box cannot be opened (status 10)"),
            std::string::npos);
  EXPECT_EQ(none, nullptr);

  OsconSimBoard(image_, 3);
  ScsiFunctionStruct* r = nullptr;
  ScsiOsconInit(name("box"), 1.0f, 0, FrameByteSize, &r);
  ASSERT_NE(r, nullptr);
  auto& s = *static_cast<ScsiOsconState*>(r->state);
  keep(r, {s.device});
  EXPECT_STREQ(r->name, "Oscon Box");
  ASSERT_EQ(r->op.OpenWrite(r, 20), 0);
  std::vector<std::vector<uint8_t>> frames;
  for (int32_t i = 0; i < 3; ++i) {
    frames.push_back(Pattern(i, bufferBytes()));
    ASSERT_EQ(r->op.Write(r, i, frames.back().data()), 0);
  }
  r->op.CloseWrite(r);
  ASSERT_EQ(r->op.OpenRead(r, 20), 0);
  for (int32_t i = 0; i < 3; ++i) {
    std::vector<uint8_t> back(bufferBytes());
    ASSERT_EQ(r->op.Read(r, i, back.data()), 0);
    EXPECT_TRUE(std::equal(back.begin(), back.begin() + FrameByteSize, frames[size_t(i)].begin())) << i;
  }
  EXPECT_NE(slot(3, 22), std::vector<uint8_t>(size_t(OsconSimPictureBytes(3)))) << "frame 2 in slot 22";
  r->op.UnInit(r);
  EXPECT_EQ(s.board.handle, nullptr);
}

// The frame geometry changes after the board was opened (a partition switch): each transfer
// moves frames through a window made for the geometry of its own buffers, inside them, and
// places them on the board as that geometry says.
TEST_F(Oscon, ATransferAfterTheGeometryChangedUsesAWindowOfTheNewGeometry) {
  struct Case {
    int16_t openWidth, openHeight, width, height;
    int32_t sx, sy, ox, oy, columns, rows;  // the window expected for the new geometry
  } cases[] = {
      {1024, 768, 720, 486, 0, 0, 0, 45, 720, 486},     // larger to smaller
      {720, 576, 640, 480, 0, 0, 40, 48, 640, 480},     // board-sized to smaller
      {640, 480, 1024, 768, 152, 96, 0, 0, 720, 576},   // smaller to larger
      {720, 576, 720, 576, 0, 0, 0, 0, 720, 576},       // unchanged
  };
  constexpr int32_t BoardWidth = 720, BoardHeight = 576;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.openWidth) + "x" + std::to_string(c.openHeight) + " to " +
                 std::to_string(c.width) + "x" + std::to_string(c.height));
    frameStore(c.openWidth, c.openHeight);
    ScsiFunctionStruct* r = driver();
    ASSERT_NE(r, nullptr);
    frameStore(c.width, c.height);
    auto inside = [](int32_t x, int32_t y, int32_t x0, int32_t y0, const Case& k) {
      return x >= x0 && x < x0 + k.columns && y >= y0 && y < y0 + k.rows;
    };

    // A save: the window of the frame on the board, black around it.
    std::vector<uint8_t> frame = Pattern(3, bufferBytes());
    ASSERT_EQ(r->op.OpenWrite(r, 4), 0);
    ASSERT_EQ(r->op.Write(r, 0, frame.data()), 0);
    r->op.CloseWrite(r);
    const std::vector<uint8_t> board = slot(3, 4);
    size_t wrong = 0;
    for (int32_t y = 0; y < BoardHeight; ++y)
      for (int32_t x = 0; x < BoardWidth; ++x) {
        const uint8_t* p = board.data() + (size_t(y) * BoardWidth + x) * 4;
        if (!inside(x, y, c.ox, c.oy, c)) {
          wrong += p[1] || p[2] || p[3];
          continue;
        }
        const uint8_t* s = frame.data() + (size_t(y - c.oy + c.sy) * c.width + size_t(x - c.ox + c.sx)) * 3;
        wrong += p[1] != s[0] || p[2] != s[1] || p[3] != s[2];
      }
    EXPECT_EQ(wrong, 0u) << "board pixels not as the new geometry places the frame";

    // A load: the board's window in the frame, black around it, the rest of the buffer untouched.
    const std::vector<uint8_t> picture = Pattern(9, size_t(OsconSimPictureBytes(3)));
    putSlot(3, 5, picture);
    std::vector<uint8_t> back(bufferBytes(), 0xEE);
    ASSERT_EQ(r->op.OpenRead(r, 4), 0);
    ASSERT_EQ(r->op.Read(r, 1, back.data()), 0);
    r->op.CloseRead(r);
    wrong = 0;
    for (int32_t y = 0; y < c.height; ++y)
      for (int32_t x = 0; x < c.width; ++x) {
        const uint8_t* s = back.data() + (size_t(y) * c.width + x) * 3;
        if (!inside(x, y, c.sx, c.sy, c)) {
          wrong += s[0] || s[1] || s[2];
          continue;
        }
        const uint8_t* p = picture.data() + (size_t(y - c.sy + c.oy) * BoardWidth + size_t(x - c.sx + c.ox)) * 4;
        wrong += s[0] != p[1] || s[1] != p[2] || s[2] != p[3];
      }
    EXPECT_EQ(wrong, 0u) << "frame pixels not as the new geometry places the picture";
    EXPECT_EQ(std::count(back.begin() + FrameByteSize, back.end(), 0xEE), FrameBufferSize - FrameByteSize)
        << "nothing beyond the frame is touched";
    r->op.UnInit(r);
  }
}

// The board's resolution changed after it was opened, and a partition switch makes the next
// opening read it again: frames move as pictures of the new resolution, on the board and in the
// library's copies alike. The new frame store is larger than every picture, which it centres.
TEST_F(Oscon, AResolutionReadAgainAtAnOpeningIsTheSizeTheBoardCopies) {
  struct Case {
    long openCode, code;
    int32_t x, y;  // the picture of the new code
  } cases[] = {{2, 0, 640, 480}, {3, 0, 640, 480}, {2, 1, 720, 480}, {0, 3, 720, 576}, {1, 2, 768, 576}};
  constexpr int16_t Width = 800, Height = 600;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.openCode) + " to " + std::to_string(c.code));
    frameStore(1024, 768);
    unlink(image_.c_str());
    OsconSimBoard(image_, c.openCode);
    ScsiFunctionStruct* r = nullptr;
    ScsiOsconInit(name("box"), 1.0f, 0, FrameByteSize, &r);
    ASSERT_NE(r, nullptr);
    auto& s = *static_cast<ScsiOsconState*>(r->state);
    keep(r, {s.device});
    OsconSimBoard(image_, c.code);
    frameStore(Width, Height);
    const int32_t code = int32_t(c.code), x = c.x, y = c.y, bytes = x * 4 * y;
    const int32_t sx = (Width - x) / 2, sy = (Height - y) / 2;
    auto wrongPixels = [&](const std::vector<uint8_t>& picture, const std::vector<uint8_t>& frame) {
      size_t wrong = 0;
      for (int32_t row = 0; row < y; ++row)
        for (int32_t col = 0; col < x; ++col) {
          const uint8_t* p = picture.data() + (size_t(row) * x + col) * 4;
          const uint8_t* f = frame.data() + (size_t(row + sy) * Width + size_t(col + sx)) * 3;
          wrong += p[1] != f[0] || p[2] != f[1] || p[3] != f[2];
        }
      return wrong;
    };

    std::vector<uint8_t> frame = Pattern(4, bufferBytes());
    ASSERT_EQ(r->op.OpenWrite(r, 2), 0);
    EXPECT_EQ(s.board.frame_byte, bytes);
    ASSERT_EQ(r->op.Write(r, 0, frame.data()), 0);
    r->op.CloseWrite(r);
    EXPECT_EQ(wrongPixels(slot(code, 2), frame), 0u) << "the saved frame as a picture of the new size";

    const std::vector<uint8_t> picture = Pattern(5, size_t(bytes));
    putSlot(code, 3, picture);
    std::vector<uint8_t> back(bufferBytes());
    ASSERT_EQ(r->op.OpenRead(r, 2), 0);
    ASSERT_EQ(r->op.Read(r, 1, back.data()), 0);
    r->op.CloseRead(r);
    EXPECT_EQ(wrongPixels(picture, back), 0u) << "the loaded picture of the new size";
    r->op.UnInit(r);
  }
}

// The window is made again when a transfer opens. Frames of a geometry changed since then are
// refused rather than copied past the buffer, and a board that no longer reports a known
// resolution ends the transfer at its opening.
TEST_F(Oscon, FramesTheWindowDoesNotFitAreRefused) {
  frameStore(1024, 768);
  ScsiFunctionStruct* r = driver();
  ASSERT_NE(r, nullptr);
  ASSERT_EQ(r->op.OpenRead(r, 0), 0);
  frameStore(720, 486);
  std::vector<uint8_t> buffer(bufferBytes());
  EXPECT_EQ(ErrorOf([&] { r->op.Read(r, 0, buffer.data()); }), 280) << "changed after the opening";
  EXPECT_EQ(ErrorOf([&] { r->op.Write(r, 0, buffer.data()); }), 280);

  OsconSimBoard(image_, 4);  // a resolution code outside the table
  EXPECT_EQ(ErrorOf([&] { r->op.OpenWrite(r, 0); }), 278);
  EXPECT_EQ(ErrorOf([&] { r->op.Write(r, 0, buffer.data()); }), 280) << "the old window is kept";
  OsconSimBoard(image_, 3);
  ASSERT_EQ(r->op.OpenRead(r, 0), 0);
  EXPECT_EQ(r->op.Read(r, 0, buffer.data()), 0) << "the next opening makes the window";
  r->op.UnInit(r);
}

}  // namespace
