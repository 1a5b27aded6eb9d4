#include "platform/forkjoin/forkjoin.h"

#include "platform/forkjoin/cpu.h"
#include "platform/process/process.h"


#include <atomic>
#include <chrono>
#include <cerrno>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

namespace {

// Bounds the pool so that a wild -p value cannot start thousands of threads.
constexpr int MaxWorkers = 1024;
// How long a worker polls for the next fork before it blocks: forks come in bursts (a kernel a
// frame, a channel at a time), and a wake-up from the futex costs far more than a short poll.
// Parked workers poll only briefly; the caller waits for the workers the same way.
constexpr auto ReleasedPoll = std::chrono::microseconds(100);
constexpr auto ParkedPoll = std::chrono::microseconds(20);

struct Pool {
  std::vector<std::thread> threads;
  int running = 1;  // workers of the started pool, the calling thread included
  int wanted = 0;   // m_set_procs; 0 for one per processor

  // A fork is published by bumping `generation`; function, context and `ticket` are written
  // before it. The ticket holds the fork's generation (high half) and the next share not yet
  // claimed (low half): shares 1..n-1 are claimed from it by whichever thread is free first.
  std::atomic<uint32_t> generation{0};
  std::atomic<uint64_t> ticket{0};
  std::atomic<bool> stop{false};
  std::atomic<bool> parked{true};
  std::atomic<int> remaining{0};  // shares 1..n-1 not yet finished
  MForkFunction function = nullptr;
  void* context = nullptr;
  bool inFork = false;

  std::atomic<unsigned> counter{0};

  std::mutex syncMutex;
  std::condition_variable syncWake;
  int participants = 1;
  int arrived = 0;
  uint64_t phase = 0;

  std::mutex errorMutex;
  std::exception_ptr error;

  std::mutex lock;
};

// Never destroyed: exit() may come while workers wait between forks or are inside one (from
// the caller or from a worker), and neither joinable threads nor a condition variable with
// blocked waiters may be destroyed. The threads end with the process.
Pool& pool = *new Pool;
thread_local int MyId = 0;

void cpuRelax() {
#if defined(__x86_64__) || defined(__i386__)
  __builtin_ia32_pause();
#endif
}

void dropFromSync() {
  std::lock_guard<std::mutex> guard(pool.syncMutex);
  --pool.participants;
  if (pool.arrived > 0 && pool.arrived >= pool.participants) {
    pool.arrived = 0;
    ++pool.phase;
    pool.counter.store(0);
    pool.syncWake.notify_all();
  }
}

void runShare() {
  try {
    pool.function(pool.context);
  } catch (...) {
    {
      std::lock_guard<std::mutex> guard(pool.errorMutex);
      if (!pool.error) pool.error = std::current_exception();
    }
    dropFromSync();
  }
}

// Polls `word` until it differs from `old` or the poll time runs out; then blocks on it.
template <class T>
T awaitChange(std::atomic<T>& word, T old, bool parkedPoll) {
  T now = word.load(std::memory_order_acquire);
  if (now != old) return now;
  auto limit = std::chrono::steady_clock::now() + (parkedPoll ? ParkedPoll : ReleasedPoll);
  for (unsigned polls = 1;; ++polls) {
    cpuRelax();
    now = word.load(std::memory_order_acquire);
    if (now != old) return now;
    if (polls % 64 == 0 && std::chrono::steady_clock::now() > limit) break;
  }
  while ((now = word.load(std::memory_order_acquire)) == old) word.wait(old, std::memory_order_acquire);
  return now;
}

// Claims and runs shares of fork `generation` until none is left: a share is the worker number
// m_get_myid gives inside it, whichever thread runs it, so that each share runs exactly once and
// sees what it would see on a worker of its own. A thread takes another share only once it is
// done with the last, so a fork that meets at m_sync still has every share on a thread of its
// own: none finishes before all have arrived, and each waiting thread holds one.
void runClaimedShares(uint32_t generation, int shares) {
  const int own = MyId;
  uint64_t t = pool.ticket.load(std::memory_order_acquire);
  for (;;) {
    if (uint32_t(t >> 32) != generation || int(uint32_t(t)) >= shares) break;
    if (!pool.ticket.compare_exchange_weak(t, t + 1, std::memory_order_acq_rel, std::memory_order_acquire)) continue;
    MyId = int(uint32_t(t));
    runShare();
    if (pool.remaining.fetch_sub(1, std::memory_order_acq_rel) == 1) pool.remaining.notify_one();
    t = pool.ticket.load(std::memory_order_acquire);
  }
  MyId = own;
}

// A worker that wakes after the others have taken every share of the fork goes back to waiting.
void workerMain(int id, int shares, uint32_t seen) {
  MyId = id;
  // A pool started while the caller is pinned for real-time work still spreads over the machine.
  fj_run_anywhere();
  for (;;) {
    uint32_t now = awaitChange(pool.generation, seen, pool.parked.load(std::memory_order_relaxed));
    seen = now;
    if (pool.stop.load(std::memory_order_acquire)) return;
    runClaimedShares(now, shares);
  }
}

int wantedWorkers() {
  int n = pool.wanted > 0 ? pool.wanted : fj_machine_processors();
  return n < 1 ? 1 : n;
}

void endPool() {
  if (pool.threads.empty()) return;
  pool.stop.store(true, std::memory_order_release);
  pool.generation.fetch_add(1, std::memory_order_release);
  pool.generation.notify_all();
  for (auto& t : pool.threads) t.join();
  pool.threads.clear();
  pool.stop.store(false);
  pool.running = 1;
}

void startPool(int n) {
  uint32_t start = pool.generation.load();
  pool.threads.reserve(size_t(n - 1));
  for (int id = 1; id < n; ++id) pool.threads.emplace_back(workerMain, id, n, start);
  pool.running = n;
}

}  // namespace

int fj_machine_processors() {
  int n = ProcessProcessors();
  return n < 1 ? 1 : n > MaxWorkers ? MaxWorkers : n;
}

int m_set_procs(int count) {
  if (count < 0 || count > MaxWorkers || pool.inFork) {
    errno = EINVAL;
    return -1;
  }
  pool.wanted = count;
  if (!pool.threads.empty() && pool.running != wantedWorkers()) endPool();
  return 0;
}

int m_get_numprocs() { return pool.inFork ? pool.running : wantedWorkers(); }

int m_get_myid() { return MyId; }

int m_fork(MForkFunction function, void* context) {
  if (pool.inFork || MyId != 0) {
    errno = EINVAL;
    return -1;
  }
  int n = wantedWorkers();
  if (pool.running != n) {
    endPool();
    startPool(n);
  }
  pool.function = function;
  pool.context = context;
  pool.counter.store(0);
  pool.participants = n;
  pool.arrived = 0;
  pool.error = nullptr;
  pool.remaining.store(n - 1, std::memory_order_relaxed);
  pool.inFork = true;
  const uint32_t generation = pool.generation.load(std::memory_order_relaxed) + 1;
  if (n > 1) {
    pool.ticket.store(uint64_t(generation) << 32 | 1u, std::memory_order_release);
    pool.generation.store(generation, std::memory_order_release);
    pool.generation.notify_all();
  }
  // Share 0 is always the caller's; then it takes the shares of workers not yet awake.
  runShare();
  if (n > 1) runClaimedShares(generation, n);
  for (int left; (left = pool.remaining.load(std::memory_order_acquire)) != 0;) awaitChange(pool.remaining, left, false);
  pool.inFork = false;
  pool.participants = 1;
  if (pool.error) {
    std::exception_ptr error = pool.error;
    pool.error = nullptr;
    std::rethrow_exception(error);
  }
  return 0;
}

unsigned m_next() { return pool.counter.fetch_add(1, std::memory_order_relaxed); }

void m_sync() {
  std::unique_lock<std::mutex> guard(pool.syncMutex);
  if (pool.participants <= 1) {
    pool.counter.store(0);
    return;
  }
  uint64_t phase = pool.phase;
  if (++pool.arrived >= pool.participants) {
    pool.arrived = 0;
    ++pool.phase;
    pool.counter.store(0);
    pool.syncWake.notify_all();
  } else {
    pool.syncWake.wait(guard, [phase] { return pool.phase != phase; });
  }
}

int m_park_procs() {
  pool.parked.store(true, std::memory_order_relaxed);
  return 0;
}

int m_rele_procs() {
  pool.parked.store(false, std::memory_order_relaxed);
  return 0;
}

int m_kill_procs() {
  if (pool.inFork) {
    errno = EINVAL;
    return -1;
  }
  endPool();
  return 0;
}

void m_lock() { pool.lock.lock(); }
void m_unlock() { pool.lock.unlock(); }
