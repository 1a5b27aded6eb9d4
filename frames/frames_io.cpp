// The frames module's transfers: frames, proxies and data frames one at a time (every failure
// fatal), raw block transfers, the write-behind frame cache, the player's rings read in disk
// order, and the saving of the whole frame-buffer pool into the partition.
#include <sys/mman.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <new>
#include <vector>

#include "platform/process/process.h"
#include "base/error.h"
#include "base/home.h"
#include "shell/library.h"
#include "frames/frames.h"
#include "zevezazave/ioError.h"
#include "zevezazave/zvAssert.h"

int32_t FrameCacheEnable = 1;
int32_t* CacheFrame = nullptr;
uint8_t** CacheBuffers = nullptr;
int32_t CacheSize = 0, CacheUsed = 0;

namespace {

int32_t CacheFrameEntries = 0;

[[noreturn]] void transferFailed() { ErrorFatal(116, IoStrError(IoGetError())); }

// The proxy work area of a write: the shared proxy buffer belongs to the main process; any
// other process makes its proxy in an area of its own.
void* proxyWorkArea() {
  if (ProcessSelf() == FramesMainPid) return ProxyBuffer;
  thread_local std::vector<uint8_t> own;
  const size_t size = size_t(uint32_t(ProxyByteSizeIO)) > size_t(uint32_t(ProxyBufferSize))
                          ? size_t(uint32_t(ProxyByteSizeIO))
                          : size_t(uint32_t(ProxyBufferSize));
  if (own.size() < size) own.assign(size, 0);
  return own.data();
}

// A written frame or proxy makes the remembered cell image stale: without proxies a cell is
// made from the frame itself.
void proxyWritten() { CurrentKelmariProxy = -1; }

}  // namespace

void ReadFrame(int32_t frame, void* buffer) {
  if (ReadVideoFrame(buffer, frame) != 0) transferFailed();
}

uint8_t* FramesReadScanLine(int32_t frame, int32_t row, int32_t rows, void* buffer) {
  uint8_t* out = static_cast<uint8_t*>(buffer);
  const int32_t first = row < 0 ? 0 : row;
  const int32_t end = int64_t(row) + rows > FrameHeight ? FrameHeight : row + rows;
  if (end <= first) return out;
  // The store moves whole frames: the frame is read once into a scratch buffer of its own.
  static std::vector<uint8_t> scratch;
  if (scratch.size() < FrameTransferSize()) scratch.resize(FrameTransferSize());
  ReadFrame(frame, scratch.data());
  const size_t rowBytes = size_t(FrameWidth) * size_t(FrameDepth);
  std::memcpy(out + size_t(first - row) * rowBytes, scratch.data() + size_t(first) * rowBytes,
              size_t(end - first) * rowBytes);
  return out;
}

void WriteFrame(int32_t frame, void* buffer) {
  if (frame < FramesDataFrames) {
    if (WriteDataFrame(buffer, frame) != 0) transferFailed();
  } else if (WriteVideoFrame(buffer, frame, ProxyType, proxyWorkArea()) != 0) {
    transferFailed();
  }
  proxyWritten();
}

void ReadProxy(int32_t frame, void* buffer) {
  if (ReadProxyL(buffer, frame) != 0) transferFailed();
  if (buffer == ProxyBuffer) CurrentKelmariProxy = -1;
}

void WriteProxy(int32_t frame, void* buffer) {
  if (Proxys && WriteProxyL(buffer, frame, ProxyType, proxyWorkArea()) != 0) transferFailed();
  proxyWritten();
}

int FramesBlockRead(int, int32_t step, void* buffer, int32_t startBlock, int32_t blocks) {
  return BlockRead(buffer, uint32_t(startBlock), uint32_t(blocks), uint32_t(step));
}

int FramesBlockWrite(int, int32_t step, void* buffer, int32_t startBlock, int32_t blocks) {
  return BlockWrite(buffer, uint32_t(startBlock), uint32_t(blocks), uint32_t(step));
}

void FrameCacheInit(void* StartBuffer) {
  int32_t i = 0;
  while (i < MemoryTotalBuffers && FrameBuffers[i] != StartBuffer) ++i;
  if (i >= MemoryTotalBuffers) ZvAssertFail("StartBuffer < MemoryTotalBuffers", __FILE__, __LINE__);
  CacheBuffers = &FrameBuffers[i];
  CacheUsed = 0;
  CacheSize = MemoryTotalBuffers - i;
  if (!CacheFrame || CacheFrameEntries < MemoryTotalBuffers) {
    void* grown = std::realloc(CacheFrame, sizeof(int32_t) * size_t(MemoryTotalBuffers));
    if (!grown) ZvAssertFail("CacheFrame", __FILE__, __LINE__);
    CacheFrame = static_cast<int32_t*>(grown);
    CacheFrameEntries = MemoryTotalBuffers;
  }
  for (int32_t k = 0; k < CacheSize; ++k) CacheFrame[k] = -1;
}

void* FrameCache(int32_t frame) {
  if (!FrameCacheEnable) FrameCacheFlush();
  if (CacheUsed >= CacheSize) FrameCacheFlush();
  incFrameRef(frame);
  CacheFrame[CacheUsed] = frame;
  return CacheBuffers[CacheUsed++];
}

void FrameCacheFlush() {
  for (int32_t k = 0; k < CacheSize; ++k) {
    if (CacheFrame[k] == -1) continue;
    WriteFrame(CacheFrame[k], CacheBuffers[k]);
    decFrameRef(CacheFrame[k]);
    CacheFrame[k] = -1;
  }
  CacheUsed = 0;
}

namespace {

// The frame memory is pinned, so resident, where the system allows it; where it does not, its
// pages are made resident here, once, without changing a byte, so that the read-ahead's first
// pass does not fault every page it reads into.
void prefaultRingBuffers(uint8_t* start, uint64_t bytes) {
#ifdef MADV_POPULATE_WRITE
  if (!start || !bytes) return;
  const uintptr_t page = 4096, from = reinterpret_cast<uintptr_t>(start) & ~(page - 1);
  const uintptr_t to = (reinterpret_cast<uintptr_t>(start) + bytes + page - 1) & ~(page - 1);
  madvise(reinterpret_cast<void*>(from), size_t(to - from), MADV_POPULATE_WRITE);
#else
  (void)start, (void)bytes;
#endif
}

}  // namespace

PlayFrameList** FramesAllocateFrameLists(int32_t bufferSize) {
  if (bufferSize <= 0) return nullptr;
  const int32_t divisor = Proxys && ProxyByteSizeIO < bufferSize ? 1 : 10;
  uint64_t total = uint64_t(uint32_t(MemoryTotalBuffers)) * uint32_t(FramePageSize) / uint32_t(bufferSize);
  uint64_t rings = total / uint64_t(divisor);
  if (rings < 3) rings = 3;
  total -= total % rings;
  uint64_t perRing = total / rings;
  if (perRing > 20) perRing = 20;

  auto** lists = static_cast<PlayFrameList**>(std::calloc(size_t(rings), sizeof(PlayFrameList*)));
  if (!lists) ErrorUnix("Allocating PlayFrameList");
  for (uint64_t i = 0; i < rings; ++i) {
    auto* ring = new (std::nothrow) PlayFrameList{};
    if (!ring) ErrorUnix("Allocating PlayFrameList[%d]", int(i));
    lists[i] = ring;
    const size_t n = size_t(perRing ? perRing : 1);
    ring->FrameNo = static_cast<int32_t*>(std::calloc(n, sizeof(int32_t)));
    if (!ring->FrameNo) ErrorUnix("Allocating PlayFrameList FrameNo");
    ring->ZevezaZaVead = static_cast<int32_t*>(std::calloc(n, sizeof(int32_t)));
    if (!ring->ZevezaZaVead) ErrorUnix("Allocating PlayFrameList ZevezaZaVead");
    ring->Frame = static_cast<PlayFrameEntry*>(std::calloc(n, sizeof(PlayFrameEntry)));
    if (!ring->Frame) ErrorUnix("Allocating PlayFrameList Frame");
    ring->Buffer = FrameA + i * perRing * uint64_t(bufferSize);
    ring->BufferSize = bufferSize;
    ring->Count = int32_t(perRing);
    ring->Rings = int32_t(rings);
  }
  prefaultRingBuffers(FrameA, rings * perRing * uint64_t(bufferSize));
  if (Debug)
    std::printf("TotalMem %d TotalRing %d Rings %d BuffersPerRing %d\n", int(MemoryTotalBuffers), int(total),
                int(rings), int(perRing));
  return lists;
}

void FramesFreeFrameLists(PlayFrameList*** lists) {
  if (!lists || !*lists) return;
  PlayFrameList** rings = *lists;
  const int32_t n = rings[0] ? rings[0]->Rings : 0;
  for (int32_t i = 0; i < n; ++i) {
    if (!rings[i]) continue;
    std::free(rings[i]->FrameNo);
    std::free(rings[i]->ZevezaZaVead);
    std::free(rings[i]->Frame);
    delete rings[i];
  }
  std::free(rings);
  *lists = nullptr;
}

int CompareFrameListByPhysical(const void* a, const void* b) {
  const int32_t fa = static_cast<const PlayFrameEntry*>(a)->Frame, fb = static_cast<const PlayFrameEntry*>(b)->Frame;
  return fa > fb ? 1 : fa < fb ? -1 : 0;
}

int CompareFrameListByIndex(const void* a, const void* b) {
  const int32_t oa = static_cast<const PlayFrameEntry*>(a)->Order, ob = static_cast<const PlayFrameEntry*>(b)->Order;
  return oa > ob ? 1 : oa < ob ? -1 : 0;
}

void ReadFrameReOrderList(PlayFrameList* ring) {
  const int32_t n = ring->Count;
  if (n <= 0) return;
  for (int32_t k = 0; k < n; ++k) ring->Frame[k].Order = k;
  std::qsort(ring->Frame, size_t(n), sizeof(PlayFrameEntry), CompareFrameListByPhysical);
  ring->ZevezaZaVead[0] = 1;
  ring->Frame[0].Buffer = ring->Buffer;
  int32_t r = 0;
  for (int32_t k = 1; k < n; ++k) {
    const int64_t delta = int64_t(ring->Frame[k].Frame) - ring->Frame[k - 1].Frame;
    if (delta == 0) {
      ring->Frame[k].Buffer = ring->Frame[k - 1].Buffer;
      ring->ZevezaZaVead[k] = 0;
      continue;
    }
    ring->Frame[k].Buffer = ring->Frame[k - 1].Buffer + ring->BufferSize;
    if (delta == 1) {
      ring->ZevezaZaVead[r] += 1;
      ring->ZevezaZaVead[k] = 0;
    } else {
      r = k;
      ring->ZevezaZaVead[k] = 1;
    }
  }
}

void ReadFrameOrderList(PlayFrameList* ring) {
  if (ring->Count > 0)
    std::qsort(ring->Frame, size_t(ring->Count), sizeof(PlayFrameEntry), CompareFrameListByIndex);
}

namespace {

void readList(PlayFrameList* ring, bool proxies) {
  ReadFrameReOrderList(ring);
  const int32_t n = ring->Count;
  // A run lands its frames one I/O size apart: when the ring's buffers are of another size (a
  // partition without proxies read through proxy-sized rings), each distinct frame is read on
  // its own into its own buffer, and repeats still share theirs.
  if (ring->BufferSize != (proxies ? ProxyByteSizeIO : FrameByteSizeIO))
    for (int32_t k = 0; k < n; ++k)
      ring->ZevezaZaVead[k] = k == 0 || ring->Frame[k].Frame != ring->Frame[k - 1].Frame ? 1 : 0;
  std::vector<FS_FrameList> list(size_t(n > 0 ? n : 0));
  for (int32_t k = 0; k < n; ++k) list[size_t(k)] = {ring->Frame[k].Frame, ring->ZevezaZaVead[k], ring->Frame[k].Buffer};
  const int r = proxies ? ReadProxyListL(list.data(), n) : ReadFrameListL(list.data(), n);
  if (r != 0) std::printf("Error reading frame list\n");
  ReadFrameOrderList(ring);
  // The ring's loaded flag is left alone: its owner hands the ring over once, after the read.
}

}  // namespace

void ReadFrameList(PlayFrameList* ring) { readList(ring, false); }

void ReadProxyList(PlayFrameList* ring) { readList(ring, Proxys != 0); }

void FramesSaveBuffers() {
  // Every buffer takes two frames: all of them must be free before the first is taken, so
  // that a full store leaves no frame referenced for nothing.
  const int32_t free = getNbFreeFrames();
  if (free < 2 * int32_t(MemoryTotalBuffers)) Error(113);
  const uint32_t half = uint32_t(FramePageSize) / 2;
  // A write that fails leaves nothing to restore: the frames taken so far are given back
  // before the error goes on.
  int32_t taken = 0;
  try {
    for (int32_t i = 0; i < MemoryTotalBuffers; ++i) {
      FrameBuffersFrameA[i] = allocFreeFrame();
      ++taken;
      if (WriteDataFrame(FrameBuffers[i], FrameBuffersFrameA[i]) != 0) transferFailed();
      FrameBuffersFrameB[i] = allocFreeFrame();
      ++taken;
      if (WriteDataFrame(FrameBuffers[i] + half, FrameBuffersFrameB[i]) != 0) transferFailed();
    }
  } catch (...) {
    for (int32_t k = 0; k < taken; ++k) decFrameRef(k % 2 ? FrameBuffersFrameB[k / 2] : FrameBuffersFrameA[k / 2]);
    throw;
  }
}

void FramesRestoreBuffers() {
  const uint32_t half = uint32_t(FramePageSize) / 2;
  // Every buffer that can be read comes back and every frame is given back; a read that
  // fails is reported once all are, with the first failure's reason.
  bool failed = false;
  std::string reason;
  const auto restore = [&](void* buffer, int32_t frame) {
    if (ReadDataFrame(buffer, frame) != 0 && !failed) {
      failed = true;
      reason = IoStrError(IoGetError());
    }
    decFrameRef(frame);
  };
  for (int32_t i = 0; i < MemoryTotalBuffers; ++i) {
    restore(FrameBuffers[i], FrameBuffersFrameA[i]);
    restore(FrameBuffers[i] + half, FrameBuffersFrameB[i]);
  }
  if (failed) ErrorFatal(116, reason.c_str());
}
