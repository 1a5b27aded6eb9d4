// The open-image calls: pictures of dimension 4 (3 or 4 channels) and the header's spare word,
// read after iopen and written at iclose.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <unistd.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/bytes/bigendian.h"
#include "platform/image/image.h"

namespace {

// An error handler that drops its message, installed because these tests provoke refusals on
// purpose.
void quiet(const char*) {}

TEST(ImageOpen, DimensionFourKeepsTheSpareWord) {
  i_seterror(quiet);
  const std::string path = std::string(ZELKO_TEST_TMP) + "/dim4.sgi";
  // `opens` is whether iopen takes the channel count for dimension 4: 3 and 4 are accepted, 2 and
  // 5 give a null image.
  struct Case {
    uint32_t channels, spare;
    bool opens;
  } cases[] = {{4, 0x00CA0191, true}, {3, 0xFFFF0000, true}, {2, 7, false}, {5, 7, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.channels);
    IMAGE* w = iopen(path.c_str(), "w", RLE(1), 4, 3, 2, c.channels);
    ASSERT_EQ(w != nullptr, c.opens);
    if (!w) continue;
    EXPECT_EQ(w->spare, 0u);  // 0 unless set
    w->spare = c.spare;
    // Three samples match the xsize of 3. The same row goes to every y and z, so whichever row is
    // read back later can be compared with it.
    std::vector<uint16_t> row = {1, 2, 3};
    for (uint32_t z = 0; z < c.channels; ++z)
      for (uint32_t y = 0; y < 2; ++y) putrow(w, row.data(), y, z);
    ASSERT_EQ(iclose(w), 0);
    std::ifstream in(path, std::ios::binary);
    // The raw bytes are examined first, so the written header is checked without relying on the
    // reader: the dimension is at offset 4 and the spare word at offset 20, both big-endian.
    std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(in), {}};
    ASSERT_GE(bytes.size(), 512u);
    EXPECT_EQ(be::get16(&bytes[4]), 4);
    EXPECT_EQ(be::get32(&bytes[20]), c.spare);
    IMAGE* r = iopen(path.c_str(), "r");
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->dim, 4u);
    EXPECT_EQ(r->zsize, c.channels);
    EXPECT_EQ(r->spare, c.spare);
    std::vector<uint16_t> back(3);
    EXPECT_EQ(getrow(r, back.data(), 1, c.channels - 1), 0);
    EXPECT_EQ(back, row);
    iclose(r);
    // The reader refuses dimension 4 with another channel count.
    be::put16(&bytes[10], 2);
    // The file goes back with nothing but the channel count altered. The stream is a temporary,
    // destroyed at the end of this statement, so the bytes are on file before iopen reads them.
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                 std::streamsize(bytes.size()));
    EXPECT_EQ(iopen(path.c_str(), "r"), nullptr);
  }
  // The handler is global to the library, so it is reset for whatever test runs next.
  i_seterror(nullptr);
}


// Reading from a descriptor the caller opened (openat with O_NOFOLLOW, say): the picture from
// the start of the file whatever the descriptor's position, the descriptor left open; a
// directory, a truncated picture and a closed descriptor are refused.
TEST(ImageOpen, ReadsFromADescriptorAndLeavesItOpen) {
  i_seterror(quiet);
  const std::string path = std::string(ZELKO_TEST_TMP) + "/byfd.sgi";
  IMAGE* w = iopen(path.c_str(), "w", RLE(1), 3, 3, 2, 3);
  ASSERT_NE(w, nullptr);
  for (uint32_t z = 0; z < 3; ++z)
    for (uint32_t y = 0; y < 2; ++y) {
      // The samples name their own channel and row, so {2, 1, 200} below proves that getrow(…, 1,
      // 2) fetched row 1 of channel 2 and not a neighbour.
      std::vector<uint16_t> row = {uint16_t(z), uint16_t(y), 200};
      putrow(w, row.data(), y, z);
    }
  ASSERT_EQ(iclose(w), 0);
  int fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW);
  ASSERT_GE(fd, 0);
  // Offset 100 is inside the 512-byte header; a reader that started at the current position would
  // not find the magic number.
  ASSERT_EQ(lseek(fd, 100, SEEK_SET), 100);
  IMAGE* r = fiopen(fd, "r");
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->xsize, 3u);
  EXPECT_EQ(r->ysize, 2u);
  EXPECT_EQ(r->zsize, 3u);
  std::vector<uint16_t> row(3);
  ASSERT_EQ(getrow(r, row.data(), 1, 2), 0);
  EXPECT_EQ(row, (std::vector<uint16_t>{2, 1, 200}));
  EXPECT_EQ(iclose(r), 0);
  // F_GETFD answers the descriptor's flags, 0 here because it was opened without O_CLOEXEC; a
  // closed descriptor would give -1.
  EXPECT_EQ(fcntl(fd, F_GETFD), 0) << "the descriptor stays open";

  const std::string shortPath = std::string(ZELKO_TEST_TMP) + "/byfd-short.sgi";
  {
    std::ifstream in(path, std::ios::binary);
    std::vector<char> bytes{std::istreambuf_iterator<char>(in), {}};
    // 300 bytes end within the 512-byte header, so not even that can be read whole.
    std::ofstream(shortPath, std::ios::binary).write(bytes.data(), 300);
  }
  int shortFd = open(shortPath.c_str(), O_RDONLY);
  int dirFd = open(ZELKO_TEST_TMP, O_RDONLY | O_DIRECTORY);
  for (int bad : {shortFd, dirFd, -1}) {
    SCOPED_TRACE(bad);
    EXPECT_EQ(fiopen(bad, "r"), nullptr);
  }
  close(shortFd);
  close(dirFd);
  close(fd);
}

// Parameters iopen refuses for writing leave the file it would have replaced as it was.
TEST(ImageOpen, RefusedParametersKeepTheFile) {
  i_seterror(quiet);
  const std::string path = std::string(ZELKO_TEST_TMP) + "/keep.sgi";
  IMAGE* w = iopen(path.c_str(), "w", RLE(1), 3, 3, 2, 3);
  ASSERT_NE(w, nullptr);
  std::vector<uint16_t> row = {9, 8, 7};
  for (uint32_t z = 0; z < 3; ++z)
    for (uint32_t y = 0; y < 2; ++y) putrow(w, row.data(), y, z);
  ASSERT_EQ(iclose(w), 0);
  // Reads the file afresh at each call, so the comparisons are of what is on disk at that moment.
  auto bytes = [&] {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>{std::istreambuf_iterator<char>(in), {}};
  };
  const std::vector<uint8_t> before = bytes();
  // More than a header must be there, otherwise comparing two empty files would pass and prove
  // nothing.
  ASSERT_GT(before.size(), 512u);
  // The numbers follow the order of iopen's arguments after the mode.
  struct Case {
    const char* what;
    uint32_t type, dim, x, y, z;
  } cases[] = {
      {"three bytes a channel", 3, 3, 3, 2, 3},
      {"dimension 2 with three channels", RLE(1), 2, 3, 2, 3},
      {"no columns", RLE(1), 3, 0, 2, 3},
      {"dimension 4 with two channels", VERBATIM(2), 4, 3, 2, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(iopen(path.c_str(), "w", c.type, c.dim, c.x, c.y, c.z), nullptr);
    EXPECT_EQ(bytes(), before);
  }
  i_seterror(nullptr);
}

}  // namespace
