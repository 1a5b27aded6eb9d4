/*
 * Turns frame numbers into block ranges of one partition and moves frames, proxies and identities
 * through the device. The frame and proxy calls decode the partition table from the shared entry,
 * check the frame number, compute the first block and assert that the range lies inside the
 * partition before any I/O. Writing a video frame stamps an identity at the end of its slot,
 * writes the slot, then derives and writes the proxy if the partition has them. The object keeps
 * no state beyond its three pointers, so changes to the shared entry are seen by the next call.
 */
#include "zevezazave/partitionManager.h"

#include "zevezazave/sharedArena.h"

#include <cerrno>
#include <cstring>
#include <vector>

#include "platform/bytes/bigendian.h"
#include "zevezazave/frameRefMapSA.h"
#include "zevezazave/fsDevice.h"
#include "zevezazave/ioError.h"
#include "zevezazave/sharedArena.h"
#include "zevezazave/zvAssert.h"

// The three pointers are borrowed: nothing here frees them, so they must outlive this object.
// Later methods use them without testing for null.
PartitionManager::PartitionManager(FSDevice* d, const uint8_t* p, FrameRefMapSA* m) : fsd(d), pt(p), frm(m) {
  if (!fsd) ZvAssertFail("fsd", __FILE__, __LINE__);
  if (!pt) ZvAssertFail("pt", __FILE__, __LINE__);
  if (!frm) ZvAssertFail("frm", __FILE__, __LINE__);
}

uint64_t PartitionManager::getFrameByteSize() const {
  return uint64_t(getPartitionTable().frameblocksize) * fsd->GetBlockSize();
}

// The range test comes first, so the reference map is not asked about a number outside the
// partition. Callers that pass `referenced` as false may work on a frame nobody holds.
bool PartitionManager::checkFrame(const VKPartitionTable& t, int32_t frameNb, int code, bool referenced) const {
  // A frame number comes from clip files and peers: outside the partition it is refused.
  if (frameNb < 0 || frameNb >= t.frames) {
    IO_SET_ERROR(code, EINVAL);
    return false;
  }
  if (referenced) ZV_ASSERT(frm->getRef(frameNb) > 0);
  return true;
}

void PartitionManager::checkRange(const VKPartitionTable& t, uint64_t first, uint64_t blocks) const {
  // Testing `first` against the end before subtracting keeps the unsigned difference from
  // wrapping. With firstlbn 100 and nblks 50, first 140 accepts 10 blocks and refuses 11; first
  // 150 accepts only 0.
  ZV_ASSERT(first >= t.firstlbn && first <= uint64_t(t.firstlbn) + t.nblks &&
            blocks <= uint64_t(t.firstlbn) + t.nblks - first);
}

int PartitionManager::frameTransfer(bool write, void* buffer, int32_t frameNb, bool referenced) {
  VKPartitionTable t = getPartitionTable();
  if (!checkFrame(t, frameNb, write ? IoFailedWrite : IoFailedRead, referenced)) return -1;
  // Widening before the multiplication keeps the product in 64 bits. With framefirstlbn 1000 and
  // 32-block frames, frame 3 covers blocks 1096 to 1127.
  uint64_t first = t.framefirstlbn + uint64_t(frameNb) * t.frameblocksize;
  checkRange(t, first, t.frameblocksize);
  return write ? fsd->BlockWrite(buffer, first, t.frameblocksize, t.framestepsize)
               : fsd->BlockRead(buffer, first, t.frameblocksize, t.framestepsize);
}

int PartitionManager::proxyTransfer(bool write, void* buffer, int32_t frameNb) {
  VKPartitionTable t = getPartitionTable();
  if (!checkFrame(t, frameNb, write ? IoFailedWrite : IoFailedRead, true)) return -1;
  uint64_t first = t.proxyfirstlbn + uint64_t(frameNb) * t.proxyblocksize;
  checkRange(t, first, t.proxyblocksize);
  return write ? fsd->BlockWrite(buffer, first, t.proxyblocksize, t.proxystepsize)
               : fsd->BlockRead(buffer, first, t.proxyblocksize, t.proxystepsize);
}

int PartitionManager::ReadVideoFrame(void* buffer, int32_t frameNb) { return frameTransfer(false, buffer, frameNb, true); }

int PartitionManager::ReadDataFrame(void* buffer, int32_t frameNb) { return frameTransfer(false, buffer, frameNb, true); }

int PartitionManager::ReadProxy(void* buffer, int32_t frameNb) {
  // In this fallback the buffer receives a whole frame slot, so it must hold frameblocksize
  // blocks, not proxyblocksize.
  if (getPartitionTable().proxy != 1) return frameTransfer(false, buffer, frameNb, true);
  return proxyTransfer(false, buffer, frameNb);
}

int PartitionManager::WriteDataFrame(const void* buffer, int32_t frameNb) {
  // Dropping const is needed only because frameTransfer serves both directions; its write branch
  // just hands the buffer to the device. No identity is stamped on this path.
  return frameTransfer(true, const_cast<void*>(buffer), frameNb, true);
}

int PartitionManager::listRead(const FS_FrameList* list, int32_t count, bool proxies) {
  VKPartitionTable t = getPartitionTable();
  // A partition without proxies answers proxy reads with its frames, as ReadProxy does.
  bool useProxy = proxies && t.proxy == 1;
  uint64_t base = useProxy ? t.proxyfirstlbn : t.framefirstlbn;
  uint64_t size = useProxy ? t.proxyblocksize : t.frameblocksize;
  uint64_t step = useProxy ? t.proxystepsize : t.framestepsize;
  // Every entry is checked before the first read, so a bad entry anywhere in the list fails the
  // call with no buffer touched. The 64-bit sum keeps a large firstFrameId plus nbFrames from
  // wrapping past the test.
  for (int32_t i = 0; i < count; ++i) {
    const FS_FrameList& e = list[i];
    if (e.firstFrameId < 0 || e.nbFrames < 0 || int64_t(e.firstFrameId) + e.nbFrames > int64_t(t.frames)) {
      IO_SET_ERROR(IoFailedRead, EINVAL);
      return -1;
    }
  }
  for (int32_t i = 0; i < count; ++i) {
    const FS_FrameList& e = list[i];
    if (e.nbFrames == 0) continue;
    uint64_t first = base + uint64_t(e.firstFrameId) * size;
    uint64_t blocks = uint64_t(e.nbFrames) * size;
    checkRange(t, first, blocks);
    // The first failed read ends the call; buffers of earlier entries have already been filled.
    if (fsd->BlockRead(e.buffer, first, blocks, step) != 0) return -1;
  }
  return 0;
}

int PartitionManager::ReadFrameList(const FS_FrameList* list, int32_t count) { return listRead(list, count, false); }

int PartitionManager::ReadProxyList(const FS_FrameList* list, int32_t count) { return listRead(list, count, true); }

// The buffer must span the whole frame slot and be writable, because its last bytes are
// overwritten even though the picture is only read. `proxyBuffer` is needed only when the
// partition has proxies.
int PartitionManager::WriteVideoFrame(void* buffer, int32_t frameNb, int proxyType, void* proxyBuffer) {
  VKPartitionTable t = getPartitionTable();
  if (!checkFrame(t, frameNb, IoFailedWrite, true)) return -1;
  uint64_t slot = uint64_t(t.frameblocksize) * fsd->GetBlockSize();
  // The picture must end before the 16-byte trailer, or the stamp would overwrite pixels. A
  // 1920x1080x3 picture takes 6,220,800 bytes: 12,150 blocks of 512 bytes leave no room and fail,
  // 12,151 pass.
  ZV_ASSERT(slot >= 16 && uint64_t(t.width) * uint64_t(t.height) * uint64_t(t.depth) <= slot - 16);
  uint8_t* trailer = static_cast<uint8_t*>(buffer) + slot - FRAME_ID_RAW_SIZE;
  ZV_ASSERT(reinterpret_cast<uintptr_t>(trailer) % 4 == 0);

  // The clock is looked up from the address of the partition entry, so processes attached to the
  // same arena draw from one clock.
  FrameId(SharedArena::ClockOf(pt)).toRaw(trailer);
  int r = frameTransfer(true, buffer, frameNb, true);
  // The caller's buffer never keeps the identity that went to disk.
  FrameId::NULL_FRAME_ID.toRaw(trailer);
  // The trailer is reset before this test, so a failed write clears it too. A proxy failure below
  // also returns -1, although the frame itself is already on disk.
  if (r != 0) return -1;
  if (t.proxy == 1 && WriteProxy(buffer, frameNb, proxyType, proxyBuffer) != 0) return -1;
  return 0;
}

int PartitionManager::WriteProxy(const void* frame, int32_t frameNb, int proxyType, void* proxyBuffer) {
  VKPartitionTable t = getPartitionTable();
  ZV_ASSERT(t.proxy == 1);
  ZV_ASSERT(proxyBuffer);
  uint64_t slot = uint64_t(t.frameblocksize) * fsd->GetBlockSize();
  // The limit here is the full slot, without the 16 bytes kept free in WriteVideoFrame, since this
  // method only reads the frame and stamps nothing.
  ZV_ASSERT(t.width >= 0 && t.height >= 0 && t.depth >= 0 &&
            uint64_t(t.width) * uint64_t(t.height) * uint64_t(t.depth) <= slot);
  GenerateProxy(static_cast<const uint8_t*>(frame), t.width, t.height, t.depth, static_cast<uint8_t*>(proxyBuffer),
                t.proxywidth, t.proxyheight, t.proxydepth, proxyType,
                size_t(uint64_t(t.proxyblocksize) * fsd->GetBlockSize()));
  // The whole proxy slot is written, so `proxyBuffer` must be proxyblocksize blocks long, and
  // bytes GenerateProxy did not set go out as the caller left them.
  return proxyTransfer(true, proxyBuffer, frameNb);
}

int PartitionManager::BlockRead(void* buffer, uint64_t startblk, uint64_t blks, uint64_t stepsize) {
  VKPartitionTable t = getPartitionTable();
  checkRange(t, startblk, blks);
  // Only the table's two step sizes are accepted. No frame number is involved, so the reference
  // map is not consulted.
  ZV_ASSERT(stepsize == t.framestepsize || stepsize == t.proxystepsize);
  return fsd->BlockRead(buffer, startblk, blks, stepsize);
}

int PartitionManager::BlockWrite(const void* buffer, uint64_t startblk, uint64_t blks, uint64_t stepsize) {
  VKPartitionTable t = getPartitionTable();
  checkRange(t, startblk, blks);
  ZV_ASSERT(stepsize == t.framestepsize || stepsize == t.proxystepsize);
  return fsd->BlockWrite(buffer, startblk, blks, stepsize);
}

FrameId PartitionManager::readFrameId(int32_t frameNb) {
  VKPartitionTable t = getPartitionTable();
  if (!checkFrame(t, frameNb, IoFailedRead, false)) return FrameId::NULL_FRAME_ID;
  uint64_t m = fsd->GetMinIOSize();
  uint64_t B = fsd->GetBlockSize();
  // Only the last `m` blocks of the slot are read, the smallest transfer that holds the trailer.
  // With framefirstlbn 1000, 32-block frames and m = 4, frame 3 gives 1000 + 4 * 32 - 4 = 1124.
  uint64_t blk = t.framefirstlbn + uint64_t(frameNb + 1) * t.frameblocksize - m;
  checkRange(t, blk, m);
  std::vector<uint8_t> tmp(m * B);
  if (fsd->BlockRead(tmp.data(), blk, m, 1) != 0) return FrameId::NULL_FRAME_ID;
  return FrameId(tmp.data() + tmp.size() - FRAME_ID_RAW_SIZE);
}

int PartitionManager::updateFrameId(int32_t frameNb, const FrameId& id) {
  VKPartitionTable t = getPartitionTable();
  if (!checkFrame(t, frameNb, IoFailedWrite, false)) return -1;
  uint64_t m = fsd->GetMinIOSize();
  uint64_t B = fsd->GetBlockSize();
  uint64_t blk = t.framefirstlbn + uint64_t(frameNb + 1) * t.frameblocksize - m;
  checkRange(t, blk, m);
  std::vector<uint8_t> tmp(m * B);
  // The tail is read first because the write below covers all `m` blocks; otherwise picture data
  // sharing them with the identity would be lost.
  if (fsd->BlockRead(tmp.data(), blk, m, 1) != 0) return -1;
  id.toRaw(tmp.data() + tmp.size() - FRAME_ID_RAW_SIZE);
  return fsd->BlockWrite(tmp.data(), blk, m, 1);
}

// ---------------------------------------------------------------------------------------
// Proxies. Steps in 8.8 fixed point; the neighbourhood of a sample that would fall beyond
// the picture's last column or row takes that column or row instead.

void PartitionManager::GenerateProxy(const uint8_t* frame, int W, int H, int D, uint8_t* proxy, int PW, int PH,
                                     int PD, int proxyType, size_t proxyBytes) {
  if (W <= 0 || H <= 0 || PW <= 0 || PH <= 0) return;
  bool known = (D == 3 && PD == 3) || (D == 3 && PD == 4 && proxyType >= 0 && proxyType <= 3) || D == 8;
  if (!known) return;
  // Depth 8 writes 8 bytes a pixel whatever `PD` says, so a 100x50 proxy needs 40,000 bytes even
  // with PD 4.
  uint64_t pixelBytes = D == 8 ? 8 : uint64_t(PD);
  if (uint64_t(PW) * uint64_t(PH) * pixelBytes > proxyBytes) return;
  // 1920 to 700 columns gives 491520 / 700 = 702, about 2.74 source columns a step. Rounding down
  // keeps the last sample inside the picture: 699 * 702 >> 8 = 1916.
  int32_t xstep = (W * 256) / PW;
  int32_t ystep = (H * 256) / PH;
  auto clampX = [W](int x) { return x < W ? x : W - 1; };
  auto clampY = [H](int y) { return y < H ? y : H - 1; };
  auto at = [&](int x, int y) { return frame + (size_t(clampY(y)) * size_t(W) + size_t(clampX(x))) * size_t(D); };
  uint8_t* out = proxy;
  for (int j = 0; j < PH; ++j) {
    int y = int((int64_t(j) * ystep) >> 8);
    for (int i = 0; i < PW; ++i) {
      int x = int((int64_t(i) * xstep) >> 8);
      if (D == 3 && PD == 3) {
        const uint8_t *a = at(x, y), *b = at(x + 1, y), *c = at(x, y + 1), *d = at(x + 1, y + 1);
        for (int k = 0; k < 3; ++k) out[k] = uint8_t((a[k] + b[k] + c[k] + d[k]) >> 2);
        out += 3;
      } else if (D == 3) {
        if (proxyType == 0 || proxyType == 1) {
          // Shifting by 9 and doubling gives an even row, so type 0 samples even rows and type 1
          // the odd row after each. A position of 7.0 (1792) gives 1792 >> 9 = 3, hence row 6 or
          // 7.
          int yy = int((int64_t(j) * ystep) >> 9) * 2;
          if (proxyType == 1) yy |= 1;
          const uint8_t* s = at(x, yy);
          // Byte 0 of each 4-byte pixel is not written; the colour bytes move up by one.
          out[1] = s[0];
          out[2] = s[1];
          out[3] = s[2];
        } else {
          const uint8_t *a = at(x, y), *b = at(x + 1, y), *c = at(x, y + 1), *d = at(x + 1, y + 1);
          for (int k = 0; k < 3; ++k) out[k + 1] = uint8_t((a[k] + b[k] + c[k] + d[k]) >> 2);
        }
        out += 4;
      } else {
        // Four signed 16-bit components per pixel, big-endian as in frame memory.
        for (int k = 1; k < 4; ++k) {
          // Components 1 to 3 are averaged over a 3x3 block whose top left corner is the sample;
          // component 0 is not written. Nine 16-bit values fit easily in 32 bits, and the division
          // rounds toward zero, so a sum of -10 gives -1.
          int32_t sum = 0;
          for (int dy = 0; dy < 3; ++dy)
            for (int dx = 0; dx < 3; ++dx) sum += int16_t(be::get16(at(x + dx, y + dy) + 2 * k));
          be::put16(out + 2 * k, uint16_t(int16_t(sum / 9)));
        }
        out += 8;
      }
    }
  }
}
