// A simulated disk recorder: a store of `capacity` frames, a position that moves one frame a
// retrace period while it plays (within its loop when the loop is on), and a video routing
// that decides what the board's input shows: the recorder's own playback (input 0, the
// frame at its position) or the deck wired to it (inputs 1 and 2).
//
// Recording:
// - an armed recording (PreRecordFrames n, then PostRecordFrames) lays down, from the
//   position on, the deck's picture from `-trunc(recordDelay)` periods after the trigger.
//   The recorder keeps `LeadIn` frames of its input in a delay line and lays them down
//   first, so the trigger point's picture lands LeadIn frames after the position; the
//   read-back steps past them;
// - Record n lays down the board's output frame n times from the position on (the frame
//   transfers of the second board record one frame at a time) and moves past them.
// Frames are kept as packed 0xAABBGGRR pixels of width x height, shown scaled to whatever
// size the board asks for. Nothing is recorded beyond the capacity (the call gives 1).
//
// Over the network the recorder serves a network deck: an input edit line ("edit HH:MM:SS:FF
// address n 780") records n frames of `tape` from that timecode at the address, and the
// frame transfers load stored frames into clip entries or store clip frames.
//
// One recorder is current at a time (the slots reach it through current()); it fills a
// recorder device record (fill), the deck front end's hooks (wireVtr) and the board's input
// (attachBoard). Every operation is logged ("goto 5", "jog 1", "input 0", ...).
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "desktop/desktop.h"
#include "model/timecode.h"
#include "platform/irisgl/retrace.h"
#include "platform/vl/vl.h"
#include "vtr/vtr.h"
#include "zevezazave/frameGeometry.h"
#include "zevezazave/frameRefMap.h"
#include "frames/frames.h"

class DdrSim {
 public:
  using Picture = std::vector<uint32_t>;
  // A picture by a key (a retrace for the deck's picture, a tape frame for the network
  // deck's tape): false leaves it black.
  using Source = std::function<bool(int64_t key, int width, int height, uint32_t* out)>;
  static constexpr int32_t LeadIn = 2;

  explicit DdrSim(int32_t capacity = 300, int width = 64, int height = 48)
      : capacity(capacity), width_(width), height_(height) {
    slot() = this;
  }
  ~DdrSim() {
    if (slot() == this) slot() = nullptr;
  }
  DdrSim(const DdrSim&) = delete;
  DdrSim& operator=(const DdrSim&) = delete;

  static DdrSim* current() { return slot(); }

  // Settings.
  int32_t capacity;
  float recordDelay = -3.0f;  // frames, as the recorder table gives it
  int32_t inputPort = 1;      // the input the deck is wired to
  int32_t editInfo[3] = {0, 40, 0};  // network deck: address, frames a transfer, step
  int32_t recordMin = 0, recordMax = 1615;  // the front end's recording range
  int32_t frameNumber = 0, recordStartFrame = 0;
  Source deck;  // what the deck wired to the recorder shows at a retrace
  Source tape;  // the network deck's tape at a frame
  // The board's output at the time of a Record (unset: the last output frame the board kept,
  // of boardWidth x boardHeight).
  std::function<bool(int width, int height, uint32_t* out)> boardOutput;
  int boardWidth = 0, boardHeight = 0;
  // The next `failTransfers` frame transfers give this error (after `transferredBefore` frames).
  int32_t failTransfers = 0, transferError = 5, transferredBefore = 0;

  // ---- transport (each gives 0 or an error number) ---------------------------------------
  int32_t stop() {
    std::lock_guard<std::mutex> g(m_);
    log_.push_back("stop");
    settle();
    return 0;
  }
  int32_t play(float speed) {
    std::lock_guard<std::mutex> g(m_);
    log_.push_back("play " + number(speed));
    settle();
    speed_ = int32_t(speed);
    return 0;
  }
  int32_t jog(int32_t frames) {
    std::lock_guard<std::mutex> g(m_);
    log_.push_back("jog " + std::to_string(frames));
    settle();
    position_ = clamp(position_ + frames);
    return 0;
  }
  int32_t goTo(int32_t frame) {
    std::lock_guard<std::mutex> g(m_);
    log_.push_back("goto " + std::to_string(frame));
    settle();
    position_ = clamp(frame);
    return 0;
  }
  int32_t videoIn(int32_t input) {
    std::lock_guard<std::mutex> g(m_);
    log_.push_back("input " + std::to_string(input));
    input_ = input;
    return 0;
  }
  int32_t videoRef(int32_t reference) {
    std::lock_guard<std::mutex> g(m_);
    log_.push_back("reference " + std::to_string(reference));
    reference_ = reference;
    return 0;
  }
  int32_t loop(int32_t in, int32_t out, float speed) {
    std::lock_guard<std::mutex> g(m_);
    log_.push_back("loop " + std::to_string(in) + " " + std::to_string(out) + " " + number(speed));
    settle();
    loopIn_ = clamp(std::min(in, out));
    loopOut_ = clamp(std::max(in, out));
    loopOn_ = true;
    position_ = loopIn_;
    speed_ = int32_t(speed);
    return 0;
  }
  int32_t loopOn() {
    std::lock_guard<std::mutex> g(m_);
    log_.push_back("loop on");
    settle();
    loopOn_ = true;
    return 0;
  }
  int32_t loopOff() {
    std::lock_guard<std::mutex> g(m_);
    log_.push_back("loop off");
    settle();
    loopOn_ = false;
    return 0;
  }
  int32_t locationRequest(int32_t* frame) {
    std::lock_guard<std::mutex> g(m_);
    if (frame) *frame = at(now());
    return 0;
  }
  int32_t frames(int32_t* count) {
    if (count) *count = capacity;
    return 0;
  }
  int32_t preRecordFrames(int32_t n) {
    std::lock_guard<std::mutex> g(m_);
    log_.push_back("prerecord " + std::to_string(n));
    armed_ = n;
    return 0;
  }
  // The armed recording, from the trigger's retrace.
  int32_t postRecordFrames() {
    std::lock_guard<std::mutex> g(m_);
    log_.push_back("postrecord");
    settle();
    const int64_t trigger = now();
    triggers_.push_back(trigger);
    const int64_t first = trigger - int64_t(std::trunc(recordDelay)) - LeadIn;
    const int32_t n = armed_ + LeadIn;
    armed_ = 0;
    Picture p(size_t(width_) * size_t(height_));
    for (int32_t k = 0; k < n; ++k) {
      if (position_ + k >= capacity) return 1;
      std::fill(p.begin(), p.end(), 0u);
      if (deck && !deck(first + k, width_, height_, p.data())) std::fill(p.begin(), p.end(), 0u);
      store_[position_ + k] = p;
    }
    return 0;
  }
  // The board's output frame `frames` times from the position on.
  int32_t record(int32_t frames) {
    std::lock_guard<std::mutex> g(m_);
    log_.push_back("record " + std::to_string(frames));
    settle();
    Picture p(size_t(width_) * size_t(height_), 0u);
    if (boardOutput) boardOutput(width_, height_, p.data());
    else lastBoardOutput(p.data());
    for (int32_t k = 0; k < frames; ++k) {
      if (position_ >= capacity) return 1;
      store_[position_] = p;
      position_ += 1;
    }
    return 0;
  }

  // ---- the network path ------------------------------------------------------------------
  // A line the recorder got over its remote login: an input edit records the tape, an
  // output edit ("edit address HH:MM:SS:FF n 780") lays stored frames to it.
  void networkLine(const std::string& line) {
    int h, m, s, f, address, n;
    if (std::sscanf(line.c_str(), "edit %d %d:%d:%d:%d %d", &address, &h, &m, &s, &f, &n) == 6) {
      std::lock_guard<std::mutex> g(m_);
      log_.push_back("network lay " + std::to_string(address) + " " + std::to_string(n));
      const int64_t to = TCIntsToFrames(h, m, s, f, VtrFCM);
      for (int32_t k = 0; k < n; ++k) {
        auto it = store_.find(address + k);
        if (it != store_.end()) laid_[to + k] = it->second;
      }
      return;
    }
    if (std::sscanf(line.c_str(), "edit %d:%d:%d:%d %d %d", &h, &m, &s, &f, &address, &n) != 6) return;
    std::lock_guard<std::mutex> g(m_);
    log_.push_back("network record " + std::to_string(address) + " " + std::to_string(n));
    const int64_t from = TCIntsToFrames(h, m, s, f, VtrFCM);
    Picture p(size_t(width_) * size_t(height_));
    for (int32_t k = 0; k < n && address + k >= 0 && address + k < capacity; ++k) {
      std::fill(p.begin(), p.end(), 0u);
      if (tape) tape(from + k, width_, height_, p.data());
      store_[address + k] = p;
    }
  }
  // Loads frames address.. into the clip's entries done.. (growing the clip), as the frame
  // transfers of the recorder's path do.
  int32_t readFrames(ClipRecord* clip, int32_t address, int32_t n, int32_t total, int32_t done, int32_t code,
                     int32_t flag) {
    std::lock_guard<std::mutex> g(m_);
    transfers_.push_back({true, address, n, total, done, code, flag});
    if (!clip || n < 0 || done < 0) return 1;
    std::vector<uint8_t> frame(size_t(std::max(FramePageSize, FrameBufferSize)), 0);
    for (int32_t k = 0; k < n; ++k) {
      if (failTransfers > 0 && k >= transferredBefore) {
        --failTransfers;
        return transferError;
      }
      while (clip->Frames < done + k + 1) {
        ClipAllocateFrames(clip, 1);
        const int32_t no = allocFreeFrame();
        if (no < 0) {
          clip->Frames -= 1;
          return 1;
        }
        clip->Frame[clip->Frames - 1].No = no;
      }
      toFrameStore(address + k, frame.data());
      WriteFrame(clip->Frame[done + k].No, frame.data());
    }
    return 0;
  }
  // Stores the clip's entries done.. at address.., as the frame transfers send them.
  int32_t writeFrames(ClipRecord* clip, int32_t address, int32_t n, int32_t total, int32_t done, int32_t code,
                      int32_t flag) {
    std::lock_guard<std::mutex> g(m_);
    transfers_.push_back({false, address, n, total, done, code, flag});
    if (!clip || n < 0 || done < 0 || done + n > clip->Frames) return 1;
    std::vector<uint8_t> frame(size_t(std::max(FramePageSize, FrameBufferSize)), 0);
    for (int32_t k = 0; k < n; ++k) {
      if (failTransfers > 0 && k >= transferredBefore) {
        --failTransfers;
        return transferError;
      }
      if (address + k < 0 || address + k >= capacity) return 1;
      ReadFrame(clip->Frame[done + k].No, frame.data());
      store_[address + k] = fromFrameStore(frame.data());
    }
    return 0;
  }

  struct Transfer {
    bool load;
    int32_t address, n, total, done, code, flag;
  };

  // ---- what a test looks at --------------------------------------------------------------
  std::vector<std::string> log() {
    std::lock_guard<std::mutex> g(m_);
    return log_;
  }
  void clearLog() {
    std::lock_guard<std::mutex> g(m_);
    log_.clear();
    transfers_.clear();
    triggers_.clear();
  }
  std::vector<Transfer> transfers() {
    std::lock_guard<std::mutex> g(m_);
    return transfers_;
  }
  std::vector<int64_t> triggers() {
    std::lock_guard<std::mutex> g(m_);
    return triggers_;
  }
  // The stored frame (empty when none was recorded there).
  Picture frame(int32_t n) {
    std::lock_guard<std::mutex> g(m_);
    auto it = store_.find(n);
    return it == store_.end() ? Picture() : it->second;
  }
  // What the network deck laid to tape at a frame (empty when nothing).
  Picture laid(int64_t at) {
    std::lock_guard<std::mutex> g(m_);
    auto it = laid_.find(at);
    return it == laid_.end() ? Picture() : it->second;
  }
  void store(int32_t n, Picture p) {
    std::lock_guard<std::mutex> g(m_);
    p.resize(size_t(width_) * size_t(height_), p.empty() ? 0u : p.back());
    store_[n] = std::move(p);
  }
  int32_t position() {
    std::lock_guard<std::mutex> g(m_);
    return at(now());
  }
  int32_t input() {
    std::lock_guard<std::mutex> g(m_);
    return input_;
  }
  int32_t reference() {
    std::lock_guard<std::mutex> g(m_);
    return reference_;
  }
  bool looping() {
    std::lock_guard<std::mutex> g(m_);
    return loopOn_;
  }

  // What the board's input shows at a retrace, at w x h.
  bool show(int64_t retrace, int w, int h, uint32_t* out) { return boardInput(retrace, w, h, out); }

  // ---- wiring ----------------------------------------------------------------------------
  // The board's input: the recorder's playback at input 0, else the deck (black without one).
  void attachBoard() {
    vl::sim::setInput([](int64_t retrace, int w, int h, uint32_t* out) {
      DdrSim* d = current();
      return d ? d->boardInput(retrace, w, h, out) : false;
    });
  }

  // Fills a recorder device record (the slots of the recorder table's device record).
  template <class Record>
  static void fill(Record* r) {
    *r = Record{};
    r->name = "DdrSim";
    r->descriptor = -1;
    r->vlanNode = -1;
    r->UnInit = [](Record*) { return int32_t(0); };
    r->Stop = [](Record*) { return call([](DdrSim& d) { return d.stop(); }); };
    r->Play = [](Record*, float v) { return call([v](DdrSim& d) { return d.play(v); }); };
    r->Record = [](Record*, int32_t n) { return call([n](DdrSim& d) { return d.record(n); }); };
    r->Jog = [](Record*, int32_t n) { return call([n](DdrSim& d) { return d.jog(n); }); };
    r->GoTo = [](Record*, int32_t n) { return call([n](DdrSim& d) { return d.goTo(n); }); };
    r->VideoIn = [](Record*, int32_t n) { return call([n](DdrSim& d) { return d.videoIn(n); }); };
    r->VideoRef = [](Record*, int32_t n) { return call([n](DdrSim& d) { return d.videoRef(n); }); };
    r->Loop = [](Record*, int32_t in, int32_t out, float v) {
      return call([=](DdrSim& d) { return d.loop(in, out, v); });
    };
    r->LoopOn = [](Record*) { return call([](DdrSim& d) { return d.loopOn(); }); };
    r->LoopOff = [](Record*) { return call([](DdrSim& d) { return d.loopOff(); }); };
    r->LocationRequest = [](Record*, int32_t* f) { return call([f](DdrSim& d) { return d.locationRequest(f); }); };
    r->Frames = [](Record*, int32_t* n) { return call([n](DdrSim& d) { return d.frames(n); }); };
    r->PreRecordFrames = [](Record*, int32_t n) { return call([n](DdrSim& d) { return d.preRecordFrames(n); }); };
    r->PostRecordFrames = [](Record*) { return call([](DdrSim& d) { return d.postRecordFrames(); }); };
  }

  // Points the deck front end's recorder hooks straight at this recorder, as the program
  // points them at the recorder table's selected entry.
  void wireVtr(VtrNeighbourHooks& v) {
    v.DdrValid = [] { return int32_t(current() ? 1 : 0); };
    v.DdrStop = [] { return call([](DdrSim& d) { return d.stop(); }); };
    v.DdrVideoInputForDeck = [] { return call([](DdrSim& d) { return d.videoIn(d.inputPort); }); };
    v.DdrVideoDisk = [] { return call([](DdrSim& d) { return d.videoIn(0); }); };
    v.DdrVariablePlay = [](float s) { return call([s](DdrSim& d) { return d.play(s); }); };
    v.DdrGoTo = [](int32_t f) { return call([f](DdrSim& d) { return d.goTo(std::min(f, d.capacity - 1)); }); };
    v.DdrUpdateFrameNumber = [] { return call([](DdrSim& d) { return d.locationRequest(&d.frameNumber); }); };
    v.DdrFrame = &frameNumber;
    v.DdrRecordStartFrame = &recordStartFrame;
    v.DdrLoopOff = [] { return call([](DdrSim& d) { return d.loopOff(); }); };
    v.DdrPreRecordFrames = [](int32_t n) { return call([n](DdrSim& d) { return d.preRecordFrames(n); }); };
    v.DdrPostRecordFrames = [] { return call([](DdrSim& d) { return d.postRecordFrames(); }); };
    v.DdrStepForward = [] { return call([](DdrSim& d) { return d.jog(1); }); };
    v.DdrVideoReference1 = [] { return call([](DdrSim& d) { return d.videoRef(1); }); };
    v.DdrRecordMin = &recordMin;
    v.DdrRecordMax = &recordMax;
    v.DdrRecordDelay = [] { return current() ? current()->recordDelay : 0.0f; };
    v.DdrGetEditInfo = [](const char*) -> int32_t* { return current() ? current()->editInfo : nullptr; };
  }

 private:
  static DdrSim*& slot() {
    static DdrSim* s = nullptr;
    return s;
  }
  template <class F>
  static int32_t call(F f) {
    DdrSim* d = current();
    return d ? f(*d) : 0;
  }
  static std::string number(float v) {
    char b[32];
    std::snprintf(b, sizeof b, "%g", double(v));
    return b;
  }
  static int64_t now() { return int64_t(std::floor(irisgl::retraceTime())); }

  int32_t clamp(int64_t f) const {
    return int32_t(std::max<int64_t>(0, std::min<int64_t>(f, int64_t(capacity) - 1)));
  }
  // The position at a retrace: playing moves it one frame a period times the speed.
  int32_t at(int64_t retrace) const {
    int64_t p = position_ + int64_t(speed_) * (retrace - since_);
    if (loopOn_ && speed_ != 0 && loopOut_ >= loopIn_) {
      const int64_t len = int64_t(loopOut_) - loopIn_ + 1;
      p = loopIn_ + ((p - loopIn_) % len + len) % len;
    }
    return clamp(p);
  }
  // Fixes the position where playing has brought it; the recorder then stands.
  void settle() {
    const int64_t r = now();
    position_ = at(r);
    since_ = r;
    speed_ = 0;
  }

  bool boardInput(int64_t retrace, int w, int h, uint32_t* out) {
    std::unique_lock<std::mutex> g(m_);
    if (input_ != 0) {
      Source d = deck;
      g.unlock();
      return d ? d(retrace, w, h, out) : false;
    }
    auto it = store_.find(at(retrace));
    if (it == store_.end()) return false;
    scale(it->second, w, h, out);
    return true;
  }
  void scale(const Picture& p, int w, int h, uint32_t* out) const {
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x)
        out[size_t(y) * size_t(w) + size_t(x)] =
            p[size_t(y * height_ / h) * size_t(width_) + size_t(x * width_ / w)];
  }
  // A stored frame in the frame store's layout (blue, green, red bytes), black when none.
  void toFrameStore(int32_t n, uint8_t* out) const {
    auto it = store_.find(n);
    const int depth = FrameDepth > 0 ? FrameDepth : 3;
    std::vector<uint32_t> px(size_t(FrameWidth) * size_t(FrameHeight), 0u);
    if (it != store_.end()) scale(it->second, FrameWidth, FrameHeight, px.data());
    for (size_t i = 0; i < px.size(); ++i) {
      uint8_t* b = out + i * size_t(depth);
      b[0] = uint8_t(px[i] >> 16);
      b[1] = uint8_t(px[i] >> 8);
      b[2] = uint8_t(px[i]);
    }
  }
  Picture fromFrameStore(const uint8_t* in) const {
    const int depth = FrameDepth > 0 ? FrameDepth : 3;
    Picture p(size_t(width_) * size_t(height_));
    for (int y = 0; y < height_; ++y)
      for (int x = 0; x < width_; ++x) {
        const uint8_t* b = in + (size_t(y * FrameHeight / height_) * size_t(FrameWidth) + size_t(x * FrameWidth / width_)) *
                                    size_t(depth);
        p[size_t(y) * size_t(width_) + size_t(x)] = 0xFF000000u | uint32_t(b[0]) << 16 | uint32_t(b[1]) << 8 | b[2];
      }
    return p;
  }
  // The last frame the board kept as its output, of boardWidth x boardHeight: a memory
  // source's UYVY 4:2:2 bytes (BT.601) before a screen source's pixels; black when none.
  void lastBoardOutput(uint32_t* out) const {
    const int w = boardWidth, h = boardHeight;
    if (w <= 0 || h <= 0) return;
    Picture p(size_t(w) * size_t(h), 0u);
    const auto& memory = vl::sim::keptMemoryFrames();
    const auto& screens = vl::sim::keptScreenFrames();
    if (!memory.empty() && memory.back().size() >= p.size() * 2) {
      const std::vector<uint8_t>& m = memory.back();
      auto c = [](double x) { return uint32_t(std::clamp(std::lround(x), 0L, 255L)); };
      for (size_t i = 0; i < p.size(); ++i) {
        const size_t pair = (i / 2) * 4;
        const double u = m[pair] - 128.0, y = (m[pair + 1 + (i % 2) * 2] - 16.0) * 255.0 / 219.0,
                     v = m[pair + 2] - 128.0, k = 255.0 / 224.0;
        p[i] = 0xFF000000u | c(y + 1.772 * k * u) << 16 | c(y - 0.344136 * k * u - 0.714136 * k * v) << 8 |
               c(y + 1.402 * k * v);
      }
    } else if (!screens.empty() && screens.back().size() >= p.size()) {
      std::copy_n(screens.back().begin(), p.size(), p.begin());
    } else {
      return;
    }
    for (int y = 0; y < height_; ++y)
      for (int x = 0; x < width_; ++x)
        out[size_t(y) * size_t(width_) + size_t(x)] = p[size_t(y * h / height_) * size_t(w) + size_t(x * w / width_)];
  }

  int width_, height_;
  std::mutex m_;
  std::map<int32_t, Picture> store_;
  std::map<int64_t, Picture> laid_;
  int32_t position_ = 0, speed_ = 0;
  int64_t since_ = 0;
  int32_t input_ = 1, reference_ = 0;
  bool loopOn_ = false;
  int32_t loopIn_ = 0, loopOut_ = 0;
  int32_t armed_ = 0;
  std::vector<std::string> log_;
  std::vector<Transfer> transfers_;
  std::vector<int64_t> triggers_;
};
