// The text module's final renders and processing: the jitter tables and tile viewports, n x n
// passes (one at level 1), the accumulation buffer and the software accumulator against the
// mean of the single passes moved by the table's offsets, 32-bit pixels, a frame in quarters,
// and the processing loop's frames, messages, fields, interrupt and full frame store.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "imgproc/ip_filters.h"
#include "channels/chEdit.h"
#include "render/render.h"
#include "tests/dve/dve_render_fixture.h"
#include "tests/text/text_render_fixture.h"
#include "text/doc/txEdit.h"

namespace {

// Helpers shared by the tests below. They read the fixture's log of GL calls, build layers to
// stack, and take the editing view's picture, which serves as the reference for final renders.
// Pixel comparisons return the worst byte difference, so a test can state its tolerance as one
// number.
class TextRenderTest : public TextRenderFixture {
 protected:
  // A call logged without arguments never counts, since there is no first argument to compare. The
  // log grows only while setCallLog points at calls, so a test clears it and switches it on just
  // round the code it measures.
  size_t count(const char* name, double first) const {
    size_t n = 0;
    for (const auto& c : calls) n += c.name == name && !c.args.empty() && c.args[0] == first;
    return n;
  }
  std::vector<std::vector<double>> argsOf(const char* name) const {
    std::vector<std::vector<double>> out;
    // Unlike count(), this keeps a call without arguments, as an empty vector, so the size of the
    // result is the number of calls made.
    for (const auto& c : calls)
      if (c.name == name) out.push_back(c.args);
    return out;
  }
  // A layer of three boxes filled with fill (packed as for cpack), over the title's place.
  TxDoc* layer(uint32_t fill, float transparency) {
    // The three colours after the style are packed alpha, blue, green, red from the high byte
    // down: 0xff0000ff is opaque red. Only the first, the fill, differs between callers.
    TxDoc* doc = TxdDocMake(scope->gen->att, &scope->gen->defRuler, "Fake", 10, TxStyleFill,
                            {fill, 0xff0000ffu, 0x7f000000u});
    txtest::Type(doc, "AAA");
    TxDocPaginateAll(doc);
    // A new layer goes on top of the stack, so the order of calls to layer() is the drawing order,
    // with the latest call in front.
    TxgAddNewDoc(doc);
    // The same offset for each layer makes two of them cover each other exactly, so one pixel
    // inside a glyph samples both.
    ChSetValue(doc->xfm.translationX, -14.37f);
    ChSetValue(doc->xfm.translationY, 0.62f);
    ChSetValue(doc->transparency, transparency);
    return doc;
  }
  // The editing view's picture of the stack: the background, then the layers drawn over it,
  // through the frame area's camera.
  std::vector<uint8_t> drawn() {
    TextCameraSetup(0);
    // Drawing goes to the back buffer alone, and the picture is read back from there before
    // GraphicsScreen() is called.
    frontbuffer(FALSE);
    backbuffer(TRUE);
    TextSetTileViewport(0);
    MathMatrix m;
    TextCameraMatrix(m);
    // With all bits of the write mask set, the background replaces whatever the buffer held; a
    // narrower mask would let old pixels show through.
    wmpack(0xFFFFFFFF);
    lrectwriteBuffer(textBackFrame, 0, 24);
    pushmatrix();
    loadmatrix(m);
    TxgDrawLayers(1);
    popmatrix();
    std::vector<uint8_t> out(size_t(FramePageSize), 0);
    readsource(SRC_AUTO);
    lrectreadBuffer(out.data(), 0, 24);
    GraphicsScreen();
    // The buffer has the size of a page, but the 24-bit pixels fill only FrameByteSize of it. The
    // rest is cut off so that comparisons cover pixels alone.
    out.resize(size_t(FrameByteSize));
    return out;
  }
  static int worst(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
    int w = 0;
    // Only the length common to both pictures is compared, so a size mismatch goes unnoticed here.
    // The casts to int keep the difference signed before abs.
    for (size_t k = 0; k < a.size() && k < b.size(); ++k) w = std::max(w, std::abs(int(a[k]) - int(b[k])));
    return w;
  }
  static int worstAt(const uint8_t* a, const uint8_t* b) {
    int w = 0;
    for (int c = 0; c < 3; ++c) w = std::max(w, std::abs(int(a[c]) - int(b[c])));
    return w;
  }
};

TEST_F(TextRenderTest, JitterTablesAndTileViewportsHold) {
  for (int32_t n = 1; n <= 4; ++n)
    for (int32_t i = 0; i < n * n; ++i) {
      // Offsets are centred on zero and two units apart, running left to right and then top to
      // bottom. For n = 2 they are (-1, 1), (1, 1), (-1, -1), (1, -1); for n = 1 the single offset
      // is (0, 0), so one pass is not shifted.
      EXPECT_EQ(SubPixelJitter[n - 1][i][0], float(2 * (i % n) - (n - 1))) << n << " " << i;
      EXPECT_EQ(SubPixelJitter[n - 1][i][1], float((n - 1) - 2 * (i / n))) << n << " " << i;
    }
  const int32_t X = FrameBufferX, XX = FrameBufferXX, Y = FrameBufferY, YY = FrameBufferYY;
  const int32_t w = FrameWidth, h = FrameHeight;
  // Tiles 3 to 6 are the quarters of an enlarged picture: 4 starts half a frame further left than
  // 3, 5 half a frame lower, and 6 does both. Tile 1 must issue no viewport call at all, which the
  // empty vector stands for.
  struct {
    int32_t tile;
    std::vector<double> viewport;  // empty: left as it was
  } cases[] = {
      {0, {double(X), double(XX), double(Y), double(YY)}},
      {1, {}},
      {2, {double(X), double(XX), double(Y), double(YY)}},
      {3, {double(X), double(X + w - 1), double(Y), double(Y + h - 1)}},
      {4, {double(X - w / 2), double(XX), double(Y), double(Y + h - 1)}},
      {5, {double(X), double(X + w - 1), double(Y - h / 2), double(YY)}},
      {6, {double(X - w / 2), double(XX), double(Y - h / 2), double(YY)}},
  };
  for (const auto& c : cases) {
    calls.clear();
    irisgl::setCallLog(&calls);
    TextSetTileViewport(c.tile);
    irisgl::setCallLog(nullptr);
    const auto set = argsOf("viewport");
    if (c.viewport.empty()) {
      EXPECT_TRUE(set.empty()) << c.tile;
    } else {
      // Stops the test if the call is absent, because set[0] on the next line would then read past
      // the end.
      ASSERT_EQ(set.size(), 1u) << c.tile;
      EXPECT_EQ(set[0], c.viewport) << c.tile;
    }
  }
}

TEST_F(TextRenderTest, EachLevelTakesNSquaredPassesAndLevelOneRendersOne) {
  title();
  for (int32_t acbuf : {1, 0})
    for (int32_t n = 1; n <= 4; ++n) {
      SCOPED_TRACE(std::to_string(acbuf) + " level " + std::to_string(n));
      GraphicsAcbuf = acbuf;
      textAALevel.Value = n;
      // Both logs are emptied for each combination, otherwise the counts would add up over the
      // eight renders.
      txtest::DrawLog().clear();
      calls.clear();
      irisgl::setCallLog(&calls);
      render();
      irisgl::setCallLog(nullptr);
      // Three boxes a pass.
      EXPECT_EQ(renders(), size_t(3 * n * n));
      // With the accumulation buffer, level 3 adds nine passes and returns the sum once. The
      // software path must not touch that buffer, hence zero for both counts.
      EXPECT_EQ(count("acbuf", AC_ACCUMULATE), acbuf ? size_t(n * n) : 0u);
      EXPECT_EQ(count("acbuf", AC_RETURN), acbuf ? 1u : 0u);
    }
  // A level outside 1 to 4 renders as the nearest one.
  textAALevel.Value = 9;
  txtest::DrawLog().clear();
  render();
  // 3 boxes times 4 * 4 passes is 48. The loop above ended with GraphicsAcbuf at 0, so this checks
  // the limit on the software path.
  EXPECT_EQ(renders(), 3u * 16u);
}

TEST_F(TextRenderTest, BothAccumulatorsAgreeWithTheMeanOfTheShiftedSinglePasses) {
  title();
  textAALevel.Value = 4;
  GraphicsAcbuf = 1;
  const std::vector<uint8_t> hardware = render();
  GraphicsAcbuf = 0;
  const std::vector<uint8_t> software = render();
  // The mean of the sixteen single passes, each moved by its offset of the level-4 table.
  std::vector<double> mean(size_t(FrameByteSize), 0.0);
  textAALevel.Value = 1;
  // Level 1 takes its one offset from the first table, so overwriting that entry moves a single
  // pass wherever the test wants it. The table is global and must be put back, or later tests
  // would render shifted.
  const float kept[2] = {SubPixelJitter[0][0][0], SubPixelJitter[0][0][1]};
  for (int32_t i = 0; i < 16; ++i) {
    SubPixelJitter[0][0][0] = SubPixelJitter[3][i][0];
    SubPixelJitter[0][0][1] = SubPixelJitter[3][i][1];
    const std::vector<uint8_t> pass = render();
    // Summed in double without rounding, so the reference has no error of its own beyond the 8-bit
    // rounding of the passes.
    for (size_t k = 0; k < mean.size(); ++k) mean[k] += pass[k] / 16.0;
  }
  SubPixelJitter[0][0][0] = kept[0], SubPixelJitter[0][0][1] = kept[1];
  int hardSoft = 0;
  double hardMean = 0, softMean = 0;
  size_t partial = 0, white = 0;
  for (size_t k = 0; k < mean.size(); ++k) {
    hardSoft = std::max(hardSoft, std::abs(int(hardware[k]) - int(software[k])));
    hardMean = std::max(hardMean, std::fabs(hardware[k] - mean[k]));
    softMean = std::max(softMean, std::fabs(software[k] - mean[k]));
    // Counts bytes clearly between the background and white. Without this check, a render with
    // hard edges, or with no title at all, could still agree with an equally wrong mean.
    partial += mean[k] > Grey + 8 && mean[k] < 247;
    white += hardware[k] == 255;
  }
  // Two follows from the limits below: if each accumulator is within 1 of the mean, they lie at
  // most 2 apart.
  EXPECT_LE(hardSoft, 2);
  EXPECT_LE(hardMean, 1.0);
  EXPECT_LE(softMean, 1.0);
  EXPECT_GT(partial, 100u) << "the title's edges are softened";
  EXPECT_GT(white, 30u) << "its insides stay white";
  EXPECT_EQ(hardware[0], Grey) << "the background is kept round it";
}

TEST_F(TextRenderTest, OverlappingLayersRenderInTheEditingViewsOrder) {
  constexpr uint32_t White = 0xffffffffu, Red = 0xff0000ffu;
  for (float transparency : {100.0f, 50.0f}) {
    TxDoc* bottom = layer(White, transparency);
    TxDoc* top = layer(Red, transparency);
    std::vector<uint8_t> before;
    for (int32_t swapped : {0, 1}) {
      // Swapped, white is on top.
      if (swapped) TxgDocPopToFront(bottom);
      ASSERT_EQ(textGen->top, swapped ? bottom : top);
      textAALevel.Value = 1;
      const std::vector<uint8_t> view = drawn();
      const uint8_t* want = at24(view.data(), 32, Row);
      if (transparency == 100) {
        // Opaque, the top layer's colour (B, G, R).
        const uint8_t front[3] = {uint8_t(swapped ? 255 : 0), uint8_t(swapped ? 255 : 0), 255};
        ASSERT_EQ(worstAt(want, front), 0) << swapped;
      }
      if (swapped) {
        // At 50 percent the blue byte over a grey g is 63.75 + g/4 with red on top and 127.5 + g/4
        // with white on top. The gap of about 64 is the same for any grey and well above 30.
        EXPECT_GT(worstAt(want, before.data()), 30) << "the order shows";
      }
      // Kept only after the comparison above, which needs the colour of the previous order.
      before.assign(want, want + 3);
      for (int32_t acbuf : {1, 0})
        for (int32_t level : {1, 4}) {
          SCOPED_TRACE(std::to_string(transparency) + (swapped ? " swapped" : "") + " acbuf " +
                       std::to_string(acbuf) + " level " + std::to_string(level));
          GraphicsAcbuf = acbuf;
          textAALevel.Value = level;
          const std::vector<uint8_t> rendered = render();
          // Inside the overlap the samples agree, so every level shows the editing view's colour.
          EXPECT_LE(worstAt(at24(rendered.data(), 32, Row), want), 1);
          // Whole frames are compared at level 1 only, since level 4 softens the glyph edges that
          // the editing view draws hard.
          if (level == 1) {
            EXPECT_LE(worst(rendered, view), 1) << "the whole frame as the view shows it";
          }
        }
    }
    // Both layers go before the next transparency, so the stack never holds more than the two
    // under test.
    TxgDocDelete(top);
    TxgDocDelete(bottom);
  }
}

TEST_F(TextRenderTest, PartlyTransparentTextLetsTheBackgroundThroughByItsCoverage) {
  TxDoc* doc = layer(0xffffffffu, 100);
  for (float t : {100.0f, 50.0f, 25.0f}) {
    ChSetValue(doc->transparency, t);
    for (int32_t level : {1, 4}) {
      SCOPED_TRACE(std::to_string(t) + " level " + std::to_string(level));
      textAALevel.Value = level;
      GraphicsAcbuf = 1;
      const std::vector<uint8_t> hardware = render();
      GraphicsAcbuf = 0;
      const std::vector<uint8_t> software = render();
      EXPECT_LE(worst(hardware, software), 1);
      // The accumulators are compared at both levels, but the exact mix and the editing view are
      // checked only for a single unsoftened pass.
      if (level > 1) continue;
      // A glyph's middle: the white at t percent over the grey.
      const double mix = t / 100 * 255 + (1 - t / 100) * Grey;
      EXPECT_NEAR(at24(hardware.data(), 32, Row)[1], mix, 1.0);
      EXPECT_NEAR(at24(software.data(), 32, Row)[1], mix, 1.0);
      EXPECT_LE(worst(hardware, drawn()), 1) << "as the editing view shows it";
    }
  }
}

TEST_F(TextRenderTest, WithoutTwentyFourBitReadsTheSamePictureComesInThirtyTwoBitPixels) {
  title();
  textAALevel.Value = 2;
  for (int32_t acbuf : {1, 0}) {
    SCOPED_TRACE(acbuf);
    GraphicsAcbuf = acbuf;
    GraphicsRead24 = 1;
    // Filled again for each accumulator, because the previous round left the background in 32-bit
    // pixels.
    std::fill(back.begin(), back.begin() + FrameByteSize, uint8_t(Grey));
    const std::vector<uint8_t> packed = render();
    // The background as the module holds it without 24-bit reads: alpha, blue, green, red.
    GraphicsRead24 = 0;
    for (int32_t i = 0; i < FramePixelSize; ++i) {
      uint8_t* p = back.data() + size_t(i) * 4;
      p[0] = 0xFF, p[1] = p[2] = p[3] = Grey;
    }
    std::vector<uint8_t> wide(size_t(FramePageSize), 0), narrowed(size_t(FramePageSize), 0);
    TextRenderFrame(wide.data());
    IP_PixSizeChange_Buffer(wide.data(), narrowed.data(), 32, 24);
    // Vector equality compares lengths too, so the unused tail of the page has to go first.
    narrowed.resize(size_t(FrameByteSize));
    EXPECT_TRUE(narrowed == packed);
  }
}

TEST_F(TextRenderTest, AFrameShownInQuartersRendersAsTheWholeFrame) {
  title();
  textAALevel.Value = 2;
  for (int32_t acbuf : {1, 0}) {
    SCOPED_TRACE(acbuf);
    GraphicsAcbuf = acbuf;
    const std::vector<uint8_t> whole = render();
    std::vector<uint8_t> quartered;
    {
      // The quartered display lasts as long as this object, so the render must happen inside the
      // braces, while its result is declared outside them.
      QuarterScreen quarters;
      txtest::DrawLog().clear();
      quartered = render();
      EXPECT_EQ(renders(), size_t(3 * 4 * 4)) << "four passes in each quarter";
    }
    int worst = 0;
    for (size_t k = 0; k < whole.size(); ++k) worst = std::max(worst, std::abs(int(whole[k]) - int(quartered[k])));
    EXPECT_LE(worst, 1);
  }
}

TEST_F(TextRenderTest, ProcessingFramesFiveToTenWritesSixFramesCountingThem) {
  title();
  ChannelStruct* x = textGen->top->xfm.translationX;
  ChSetValue(x, -20);
  ChKey(x, 5, 1);
  ChSetValue(x, 0);
  ChKey(x, 10, 1);
  textFrame.Value = 5;
  std::vector<std::string> messages;
  std::vector<std::vector<uint8_t>> recorded;
  // RecordFrame takes a lambda without captures, which can reach a static but not the test's
  // locals. The static function object bridges the two.
  static std::function<void(void*)> onRecord;
  onRecord = [&](void* buffer) {
    messages.emplace_back(MessageBuffer);
    const auto* b = static_cast<const uint8_t*>(buffer);
    recorded.emplace_back(b, b + FrameByteSize);
  };
  DdrProcessWatch.RecordFrame = [](void* buffer, int32_t f) {
    // The recorder receives frame numbers counted from 0, so frames 5 to 10 arrive as 4 to 9.
    ddr.push_back({'R', f});
    onRecord(buffer);
  };
  TextProcess();
  // The static outlives this test and holds references to its locals, so it is emptied before they
  // go.
  onRecord = nullptr;
  ASSERT_NE(DestinationClipPtr, nullptr);
  EXPECT_EQ(DestinationClipPtr->Frames, 6);
  EXPECT_EQ(ddr, (std::vector<Ddr>{{'B', 0}, {'R', 4}, {'R', 5}, {'R', 6}, {'R', 7}, {'R', 8}, {'R', 9}, {'E', 6}}));
  ASSERT_EQ(messages.size(), 6u);
  for (size_t i = 0; i < 6; ++i) {
    // rfind with position 0 tests for a prefix. The text is copied while frame i is being
    // recorded, when i frames are done.
    EXPECT_EQ(messages[i].rfind("TEXT : 6 frames, " + std::to_string(i) + " done", 0), 0u) << messages[i];
    // The stored frame is the one rendered, the title where its channel has it.
    std::vector<uint8_t> stored(size_t(FramePageSize), 0);
    ::ReadFrame(DestinationClipPtr->Frame[i].No, stored.data());
    stored.resize(size_t(FrameByteSize));
    EXPECT_TRUE(stored == recorded[i]) << i;
    // The move is measured from the first frame, so the title's own position drops out. The edge
    // is a whole pixel, hence the tolerance of 1.
    const double moved = ChGetInterpolatedValue(x, float(5 + i)) - ChGetInterpolatedValue(x, 5);
    EXPECT_NEAR(edge(recorded[i].data(), Row) - edge(recorded[0].data(), Row), moved, 1.0) << i;
  }
  // Each line is shown before its frame; the box ends on all six done.
  EXPECT_EQ(std::string(MessageBuffer).rfind("TEXT : 6 frames, 6 done", 0), 0u) << MessageBuffer;
  EXPECT_EQ(textFrame.Value, 10);
  EXPECT_EQ(textResultShown, 0);
}

TEST_F(TextRenderTest, FieldsInterlaceThePageAtTheFrameAndHalfAFrameLater) {
  title();
  ChannelStruct* x = textGen->top->xfm.translationX;
  ChSetValue(x, -20);
  ChKey(x, 1, 1);
  ChSetValue(x, 0);
  ChKey(x, 3, 1);
  textFrame.Value = 2, textFrames.Value = 2;
  textFieldMode = 1;
  std::vector<uint8_t> recorded;
  static std::vector<uint8_t>* into;
  // The recording lambda captures nothing and reaches the local buffer through this static
  // pointer, which must be set before the run.
  into = &recorded;
  DdrProcessWatch.RecordFrame = [](void* buffer, int32_t) {
    const auto* b = static_cast<const uint8_t*>(buffer);
    into->assign(b, b + FrameByteSize);
  };
  TextProcess();
  ASSERT_EQ(recorded.size(), size_t(FrameByteSize));
  // The rows of one field show the title at frame 2, the others half a frame later.
  const int32_t first = IP_Field_Parity(1) ? 1 : 0;
  int32_t rows[2] = {0, 0};
  int32_t at[2] = {-1, -1};
  for (int32_t y = 0; y < FrameHeight; ++y) {
    const int32_t e = edge(recorded.data(), y);
    if (e < 0) continue;
    // Index 0 is the field at the frame, 1 the one half a frame later. If first is 1, odd rows
    // belong to index 0 and even rows to index 1.
    const int later = (y & 1) != first ? 1 : 0;
    // The first edge found in a field becomes its reference, and the other rows of that field must
    // match it exactly. Rows the title does not touch were skipped above.
    if (at[later] < 0) at[later] = e;
    EXPECT_EQ(e, at[later]) << "row " << y;
    ++rows[later];
  }
  EXPECT_GT(rows[0], 2);
  EXPECT_GT(rows[1], 2);
  const double later = ChGetInterpolatedValue(x, 2.5f) - ChGetInterpolatedValue(x, 2);
  // Guards the check that follows: were the two positions closer than the tolerance, a page with
  // two identical fields would pass. A straight line between the keys would give 5.
  EXPECT_GT(later, 3);
  EXPECT_NEAR(at[1] - at[0], later, 1.0) << "the second field is the page at 2.5";
}

TEST_F(TextRenderTest, AnInterruptKeepsTheFramesWrittenAndRaisesError5) {
  title();
  textFrame.Value = 1, textFrames.Value = 10;
  // The interrupt comes once two frames are written, so the clip closes with frames 1 and 2 and
  // the current frame stays at 2 rather than 10.
  InterruptPen::interrupts = [] { return written.size() == 2; };
  EXPECT_EQ(errorOf([] { TextProcess(); }), 5);
  ASSERT_NE(DestinationClipPtr, nullptr);
  EXPECT_EQ(DestinationClipPtr->Frames, 2);
  EXPECT_EQ(ddr.back(), (Ddr{'E', 2}));
  EXPECT_EQ(textResultShown, 0);
  EXPECT_EQ(textFrame.Value, 2);
}

TEST_F(TextRenderTest, AfterARunThePageIsLeftAtTheCurrentFrame) {
  TxDoc* doc = title();
  ChannelStruct* x = doc->xfm.translationX;
  ChSetValue(x, -20);
  ChKey(x, 1, 1);
  ChSetValue(x, 0);
  ChKey(x, 9, 1);
  enum Ending { Complete, Interrupted, StoreFull };
  for (int32_t fields : {0, 1})
    for (Ending ending : {Complete, Interrupted, StoreFull}) {
      SCOPED_TRACE("fields " + std::to_string(fields) + " ending " + std::to_string(ending));
      textFrame.Value = 4, textFrames.Value = 6;
      textFieldMode = fields;
      // The interrupt tests for exactly two written frames, so a count left by the previous ending
      // would trigger it at the wrong time or not at all.
      written.clear();
      InterruptPen::interrupts = [ending] { return ending == Interrupted && written.size() == 2; };
      // The store fills after one frame.
      static int32_t left;
      // With left at 1 the first request gets a frame and the second gets -1; the large value
      // never runs out here.
      left = ending == StoreFull ? 1 : 1 << 30;
      ModelNeighbours.allocFreeFrame = [] { return left-- > 0 ? ::allocFreeFrame() : -1; };
      const int32_t error = errorOf([] { TextProcess(); });
      EXPECT_EQ(error, ending == Complete ? 0 : ending == Interrupted ? 5 : 113);
      // A complete run covers 4, 5 and 6. The interrupt comes after 4 and 5 are written, and the
      // full store fails when 5 asks for its frame, so both of these end at 5.
      EXPECT_EQ(textFrame.Value, ending == Complete ? 6 : 5);
      EXPECT_EQ(CeGetCurrentFrame(textChannelEditor), float(textFrame.Value));
      // With fields on, the second field is rendered half a frame on, so the channels must be
      // brought back to the whole frame.
      EXPECT_FLOAT_EQ(ChGetCurrentValue(x), ChGetInterpolatedValue(x, float(textFrame.Value)));
    }
  // The hooks are put back before keying, as both refer to state set up for the loop.
  InterruptPen::interrupts = nullptr;
  ModelNeighbours.allocFreeFrame = [] { return ::allocFreeFrame(); };
  // "Set key" then keys at the frame.
  ChSetSelected(x, 1);
  TextSetKey();
  ASSERT_EQ(ChGetSize(x), 3);
  // The loop's last ending left frame 5 current, so the new key falls between those at 1 and 9 and
  // takes index 1.
  EXPECT_EQ(ChKeyGetFrame(ChGetKeyFromIndex(x, 1)), 5.0f);
}

TEST_F(TextRenderTest, AFullPartitionStopsWithTheErrorAndWritesNoFrameMinusOne) {
  title();
  textFrame.Value = 1, textFrames.Value = 10;
  static int32_t taken;
  taken = 0;
  // Requests 1 to 3 get real frames and the fourth gets -1. That value must end the run and not be
  // used as a frame number to write to.
  ModelNeighbours.allocFreeFrame = [] { return ++taken > 3 ? -1 : ::allocFreeFrame(); };
  EXPECT_EQ(errorOf([] { TextProcess(); }), 113);
  ASSERT_NE(DestinationClipPtr, nullptr);
  EXPECT_EQ(DestinationClipPtr->Frames, 3);
  EXPECT_EQ(written.size(), 3u);
  EXPECT_TRUE(std::none_of(written.begin(), written.end(), [](int32_t f) { return f < 0; }));
  EXPECT_EQ(textResultShown, 0);
}

TEST_F(TextRenderTest, ThePreviewRendersTheFrameOnlyWhileTheResultIsShown) {
  title();
  textAALevel.Value = 2;
  textShowResult = 1;
  TextPreview();
  const std::vector<uint8_t> shown(result.begin(), result.begin() + FrameByteSize);
  EXPECT_EQ(shown, render()) << "the preview is the frame's render";
  // Picked again, the toggle is off: nothing is rendered, and the view goes back to editing.
  txtest::DrawLog().clear();
  textShowResult = 0;
  // The 7s are a marker: if the preview rendered with the toggle off, the first byte would be
  // overwritten.
  std::fill(result.begin(), result.end(), uint8_t(7));
  TextPreview();
  EXPECT_EQ(result[0], 7);
  EXPECT_EQ(renders(), 0u);
}

}  // namespace
