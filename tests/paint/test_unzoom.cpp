// Canvas read-back: the box-filter and point-sampling kernels over the processors, and the
// screen canvas read back into a frame at every zoom.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#ifdef ZELKO_OPENCV
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#endif

#include "base/message.h"
#include "imgproc/mp.h"
#include "paint/unzoom.h"
#include "shell/menu_draw.h"
#include "tests/paint/canvas_screen.h"

namespace {

using canvas_test::CanvasScreen;
using canvas_test::Keep;
using canvas_test::randomPixels;

// The pool of `workers` workers for the length of a test.
class Workers {
 public:
  explicit Workers(int32_t workers) {
    MpProcessors = workers;
    testing::internal::CaptureStdout();
    MpInit();
    testing::internal::GetCapturedStdout();
  }
  ~Workers() {
    MpUnInit();
    MpProcessors = 0;
  }
  Workers(const Workers&) = delete;
  Workers& operator=(const Workers&) = delete;
};

TEST(AverageOnePixel, MeanOfEachChannelTruncatedAndAlphaKept) {
  // A 2 x 2 block, rows 2 pixels apart: red 10, 20, 30, 41 (sum 101).
  uint8_t block[16];
  const uint8_t reds[4] = {10, 20, 30, 41}, greens[4] = {0, 1, 2, 2}, blues[4] = {255, 255, 255, 254};
  for (int i = 0; i < 4; ++i) px::store32(block + 4 * i, px::pack(reds[i], greens[i], blues[i], 9));
  uint8_t out[4];
  px::store32(out, px::pack(1, 1, 1, 77));
  p_averageOnePixel(block, 2, out, 2, 4);
  EXPECT_EQ(px::load32(out), px::pack(25, 1, 254, 77));
}

// The mean of the n x n block of each window pixel, computed plainly.
std::vector<uint8_t> boxAverage(const std::vector<uint8_t>& src, int srcWidth,
                                const std::vector<uint8_t>& dst, int dstWidth, const Rect& win,
                                int n, bool sample) {
  std::vector<uint8_t> out = dst;
  for (int r = 0; r <= win.y1 - win.y0; ++r)
    for (int c = 0; c <= win.x1 - win.x0; ++c) {
      uint8_t* d = &out[(size_t(win.y0 + r) * dstWidth + size_t(win.x0 + c)) * 4];
      for (int ch = 1; ch < 4; ++ch) {
        unsigned sum = 0;
        for (int i = 0; i < n; ++i)
          for (int j = 0; j < n; ++j)
            sum += src[(size_t(r * n + i) * srcWidth + size_t(c * n + j)) * 4 + ch];
        d[ch] = uint8_t(sample ? src[(size_t(r * n) * srcWidth + size_t(c * n)) * 4 + ch]
                               : sum / unsigned(n * n));
      }
    }
  return out;
}

// Over a film frame, windows whose widths leave remainders against every split; a band of
// destination pixels round the window must come out untouched, the alpha bytes likewise.
TEST(UnzoomWindow, EqualsTheBoxAverageForEveryFactorAndWorkerCount) {
  constexpr int FW = 2048, FH = 1556;
  const std::vector<uint8_t> frame = randomPixels(size_t(FW) * FH, 7);
  struct Case {
    int n, x0, y0, w, h;
  };
  const Case cases[] = {{2, 1500, 3, 301, 97}, {3, 11, 1400, 203, 71}, {5, 1, 2, 131, 43},
                        {7, 1900, 1500, 97, 31}};
  for (const Case& k : cases) {
    SCOPED_TRACE("n " + std::to_string(k.n));
    const int sw = k.n * k.w, sh = k.n * k.h;
    const std::vector<uint8_t> src = randomPixels(size_t(sw) * sh, uint32_t(k.n));
    Rect win;
    setRect(&win, k.x0, k.y0, k.x0 + k.w - 1, k.y0 + k.h - 1);
    const std::vector<uint8_t> mean = boxAverage(src, sw, frame, FW, win, k.n, false);
    const std::vector<uint8_t> first = boxAverage(src, sw, frame, FW, win, k.n, true);
    for (int32_t workers : {1, 2, 3, 5, 8}) {
      SCOPED_TRACE("workers " + std::to_string(workers));
      Workers pool(workers);
      std::vector<uint8_t> dst = frame;
      FrameBufferRect s, d;
      setFrameBuffer(&s, const_cast<uint8_t*>(src.data()), 0, 0, sw - 1, sh - 1);
      setFrameBuffer(&d, dst.data(), 0, 0, FW - 1, FH - 1);
      p_unzoomWindow(&s, &d, &win, k.n);
      EXPECT_TRUE(dst == mean);
      dst = frame;
      p_sampleWindow(&s, &d, &win, k.n);
      EXPECT_TRUE(dst == first);
    }
  }
}

TEST(UnzoomWindow, LayoutsTheKernelCannotReadAreRefused) {
  std::vector<uint8_t> src = randomPixels(64 * 64, 1);
  const std::vector<uint8_t> frame = randomPixels(32 * 32, 2);
  struct Case {
    const char* what;
    int srcWidth, srcHeight, n;
    Rect win;
  };
  const Case cases[] = {
      {"source not n times as wide", 63, 64, 2, {0, 0, 31, 31}},
      {"source too low", 64, 63, 2, {0, 0, 31, 31}},
      {"window outside the destination", 64, 64, 2, {1, 0, 32, 31}},
      {"factor below 2", 32, 32, 1, {0, 0, 31, 31}},
      {"empty window", 64, 64, 2, {5, 5, 4, 4}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    std::vector<uint8_t> dst = frame;
    FrameBufferRect s, d;
    setFrameBuffer(&s, src.data(), 0, 0, k.srcWidth - 1, k.srcHeight - 1);
    setFrameBuffer(&d, dst.data(), 0, 0, 31, 31);
    p_unzoomWindow(&s, &d, &k.win, k.n);
    p_sampleWindow(&s, &d, &k.win, k.n);
    EXPECT_TRUE(dst == frame);
  }
}

// ---------------------------------------------------------------------------------------------
// Read-back of the screen canvas.

class ReadBack : public CanvasScreen {
 protected:
  void SetUp() override {
    CanvasScreen::SetUp();
    static bool read = false;
    if (!read) MessageRead((std::string(ZELKO_SOURCE_DIR) + "/home/bin/res/message.res").c_str());
    read = true;
  }
  Keep<int32_t> kmp{MpProcessors};
};

// A frame shown and read back at a magnification comes back whole: each block of a
// magnified view holds one frame pixel.
TEST_F(ReadBack, DisplayThenReadGivesTheFrameBackWhenMagnified) {
  for (int32_t z : {1, 2, 3, 4}) {
    SCOPED_TRACE("zoom " + std::to_string(z));
    setZoom(z);
    const std::vector<uint8_t> frame = randomPixels(40 * 30, uint32_t(z));
    PaintDisplayBuffer(frame.data(), TileCurrent, 32, 0, 1);
    std::vector<uint8_t> back = randomPixels(40 * 30, 99);
    PaintReadBuffer(back.data(), TileCurrent, 32, SRC_FRONT, 0, 1);
    for (size_t i = 0; i < back.size(); i += 4) {
      if (z != 1) back[i] = frame[i];  // the zoom path keeps the buffer's own alpha
      ASSERT_EQ(px::load32(&back[i]), px::load32(&frame[i])) << "pixel " << i / 4;
    }
  }
}

// A reduced view: each screen pixel fills its k x k block of colour; the columns past
// FrameWidth / k * k and the rows past FrameHeight / k * k stay as they were, as every alpha
// byte does.
TEST_F(ReadBack, ReducedViewFillsEachBlockWithTheShownPixel) {
  for (int32_t z : {0, -1, -2}) {
    const int k = 2 - z;
    SCOPED_TRACE("zoom " + std::to_string(z));
    setZoom(z);
    const std::vector<uint8_t> frame = randomPixels(40 * 30, uint32_t(k));
    PaintDisplayBuffer(frame.data(), TileCurrent, 32, 0, 1);
    const std::vector<uint32_t> shown = imageArea();
    ASSERT_EQ(PaintImageBufferWidth, 40 / k);
    const std::vector<uint8_t> before = randomPixels(40 * 30, 50);
    std::vector<uint8_t> back = before;
    PaintReadBuffer(back.data(), TileCurrent, 32, SRC_FRONT, 0, 1);
    for (int r = 0; r < 30; ++r)
      for (int c = 0; c < 40; ++c) {
        const uint8_t* b = &back[(size_t(r) * 40 + size_t(c)) * 4];
        const uint8_t* o = &before[(size_t(r) * 40 + size_t(c)) * 4];
        uint32_t want = px::load32(o);
        if (r < 30 / k * k && c < 40 / k * k)
          want = (shown[size_t(r / k) * PaintImageBufferWidth + size_t(c / k)] & 0x00FFFFFF) |
                 (want & 0xFF000000);
        ASSERT_EQ(px::load32(b), want) << "row " << r << " column " << c;
      }
  }
}

// A view panned past the frame's end (the pan is not clamped here) averages back only the
// frame columns and rows it shows; nothing beyond the frame is written.
TEST_F(ReadBack, ViewPannedPastTheFrameReadsBackOnlyTheFrame) {
  setZoom(8);  // 20 x 15 frame pixels visible of 40 x 30
  TilePanX = 32;
  TilePanY = 20;
  const std::vector<uint8_t> random = randomPixels(size_t(SW) * SH, 13);
  lrectwrite(0, 0, SW - 1, SH - 1, reinterpret_cast<const uint32_t*>(random.data()));
  const std::vector<uint32_t> s = screen(0, 0, SW - 1, SH - 1);
  const std::vector<uint8_t> before = randomPixels(40 * 30 + 8, 14);  // 8 pixels of guard
  std::vector<uint8_t> back = before;
  PaintReadBuffer(back.data(), TileCurrent, 32, SRC_FRONT, 0, 1);
  for (int r = 0; r < 30; ++r)
    for (int c = 0; c < 40; ++c) {
      const size_t i = (size_t(r) * 40 + size_t(c)) * 4;
      if (r < 20 || c < 32) {
        ASSERT_EQ(px::load32(&back[i]), px::load32(&before[i])) << "row " << r << " column " << c;
        continue;
      }
      const int vr = r - 20, vc = c - 32;
      unsigned sum = 0;
      for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) sum += px::red(s[size_t(vr * 8 + y) * SW + size_t(vc * 8 + x)]);
      ASSERT_EQ(px::red(px::load32(&back[i])), sum / 64) << "row " << r << " column " << c;
    }
  EXPECT_TRUE(std::equal(back.end() - 32, back.end(), before.end() - 32));
}

// Only 32-bit buffers are read in the zoom path; the direct path reads 24 bits too.
TEST_F(ReadBack, TwentyFourBitsInTheZoomPathChangeNothing) {
  for (int32_t z : {-1, 0, 1, 3}) {
    SCOPED_TRACE("zoom " + std::to_string(z));
    setZoom(z);
    const std::vector<uint8_t> before = randomPixels(40 * 30, 3);
    std::vector<uint8_t> back = before;
    PaintReadBuffer(back.data(), TileCurrent, 24, SRC_FRONT, 0, 1);
    EXPECT_TRUE(back == before);
  }
}

// The averaged read-back of a random magnified screen against the area resampling of the
// whole visible window, computed plainly with rounding: within 1 everywhere.
TEST_F(ReadBack, MagnifiedScreenAveragesBackWithinOneOfAreaResampling) {
  setZoom(4);
  ASSERT_EQ(PaintImageBufferWidth, SW);
  const std::vector<uint8_t> random = randomPixels(size_t(SW) * SH, 11);
  lrectwrite(0, 0, SW - 1, SH - 1, reinterpret_cast<const uint32_t*>(random.data()));
  std::vector<uint8_t> back(40 * 30 * 4, 0);
  PaintReadBuffer(back.data(), TileCurrent, 32, SRC_FRONT, 0, 1);
  const std::vector<uint32_t> s = screen(0, 0, SW - 1, SH - 1);
  for (int r = 0; r < 30; ++r)
    for (int c = 0; c < 40; ++c) {
      const uint32_t got = px::load32(&back[(size_t(r) * 40 + size_t(c)) * 4]);
      for (int shift : {0, 8, 16}) {
        unsigned sum = 0;
        for (int i = 0; i < 4; ++i)
          for (int j = 0; j < 4; ++j) sum += (s[size_t(r * 4 + i) * SW + size_t(c * 4 + j)] >> shift) & 0xFF;
        const int area = int((sum + 8) / 16), mine = int((got >> shift) & 0xFF);
        ASSERT_LE(std::abs(area - mine), 1) << "row " << r << " column " << c;
      }
    }
}

// The read-back shows its message in the window the caller draws in: the caller's planes,
// write mask and screen mask are the same afterwards, at every zoom and on every page, and the
// frame comes back as it does with no message drawn.
TEST_F(ReadBack, ReadBackLeavesTheCallersPlanesAndMasksAlone) {
  Keep<int32_t> kinit{GraphicsInitFlag};
  Keep<void (*)(const char*)> kbox{MessageDrawBox};
  Keep<int16_t> kmx{MessageX}, kmy{MessageY}, kmw{MessageWidth}, kmh{MessageHeight};
  GraphicsInitFlag = 1;
  // The box along the top of the screen, clear of the image area at every zoom used here.
  MessageX = 0, MessageY = 106, MessageWidth = SW, MessageHeight = 14;
  struct Caller {
    const char* what;
    void (*planes)();
    uint32_t mask;
    bool picture;  // screen mask on the picture, else a small box inside it
  } callers[] = {{"z-buffer plane, alpha planes, picture", p_zbufferActive, 0xFF000000u, true},
                 {"back plane, colour planes, small box", p_backbufferActive, 0x00FFFFFFu, false}};
  struct State {
    int32_t buffer;
    uint32_t mask;
    std::vector<Screencoord> screenMask;  // left, right, bottom, top
  };
  auto now = [] {
    State s{getbuffer(), uint32_t(getwritemask()), std::vector<Screencoord>(4)};
    getscrmask(&s.screenMask[0], &s.screenMask[1], &s.screenMask[2], &s.screenMask[3]);
    return s;
  };
  for (int32_t menu : {0, 1})
    for (int32_t zoom : {-1, 0, 1, 2, 3})
      for (const Caller& c : callers) {
        SCOPED_TRACE(testing::Message() << "page " << menu << ", zoom " << zoom << ", " << c.what);
        PaintMenu = menu;
        setZoom(zoom);
        frontbuffer(TRUE);
        backbuffer(FALSE);
        zdraw(FALSE);
        wmpack(0xFFFFFFFFu);
        GraphicsScreenMask();
        const std::vector<uint8_t> frame = randomPixels(40 * 30, uint32_t(zoom + 10));
        PaintDisplayBuffer(frame.data(), TileCurrent, 32, 0, 1);
        auto caller = [&] {
          c.planes();
          wmpack(c.mask);
          if (c.picture) PaintGraphicsFrameMask();
          else scrmask(70, 85, 50, 62);
        };
        caller();
        MessageDrawBox = nullptr;
        std::vector<uint8_t> want = randomPixels(40 * 30, 77);
        PaintReadBuffer(want.data(), TileCurrent, 32, SRC_FRONT, 0, 1);
        caller();
        MessageDrawBox = MenuDrawMessageBox;
        const State before = now();
        std::vector<uint8_t> got = randomPixels(40 * 30, 77);
        PaintReadBuffer(got.data(), TileCurrent, 32, SRC_FRONT, 0, 1);
        const State after = now();
        EXPECT_EQ(after.buffer, before.buffer);
        EXPECT_EQ(after.mask, before.mask);
        EXPECT_EQ(after.screenMask, before.screenMask);
        EXPECT_TRUE(got == want);
      }
}

#ifdef ZELKO_OPENCV
// The same magnified read-back against OpenCV's area resampling, which rounds: within 1.
TEST_F(ReadBack, MagnifiedReadBackAgreesWithOpenCvAreaResize) {
  for (int32_t z : {2, 4}) {
    SCOPED_TRACE("zoom " + std::to_string(z));
    setFrame(SW / z, SH / z);
    setZoom(z);
    ASSERT_EQ(PaintImageBufferWidth, SW);
    const std::vector<uint8_t> random = randomPixels(size_t(SW) * SH, uint32_t(20 + z));
    lrectwrite(0, 0, SW - 1, SH - 1, reinterpret_cast<const uint32_t*>(random.data()));
    std::vector<uint8_t> raw(size_t(SW) * SH * 4);
    readsource(SRC_FRONT);
    lrectread(0, 0, SW - 1, SH - 1, reinterpret_cast<uint32_t*>(raw.data()));
    const int fw = SW / z, fh = SH / z;
    std::vector<uint8_t> back(size_t(fw) * fh * 4, 0);
    PaintReadBuffer(back.data(), TileCurrent, 32, SRC_FRONT, 0, 1);
    const cv::Mat src(SH, SW, CV_8UC4, raw.data());
    cv::Mat dst;
    cv::resize(src, dst, cv::Size(fw, fh), 0, 0, cv::INTER_AREA);
    for (int r = 0; r < fh; ++r)
      for (int c = 0; c < fw; ++c)
        for (int ch = 1; ch < 4; ++ch)
          ASSERT_LE(std::abs(int(dst.at<cv::Vec4b>(r, c)[ch]) - int(back[(size_t(r) * fw + size_t(c)) * 4 + size_t(ch)])), 1)
              << "row " << r << " column " << c << " byte " << ch;
  }
}
#endif

}  // namespace
