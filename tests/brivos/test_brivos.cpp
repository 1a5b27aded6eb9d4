// The delivered plug-ins, each loaded by the host from its built file and run over clips of a
// file-backed frame store: what each writes into the result clip, how the key and image
// plug-ins answer samples and toggles, and the raw state files they keep.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#ifdef ZELKO_OPENCV
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#endif

#include "base/message.h"
#include "imgproc/ip.h"
#include "model/libclip.h"
#include "model/mo_video.h"
#include "pluginhost/pluginhost.h"
#include "tests/effects/module_fixture.h"
#include "tests/pluginhost/plugin_files.h"

namespace fs = std::filesystem;

namespace {

constexpr int PoolBuffers = 10;  // nine for the plug-in, the last the viewer's
using Picture = std::vector<uint8_t>;

class Brivos : public ModuleFixture {
 protected:
  std::string dir;
  std::vector<Picture> pool;
  std::vector<uint8_t*> pointers;
  uint8_t** savedBuffers = nullptr;
  int16_t savedTotal = 0;
  std::vector<uint8_t> scratch;

  void SetUp() override {
    ModuleFixture::SetUp();
    ErrorRead(ZELKO_SOURCE_PATH("/home/bin/res/error.res"));
    MessageRead(ZELKO_SOURCE_PATH("/home/bin/res/message.res"));
    savedBuffers = FrameBuffers;
    savedTotal = MemoryTotalBuffers;
    pool.assign(PoolBuffers, Picture(size_t(std::max(FrameBufferSize, FramePageSize)), 0));
    for (auto& b : pool) pointers.push_back(b.data());
    FrameBuffers = pointers.data();
    MemoryTotalBuffers = PoolBuffers;
    IP_Init();
    scratch.assign(size_t(FrameBufferSize) * 4, 0);
    IP_Buffer = scratch.data();
    dir = std::string(ZELKO_TEST_TMP) + "/brivos";
    fs::remove_all(dir);
    fs::create_directories(dir);
    fs::permissions(dir, fs::perms(0755));
    std::snprintf(BrivoDirectory, sizeof BrivoDirectory, "%s", dir.c_str());
    std::snprintf(BrivoExtension, sizeof BrivoExtension, "so");
    BrivoInit();
    BrivoCurrentSlot = 0;
  }
  void TearDown() override {
    try {
      BrivoClosePlugin();
    } catch (const ErrorUnwind&) {
    }
    BrivoMasterInfo = {};
    BrivoFrameNumeric = {{1}, {1}, {100}, 1};
    BrivoFramesNumeric = {{100}, {1}, {100000}, 1};
    BrivoShownBuffer = nullptr;
    for (int16_t r = 0; r < ReelCount; ++r)
      while (Reel[r].ClipCount) ClipDelete(r, int16_t(Reel[r].ClipCount - 1));
    std::free(BrivoClipPtrs);
    std::free(BrivoCurrentFrame);
    BrivoClipPtrs = nullptr;
    BrivoCurrentFrame = nullptr;
    FrameBuffers = savedBuffers;
    MemoryTotalBuffers = savedTotal;
    IP_Buffer = nullptr;
    ModuleFixture::TearDown();
  }

  // The delivered plug-in `name` on button 0, opened afresh (its statics at their compiled-in
  // values, its state file read).
  void load(const std::string& name) {
    BrivoClosePlugin();
    const std::string path = dir + "/" + name + ".so";
    if (!fs::exists(path)) {
      fs::copy_file(std::string(ZELKO_BRIVOS_DIR) + "/" + name + ".so", path);
      fs::permissions(path, fs::perms(0755));
    }
    BrivoAssignSlot(0, path.c_str());
    BrivoOpenPlugin(BrivoSlotPaths[0]);
    ASSERT_NE(BrivoHandle, nullptr);
  }
  std::string statePath() const { return std::string(BrivoSlotPaths[0]) + ".setup"; }
  template <class T>
  static T* symbol(const char* name) {
    return static_cast<T*>(dlsym(BrivoHandle, name));
  }

  static size_t bytes() { return size_t(FrameByteSize); }
  // A picture of frame `f`: every byte different along the row and from frame to frame.
  static Picture pattern(int32_t f) {
    Picture p(size_t(FramePageSize), 0);
    for (size_t k = 0; k < bytes(); ++k) p[k] = uint8_t((k * 7 + size_t(f) * 31 + (k / 3) * 13) & 0xFF);
    return p;
  }
  static Picture filled(uint8_t b, uint8_t g, uint8_t r) {
    Picture p(size_t(FramePageSize), 0);
    for (size_t k = 0; k < bytes(); k += 3) p[k] = b, p[k + 1] = g, p[k + 2] = r;
    return p;
  }
  // A clip on `reel` of these pictures.
  static ClipRecord* clip(int16_t reel, const std::vector<Picture>& pictures) {
    ClipRecord* rec = SoftAllocateClip(new MoVSource, reel, int32_t(pictures.size()), -1);
    for (size_t i = 0; i < pictures.size(); ++i) {
      const int32_t no = ::allocFreeFrame();
      ::WriteFrame(no, const_cast<uint8_t*>(pictures[i].data()));
      rec->Frame[i].No = no;
    }
    return rec;
  }
  static std::vector<Picture> patterns(int32_t n, int32_t first = 0) {
    std::vector<Picture> v;
    for (int32_t i = 0; i < n; ++i) v.push_back(pattern(first + i));
    return v;
  }
  // The inputs chosen as after a selection, in direct processing (module flag 0) or the module.
  void choose(const std::vector<ClipRecord*>& inputs, bool module = false) {
    BrivoCallClips();
    BrivoResetInputs();
    for (size_t i = 0; i < inputs.size(); ++i) {
      BrivoClipPtrs[i] = inputs[i];
      BrivoLongestInput = std::max(BrivoLongestInput, inputs[i]->Frames);
    }
    BrivoMasterInfo.FrameCount = BrivoLongestInput;
    BrivoMasterInfo.ModuleFlag = module ? 1 : 0;
    BrivoFramesNumeric.Value = BrivoLongestInput;
    BrivoFrameNumeric.Value = 1;
  }
  // The plug-in run over `inputs` directly: the result clip's pictures.
  std::vector<Picture> run(const std::vector<std::vector<Picture>>& inputs) {
    std::vector<ClipRecord*> clips;
    for (size_t i = 0; i < inputs.size(); ++i) clips.push_back(clip(int16_t(1 + i), inputs[i]));
    choose(clips);
    DestinationReel = 5;
    DestinationClip = -1;
    BrivoProcessRun();
    std::vector<Picture> out;
    for (int32_t i = 0; DestinationClipPtr && i < DestinationClipPtr->Frames; ++i) {
      Picture p(size_t(FramePageSize), 0);
      ::ReadFrame(DestinationClipPtr->Frame[i].No, p.data());
      out.push_back(p);
    }
    return out;
  }
  // The largest difference between the pixel bytes of two pictures.
  static int worst(const Picture& a, const Picture& b) {
    int w = 0;
    for (size_t k = 0; k < bytes(); ++k) w = std::max(w, std::abs(int(a[k]) - int(b[k])));
    return w;
  }
  static Picture average(const Picture& earlier, const Picture& middle, const Picture& later) {
    Picture p(size_t(FramePageSize), 0);
    for (size_t k = 0; k < bytes(); ++k) p[k] = uint8_t(later[k] * 0.05 + middle[k] * 0.9 + earlier[k] * 0.05);
    return p;
  }
  std::string fileBytes(const std::string& path) const {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  BrivoInfoStruct callInfo() const {
    BrivoInfoStruct info;
    BrivoInfoGet(&info, 1);
    return info;
  }
};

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
  for (size_t k = 0; k < bytes(); ++k) mixed[k] = uint8_t(pattern(1)[k] * 0.3f + pattern(2)[k] * 0.7f);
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

}  // namespace
