// The open-image calls: pictures of dimension 4 (3 or 4 channels) and the header's spare word,
// read after iopen and written at iclose.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/bytes/bigendian.h"
#include "platform/image/image.h"

namespace {

void quiet(const char*) {}

TEST(ImageOpen, DimensionFourKeepsTheSpareWord) {
  i_seterror(quiet);
  const std::string path = std::string(ZELKO_TEST_TMP) + "/dim4.sgi";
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
    std::vector<uint16_t> row = {1, 2, 3};
    for (uint32_t z = 0; z < c.channels; ++z)
      for (uint32_t y = 0; y < 2; ++y) putrow(w, row.data(), y, z);
    ASSERT_EQ(iclose(w), 0);
    std::ifstream in(path, std::ios::binary);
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
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                 std::streamsize(bytes.size()));
    EXPECT_EQ(iopen(path.c_str(), "r"), nullptr);
  }
  i_seterror(nullptr);
}

}  // namespace
