// The frame-id map file of a partition directory, decoded into maps of a few sizes: a map
// that decodes is encoded and decoded again to the same identities.
#include <vector>

#include "tests/fuzz/fuzz.h"
#include "zevezazave/frameIdMap.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  for (int32_t mapSize : {0, 1, 7, 600}) {
    std::vector<FrameId> map(size_t(mapSize), FrameId::NULL_FRAME_ID);
    int32_t taken = FrameIdMapDecode(data, size, map.data(), mapSize);
    if (taken < 0) continue;
    if (taken > mapSize) FuzzFail("more entries taken than the map holds");
    std::vector<uint8_t> bytes = FrameIdMapEncode(map.data(), mapSize);
    std::vector<FrameId> again(size_t(mapSize), FrameId(1, 2, 3));
    if (FrameIdMapDecode(bytes.data(), bytes.size(), again.data(), mapSize) != mapSize)
      FuzzFail("an encoded map does not decode whole");
    for (int32_t i = 0; i < mapSize; ++i)
      if (!(again[size_t(i)] == map[size_t(i)])) FuzzFail("a frame id changes in a round trip");
  }
  return 0;
}
