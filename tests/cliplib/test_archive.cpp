/*
 * Exercises the archive through a device held in memory, which keeps the written bytes, logs the
 * calls made on it and can be told to fail the n-th call of an operation. A typical test formats
 * an archive, adds segments, updates, then opens the same bytes again and compares. The block
 * table and the table of contents are also tested alone, partly with streams written word by word.
 * Order matters: a removal is on the device after an update succeeds, and a segment must be
 * unloaded before a load of it reads anything. Archive::status is shared by all archives, so it is
 * read straight after the call it describes.
 */
#include "cliplib/archive.h"

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <bit>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "archive_fixture.h"
#include "model/po_stream.h"

namespace {

using AD = ArchivingDevice;

// CRC-16/CCITT-FALSE one bit at a time, independent of the device's table.
uint16_t bitwiseCrc(const uint8_t* p, size_t n) {
  // The register starts at all ones, so an empty input gives 0xFFFF and leading zero bytes still
  // change the result.
  uint16_t crc = 0xFFFF;
  for (size_t i = 0; i < n; ++i) {
    // The byte enters at the top of the register and is then shifted out highest bit first. The
    // polynomial is applied when the bit about to leave is set, and the cast drops that bit.
    crc ^= uint16_t(p[i] << 8);
    for (int k = 0; k < 8; ++k) crc = (crc & 0x8000) ? uint16_t((crc << 1) ^ 0x1021) : uint16_t(crc << 1);
  }
  return crc;
}

// The class ids of the records directly inside the outermost record of a stream.
std::vector<int> topLevelClasses(const uint8_t* p, size_t n) {
  std::vector<int> ids;
  // A record begins with a class word and a length word, 8 bytes together. Anything shorter, or
  // with another outermost class, gives an empty list, which fails a comparison with expected ids.
  if (n < 8 || poClassOf(be::get32(p)) != ClassIdStream) return ids;
  // The smaller of the two sizes bounds the walk, so an outer length larger than the buffer does
  // not lead to reads past it.
  size_t end = std::min<size_t>(n, be::get32(p + 4));
  for (size_t at = 8; at + 8 <= end;) {
    uint32_t len = be::get32(p + at + 4);
    // The length counts the record's own 8 bytes. A smaller one, 0 above all, would leave the walk
    // standing still or inside a record head. Ids already found are dropped too, so a stream
    // broken in the middle does not pass for a shorter good one.
    if (len < 8 || at + len > end) return {};
    ids.push_back(poClassOf(be::get32(p + at)));
    at += len;
  }
  return ids;
}

// Rewrites the 32-bit word at `at` of the header segment and renews its trailer.
void patchHeader(MemArchivingDevice& d, size_t at, uint32_t v) {
  // The checksum covers the segment up to its last 4 bytes and is stored in the last 2; the 2
  // bytes between stay as they are. Without the renewal an open would stop at the checksum, before
  // it looked at the patched word.
  be::put32(d.header.data() + at, v);
  uint16_t crc = AD::computeCrc16(d.header.data(), ArchiveHeaderSegSize - 4);
  be::put16(d.header.data() + ArchiveHeaderSegSize - 2, crc);
}

size_t findWord(const std::vector<uint8_t>& b, uint32_t v, size_t limit) {
  // Looks at every byte offset, not just multiples of 4, and returns the first match. Writing the
  // bound as i + 4 <= limit keeps a limit below 4 from wrapping round; limit must not exceed the
  // size of the vector.
  for (size_t i = 0; i + 4 <= limit; ++i)
    if (be::get32(b.data() + i) == v) return i;
  return SIZE_MAX;
}

class ArchiveTest : public ArchiveFixture {};

TEST_F(ArchiveTest, FormattedEmptyArchiveLaysOutHeaderAndContents) {
  MemArchivingDevice d;
  auto* root = new PoString("catalog");
  Archive* a = formatted(d, root);
  ASSERT_NE(a, nullptr);
  const std::vector<uint8_t>& h = d.header;
  ASSERT_GE(h.size(), ArchiveHeaderSegSize);
  // 0x40600000 is 3.5 as a 32-bit float: exponent 1 and mantissa 1.75, so 2 x 1.75. Other tests
  // find the header's fields from the place of this word.
  EXPECT_NE(findWord(h, 0x40600000, 2044), SIZE_MAX) << "the version 3.5";
  EXPECT_EQ(h[2044], 0x00);
  EXPECT_EQ(h[2045], 0x01);
  // Bytes 2044 and 2045 hold 1 and lie outside the checksum, which covers bytes 0 to 2043. The
  // same 4-byte ending closes the contents further down.
  EXPECT_EQ(be::get16(h.data() + 2046), bitwiseCrc(h.data(), 2044));
  EXPECT_EQ(topLevelClasses(h.data(), 2044), std::vector<int>{ClassIdArchiveHeader});

  const uint32_t size = a->getHeader()->contentsSize;
  // The contents are padded to whole blocks of 512 bytes: a size of 700 would give (700 + 511) /
  // 512 = 2 blocks, so 2048 + 1024 = 3072 bytes in all. The size in the header stays unpadded, and
  // the trailer is found from it.
  ASSERT_EQ(h.size(), 2048u + (size + 511) / 512 * 512) << "header then contents, no slates";
  const uint8_t* c = h.data() + 2048;
  EXPECT_EQ(topLevelClasses(c, size - 4),
            (std::vector<int>{ClassIdArchiveTOC, ClassIdArchiveBAT, ClassIdPoString}));
  EXPECT_EQ(be::get16(c + size - 4), 1);
  EXPECT_EQ(be::get16(c + size - 2), bitwiseCrc(c, size - 4));
  EXPECT_FALSE(a->isDirty());
  EXPECT_EQ(a->getTOC()->nbEntries, 0);
  EXPECT_EQ(a->getTOC()->getNbSlates(), 0);
  EXPECT_EQ(d.getSegCacheCount(), 0);
  delete a;
}

TEST_F(ArchiveTest, OpenReadsBackWhatFormatWroteAndChecksTheFrameSize) {
  MemArchivingDevice d;
  Archive* a = formatted(d, new PoString("catalog"));
  const PbUId id = a->getId();
  delete a;
  struct Case {
    long w, h, depth;
    bool opens;
  };
  // The stored size is 64 x 48 x 3. A width or a height of 0 turns the whole comparison off, the
  // depth included: 0 x 48 x 4 and 64 x 0 x 9 both open, while 64 x 48 x 4 is refused.
  const Case cases[] = {{0, 0, 0, true},   {64, 48, 3, true},  {64, 48, 4, false},
                        {32, 48, 3, false}, {0, 48, 4, true},   {64, 0, 9, true}};
  for (const Case& c : cases) {
    MemArchivingDevice copy;
    copy.header = d.header;
    Archive* o = Archive::open(copy, c.w, c.h, c.depth, 1);
    EXPECT_EQ(o != nullptr, c.opens) << c.w << "x" << c.h << "x" << c.depth;
    if (!o) {
      EXPECT_EQ(Archive::status.code, 102u);
      EXPECT_STREQ(Archive::status.message.text(), "INCOMPATIBLE ARCHIVE.");
      continue;
    }
    EXPECT_TRUE(o->getId() == id);
    EXPECT_STREQ(o->getName(), "Library");
    EXPECT_STREQ(o->getDescription(), "desc");
    EXPECT_STREQ(o->getComment(), "comment");
    long w, h, dp;
    o->getFrameSize(w, h, dp);
    // Packs the three values into one number, 640000 + 480 + 3 = 640483, so that one check covers
    // them.
    EXPECT_EQ(w * 10000 + h * 10 + dp, 64 * 10000 + 48 * 10 + 3);
    ASSERT_NE(o->getRoot(), nullptr);
    EXPECT_STREQ(static_cast<PoString*>(o->getRoot())->text(), "catalog");
    EXPECT_EQ(o->getBAT()->getNbBlocks(), 1000u);
    EXPECT_FALSE(o->isDirty());
    delete o;
  }
  // With the last argument 0 the archive opens without its block table and its root, both of which
  // are then null. Code that is handed such an archive must not expect either.
  Archive* listing = Archive::open(d, 0, 0, 0, 0);
  ASSERT_NE(listing, nullptr);
  EXPECT_EQ(listing->getBAT(), nullptr);
  EXPECT_EQ(listing->getRoot(), nullptr);
  delete listing;
}

TEST_F(ArchiveTest, VersionsOtherThanThreeFiveAreRefused) {
  MemArchivingDevice d;
  delete formatted(d);
  size_t at = findWord(d.header, 0x40600000, 2044);
  ASSERT_NE(at, SIZE_MAX);
  // 3.5000002f is the next float above 3.5, with the bits 0x40600001. Its refusal shows that the
  // version is compared exactly and not within a tolerance.
  for (float v : {3.4f, 3.6f, 3.5000002f}) {
    MemArchivingDevice copy;
    copy.header = d.header;
    patchHeader(copy, at, std::bit_cast<uint32_t>(v));
    EXPECT_EQ(Archive::open(copy, 0, 0, 0, 1), nullptr) << v;
    EXPECT_EQ(Archive::status.code, 102u) << v;
    EXPECT_STREQ(Archive::status.message.text(), "INCOMPATIBLE ARCHIVE.");
  }
}

TEST_F(ArchiveTest, DamagedHeaderAreasAreRefusedWithTheirReason) {
  MemArchivingDevice d;
  delete formatted(d);
  // Four 4-byte words precede the contents size: the version itself at 0, the width at 4, the
  // height at 8 and the depth at 12. That puts the size 16 bytes after the version.
  const size_t sizeAt = findWord(d.header, 0x40600000, 2044) + 16;  // width, height, depth, contentsSize
  struct Case {
    const char* what;
    std::function<void(MemArchivingDevice&)> damage;
    unsigned code;
    const char* message;
  };
  // An open reads the header with the first readDataSeg and the contents with the second. Byte 100
  // lies in the header and byte 2100 is byte 52 of the contents; both are flipped without a new
  // checksum. The size cases renew the checksum, so that they are refused for the size and not for
  // damage.
  const Case cases[] = {
      {"header seek fails, the device standing at the header",
       [](MemArchivingDevice& m) { m.seek(AD::AREA_HEADER, 0, AD::IO_READ); m.failOn("seek"); }, 101,
       "ERROR READING ARCHIVE HEADER."},
      {"header read fails", [](MemArchivingDevice& m) { m.failOn("readDataSeg"); }, 101,
       "ERROR READING ARCHIVE HEADER."},
      {"grab after the header fails", [](MemArchivingDevice& m) { m.failOn("grabSegCache"); }, 101,
       "ERROR READING ARCHIVE HEADER."},
      {"contents read fails", [](MemArchivingDevice& m) { m.failOn("readDataSeg", 2); }, 101,
       "ERROR READING TABLE OF CONTENTS."},
      {"header crc", [](MemArchivingDevice& m) { m.header[100] ^= 1; }, 101, "ERROR READING ARCHIVE HEADER."},
      {"contents crc", [](MemArchivingDevice& m) { m.header[2100] ^= 1; }, 101,
       "ERROR READING TABLE OF CONTENTS."},
      {"huge contents size", [&](MemArchivingDevice& m) { patchHeader(m, sizeAt, 0xFFFFFFF0u); }, 101,
       "ERROR READING TABLE OF CONTENTS."},
      {"contents size 0", [&](MemArchivingDevice& m) { patchHeader(m, sizeAt, 0); }, 101,
       "ERROR READING TABLE OF CONTENTS."},
      {"contents past the device", [&](MemArchivingDevice& m) { patchHeader(m, sizeAt, 100000); }, 101,
       "ERROR READING TABLE OF CONTENTS."},
      {"no header object", [](MemArchivingDevice& m) { std::fill(m.header.begin(), m.header.begin() + 2044, 0);
                                                        // The zeroed header gets a valid checksum again, so
                                                        // the refusal comes from finding no header object in
                                                        // it.
                                                        patchHeader(m, 0, 0); }, 101,
       "ERROR READING ARCHIVE HEADER."},
  };
  for (const Case& c : cases) {
    MemArchivingDevice copy;
    copy.header = d.header;
    c.damage(copy);
    testing::internal::CaptureStderr();
    Archive* a = Archive::open(copy, 0, 0, 0, 1);
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(a, nullptr) << c.what;
    // Deleting null does nothing; should an open wrongly succeed, the archive is freed before its
    // device goes out of scope.
    delete a;
    EXPECT_EQ(Archive::status.code, c.code) << c.what;
    EXPECT_STREQ(Archive::status.message.text(), c.message) << c.what;
  }
}

// A header claiming contents of nearly 1 GB over a device of a few blocks is refused without
// the memory for them coming into use.
TEST_F(ArchiveTest, ContentsLargerThanTheDeviceTakeNoMemory) {
  MemArchivingDevice d;
  delete formatted(d);
  // 0x3FFFFF00 is 1073741568 bytes, 256 short of 1 GiB. The header's checksum is renewed with it,
  // so the claim is believed until the contents are read.
  patchHeader(d, findWord(d.header, 0x40600000, 2044) + 16, 0x3FFFFF00u);
  rusage before;
  getrusage(RUSAGE_SELF, &before);
  testing::internal::CaptureStderr();
  Archive* a = Archive::open(d, 0, 0, 0, 1);
  testing::internal::GetCapturedStderr();
  EXPECT_EQ(a, nullptr);
  delete a;
  EXPECT_STREQ(Archive::status.message.text(), "ERROR READING TABLE OF CONTENTS.");
  rusage after;
  getrusage(RUSAGE_SELF, &after);
  // ru_maxrss is the highest memory use so far, in kilobytes on Linux, and does not fall when
  // memory is freed. Memory taken and released inside the open therefore still counts. The limit
  // is 256 MiB, about a quarter of the claimed size.
  EXPECT_LT(after.ru_maxrss - before.ru_maxrss, 256 * 1024) << "kilobytes";
}

// A failed update leaves the archive to be written by a later one. One whose header seek
// fails writes nothing, for the device still stands where the add left it.
TEST_F(ArchiveTest, UpdateFailuresLeaveTheArchiveChanged) {
  struct Case {
    const char* op;
    int nth;
    unsigned code;
    const char* message;
    bool writesNothing;
  };
  // The header seek and the first data write fail before any bytes have changed. By the second
  // data write the first has gone through, so for that case and those after it nothing is claimed
  // about the bytes on the device.
  const Case cases[] = {{"seek", 1, 101, "DEVICE ERROR.", true},
                        {"writeDataSeg", 1, 101, "DEVICE ERROR.", true},
                        {"writeDataSeg", 2, 101, "DEVICE ERROR.", false},
                        {"writeSlateSeg", 1, 101, "DEVICE ERROR WHILE WRITING SLATES.", false},
                        {"flushSegCache", 1, 101, "DEVICE ERROR.", false}};
  for (const Case& c : cases) {
    MemArchivingDevice d;
    Archive* a = formatted(d);
    // The last argument gives the segment a slate; without one the update would have no slate to
    // write and the writeSlateSeg case could not fail.
    VideoArchiveSeg* s = videoSeg("clip", newFrames(2), true);
    ArchiveSeg* list[] = {s};
    ASSERT_TRUE(a->add(list, 1, nullptr).success);
    const std::vector<uint8_t> before = d.header;
    d.failOn(c.op, c.nth);
    VkStatus st = a->update();
    EXPECT_FALSE(st.success) << c.op;
    EXPECT_EQ(st.code, c.code) << c.op;
    EXPECT_STREQ(st.message.text(), c.message) << c.op;
    if (c.writesNothing) {
      EXPECT_EQ(d.header, before) << c.op << ": nothing written";
    }
    EXPECT_TRUE(a->isDirty()) << c.op;
    // A failure set with failOn is spent once it has struck, so the same update goes through the
    // second time without the device being reset.
    EXPECT_TRUE(a->update().success) << "a later update writes everything again";
    EXPECT_FALSE(a->isDirty());
    delete a;
  }
  MemArchivingDevice d;
  d.failOn("format");
  EXPECT_EQ(Archive::format(d, 64, 48, 3, "x", "", "", 0, nullptr), nullptr);
  EXPECT_STREQ(Archive::status.message.text(), "ERROR FORMATTING DEVICE");
}

// Texts the header cannot hold are refused, naming the text at fault, before the device is
// formatted: an archive already on the device stays whole. A comment that grows too long
// later is refused by the update that would write it.
TEST_F(ArchiveTest, HeaderThatWouldReachTheTrailerIsNotWritten) {
  struct Case {
    size_t nameLength, commentLength;
    const char* message;
  };
  // The name is judged first and without the comment, so 2100 and 2100 blames the name. With 1000
  // and 1000 the name fits alone and the comment is what takes the header past its room. The limit
  // for a name by itself lies between 1800, which the end of this test formats, and 1900.
  const Case cases[] = {
      {1900, 0, "ARCHIVE NAME OR DESCRIPTION TOO LONG FOR THE HEADER."},
      {5000, 0, "ARCHIVE NAME OR DESCRIPTION TOO LONG FOR THE HEADER."},
      {1, 2100, "ARCHIVE COMMENT TOO LONG FOR THE HEADER."},
      {1000, 1000, "ARCHIVE COMMENT TOO LONG FOR THE HEADER."},
      {2100, 2100, "ARCHIVE NAME OR DESCRIPTION TOO LONG FOR THE HEADER."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.nameLength) + " " + std::to_string(c.commentLength));
    MemArchivingDevice d;
    delete Archive::format(d, 64, 48, 3, "kept", "", "", 0, nullptr);
    const std::vector<uint8_t> before = d.header;
    // Equal bytes alone could also come from a device that was formatted and written again, so the
    // seeks are counted as a second witness.
    const size_t seeks = d.seeks.size();
    const std::string name(c.nameLength, 'n'), comment(c.commentLength, 'c');
    testing::internal::CaptureStderr();
    Archive* a = Archive::format(d, 64, 48, 3, name.c_str(), "", comment.c_str(), 0, nullptr);
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(a, nullptr);
    EXPECT_EQ(Archive::status.code, unsigned(Archive::STATUS_TOO_LONG));
    EXPECT_STREQ(Archive::status.message.text(), c.message);
    EXPECT_EQ(d.header, before) << "nothing written";
    EXPECT_EQ(d.seeks.size(), seeks) << "the device was not even formatted";
    Archive* o = Archive::open(d, 0, 0, 0, 1);
    ASSERT_NE(o, nullptr);
    EXPECT_STREQ(o->getName(), "kept");
    delete o;
  }
  {
    MemArchivingDevice d;
    Archive* a = Archive::format(d, 64, 48, 3, "kept", "", "short", 0, nullptr);
    ASSERT_NE(a, nullptr);
    const std::vector<uint8_t> before = d.header;
    // Setting the comment checks no length. The refusal comes from update, which returns it as its
    // own status and leaves the header bytes alone.
    a->setComment(std::string(2100, 'c').c_str());
    testing::internal::CaptureStderr();
    VkStatus st = a->update();
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(st.code, unsigned(Archive::STATUS_TOO_LONG));
    EXPECT_STREQ(st.message.text(), "ARCHIVE COMMENT TOO LONG FOR THE HEADER.");
    EXPECT_EQ(d.header, before) << "nothing written";
    delete a;
  }
  MemArchivingDevice d;
  std::string name(1800, 'n');
  Archive* a = Archive::format(d, 64, 48, 3, name.c_str(), "", "", 0, nullptr);
  ASSERT_NE(a, nullptr);
  delete a;
  Archive* o = Archive::open(d, 0, 0, 0, 1);
  ASSERT_NE(o, nullptr);
  EXPECT_EQ(std::string(o->getName()), name);
  delete o;
}

TEST_F(ArchiveTest, DisplayNameAndRename) {
  MemArchivingDevice d;
  // An empty name and null texts are accepted. The display name stands in for the empty name, so a
  // caller that needs the real one must use getName.
  Archive* a = Archive::format(d, 64, 48, 3, "", nullptr, nullptr, 0, nullptr);
  ASSERT_NE(a, nullptr);
  EXPECT_STREQ(a->getDisplayName(), "<untitled>");
  a->rename("Reels");
  EXPECT_STREQ(a->getDisplayName(), "Reels");
  EXPECT_FALSE(a->isDirty()) << "rename alone does not mark the archive changed";
  delete a;
}

// ---------------------------------------------------------------------------------------------
// Block allocation table and table of contents

TEST(ArchiveBATTest, FirstFitSearches) {
  struct Case {
    std::vector<uint8_t> map;
    uint32_t nbBlocks, n;
    bool fits;
    uint32_t first;
  };
  // Blocks past the end of the map count as free. In the first map the gap at block 1 holds 2
  // blocks, so a run of 3 starts at block 4 and goes on past the map. A run that goes past the map
  // must end before the device's last block: with 10 blocks, 2 + 7 = 9 fits and 2 + 8 = 10 does
  // not. A request for 0 blocks succeeds and gives NO_BLOCK.
  const Case cases[] = {
      {{1, 0, 0, 1, 0}, 100, 2, true, 1},
      {{1, 0, 0, 1, 0}, 100, 3, true, 4},
      {{1, 1}, 10, 8, false, 0},
      {{1, 1}, 10, 7, true, 2},
      {{}, 0, 1, false, 0},
      {{}, 0, 0, true, NO_BLOCK},
      {{1, 0, 1}, 3, 1, true, 1},
      {{1, 1, 1}, 3, 1, false, 0},
      {{}, 100, 99, true, 0},
      {{}, 100, 100, false, 0},
  };
  for (const Case& c : cases) {
    ArchiveBAT bat(c.nbBlocks);
    for (uint32_t i = 0; i < c.map.size(); ++i)
      if (c.map[i]) bat.markBlocks(i, 1, 1);
      else bat.markBlocks(i, 1, 0);
    // A start value that no case expects, so a search that reports success without setting the
    // result cannot pass for block 0.
    uint32_t first = 12345;
    VkStatus st = bat.findFreeBlocks(c.n, first);
    EXPECT_EQ(bool(st.success), c.fits) << c.n << " of " << c.nbBlocks;
    if (c.fits) EXPECT_EQ(first, c.first) << c.n << " of " << c.nbBlocks;
    else {
      EXPECT_EQ(st.code, 103u);
      EXPECT_STREQ(st.message.text(), "NOT ENOUGH SPACE.");
    }
  }
}

// Marking blocks 5 to 7 makes the map 5 + 3 = 8 long, with the skipped blocks 0 to 4 free. From
// block 95 of 100 a run of 1000 is cut to 5 blocks. A run that starts at NO_BLOCK is ignored, so a
// segment without a place can be passed in. The calls to reset clear the changed mark, which lets
// the checks see what the next marking does to it.
TEST(ArchiveBATTest, MarkingGrowsTheMapAndCountZeroChangesNothing) {
  ArchiveBAT bat(100);
  bat.markBlocks(0, 2, 0);
  bat.reset();
  bat.markBlocks(5, 3, 1);
  ASSERT_EQ(bat.getMapSize(), 8u);
  EXPECT_EQ(std::vector<uint8_t>(bat.getMap(), bat.getMap() + 8), (std::vector<uint8_t>{0, 0, 0, 0, 0, 1, 1, 1}));
  EXPECT_TRUE(bat.isDirty());
  bat.reset();
  bat.markBlocks(3, 0, 1);
  EXPECT_FALSE(bat.isDirty());
  bat.markBlocks(95, 1000, 1);
  EXPECT_EQ(bat.getMapSize(), 100u) << "a run is kept to the device's blocks";
  bat.markBlocks(NO_BLOCK, 4, 1);
  EXPECT_EQ(bat.getMapSize(), 100u);
}

TEST(ArchiveTOCTest, EntryCapacityGrowsByWholeThousands) {
  ArchiveTOC toc;
  // The step is 1024 entries: 1025 rounds up to 2048 and 2049 to 3072. The cases share one table
  // and run in order, so asking for 3 after 1025 shows that the capacity does not shrink.
  const std::pair<int32_t, int32_t> cases[] = {{1, 1024}, {1025, 2048}, {3, 2048}, {2048, 2048}, {2049, 3072}};
  for (auto [n, capacity] : cases) {
    toc.allocEntries(n);
    EXPECT_EQ(toc.getCapacity(), capacity) << n;
  }
}

// Reads a table of contents from a stream built by hand.
struct HandStream {
  PoDeviceMemory memory{256, 256};
  std::vector<uint8_t> bytes() const { return std::vector<uint8_t>(memory.data(), memory.data() + memory.size()); }
};

TEST(ArchiveTOCTest, CountsThatDoNotFitTheirRecordAreRefused) {
  struct Case {
    int classId;
    std::vector<int32_t> words;  // after the base part
    const char* what;
  };
  // A video record here holds one word, a count of frame numbers and the numbers, a count of ids
  // with three words for each, the frame count, and one more word. In {2, 2, 7, 8, 0, 3, 0} two
  // frames are listed but the count says 3. In {2, 2, 7, 8, 1, 1, 2, 3, 2, 0} two frames stand
  // against one id. The map {4, 8, 0, 0} has its 8 bytes present, yet describes more than its 4
  // blocks.
  const Case cases[] = {
      {ClassIdArchiveTOC, {1000000}, "entries"},
      {ClassIdArchiveTOC, {-1}, "negative entries"},
      {ClassIdArchiveTOC, {0, 5, 0}, "slates without segments"},
      {ClassIdArchiveBAT, {100, 1000000}, "map size past the record"},
      {ClassIdArchiveBAT, {4, 8, 0, 0}, "map past the blocks"},
      {ClassIdDeviceDataSlate, {100000}, "slate count"},
      {ClassIdDeviceDataVideo, {2, 2, 7, 8, 0, 3, 0}, "frame table and frame count differ"},
      {ClassIdDeviceDataVideo, {2, 0, 2, 1, 2, 3, 4, 5, 6, 3, 0}, "id table and frame count differ"},
      {ClassIdDeviceDataVideo, {2, 2, 7, 8, 1, 1, 2, 3, 2, 0}, "the two tables differ"},
      {ClassIdDeviceDataVideo, {2, 500000, 1}, "frame table past the record"},
      {ClassIdDeviceDataVideo, {2, 0, 100000, 1}, "id table past the record"},
      {ClassIdDeviceDataAudio, {1, 2, 7, 8, 3, 1, 2, 3, 4, 5, 6, 7, 8, 9, 0}, "audio tables differ"},
  };
  for (const Case& c : cases) {
    HandStream s;
    {
      PoOutput top(s.memory);
      PoOutput rec(top, c.classId);
      {
        // A reader expects the base parts nested as the classes are. Device data has a base part
        // of its own that holds the PoBase part; the tables hold the PoBase part directly. The
        // braces end the base part before the words of the record follow, and the outer ones end
        // the stream before its bytes are taken.
        int baseId = c.classId == ClassIdDeviceDataVideo || c.classId == ClassIdDeviceDataAudio ||
                             c.classId == ClassIdDeviceDataSlate
                         ? ClassIdDeviceData
                         : ClassIdPoBase;
        PoOutput base(rec, baseId);
        if (baseId == ClassIdDeviceData) {
          PoOutput pb(base, ClassIdPoBase);
          pb << PbUId();
        } else {
          base << PbUId();
        }
      }
      for (int32_t w : c.words) rec << int(w);
    }
    std::vector<uint8_t> b = s.bytes();
    std::string text(b.begin(), b.end());
    std::istringstream is(text);
    testing::internal::CaptureStderr();
    {
      PoInput in(is);
      PoBase* obj = nullptr;
      in >> obj;
      // The corrupt mark is what counts, not a null object: the reader may still hand back an
      // object, and that one has to be released.
      EXPECT_TRUE(in.corrupt()) << c.what;
      if (obj) obj->unref();
    }
    testing::internal::GetCapturedStderr();
  }
}

TEST(ArchiveTOCTest, DeviceDataThatAgreesReadsBack) {
  struct Case {
    std::vector<int32_t> words;
    int32_t nbFrames;
    bool table;
  };
  // These follow the same word order as the refused records. {2, 0, 0, 5, 1} lists neither frames
  // nor ids, so its count of 5 has nothing to disagree with, and getNbTable is null. The last case
  // carries two frames and two ids of three words each, in agreement with its count of 2.
  const Case cases[] = {
      {{2, 2, 7, 8, 0, 2, 0}, 2, true},
      {{2, 0, 0, 5, 1}, 5, false},
      {{2, 2, 7, 8, 2, 1, 2, 3, 4, 5, 6, 2, 0}, 2, true},
  };
  for (const Case& c : cases) {
    HandStream s;
    {
      PoOutput top(s.memory);
      PoOutput rec(top, ClassIdDeviceDataVideo);
      {
        PoOutput base(rec, ClassIdDeviceData);
        PoOutput pb(base, ClassIdPoBase);
        pb << PbUId();
      }
      for (int32_t w : c.words) rec << int(w);
    }
    std::vector<uint8_t> b = s.bytes();
    std::string text(b.begin(), b.end());
    std::istringstream is(text);
    PoInput in(is);
    DeviceDataVideo* d = nullptr;
    in >> d;
    ASSERT_NE(d, nullptr);
    EXPECT_FALSE(in.corrupt());
    EXPECT_EQ(d->getNbFrames(), c.nbFrames);
    EXPECT_EQ(d->getNbTable() != nullptr, c.table);
    d->unref();
  }
}

// ---------------------------------------------------------------------------------------------
// Adding, loading and removing segments

TEST_F(ArchiveTest, AddShiftsTheChainOfPlannedRunsByWhatASegmentDidNotUse) {
  MemArchivingDevice d;
  d.blocksPerFrame = 1;
  Archive* a = formatted(d);
  a->markBlocks(0, 10, 1);
  std::vector<VideoArchiveSeg*> segs;
  for (const char* n : {"a", "b", "c"}) segs.push_back(videoSeg(n, newFrames(10)));
  // The planned runs start at 10, 20 and 30, as blocks 0 to 9 are taken and each segment asks for
  // 10. The first uses 6, so the second moves to 16 and the third to 26. The last ends at 35, and
  // the first free block is 36 instead of the planned 40.
  d.actual = {6, 10, 10};
  ArchiveSeg* list[] = {segs[0], segs[1], segs[2]};
  progressLog().clear();
  VkStatus st = a->add(list, 3, logProgress);
  ASSERT_TRUE(st.success) << st.message.text();
  EXPECT_EQ(segs[0]->firstBlock, 10u);
  EXPECT_EQ(segs[1]->firstBlock, 16u);
  EXPECT_EQ(segs[2]->firstBlock, 26u);
  EXPECT_EQ(segs[0]->nbBlocks, 6u);
  EXPECT_EQ(d.writtenAt, (std::vector<uint32_t>{10, 16, 26}));
  EXPECT_EQ(a->getTOC()->nbEntries, 3);
  uint32_t first;
  ASSERT_TRUE(a->findFreeBlocks(1, first).success);
  EXPECT_EQ(first, 36u);
  EXPECT_EQ(progressLog(), (std::vector<std::string>{"Writing video segment 'a' (1/3).", "Writing video segment 'b' (2/3).",
                                                     "Writing video segment 'c' (3/3).", "Writing video segments.",
                                                     "Writing audio segments."}));
  delete a;
}

TEST_F(ArchiveTest, AddThatDoesNotFitWritesAndMarksNothing) {
  MemArchivingDevice d(15);
  Archive* a = formatted(d);
  // Drops the flushes logged so far, so that the check below sees those of the add alone.
  d.flushed.clear();
  VideoArchiveSeg* s1 = videoSeg("one", newFrames(10));
  VideoArchiveSeg* s2 = videoSeg("two", newFrames(10));
  ArchiveSeg* list[] = {s1, s2};
  VkStatus st = a->add(list, 2, nullptr);
  EXPECT_FALSE(st.success);
  EXPECT_EQ(st.code, 103u);
  EXPECT_STREQ(st.message.text(), "NOT ENOUGH SPACE.");
  EXPECT_TRUE(d.writtenAt.empty());
  for (uint32_t i = 0; i < a->getBAT()->getMapSize(); ++i) EXPECT_EQ(a->getBAT()->getMap()[i], 0) << i;
  // Room is found for the whole list before the first write. The refused segments keep NO_BLOCK
  // and are not taken over by the archive, so the test deletes them itself.
  EXPECT_FALSE(s1->savedOnArchive());
  EXPECT_EQ(s1->firstBlock, NO_BLOCK);
  EXPECT_TRUE(d.flushed.empty());
  delete s1;
  delete s2;
  delete a;
}

TEST_F(ArchiveTest, EmptyAddAndLoadStillFlushAndGrab) {
  MemArchivingDevice d;
  Archive* a = formatted(d);
  const size_t flushes = d.flushed.size(), grabs = d.grabbed.size();
  progressLog().clear();
  a->getTOC()->reset();
  EXPECT_TRUE(a->add(nullptr, 0, logProgress).success);
  EXPECT_TRUE(a->isDirty()) << "the table is marked changed";
  // An add flushes twice, once for the video segments and once for the audio, even with nothing to
  // write. A load grabs once, for the video segments; its log has no audio message when the list
  // holds no sound.
  EXPECT_EQ(d.flushed.size(), flushes + 2);
  EXPECT_TRUE(a->load(nullptr, 0, logProgress).success);
  EXPECT_EQ(d.grabbed.size(), grabs + 1);
  EXPECT_EQ(progressLog(),
            (std::vector<std::string>{"Writing video segments.", "Writing audio segments.", "Loading video segments."}));
  delete a;
}

TEST_F(ArchiveTest, SegmentsRoundTripWithSlatesAndLoadInBlockOrder) {
  MemArchivingDevice d;
  d.cacheMode = true;
  Archive* a = formatted(d);
  std::vector<int32_t> fa = newFrames(3), fb = newFrames(2), fc = newFrames(4);
  VideoArchiveSeg* va = videoSeg("first", fa, true);
  VideoArchiveSeg* vb = videoSeg("", fb, false);
  AudioArchiveSeg* au = audioSeg("sound", fc, 1500);
  ArchiveCache cache(*a);
  // The sound is put first, yet the video segments get the first blocks: the 3 frames of va at 0,
  // vb at 3 and the sound at 5. The order of the reads further down rests on this.
  for (ArchiveSeg* s : std::initializer_list<ArchiveSeg*>{au, va, vb}) cache.put(s);
  ASSERT_TRUE(cache.flush(nullptr).success);
  // One flush comes from formatting and two from the add, so index 1 is the video flush of the
  // add.
  ASSERT_EQ(d.flushed.size(), 3u);
  EXPECT_EQ(d.flushed[1].size(), 2u) << "both video segments went through the cache";
  EXPECT_STREQ(va->slate->getLocation(), "blocks 0+3");
  // The ids are copied because the segments go away with the archive, and the pointers must not be
  // used after that.
  const PbUId ida = va->id, idb = vb->id, idu = au->id;
  ASSERT_TRUE(a->update().success);
  delete a;

  Archive* o = Archive::open(d, 64, 48, 3, 1);
  ASSERT_NE(o, nullptr) << Archive::status.message.text();
  ArchiveTOC* toc = o->getTOC();
  ASSERT_EQ(toc->nbEntries, 3);
  auto* ra = dynamic_cast<VideoArchiveSeg*>(toc->getSegment(ida));
  auto* rb = dynamic_cast<VideoArchiveSeg*>(toc->getSegment(idb));
  auto* ru = dynamic_cast<AudioArchiveSeg*>(toc->getSegment(idu));
  ASSERT_TRUE(ra && rb && ru);
  ASSERT_NE(ra->slate, nullptr);
  EXPECT_STREQ(ra->slate->getName(), "first");
  EXPECT_EQ(rb->slate, nullptr) << "slate index -1";
  EXPECT_EQ(ru->byteSize, 1500u);
  EXPECT_EQ(ra->nbFrames, 3);
  EXPECT_EQ(ra->archive, o);
  EXPECT_EQ(ra->frames, nullptr);

  ArchiveSeg* loads[] = {ru, rb, ra};
  progressLog().clear();
  d.readAt.clear();
  ASSERT_TRUE(o->load(loads, 3, logProgress).success);
  // The load sorts the caller's own array, video segments before audio and by first block. Passed
  // as sound, second, first, it comes back as first, second, sound, so callers must not rely on
  // positions after a load.
  EXPECT_EQ(loads[0], ra);
  EXPECT_EQ(loads[1], rb);
  EXPECT_EQ(loads[2], ru);
  EXPECT_EQ(d.readAt, (std::vector<uint32_t>{0, 3, 5}));
  EXPECT_EQ(progressLog(), (std::vector<std::string>{"Loading video segment 'first' (1/2).",
                                                     "Loading video segment (2/2).", "Loading video segments.",
                                                     "Loading audio segment 'sound' (1/1)."}));
  EXPECT_EQ(std::vector<int32_t>(ra->frames, ra->frames + 3), fa);
  for (int32_t f : fa) EXPECT_EQ(getFrameRef(f), 2) << "the device's and the loaded segment's";
  // A segment that has its frames returns 0 at once and takes no further references. Otherwise the
  // one unload at the end would leave the counts too high.
  EXPECT_EQ(ra->load(), 0) << "already loaded";
  for (int32_t f : fa) EXPECT_EQ(getFrameRef(f), 2);
  delete o;
  for (int32_t f : fa) EXPECT_EQ(getFrameRef(f), 1) << "the table's segments unload with it";
}

TEST_F(ArchiveTest, SlatesThatCannotBeReadLeaveTheArchiveOpenWithoutThem) {
  MemArchivingDevice d;
  Archive* a = formatted(d, new PoString("root"));
  VideoArchiveSeg* s = videoSeg("slated", newFrames(2), true);
  ArchiveSeg* list[] = {s};
  ASSERT_TRUE(a->add(list, 1, nullptr).success);
  ASSERT_TRUE(a->update().success);
  EXPECT_EQ(a->getTOC()->getNbSlates(), 1);
  const PbUId id = s->id;
  // The touch comes after the update and is not written, so the bytes opened below are those with
  // the slate and the untouched root.
  static_cast<PoString*>(a->getRoot())->touch();
  EXPECT_TRUE(a->isDirty()) << "a change inside the root";
  delete a;
  for (const char* op : {"readSlateSeg", "grabSegCache"}) {
    MemArchivingDevice copy;
    copy.header = d.header;
    // In an open the third grab is the one for the slates. An earlier one is needed for the
    // archive itself: when the first fails the open is refused. The status stays a success here,
    // so a caller notices missing slates by the null pointers alone.
    copy.failOn(op, std::string(op) == "grabSegCache" ? 3 : 1);
    Archive* o = Archive::open(copy, 0, 0, 0, 1);
    ASSERT_NE(o, nullptr) << op;
    EXPECT_TRUE(Archive::status.success) << op;
    ASSERT_NE(o->getTOC()->getSegment(id), nullptr);
    EXPECT_EQ(o->getTOC()->getSegment(id)->slate, nullptr) << op;
    delete o;
  }
}

TEST_F(ArchiveTest, FailedLoadsLeaveNoVideoSegmentLoaded) {
  MemArchivingDevice d;
  d.cacheMode = true;
  Archive* a = formatted(d);
  VideoArchiveSeg* v1 = videoSeg("v1", newFrames(2));
  VideoArchiveSeg* v2 = videoSeg("v2", newFrames(2));
  ArchiveSeg* list[] = {v1, v2};
  ASSERT_TRUE(a->add(list, 2, nullptr).success);
  // The add leaves the segments with their frames, and a load skips such segments; unloading them
  // makes the loads below go to the device.
  v1->unload();
  v2->unload();
  struct Case {
    const char* op;
    int nth, deviceError;
    unsigned code;
    const char* message;
    bool firstLoaded;
  };
  // When the grab fails neither segment keeps its frames, since that is the step that brings in
  // the queued pictures. When the second read or seek fails, the first segment stays loaded. An
  // aborted operation gives 109 and other device errors 101, while the message stays the same.
  const Case cases[] = {
      {"grabSegCache", 1, AD::ERROR_READ, 101, "ERROR LOADING VIDEO SEGMENTS.", false},
      {"grabSegCache", 1, AD::ERROR_ABORTED, 109, "ERROR LOADING VIDEO SEGMENTS.", false},
      {"readVideoSeg", 2, AD::ERROR_READ, 101, "ERROR LOADING VIDEO SEGMENT.", true},
      {"readVideoSeg", 1, AD::ERROR_ABORTED, 109, "ERROR LOADING VIDEO SEGMENT.", false},
      // A device that cannot get to a segment would read it from where it is.
      {"seek", 1, AD::ERROR_READ, 101, "ERROR LOADING VIDEO SEGMENT.", false},
      {"seek", 2, AD::ERROR_READ, 101, "ERROR LOADING VIDEO SEGMENT.", true},
  };
  for (const Case& c : cases) {
    d.failOn(c.op, c.nth);
    d.readError = c.deviceError;
    ArchiveSeg* loads[] = {v1, v2};
    VkStatus st = a->load(loads, 2, nullptr);
    EXPECT_FALSE(st.success) << c.op;
    EXPECT_EQ(st.code, c.code) << c.op;
    EXPECT_STREQ(st.message.text(), c.message);
    EXPECT_EQ(loads[0]->whatIs(), ClassIdVideoArchiveSeg);
    EXPECT_EQ(static_cast<VideoArchiveSeg*>(loads[0])->frames != nullptr, c.firstLoaded) << c.op;
    EXPECT_EQ(static_cast<VideoArchiveSeg*>(loads[1])->frames, nullptr) << c.op;
    v1->unload();
    v2->unload();
    // A load that stops at a read or a seek can leave earlier reads queued. They are dropped here
    // so that the next case starts with an empty queue.
    d.resetSegCache();
  }
  delete a;
}

// A device whose n-th picture or sound read from now raises, as a read that cannot get its
// memory does.
class RaisingReadDevice : public MemArchivingDevice {
 public:
  uint32_t readVideoSeg(int32_t* frames, int32_t n, const DeviceData* devData) override {
    // Raises before the real read is called, so the device has handed out no frames or references
    // when the exception passes through the segment's load.
    raiseIfDue();
    return MemArchivingDevice::readVideoSeg(frames, n, devData);
  }
  uint32_t readAudioSeg(int32_t* frames, int32_t n, const DeviceData* devData) override {
    raiseIfDue();
    return MemArchivingDevice::readAudioSeg(frames, n, devData);
  }
  int raiseOn = 0;  // 0: no read raises

 private:
  void raiseIfDue() {
    // Counts down once per read, video or audio. With 2 the first read passes and the second
    // raises; the count is then 0, so later reads pass until it is set again.
    if (raiseOn > 0 && --raiseOn == 0) throw std::bad_alloc();
  }
};

// The references on each of `frames`.
std::vector<int32_t> refsOf(const std::vector<int32_t>& frames) {
  std::vector<int32_t> r;
  for (int32_t f : frames) r.push_back(getFrameRef(f));
  return r;
}

// A read that raises leaves its segment unloaded: the next load reads the segment's frames,
// and unloading them gives back only the references that load took.
TEST_F(ArchiveTest, ARaisedReadLeavesTheSegmentUnloaded) {
  RaisingReadDevice d;
  Archive* a = formatted(d);
  const std::vector<int32_t> fv = newFrames(3), fa = newFrames(2);
  VideoArchiveSeg* v = videoSeg("v", fv);
  AudioArchiveSeg* au = audioSeg("au", fa, 100);
  ArchiveSeg* list[] = {v, au};
  ASSERT_TRUE(a->add(list, 2, nullptr).success);
  v->unload();
  au->unload();
  struct Case {
    ArchiveSeg* seg;
    // A reference to the segment's own pointer, so the checks see its present value; a copy would
    // keep the null from before the load.
    int32_t*& frames;
    const std::vector<int32_t>& expected;
  };
  const Case cases[] = {{v, v->frames, fv}, {au, au->frames, fa}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.seg->name.text());
    const std::vector<int32_t> before = refsOf(c.expected);
    d.raiseOn = 1;
    EXPECT_THROW(c.seg->load(), std::bad_alloc);
    EXPECT_EQ(c.frames, nullptr);
    ASSERT_EQ(c.seg->load(), 0);
    ASSERT_NE(c.frames, nullptr);
    EXPECT_EQ(std::vector<int32_t>(c.frames, c.frames + c.expected.size()), c.expected);
    testing::internal::CaptureStderr();
    c.seg->unload();
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(refsOf(c.expected), before);
  }
  delete a;
}

// A video segment's read that raises while loading a list leaves nothing queued and no video
// segment of the list loaded, as a raised grab does; the list then loads whole.
TEST_F(ArchiveTest, ARaisedVideoReadInALoadLeavesNothingQueued) {
  RaisingReadDevice d;
  d.cacheMode = true;
  Archive* a = formatted(d);
  const std::vector<int32_t> f1 = newFrames(2), f2 = newFrames(3);
  VideoArchiveSeg* v1 = videoSeg("v1", f1);
  VideoArchiveSeg* v2 = videoSeg("v2", f2);
  ArchiveSeg* list[] = {v1, v2};
  ASSERT_TRUE(a->add(list, 2, nullptr).success);
  v1->unload();
  v2->unload();
  const std::vector<int32_t> before1 = refsOf(f1), before2 = refsOf(f2);
  // With the log emptied, the check after the exception shows that the failed load did not go on
  // to grab.
  d.grabbed.clear();
  // The first segment is read and queued, then the second raises. The load therefore has a
  // finished read to undo, and not just the one that failed.
  d.raiseOn = 2;
  ArchiveSeg* loads[] = {v1, v2};
  EXPECT_THROW(a->load(loads, 2, nullptr), std::bad_alloc);
  EXPECT_EQ(d.getSegCacheCount(), 0);
  EXPECT_TRUE(d.grabbed.empty());
  EXPECT_EQ(v1->frames, nullptr);
  EXPECT_EQ(v2->frames, nullptr);
  EXPECT_EQ(refsOf(f1), before1);
  EXPECT_EQ(refsOf(f2), before2);

  // The exception has used up the count, so the same array loads again without any reset of the
  // device or the segments.
  EXPECT_TRUE(a->load(loads, 2, nullptr).success);
  ASSERT_NE(v1->frames, nullptr);
  ASSERT_NE(v2->frames, nullptr);
  EXPECT_EQ(std::vector<int32_t>(v1->frames, v1->frames + 2), f1);
  EXPECT_EQ(std::vector<int32_t>(v2->frames, v2->frames + 3), f2);
  testing::internal::CaptureStderr();
  v1->unload();
  v2->unload();
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  EXPECT_EQ(refsOf(f1), before1);
  EXPECT_EQ(refsOf(f2), before2);
  delete a;
}

// A segment record of another class, as a damaged or foreign file may hold, is not loaded,
// and wherever its blocks lie it keeps no video or audio segment from loading.
TEST_F(ArchiveTest, SegmentsOfAnotherClassHideNoVideoOrAudioSegment) {
  MemArchivingDevice d;
  d.cacheMode = true;
  Archive* a = formatted(d);
  const std::vector<int32_t> f1 = newFrames(2), f2 = newFrames(3), fu = newFrames(2);
  VideoArchiveSeg* v1 = videoSeg("v1", f1);
  VideoArchiveSeg* v2 = videoSeg("v2", f2);
  AudioArchiveSeg* au = audioSeg("au", fu, 100);
  ArchiveSeg* list[] = {v1, v2, au};
  ASSERT_TRUE(a->add(list, 3, nullptr).success);
  ASSERT_LT(v1->firstBlock, v2->firstBlock);
  ASSERT_LT(v2->firstBlock, au->firstBlock);
  // Segments are loaded in the order of their first blocks. A start one block below v2 sorts
  // between the two videos, and the first block after the sound's run sorts behind all three.
  const uint32_t between = v2->firstBlock - 1, last = au->firstBlock + au->nbBlocks;
  struct Case {
    const char* name;
    std::vector<uint32_t> others;  // first blocks of the segments of another class
  };
  const Case cases[] = {
      {"none", {}},
      {"before every segment", {0}},
      {"between the video segments", {between}},
      {"after every segment", {last}},
      {"one at each place", {last, 0, between}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    v1->unload();
    v2->unload();
    au->unload();
    std::vector<ArchiveSeg*> loads = {au, v2, v1};
    for (uint32_t at : c.others) {
      auto* other = new ArchiveSeg(PbUId(), "other", "", "", 0);
      other->ref();
      other->firstBlock = at;
      loads.insert(loads.begin(), other);
    }
    progressLog().clear();
    VkStatus st = a->load(loads.data(), int(loads.size()), logProgress);
    EXPECT_TRUE(st.success) << st.message.text();
    EXPECT_NE(v1->frames, nullptr);
    EXPECT_NE(au->frames, nullptr);
    if (v2->frames) {
      EXPECT_EQ(std::vector<int32_t>(v2->frames, v2->frames + 3), f2);
    } else {
      ADD_FAILURE() << "v2 not loaded";
    }
    // The other segments appear neither in the messages nor in the totals: with three of them in
    // the list it is still 1/2, 2/2 and 1/1.
    EXPECT_EQ(progressLog(), (std::vector<std::string>{"Loading video segment 'v1' (1/2).",
                                                       "Loading video segment 'v2' (2/2).", "Loading video segments.",
                                                       "Loading audio segment 'au' (1/1)."}));
    // The load may have reordered the list, so the extra segments are found by their class and not
    // by their position. Each was referenced once by this test, which lets go of it here.
    for (ArchiveSeg* s : loads)
      if (s->whatIs() == ClassIdArchiveSeg) s->unref();
  }
  delete a;
}

// A stored frame count that the segment's device data does not list and that is more than the
// frame store has free cannot load: the load fails before it sizes anything by the count or
// asks the device for the segment.
TEST_F(ArchiveTest, AFrameCountNeitherListedNorFreeFailsBeforeTheDeviceIsAsked) {
  MemArchivingDevice d;
  Archive* a = formatted(d);
  VideoArchiveSeg* v = videoSeg("v", newFrames(2));
  AudioArchiveSeg* s = audioSeg("s", newFrames(2), 1500);
  ArchiveSeg* list[] = {v, s};
  ASSERT_TRUE(a->add(list, 2, nullptr).success);
  v->unload();
  s->unload();
  // The copying devices keep no table for a sound, and a video record may come without one.
  auto* sound = new DeviceDataAudio;
  sound->setByteSize(1500);
  sound->ref();
  s->devData->unref();
  s->devData = sound;
  v->devData->unref();
  v->devData = nullptr;
  for (ArchiveSeg* seg : list) {
    int32_t& n = seg == v ? v->nbFrames : s->nbFrames;
    // 0x40000000 frames are 1073741824; an array with an int32_t for each would take 4 GiB.
    n = 0x40000000;
    d.seeks.clear();
    d.readAt.clear();
    EXPECT_EQ(seg->load(), 101) << seg->name.text();
    EXPECT_TRUE(d.seeks.empty()) << seg->name.text();
    EXPECT_TRUE(d.readAt.empty()) << seg->name.text();
    // The true count is put back before the archive is deleted, so that nothing in its clearing up
    // works with the false one.
    n = 2;
  }
  EXPECT_EQ(v->frames, nullptr);
  EXPECT_EQ(s->frames, nullptr);
  delete a;
}

// A flush of the segment cache that fails reports the device's error, as a failed segment
// write does.
TEST_F(ArchiveTest, AFailedFlushReportsTheDevicesError) {
  MemArchivingDevice d;
  d.cacheMode = true;
  Archive* a = formatted(d);
  struct Case {
    int deviceError;
    unsigned code;
  };
  for (const Case& c : {Case{AD::ERROR_WRITE, 101}, Case{AD::ERROR_ABORTED, 109}}) {
    SCOPED_TRACE(c.deviceError);
    VideoArchiveSeg* s = videoSeg("v", newFrames(2));
    // The segment's own write succeeds and the error shows at the flush, so the message speaks of
    // segments in the plural. The device error decides the code: 109 for an abort, 101 for a write
    // error.
    d.failOn("flushSegCache");
    d.writeError = c.deviceError;
    ArchiveSeg* list[] = {s};
    VkStatus st = a->add(list, 1, nullptr);
    EXPECT_FALSE(st.success);
    EXPECT_EQ(st.code, c.code);
    EXPECT_STREQ(st.message.text(), "ERROR WRITING VIDEO SEGMENTS.");
    EXPECT_EQ(Archive::status.code, c.code) << "the archive's own status";
  }
  delete a;
}

TEST_F(ArchiveTest, UnrefArchiveWipesASegmentOnlyTheTableStillHolds) {
  MemArchivingDevice d;
  Archive* a = formatted(d);
  std::vector<int32_t> frames = newFrames(3);
  VideoArchiveSeg* s = videoSeg("clip", frames);
  s->ref();  // the entry's hold
  ArchiveSeg* list[] = {s};
  ASSERT_TRUE(a->add(list, 1, nullptr).success);
  // One reference was taken by the test and two by the add.
  EXPECT_EQ(s->nrefs(), 3);
  for (int32_t f : frames) EXPECT_EQ(getFrameRef(f), 2);
  // The result is the number of references left. At 0 the segment has been destroyed, so s is not
  // used again below; the frame counts and the block table are looked at instead.
  EXPECT_EQ(s->unrefArchive(), 0);
  EXPECT_EQ(a->getTOC()->nbEntries, 0);
  EXPECT_EQ(d.wiped.size(), 1u);
  EXPECT_EQ(a->getTOC()->getSegment(PbUId(0L)), nullptr);
  for (int32_t f : frames) EXPECT_EQ(getFrameRef(f), 0) << "the segment and the device let go";
  uint32_t first;
  ASSERT_TRUE(a->findFreeBlocks(3, first).success);
  EXPECT_NE(first, 0u) << "its blocks wait for the update that writes the removal";
  ASSERT_TRUE(a->update().success);
  ASSERT_TRUE(a->findFreeBlocks(3, first).success);
  EXPECT_EQ(first, 0u) << "its blocks are free again";

  VideoArchiveSeg* loose = videoSeg("loose", newFrames(1));
  loose->ref();
  EXPECT_EQ(loose->unrefArchive(), 0) << "a segment on no archive with one reference is destroyed";

  VideoArchiveSeg* kept = videoSeg("kept", newFrames(1));
  kept->ref();
  ArchiveSeg* more[] = {kept};
  ASSERT_TRUE(a->add(more, 1, nullptr).success);
  delete a;
  // Deleting the archive clears the back pointer of a segment that someone else still holds.
  // Without that the last unrefArchive would follow a pointer to the deleted archive.
  EXPECT_EQ(kept->archive, nullptr) << "a segment that outlives its archive lies on none";
  EXPECT_EQ(kept->nrefs(), 1);
  EXPECT_EQ(kept->unrefArchive(), 0);
}

// The device keeps the archive the last update wrote, which lists a removed segment until
// the next update succeeds: its run is offered to no add before that, and is free in the
// table that update writes.
TEST_F(ArchiveTest, ARemovedSegmentsRunIsReservedUntilAnUpdateHasWrittenTheRemoval) {
  MemArchivingDevice d;
  d.blocksPerFrame = 1;
  Archive* a = formatted(d);
  VideoArchiveSeg* gone = videoSeg("gone", newFrames(3));
  VideoArchiveSeg* kept = videoSeg("kept", newFrames(2));
  ArchiveSeg* list[] = {gone, kept};
  ASSERT_TRUE(a->add(list, 2, nullptr).success);
  ASSERT_TRUE(a->update().success);
  ASSERT_EQ(gone->firstBlock, 0u);
  ASSERT_EQ(kept->firstBlock, 3u);
  // The test's own reference keeps the segment alive while it is being removed; it is given back
  // right after.
  gone->ref();
  ASSERT_TRUE(a->remove(gone).success);
  gone->unref();
  auto firstFree = [&](uint32_t n) {
    uint32_t first = NO_BLOCK;
    EXPECT_TRUE(a->findFreeBlocks(n, first).success);
    return first;
  };
  // The removed segment had blocks 0 to 2 and the kept one has 3 and 4. While the removal is
  // unwritten a search skips both runs and gives 5.
  EXPECT_EQ(firstFree(1), 5u) << "removed, not yet written";

  const std::pair<const char*, int> failures[] = {{"writeDataSeg", 1}, {"writeDataSeg", 2}, {"flushSegCache", 1}};
  for (const auto& [op, nth] : failures) {
    d.failOn(op, nth);
    EXPECT_FALSE(a->update().success) << op << " " << nth;
    EXPECT_EQ(firstFree(1), 5u) << "after a failed update, " << op << " " << nth;
    // The map itself must also read as taken again. An update has to write the run as free, so one
    // that fails has to put the marks back, or the next add could overwrite pictures the archive
    // on the device still lists.
    EXPECT_EQ(std::vector<uint8_t>(a->getBAT()->getMap(), a->getBAT()->getMap() + 3), (std::vector<uint8_t>{1, 1, 1}));
  }
  ASSERT_TRUE(a->update().success);
  EXPECT_EQ(firstFree(3), 0u) << "written, the run is free";
  EXPECT_FALSE(a->isDirty());
  // A second archive is opened from the same bytes while the first is still open, so the map
  // compared is the one on the device and not the one in memory.
  Archive* back = Archive::open(d, 64, 48, 3, 1);
  ASSERT_NE(back, nullptr) << Archive::status.message.text();
  ASSERT_GE(back->getBAT()->getMapSize(), 5u);
  EXPECT_EQ(std::vector<uint8_t>(back->getBAT()->getMap(), back->getBAT()->getMap() + 5),
            (std::vector<uint8_t>{0, 0, 0, 1, 1}))
      << "the table on the device has the run free";
  delete back;
  delete a;
}

TEST_F(ArchiveTest, CacheGrowsByFiftyAndPrefersItsOwnSegments) {
  MemArchivingDevice d;
  Archive* a = formatted(d);
  VideoArchiveSeg* stored = videoSeg("stored", newFrames(1));
  ArchiveSeg* list[] = {stored};
  ASSERT_TRUE(a->add(list, 1, nullptr).success);
  ArchiveCache cache(*a);
  // Nothing has been put yet, so the search falls through to the archive's table. It takes no room
  // for that, and the capacity is still 0.
  EXPECT_EQ(cache.find(stored->id), stored);
  EXPECT_EQ(cache.getCapacity(), 0);
  auto* same = new VideoArchiveSeg(stored->id, "cached", "", "", 0);
  cache.put(same);
  EXPECT_EQ(cache.getCapacity(), 50);
  EXPECT_EQ(cache.find(stored->id), same);
  // With the put above this makes 51 entries, one more than the first 50 hold, so the capacity
  // goes to 100. The same segment is stored again each time; the cache does not weed out repeats.
  for (int i = 1; i < 51; ++i) cache.put(same);
  EXPECT_EQ(cache.getCapacity(), 100);
  EXPECT_EQ(cache.find(PbUId()), nullptr);
  delete same;
  delete a;
}

// Identities that share hash bits (one host, nearby seconds and microseconds) over enough
// segments to grow the cache's index several times: each identity finds the first segment
// put under it, before and after the growth, and one never put finds nothing.
TEST_F(ArchiveTest, CacheFindsTheFirstSegmentOfEachIdentityAsItGrows) {
  MemArchivingDevice d;
  Archive* a = formatted(d);
  struct Case {
    const char* name;
    int count;
    int32_t secondsStep, microStep;
  };
  const Case cases[] = {
      {"a few", 3, 0, 1},
      {"one second each", 300, 1, 0},
      {"one microsecond each", 300, 0, 1},
      {"seconds and microseconds a table apart", 300, 1, 1 << 20},
  };
  for (const Case& c : cases) {
    ArchiveCache cache(*a);
    std::vector<VideoArchiveSeg*> first, second;
    // The microseconds stay below 1000000: a step of 1 << 20, which is 1048576, gives 48576 for
    // the second identity and 97152 for the third. Up to 300 identities the product stays inside
    // an int.
    const auto idOf = [&](int i) { return PbUId(77, 900000000 + i * c.secondsStep, (i * c.microStep) % 1000000); };
    for (int i = 0; i < c.count; ++i) {
      first.push_back(new VideoArchiveSeg(idOf(i), "first", "", "", 0));
      cache.put(first.back());
      // The first identity is looked up after each put, so a growth of the index that loses it is
      // caught at the size where it happens.
      EXPECT_EQ(cache.find(idOf(0)), first[0]) << c.name << " after " << i;
    }
    for (int i = 0; i < c.count; ++i) {
      // A second segment under the same identity is stored as well, as the count of twice c.count
      // shows, but a search must go on giving the first.
      second.push_back(new VideoArchiveSeg(idOf(i), "second", "", "", 0));
      cache.put(second.back());
    }
    for (int i = 0; i < c.count; ++i) EXPECT_EQ(cache.find(idOf(i)), first[size_t(i)]) << c.name << " " << i;
    // This differs from the first identity in its first part alone, so a search that trusts the
    // time parts or a shared hash would wrongly find a segment.
    EXPECT_EQ(cache.find(PbUId(78, 900000000, 0)), nullptr) << c.name;
    EXPECT_EQ(cache.getNbSegs(), 2 * c.count) << c.name;
    // The segments were put without a reference and the cache is not flushed, so the archive has
    // not taken them over and the test deletes them.
    for (VideoArchiveSeg* s : first) delete s;
    for (VideoArchiveSeg* s : second) delete s;
  }
  delete a;
}

}  // namespace
