// bench-libs: zelko_ddr
// The frame work of the SCSI and GIO drivers on 720 x 576 frames: the QuickFrame's weave of
// two fields into a frame and back, and the GIO conversion (rows reversed, 4-byte device
// pixels to 3-byte frame pixels and back), against a memcpy of the same frame.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "ddr/scsi_drivers.h"
#include "ddr/transfer.h"
#include "zevezazave/frameGeometry.h"

namespace {

// A video frame takes 2 bytes a pixel, 829,440 in all; a device frame takes 4, or 1,658,880; a
// frame of 3-byte pixels takes 1,244,160.
constexpr int32_t Width = 720, Height = 576;
constexpr size_t Video = size_t(Width) * Height * 2, Device = size_t(Width) * Height * 4,
                 Frame = size_t(Width) * Height * 3;

// Gives a repeatable pattern that is not constant, each value cut to its low 8 bits. The second
// term grows by one every 1440 bytes, a video row of 720 x 2: byte 1440 is (10080 + 1) mod 256 =
// 97.
std::vector<uint8_t> Filled(size_t bytes) {
  std::vector<uint8_t> v(bytes);
  for (size_t i = 0; i < bytes; ++i) v[i] = uint8_t(i * 7 + i / 1440);
  return v;
}

void BM_MemcpyVideoFrame(benchmark::State& state) {
  const std::vector<uint8_t> from = Filled(Video);
  std::vector<uint8_t> to(Video);
  for (auto _ : state) {
    std::memcpy(to.data(), from.data(), Video);
    // A compiler barrier, not part of the copy: writes that other code could see must be done by
    // this point in each pass.
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(Video));
}

void BM_QuickFrameWeave(benchmark::State& state) {
  const std::vector<uint8_t> fields = Filled(Video);
  std::vector<uint8_t> frame(Video);
  for (auto _ : state) {
    // The sizes are the bytes of a row, 1440, and the rows of one field, 288; two fields of 288 x
    // 1440 bytes make up exactly the Video bytes of either buffer.
    qfScsiWeave(fields.data(), frame.data(), Width * 2, Height / 2);
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(Video));
}

void BM_QuickFrameUnweave(benchmark::State& state) {
  const std::vector<uint8_t> frame = Filled(Video);
  std::vector<uint8_t> fields(Video);
  for (auto _ : state) {
    qfScsiUnweave(frame.data(), fields.data(), Width * 2, Height / 2);
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(Video));
}

void BM_MemcpyDeviceFrame(benchmark::State& state) {
  const std::vector<uint8_t> from = Filled(Device);
  std::vector<uint8_t> to(Device);
  for (auto _ : state) {
    std::memcpy(to.data(), from.data(), Device);
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(Device));
}

void BM_GioRowReversalLoad(benchmark::State& state) {
  // The conversion is handed two pointers and no size, so the shared frame size is set before it
  // is called. Nothing puts the old values back.
  FrameWidth = Width;
  FrameHeight = Height;
  const std::vector<uint8_t> device = Filled(Device);
  std::vector<uint8_t> frame(Frame);
  for (auto _ : state) {
    TransferGioToFrame(device.data(), frame.data());
    benchmark::ClobberMemory();
  }
  // Counts the 4-byte side, though only three quarters as many bytes land in the frame, so the
  // rate compares directly with BM_MemcpyDeviceFrame.
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(Device));
}

void BM_GioRowReversalSave(benchmark::State& state) {
  FrameWidth = Width;
  FrameHeight = Height;
  const std::vector<uint8_t> frame = Filled(Frame);
  std::vector<uint8_t> device(Device);
  for (auto _ : state) {
    TransferFrameToGio(frame.data(), device.data());
    benchmark::ClobberMemory();
  }
  // Counted on the device side as in the load, although the source here is the smaller 3-byte
  // frame.
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(Device));
}

BENCHMARK(BM_MemcpyVideoFrame);
BENCHMARK(BM_QuickFrameWeave);
BENCHMARK(BM_QuickFrameUnweave);
BENCHMARK(BM_MemcpyDeviceFrame);
BENCHMARK(BM_GioRowReversalLoad);
BENCHMARK(BM_GioRowReversalSave);

}  // namespace
