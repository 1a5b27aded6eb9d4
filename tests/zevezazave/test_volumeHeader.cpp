/*
 * Checks the volume header: its bytes on disk, the partition layouts computed from picture sizes,
 * the process rules for changing it, and which entries open as partitions. Expected bytes are
 * built by hand at fixed offsets, so an encoder and a decoder that err alike do not pass. Changes
 * through the header need a registered master first; outcomes are read from return values, the I/O
 * error code and the memory device's record of operations. Entries that the creating call would
 * refuse are encoded straight into the shared header. The last test forks a second process and
 * follows one reference map through both.
 */
#include "zevezazave/volumeHeader.h"

#include <gtest/gtest.h>

#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cmath>
#include <functional>
#include <memory>

#include "fixtures.h"
#include "platform/bytes/bigendian.h"
#include "zevezazave/frameRefMap.h"
#include "zevezazave/frameRefMapSA.h"
#include "zevezazave/partitionManager.h"

namespace {

class VolumeHeaderTest : public ArenaFixture {
 protected:
  void SetUp() override {
    ArenaFixture::SetUp();
    arena = std::make_unique<SharedArena>(arenaName().c_str());
    ASSERT_TRUE(arena->IsAttached());
  }
  // Passing 1 asks for a new header, which is written to the device; tests that read an existing
  // one pass 0. A gtest ASSERT cannot stand in a function that returns a value, so a null header
  // still reaches the caller.
  VolumeHeader* create(MemDevice& d) {
    VolumeHeader* vh = arena->GetVolumeHeader(&d, 1);
    EXPECT_NE(vh, nullptr);
    return vh;
  }
  template <class F>
  auto quiet(F f) {
    // gtest allows one capture of stderr at a time, so f must not start one itself. It must also
    // return a value, which is kept until the capture has ended.
    testing::internal::CaptureStderr();
    auto r = f();
    testing::internal::GetCapturedStderr();
    return r;
  }
  std::unique_ptr<SharedArena> arena;
};

TEST_F(VolumeHeaderTest, NewHeaderHasTheGoldenBytes) {
  MemDevice dev(100000);
  create(dev);
  ASSERT_EQ(dev.ops.size(), 1u);
  EXPECT_TRUE(dev.ops[0].write);
  EXPECT_EQ(dev.ops[0].blocks, 39u) << "19,860 bytes take 39 blocks";

  // Starting from zeros turns the bytes not set below into checks as well: reserved bytes, the
  // rest of each text field and the end of the last block must be zero.
  std::vector<uint8_t> expect(39 * 512, 0);
  const uint8_t start[8] = {0xca, 0xfe, 0x00, 0x00, 0x3f, 0x8c, 0xcc, 0xcd};
  std::memcpy(expect.data(), start, 8);
  std::memcpy(&expect[8], "/dev/mem", 8);
  std::memcpy(&expect[136], "Untitled", 8);
  // The volume's size leaves out the header's own blocks: 100000 - 39 = 99961.
  be::put32(&expect[268], 100000 - 39);
  for (int i = 0; i < 16; ++i) {
    uint8_t* e = &expect[272 + 1224 * i];
    // An unused entry has type -1, two bytes of 0xff, and eight dashes as its name. The 16 entries
    // of 1224 bytes start at 272, so the last one ends at byte 19856.
    e[8] = e[9] = 0xff;
    std::memcpy(e + 10, "--------", 8);
  }
  ASSERT_EQ(std::vector<uint8_t>(dev.data.begin(), dev.data.begin() + expect.size()), expect);
}

// A device of more blocks than 32 bits count is used up to block 2^32 - 1: the end of the
// volume, header and volume blocks, is still a 32-bit block number.
TEST_F(VolumeHeaderTest, ANewHeaderEndsWithinThirtyTwoBitBlockNumbers) {
  struct LargeDevice : MemDevice {
    // Only 39 blocks have memory behind them while GetCapacity reports the large size. That is
    // enough, because making a header writes nothing but those blocks.
    explicit LargeDevice(uint64_t blocks) : MemDevice(39), blocks(blocks) {}
    uint64_t GetCapacity() override { return blocks; }
    uint64_t blocks;
  };
  // 4294967295 - 39 = 4294967256 is the largest volume that keeps header and volume together
  // within 32 bits. The third case has 2^32 - 1 blocks left after its header, which would fit the
  // field, yet it is cut to the same value because the sum counts.
  const uint64_t most = uint64_t(UINT32_MAX) - 39;
  const struct {
    uint64_t capacity, volumeBlocks;
  } cases[] = {
      {100000, 100000 - 39},
      {uint64_t(UINT32_MAX), most},            // ends at block 2^32 - 1
      {uint64_t(UINT32_MAX) + 39, most},       // 2^32 - 1 blocks after the header
      {uint64_t(1) << 41, most},               // 1 PiB
  };
  for (const auto& c : cases) {
    // Each capacity has an arena of its own name, so its header is made anew and not taken from
    // the case before.
    SharedArena own(arenaName(("/dev/large" + std::to_string(c.capacity)).c_str()).c_str());
    LargeDevice dev(c.capacity);
    VolumeHeader* vh = own.GetVolumeHeader(&dev, 1);
    ASSERT_NE(vh, nullptr) << c.capacity;
    VKVolumeHeader h;
    ASSERT_EQ(vh->GetVolumeParameters(&h), 0) << c.capacity;
    EXPECT_EQ(h.volumeblocks, c.volumeBlocks) << c.capacity;
    EXPECT_EQ(be::get32(&dev.data[268]), c.volumeBlocks) << c.capacity << ": the header written";
  }
}

TEST_F(VolumeHeaderTest, UsedEntryHasTheGoldenBytes) {
  // The 4-disk example: every field at its offset, big-endian, reserved bytes zero.
  MemDevice array4(1, 4);
  VKPartitionTable e;
  // 720 x 576 x 3 = 1244160 bytes are exactly 2430 blocks, and a slot takes one block more, 2431.
  // Spread over 4 disks that is 608 blocks on each, so a frame takes 4 x 608 = 2432.
  ASSERT_TRUE(VolumeHeader::ComputePartition(&e, 0, "Main", "/clips/main", 100000, 40, 720, 576, 3, 1.333f, 0.5f, 3,
                                             1, &array4));
  std::vector<uint8_t> bytes(1224, 0);
  e.encode(bytes.data());
  std::vector<uint8_t> expect(1224, 0);
  auto at = [&](size_t off, std::initializer_list<int> b) {
    for (int v : b) expect[off++] = uint8_t(v);
  };
  at(0, {0x00, 0x01, 0x86, 0xa0});  // nblks 100000
  at(4, {0, 0, 0, 40});             // firstlbn
  at(8, {0, 0});                    // type 0
  std::memcpy(&expect[10], "Main", 4);
  std::memcpy(&expect[138], "/clips/main", 11);
  at(1164, {0, 0, 0, 32});                 // frames 100000 / 3040
  at(1168, {0x02, 0xd0, 0x02, 0x40, 0, 3});  // 720 x 576 x 3
  at(1176, {0x3f, 0xaa, 0x9f, 0xbe});      // aspect 1.333
  at(1180, {0, 0, 0, 40});                 // framefirstlbn
  at(1184, {0, 0, 0x09, 0x80});            // frameblocksize 2432
  at(1188, {0, 0, 0x02, 0x60});            // framestepsize 608
  at(1192, {0, 1});                        // proxy
  at(1196, {0, 0, 0, 1});                  // proxyregen
  at(1200, {0x3f, 0, 0, 0});               // proxyratio 0.5
  at(1204, {0x01, 0x68, 0x01, 0x20, 0, 3});  // 360 x 288 x 3
  at(1212, {0, 0x01, 0x30, 0x28});         // proxyfirstlbn 40 + 32 x 2432
  at(1216, {0, 0, 0x02, 0x60});            // proxyblocksize 608
  at(1220, {0, 0, 0, 0x98});               // proxystepsize 152
  ASSERT_EQ(bytes, expect);
  // Decoding the hand-made bytes and encoding them again covers decode too: a field it dropped
  // would lose its value on the way.
  VKPartitionTable back = VKPartitionTable::decode(expect.data());
  std::vector<uint8_t> again(1224, 0);
  back.encode(again.data());
  EXPECT_EQ(again, expect);
}

// A name or path that fills its field on disk has no terminator there; read back, each field
// is still a string of its own rather than running into the next, and writes the same bytes.
TEST_F(VolumeHeaderTest, FieldsTheDiskFillsReadAsTheirOwnStrings) {
  std::vector<uint8_t> bytes(VK_HEADER_SIZE, 0);
  be::put16(&bytes[0], VK_MAGIC);
  std::memset(&bytes[8], 'd', VK_NAME_SIZE);
  std::memset(&bytes[136], 'v', VK_NAME_SIZE);
  uint8_t* e = &bytes[VK_PARTITION_OFFSET];
  std::memset(e + 10, 'n', VK_NAME_SIZE);
  std::memset(e + 138, 'p', VK_PATH_SIZE);
  std::memset(e + 138 + VK_PATH_SIZE, 0x7f, 4);  // the frame count right after the path
  const VKVolumeHeader h = VKVolumeHeader::decode(bytes.data());
  EXPECT_EQ(std::string(h.devicename), std::string(VK_NAME_SIZE, 'd'));
  EXPECT_EQ(std::string(h.volumename), std::string(VK_NAME_SIZE, 'v'));
  EXPECT_EQ(std::string(h.partitions[0].name), std::string(VK_NAME_SIZE, 'n'));
  EXPECT_EQ(std::string(h.partitions[0].path), std::string(VK_PATH_SIZE, 'p'));
  // Encoding goes over a copy of the input, so bytes that encode does not write compare equal. The
  // check is that the fields it does write come out unchanged, the full ones without a terminator.
  std::vector<uint8_t> again(bytes);
  h.encode(again.data());
  EXPECT_EQ(again, bytes);
}

TEST_F(VolumeHeaderTest, ComputePartitionTable) {
  MemDevice array4(1, 4), single(1, 1);
  // Proxy sizes do not round alike: at ratio 0.999 the height 575.4 is cut to 575 while the width
  // 719.3 becomes 720. At ratio 1.0 there are no proxies, so a frame costs only its own 2051
  // blocks, the given proxy depth 4 gives way to the frame's 3, and the regen flag comes back as
  // 0.
  const struct {
    const char* name;
    MemDevice* dev;
    uint32_t nblks, w, h, d;
    float ratio;
    int16_t pdepth;
    int32_t regen;
    int16_t type, proxy, pw, ph, pd;
    int32_t frames, regenOut;
    uint32_t fbs, fstep, pbs, pstep;
  } cases[] = {
      {"4-disk array, half-size proxies", &array4, 100000, 720, 576, 3, 0.5f, 3, 1, 0, 1, 360, 288, 3, 100000 / 3040, 1,
       2432, 608, 608, 152},
      {"quarter proxies", &single, 100000, 720, 486, 3, 0.25f, 3, 0, 0, 1, 180, 121, 3, 100000 / (2051 + 128), 0, 2051,
       0, 128, 0},
      {"ratio 1.0 has no proxies", &single, 100000, 720, 486, 3, 1.0f, 4, 1, 0, 0, 720, 486, 3, 100000 / 2051, 0, 2051,
       0, 2051, 0},
      {"ratio 0.999 keeps proxies", &single, 100000, 720, 576, 3, 0.999f, 3, 0, 0, 1, 720, 575, 3, 100000 / (2431 + 2426),
       0, 2431, 0, 2426, 0},
      {"depth 0 is unused", &single, 100000, 720, 576, 0, 0.5f, 3, 0, -1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    VKPartitionTable e;
    ASSERT_TRUE(VolumeHeader::ComputePartition(&e, 0, "Main", "/clips/main", c.nblks, 40, c.w, c.h, c.d, 1.333f,
                                               c.ratio, c.pdepth, c.regen, c.dev));
    EXPECT_EQ(e.type, c.type);
    EXPECT_EQ(e.proxy, c.proxy);
    EXPECT_EQ(e.proxywidth, c.pw);
    EXPECT_EQ(e.proxyheight, c.ph);
    EXPECT_EQ(e.proxydepth, c.pd);
    EXPECT_EQ(e.frames, c.frames);
    EXPECT_EQ(e.proxyregen, c.regenOut);
    EXPECT_EQ(e.frameblocksize, c.fbs);
    EXPECT_EQ(e.framestepsize, c.fstep);
    EXPECT_EQ(e.proxyblocksize, c.pbs);
    EXPECT_EQ(e.proxystepsize, c.pstep);
    // Depth 0 is no error: the call succeeds and gives an unused entry.
    if (c.type == -1) {
      EXPECT_STREQ(e.name, "--------");
      EXPECT_EQ(e.path[0], 0);
      EXPECT_EQ(e.nblks, 0u);
    } else {
      EXPECT_EQ(e.framefirstlbn, 40u);
      // Proxies follow the last frame slot. With quarter proxies 100000 / 2179 gives 45 frames, so
      // they start at 40 + 45 x 2051 = 92335. Without proxies the field still holds the end of the
      // frames.
      EXPECT_EQ(e.proxyfirstlbn, 40u + uint32_t(c.frames) * c.fbs);
      EXPECT_STREQ(e.path, "/clips/main");
    }
  }
  VKPartitionTable untouched;
  untouched.frames = 77;
  EXPECT_FALSE(VolumeHeader::ComputePartition(&untouched, 0, "Main", "clips", 1000, 40, 720, 576, 3, 1.333f, 1.0f,
                                              3, 0, &single));
  EXPECT_EQ(untouched.frames, 77) << "a relative path writes no field";
}

TEST_F(VolumeHeaderTest, ComputePartitionRefusesWhatItsFieldsCannotHold) {
  MemDevice single(1, 1);
  // Width and height are signed 16-bit fields, so 32767 is the limit, for proxies too: 720 x 200 =
  // 144000 is refused. In the last case a frame and its proxy take 2051 + 513 blocks, so 1570410
  // frames would put the first proxy at block 7247442750, beyond 4294967295.
  const struct {
    const char* name;
    uint32_t nblks, firstlbn, w, h, d;
    float ratio;
    int16_t pdepth;
  } cases[] = {
      {"width beyond 16 bits", 100000, 40, 40000, 486, 3, 1.0f, 3},
      {"height beyond 16 bits", 100000, 40, 720, 33000, 3, 1.0f, 3},
      {"frame blocks beyond 32 bits", 100000, 40, 32767, 32767, 32767, 1.0f, 3},
      {"proxy wider than 16 bits", 100000, 40, 720, 486, 3, 200.0f, 3},
      {"negative ratio", 100000, 40, 720, 486, 3, -0.5f, 3},
      {"ratio not a number", 100000, 40, 720, 486, 3, std::nanf(""), 3},
      {"no proxy depth", 100000, 40, 720, 486, 3, 0.5f, 0},
      {"proxies past 32-bit block numbers", 0xF0000000u, 0xF0000000u, 720, 486, 3, 0.5f, 3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    VKPartitionTable e;
    // A refusal must leave the caller's entry as it was: the marker 77 stays, and so does type -1,
    // which a new entry starts with.
    e.frames = 77;
    EXPECT_FALSE(VolumeHeader::ComputePartition(&e, 0, "Main", "/clips/main", c.nblks, c.firstlbn, c.w, c.h, c.d,
                                                1.333f, c.ratio, c.pdepth, 0, &single));
    EXPECT_EQ(e.frames, 77) << "no field is written";
    EXPECT_EQ(e.type, -1);
  }
  VKPartitionTable large;
  // 4294967295 / 2051 gives 2094084 frames, which end at block 39 + 2094084 x 2051 = 4294966323.
  // That fits in 32 bits although firstlbn + nblks does not.
  EXPECT_TRUE(VolumeHeader::ComputePartition(&large, 0, "Large", "/c/l", 0xFFFFFFFFu, 39, 720, 486, 3, 1.333f, 1.0f, 3,
                                             0, &single))
      << "a partition without proxies may fill a 32-bit volume";
  MemDevice dev(200000);
  VolumeHeader* vh = create(dev);
  // With the master registered, error 19 below comes from the width and not from a missing master,
  // which gives the same code.
  ASSERT_EQ(vh->RegisterMasterPid(), 0);
  IoClearError();
  EXPECT_EQ(quiet([&] {
              return vh->CreatePartition(0, 0, "Wide", "/c/w", 100000, 40, 40000, 486, 3, 1.333f, 1.0f, 3, 0, &dev);
            }),
            -1);
  EXPECT_EQ(IoGetError(), 19);
  vh->UnregisterMasterPid();
}

TEST_F(VolumeHeaderTest, ChangesNeedTheMasterAloneAndPartitionsNeedMoreThanTheReservedFrames) {
  MemDevice dev(200000);
  VolumeHeader* vh = create(dev);
  ASSERT_NE(vh, nullptr);
  auto createMain = [&](int id, uint32_t nblks) {
    return vh->CreatePartition(id, 0, "Main", "/clips/main", nblks, 40, 720, 486, 3, 1.333f, 1.0f, 3, 0, &dev);
  };
  // The code tells which call was refused, not why: 21 for writing, 19 for creating, 20 for
  // reading and renaming. Further down, Write gives 21 again when a slave is the obstacle.
  const struct {
    const char* name;
    std::function<int()> action;
    int code;
  } refused[] = {
      {"write by a process that is not master", [&] { return vh->Write(&dev); }, 21},
      {"create by a process that is not master", [&] { return createMain(0, 100000); }, 19},
      {"read by a process that is not alone", [&] { return vh->Read(&dev, arena.get()); }, 20},
      {"rename by a process that is not alone", [&] { return vh->SetVolumeName("x"); }, 20},
  };
  for (const auto& r : refused) {
    SCOPED_TRACE(r.name);
    IoClearError();
    EXPECT_EQ(quiet(r.action), -1);
    EXPECT_EQ(IoGetError(), r.code);
  }
  ASSERT_EQ(vh->RegisterMasterPid(), 0);
  EXPECT_EQ(vh->GetNbUsers(), 1);
  // 10 frames are only the reserved ones; 11 is the least a partition may have.
  EXPECT_EQ(quiet([&] { return createMain(0, 2051 * 10 + 2050); }), -1);
  EXPECT_EQ(IoGetError(), 19);
  // The table has entries 0 to 15, so 16 is the first index outside it.
  EXPECT_EQ(quiet([&] { return createMain(16, 100000); }), -1);
  EXPECT_EQ(createMain(0, 2051 * 11), 0);
  EXPECT_EQ(vh->Write(&dev), 0);
  // The entry is on disk, big-endian at 272.
  EXPECT_EQ(be::get32(&dev.data[272]), 2051u * 11);
  EXPECT_EQ(be::get32(&dev.data[272 + 1164]), 11u);
  EXPECT_EQ(be::get16(&dev.data[272 + 1168]), 720);

  // This same process registers as a slave too, which is enough for the master to count as not
  // alone.
  vh->RegisterSlavePid();
  EXPECT_EQ(quiet([&] { return vh->Write(&dev); }), -1) << "a slave is attached";
  EXPECT_EQ(IoGetError(), 21);
  vh->UnregisterSlavePid();
  const uint8_t* entry = vh->PartitionEntry(0);
  EXPECT_EQ(vh->Read(&dev, arena.get()), 0);
  EXPECT_EQ(vh->PartitionEntry(0), entry) << "a manager's entry stays where it was";
  VKPartitionTable e;
  ASSERT_EQ(vh->GetPartitionParameters(0, &e), 0);
  EXPECT_EQ(e.frames, 11);
  vh->UnregisterMasterPid();
}

TEST_F(VolumeHeaderTest, NamesAreFoundInTheirFileFormAndListed) {
  MemDevice dev(400000);
  VolumeHeader* vh = create(dev);
  ASSERT_EQ(vh->RegisterMasterPid(), 0);
  ASSERT_EQ(vh->CreatePartition(0, 0, "Job 12/b", "/c/a", 100000, 40, 720, 486, 3, 1.333f, 1.0f, 3, 0, &dev), 0);
  // The first partition takes blocks 40 to 100039, so this one starts right behind it.
  ASSERT_EQ(vh->CreatePartition(3, 0, "Second", "/c/b", 100000, 100040, 720, 486, 3, 1.333f, 1.0f, 3, 0, &dev), 0);
  // Names are compared in the form that UnixValidName gives them, so the stored name and its file
  // form both find entry 0. The dashes of unused entries are never found, and a miss sets error
  // 17.
  const struct {
    const char* name;
    int index;
  } lookups[] = {{"Job 12/b", 0}, {"Job_12#b", 0}, {"Second", 3}, {"--------", -1}, {"Third", -1}};
  for (const auto& l : lookups) {
    IoClearError();
    EXPECT_EQ(quiet([&] { return vh->GetPartitionIndex(l.name); }), l.index) << l.name;
    EXPECT_EQ(IoGetError(), l.index < 0 ? 17 : 0) << l.name;
  }
  // Unused entries are left out of the list. The caller owns the array and must release it with
  // delete[].
  char* list = vh->GetPartitionNameList();
  EXPECT_STREQ(list, "Job 12/b,Second");
  delete[] list;
  // Room for 128 bytes of name and a terminator. Asking for an unused entry succeeds and gives its
  // dashes.
  char name[129];
  EXPECT_EQ(vh->GetPartitionName(5, name), 0);
  EXPECT_STREQ(name, "--------");

  char valid[16];
  // A space becomes an underscore, a slash or a dot becomes #. The last argument is the buffer
  // size including the terminator, so a size of 5 leaves room for four letters.
  VolumeHeader::UnixValidName(valid, "Job 12/b_x.y", sizeof valid);
  EXPECT_STREQ(valid, "Job_12#b_x#y");
  VolumeHeader::UnixValidName(valid, "abcdefghijklmnopqrstuvwxyz", 5);
  EXPECT_STREQ(valid, "abcd");

  // A name that is too long is cut to 127 characters, not refused, which leaves the last byte for
  // the terminator.
  ASSERT_EQ(vh->SetVolumeName(std::string(200, 'v').c_str()), 0);
  VKVolumeHeader h;
  ASSERT_EQ(vh->GetVolumeParameters(&h), 0);
  EXPECT_EQ(strnlen(h.volumename, 128), 127u);
  vh->UnregisterMasterPid();
}

TEST_F(VolumeHeaderTest, ReadRefusesAWrongMagicAndAcceptsAnotherVersion) {
  MemDevice dev(100000);
  VolumeHeader* vh = create(dev);
  ASSERT_NE(vh, nullptr);
  // The float at byte 4 is the version. It changes on the device alone, so only a header read from
  // there can show 2.0.
  be::putf32(&dev.data[4], 2.0f);
  // A new arena holds no header yet, so the call with 0 has to read it from the device.
  SharedArena other(arenaName("/dev/other").c_str());
  VolumeHeader* again = other.GetVolumeHeader(&dev, 0);
  ASSERT_NE(again, nullptr);
  VKVolumeHeader h;
  ASSERT_EQ(again->GetVolumeParameters(&h), 0);
  EXPECT_EQ(h.version, 2.0f);
  EXPECT_EQ(h.volumeblocks, 100000u - 39);

  dev.data[0] = 0xbe;
  SharedArena third(arenaName("/dev/third").c_str());
  EXPECT_EQ(quiet([&] { return third.GetVolumeHeader(&dev, 0); }), nullptr);
  EXPECT_EQ(IoGetError(), 16);
}

TEST_F(VolumeHeaderTest, FailedReReadKeepsTheHeaderThatOpenPartitionsUse) {
  MemDevice dev(100000);
  VolumeHeader* vh = create(dev);
  ASSERT_EQ(vh->RegisterMasterPid(), 0);
  ASSERT_EQ(vh->CreatePartition(0, 0, "Main", "/c/m", 2051 * 20, 40, 720, 486, 3, 1.333f, 1.0f, 3, 0, &dev), 0);
  ASSERT_EQ(vh->Write(&dev), 0);
  std::unique_ptr<PartitionManager> pm(vh->OpenPartition(0, &dev, arena.get()));
  ASSERT_NE(pm, nullptr);
  // failAt is the index of the operation that is to fail. ops lists those done so far, so its size
  // is the index of the next one, the read inside Read.
  const struct {
    const char* name;
    std::function<void()> spoil;
    int code;
  } cases[] = {
      {"wrong magic on disk", [&] { dev.data[0] = 0x00; }, 16},
      {"device read fails", [&] { dev.failAt = int(dev.ops.size()); }, 11},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The first block holds the magic, so putting back 512 bytes undoes the damage before the next
    // case.
    std::vector<uint8_t> saved(dev.data.begin(), dev.data.begin() + 512);
    c.spoil();
    IoClearError();
    EXPECT_EQ(quiet([&] { return vh->Read(&dev, arena.get()); }), -1);
    EXPECT_EQ(IoGetError(), c.code);
    dev.failAt = -1;
    std::copy(saved.begin(), saved.end(), dev.data.begin());
    // Whatever the arena hands out next must not be the header's memory.
    void* other = arena->Malloc(vh->GetVolumeHeaderDiskByteSize());
    ASSERT_NE(other, nullptr);
    std::memset(other, 0xFF, vh->GetVolumeHeaderDiskByteSize());
    VKVolumeHeader h;
    ASSERT_EQ(vh->GetVolumeParameters(&h), 0);
    EXPECT_EQ(h.magic, 0xCAFE);
    EXPECT_EQ(pm->getPartitionTable().frames, 20);
    arena->Free(other);
  }
  vh->UnregisterMasterPid();
}

TEST_F(VolumeHeaderTest, OpeningAPartitionWithoutFramesBeyondTheReservedOnesFailsWithoutStopping) {
  MemDevice dev(100000);
  VolumeHeader* vh = create(dev);
  ASSERT_EQ(vh->RegisterMasterPid(), 0);
  ASSERT_EQ(vh->CreatePartition(1, 0, "Ok", "/c/ok", 2051 * 12, 40, 720, 486, 3, 1.333f, 1.0f, 3, 0, &dev), 0);
  // An entry that an older version wrote with 5 frames.
  VKPartitionTable small;
  ASSERT_TRUE(VolumeHeader::ComputePartition(&small, 0, "Small", "/c/s", 2051 * 5, 60000, 720, 486, 3, 1.333f, 1.0f,
                                             3, 0, &dev));
  // Encoded straight into the shared header, since CreatePartition refuses 5 frames while
  // ComputePartition has no such lower limit.
  small.encode(const_cast<uint8_t*>(vh->PartitionEntry(2)));
  EXPECT_EQ(quiet([&] { return vh->OpenPartition(2, &dev, arena.get()); }), nullptr);
  EXPECT_EQ(IoGetError(), 23);
  EXPECT_EQ(quiet([&] { return vh->OpenPartition(7, &dev, arena.get()); }), nullptr);
  EXPECT_EQ(IoGetError(), 17);
  // Entries as a damaged or forged header may hold them: refused before any slot is used.
  VKPartitionTable good;
  // A frame and its proxy take 2051 + 513 blocks, so 30000 blocks hold 11 of them: frames from
  // 24700 to 47260, proxies from 47261 to 52903, the partition's last block at 54699. Moving the
  // proxies by 5000 takes them to 57903, past that end.
  ASSERT_TRUE(VolumeHeader::ComputePartition(&good, 0, "Good", "/c/g", 30000, 24700, 720, 486, 3, 1.333f, 0.5f, 3, 0,
                                             &dev));
  ASSERT_GT(good.frames, 10);
  const struct {
    const char* name;
    std::function<void(VKPartitionTable&)> damage;
  } damaged[] = {
      {"no frame blocks", [](VKPartitionTable& t) { t.frameblocksize = 0; }},
      {"picture larger than its slot", [](VKPartitionTable& t) { t.frameblocksize = 100; }},
      {"frames past the partition's end", [](VKPartitionTable& t) { t.frames = 1000; }},
      {"frames before its first block", [](VKPartitionTable& t) { t.framefirstlbn = 40; }},
      {"negative width", [](VKPartitionTable& t) { t.width = -5; }},
      {"proxy without width", [](VKPartitionTable& t) { t.proxywidth = 0; }},
      {"proxy larger than its slot", [](VKPartitionTable& t) { t.proxyblocksize = 2; }},
      {"proxies over the frames", [](VKPartitionTable& t) { t.proxyfirstlbn = t.firstlbn; }},
      {"proxies past the partition's end", [](VKPartitionTable& t) { t.proxyfirstlbn += 5000; }},
      {"a proxy flag of 2", [](VKPartitionTable& t) { t.proxy = 2; }},
      {"no proxies and a proxy slot smaller than a frame's", [](VKPartitionTable& t) {
         // The small proxy of 4 x 4 x 3 = 48 bytes fits in one block, so its size is not the
         // trouble: without proxies the proxy slot has to equal the frame's, as ComputePartition
         // sets it.
         t.proxy = 0, t.proxyblocksize = 1, t.proxywidth = t.proxyheight = 4;
       }},
      {"no proxies and a proxy depth other than the frame's", [](VKPartitionTable& t) {
         t.proxy = 0, t.proxyblocksize = t.frameblocksize, t.proxydepth = 4;
       }},
      {"a slot of 2 GiB", [](VKPartitionTable& t) {
         // 0x400000 blocks x 512 = 2^31 bytes, one more than a signed 32-bit size holds. nblks
         // grows with the slot so that 11 frames still fit in the partition's own length.
         t.proxy = 0, t.frames = 11, t.frameblocksize = 0x400000, t.nblks = 12 * 0x400000;
       }},
      {"a slot that a page rounds up to 2 GiB", [](VKPartitionTable& t) {
         // 0x3FFFFF blocks are 2^31 - 512 bytes, which a signed 32-bit size still holds; rounded
         // up to a page of 4096 bytes they are 2^31.
         t.proxy = 0, t.frames = 11, t.frameblocksize = 0x3FFFFF, t.nblks = 12 * 0x3FFFFF;
         t.proxyblocksize = t.frameblocksize, t.proxydepth = t.depth;
       }},
      {"a frame buffer past 2 GiB", [](VKPartitionTable& t) {
         // The picture of 30000 x 20000 x 3 = 1800000000 bytes fits its slot of 3600000 x 512 =
         // 1843200000, and both stay below 2^31, so the slot's own limit does not catch this
         // entry.
         t.proxy = 0, t.width = 30000, t.height = 20000, t.frames = 11, t.frameblocksize = 3600000;
         t.nblks = 12 * 3600000;
       }},
  };
  for (const auto& d : damaged) {
    SCOPED_TRACE(d.name);
    // Each case damages a new copy of the good entry, so the damages do not add up.
    VKPartitionTable t = good;
    d.damage(t);
    t.encode(const_cast<uint8_t*>(vh->PartitionEntry(4)));
    // Emptied so that the check below sees this opening alone: a refusal must come before the
    // device is read or written.
    dev.ops.clear();
    EXPECT_EQ(quiet([&] { return vh->OpenPartition(4, &dev, arena.get()); }), nullptr);
    EXPECT_EQ(IoGetError(), 17);
    EXPECT_TRUE(dev.ops.empty());
  }
  // The undamaged entry opens at the same index, so the refusals came from the damage and not from
  // the place.
  good.encode(const_cast<uint8_t*>(vh->PartitionEntry(4)));
  EXPECT_NE(std::unique_ptr<PartitionManager>(vh->OpenPartition(4, &dev, arena.get())), nullptr);

  std::unique_ptr<PartitionManager> a(vh->OpenPartition(1, &dev, arena.get()));
  std::unique_ptr<PartitionManager> b(vh->OpenPartition(1, &dev, arena.get()));
  ASSERT_TRUE(a && b);
  EXPECT_EQ(a->getFrameRefMapSA(), b->getFrameRefMapSA()) << "two openings share one map";
  // 12 frames less the 10 reserved ones; opening a second time takes none.
  EXPECT_EQ(a->getFrameRefMapSA()->getNbFreeFrames(), 2);
  vh->UnregisterMasterPid();
}

// A layout made as the set-up makes it opens, partitions end to end from the header's end;
// an entry whose blocks lie on the header's, past the volume's end or on another used entry's
// is refused before any block is written. On a device of 4 disks the header takes 40 blocks.
TEST_F(VolumeHeaderTest, AnEntryOnBlocksThatAreNotItsOwnIsRefused) {
  for (const uint32_t disks : {1u, 4u}) {
    SCOPED_TRACE(disks);
    MemDevice dev(100000, disks);
    SharedArena own(arenaName(disks == 1 ? "/dev/one" : "/dev/four").c_str());
    VolumeHeader* vh = own.GetVolumeHeader(&dev, 1);
    ASSERT_NE(vh, nullptr);
    ASSERT_EQ(vh->RegisterMasterPid(), 0);
    // The header is rounded up to a whole stripe, so its 39 blocks become 40 on 4 disks. The
    // positions below build on this value.
    const uint32_t H = vh->GetVolumeHeaderDiskByteSize() / FS_BLOCK_SIZE;
    ASSERT_EQ(H, disks == 1 ? 39u : 40u);
    // Frames of 64 x 48 x 3, no proxies, in partitions of whole stripes.
    const uint32_t first = H, second = H + 20 * 100, far = 50000, farEnd = 99000;
    ASSERT_EQ(vh->CreatePartition(0, 0, "First", "/c/first", 20 * 100, first, 64, 48, 3, 1.0f, 1.0f, 3, 0, &dev), 0);
    ASSERT_EQ(vh->CreatePartition(1, 0, "Second", "/c/second", 20 * 100, second, 64, 48, 3, 1.0f, 1.0f, 3, 0, &dev), 0);
    ASSERT_EQ(vh->CreatePartition(2, 0, "Far", "/c/far", farEnd - far, far, 64, 48, 3, 1.0f, 1.0f, 3, 0, &dev), 0);
    for (int k = 0; k < 3; ++k)
      EXPECT_NE(std::unique_ptr<PartitionManager>(vh->OpenPartition(k, &dev, &own)), nullptr) << k;
    // Entries of 12 frames of 4 x 4 x 3, one stripe each, at:
    const uint32_t blocks = 12 * disks;
    // The borders are probed to the block. With one disk, a start at 99988 ends on the volume's
    // last block, 99999, and opens; a start at 99989 reaches block 100000 and is refused.
    const struct {
      const char* name;
      uint32_t firstlbn;
      bool opens;
    } cases[] = {
        {"on the header from block 0", 0, false},
        {"on the header's last block", H - 1, false},
        {"past the volume's end by a block", 100000 - blocks + 1, false},
        {"from the last block of First into Second", second - 1, false},
        {"on the first block of Far", far - blocks + 1, false},
        {"all of it inside Far", far + 100, false},
        {"after Second", second + 20 * 100, true},
        {"just before Far", far - blocks, true},
        {"up to the volume's end", 100000 - blocks, true},
    };
    for (const auto& c : cases) {
      SCOPED_TRACE(c.name);
      VKPartitionTable t;
      ASSERT_TRUE(VolumeHeader::ComputePartition(&t, 0, "Probe", "/c/probe", blocks, c.firstlbn, 4, 4, 3, 1.0f, 1.0f,
                                                 3, 0, &dev));
      ASSERT_EQ(t.frames, 12);
      // Each probe overwrites the one before in entry 4, so only First, Second and Far are there
      // to collide with.
      t.encode(const_cast<uint8_t*>(vh->PartitionEntry(4)));
      dev.ops.clear();
      IoClearError();
      std::unique_ptr<PartitionManager> pm(quiet([&] { return vh->OpenPartition(4, &dev, &own); }));
      EXPECT_EQ(pm != nullptr, c.opens);
      EXPECT_EQ(IoGetError(), c.opens ? 0 : 17);
      EXPECT_TRUE(dev.ops.empty());
    }
    vh->UnregisterMasterPid();
  }
}

using SharedMapTest = VolumeFixture;

// What a clip tool saw on opening partition 0, in memory shared with the test.
struct ToolSaw {
  std::atomic<int> opened{-1};  // 1 opened, 0 refused, -1 the volume not opened
  std::atomic<int> error{0};
  std::atomic<int32_t> heldRef{-1};  // its count of the frame the master holds
  std::atomic<int32_t> taken{-1};    // the frame it took
};

// A forked clip tool: opens the volume as a slave and partition 0, reports through `saw` and
// a byte on a pipe, and stays attached until the test closes its end of the other pipe.
class Tool {
 public:
  // The pipe said carries the tool's report to the test, and hold keeps the tool waiting. The
  // child never returns from here: it ends in _exit and runs no more of the test.
  Tool(const std::string& device, int32_t held, ToolSaw* saw) {
    if (pipe(said) != 0 || pipe(hold) != 0) abort();
    pid = fork();
    if (pid == 0) {
      close(said[0]);
      // If the child kept its copy of this write end, its read on hold would not see the pipe end
      // when the test closes the other copy, and it would wait forever.
      close(hold[1]);
      testing::internal::CaptureStderr();
      {
        VolumeManager vm(device.c_str(), 0, 0, 0);
        if (!vm.IsError() && vm.GetVolumeHeader()) {
          IoClearError();
          std::unique_ptr<PartitionManager> pm(vm.OpenPartition(0));
          saw->error.store(IoGetError());
          if (pm) {
            // Read before a frame is taken: in a map made again, the frame taken next could be the
            // very one the master holds.
            saw->heldRef.store(pm->getFrameRefMapSA()->getRef(held));
            saw->taken.store(pm->getFrameRefMapSA()->allocFreeFrame());
          }
          saw->opened.store(pm ? 1 : 0);
        }
        // The partition manager is gone by now, but vm lives to the end of this block, so the
        // process stays attached to the volume while it waits.
        char c = 1;
        // The byte goes out after the stores above, so once the test has read it, the values in
        // saw are complete.
        if (write(said[1], &c, 1) != 1) _exit(3);
        while (read(hold[0], &c, 1) > 0) {
        }
      }
      // _exit runs no destructors of local objects, so vm has a block of its own and is destroyed
      // before this line.
      _exit(0);
    }
    // With the test's copy of the write end closed, a tool that dies early gives reported() an end
    // of file instead of blocking it.
    close(said[1]);
    close(hold[0]);
  }
  // Whether the tool reported (false when it died first).
  bool reported() {
    char c;
    return read(said[0], &c, 1) == 1;
  }
  // Lets the tool go and gives its exit status (-1 when killed).
  int leave() {
    // pid becomes 0 after the wait, so the destructor does nothing when leave() was called before.
    if (pid <= 0) return -1;
    // This wakes the tool from its read. It has to come before waitpid, or the two processes would
    // wait for each other.
    close(hold[1]);
    close(said[0]);
    int st = 0;
    waitpid(pid, &st, 0);
    pid = 0;
    return WIFEXITED(st) ? WEXITSTATUS(st) : -1;
  }
  ~Tool() { leave(); }

 private:
  pid_t pid = 0;
  int said[2], hold[2];
};

// The map of an opened partition serves every process that opens it: an entry marked for a
// recount, or given another number of slots, has its map made again only by an opening with
// no other live process attached, which may hold the map. A tool attached meanwhile is
// refused with error 23, and so is the master's own reopening while the tool stays; the
// master's map, its counts and the mark stay, and the master's reopening alone applies it.
TEST_F(SharedMapTest, AMapIsMadeAgainOnlyByAnOpeningWithNoOtherLiveProcess) {
  enum Change { kNone, kRecount, kNewLayout };
  // With half-size proxies a frame takes 19 + 5 = 24 blocks instead of 19, so the same 1900 blocks
  // hold 79 frames instead of 100. The recount brings the held frame to 0, as no clip holds it,
  // while the new layout carries its count over.
  const struct {
    const char* what;
    Change change;
    bool shared;         // the tool opens, and the master reopens while it stays
    int32_t framesAfter; // the map's frames at the master's reopening alone
    int32_t heldAfter;   // and its count of the frame the master holds
  } cases[] = {
      {"entry unchanged", kNone, true, 100, 1},
      {"marked for a recount", kRecount, false, 100, 0},
      {"proxies over the same blocks", kNewLayout, false, 79, 1},
  };
  auto* saw = static_cast<ToolSaw*>(mmap(nullptr, 4096, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0));
  ASSERT_NE(saw, MAP_FAILED);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Made anew for each case, so that values left by an earlier tool are not taken for this
    // one's.
    new (saw) ToolSaw();
    openVolume(100, 8);
    const int32_t held = allocFreeFrame();
    ASSERT_EQ(held, NB_RESERVED_FRAMES);
    if (c.change == kRecount) {
      ASSERT_EQ(RecountPartitionL(0), 0);
    } else if (c.change == kNewLayout) {
      ASSERT_EQ(CreatePartitionL(0, 0, "Main", clips.c_str(), 100 * kFrameBlocks,
                                 uint32_t(GetVolumeHeaderDiskBlockSize()), 64, 48, 3, 1.0f, 0.5f, 3, 0),
                0);
    }
    {
      Tool tool(device, held, saw);
      ASSERT_TRUE(tool.reported());
      EXPECT_EQ(saw->opened.load(), c.shared ? 1 : 0);
      EXPECT_EQ(saw->error.load(), c.shared ? 0 : 23);
      if (saw->opened.load() != (c.shared ? 1 : 0)) {
        ADD_FAILURE() << "the tool's opening made the master's map again (the tool took frame "
                      << saw->taken.load() << ", counted " << saw->heldRef.load() << " on the master's)";
        tool.leave();
        CloseVolume();
        continue;  // the master's map may be freed: not used
      }
      FrameRefMapSA* mine = getCurrentPartitionManager()->getFrameRefMapSA();
      EXPECT_EQ(mine->getNbFrames(), 100);
      EXPECT_EQ(mine->getRef(held), 1);
      if (c.shared) {
        EXPECT_EQ(saw->heldRef.load(), 1);
        EXPECT_NE(saw->taken.load(), held);
        EXPECT_EQ(mine->getRef(saw->taken.load()), 1) << "one map for both";
      }
      IoClearError();
      testing::internal::CaptureStderr();
      // The tool has not been let go yet, so this reopening meets another live process.
      EXPECT_EQ(OpenPartition(0), c.shared ? 0 : -1);
      testing::internal::GetCapturedStderr();
      EXPECT_EQ(IoGetError(), c.shared ? 0 : 23);
      // The tool must be gone before the next opening, which is to find the master alone.
      EXPECT_EQ(tool.leave(), 0);
    }
    IoClearError();
    ASSERT_EQ(OpenPartition(0), 0) << "alone, the master applies the mark";
    FrameRefMapSA* after = getCurrentPartitionManager()->getFrameRefMapSA();
    EXPECT_EQ(after->getNbFrames(), c.framesAfter);
    EXPECT_EQ(after->getRef(held), c.heldAfter);
    if (c.shared) {
      // The tool left without giving its frame back, and the count outlives its process.
      EXPECT_EQ(after->getRef(saw->taken.load()), 1);
    }
    IoClearError();
    EXPECT_EQ(OpenPartition(0), 0);
    EXPECT_EQ(getCurrentPartitionManager()->getFrameRefMapSA(), after) << "the mark was applied once";
    CloseVolume();
  }
  munmap(saw, 4096);
}

}  // namespace
