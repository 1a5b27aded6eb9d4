// The delivered plug-ins, each loaded by the host from its built file and run over clips of a
// file-backed frame store: what each writes into the result clip, how the key and image
// plug-ins answer samples and toggles, and the raw state files they keep.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <tuple>
#include <vector>

#ifdef ZELKO_OPENCV
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#endif

#include "tests/brivos/brivos_fixture.h"

namespace {

TEST_F(Brivos, EachSimplePlugInWritesItsResultClip) {
  const std::vector<Picture> seven = patterns(7);
  Picture ramp(size_t(FramePageSize), 0);
  for (size_t k = 0; k < bytes(); ++k) ramp[k] = uint8_t((k / 3 % size_t(FrameWidth)) * 255 / size_t(FrameWidth - 1));
  const int32_t cache = PoolBuffers - 1 - 2;
  struct Case {
    const char* name;
    const char* plugin;
    std::vector<std::vector<Picture>> inputs;
    std::function<void()> before;  // control values set before the run
    std::function<std::vector<Picture>()> expected;
    int tolerance = 0;
  } cases[] = {
      {"invert", "brivoInvert", {seven}, nullptr,
       [&] {
         std::vector<Picture> v = seven;
         for (auto& p : v)
           for (size_t k = 0; k < bytes(); ++k) p[k] = uint8_t(255 - p[k]);
         return v;
       }},
      {"reverse writes frame n - 1 first", "brivoReverse", {seven}, nullptr,
       [&] { return std::vector<Picture>(seven.rbegin(), seven.rend()); }},
      {"composite through a ramp matte", "brivoComposite", {{pattern(1)}, {pattern(2)}, {ramp}}, nullptr,
       [&] {
         const Picture f = pattern(1), b = pattern(2);
         Picture p(size_t(FramePageSize), 0);
         for (size_t k = 0; k < bytes(); ++k)
           p[k] = uint8_t(std::lround(f[k] * (ramp[k] / 255.0) + b[k] * (1.0 - ramp[k] / 255.0)));
         return std::vector<Picture>{p};
       },
       1},
      {"average2 keeps the ends", "brivoAverage2", {seven}, nullptr,
       [&] {
         std::vector<Picture> v = seven;
         for (size_t i = 1; i + 1 < seven.size(); ++i) v[i] = average(seven[i - 1], seven[i], seven[i + 1]);
         return v;
       }},
      {"average2 on two frames", "brivoAverage2", {patterns(2)}, nullptr, [&] { return patterns(2); }},
      {"average1 shorter than its cache", "brivoAverage1", {patterns(3)}, nullptr,
       [&] {
         const std::vector<Picture> in = patterns(3);
         return std::vector<Picture>{in[0], average(in[0], in[1], in[2]), in[2]};
       }},
      {"average1 longer than its cache", "brivoAverage1", {patterns(cache + 3)}, nullptr,
       [&] {
         const std::vector<Picture> in = patterns(cache + 3);
         std::vector<Picture> v{in[0]};
         for (int32_t k = 1; k < cache - 1; ++k) v.push_back(average(in[k - 1], in[k], in[k + 1]));
         v.push_back(in[cache - 1]);  // the last cached frame passes
         for (int32_t i = cache; i < cache + 3; ++i) v.push_back(in[i]);
         return v;
       }},
      {"compress 3 on 7", "brivoCompress", {seven}, [] { symbol<BrivoIntControl>("BrivoInt6")->value = 3; },
       [&] {
         std::vector<Picture> v;
         for (int first : {0, 3}) {
           Picture p(size_t(FramePageSize), 0);
           for (size_t k = 0; k < bytes(); ++k)
             p[k] = uint8_t(float(seven[first][k] + seven[first + 1][k] + seven[first + 2][k]) / 3.0f);
           v.push_back(p);
         }
         v.push_back(seven[6]);  // the last frame offered until three are gathered
         return v;
       }},
      {"blend 100", "brivoBlend", {{pattern(1)}, {pattern(2)}},
       [] { symbol<BrivoFloatControl>("BrivoFloat0")->value = 100; }, [] { return std::vector<Picture>{pattern(1)}; }},
      {"blend 0", "brivoBlend", {{pattern(1)}, {pattern(2)}},
       [] { symbol<BrivoFloatControl>("BrivoFloat0")->value = 0; }, [] { return std::vector<Picture>{pattern(2)}; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    load(c.plugin);
    if (c.before) c.before();
    const std::vector<Picture> out = run(c.inputs);
    const std::vector<Picture> expected = c.expected();
    ASSERT_EQ(out.size(), expected.size());
    for (size_t i = 0; i < out.size(); ++i) EXPECT_LE(worst(out[i], expected[i]), c.tolerance) << "frame " << i;
    for (int16_t r = 0; r < ReelCount; ++r)
      while (Reel[r].ClipCount) ClipDelete(r, int16_t(Reel[r].ClipCount - 1));
  }
}

TEST_F(Brivos, InvertTwiceGivesTheInputBack) {
  load("brivoInvert");
  const std::vector<Picture> in = patterns(3);
  const std::vector<Picture> once = run({in});
  const std::vector<Picture> twice = run({once});
  ASSERT_EQ(twice.size(), in.size());
  for (size_t i = 0; i < in.size(); ++i) EXPECT_LE(worst(twice[i], in[i]), 0) << i;
}

// The output counter is never reset while the plug-in stays loaded: a second run finds it past
// the cache and passes the input buffer at every output.
TEST_F(Brivos, Average1PassesEveryFrameOnASecondRun) {
  load("brivoAverage1");
  const std::vector<Picture> in = patterns(4);
  ASSERT_EQ(run({in}).size(), 4u);
  const std::vector<Picture> again = run({in});
  ASSERT_EQ(again.size(), 4u);
  for (const Picture& p : again) EXPECT_LE(worst(p, in[3]), 0);  // all given at the last frame
}

TEST_F(Brivos, CompressStaysInsideTheBuffers) {
  load("brivoCompress");
  auto* frames = symbol<BrivoIntControl>("BrivoInt6");
  ClipRecord* a = clip(1, patterns(12));
  choose({a});
  BrivoInfoStruct info = callInfo();
  const auto start = [&](int32_t i) {
    info.CurrentFrame = i;
    BrivoLoadInputs(i);
    return BrivoCallProcessStart(&info);
  };
  // Lowered below the frames gathered: the next start gives the output of all of them.
  frames->value = 5;
  for (int32_t i = 0; i < 3; ++i) EXPECT_EQ(start(i), 0) << i;
  frames->value = 2;
  EXPECT_EQ(start(3), 1);
  const std::vector<Picture> in = patterns(4);
  Picture sum(size_t(FramePageSize), 0);
  for (size_t k = 0; k < bytes(); ++k)
    sum[k] = uint8_t(float(in[0][k] + in[1][k] + in[2][k] + in[3][k]) / 4.0f);
  Picture got(FrameBuffers[0], FrameBuffers[0] + FramePageSize);
  auto* out = static_cast<uint8_t*>(BrivoCallProcess(&info));
  ASSERT_EQ(out, FrameBuffers[1]);
  EXPECT_LE(worst(Picture(out, out + FramePageSize), sum), 0);
  // An interrupted run: a new run's first frame starts the count again.
  frames->value = 3;
  EXPECT_EQ(start(0), 0);
  EXPECT_EQ(start(1), 0);
  EXPECT_EQ(start(0), 0);  // a second run from its first frame
  EXPECT_EQ(start(1), 0);
  EXPECT_EQ(start(2), 1);
  BrivoCallProcess(&info);
  // More frames than the buffers hold: refused before a buffer past them is written.
  frames->value = 10;
  std::string text;
  const int32_t error = RaisedError(
      [&] {
        for (int32_t i = 0; i < 12; ++i) start(i);
      },
      &text);
  EXPECT_EQ(error, 662);
  EXPECT_NE(text.find("Num frames 10 needs 12 frame buffers"), std::string::npos) << text;
}

// A module run stopped before its output (a press at the last frame's repeat) leaves frames
// gathered; the viewer's next render, from whatever frame, averages only its own frames and
// takes as many input frames as Num frames.
TEST_F(Brivos, CompressRenderAfterAStoppedRunGathersOnlyItsOwnFrames) {
  const std::vector<Picture> in = patterns(8);
  struct Case {
    const char* name;
    std::vector<int32_t> stopped;  // input frames the stopped run had gathered
    int32_t shown;                 // input frame the viewer renders next
  } cases[] = {
      {"back to frame 0", {1, 2}, 0},
      {"back to a frame past 0", {5, 6}, 2},
      {"one frame back", {5}, 4},
      {"forward past the next frame", {1, 2}, 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    load("brivoCompress");
    symbol<BrivoIntControl>("BrivoInt6")->value = 3;
    choose({clip(1, in)}, true);
    BrivoInfoStruct info = callInfo();
    for (int32_t i : c.stopped) {
      info.CurrentFrame = i;
      BrivoLoadInputs(i);
      ASSERT_EQ(BrivoCallProcessStart(&info), 0) << "frame " << i;
    }
    BrivoFrameNumeric.Value = c.shown + 1;
    BrivoStartPending = 1;
    BrivoRenderCurrent();
    EXPECT_EQ(BrivoStartCalls, 3) << "input frames the render took";
    ASSERT_EQ(BrivoShownBuffer, FrameBuffers[1]);
    Picture expected(size_t(FramePageSize), 0);
    for (size_t k = 0; k < bytes(); ++k)
      expected[k] = uint8_t(float(in[c.shown][k] + in[c.shown + 1][k] + in[c.shown + 2][k]) / 3.0f);
    const auto* shown = static_cast<const uint8_t*>(BrivoShownBuffer);
    EXPECT_LE(worst(Picture(shown, shown + FramePageSize), expected), 0);
    for (int16_t r = 0; r < ReelCount; ++r)
      while (Reel[r].ClipCount) ClipDelete(r, int16_t(Reel[r].ClipCount - 1));
  }
}

// Wipe and Compress load their setup as they open: the first time, before either saved one,
// they open without a word.
TEST_F(Brivos, AFirstOpenBeforeAnySetupSaysNothing) {
  for (const char* name : {"brivoWipe", "brivoCompress"}) {
    SCOPED_TRACE(name);
    MessageBuffer[0] = 0;
    load(name);
    EXPECT_STREQ(MessageBuffer, "") << "shown as the plug-in opened";
  }
}

TEST_F(Brivos, BlendFollowsTheValueOfItsPage) {
  load("brivoBlend");
  ClipRecord* f = clip(1, {pattern(1)});
  ClipRecord* b = clip(2, {pattern(2)});
  symbol<BrivoFloatControl>("BrivoFloat0")->value = 100;
  symbol<BrivoFloatControl>("BrivoFloat6")->value = 30;
  choose({f, b}, true);
  BrivoInfoStruct info = callInfo();
  BrivoLoadInputs(0);
  ASSERT_EQ(BrivoCallProcessStart(&info), 1);
  auto* out = static_cast<uint8_t*>(BrivoCallCallback(6, 1));
  ASSERT_EQ(out, FrameBuffers[2]);
  Picture mixed(size_t(FramePageSize), 0);
  const Picture one = pattern(1), two = pattern(2);
  for (size_t k = 0; k < bytes(); ++k) mixed[k] = uint8_t(one[k] * 0.3f + two[k] * 0.7f);
  EXPECT_LE(worst(Picture(out, out + FramePageSize), mixed), 1);
  EXPECT_EQ(BrivoCallCallback(6, 2), nullptr);
#ifdef ZELKO_OPENCV
  const cv::Mat front(FrameHeight, FrameWidth, CV_8UC3, FrameBuffers[0]);
  const cv::Mat back(FrameHeight, FrameWidth, CV_8UC3, FrameBuffers[1]);
  cv::Mat ref;
  cv::addWeighted(front, 0.3, back, 0.7, 0.0, ref);
  EXPECT_LE(worst(Picture(out, out + FramePageSize), Picture(ref.data, ref.data + bytes())), 1);
#endif
}


// The key plug-in in its module over a front and a back clip, with the front holding three
// colours in bands and the back one colour.
class BrivoKey : public Brivos {
 protected:
  Picture front;
  void SetUp() override {
    Brivos::SetUp();
    front.assign(size_t(FramePageSize), 0);  // the frame size is known once the store is open
    load("brivoKey");
    for (size_t k = 0; k < bytes(); k += 3) {
      const size_t x = k / 3 % size_t(FrameWidth);
      const uint8_t band[3][3] = {{10, 20, 30}, {40, 50, 60}, {200, 100, 50}};  // blue, green, red
      std::memcpy(&front[k], band[x * 3 / size_t(FrameWidth)], 3);
    }
    choose({clip(1, {front}), clip(2, {filled(1, 2, 3)})}, true);
    BrivoLoadInputs(0);
    BrivoInfoStruct info = callInfo();
    BrivoCallProcessStart(&info);
  }
  // A sample at image (x, y) with `pressure`: the buffer shown, or null.
  void* sample(float x, float y, float pressure = 1.0f) {
    return reinterpret_cast<BrivoInteractFunction>(dlsym(BrivoHandle, "BrivoInteract"))(callInfo(), 0, 0, pressure,
                                                                                        x, y, 1.0f);
  }
  static int32_t value(int slot) {
    return symbol<BrivoIntControl>(("BrivoInt" + std::to_string(slot)).c_str())->value;
  }
  static std::vector<int32_t> ranges(std::initializer_list<int> slots) {
    std::vector<int32_t> v;
    for (int s : slots) v.push_back(value(s));
    return v;
  }
  static Picture processed() {
    BrivoInfoStruct info;
    BrivoInfoGet(&info, 1);
    auto* out = static_cast<uint8_t*>(BrivoCallProcess(&info));
    EXPECT_EQ(out, FrameBuffers[4]);
    return out ? Picture(out, out + FramePageSize) : Picture();
  }
};

TEST_F(BrivoKey, SamplesGrowTheRangesAndKeyTheirColour) {
  // The default ranges hold nothing: the front passes unchanged.
  EXPECT_LE(worst(processed(), front), 0);
  // A press outside the image or a release changes nothing.
  for (auto [x, y, p] : {std::tuple{-1.0f, 1.0f, 1.0f}, {float(FrameWidth), 1.0f, 1.0f}, {1.0f, float(FrameHeight), 1.0f},
                         {1.0f, -0.5f, 1.0f}, {1.0f, 1.0f, 0.0f}}) {
    EXPECT_EQ(sample(x, y, p), nullptr);
    EXPECT_EQ(ranges({13, 14, 15, 20, 21, 22}), (std::vector<int32_t>{255, 255, 255, 0, 0, 0}));
  }
  // Without Init the first sample lowers each Min only; a brighter one raises the Max.
  EXPECT_NE(sample(1.0f, 1.0f), nullptr);
  EXPECT_EQ(ranges({13, 14, 15, 20, 21, 22}), (std::vector<int32_t>{30, 20, 10, 0, 0, 0}));
  EXPECT_NE(sample(float(FrameWidth) / 2, 1.0f), nullptr);
  EXPECT_EQ(ranges({13, 14, 15, 20, 21, 22}), (std::vector<int32_t>{30, 20, 10, 60, 50, 40}));
  EXPECT_EQ(sample(float(FrameWidth) / 2, 1.0f), nullptr);  // nothing new
  // With Init one sample makes the box that one colour: exactly its pixels show the back.
  symbol<BrivoBooleanControl>("BrivoBoolean7")->value = 1;
  auto* shown = static_cast<uint8_t*>(sample(float(FrameWidth) - 1, 2.5f));
  ASSERT_EQ(shown, FrameBuffers[4]);
  EXPECT_EQ(symbol<BrivoBooleanControl>("BrivoBoolean7")->value, 0);
  EXPECT_EQ(ranges({13, 14, 15, 20, 21, 22}), (std::vector<int32_t>{50, 100, 200, 50, 100, 200}));
  Picture expected = front;
  for (size_t k = 0; k < bytes(); k += 3)
    if (front[k] == 200) expected[k] = 1, expected[k + 1] = 2, expected[k + 2] = 3;
  EXPECT_LE(worst(Picture(shown, shown + FramePageSize), expected), 0);
  // Reset: the defaults again, the front unchanged.
  auto* reset = static_cast<uint8_t*>(BrivoCallCallback(33, 1));
  ASSERT_EQ(reset, FrameBuffers[4]);
  EXPECT_EQ(ranges({13, 14, 15, 20, 21, 22, 17, 24}), (std::vector<int32_t>{255, 255, 255, 0, 0, 0, 255, 0}));
  EXPECT_LE(worst(Picture(reset, reset + FramePageSize), front), 0);
}

TEST_F(BrivoKey, TheYUVKeyConvertsEveryPixelBothWays) {
  symbol<BrivoBooleanControl>("BrivoBoolean10")->value = 1;
  BrivoCallCallback(10, 1);  // the YUV toggle: RGB off, YUV mode
  EXPECT_EQ(symbol<BrivoBooleanControl>("BrivoBoolean6")->value, 0);
  symbol<BrivoBooleanControl>("BrivoBoolean11")->value = 1;
  ASSERT_NE(sample(1.0f, 1.0f), nullptr);
  int32_t y, u, v;
  brivoRGBtoYUV(30, 20, 10, &y, &u, &v);
  EXPECT_EQ(ranges({17, 18, 19, 24, 25, 26}), (std::vector<int32_t>{y, u, v, y, u, v}));
  const Picture got = processed();
  // The expectation through the host's conversions: the keyed pixels the back's, every pixel
  // converted to YUV and back.
  uint8_t** b = FrameBuffers;
  brivoToYUV(b[0], b[5]);
  brivoToYUV(b[1], b[6]);
  for (size_t k = 0; k < bytes(); k += 3) {
    const bool in = b[5][k + 1] == y && b[5][k] == u && b[5][k + 2] == v;
    if (in) std::memcpy(&b[5][k], &b[6][k], 3);
  }
  brivoFromYUV(b[5], b[5]);
  EXPECT_LE(worst(got, Picture(b[5], b[5] + FramePageSize)), 0);
  size_t keyed = 0;
  for (size_t k = 0; k < bytes(); k += 3) keyed += front[k] == 10;
  EXPECT_GT(keyed, 0u);
}

TEST_F(Brivos, TheImageTogglesChooseOneOperation) {
  load("brivoImage");
  Picture red = filled(0, 0, 255);
  choose({clip(1, {pattern(4)})}, true);
  BrivoLoadInputs(0);
  auto* blur = symbol<BrivoBooleanControl>("BrivoBoolean6");
  auto* negative = symbol<BrivoBooleanControl>("BrivoBoolean8");
  auto* rotate = symbol<BrivoBooleanControl>("BrivoBoolean9");
  symbol<BrivoIntControl>("BrivoInt13")->value = 2;
  symbol<BrivoIntControl>("BrivoInt14")->value = 3;
  // Blur and Negative both on: the first wins.
  negative->value = 1;
  BrivoInfoStruct info = callInfo();
  auto* out = static_cast<uint8_t*>(BrivoCallProcess(&info));
  ASSERT_EQ(out, FrameBuffers[1]);
  const Picture blurred(out, out + FramePageSize);
  brivoBlur(FrameBuffers[0], FrameBuffers[5], 2, 3, 4);
  EXPECT_LE(worst(blurred, Picture(FrameBuffers[5], FrameBuffers[5] + FramePageSize)), 0);
#ifdef ZELKO_OPENCV
  const cv::Mat src(FrameHeight, FrameWidth, CV_8UC3, FrameBuffers[0]);
  cv::Mat ref;
  cv::blur(src, ref, cv::Size(2 * 2 + 1, 2 * 3 + 1));
  int w = 0;
  for (int yy = 3; yy < FrameHeight - 3; ++yy)
    for (int xx = 2; xx < FrameWidth - 2; ++xx)
      for (int ch = 0; ch < 3; ++ch)
        w = std::max(w, std::abs(int(blurred[(size_t(yy) * FrameWidth + xx) * 3 + ch]) - int(ref.at<cv::Vec3b>(yy, xx)[ch])));
  EXPECT_LE(w, 1);
#endif
  // Rotate through its toggle: the others go off, pure red becomes pure green.
  std::memcpy(FrameBuffers[0], red.data(), bytes());
  rotate->value = 1;
  out = static_cast<uint8_t*>(BrivoCallCallback(9, 1));
  ASSERT_EQ(out, FrameBuffers[1]);
  EXPECT_EQ(blur->value, 0);
  EXPECT_EQ(negative->value, 0);
  EXPECT_LE(worst(Picture(out, out + FramePageSize), filled(0, 255, 0)), 0);
  EXPECT_NE(std::string(MessageBuffer).find("Mapping  R->G   G->B   B->R"), std::string::npos) << MessageBuffer;
  // None on: nothing to show.
  rotate->value = 0;
  EXPECT_EQ(reinterpret_cast<BrivoProcessFunction>(dlsym(BrivoHandle, "BrivoProcess"))(callInfo()), nullptr);
}

// The raw state files: written field by field, big-endian, when the plug-in is unloaded; read
// when it is loaded, and only when the file holds every field.
TEST_F(Brivos, TheRawStateFilesHoldTheirFieldsBigEndian) {
  struct Case {
    const char* plugin;
    std::function<void()> set;
    std::string golden;
    std::function<bool()> restored;  // the values set, after a reload from the golden file
    std::function<bool()> defaults;  // the compiled-in values
  } cases[] = {
      {"brivoBlend",
       [] {
         symbol<BrivoFloatControl>("BrivoFloat0")->value = 1.0f;
         symbol<BrivoFloatControl>("BrivoFloat6")->value = 2.5f;
       },
       std::string("\x3F\x80\x00\x00\x40\x20\x00\x00", 8),
       [] { return symbol<BrivoFloatControl>("BrivoFloat0")->value == 1.0f && symbol<BrivoFloatControl>("BrivoFloat6")->value == 2.5f; },
       [] { return symbol<BrivoFloatControl>("BrivoFloat0")->value == 100.0f && symbol<BrivoFloatControl>("BrivoFloat6")->value == 100.0f; }},
      {"brivoImage",
       [] {
         symbol<BrivoBooleanControl>("BrivoBoolean6")->value = 0;
         symbol<BrivoBooleanControl>("BrivoBoolean9")->value = 1;
         symbol<BrivoIntControl>("BrivoInt13")->value = 0x12;
         symbol<BrivoIntControl>("BrivoInt14")->value = 0x63;
       },
       std::string("\x00\x00\x00\x01\x00\x00\x00\x12\x00\x00\x00\x63", 12),
       [] { return symbol<BrivoBooleanControl>("BrivoBoolean9")->value == 1 && symbol<BrivoIntControl>("BrivoInt13")->value == 0x12 &&
                   symbol<BrivoIntControl>("BrivoInt14")->value == 0x63; },
       [] { return symbol<BrivoBooleanControl>("BrivoBoolean6")->value == 1 && symbol<BrivoIntControl>("BrivoInt13")->value == 1; }},
      {"brivoKey",
       [] {
         symbol<BrivoBooleanControl>("BrivoBoolean6")->value = 0;
         symbol<BrivoBooleanControl>("BrivoBoolean10")->value = 1;
         const int slots[] = {13, 14, 15, 17, 18, 19, 20, 21, 22, 24, 25, 26};
         for (int i = 0; i < 12; ++i) symbol<BrivoIntControl>(("BrivoInt" + std::to_string(slots[i])).c_str())->value = 0x10 + i;
       },
       std::string("\x00\x00\x01\x00", 4) + [] {
         std::string s;
         for (int i = 0; i < 12; ++i) s += std::string("\x00\x00\x00", 3) + char(0x10 + i);
         return s;
       }(),
       [] { return symbol<BrivoBooleanControl>("BrivoBoolean10")->value == 1 && symbol<BrivoIntControl>("BrivoInt26")->value == 0x1B; },
       [] { return symbol<BrivoBooleanControl>("BrivoBoolean6")->value == 1 && symbol<BrivoIntControl>("BrivoInt13")->value == 255 &&
                   symbol<BrivoIntControl>("BrivoInt20")->value == 0; }},
      {"brivoFractal",
       [] {
         symbol<BrivoPupControl>("BrivoPup11")->value = 2;
         symbol<BrivoFloatControl>("BrivoFloat12")->value = 1.5f;
         symbol<BrivoFloatControl>("BrivoFloat13")->value = 0.5f;  // Zero Set: not kept
         symbol<BrivoFloatControl>("BrivoFloat14")->value = 0.25f;
         symbol<BrivoColorControl>("BrivoColor15")->value = 0x00123456u;
       },
       std::string("\x00\x00\x00\x02\x3F\xC0\x00\x00\x3E\x80\x00\x00\x00\x12\x34\x56", 16),
       [] { return symbol<BrivoPupControl>("BrivoPup11")->value == 2 && symbol<BrivoFloatControl>("BrivoFloat12")->value == 1.5f &&
                   symbol<BrivoFloatControl>("BrivoFloat13")->value == 0.0f && symbol<BrivoFloatControl>("BrivoFloat14")->value == 0.25f &&
                   symbol<BrivoColorControl>("BrivoColor15")->value == 0x00123456u; },
       [] { return symbol<BrivoPupControl>("BrivoPup11")->value == 0 && symbol<BrivoFloatControl>("BrivoFloat12")->value == 0.75f &&
                   symbol<BrivoFloatControl>("BrivoFloat14")->value == 0.0f && symbol<BrivoColorControl>("BrivoColor15")->value == 0x003F7FFFu; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.plugin);
    load(c.plugin);
    EXPECT_TRUE(c.defaults());
    c.set();
    BrivoClosePlugin();
    EXPECT_EQ(fileBytes(statePath()), c.golden);
    load(c.plugin);
    EXPECT_TRUE(c.restored());
    // A short file keeps the compiled-in values.
    BrivoClosePlugin();
    std::ofstream(statePath(), std::ios::binary) << c.golden.substr(0, 3);
    load(c.plugin);
    EXPECT_TRUE(c.defaults());
  }
  // So does a file whose Int or Float value lies outside its control's range, or is no number.
  struct Damaged {
    const char* plugin;
    std::string bytes;
  } damaged[] = {
      {"brivoBlend", std::string("\x43\xFA\x00\x00\x3F\x80\x00\x00", 8)},  // 500 %
      {"brivoBlend", std::string("\x3F\x80\x00\x00\x7F\xC0\x00\x00", 8)},  // no number
      {"brivoFractal", std::string("\x00\x00\x00\x02\x3F\xC0\x00\x00\x7F\xC0\x00\x00\x00\x12\x34\x56", 16)},
      {"brivoImage", std::string("\x00\x00\x00\x01\x00\x00\x00\x12\x7F\xFF\xFF\xFF", 12)},
  };
  for (const Damaged& d : damaged) {
    SCOPED_TRACE(d.plugin);
    load(d.plugin);
    BrivoClosePlugin();
    std::ofstream(statePath(), std::ios::binary) << d.bytes;
    load(d.plugin);
    const auto& c = *std::find_if(std::begin(cases), std::end(cases),
                                  [&](const Case& k) { return std::string(k.plugin) == d.plugin; });
    EXPECT_TRUE(c.defaults());
  }
}

// A state file with YUV on keys in YUV at once.
TEST_F(BrivoKey, TheRestoredTogglesChooseTheKeyMode) {
  std::string state("\x00\x00\x01\x00", 4);
  for (int i = 0; i < 12; ++i) state += std::string("\x00\x00\x00\x00", 4);
  const int32_t yuvMax[3] = {255, 255, 255};  // Y, U, V Max: the whole YUV box
  for (int i = 0; i < 3; ++i) state[size_t(4 + 4 * (9 + i) + 3)] = char(yuvMax[i]);
  BrivoClosePlugin();
  std::ofstream(statePath(), std::ios::binary) << state;
  load("brivoKey");
  choose({clip(3, {front}), clip(4, {filled(1, 2, 3)})}, true);
  BrivoLoadInputs(0);
  brivoToYUV(FrameBuffers[1], FrameBuffers[5]);
  brivoFromYUV(FrameBuffers[5], FrameBuffers[5]);
  EXPECT_LE(worst(processed(), Picture(FrameBuffers[5], FrameBuffers[5] + FramePageSize)), 0);  // all keyed
}

}  // namespace
