// A process's handle on one open partition: frame numbers to block ranges, frame, proxy and
// data-frame transfers, runs of frames in one transfer, the identity stamped into the last
// 16 bytes of every written frame, and the proxy computed while a frame is written.
#pragma once

#include <cstddef>
#include <cstdint>

#include "zevezazave/frameId.h"
#include "zevezazave/volumeHeader.h"

class FSDevice;
class FrameRefMapSA;

struct FS_FrameList {
  int32_t firstFrameId;
  int32_t nbFrames;
  void* buffer;
};

class PartitionManager {
 public:
  // `pt` is the partition's 1,224-byte entry in the shared header.
  PartitionManager(FSDevice* fsd, const uint8_t* pt, FrameRefMapSA* frm);
  ~PartitionManager() = default;

  int ReadVideoFrame(void* buffer, int32_t frameNb);
  int ReadDataFrame(void* buffer, int32_t frameNb);
  int ReadProxy(void* buffer, int32_t frameNb);
  int ReadFrameList(const FS_FrameList* list, int32_t count);
  int ReadProxyList(const FS_FrameList* list, int32_t count);
  int WriteVideoFrame(void* buffer, int32_t frameNb, int proxyType, void* proxyBuffer);
  int WriteDataFrame(const void* buffer, int32_t frameNb);
  int WriteProxy(const void* frame, int32_t frameNb, int proxyType, void* proxyBuffer);
  int BlockRead(void* buffer, uint64_t startblk, uint64_t blks, uint64_t stepsize);
  int BlockWrite(const void* buffer, uint64_t startblk, uint64_t blks, uint64_t stepsize);

  FrameId readFrameId(int32_t frameNb);
  int updateFrameId(int32_t frameNb, const FrameId& id);

  VKPartitionTable getPartitionTable() const { return VKPartitionTable::decode(pt); }
  const uint8_t* getPartitionEntry() const { return pt; }
  FrameRefMapSA* getFrameRefMapSA() const { return frm; }
  uint64_t getFrameByteSize() const;

  // The proxy of a frame image (width x height x depth from byte 0) into a proxy buffer of
  // `proxyBytes` bytes. A proxy that would not fit the buffer (a depth-8 frame's 8-byte
  // pixels in a slot of fewer bytes a pixel) is not computed: the buffer stays as it was.
  static void GenerateProxy(const uint8_t* frame, int width, int height, int depth, uint8_t* proxy, int pwidth,
                            int pheight, int pdepth, int proxyType, size_t proxyBytes);

 private:
  // False, with I/O error `code` (a failed block read or write), for a frame number outside
  // the partition; an unreferenced frame is a programming error.
  bool checkFrame(const VKPartitionTable& t, int32_t frameNb, int code, bool referenced) const;
  void checkRange(const VKPartitionTable& t, uint64_t first, uint64_t blocks) const;
  int frameTransfer(bool write, void* buffer, int32_t frameNb, bool referenced);
  int proxyTransfer(bool write, void* buffer, int32_t frameNb);
  int listRead(const FS_FrameList* list, int32_t count, bool proxies);

  FSDevice* fsd;
  const uint8_t* pt;
  FrameRefMapSA* frm;
};
