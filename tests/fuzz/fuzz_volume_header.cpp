// The volume header and its partition table as they come off block 0 of a volume. Decoding
// and encoding keep every byte: a header encoded over its own bytes decodes and encodes to
// the same bytes again.
#include <cstring>
#include <vector>

#include "tests/fuzz/fuzz.h"
#include "zevezazave/volumeHeader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<uint8_t> raw(VK_HEADER_SIZE, 0);
  std::memcpy(raw.data(), data, size < raw.size() ? size : raw.size());
  VKVolumeHeader h = VKVolumeHeader::decode(raw.data());
  std::vector<uint8_t> once = raw;
  h.encode(once.data());
  VKVolumeHeader again = VKVolumeHeader::decode(once.data());
  std::vector<uint8_t> twice = raw;
  again.encode(twice.data());
  if (once != twice) FuzzFail("a volume header encodes differently after a round trip");
  for (int i = 0; i < VK_NPARTAB; ++i) {
    const uint8_t* p = raw.data() + VK_PARTITION_OFFSET + size_t(i) * VK_PARTITION_SIZE;
    VKPartitionTable e = VKPartitionTable::decode(p);
    std::vector<uint8_t> entry(p, p + VK_PARTITION_SIZE);
    e.encode(entry.data());
    if (std::memcmp(entry.data(), once.data() + VK_PARTITION_OFFSET + size_t(i) * VK_PARTITION_SIZE,
                    VK_PARTITION_SIZE) != 0)
      FuzzFail("a partition entry encodes differently alone and in its header");
  }
  return 0;
}
