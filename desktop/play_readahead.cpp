// The read-ahead process: a share-group child that fills the ring of frame lists from the
// frame store ahead of the player. The ready flag of each list is the hand-over: the child
// fills a list only while it is clear and sets it (release) last; the player reads a list only
// after acquiring the set flag and clears it when done. The ring's header words are shared
// too and go through atomic references. Each side that waits for the other's flag blocks on
// one condition that every change of a flag, restart and stop notifies; the wait also ends
// after a nap's length, so that the child still reaches its safe points and the player still
// notices a child that has gone.
#include <cerrno>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <mutex>

#include "desktop/play.h"
#include "imgproc/mp.h"
#include "model/clip.h"
#include "model/edit.h"
#include "platform/process/process.h"
#include "base/error.h"
#include "base/home.h"
#include "shell/graphics.h"
#include "zevezazave/frameGeometry.h"

PlayFrameList** PlayFrameLists = nullptr;
std::atomic<int32_t> PlayReadAheadRestart{0};
std::atomic<int32_t> PlayReadAheadStop{0};
std::atomic<pid_t> PlayReadAheadPid{-1};
std::atomic<int32_t> PlayReadAheadDir{1};
DissolveFrameInfoStruct* PlayDissolveSources = nullptr;
float* PlayMixA = nullptr;
float* PlayMixB = nullptr;
void (*PlayReadListFunction)(PlayFrameList* list, int32_t hires) = nullptr;

namespace {

constexpr int32_t MontageClass = 121;
constexpr int32_t DissolveClass = 126;
// The longest either side waits before looking again on its own: the child's nap, after which
// the player probes the child.
constexpr std::chrono::milliseconds HandOverNap{10};

std::mutex HandOverLock;
std::condition_variable HandOver;

// Whether the ring was made for full frames: its lists are read as they were made, whatever
// the menu's choice has become since (the ring is made again for a new choice).
bool RingHires = false;

// After a change of a ready flag, restart or stop: the lock is taken once so that a waiter
// that has just found its condition false is already waiting when the notice comes.
void wakeHandOver() {
  { std::lock_guard<std::mutex> hold(HandOverLock); }
  HandOver.notify_all();
}

// Until ready() holds, a notice or a nap at most; true when it holds.
template <class Ready>
bool waitHandOver(Ready ready) {
  std::unique_lock<std::mutex> hold(HandOverLock);
  return HandOver.wait_for(hold, HandOverNap, ready);
}

int32_t lists() { return PlayFrameLists && PlayFrameLists[0] ? PlayFrameLists[0]->Rings : 0; }
int32_t slots() { return PlayFrameLists && PlayFrameLists[0] ? PlayFrameLists[0]->Count : 0; }
int32_t clipFrames() { return ViewFrames ? *ViewFrames : 0; }

std::atomic_ref<int32_t> word(int which) { return std::atomic_ref<int32_t>(PlayFrameLists[0]->Words[which]); }

bool plain(int32_t f) { return !PlayMixA || PlayMixA[f] == 1.0f; }

void readList(PlayFrameList* list) {
  if (PlayReadListFunction) {
    PlayReadListFunction(list, RingHires ? 1 : 0);
  } else if (RingHires) {
    ReadFrameList(list);
  } else {
    ReadProxyList(list);
  }
  // The one hand-over of the list: the readers only read. A reader that failed hands the list
  // over all the same.
  list->Loaded.store(1, std::memory_order_release);
  wakeHandOver();
}

int32_t wrap(int64_t f, int32_t n) {
  if (n <= 0) return 0;
  f %= n;
  return int32_t(f < 0 ? f + n : f);
}

void setPriority() {
  sysmp(MP_MUSTRUN, int(MpDiskReadProcessor));
  if (MpProcessors < 3) {
    if (schedctl(NDPRI, 0, 0) < 0) std::fprintf(stderr, "Play NDPRI failed\n");
  } else if (schedctl(NDPRI, 0, 38) < 0) {
    std::fprintf(stderr, "Play NDPRI MIN failed\n");
  }
}

void rebuildTables(int32_t allowDissolves) {
  const int32_t n = clipFrames();
  const size_t count = size_t(n > 0 ? n : 1);
  auto* sources = static_cast<DissolveFrameInfoStruct*>(
      std::realloc(PlayDissolveSources, count * sizeof(DissolveFrameInfoStruct)));
  if (sources) PlayDissolveSources = sources;
  auto* a = static_cast<float*>(std::realloc(PlayMixA, count * sizeof(float)));
  if (a) PlayMixA = a;
  auto* b = static_cast<float*>(std::realloc(PlayMixB, count * sizeof(float)));
  if (b) PlayMixB = b;
  if (!sources || !a || !b) ErrorUnix("Allocation Buffer for Dissolve Clip.");
  MoClip* soft = ViewClipPtr ? ViewClipPtr->SoftClip : nullptr;
  const bool montage = GraphicsAlpha && allowDissolves && soft && objIsA(soft, MontageClass);
  // Every entry starts plain, the spare one of a clip without frames too: the ring then
  // fills its slots with frame 0, and the display reads that entry.
  for (size_t k = 0; k < count; ++k) {
    ClipFrame* own = ViewFramePtr && n > 0 ? &ViewFramePtr[k] : nullptr;
    PlayDissolveSources[k] = {own, own, 1.0f, 1.0f};
    PlayMixA[k] = PlayMixB[k] = 1.0f;
  }
  for (int32_t k = 0; montage && k < n; ++k) {
    const MoTransition* trx = nullptr;
    long offset = 0;
    if (montageGetTrxAt(soft, k, TrxLocators(2), &trx, &offset) == -1) continue;
    if (!trx || !objIsA(const_cast<MoTransition*>(trx), DissolveClass)) {
      if (Debug) std::printf("What! Dissolve in progress but no transition info!\n");
      continue;
    }
    auto* dissolve = const_cast<MoTransition*>(trx);
    DissolveInfoStruct info{};
    dissolveGetInfo(dissolve, &info);
    if (int(info.type) != 0) continue;
    DissolveFrameInfoStruct frame{};
    dissolveGetInfoOnFrame(dissolve, offset, &frame);
    // A shot that claims frames its clip lacks leaves a source out: the montage renders such
    // a frame black, so it stays plain and the ring streams that rendered frame.
    if (!frame.outgoing || !frame.incoming) continue;
    PlayDissolveSources[k] = frame;
    PlayMixA[k] = frame.first;
    PlayMixB[k] = frame.second;
  }
}

}  // namespace

int32_t PlayRingWord(int which) { return word(which).load(std::memory_order_acquire); }
void PlayRingSetWord(int which, int32_t value) { word(which).store(value, std::memory_order_release); }

int32_t PlayReadAheadStep(double r, double* accumulator) {
  const double whole = std::trunc(r);
  if (r == whole) return int32_t(whole < 1 ? 1 : whole);
  *accumulator += r - whole;
  if (*accumulator > 1.0) *accumulator -= 1.0;
  const int32_t d = int32_t(std::trunc(r + *accumulator));
  return d < 1 ? 1 : d;
}

void PlayReadAheadProcess(void*) {
  PlayReadAheadStop.store(0, std::memory_order_release);
  setPriority();
  const int32_t n = lists(), s = slots();
  while (!PlayReadAheadStop.load(std::memory_order_acquire)) {
    // Restart point: every list is thrown away and filling starts at the current frame.
    for (int32_t i = 0; i < n; ++i) PlayFrameLists[i]->Loaded.store(0, std::memory_order_release);
    PlayRingSetWord(PlayWriteIndex, -1);
    PlayRingSetWord(PlayReadList, 0);
    PlayRingSetWord(PlayReadSlot, 0);
    int32_t f = std::atomic_ref<int32_t>(PlayFrameNumeric.Value).load(std::memory_order_acquire);
    f = wrap(f, clipFrames());
    bool pending = false;
    int32_t pendingFrame = 0;
    double accumulator = 0;
    PlayReadAheadRestart.store(0, std::memory_order_release);

    while (!PlayReadAheadStop.load(std::memory_order_acquire) &&
           !PlayReadAheadRestart.load(std::memory_order_acquire)) {
      const int32_t w = (PlayRingWord(PlayWriteIndex) + 1) % n;
      PlayRingSetWord(PlayWriteIndex, w);
      PlayFrameList* list = PlayFrameLists[w];
      while (!waitHandOver([list] {
        return !list->Loaded.load(std::memory_order_acquire) || PlayReadAheadRestart.load(std::memory_order_acquire) ||
               PlayReadAheadStop.load(std::memory_order_acquire);
      }))
        ProcessSafePoint();
      ProcessSafePoint();
      if (PlayReadAheadRestart.load(std::memory_order_acquire) || PlayReadAheadStop.load(std::memory_order_acquire))
        break;
      // The transport changes the rates while this runs: each is read whole, with no lock.
      const int16_t effective = std::atomic_ref<int16_t>(PlayEffectiveRate).load(std::memory_order_relaxed);
      const int16_t refresh = std::atomic_ref<int16_t>(PlayRefreshRate).load(std::memory_order_relaxed);
      const double r = double(effective) / double(refresh > 0 ? refresh : 1);
      const int32_t dir = PlayReadAheadDir.load(std::memory_order_acquire) < 0 ? -1 : 1;
      const int32_t frames = clipFrames();
      int32_t slot = 0;
      if (pending) {
        list->Frame[0].Frame = PlayDissolveSources[pendingFrame].incoming->No;
        list->FrameNo[0] = pendingFrame;
        pending = false;
        slot = 1;
      }
      while (slot < s) {
        if (frames <= 0) {
          list->Frame[slot].Frame = 0;
          list->FrameNo[slot++] = 0;
          continue;
        }
        const int32_t d = PlayReadAheadStep(r, &accumulator) * dir;
        if (plain(f)) {
          list->Frame[slot].Frame = ViewFramePtr[f].No;
          list->FrameNo[slot++] = f;
        } else {
          list->Frame[slot].Frame = PlayDissolveSources[f].outgoing->No;
          list->FrameNo[slot++] = f;
          if (slot == s) {
            pending = true;
            pendingFrame = f;
          } else {
            list->Frame[slot].Frame = PlayDissolveSources[f].incoming->No;
            list->FrameNo[slot++] = f;
          }
        }
        f = wrap(int64_t(f) + d, frames);
      }
      readList(list);
    }
  }
  pid_t self = ProcessSelf();
  PlayReadAheadPid.compare_exchange_strong(self, -1);
  ProcessExit(0);
}

void InitPlayReadAhead(int32_t allowDissolves) {
  KillPlayReadAhead();
  FramesFreeFrameLists(&PlayFrameLists);
  RingHires = PlayHires != 0;
  PlayFrameLists = FramesAllocateFrameLists(RingHires ? FrameByteSizeIO : ProxyByteSizeIO);
  if (!PlayFrameLists) ErrorUnix("Allocating PlayFrameList");
  // A pool too small for one frame in each list gives lists of no slots: no ring to play from.
  if (slots() < 1) {
    FramesFreeFrameLists(&PlayFrameLists);
    errno = ENOMEM;
    ErrorUnix("Allocating PlayFrameList");
  }
  for (int32_t i = 0; i < lists(); ++i) PlayFrameLists[i]->Loaded.store(0, std::memory_order_release);
  PlayRingSetWord(PlayWriteIndex, -1);
  PlayRingSetWord(PlayReadList, 0);
  PlayRingSetWord(PlayReadSlot, 0);
  rebuildTables(allowDissolves);
}

void StartPlayReadAhead(int32_t direction) {
  PlayReadAheadDir.store(direction < 0 ? -1 : 1, std::memory_order_release);
  PlayReadAheadRestart.store(1, std::memory_order_release);
  PlayReadAheadStop.store(0, std::memory_order_release);
  wakeHandOver();
  if (!PlayFrameLists) InitPlayReadAhead(0);
  int32_t attempts = 100;
  for (int32_t i = 0; i < attempts && PlayReadAheadRestart.load(std::memory_order_acquire); ++i) {
    const pid_t pid = PlayReadAheadPid.load(std::memory_order_acquire);
    if (pid == -1) {
      PlayReadAheadPid.store(sproc(PlayReadAheadProcess, PR_SALL, nullptr), std::memory_order_release);
    } else if (ProcessKill(pid, 0) != 0) {
      if (errno == ESRCH) {
        ProcessWaitpid(pid, nullptr, 0);
        PlayReadAheadPid.store(sproc(PlayReadAheadProcess, PR_SALL, nullptr), std::memory_order_release);
      } else if (++attempts > 200) {
        ErrorUnix("Starting PlayReadAheadProcess");
      }
    }
    sginap(i == 0 ? 0 : 20);
  }
  if (PlayReadAheadPid.load(std::memory_order_acquire) == -1 || PlayReadAheadRestart.load(std::memory_order_acquire))
    ErrorUnix("Starting PlayReadAheadProcess");
}

void KillPlayReadAhead() {
  const pid_t pid = PlayReadAheadPid.load(std::memory_order_acquire);
  if (pid == -1) return;
  PlayReadAheadRestart.store(1, std::memory_order_release);
  PlayReadAheadStop.store(1, std::memory_order_release);
  wakeHandOver();
  const int r = ProcessKill(pid, SIGKILL);
  const int err = errno;
  // The ring is freed right after a kill: return only once the process has ended.
  ProcessWaitpid(pid, nullptr, 0);
  PlayReadAheadPid.store(-1, std::memory_order_release);
  if (r != 0 && err != ESRCH) {
    errno = err;
    ErrorUnix("Killing PlayReadAheadProcess");
  }
}

int32_t PlayReadAheadRedirect(int32_t direction) {
  direction = direction < 0 ? -1 : 1;
  // Without a ring (one refused for want of room) nothing is filled in any direction: the
  // start below makes the ring or reports the refusal again.
  if (PlayFrameLists && direction == PlayReadAheadDir.load(std::memory_order_acquire)) return 0;
  PlayReadAheadDir.store(direction, std::memory_order_release);
  PlayReadAheadRestart.store(1, std::memory_order_release);
  PlayReadAheadStop.store(0, std::memory_order_release);
  wakeHandOver();
  const pid_t pid = PlayReadAheadPid.load(std::memory_order_acquire);
  if (pid == -1) {
    StartPlayReadAhead(direction);
  } else if (ProcessKill(pid, SIGCONT) != 0 && errno == ESRCH) {
    ProcessWaitpid(pid, nullptr, 0);
    PlayReadAheadPid.store(-1, std::memory_order_release);
    StartPlayReadAhead(direction);
  }
  for (int64_t polls = 0; PlayReadAheadRestart.load(std::memory_order_acquire); ++polls) {
    sginap(3);
    // A read-ahead that died while turning is replaced rather than waited for.
    if (polls % 32 == 31) {
      const pid_t p = PlayReadAheadPid.load(std::memory_order_acquire);
      if (p == -1 || ProcessKill(p, 0) != 0) {
        if (p != -1) ProcessWaitpid(p, nullptr, 0);
        PlayReadAheadPid.store(-1, std::memory_order_release);
        StartPlayReadAhead(direction);
      }
    }
  }
  sginap(9);
  return 1;
}

PlayFrameList* PlayWaitCurrentList() {
  // No ring to wait on: starting the read-ahead makes one or reports why it cannot.
  if (!PlayFrameLists) StartPlayReadAhead(PlayReadAheadDir.load(std::memory_order_acquire));
  for (;;) {
    PlayFrameList* list = nullptr;
    if (waitHandOver([&list] {
          list = PlayFrameLists[PlayRingWord(PlayReadList)];
          return !PlayReadAheadRestart.load(std::memory_order_acquire) && list->Loaded.load(std::memory_order_acquire);
        }))
      return list;
    // A read-ahead that has gone would leave this wait hanging: start a new one.
    const pid_t pid = PlayReadAheadPid.load(std::memory_order_acquire);
    if (pid == -1 || ProcessKill(pid, 0) != 0) {
      if (pid != -1) ProcessWaitpid(pid, nullptr, 0);
      PlayReadAheadPid.store(-1, std::memory_order_release);
      StartPlayReadAhead(PlayReadAheadDir.load(std::memory_order_acquire));
    }
  }
}

void PlayForwardsIncrement() {
  const int32_t slot = (PlayRingWord(PlayReadSlot) + 1) % slots();
  PlayRingSetWord(PlayReadSlot, slot);
  if (slot != 0) return;
  const int32_t current = PlayRingWord(PlayReadList);
  PlayRingSetWord(PlayReadList, (current + 1) % lists());
  PlayFrameLists[current]->Loaded.store(0, std::memory_order_release);
  wakeHandOver();
  PlayWaitCurrentList();
}

// The ring is filled in the play direction, so stepping back also moves on in the ring.
void PlayBackwardsDec() { PlayForwardsIncrement(); }
