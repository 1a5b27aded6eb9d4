// The frame store's process-wide state is shared with sproc children, which are threads.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <thread>
#include <vector>

#include "zevezazave/frameId.h"
#include "zevezazave/ioError.h"

namespace {

TEST(FrameStoreThreads, IdentitiesMadeByManyThreadsAllDiffer) {
  constexpr int kThreads = 6, kIds = 5000;
  // The outer vector has its full size before the first thread starts, and each thread appends
  // only to its own list, so no lock is needed.
  std::vector<std::vector<FrameId>> made(kThreads);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([&made, t] {
      for (int i = 0; i < kIds; ++i) made[t].emplace_back();
    });
  for (auto& th : threads) th.join();
  // The set drops duplicates, so its size reaches 6 x 5000 = 30000 only when no two pairs of
  // seconds and microseconds are equal.
  std::set<std::pair<uint32_t, int32_t>> seen;
  for (const auto& list : made)
    for (const FrameId& id : list) seen.insert({uint32_t(id.getSeconds()), id.getMicroseconds()});
  EXPECT_EQ(seen.size(), size_t(kThreads * kIds));
}

TEST(FrameStoreThreads, ConcurrentRaisersLeaveOneOfTheirCodes) {
  IoClearError();
  testing::internal::CaptureStderr();
  std::vector<std::thread> threads;
  for (int code : {11, 12, 22})
    threads.emplace_back([code] {
      for (int i = 0; i < 200; ++i) IoSetError(code, 0, "test", i);
    });
  for (auto& th : threads) th.join();
  testing::internal::GetCapturedStderr();
  int last = IoGetError();
  // Which thread stores last is up to the scheduler, so each of the three codes is accepted.
  EXPECT_TRUE(last == 11 || last == 12 || last == 22) << last;
  IoClearError();
}

}  // namespace
