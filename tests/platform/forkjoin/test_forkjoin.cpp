#include "platform/forkjoin/forkjoin.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <numeric>
#include <set>
#include <stdexcept>
#include <thread>
#include <vector>

namespace {

struct PoolSize {
  explicit PoolSize(int n) { EXPECT_EQ(m_set_procs(n), 0); }
  ~PoolSize() {
    m_kill_procs();
    m_set_procs(0);
  }
};

std::vector<int> counts() { return {1, 2, 3, 7, fj_machine_processors()}; }

struct Seen {
  std::vector<int> runs;  // runs[id]: how often worker id ran; each worker writes its own entry
  int numprocs[64] = {};
};

TEST(ForkJoin, EveryWorkerRunsOnceWithItsOwnId) {
  for (int n : counts()) {
    SCOPED_TRACE(n);
    PoolSize size(n);
    for (int fork = 0; fork < 3; ++fork) {
      Seen seen;
      seen.runs.assign(size_t(n), 0);
      ASSERT_EQ(m_fork(
                    [](void* p) {
                      auto* s = static_cast<Seen*>(p);
                      int id = m_get_myid();
                      s->runs[size_t(id)]++;
                      if (id < 64) s->numprocs[id] = m_get_numprocs();
                    },
                    &seen),
                0);
      EXPECT_EQ(std::count(seen.runs.begin(), seen.runs.end(), 1), n);
      for (int id = 0; id < std::min(n, 64); ++id) EXPECT_EQ(seen.numprocs[id], n);
    }
    EXPECT_EQ(m_get_myid(), 0);
  }
}

// m_next hands each value out once per fork; m_sync is a barrier that resets the counter.
struct Counted {
  std::vector<std::vector<unsigned>> first, second;  // per worker
  std::atomic<int> beforeSync{0};
  std::vector<int> sawAll;
  int items = 0;
};

TEST(ForkJoin, CounterHandsOutEachValueOnceAndSyncResetsIt) {
  for (int n : counts()) {
    SCOPED_TRACE(n);
    PoolSize size(n);
    for (int fork = 0; fork < 2; ++fork) {
      Counted c;
      c.items = 500;
      c.first.resize(size_t(n));
      c.second.resize(size_t(n));
      c.sawAll.assign(size_t(n), 0);
      m_fork(
          [](void* p) {
            auto* c = static_cast<Counted*>(p);
            size_t id = size_t(m_get_myid());
            for (unsigned k; (k = m_next()) < unsigned(c->items);) c->first[id].push_back(k);
            c->beforeSync.fetch_add(1);
            m_sync();
            c->sawAll[id] = c->beforeSync.load() == m_get_numprocs();
            for (unsigned k; (k = m_next()) < unsigned(c->items);) c->second[id].push_back(k);
          },
          &c);
      for (auto* pass : {&c.first, &c.second}) {
        std::vector<unsigned> all;
        for (auto& v : *pass) all.insert(all.end(), v.begin(), v.end());
        std::sort(all.begin(), all.end());
        std::vector<unsigned> expected(size_t(c.items));
        std::iota(expected.begin(), expected.end(), 0u);
        EXPECT_EQ(all, expected);
      }
      EXPECT_EQ(std::count(c.sawAll.begin(), c.sawAll.end(), 1), n);
    }
  }
}

// Shares go to whichever thread is free first. Each must still run exactly once, with its own
// number, share 0 on the calling thread, never two at once on one thread, and with the function
// and context of its own fork: two functions alternate over back-to-back forks, each with a
// context that ends with its fork, so that a late worker running a share of a fork already
// returned, or of the next fork with the last one's function, shows (ASan sees the context).
thread_local bool InShare = false;

struct Claimed {
  char tag;
  int n;
  std::vector<int> runs;                 // per share
  std::vector<std::thread::id> threads;  // per share
  std::atomic<int> faults{0};
};

template <char Tag>
void claimedShare(void* p) {
  auto* c = static_cast<Claimed*>(p);
  if (InShare || c->tag != Tag || m_get_numprocs() != c->n) c->faults.fetch_add(1);
  InShare = true;
  const int id = m_get_myid();
  if (id < 0 || id >= c->n) {
    c->faults.fetch_add(1);
  } else {
    c->runs[size_t(id)]++;
    c->threads[size_t(id)] = std::this_thread::get_id();
    // Uneven shares, so that some threads come back for more while others are still busy.
    volatile unsigned sink = 0;
    for (int i = 0; i < 200 * (id % 4); ++i) sink = sink + unsigned(i);
  }
  InShare = false;
}

TEST(ForkJoin, SharesClaimedByAnyThreadRunOnceEachWithTheirOwnForkAndId) {
  for (int n : counts()) {
    SCOPED_TRACE(n);
    PoolSize size(n);
    for (bool released : {false, true}) {
      if (released) m_rele_procs();
      else m_park_procs();
      for (int fork = 0; fork < 200; ++fork) {
        const bool a = fork % 2 == 0;
        Claimed c{a ? 'A' : 'B', n, std::vector<int>(size_t(n), 0), std::vector<std::thread::id>(size_t(n)), {}};
        ASSERT_EQ(m_fork(a ? claimedShare<'A'> : claimedShare<'B'>, &c), 0);
        ASSERT_EQ(c.faults.load(), 0) << "fork " << fork;
        ASSERT_EQ(std::count(c.runs.begin(), c.runs.end(), 1), n) << "fork " << fork;
        EXPECT_EQ(c.threads[0], std::this_thread::get_id());
        EXPECT_LE(std::set<std::thread::id>(c.threads.begin(), c.threads.end()).size(), size_t(n));
        ASSERT_EQ(m_get_myid(), 0);
      }
    }
    m_park_procs();
  }
}

// Shares that meet at m_sync again and again in one fork each have a thread of their own: at
// every barrier all shares still counted have arrived before any leaves, whichever threads took
// them, also when a share leaves by an exception before the first barrier.
struct Barriers {
  static constexpr int Rounds = 4;
  int n = 0, thrower = -1;
  std::atomic<int> arrived[Rounds] = {};
  std::vector<std::vector<int>> sawAll;  // [share][round]
  std::atomic<int> finished{0};
};

TEST(ForkJoin, RepeatedBarriersSeeEveryShareArriveWhoeverRunsIt) {
  struct Case {
    const char* name;
    int thrower;  // the share that throws before the first barrier; -1 none, -2 the last
  };
  for (const Case t : {Case{"no share throws", -1}, Case{"share 1 throws", 1}, Case{"the last share throws", -2}}) {
    for (int n : counts()) {
      SCOPED_TRACE(testing::Message() << t.name << ", " << n << " workers");
      PoolSize size(n);
      const int thrower = t.thrower == -2 ? n - 1 : t.thrower < n ? t.thrower : -1;
      for (int fork = 0; fork < 3; ++fork) {
        Barriers b;
        b.n = n;
        b.thrower = thrower;
        b.sawAll.assign(size_t(n), std::vector<int>(Barriers::Rounds, 0));
        auto work = [](void* p) {
          auto* b = static_cast<Barriers*>(p);
          const int id = m_get_myid();
          if (id == b->thrower) throw std::runtime_error("share failed");
          const int counted = b->n - (b->thrower >= 0);
          for (int r = 0; r < Barriers::Rounds; ++r) {
            b->arrived[r].fetch_add(1);
            m_sync();
            b->sawAll[size_t(id)][size_t(r)] = b->arrived[r].load() == counted;
          }
          b->finished.fetch_add(1);
        };
        if (thrower >= 0) {
          EXPECT_THROW(m_fork(work, &b), std::runtime_error);
        } else {
          EXPECT_EQ(m_fork(work, &b), 0);
        }
        EXPECT_EQ(b.finished.load(), n - (thrower >= 0));
        for (int id = 0; id < n; ++id) {
          if (id == thrower) continue;
          EXPECT_EQ(b.sawAll[size_t(id)], std::vector<int>(Barriers::Rounds, 1)) << "share " << id;
        }
      }
    }
  }
}

TEST(ForkJoin, ExceptionInAWorkerReachesTheCallerAfterAllReturn) {
  for (int n : {1, 3, fj_machine_processors()}) {
    SCOPED_TRACE(n);
    PoolSize size(n);
    std::atomic<int> finished{0};
    // The last worker throws; the others meet at the barrier, which must not wait for it.
    auto work = [](void* p) {
      auto* done = static_cast<std::atomic<int>*>(p);
      if (m_get_myid() == m_get_numprocs() - 1) throw std::runtime_error("worker failed");
      m_sync();
      done->fetch_add(1);
    };
    EXPECT_THROW(m_fork(work, &finished), std::runtime_error);
    EXPECT_EQ(finished.load(), n - 1);
    // The pool keeps working afterwards.
    finished = 0;
    ASSERT_EQ(m_fork([](void* p) { static_cast<std::atomic<int>*>(p)->fetch_add(1); }, &finished), 0);
    EXPECT_EQ(finished.load(), n);
  }
}

TEST(ForkJoin, RefusesNestingAndBadCounts) {
  PoolSize size(3);
  std::atomic<int> nested{0};
  m_fork(
      [](void* p) {
        static_cast<std::atomic<int>*>(p)->fetch_add(m_fork([](void*) {}, nullptr) == -1);
      },
      &nested);
  EXPECT_EQ(nested.load(), 3);
  EXPECT_EQ(m_set_procs(-1), -1);
  EXPECT_EQ(m_get_numprocs(), 3);
}

TEST(ForkJoin, ParkReleaseKillAndLockKeepForksWorking) {
  PoolSize size(4);
  struct Shared {
    long total = 0;  // guarded by m_lock
  } shared;
  auto add = [](void* p) {
    for (int i = 0; i < 1000; ++i) {
      m_lock();
      static_cast<Shared*>(p)->total++;
      m_unlock();
    }
  };
  for (int round = 0; round < 3; ++round) {
    EXPECT_EQ(m_rele_procs(), 0);
    EXPECT_EQ(m_fork(add, &shared), 0);
    EXPECT_EQ(m_park_procs(), 0);
    if (round == 1) {
      EXPECT_EQ(m_kill_procs(), 0);
    }
  }
  EXPECT_EQ(shared.total, 3 * 4 * 1000);
}

// The pool lives to the end of the process: exit() with workers started (waiting between
// forks, released or parked, or in the middle of a fork) ends the process with its status.
TEST(ForkJoin, ExitWithAStartedPoolEndsWithItsStatus) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  enum Where { Between, Released, InForkCaller, InForkWorker };
  struct Case {
    const char* name;
    Where where;
  };
  for (const Case c : {Case{"between forks", Between}, Case{"released", Released},
                       Case{"inside a fork, the caller", InForkCaller},
                       Case{"inside a fork, a worker", InForkWorker}}) {
    SCOPED_TRACE(c.name);
    static Where where;
    where = c.where;
    EXPECT_EXIT(
        {
          m_set_procs(3);
          if (where == Released) m_rele_procs();
          m_fork([](void*) {}, nullptr);
          if (where == InForkCaller || where == InForkWorker)
            m_fork(
                [](void*) {
                  if (m_get_myid() == (where == InForkCaller ? 0 : 1)) {
                    fflush(nullptr);
                    exit(5);
                  }
                  // The other workers stay in the fork until the process ends.
                  for (;;) m_sync();
                },
                nullptr);
          fflush(nullptr);
          exit(5);
        },
        ::testing::ExitedWithCode(5), "");
  }
}

}  // namespace
