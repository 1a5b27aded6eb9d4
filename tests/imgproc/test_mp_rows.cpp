// Every row and every pixel of a frame is handed to exactly one worker, whatever the number of
// workers; each worker writes only what it was handed (ThreadSanitizer checks the rest).
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "tests/imgproc/kernel_fixture.h"

namespace {

std::vector<uint8_t> Visits;  // one counter per row or per pixel

void RowFork() {
  while (MpSpanNext()) {
    int32_t offset, pixels, x, y;
    MpSpanInfo(&offset, &pixels, &x, &y);
    Visits[size_t(y)]++;
    EXPECT_EQ(offset, y * FrameWidth + x);
  }
}

void PixelFork() {
  int32_t offset, count;
  MpForkInfo(&offset, &count);
  for (int32_t i = 0; i < count; ++i) Visits[size_t(offset + i)]++;
}

// Two passes over the rows in one fork, the counter reset between them by all workers.
void TwoPassFork() {
  while (MpSpanNext()) Visits[size_t(MpSpanGetY())]++;
  MpForkResetCounter();
  while (MpSpanNext()) Visits[size_t(MpSpanGetY())]++;
}

TEST(MpRows, EveryRowAndPixelIsProcessedExactlyOnce) {
  setGeometry(720, 576);
  for (int n : workerCounts()) {
    SCOPED_TRACE(n);
    Workers pool(n);
    for (int frame = 0; frame < 3; ++frame) {
      Visits.assign(size_t(FrameHeight), 0);
      MpFork(RowFork, FramePixelSize, 0);
      EXPECT_EQ(std::count(Visits.begin(), Visits.end(), 1), FrameHeight);

      Visits.assign(size_t(FramePixelSize), 0);
      MpFork(PixelFork, FramePixelSize, 0);
      EXPECT_EQ(std::count(Visits.begin(), Visits.end(), 1), FramePixelSize);

      Visits.assign(size_t(FramePixelSize / 4), 0);
      MpFork(PixelFork, FramePixelSize / 4, 0);
      EXPECT_EQ(std::count(Visits.begin(), Visits.end(), 1), FramePixelSize / 4);

      Visits.assign(1001, 0);
      MpFork(PixelFork, 1001, 0);
      EXPECT_EQ(std::count(Visits.begin(), Visits.end(), 1), 1001);

      Visits.assign(size_t(FrameHeight), 0);
      MpFork(TwoPassFork, FramePixelSize, 0);
      EXPECT_EQ(std::count(Visits.begin(), Visits.end(), 2), FrameHeight);
    }
  }
}

}  // namespace
