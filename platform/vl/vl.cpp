// The simulated video board behind the video-library calls (see vl.h).
#include "platform/vl/vl.h"

#include <fcntl.h>
#include <sys/eventfd.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <sstream>

#include "platform/bytes/pixel.h"
#include "platform/irisgl/gl.h"
#include "platform/irisgl/retrace.h"

// A program holds the address of this record as its handle on a slot. It lives inside the slot
// itself, so the handle is good for as long as the buffer exists.
struct _VLInfo {
  int slot;
};

// A ring of frames without a fixed position: order comes from the fill count, not from the slot
// index. On a drain a slot goes Free, Valid (filled by the board), Held, Free; on a source it goes
// Free, Filling, Valid, Consumed, Free. Only vlPutFree brings a slot back to Free.
struct _VLBuffer {
  enum State { Free, Filling, Valid, Held, Consumed };
  struct Slot {
    std::vector<uint8_t> bytes;
    State state = Free;
    // Taken by vlGetNextFree or vlGetNextValid and not yet given back by vlPutFree.
    bool taken = false;
    uint64_t filled = 0;  // when it became valid, in the buffer's count
    _VLInfo info;
  };
  // Each slot is allocated on its own so that the address of its info, which vlGetNextFree and
  // vlGetNextValid hand out, does not depend on where the vector keeps its elements.
  std::vector<std::unique_ptr<Slot>> slots;
  VLServer server = nullptr;
  uint64_t fills = 0;

  // The slot `which` accepts that was filled first: frames are read and sent in fill order.
  template <class Which>
  Slot* oldest(Which which) {
    Slot* best = nullptr;
    for (auto& slot : slots)
      if (which(*slot) && (!best || slot->filled < best->filled)) best = slot.get();
    return best;
  }
  Slot* oldest(State state) {
    return oldest([state](const Slot& slot) { return slot.state == state; });
  }
  // The count is raised before it is stored, so the first fill is 1 and a slot that was never
  // filled, at 0, sorts ahead of the others. Every change to Valid goes through here, or oldest()
  // would return frames out of order.
  void makeValid(Slot& slot) {
    slot.state = Valid;
    slot.filled = ++fills;
  }
};

// The descriptor's count and the queue length move together: post() adds one to both and take()
// removes one from both. A program that waits on the descriptor therefore wakes while events are
// queued.
struct _VLServer {
  int eventFd = -1;
  std::deque<VLEvent> events;
  // The last retrace whose drops were looked at. vlOpenVideo sets it to the current retrace, so
  // drops scripted for that retrace or earlier are not reported to the new connection.
  int64_t dropsReported = INT64_MIN;
};

namespace {

using vl::sim::ControlSet;

// One source, one drain and an optional second drain, with the controls set on each. The buffers
// map only points at buffers; bufferTable owns them, so destroying a path leaves its buffers
// alive.
struct Path {
  VLPath id = 0;
  VLServer server = nullptr;
  VLNode source = 0, drain = 0, drain2 = 0;
  bool setup = false, active = false;
  VLEventMask mask = 0;
  std::map<std::pair<VLNode, VLControlType>, VLControlValue> controls;
  std::map<VLNode, VLBuffer> buffers;
  // The retrace for which runScreen last did its work, so that several calls within one retrace
  // show or keep a single picture. vlBeginTransfer sets it back to -1 to get a picture at once.
  int64_t lastRetrace = -1;
};

// Recursive because locked calls enter other locked calls: vlOpenVideo can reach loadScript, and
// vlCreatePath, vlCheckEvent and vlPending call tick().
std::recursive_mutex lock;
std::set<VLServer> servers;
std::map<VLPath, Path> pathTable;
std::set<VLBuffer> bufferTable;
int32_t (*allocatePathId)(void*) = nullptr;
int32_t pathCounter = 0;
int32_t recordWord = 0;
// Kept per thread, and successful calls leave it alone except vlOpenVideo, which sets VLSuccess.
// It therefore tells something only right after a failed call on the same thread.
thread_local int lastError = VLSuccess;

// The board's input and what is injected.
vl::sim::InputFrame input;
int frameWidth = 720, frameHeight = 486;
std::vector<std::vector<uint32_t>> inputFrames;
std::set<int64_t> drops;
int stalls = 0, failedTransfers = 0;
std::map<std::string, int> failures;
bool scriptLoaded = false;

std::vector<ControlSet> controlLog;
// Grows by one frame for each completed transfer from a memory source until reset() clears it,
// whereas keptScreen below holds just the latest kKeptScreenFrames pictures.
std::vector<std::vector<uint8_t>> keptMemory;
std::vector<std::vector<uint32_t>> keptScreen;
constexpr size_t kKeptScreenFrames = 16;

int liveField = 0;
std::vector<uint32_t> liveFrame;
// Paced live video: on, the field a copy takes next, the last period delivered.
std::atomic<bool> paced{false}, stepped{false};
std::atomic<int> liveFieldNext{0};
int64_t pacedLast = INT64_MIN;

// The board's own look at the counter: no read of the program's, which a stepped counter
// would count.
int64_t retrace() { return int64_t(int32_t(std::floor(irisgl::retraceTime()))); }

// Sets the error and gives the failure value of a call.
template <typename T>
T fail(int error, T value) {
  lastError = error;
  return value;
}

// True when a failure was injected for this call of `name` (counts the call down).
bool injected(const char* name) {
  auto it = failures.find(name);
  if (it == failures.end()) return false;
  if (--it->second > 0) return false;
  failures.erase(it);
  lastError = VLInjected;
  return true;
}

// Looks the pointer up without reading through it, so a closed or null connection can be tested.
bool validServer(VLServer s) { return s && servers.count(s); }

// Also serves as the check of the connection: vlCreatePath gives paths only to open servers and
// vlCloseVideo erases them, so a closed or null server finds no path. The pointer into the map
// stays good until that path is erased.
Path* findPath(VLServer s, VLPath id) {
  auto it = pathTable.find(id);
  return it != pathTable.end() && it->second.server == s ? &it->second : nullptr;
}

bool onPath(const Path& p, VLNode n) { return n && (n == p.source || n == p.drain || n == p.drain2); }

int32_t nodeType(VLNode n) { return (n >> 8) & 0xf; }

void post(VLServer s, int32_t reason, VLPath path, VLNode node) {
  s->events.push_back({reason, s, path, node, retrace()});
  uint64_t one = 1;
  if (write(s->eventFd, &one, sizeof one) < 0) {
  }
}

// Removes an event from anywhere in the queue, since vlCheckEvent may skip earlier ones. The
// descriptor is a semaphore, so one read takes exactly one from its count and leaves it readable
// while other events wait.
VLEvent take(VLServer s, size_t i) {
  VLEvent e = s->events[i];
  s->events.erase(s->events.begin() + std::ptrdiff_t(i));
  uint64_t v = 0;
  if (read(s->eventFd, &v, sizeof v) < 0) {
  }
  return e;
}

VLEventMask maskOf(int32_t reason) {
  switch (reason) {
    case VLTransferComplete: return VLTransferCompleteMask;
    case VLTransferFailed: return VLTransferFailedMask;
    case VLFrameDropped: return VLFrameDroppedMask;
    default: return 0;
  }
}

// Posts a dropped-frame event for each scripted drop passed since the last look.
void postDrops(VLServer s) {
  int64_t now = retrace();
  for (auto it = drops.upper_bound(s->dropsReported); it != drops.end() && *it <= now; ++it)
    post(s, VLFrameDropped, 0, 0);
  // The maximum keeps the mark from going back when the counter does, for example after its source
  // is changed, so a drop is not posted twice to one connection.
  s->dropsReported = std::max(s->dropsReported, now);
}

// The input frame of a retrace at width x height (top line first).
void renderInput(int64_t when, int w, int h, uint32_t* out) {
  std::fill(out, out + size_t(w) * size_t(h), 0u);
  // An input function takes precedence over stored frames. If it returns false, whatever it had
  // already written is wiped, so a failed input gives an all-zero picture and not a partial one.
  if (input) {
    if (!input(when, w, h, out)) std::fill(out, out + size_t(w) * size_t(h), 0u);
    return;
  }
  if (inputFrames.empty()) return;
  // The doubled remainder keeps the index in range for negative retraces: with 3 frames, retrace
  // -1 gives (-1 + 3) % 3 = 2, the last frame, where a plain remainder would index before the
  // vector.
  const auto& f = inputFrames[size_t(((when % int64_t(inputFrames.size())) +
                                      int64_t(inputFrames.size())) %
                                     int64_t(inputFrames.size()))];
  // The picture is cropped or padded from the top left corner, not scaled. A 720 x 486 frame asked
  // for at 640 x 500 gives its first 640 columns and 486 lines, and 14 zero lines below.
  int cw = std::min(w, frameWidth), ch = std::min(h, frameHeight);
  for (int y = 0; y < ch; ++y)
    std::copy_n(f.data() + size_t(y) * size_t(frameWidth), cw, out + size_t(y) * size_t(w));
}

// A control that was never set reads as zero, except VL_SIZE, which falls back to the input's
// frame size. The default is worked out at each call, so it follows a later setInputFrames until
// the program sets a size.
VLControlValue controlOf(const Path& p, VLNode n, VLControlType t) {
  auto it = p.controls.find({n, t});
  if (it != p.controls.end()) return it->second;
  VLControlValue v{};
  if (t == VL_SIZE) v.xyVal = {frameWidth, frameHeight};
  return v;
}

VLNode memoryNode(const Path& p) {
  for (VLNode n : {p.source, p.drain, p.drain2})
    if (n && vl::sim::nodeKind(n) == VL_MEM) return n;
  return 0;
}

VLNode screenNode(const Path& p) {
  for (VLNode n : {p.source, p.drain, p.drain2})
    if (n && vl::sim::nodeKind(n) == VL_SCREEN) return n;
  return 0;
}

// Two bytes a pixel, as toUYVY writes them: 720 x 486 gives 699840. vlSetControl limits each side
// to 4096, so a size set there gives at most 33554432, which fits the int that vlGetTransferSize
// returns.
size_t transferSize(const Path& p, VLNode mem) {
  VLControlValue s = controlOf(p, mem, VL_SIZE);
  return size_t(s.xyVal.x) * size_t(s.xyVal.y) * 2;
}

// On Linux the thread id of a process's first thread equals the process id.
bool onMainThread() { return pid_t(syscall(SYS_gettid)) == getpid(); }

// Screen nodes: a drain shows the input, a source is kept; once a retrace. Showing and
// keeping are graphics calls, made on the main thread alone: a call of the board from
// another thread (a capture worker's poll) leaves the retrace to the main thread's next call.
void runScreen(Path& p, int64_t now) {
  VLNode scr = screenNode(p);
  if (!scr || !p.active || p.lastRetrace == now || !onMainThread()) return;
  // Marked only after the thread check above: a poll from another thread leaves the retrace
  // unmarked, so the main thread can still do the picture in that same retrace.
  p.lastRetrace = now;
  VLControlValue o = controlOf(p, scr, VL_ORIGIN), s = controlOf(p, scr, VL_SIZE);
  int w = s.xyVal.x, h = s.xyVal.y;
  if (w <= 0 || h <= 0) return;
  std::vector<uint32_t> px(size_t(w) * size_t(h));
  if (nodeType(scr) == VL_DRN) {
    renderInput(now, w, h, px.data());
    irisgl::videoWriteScreen(o.xyVal.x, o.xyVal.y, w, h, px.data());
  } else {
    irisgl::videoReadScreen(o.xyVal.x, o.xyVal.y, w, h, px.data());
    // The oldest picture goes first, so keptScreen is a window in time order with the newest at
    // the back.
    if (keptScreen.size() == kKeptScreenFrames) keptScreen.erase(keptScreen.begin());
    keptScreen.push_back(std::move(px));
  }
}

// Memory transfers happen at once: a drain gets the frame, a source gives its valid slot.
void runMemory(Path& p) {
  VLNode mem = memoryNode(p);
  if (!mem) return;
  if (stalls > 0) {
    --stalls;
    return;
  }
  if (failedTransfers > 0) {
    --failedTransfers;
    if (p.mask & VLTransferFailedMask) post(p.server, VLTransferFailed, p.id, mem);
    return;
  }
  auto b = p.buffers.find(mem);
  if (b == p.buffers.end()) return;
  auto& slots = b->second->slots;
  size_t size = transferSize(p, mem);
  if (nodeType(mem) == VL_DRN) {
    auto it = std::find_if(slots.begin(), slots.end(),
                           [](auto& s) { return s->state == _VLBuffer::Free; });
    // With no free slot the frame is skipped and no event is posted; the program must return a
    // slot with vlPutFree before the next transfer can deliver.
    if (it == slots.end()) return;
    VLControlValue s = controlOf(p, mem, VL_SIZE);
    std::vector<uint32_t> px(size_t(s.xyVal.x) * size_t(s.xyVal.y));
    renderInput(retrace(), s.xyVal.x, s.xyVal.y, px.data());
    (*it)->bytes.assign(size, 0);
    vl::sim::toUYVY(px.data(), s.xyVal.x, s.xyVal.y, (*it)->bytes.data());
    b->second->makeValid(**it);
  } else {
    _VLBuffer::Slot* slot = b->second->oldest(_VLBuffer::Valid);
    if (!slot) return;
    // The bytes are copied because the program may free and refill the slot afterwards. The slot
    // stays Consumed, which keeps it from being sent again, until vlPutFree returns it.
    keptMemory.push_back(slot->bytes);
    slot->state = _VLBuffer::Consumed;
  }
  if (p.mask & VLTransferCompleteMask) post(p.server, VLTransferComplete, p.id, mem);
}

// Starting to read goes back to field 0, so a capture begins with the first field of a new picture
// even if the last one stopped between two fields.
void liveReading(bool on) {
  std::lock_guard g(lock);
  if (on) liveField = 0;
  if (on) liveFieldNext.store(0);
}

// The period whose picture a paced first field delivers: the current one when its picture
// has not been copied yet and its first half has not passed, else the next, at its start.
std::atomic<int64_t> steppedCount{0};
// The half puts the reading in the middle of a period, so taking the floor gives the count itself
// with no rounding at a period's edge.
double steppedTime() { return double(steppedCount.load()) + 0.5; }

// The counter that the program's waits step, for a run of the program ("stepped FILE").
std::unique_ptr<vl::sim::SteppedCounter> waitCounter;
// This and the two functions below are installed as the retrace source and read waitCounter
// without a check. The source must be taken away before waitCounter is reset or replaced, as
// stepRetrace, reset and installWaitCounter do.
double waitCounterPeriods() { return waitCounter->periods(); }
void waitCounterReach(int64_t period) { waitCounter->reach(period); }
void waitCounterLook() { waitCounter->look(); }

int64_t pacedPeriod() {
  // Here time does not pass by itself: each first field moves the count one period, so every frame
  // gets a new period however fast the program reads.
  if (stepped.load()) {
    steppedCount.fetch_add(1);
    pacedLast = int64_t(std::floor(irisgl::retraceTime()));
    return pacedLast;
  }
  const double now = irisgl::retraceTime();
  int64_t p = int64_t(std::floor(now));
  // With pacedLast at 9, a call at 10.2 delivers 10 at once, while a call at 10.7 is past the half
  // and waits for 11. A second call at 10.2 after 10 was delivered also waits for 11, so no period
  // is delivered twice.
  if (p <= pacedLast || now - double(p) >= 0.5) {
    p = std::max(p, pacedLast) + 1;
    if (waitCounter) {
      // The wait for the next period moves a counter stepped by waits there (the counter's
      // count lies a whole number of periods from the program's).
      waitCounter->reach(p - std::llround(now - waitCounter->periods()));
    } else {
      while (irisgl::retraceTime() < double(p)) usleep(500);
    }
  }
  pacedLast = p;
  return p;
}

bool liveNextField(int w, int h, uint32_t* out) {
  int64_t when = -1;
  // Both fields of a paced frame show its period.
  if (paced.load()) when = liveFieldNext.load() == 0 ? (pacedLast = pacedPeriod()) : pacedLast;
  std::lock_guard g(lock);
  int f = liveField;
  // The second field of a paced frame comes from the picture its first field rendered.
  if (when < 0 || f == 0 || liveFrame.size() != size_t(w) * size_t(h) * 2) {
    liveFrame.resize(size_t(w) * size_t(h) * 2);
    renderInput(when >= 0 ? when : retrace(), w, h * 2, liveFrame.data());
  }
  liveField ^= 1;
  liveFieldNext.store(liveField);
  for (int j = 0; j < h; ++j)
    std::copy_n(liveFrame.data() + size_t(2 * j + f) * size_t(w), w, out + size_t(j) * size_t(w));
  return true;
}

const irisgl::LiveVideo kLive = {liveReading, liveNextField};

uint8_t clip8(double v) { return uint8_t(std::clamp(std::lround(v), 0L, 255L)); }

// Accepts binary P6 files with a maximum value of 255 and sides from 1 to 4096; the limits are
// checked before the pixels are allocated. A comment in the header is refused, since the numbers
// are read straight after each other.
bool readPpm(const std::string& path, int& w, int& h, std::vector<uint32_t>& out) {
  std::ifstream f(path, std::ios::binary);
  std::string magic;
  int maxval = 0;
  if (!(f >> magic >> w >> h >> maxval) || magic != "P6" || maxval != 255 || w <= 0 || h <= 0 ||
      w > 4096 || h > 4096)
    return false;
  // Exactly one whitespace byte parts the header from the pixels. Skipping more would eat pixel
  // bytes that happen to look like spaces.
  f.get();
  std::vector<uint8_t> rgb(size_t(w) * size_t(h) * 3);
  if (!f.read(reinterpret_cast<char*>(rgb.data()), std::streamsize(rgb.size()))) return false;
  out.resize(size_t(w) * size_t(h));
  for (size_t i = 0; i < out.size(); ++i) out[i] = px::pack(rgb[3 * i], rgb[3 * i + 1], rgb[3 * i + 2]);
  return true;
}

void loadBoardScript() {
  if (scriptLoaded) return;
  // Set before the attempt, so the script is tried once per process even if it is refused. reset()
  // sets it as well, which keeps the environment's script from changing a board that a test has
  // set up.
  scriptLoaded = true;
  const char* path = std::getenv("ZELKO_VIDEO_BOARD");
  if (path && *path) vl::sim::loadScript(path);
}

}  // namespace

VLServer vlOpenVideo(const char*) {
  std::lock_guard g(lock);
  // Loaded before the injection check, so that a script can make this very call fail.
  loadBoardScript();
  if (injected("vlOpenVideo")) return nullptr;
  auto* s = new _VLServer;
  s->eventFd = eventfd(0, EFD_SEMAPHORE | EFD_NONBLOCK | EFD_CLOEXEC);
  if (s->eventFd < 0) {
    delete s;
    return fail(VLBadServer, static_cast<VLServer>(nullptr));
  }
  s->dropsReported = retrace();
  servers.insert(s);
  irisgl::setLiveVideo(&kLive);
  lastError = VLSuccess;
  return s;
}

int vlCloseVideo(VLServer s) {
  std::lock_guard g(lock);
  if (injected("vlCloseVideo")) return -1;
  if (!validServer(s)) return fail(VLBadServer, -1);
  // The connection's paths go first, then its buffers, so no path is left holding a pointer to a
  // deleted buffer. Handles and data addresses taken from those buffers end here too.
  for (auto it = pathTable.begin(); it != pathTable.end();)
    it = it->second.server == s ? pathTable.erase(it) : std::next(it);
  for (auto it = bufferTable.begin(); it != bufferTable.end();) {
    if ((*it)->server == s) {
      delete *it;
      it = bufferTable.erase(it);
    } else {
      ++it;
    }
  }
  servers.erase(s);
  close(s->eventFd);
  delete s;
  if (servers.empty()) irisgl::setLiveVideo(nullptr);
  return 0;
}

VLNode vlGetNode(VLServer s, int32_t type, int32_t kind, int32_t number) {
  std::lock_guard g(lock);
  if (injected("vlGetNode")) return -1;
  if (!validServer(s)) return fail(VLBadServer, -1);
  VLNode n = vl::sim::nodeId(type, kind, number);
  return n ? n : fail(VLBadNode, -1);
}

VLPath vlCreatePath(VLServer s, VLDev, VLNode source, VLNode drain) {
  std::lock_guard g(lock);
  // Gives the screen paths already running their picture for this retrace before the new path is
  // made.
  vl::sim::tick();
  if (injected("vlCreatePath")) return -1;
  if (!validServer(s)) return fail(VLBadServer, -1);
  if (nodeType(source) != VL_SRC || nodeType(drain) != VL_DRN || !vl::sim::nodeKind(source) ||
      !vl::sim::nodeKind(drain))
    return fail(VLBadNode, -1);
  int32_t rec[8] = {};
  rec[7] = recordWord;
  // An installed allocator receives a record of eight words, zero but for the last, which
  // setRecordWord sets. Its result must be positive and not in use, or the call fails with
  // VLBadPath. Without one, ids count up from 1.
  VLPath id = allocatePathId ? allocatePathId(rec) : ++pathCounter;
  if (id <= 0 || pathTable.count(id)) return fail(VLBadPath, -1);
  Path& p = pathTable[id];
  p.id = id;
  p.server = s;
  p.source = source;
  p.drain = drain;
  return id;
}

int vlAddNode(VLServer s, VLPath path, VLNode node) {
  std::lock_guard g(lock);
  if (injected("vlAddNode")) return -1;
  Path* p = findPath(s, path);
  if (!p) return fail(VLBadPath, -1);
  if (nodeType(node) != VL_DRN || p->drain2) return fail(VLBadNode, -1);
  p->drain2 = node;
  return 0;
}

int vlSetupPaths(VLServer s, VLPath* paths, uint32_t count, VLUsageType, VLUsageType) {
  std::lock_guard g(lock);
  if (injected("vlSetupPaths")) return -1;
  if (!paths) return fail(VLBadPath, -1);
  // Every path is checked before any is marked, so one bad id in the list leaves all of them as
  // they were.
  for (uint32_t i = 0; i < count; ++i)
    if (!findPath(s, paths[i])) return fail(VLBadPath, -1);
  for (uint32_t i = 0; i < count; ++i) findPath(s, paths[i])->setup = true;
  return 0;
}

int vlDestroyPath(VLServer s, VLPath path) {
  std::lock_guard g(lock);
  if (injected("vlDestroyPath")) return -1;
  if (!findPath(s, path)) return fail(VLBadPath, -1);
  pathTable.erase(path);
  return 0;
}

int vlSetControl(VLServer s, VLPath path, VLNode node, VLControlType type, VLControlValue* v) {
  std::lock_guard g(lock);
  if (injected("vlSetControl")) return -1;
  Path* p = findPath(s, path);
  if (!p) return fail(VLBadPath, -1);
  if (!onPath(*p, node)) return fail(VLBadNode, -1);
  if (!v) return fail(VLBadValue, -1);
  if (type == VL_SIZE && (v->xyVal.x < 0 || v->xyVal.y < 0 || v->xyVal.x > 4096 ||
                          v->xyVal.y > 4096))
    return fail(VLBadValue, -1);
  p->controls[{node, type}] = *v;
  // Only accepted settings reach the log, in call order and with repeats; a refused node or value
  // leaves no trace.
  controlLog.push_back({path, node, type, v->words[0], v->words[1]});
  return 0;
}

int vlGetControl(VLServer s, VLPath path, VLNode node, VLControlType type, VLControlValue* v) {
  std::lock_guard g(lock);
  if (injected("vlGetControl")) return -1;
  Path* p = findPath(s, path);
  if (!p) return fail(VLBadPath, -1);
  if (!onPath(*p, node)) return fail(VLBadNode, -1);
  if (!v) return fail(VLBadValue, -1);
  *v = controlOf(*p, node, type);
  return 0;
}

// Needs vlSetupPaths first. A screen node is served at once and again by later ticks while the
// path is active, but a memory node gets one transfer per call, so the program calls this again
// for each further frame.
int vlBeginTransfer(VLServer s, VLPath path, int, VLTransferDescriptor*) {
  std::lock_guard g(lock);
  if (injected("vlBeginTransfer")) return -1;
  Path* p = findPath(s, path);
  if (!p || !p->setup) return fail(VLBadPath, -1);
  p->active = true;
  p->lastRetrace = -1;
  runScreen(*p, retrace());
  runMemory(*p);
  return 0;
}

int vlEndTransfer(VLServer s, VLPath path) {
  std::lock_guard g(lock);
  if (injected("vlEndTransfer")) return -1;
  Path* p = findPath(s, path);
  if (!p) return fail(VLBadPath, -1);
  p->active = false;
  return 0;
}

int vlGetTransferSize(VLServer s, VLPath path) {
  std::lock_guard g(lock);
  if (injected("vlGetTransferSize")) return -1;
  Path* p = findPath(s, path);
  if (!p) return fail(VLBadPath, -1);
  VLNode mem = memoryNode(*p);
  if (!mem) return fail(VLBadNode, -1);
  return int(transferSize(*p, mem));
}

// The path serves only to check that the node is a memory node on it. The buffer takes part in
// transfers after vlRegisterBuffer, and its slots hold no bytes until they are filled.
VLBuffer vlCreateBuffer(VLServer s, VLPath path, VLNode node, int frames) {
  std::lock_guard g(lock);
  if (injected("vlCreateBuffer")) return nullptr;
  Path* p = findPath(s, path);
  if (!p) return fail(VLBadPath, static_cast<VLBuffer>(nullptr));
  if (!onPath(*p, node) || vl::sim::nodeKind(node) != VL_MEM)
    return fail(VLBadNode, static_cast<VLBuffer>(nullptr));
  if (frames <= 0 || frames > 64) return fail(VLBadValue, static_cast<VLBuffer>(nullptr));
  auto* b = new _VLBuffer;
  b->server = s;
  for (int i = 0; i < frames; ++i) {
    b->slots.push_back(std::make_unique<_VLBuffer::Slot>());
    b->slots.back()->info.slot = i;
  }
  bufferTable.insert(b);
  return b;
}

int vlRegisterBuffer(VLServer s, VLPath path, VLNode node, VLBuffer buffer) {
  std::lock_guard g(lock);
  if (injected("vlRegisterBuffer")) return -1;
  Path* p = findPath(s, path);
  if (!p) return fail(VLBadPath, -1);
  if (!onPath(*p, node)) return fail(VLBadNode, -1);
  if (!bufferTable.count(buffer)) return fail(VLBadBuffer, -1);
  // A node has one buffer: registering a second replaces the first on this path, without
  // destroying it.
  p->buffers[node] = buffer;
  return 0;
}

int vlDeregisterBuffer(VLServer s, VLPath path, VLNode node, VLBuffer buffer) {
  std::lock_guard g(lock);
  if (injected("vlDeregisterBuffer")) return -1;
  Path* p = findPath(s, path);
  if (!p) return fail(VLBadPath, -1);
  auto it = p->buffers.find(node);
  if (it == p->buffers.end() || it->second != buffer) return fail(VLBadBuffer, -1);
  p->buffers.erase(it);
  return 0;
}

int vlDestroyBuffer(VLServer, VLBuffer buffer) {
  std::lock_guard g(lock);
  if (injected("vlDestroyBuffer")) return -1;
  if (!bufferTable.count(buffer)) return fail(VLBadBuffer, -1);
  // Taken off every path before it is deleted, because runMemory follows the registered pointer
  // without looking it up in bufferTable.
  for (auto& [id, p] : pathTable)
    for (auto it = p.buffers.begin(); it != p.buffers.end();)
      it = it->second == buffer ? p.buffers.erase(it) : std::next(it);
  bufferTable.erase(buffer);
  delete buffer;
  return 0;
}

// First step for sending: take a slot, write through vlGetActiveRegion, call vlPutValid, then
// begin a transfer. The caller chooses the size, up to 268435456 bytes, and the slot is zeroed so
// that no bytes of an earlier frame remain.
VLInfoPtr vlGetNextFree(VLServer, VLBuffer buffer, size_t size) {
  std::lock_guard g(lock);
  if (injected("vlGetNextFree")) return nullptr;
  if (!bufferTable.count(buffer)) return fail(VLBadBuffer, static_cast<VLInfoPtr>(nullptr));
  if (size > (size_t(1) << 28)) return fail(VLBadValue, static_cast<VLInfoPtr>(nullptr));
  for (auto& slot : buffer->slots)
    if (slot->state == _VLBuffer::Free) {
      slot->bytes.assign(size, 0);
      slot->state = _VLBuffer::Filling;
      slot->taken = true;
      return &slot->info;
    }
  return fail(VLBufferFull, static_cast<VLInfoPtr>(nullptr));
}

VLInfoPtr vlGetNextValid(VLServer, VLBuffer buffer) {
  std::lock_guard g(lock);
  if (injected("vlGetNextValid")) return nullptr;
  if (!bufferTable.count(buffer)) return fail(VLBadBuffer, static_cast<VLInfoPtr>(nullptr));
  if (_VLBuffer::Slot* slot = buffer->oldest(_VLBuffer::Valid)) {
    // Held keeps a second vlGetNextValid from returning the same frame, so a program can hold
    // several at once. They come back through vlPutFree in the order they were filled.
    slot->state = _VLBuffer::Held;
    slot->taken = true;
    return &slot->info;
  }
  return fail(VLBufferEmpty, static_cast<VLInfoPtr>(nullptr));
}

// The address is good until the slot is filled again after vlPutFree, or the buffer is destroyed.
void* vlGetActiveRegion(VLServer, VLBuffer buffer, VLInfoPtr info) {
  std::lock_guard g(lock);
  if (injected("vlGetActiveRegion")) return nullptr;
  if (!bufferTable.count(buffer)) return fail(VLBadBuffer, static_cast<void*>(nullptr));
  // The record is matched by address alone: one of a destroyed buffer is not read.
  auto it = std::find_if(buffer->slots.begin(), buffer->slots.end(),
                         [info](auto& slot) { return &slot->info == info; });
  if (it == buffer->slots.end()) return fail(VLBadBuffer, static_cast<void*>(nullptr));
  auto& bytes = (*it)->bytes;
  // A slot of no bytes still has an address to copy nothing to.
  static uint8_t none;
  return bytes.empty() ? &none : bytes.data();
}

int vlPutValid(VLServer, VLBuffer buffer) {
  std::lock_guard g(lock);
  if (injected("vlPutValid")) return -1;
  if (!bufferTable.count(buffer)) return fail(VLBadBuffer, -1);
  for (auto& slot : buffer->slots)
    if (slot->state == _VLBuffer::Filling) {
      buffer->makeValid(*slot);
      return 0;
    }
  return fail(VLBufferEmpty, -1);
}

int vlPutFree(VLServer, VLBuffer buffer) {
  std::lock_guard g(lock);
  if (injected("vlPutFree")) return -1;
  if (!bufferTable.count(buffer)) return fail(VLBadBuffer, -1);
  // Only a slot the program took comes back, the one filled first: a frame the board filled
  // and nobody has read yet stays, and a slot still being filled is put valid before.
  _VLBuffer::Slot* back =
      buffer->oldest([](const _VLBuffer::Slot& slot) { return slot.taken && slot.state != _VLBuffer::Filling; });
  if (!back) return fail(VLBufferEmpty, -1);
  // The bytes stay in place; they are overwritten when the slot is next filled.
  back->state = _VLBuffer::Free;
  back->taken = false;
  return 0;
}

int vlBufferDone(VLBuffer buffer) {
  std::lock_guard g(lock);
  // The board takes slots at once, so a buffer with no free slot gets none back.
  if (!bufferTable.count(buffer)) return 1;
  for (auto& slot : buffer->slots)
    if (slot->state == _VLBuffer::Free) return 0;
  return 1;
}

int vlSelectEvents(VLServer s, VLPath path, VLEventMask mask) {
  std::lock_guard g(lock);
  if (injected("vlSelectEvents")) return -1;
  Path* p = findPath(s, path);
  if (!p) return fail(VLBadPath, -1);
  // Decides only which transfer events runMemory posts from now on; events already queued stay
  // there.
  p->mask = mask;
  return 0;
}

int vlCheckEvent(VLServer s, VLEventMask mask, VLEvent* event) {
  std::lock_guard g(lock);
  // A program's polling drives the screen nodes: each poll gives them the chance to do the current
  // retrace. It comes before the injection check, so even a failed poll does so.
  vl::sim::tick();
  if (injected("vlCheckEvent")) return -1;
  if (!validServer(s)) return fail(VLBadServer, -1);
  postDrops(s);
  for (size_t i = 0; i < s->events.size(); ++i)
    if (maskOf(s->events[i].reason) & mask) {
      VLEvent e = take(s, i);
      if (event) *event = e;
      return 0;
    }
  return fail(VLNoEvent, -1);
}

int vlPending(VLServer s) {
  std::lock_guard g(lock);
  vl::sim::tick();
  if (injected("vlPending")) return -1;
  if (!validServer(s)) return fail(VLBadServer, -1);
  postDrops(s);
  return int(s->events.size());
}

int vlNextEvent(VLServer s, VLEvent* event) {
  std::lock_guard g(lock);
  if (injected("vlNextEvent")) return -1;
  if (!validServer(s)) return fail(VLBadServer, -1);
  if (s->events.empty()) return fail(VLNoEvent, -1);
  VLEvent e = take(s, 0);
  if (event) *event = e;
  return 0;
}

int vlConnectionNumber(VLServer s) {
  std::lock_guard g(lock);
  return validServer(s) ? s->eventFd : fail(VLBadServer, -1);
}

int vlGetErrno() { return lastError; }

const char* vlStrError(int error) {
  switch (error) {
    case VLSuccess: return "Success";
    case VLBadServer: return "Bad server connection";
    case VLBadNode: return "Bad node";
    case VLBadPath: return "Bad path";
    case VLBadControl: return "Bad control";
    case VLBadValue: return "Bad control value";
    case VLBadBuffer: return "Bad buffer";
    case VLNoEvent: return "No event";
    case VLBufferEmpty: return "Buffer empty";
    case VLBufferFull: return "Buffer full";
    case VLInjected: return "Board failure";
    default: return "Unknown video error";
  }
}

void vlPerror(const char* text) {
  std::fprintf(stderr, "%s: %s\n", text ? text : "", vlStrError(lastError));
}

void vlSetPathIdAllocator(int32_t (*allocate)(void* record)) {
  std::lock_guard g(lock);
  allocatePathId = allocate;
}

namespace vl::sim {

void paceLive(bool on) {
  paced.store(on);
  // Forgets the last delivered period, so the next first field can take the current one instead of
  // waiting for a later one.
  pacedLast = INT64_MIN;
}

void stepRetrace(bool on) {
  // The two ways of stepping exclude each other. The source is removed before the counter is
  // destroyed, because the source's functions read through it.
  if (on && waitCounter) {
    std::lock_guard g(lock);
    irisgl::setRetraceSource(nullptr);
    waitCounter.reset();
  }
  if (on == stepped.load()) return;
  // Stepping works only through pacedPeriod, so it turns pacing on. Turning stepping off leaves
  // pacing on; paceLive(false) or reset() ends it.
  if (on) paced.store(true);
  stepped.store(on);
  irisgl::setRetraceSource(on ? steppedTime : nullptr);
}

void skipRetraces(int n) {
  if (n <= 0) return;
  if (stepped.load()) steppedCount.fetch_add(n);
  if (waitCounter) waitCounter->skip(n);
}

// Clears the input, the injected faults and the logs, but not open servers, paths or buffers;
// those remain until the program closes them.
void reset() {
  std::lock_guard g(lock);
  if (stepped.load() || waitCounter) {
    stepped.store(false);
    irisgl::setRetraceSource(nullptr);
    waitCounter.reset();
  }
  paced.store(false);
  pacedLast = INT64_MIN;
  input = nullptr;
  inputFrames.clear();
  frameWidth = 720;
  frameHeight = 486;
  drops.clear();
  stalls = failedTransfers = 0;
  failures.clear();
  recordWord = 0;
  controlLog.clear();
  keptMemory.clear();
  keptScreen.clear();
  scriptLoaded = true;  // a test sets the board itself
}

void setInput(InputFrame f) {
  std::lock_guard g(lock);
  input = std::move(f);
}

void setInputFrames(int width, int height, std::vector<std::vector<uint32_t>> frames) {
  std::lock_guard g(lock);
  // Each frame is cut or zero-padded to width x height, so renderInput can copy whole lines
  // without checking the length of a frame.
  for (auto& f : frames) f.resize(size_t(width) * size_t(height));
  frameWidth = width;
  frameHeight = height;
  inputFrames = std::move(frames);
}

void dropAt(int64_t when) {
  std::lock_guard g(lock);
  drops.insert(when);
}
void stallTransfers(int count) {
  std::lock_guard g(lock);
  stalls = count;
}
void failTransfers(int count) {
  std::lock_guard g(lock);
  failedTransfers = count;
}
void failCall(const std::string& call, int nth) {
  std::lock_guard g(lock);
  failures[call] = std::max(nth, 1);
}
void setRecordWord(int32_t word) {
  std::lock_guard g(lock);
  recordWord = word;
}

// The count lives in the first eight bytes of a shared mapping, so processes that open the same
// path step one counter. The file is not truncated: a new one starts at zero, and one that is long
// enough keeps its count. On failure count_ is not set, and the other methods test it before use.
SteppedCounter::SteppedCounter(const std::string& path) {
  const int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) return;
  struct stat st {};
  if (fstat(fd, &st) == 0 && (st.st_size >= off_t(sizeof(int64_t)) || ftruncate(fd, sizeof(int64_t)) == 0)) {
    void* p = mmap(nullptr, sizeof(int64_t), PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (p != MAP_FAILED) count_ = static_cast<std::atomic<int64_t>*>(p);
  }
  // The mapping stays in force after the descriptor is closed.
  close(fd);
}

SteppedCounter::~SteppedCounter() {
  if (count_) munmap(count_, sizeof(int64_t));
}

double SteppedCounter::periods() const {
  return count_ ? double(count_->load()) / double(kSteps) : 0.0;
}

void SteppedCounter::reach(int64_t period) {
  if (!count_) return;
  int64_t now = count_->load();
  // A failed exchange reloads the current count, so the loop ends once another process has moved
  // it far enough. The count is not set back: from 5 * kSteps + 3, reach(5) does nothing and
  // reach(6) stores 6 * kSteps.
  while (now < period * kSteps && !count_->compare_exchange_weak(now, period * kSteps)) {
  }
}

void SteppedCounter::skip(int64_t periods) {
  if (count_) count_->fetch_add(periods * kSteps);
}

void SteppedCounter::look() {
  // Each look moves the count one step, so a program that spins reading the retrace sees a new
  // period after kSteps looks instead of spinning for ever.
  if (count_) count_->fetch_add(1);
}

namespace {

// The counter of `path`, or null with a message when the file cannot be had.
std::unique_ptr<SteppedCounter> openWaitCounter(const std::string& path) {
  auto counter = std::make_unique<SteppedCounter>(path);
  if (counter->ok()) return counter;
  std::fprintf(stderr, "video board: cannot keep the retrace count in %s\n", path.c_str());
  return nullptr;
}

void installWaitCounter(std::unique_ptr<SteppedCounter> counter) {
  // Ends either kind of stepping before the old counter is destroyed by the assignment below;
  // otherwise the source's functions could read a counter that is gone.
  if (stepped.exchange(false) || waitCounter) irisgl::setRetraceSource(nullptr);
  waitCounter = std::move(counter);
  irisgl::setRetraceSource(waitCounterPeriods, waitCounterReach, waitCounterLook);
}

}  // namespace

bool stepByWaits(const std::string& path) {
  std::lock_guard g(lock);
  auto counter = openWaitCounter(path);
  if (!counter) return false;
  installWaitCounter(std::move(counter));
  return true;
}

bool loadScript(const char* path) {
  std::lock_guard g(lock);
  std::ifstream f(path);
  if (!f) {
    std::fprintf(stderr, "video board: cannot read the script %s\n", path);
    return false;
  }
  std::string line;
  int number = 0;
  // The script's settings are gathered here and put in force only once every line has been
  // read, so that a refused script leaves the board as it was (and makes no counter file).
  std::vector<std::vector<uint32_t>> frames;
  int w = 0, h = 0;
  std::set<int64_t> newDrops;
  // Zero is a setting of its own: "stall 0" clears stalls set earlier, while a script without the
  // line leaves them alone.
  int newStalls = -1, newFailedTransfers = -1;  // -1: no such line
  std::map<std::string, int> newFailures;
  bool hasWord = false;
  int32_t newWord = 0;
  std::string steppedPath;
  while (std::getline(f, line)) {
    ++number;
    std::istringstream in(line);
    std::string word, arg;
    if (!(in >> word) || word[0] == '#') continue;
    long long n = 1;
    bool ok = true;
    if (word == "frame") {
      // The rest of the line is the file name, so it may contain spaces.
      std::getline(in >> std::ws, arg);
      std::vector<uint32_t> px;
      int fw = 0, fh = 0;
      // The first frame fixes the size and the others must match it, because renderInput reads all
      // stored frames with one width and height.
      ok = readPpm(arg, fw, fh, px) && (frames.empty() || (fw == w && fh == h));
      if (ok) {
        w = fw;
        h = fh;
        frames.push_back(std::move(px));
      }
    } else if (word == "drop") {
      ok = bool(in >> n);
      if (ok) newDrops.insert(n);
    } else if (word == "stall" || word == "failtransfer") {
      ok = bool(in >> n) && n >= 0 && n < 1000000;
      if (ok) (word == "stall" ? newStalls : newFailedTransfers) = int(n);
    } else if (word == "fail") {
      ok = bool(in >> arg);
      // The number is optional: "fail vlGetNode" fails the next call and "fail vlGetNode 3" the
      // third. n is set again because a failed read can leave zero in it.
      if (ok && !(in >> n)) n = 1;
      ok = ok && n >= 1 && n < 1000000;
      if (ok) newFailures[arg] = int(n);
    } else if (word == "stepped") {
      std::getline(in >> std::ws, arg);
      ok = !arg.empty();
      if (ok) steppedPath = arg;
    } else if (word == "word") {
      ok = bool(in >> n) && n >= INT32_MIN && n <= INT32_MAX;
      if (ok) {
        hasWord = true;
        newWord = int32_t(n);
      }
    } else {
      ok = false;
    }
    if (!ok) {
      std::fprintf(stderr, "video board: %s line %d not understood: %s\n", path, number,
                   line.c_str());
      return false;
    }
  }
  std::unique_ptr<SteppedCounter> counter;
  // Opening the counter is the last step that can fail, so it comes before the first change to the
  // board.
  if (!steppedPath.empty() && !(counter = openWaitCounter(steppedPath))) return false;
  if (counter) installWaitCounter(std::move(counter));
  // Drops are added to those already set, and failures replace only entries for the same call.
  // Frames, further down, replace the old ones as a whole.
  drops.insert(newDrops.begin(), newDrops.end());
  if (newStalls >= 0) stalls = newStalls;
  if (newFailedTransfers >= 0) failedTransfers = newFailedTransfers;
  for (auto& [call, nth] : newFailures) failures[call] = nth;
  if (hasWord) recordWord = newWord;
  if (!frames.empty()) {
    frameWidth = w;
    frameHeight = h;
    inputFrames = std::move(frames);
  }
  return true;
}

VLNode nodeId(int32_t type, int32_t kind, int32_t number) {
  if ((type != VL_SRC && type != VL_DRN) || kind < VL_VIDEO || kind > VL_SCREEN) return 0;
  int32_t num = number == VL_ANY ? 15 : number;
  if (num < 0 || num > 15) return 0;
  // The added 1 keeps a valid id from being 0, which means no node. It can carry out of the low
  // four bits: type 1, kind 2, number 15 gives 304, and 304 >> 4 ends in 3. nodeKind therefore
  // subtracts 1 first: 303 >> 4 is 18, whose low four bits are 2.
  return 1 + (type << 8) + (kind << 4) + num;
}

int32_t nodeKind(VLNode node) { return node > 0 ? ((node - 1) >> 4) & 0xf : 0; }

const std::vector<ControlSet>& controls() { return controlLog; }
void clearControls() {
  std::lock_guard g(lock);
  controlLog.clear();
}
const std::vector<std::vector<uint8_t>>& keptMemoryFrames() { return keptMemory; }
const std::vector<std::vector<uint32_t>>& keptScreenFrames() { return keptScreen; }

// Returns a copy made under the lock, so it stays as it was when paths are later created or
// destroyed.
std::vector<PathInfo> paths() {
  std::lock_guard g(lock);
  std::vector<PathInfo> out;
  for (auto& [id, p] : pathTable) out.push_back({id, p.source, p.drain, p.drain2, p.active});
  return out;
}

int buffersAlive() {
  std::lock_guard g(lock);
  return int(bufferTable.size());
}

bool serverOpen() {
  std::lock_guard g(lock);
  return !servers.empty();
}

// Safe to call as often as wanted within a retrace: runScreen does the work for each active path
// once and skips it after that.
void tick() {
  std::lock_guard g(lock);
  int64_t now = retrace();
  for (auto& [id, p] : pathTable) runScreen(p, now);
}

// Each pair of pixels becomes four bytes: one colour pair taken from the average of both, and a
// brightness for each. With an odd width the last column is not written, so a width of 5 fills
// columns 0 to 3 and the caller must have set the rest, as runMemory does with zeros.
void toUYVY(const uint32_t* packed, int width, int height, uint8_t* out) {
  for (int y = 0; y < height; ++y)
    for (int x = 0; x + 1 < width; x += 2) {
      const uint32_t* p = packed + size_t(y) * size_t(width) + size_t(x);
      double r0 = px::red(p[0]), g0 = px::green(p[0]), b0 = px::blue(p[0]);
      double r1 = px::red(p[1]), g1 = px::green(p[1]), b1 = px::blue(p[1]);
      auto luma = [](double r, double g, double b) {
        // Black gives 16 and white 16 + 219.859 * 255 / 256, which rounds to 235. The weights in
        // each of the two colour sums below add up to zero, so any grey gives 128 there.
        return 16 + (65.738 * r + 129.057 * g + 25.064 * b) / 256;
      };
      double r = (r0 + r1) / 2, g = (g0 + g1) / 2, b = (b0 + b1) / 2;
      uint8_t* o = out + (size_t(y) * size_t(width) + size_t(x)) * 2;
      o[0] = clip8(128 + (-37.945 * r - 74.494 * g + 112.439 * b) / 256);
      o[1] = clip8(luma(r0, g0, b0));
      o[2] = clip8(128 + (112.439 * r - 94.154 * g - 18.285 * b) / 256);
      o[3] = clip8(luma(r1, g1, b1));
    }
}

}  // namespace vl::sim
