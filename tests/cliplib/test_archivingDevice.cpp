/*
 * Exercises ArchivingDevice, mostly through the in-memory MemArchivingDevice: its CRC-16, the
 * four-byte trailer that ends a data segment, the segment cache and the error reporting. Checksums
 * are compared with two separate references, crcmod run in a Python process and a plain bytewise
 * routine. The trailer tests write a segment, alter bytes directly in the device's header vector
 * and read it back. AD::error and AD::errorStr are static and overwritten by later calls, so they
 * must be checked before the next device call. The position is state too: a seek sets the area,
 * block and direction before a read or write.
 */
#include "cliplib/archivingDevice.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "cliplib/deviceDataVideo.h"
#include "mem_archiving_device.h"

namespace {

using AD = ArchivingDevice;

// strlen leaves out the terminating zero, so "123456789" gives nine bytes.
std::vector<uint8_t> bytesOf(const char* s) { return std::vector<uint8_t>(s, s + strlen(s)); }

// CRC-16/CCITT-FALSE of each buffer as python3-crcmod computes it.
std::vector<unsigned> crcmodOf(const std::vector<std::vector<uint8_t>>& buffers) {
  std::string file = std::string(ZELKO_TEST_TMP) + "/crc_input.txt";
  FILE* f = fopen(file.c_str(), "w");
  for (const auto& b : buffers) {
    // Two hex digits a byte and one line a buffer; the script prints one decimal number a line in
    // the same order, so result i belongs to buffer i.
    for (uint8_t c : b) fprintf(f, "%02x", c);
    fprintf(f, "\n");
  }
  // Closing flushes the text, so it must come before the Python process opens the file, which
  // could otherwise see a cut-off list.
  fclose(f);
  std::string cmd =
      "/usr/bin/python3 -c \"import sys, crcmod.predefined as p; f = p.mkCrcFun('crc-ccitt-false');"
      " [print(f(bytes.fromhex(l.strip()))) for l in open(sys.argv[1])]\" '" + file + "'";
  FILE* p = popen(cmd.c_str(), "r");
  // Stays empty or short if the process cannot start or crcmod fails to load; callers must compare
  // its size with the number of buffers before indexing it.
  std::vector<unsigned> out;
  unsigned v;
  while (p && fscanf(p, "%u", &v) == 1) out.push_back(v);
  if (p) pclose(p);
  return out;
}

// A data segment of n bytes (trailer included) written to the header area at 0 and read back.
struct Written {
  MemArchivingDevice device;
  std::vector<uint8_t> data;
  // n must be at least 4, the size of the trailer. The generator has a fixed seed, so a given n
  // yields the same bytes on each run.
  explicit Written(size_t n, uint16_t version = 1) : data(n) {
    std::mt19937 rng(7);
    for (auto& b : data) b = uint8_t(rng());
    device.seek(AD::AREA_HEADER, 0, AD::IO_WRITE);
    device.writeDataSeg(data.data(), uint32_t(n));
    // Overwrites the stored version, high byte first, after the device has written its own
    // trailer. The checksum covers only the bytes before the trailer, so it still matches: with n
    // = 64 it covers bytes 0 to 59, the version is in 60 and 61, and the checksum in 62 and 63.
    device.header[n - 4] = uint8_t(version >> 8);
    device.header[n - 3] = uint8_t(version);
  }
  // Returns what readDataSeg returns: the number of blocks read, or NO_BLOCK on failure. The
  // buffer is zeroed first, so matching contents can only come from this read, and the seek makes
  // repeated calls start at block 0 again.
  uint32_t readBack(std::vector<uint8_t>& into) {
    into.assign(data.size(), 0);
    device.seek(AD::AREA_HEADER, 0, AD::IO_READ);
    return device.readDataSeg(into.data(), uint32_t(into.size()));
  }
};

TEST(ArchivingDeviceCrc, CheckValuesAndRandomBuffersAgreeWithCrcmod) {
  auto digits = bytesOf("123456789");
  EXPECT_EQ(AD::computeCrc16(digits.data(), 9), 0x29B1);
  // With no bytes the result is the start value, and the null pointer must not be read.
  EXPECT_EQ(AD::computeCrc16(nullptr, 0), 0xFFFF);
  std::mt19937 rng(45);
  std::vector<std::vector<uint8_t>> buffers;
  for (int i = 0; i < 40; ++i) {
    // Lengths run from 1 to 3000.
    std::vector<uint8_t> b(rng() % 3000 + 1);
    for (auto& c : b) c = uint8_t(rng());
    buffers.push_back(b);
  }
  std::vector<unsigned> want = crcmodOf(buffers);
  // Stops here if an answer is missing, since the loop below indexes want by buffer number.
  ASSERT_EQ(want.size(), buffers.size()) << "python3-crcmod did not answer";
  for (size_t i = 0; i < buffers.size(); ++i)
    EXPECT_EQ(AD::computeCrc16(buffers[i].data(), uint32_t(buffers[i].size())), want[i]) << "buffer " << i;
}

// The remainder a byte at a time through one table, as the device took it before it took
// eight bytes a step, kept as the reference of every length's tail.
uint16_t formerCrc16(const uint8_t* buffer, size_t bytes) {
  // Entry i is the remainder of byte i shifted through eight bits with polynomial 0x1021. For i =
  // 1, c starts at 0x0100, reaches 0x8000 after seven shifts, and the eighth drops the top bit and
  // leaves 0x1021.
  uint16_t table[256];
  for (int i = 0; i < 256; ++i) {
    uint16_t c = uint16_t(i << 8);
    for (int k = 0; k < 8; ++k) c = (c & 0x8000) ? uint16_t((c << 1) ^ 0x1021) : uint16_t(c << 1);
    table[i] = c;
  }
  uint16_t crc = 0xFFFF;
  // The high byte of the remainder combined with the next data byte picks the table entry; the low
  // byte moves up to take its place.
  for (size_t i = 0; i < bytes; ++i) crc = uint16_t(table[((crc >> 8) ^ buffer[i]) & 0xFF] ^ (crc << 8));
  return crc;
}

TEST(ArchivingDeviceCrc, EightBytesAStepGiveTheFormerRemainderAtEveryLength) {
  std::mt19937 rng(3);
  std::vector<uint8_t> random(4099);
  for (auto& c : random) c = uint8_t(rng());
  // Lengths 0 to 80 are all tried, covering each possible tail after the eight-byte steps, then
  // 417, 754 and so on up to 3787. Starting at offset 3 as well shows that the result does not
  // depend on the alignment of the data.
  for (const std::vector<uint8_t>& b : {random, std::vector<uint8_t>(4099, 0), std::vector<uint8_t>(4099, 0xFF)})
    for (size_t n = 0; n <= b.size(); n += n < 80 ? 1 : 337)
      for (size_t from : {size_t(0), size_t(3)}) {
        if (from + n > b.size()) continue;
        ASSERT_EQ(AD::computeCrc16(b.data() + from, uint32_t(n)), formerCrc16(b.data() + from, n)) << n << " from " << from;
      }
}

// Long buffers are taken 256, 64 and 16 bytes at a time: lengths on either side of each block
// edge, from an odd start, and a segment of a megabyte give the former remainder.
TEST(ArchivingDeviceCrc, BlocksAtATimeGiveTheFormerRemainderAtEachBlockEdge) {
  std::mt19937 rng(8);
  std::vector<uint8_t> random((1u << 20) + 37);
  for (auto& c : random) c = uint8_t(rng());
  // Five bytes short of the buffer, so the longest length still fits when the start is moved to
  // offset 5.
  std::vector<size_t> lengths = {random.size() - 5};
  // Gives 63, 64, 65, then 79, 80, 81, and so on to 399, 400, 401; the second loop does the same
  // from 1007 to 1553.
  for (size_t edge = 64; edge <= 400; edge += 16)
    for (size_t n : {edge - 1, edge, edge + 1}) lengths.push_back(n);
  for (size_t edge = 1008; edge <= 1552; edge += 16)
    for (size_t n : {edge - 1, edge, edge + 1}) lengths.push_back(n);
  for (const std::vector<uint8_t>& b : {random, std::vector<uint8_t>(random.size(), 0xFF)})
    for (size_t n : lengths)
      for (size_t from : {size_t(0), size_t(5)})
        ASSERT_EQ(AD::computeCrc16(b.data() + from, uint32_t(n)), formerCrc16(b.data() + from, n)) << n << " from " << from;
}

TEST(ArchivingDeviceTrailer, WrittenSegmentReadsBackUnchangedWithVersionOneAndItsCrc) {
  Written w(100);
  // A 100-byte segment occupies a whole 512-byte block in storage.
  ASSERT_EQ(w.device.header.size(), 512u);
  EXPECT_EQ(w.device.header[96], 0);
  EXPECT_EQ(w.device.header[97], 1);
  // Covers the 96 bytes before the trailer; both trailer values are stored high byte first.
  uint16_t crc = AD::computeCrc16(w.device.header.data(), 96);
  EXPECT_EQ(w.device.header[98], crc >> 8);
  EXPECT_EQ(w.device.header[99], crc & 0xff);
  std::vector<uint8_t> got;
  EXPECT_EQ(w.readBack(got), 1u);
  EXPECT_EQ(AD::error, AD::ERROR_NONE);
  EXPECT_TRUE(std::equal(got.begin(), got.end(), w.device.header.begin()));
  EXPECT_EQ(w.device.getTrailVersion(), 1);
  // Positions count blocks, not bytes: reading one block from 0 leaves the device at 1.
  EXPECT_EQ(w.device.getCurPos(), 1u);
}

TEST(ArchivingDeviceTrailer, EverySingleBitFlipBeforeTheTrailerFailsTheRead) {
  Written w(64);
  const std::vector<uint8_t> good = w.device.header;
  // 64 bytes less the four of the trailer leave 60 bytes, or 480 bits, under the checksum.
  for (size_t bit = 0; bit < 60 * 8; ++bit) {
    // Restores the intact image first, so that exactly one bit is wrong in each round.
    w.device.header = good;
    w.device.header[bit / 8] ^= uint8_t(1u << (bit % 8));
    std::vector<uint8_t> got;
    ASSERT_EQ(w.readBack(got), NO_BLOCK) << "bit " << bit;
    ASSERT_EQ(AD::error, AD::ERROR_CHECKSUM) << "bit " << bit;
    ASSERT_EQ(w.device.getCurPos(), 0u) << "a failed read does not advance";
    ASSERT_EQ(got[bit / 8], w.device.header[bit / 8]) << "the data read stays in the buffer";
  }
}

TEST(ArchivingDeviceTrailer, VersionFixedByTheFirstHeaderReadDecidesEveryLaterCheck) {
  struct Case {
    uint16_t version;
    bool corruptLater;
    uint32_t later;  // what a later read returns
  };
  // Version 0 turns checking off, so damage passes unnoticed; version 1 checks the CRC, so the
  // result depends on the damage; version 2 is refused even when the data is intact.
  const Case cases[] = {{0, true, 1u}, {1, true, NO_BLOCK}, {1, false, 1u}, {2, false, NO_BLOCK}};
  for (const Case& c : cases) {
    Written w(64, c.version);
    std::vector<uint8_t> seg(64, 0x5a);
    w.device.seek(AD::AREA_HEADER, 1, AD::IO_WRITE);
    w.device.writeDataSeg(seg.data(), 64);
    // Block 1 begins at byte 512, so this damages the fourth byte of the second segment and leaves
    // the one that fixes the version alone.
    if (c.corruptLater) w.device.header[512 + 3] ^= 0x10;
    std::vector<uint8_t> got;
    w.readBack(got);
    EXPECT_EQ(w.device.getTrailVersion(), c.version);
    std::vector<uint8_t> next(64);
    // The expected results rely on this area reaching the same block 1 that was written through
    // the header area.
    w.device.seek(AD::AREA_SEGMENTS, 1, AD::IO_READ);
    EXPECT_EQ(w.device.readDataSeg(next.data(), 64), c.later) << "version " << c.version;
    EXPECT_EQ(w.device.getTrailVersion(), c.version) << "a read outside the header area changes nothing";
  }
}

TEST(ArchivingDeviceTrailer, ReadBeforeAnyHeaderReadAndEmptySegments) {
  MemArchivingDevice d;
  std::vector<uint8_t> seg(32, 1);
  d.seek(AD::AREA_HEADER, 0, AD::IO_WRITE);
  EXPECT_EQ(d.writeDataSeg(seg.data(), 0), 0u);
  EXPECT_TRUE(d.header.empty()) << "a 0-byte segment writes nothing";
  d.writeDataSeg(seg.data(), 32);
  d.seek(AD::AREA_SEGMENTS, 0, AD::IO_READ);
  // The write alone does not make the version known; only a read in the header area does, so even
  // intact data is refused here.
  EXPECT_EQ(d.readDataSeg(seg.data(), 32), NO_BLOCK) << "the trailer version is not known yet";
  EXPECT_EQ(AD::error, AD::ERROR_CHECKSUM);
  EXPECT_EQ(d.readDataSeg(seg.data(), 0), 0u);
  // The trailer takes four bytes, so a length of 3 cannot hold one.
  EXPECT_EQ(d.getDataSegTrail(seg.data(), 3), NO_BLOCK) << "no room for a trailer";
}

TEST(ArchivingDeviceCache, EntriesMoveInPositionOrderAndLoseTheirReferences) {
  MemArchivingDevice d;
  std::vector<DeviceData*> data;
  // Added out of order on purpose; the entry takes its position from the seek before it, and the
  // flush must deliver 10, 50, 90.
  for (uint32_t pos : {90u, 10u, 50u}) {
    d.seek(AD::AREA_SEGMENTS, pos, AD::IO_WRITE);
    auto* dd = new DeviceDataVideo;
    // The test's own reference keeps the object alive after the cache drops its one, so the count
    // can still be read: 2 while cached, 1 afterwards.
    dd->ref();
    data.push_back(dd);
    EXPECT_EQ(d.addSegCacheEntry(5, dd), 0u);
    EXPECT_EQ(dd->nrefs(), 2);
  }
  EXPECT_EQ(d.getSegCacheCount(), 3);
  EXPECT_EQ(d.flushSegCache(), 0);
  ASSERT_EQ(d.flushed.size(), 1u);
  EXPECT_EQ(d.flushed[0], (std::vector<uint32_t>{10, 50, 90}));
  for (DeviceData* dd : data) EXPECT_EQ(dd->nrefs(), 1);

  d.seek(AD::AREA_SEGMENTS, 7, AD::IO_READ);
  d.addSegCacheEntry(5, data[0]);
  d.failOn("grabSegCache");
  EXPECT_EQ(d.grabSegCache(), -1);
  EXPECT_EQ(d.getSegCacheCount(), 0) << "a failed grab loses its entries";
  EXPECT_EQ(data[0]->nrefs(), 1);
  for (DeviceData* dd : data) dd->unref();
}

TEST(ArchivingDeviceCache, GrowsPastTenThousandEntries) {
  MemArchivingDevice d;
  auto* dd = new DeviceDataVideo;
  dd->ref();
  const uint32_t n = 25000;
  for (uint32_t i = 0; i < n; ++i) {
    // 7919 and 100003 are both primes and i stays below 100003, so the positions are all different
    // but out of order. The largest product, 24999 * 7919, is about 198 million and fits in 32
    // bits.
    d.seek(AD::AREA_SEGMENTS, (i * 7919u) % 100003u, AD::IO_WRITE);
    d.addSegCacheEntry(1, dd);
  }
  EXPECT_EQ(d.getSegCacheCount(), int32_t(n));
  // The same object is added 25000 times and each entry holds its own reference, besides the one
  // taken by the test.
  EXPECT_EQ(dd->nrefs(), int32_t(n) + 1);
  ASSERT_EQ(d.flushSegCache(), 0);
  ASSERT_EQ(d.flushed[0].size(), n);
  EXPECT_TRUE(std::is_sorted(d.flushed[0].begin(), d.flushed[0].end()));
  EXPECT_EQ(dd->nrefs(), 1);
  dd->unref();
}

TEST(ArchivingDeviceBase, EveryUnimplementedOperationFailsWithItsMessage) {
  AD d("plain");
  DeviceDataVideo placeholder;
  // Starts as a non-null pointer so that the check after the table can tell that it was cleared.
  DeviceData* out = &placeholder;
  int32_t frames[1] = {0};
  uint8_t buf[8] = {};
  const Slate* const* slates = nullptr;
  struct Case {
    const char* message;
    uint32_t result;
  };
  // A braced list is evaluated from left to right, so the calls run in the order written and
  // readAudioSeg leaves the final message.
  const Case cases[] = {
      {"format() NOT IMPLEMENTED.", d.format(0)},
      {"seek() NOT IMPLEMENTED.", d.seek(AD::AREA_HEADER, 0, AD::IO_READ)},
      {"getSlateSegSize() NOT IMPLEMENTED.", d.getSlateSegSize(1)},
      {"getSlateSegDevData() NOT IMPLEMENTED.", d.getSlateSegDevData(slates, 0, out)},
      {"writeSlateSeg() NOT IMPLEMENTED.", d.writeSlateSeg(slates, 0)},
      {"readSlateSeg() NOT IMPLEMENTED.", d.readSlateSeg(nullptr, 0, nullptr)},
      {"getDataSegSize() NOT IMPLEMENTED.", d.getDataSegSize(8)},
      {"writeDataSeg() NOT IMPLEMENTED.", d.writeDataSeg(buf, 8)},
      {"readDataSeg() NOT IMPLEMENTED.", d.readDataSeg(buf, 8)},
      {"getVideoSegSize() NOT IMPLEMENTED.", d.getVideoSegSize(1, AD::VIDEO_ENCODING_DEFAULT)},
      {"writeVideoSeg() NOT IMPLEMENTED.", d.writeVideoSeg(frames, 1, AD::VIDEO_ENCODING_DEFAULT, nullptr, out)},
      {"readVideoSeg() NOT IMPLEMENTED.", d.readVideoSeg(frames, 1, nullptr)},
      {"getAudioSegSize() NOT IMPLEMENTED.", d.getAudioSegSize(1, 8, AD::AUDIO_ENCODING_DEFAULT)},
      {"writeAudioSeg() NOT IMPLEMENTED.",
       d.writeAudioSeg(frames, 1, 8, AD::AUDIO_ENCODING_DEFAULT, nullptr, out)},
      {"readAudioSeg() NOT IMPLEMENTED.", d.readAudioSeg(frames, 1, nullptr)},
  };
  EXPECT_EQ(out, nullptr) << "getSlateSegDevData clears its out argument";
  // The cases ran in order; check the last message and every result.
  for (const Case& c : cases) EXPECT_EQ(c.result, NO_BLOCK) << c.message;
  EXPECT_STREQ(AD::errorStr, "readAudioSeg() NOT IMPLEMENTED.");
  EXPECT_EQ(d.flushSegCache(), -1);
  EXPECT_STREQ(AD::errorStr, "flushSegCache() NOT IMPLEMENTED.");
  EXPECT_EQ(AD::error, AD::ERROR_NOT_IMPLEMENTED);
  EXPECT_EQ(d.grabSegCache(), -1);
  EXPECT_STREQ(AD::errorStr, "grabSegCache() NOT IMPLEMENTED.");
  // Unlike the operations above, wipeSeg succeeds in the base class, and it also resets the error
  // left by grabSegCache.
  EXPECT_EQ(d.wipeSeg(3, nullptr), 0u);
  EXPECT_EQ(AD::error, AD::ERROR_NONE);
  EXPECT_STREQ(d.getSegLocation(1, 2).text(), "");
  EXPECT_EQ(d.getSpeed(), 0);
  EXPECT_STREQ(d.getName(), "plain");
  EXPECT_EQ(d.getCurPos(), NO_BLOCK);
  EXPECT_EQ(d.getCurArea(), AD::AREA_NONE);
}

TEST(ArchivingDeviceBase, EachOperationLeavesItsOwnMessage) {
  AD d("plain");
  d.format(0);
  EXPECT_STREQ(AD::errorStr, "format() NOT IMPLEMENTED.");
  d.getDataSegSize(1);
  EXPECT_STREQ(AD::errorStr, "getDataSegSize() NOT IMPLEMENTED.");
  // The return value follows the code: 0 for ERROR_NONE, NO_BLOCK for the real errors, so a device
  // method can return the result of setError directly.
  EXPECT_EQ(AD::setError(AD::ERROR_NONE, "%s", ""), 0u);
  EXPECT_STREQ(AD::errorStr, "") << "a call that went well leaves no message of the one before";
  AD::setError(AD::ERROR_READ, "%s", "short read");
  EXPECT_STREQ(AD::errorStr, "short read");
  EXPECT_EQ(AD::error, AD::ERROR_READ);
  EXPECT_EQ(AD::setError(AD::ERROR_SEEK, "at %d", 12), NO_BLOCK);
  EXPECT_STREQ(AD::errorStr, "at 12");
  std::string longText(200, 'x');
  AD::setError(AD::ERROR_OPEN, "%s", longText.c_str());
  // One byte of the buffer is kept for the terminating zero.
  EXPECT_EQ(strlen(AD::errorStr), size_t(AD::ErrorStrSize - 1)) << "the message is cut to the buffer";
}

}  // namespace
