/*
 * Drives PartitionManager from both ends: through a real volume header on a file or a simulated
 * disk array, and over an in-memory device that records each transfer. The first way proves that
 * pictures, proxies and identities survive a round trip; the second checks which blocks are asked
 * for, and that bad input causes no transfer. The fixture keeps the arena, the frame maps and the
 * encoded partition entries alive for as long as a test's managers use them. Proxy generation is
 * also tested alone, on small frames whose results can be worked out by hand.
 */
#include "zevezazave/partitionManager.h"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <memory>
#include <sys/time.h>

#include "fixtures.h"
#include "platform/bytes/bigendian.h"
#include "zevezazave/frameRefMapSA.h"
#include "zevezazave/ioError.h"
#include "zevezazave/volumeHeader.h"
#include "zevezazave/vrxDriver.h"

namespace {

class PartitionManagerTest : public ArenaFixture {
 protected:
  void SetUp() override {
    ArenaFixture::SetUp();
    arena = std::make_unique<SharedArena>(arenaName().c_str());
    ASSERT_TRUE(arena->IsAttached());
  }
  void TearDown() override {
    // The maps lie in arena memory, so delete cannot be used. Each map first gives back what it
    // holds in the arena, while it is still a live object, then is destroyed, and only then is its
    // own block freed.
    for (FrameRefMapSA* m : maps) {
      m->freeArena(arena.get());
      m->~FrameRefMapSA();
      arena->Free(m);
    }
  }
  // A manager over an entry made for the device, with every frame from 10 up referenced.
  std::unique_ptr<PartitionManager> manager(FSDevice* dev, uint32_t firstlbn, uint32_t nblks, uint32_t w, uint32_t h,
                                            uint32_t d, float ratio, int16_t pd) {
    VKPartitionTable t;
    EXPECT_TRUE(VolumeHeader::ComputePartition(&t, 0, "P", "/p", nblks, firstlbn, w, h, d, 1.333f, ratio, pd, 0, dev));
    // The manager is given a pointer into this buffer. When entries grows, the inner vectors are
    // moved and their bytes stay where they are, so managers made earlier remain valid.
    entries.emplace_back(VK_PARTITION_SIZE);
    t.encode(entries.back().data());
    FrameRefMapSA* m = FrameRefMapSA::initMap(t.frames, arena.get());
    maps.push_back(m);
    // Reading a frame requires a reference to it. Taking them all here lets a test use a frame
    // such as 12 without allocating it first.
    std::vector<int32_t> all;
    for (int32_t f = 10; f < t.frames; ++f) all.push_back(f);
    m->incRef(all.data(), int32_t(all.size()));
    return std::make_unique<PartitionManager>(dev, entries.back().data(), m);
  }
  std::unique_ptr<SharedArena> arena;
  std::vector<FrameRefMapSA*> maps;
  std::vector<std::vector<uint8_t>> entries;
};

TEST_F(PartitionManagerTest, FrameWrittenOnAFileVolumeReadsBackWithItsIdentity) {
  ScratchDir vol;
  std::string path = vol.path + "/volume";
  std::unique_ptr<FSDevice> dev(createFSDevice(path.c_str(), uint64_t(64) << 20, arena.get()));
  ASSERT_NE(dev, nullptr);
  VolumeHeader* vh = arena->GetVolumeHeader(dev.get(), 1);
  ASSERT_NE(vh, nullptr);
  ASSERT_EQ(vh->RegisterMasterPid(), 0);
  VKVolumeHeader h;
  ASSERT_EQ(vh->GetVolumeParameters(&h), 0);
  // The partition starts at the first block after the volume header, so the header size is
  // converted from bytes to blocks of 512.
  uint32_t headerBlocks = vh->GetVolumeHeaderDiskByteSize() / 512;
  ASSERT_EQ(vh->CreatePartition(0, 0, "Main", "/clips/main", h.volumeblocks, headerBlocks, 720, 486, 3, 1.333f, 0.25f,
                                3, 0, dev.get()),
            0);
  ASSERT_EQ(vh->Write(dev.get()), 0);
  std::unique_ptr<PartitionManager> pm(vh->OpenPartition(0, dev.get(), arena.get()));
  ASSERT_NE(pm, nullptr);
  VKPartitionTable t = pm->getPartitionTable();
  ASSERT_EQ(t.proxy, 1);
  // A ratio of 0.25 gives 720 / 4 = 180 and 486 / 4 = 121.5, which is cut to 121.
  ASSERT_EQ(t.proxywidth, 180);
  ASSERT_EQ(t.proxyheight, 121);

  int32_t frame = pm->getFrameRefMapSA()->allocFreeFrame();
  ASSERT_EQ(frame, 10);
  size_t size = pm->getFrameByteSize();
  std::vector<uint8_t> picture(size), back(size), proxyWork(t.proxyblocksize * 512), proxy(t.proxyblocksize * 512);
  // The first term alone repeats every 256 bytes. The second changes every 2048, so neighbouring
  // stretches differ: byte 0 is 0 and byte 2048 is 0 ^ 1 = 1.
  for (size_t i = 0; i < 720u * 486 * 3; ++i) picture[i] = uint8_t((i * 7) ^ (i >> 11));
  // The write changes the caller's buffer in its last 16 bytes, so later comparisons need this
  // copy.
  std::vector<uint8_t> original = picture;
  struct timeval before;
  // Taken before the write, this is the lower bound for the time inside the new identity; the
  // upper bound below leaves 60 seconds for a slow machine.
  gettimeofday(&before, nullptr);
  ASSERT_EQ(pm->WriteVideoFrame(picture.data(), frame, 2, proxyWork.data()), 0);

  // The caller's trailer is the null identity again; the picture is untouched.
  uint8_t nullRaw[16];
  FrameId::NULL_FRAME_ID.toRaw(nullRaw);
  EXPECT_EQ(std::memcmp(&picture[size - 16], nullRaw, 16), 0);
  EXPECT_TRUE(std::equal(picture.begin(), picture.end() - 16, original.begin()));

  ASSERT_EQ(pm->ReadVideoFrame(back.data(), frame), 0);
  EXPECT_TRUE(std::equal(back.begin(), back.begin() + 720 * 486 * 3, original.begin())) << "picture differs";
  // The identity is the last 16 bytes of the frame buffer. Read with the whole frame or alone
  // through readFrameId, it has to be the same.
  FrameId stored(&back[size - 16]);
  EXPECT_FALSE(stored.isNull());
  EXPECT_EQ(stored, pm->readFrameId(frame));
  EXPECT_EQ(stored.getHostId(), int32_t(gethostid()));
  EXPECT_LE(uint32_t(before.tv_sec), uint32_t(stored.getSeconds()));
  EXPECT_LE(uint32_t(stored.getSeconds()), uint32_t(before.tv_sec) + 60);

  // The proxy: each pixel the mean of a 2 x 2 block at ((1024 i) >> 8, (1028 j) >> 8).
  ASSERT_EQ(pm->ReadProxy(proxy.data(), frame), 0);
  int mismatches = 0;
  for (int j = 0; j < 121; ++j)
    for (int i = 0; i < 180; ++i) {
      int x = int(i * (720.0 * 256 / 180) / 256), y = int(j * double((486 * 256) / 121) / 256);
      for (int c = 0; c < 3; ++c) {
        double sum = 0;
        for (int dy = 0; dy < 2; ++dy)
          for (int dx = 0; dx < 2; ++dx) sum += original[((y + dy) * 720 + x + dx) * 3 + c];
        // Differences are counted and checked once, since an expectation for each of the 65340
        // bytes could flood the log. The mean is cut, not rounded.
        mismatches += proxy[(j * 180 + i) * 3 + c] != int(sum / 4);
      }
    }
  EXPECT_EQ(mismatches, 0);

  // A new identity replaces the stored one in place; the picture stays.
  FrameId replacement(7, 123456, 654321);
  ASSERT_EQ(pm->updateFrameId(frame, replacement), 0);
  EXPECT_EQ(pm->readFrameId(frame), replacement);
  ASSERT_EQ(pm->ReadVideoFrame(back.data(), frame), 0);
  EXPECT_TRUE(std::equal(back.begin(), back.begin() + 720 * 486 * 3, original.begin()));
  EXPECT_TRUE(pm->readFrameId(11).isNull()) << "a frame never written has no identity";

  // Data frames go as they are, trailer included.
  std::vector<uint8_t> data(size, 0x42);
  // Data frames use a low number, below the 10 where allocation starts, and need no allocation
  // here.
  ASSERT_EQ(pm->WriteDataFrame(data.data(), 3), 0);
  ASSERT_EQ(pm->ReadDataFrame(back.data(), 3), 0);
  // The whole buffer is compared, so an identity stamped into the last 16 bytes would show.
  EXPECT_EQ(back, data);
  vh->UnregisterMasterPid();
}

TEST_F(PartitionManagerTest, FramesAndIdentitiesOnTheDiskArray) {
  ScratchDir array;
  SetVrxArrayDirectory(array.path);
  // The temporary stream is closed at the end of this statement, so the file is complete before
  // createFSDevice is called. Four of the six disks hold data and two hold parity.
  std::ofstream(array.path + "/array.cfg") << "disks 6\npartition 1 length 200000 offset 0 data 0 1 2 3 parity 4 5\n";
  std::unique_ptr<FSDevice> dev(createFSDevice("/dev/vrx1", 0, arena.get()));
  ASSERT_NE(dev, nullptr);
  VolumeHeader* vh = arena->GetVolumeHeader(dev.get(), 1);
  ASSERT_NE(vh, nullptr);
  ASSERT_EQ(vh->RegisterMasterPid(), 0);
  uint32_t headerBlocks = vh->GetVolumeHeaderDiskByteSize() / 512;
  EXPECT_EQ(headerBlocks, 40u);
  ASSERT_EQ(vh->CreatePartition(0, 0, "Array", "/clips/array", 100000, headerBlocks, 100, 60, 3, 1.333f, 0.5f, 3, 0,
                                dev.get()),
            0);
  ASSERT_EQ(vh->Write(dev.get()), 0);
  std::unique_ptr<PartitionManager> pm(vh->OpenPartition(0, dev.get(), arena.get()));
  ASSERT_NE(pm, nullptr);
  VKPartitionTable t = pm->getPartitionTable();
  // A frame is spread evenly over the four data disks: its size is a multiple of 4 blocks, and the
  // step is the share of one disk.
  EXPECT_EQ(t.frameblocksize % 4, 0u);
  EXPECT_EQ(t.framestepsize, t.frameblocksize / 4);
  int32_t frame = pm->getFrameRefMapSA()->allocFreeFrame();
  std::vector<uint8_t> picture(pm->getFrameByteSize()), back(picture.size()), work(t.proxyblocksize * 512);
  for (size_t i = 0; i < 100u * 60 * 3; ++i) picture[i] = uint8_t(i * 13 + 1);
  std::vector<uint8_t> original = picture;
  ASSERT_EQ(pm->WriteVideoFrame(picture.data(), frame, 2, work.data()), 0);
  ASSERT_EQ(pm->ReadVideoFrame(back.data(), frame), 0);
  EXPECT_TRUE(std::equal(back.begin(), back.begin() + 100 * 60 * 3, original.begin()));
  FrameId stored(&back[back.size() - 16]);
  EXPECT_FALSE(stored.isNull());
  EXPECT_EQ(pm->readFrameId(frame), stored);
  std::vector<uint8_t> proxy(t.proxyblocksize * 512);
  ASSERT_EQ(pm->ReadProxy(proxy.data(), frame), 0);
  // The write leaves the proxy it generated in the work buffer, so the stored one can be compared
  // with it. At ratio 0.5 it has 50 x 30 pixels of 3 bytes; what follows in the slot is not
  // compared.
  EXPECT_TRUE(std::equal(proxy.begin(), proxy.begin() + 50 * 30 * 3, work.begin()));
  vh->UnregisterMasterPid();
  // The directory is set by a free function and not through the device, so it is reset here before
  // other tests run in this process.
  SetVrxArrayDirectory("");
}

TEST_F(PartitionManagerTest, SlotsAndIdentityTrailersLieWhereTheLayoutSays) {
  const struct {
    uint32_t disks;
    uint64_t m;
  } cases[] = {{4, 4}, {1, 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.disks);
    MemDevice dev(100000, c.disks);
    auto pm = manager(&dev, 40, 90000, 720, 576, 3, 1.0f, 3);
    VKPartitionTable t = pm->getPartitionTable();
    // The picture is 720 * 576 * 3 = 1244160 bytes, exactly 2430 blocks, and the identity trailer
    // takes it to 2431. Four disks round that up to 2432, so that each holds 608.
    ASSERT_EQ(t.frameblocksize, c.disks == 4 ? 2432u : 2431u);
    std::vector<uint8_t> buf(pm->getFrameByteSize());
    ASSERT_EQ(pm->ReadVideoFrame(buf.data(), 12), 0);
    EXPECT_EQ(dev.ops.back().first, 40u + 12 * t.frameblocksize);
    EXPECT_EQ(dev.ops.back().blocks, t.frameblocksize);
    EXPECT_EQ(dev.ops.back().step, t.framestepsize);
    pm->readFrameId(12);
    // The identity is at the very end of the slot, so only the last block of each disk is read.
    // With four disks, frame 12 ends at 40 + 13 * 2432 = 31656 and the read starts at 31652.
    EXPECT_EQ(dev.ops.back().first, 40u + 13 * t.frameblocksize - c.m);
    EXPECT_EQ(dev.ops.back().blocks, c.m);
    EXPECT_EQ(dev.ops.back().step, 1u);
    dev.ops.clear();
    ASSERT_EQ(pm->ReadProxy(buf.data(), 12), 0) << "without proxies the frame is read";
    EXPECT_EQ(dev.ops.back().blocks, t.frameblocksize);
  }
}

TEST_F(PartitionManagerTest, ListReadsSkipEmptyRunsAndStopAtTheFirstFailure) {
  MemDevice dev(100000);
  auto pm = manager(&dev, 40, 90000, 64, 48, 3, 1.0f, 3);
  VKPartitionTable t = pm->getPartitionTable();
  uint64_t fb = t.frameblocksize;
  std::fill(dev.data.begin(), dev.data.end(), 0x77);
  std::vector<uint8_t> a(3 * fb * 512), b(fb * 512), c(2 * fb * 512);
  // Each entry is a first frame, a number of frames and a buffer. The middle one asks for none and
  // must cause no transfer, which leaves two recorded operations for three entries.
  FS_FrameList list[] = {{10, 3, a.data()}, {20, 0, b.data()}, {30, 2, c.data()}};
  ASSERT_EQ(pm->ReadFrameList(list, 3), 0);
  ASSERT_EQ(dev.ops.size(), 2u);
  EXPECT_EQ(dev.ops[0].first, 40 + 10 * fb);
  EXPECT_EQ(dev.ops[0].blocks, 3 * fb);
  EXPECT_EQ(dev.ops[1].first, 40 + 30 * fb);
  EXPECT_EQ(c[0], 0x77);

  std::fill(a.begin(), a.end(), 0);
  std::fill(c.begin(), c.end(), 0);
  FS_FrameList failing[] = {{10, 3, a.data()}, {20, 1, b.data()}, {30, 2, c.data()}};
  dev.ops.clear();
  // Counted from 0, this fails the second transfer. It is still recorded, so two operations mean
  // that the third run was not tried.
  dev.failAt = 1;
  testing::internal::CaptureStderr();
  EXPECT_EQ(pm->ReadFrameList(failing, 3), -1);
  testing::internal::GetCapturedStderr();
  EXPECT_EQ(dev.ops.size(), 2u);
  EXPECT_EQ(a[0], 0x77) << "the first run was read";
  EXPECT_EQ(c[0], 0) << "the third run was not";
  EXPECT_EQ(IoGetError(), 11);
}

TEST_F(PartitionManagerTest, ProxyTable) {
  // 4 x 4 frames of depth 3 whose byte c of pixel (x, y) is 10 y + x + 100 c.
  std::vector<uint8_t> f3(4 * 4 * 3);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x)
      for (int c = 0; c < 3; ++c) f3[(y * 4 + x) * 3 + c] = uint8_t(10 * y + x + 100 * c);
  // The expected mean of the 2 x 2 block at (x, y), cut to an integer: mean(0, 0, 0) is (0 + 1 +
  // 10 + 11) >> 2 = 5.
  auto mean = [&](int x, int y, int c) {
    return (f3[(y * 4 + x) * 3 + c] + f3[(y * 4 + x + 1) * 3 + c] + f3[((y + 1) * 4 + x) * 3 + c] +
            f3[((y + 1) * 4 + x + 1) * 3 + c]) >> 2;
  };
  const struct {
    const char* name;
    int pd, type;
    std::vector<int> expect;  // proxy bytes of a 2 x 2 proxy; -1: left unchanged
  } cases[] = {
      {"3 to 3 means", 3, 0,
       {mean(0, 0, 0), mean(0, 0, 1), mean(0, 0, 2), mean(2, 0, 0), mean(2, 0, 1), mean(2, 0, 2), mean(0, 2, 0),
        mean(0, 2, 1), mean(0, 2, 2), mean(2, 2, 0), mean(2, 2, 1), mean(2, 2, 2)}},
      {"3 to 4 even field", 4, 0, {-1, 0, 100, 200, -1, 2, 102, 202, -1, 20, 120, 220, -1, 22, 122, 222}},
      {"3 to 4 odd field", 4, 1, {-1, 10, 110, 210, -1, 12, 112, 212, -1, 30, 130, 230, -1, 32, 132, 232}},
      {"3 to 4 means", 4, 3,
       {-1, mean(0, 0, 0), mean(0, 0, 1), mean(0, 0, 2), -1, mean(2, 0, 0), mean(2, 0, 1), mean(2, 0, 2), -1,
        mean(0, 2, 0), mean(0, 2, 1), mean(0, 2, 2), -1, mean(2, 2, 0), mean(2, 2, 1), mean(2, 2, 2)}},
      {"3 to 4 unknown type", 4, 5, std::vector<int>(16, -1)},
      {"3 to 8 unknown depth", 8, 0, std::vector<int>(32, -1)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // No expected value equals the filler 0xEE, which is 238 while the largest expected byte is
    // 232, so an untouched byte cannot pass for a computed one.
    std::vector<uint8_t> out(c.expect.size(), 0xEE);
    PartitionManager::GenerateProxy(f3.data(), 4, 4, 3, out.data(), 2, 2, c.pd, c.type, out.size());
    for (size_t i = 0; i < out.size(); ++i) EXPECT_EQ(int(out[i]), c.expect[i] < 0 ? 0xEE : c.expect[i]) << i;
  }

  // Depth 4 frames make no proxy.
  std::vector<uint8_t> f4(16 * 4, 9), out4(16, 0xEE);
  PartitionManager::GenerateProxy(f4.data(), 4, 4, 4, out4.data(), 2, 2, 4, 2, out4.size());
  EXPECT_EQ(out4, std::vector<uint8_t>(16, 0xEE));

  // Depth 8: 3 x 3 sums of signed big-endian components divided by 9 toward zero.
  std::vector<uint8_t> f8(6 * 6 * 8);
  for (int p = 0; p < 36; ++p) {
    be::put16(&f8[p * 8 + 2], uint16_t(int16_t(-1)));
    be::put16(&f8[p * 8 + 4], uint16_t(int16_t(p)));
    // The width is even, so the parity of p is that of the column: columns 0 and 2 of the first
    // block hold -1000 and column 1 holds 1000.
    be::put16(&f8[p * 8 + 6], uint16_t(int16_t(p % 2 ? 1000 : -1000)));
  }
  std::vector<uint8_t> out8(2 * 2 * 8, 0xEE);
  PartitionManager::GenerateProxy(f8.data(), 6, 6, 8, out8.data(), 2, 2, 8, 0, out8.size());
  EXPECT_EQ(out8[0], 0xEE);
  EXPECT_EQ(int16_t(be::get16(&out8[2])), -1);
  EXPECT_EQ(int16_t(be::get16(&out8[4])), (0 + 1 + 2 + 6 + 7 + 8 + 12 + 13 + 14) / 9);
  // The sum is -3000, and -3000 / 9 gives -333; rounding down would give -334.
  EXPECT_EQ(int16_t(be::get16(&out8[6])), -3000 / 9) << "two columns of -1000 and one of 1000, three rows";

  // A proxy as large as the frame reads nothing beyond the picture (ASan checks).
  std::vector<uint8_t> exact(5 * 3 * 3, 50), big(8 * 3 * 3);
  PartitionManager::GenerateProxy(exact.data(), 5, 3, 3, big.data(), 8, 3, 3, 0, big.size());
  EXPECT_EQ(big[8 * 3 * 3 - 1], 50);
}

TEST_F(PartitionManagerTest, DepthEightProxiesStayInsideTheProxySlot) {
  // The proxy buffer is exactly one proxy slot, as the caller sizes it (ASan checks).
  const struct {
    int16_t pdepth;
    bool computed;
  } cases[] = {{8, true}, {4, false}, {3, false}};
  // A depth 8 proxy of 32 x 24 needs 6144 bytes. That fits the slot made for proxy depth 8, while
  // depths 4 and 3 call for only 3072 and 2304 bytes of pixels.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.pdepth);
    MemDevice dev(100000);
    auto pm = manager(&dev, 40, 90000, 64, 48, 8, 0.5f, c.pdepth);
    VKPartitionTable t = pm->getPartitionTable();
    ASSERT_EQ(t.proxywidth, 32);
    ASSERT_EQ(t.proxyheight, 24);
    std::vector<uint8_t> frame(pm->getFrameByteSize());
    for (int p = 0; p < 64 * 48; ++p)
      for (int k = 0; k < 4; ++k) be::put16(&frame[p * 8 + 2 * k], uint16_t(100 * k));
    std::vector<uint8_t> work(size_t(t.proxyblocksize) * 512, 0xEE), slot(work.size());
    ASSERT_EQ(pm->WriteVideoFrame(frame.data(), 12, 2, work.data()), 0);
    ASSERT_EQ(pm->ReadProxy(slot.data(), 12), 0);
    if (c.computed) {
      // The last pixel is checked because it ends at byte 6144, the furthest the generator has to
      // write.
      for (int k = 1; k < 4; ++k) EXPECT_EQ(be::get16(&slot[(32 * 24 - 1) * 8 + 2 * k]), 100 * k) << k;
      EXPECT_EQ(be::get16(&slot[0]), 0xEEEE) << "component 0 is left as it was";
    } else {
      // The work buffer is stored even when no proxy was computed, so its filler comes back from
      // the device.
      EXPECT_EQ(slot, std::vector<uint8_t>(work.size(), 0xEE)) << "an 8-byte proxy does not fit: nothing computed";
    }
  }
}

// Frame numbers come from clip files and peers: one outside the partition is refused with a
// failed read or write, before any transfer; frame 0 (a data frame) is a frame like any other.
TEST_F(PartitionManagerTest, FrameNumbersOutsideThePartitionAreRefusedWithTheTransferError) {
  MemDevice dev(100000);
  auto pm = manager(&dev, 40, 90000, 64, 48, 3, 1.0f, 3);
  const int32_t frames = pm->getPartitionTable().frames;
  std::vector<uint8_t> buf(pm->getFrameByteSize()), proxy(buf.size());
  // Valid numbers run from 0 to frames - 1. The list has the nearest values outside both ends, and
  // the extremes of the type, where multiplying by the frame size in 32 bits would overflow.
  for (int32_t bad : {-1, -2, INT32_MIN, frames, frames + 1, INT32_MAX}) {
    SCOPED_TRACE(bad);
    const struct {
      const char* name;
      std::function<int()> call;
      int code;
    } ops[] = {
        {"ReadVideoFrame", [&] { return pm->ReadVideoFrame(buf.data(), bad); }, IoFailedRead},
        {"ReadDataFrame", [&] { return pm->ReadDataFrame(buf.data(), bad); }, IoFailedRead},
        {"ReadProxy", [&] { return pm->ReadProxy(proxy.data(), bad); }, IoFailedRead},
        {"WriteVideoFrame", [&] { return pm->WriteVideoFrame(buf.data(), bad, 0, proxy.data()); }, IoFailedWrite},
        {"WriteDataFrame", [&] { return pm->WriteDataFrame(buf.data(), bad); }, IoFailedWrite},
        {"updateFrameId", [&] { return pm->updateFrameId(bad, FrameId(1, 2, 3)); }, IoFailedWrite},
        {"ReadFrameList", [&] {
           FS_FrameList list[] = {{bad, 1, buf.data()}};
           return pm->ReadFrameList(list, 1);
         }, IoFailedRead},
    };
    for (const auto& op : ops) {
      // Cleared before each call, so that a code left by the previous one cannot satisfy the
      // check.
      IoClearError();
      EXPECT_EQ(op.call(), -1) << op.name;
      EXPECT_EQ(IoGetError(), op.code) << op.name;
    }
    IoClearError();
    // readFrameId has no status to return: a refusal shows as the null identity together with the
    // error code.
    EXPECT_TRUE(pm->readFrameId(bad).isNull());
    EXPECT_EQ(IoGetError(), IoFailedRead);
  }
  // A list that runs past the last frame is refused as a whole.
  FS_FrameList list[] = {{0, 1, buf.data()}, {frames - 1, 2, buf.data()}};
  IoClearError();
  EXPECT_EQ(pm->ReadFrameList(list, 2), -1);
  EXPECT_EQ(IoGetError(), IoFailedRead);
  EXPECT_TRUE(dev.ops.empty());
  // Both ends of the valid range still work, so the checks above do not refuse too much.
  EXPECT_EQ(pm->ReadVideoFrame(buf.data(), 0), 0);
  EXPECT_EQ(pm->ReadVideoFrame(buf.data(), frames - 1), 0);
}

TEST_F(PartitionManagerTest, PreconditionsStopTheProcessBeforeAnyTransfer) {
  // In this style each death statement runs in a freshly started copy of the test program, which
  // repeats the test up to that statement.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  MemDevice dev(100000);
  auto pm = manager(&dev, 40, 90000, 64, 48, 3, 1.0f, 3);
  // Takes away the one reference manager() gave frame 20, so the read below meets a count of 0.
  pm->getFrameRefMapSA()->decRef(20);
  std::vector<uint8_t> buf(pm->getFrameByteSize());
  EXPECT_DEATH(pm->ReadVideoFrame(buf.data(), 20), "getRef\\(frameNb\\) > 0");
  // The partition starts at block 40, so 39 is the nearest block outside it.
  EXPECT_DEATH(pm->BlockRead(buf.data(), 39, 1, 0), "first >= t.firstlbn");
  // The vector's storage is aligned to at least 4 bytes, so one byte further on is certain to
  // break the alignment rule.
  EXPECT_DEATH(pm->WriteVideoFrame(buf.data() + 1, 12, 0, nullptr), "% 4 == 0");
  EXPECT_TRUE(dev.ops.empty());
}

}  // namespace
