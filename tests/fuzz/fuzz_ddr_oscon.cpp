// The Oscon board's answers as its frame layer takes them: the first input byte picks the
// frame store's geometry and whether the board's frame store can be reached, the next eight
// are the resolution code its provider answers, the rest is what the board's first slot
// holds. Whatever the code, the copies stay inside the picture and the frame; a frame read
// is a failure when the board moved nothing; and a frame written to a slot reads back the
// same.
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "ddr/oscon.h"
#include "platform/oscon/oscon_client.h"
#include "tests/fuzz/fuzz.h"
#include "zevezazave/frameGeometry.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 9 || size > 8192) return 0;
  static const struct {
    int16_t width, height;
  } Geometries[8] = {{720, 576}, {720, 486}, {640, 480}, {768, 576}, {721, 481}, {700, 600}, {800, 400}, {2, 2}};
  const auto g = Geometries[data[0] & 7];
  const bool reachable = (data[0] & 8) == 0;
  long code = 0;
  std::memcpy(&code, data + 1, sizeof code);
  FrameWidth = g.width;
  FrameHeight = g.height;
  FrameByteSize = int32_t(g.width) * g.height * 3;
  // The board's frame store is a file of slots; one that cannot be opened moves nothing.
  const std::string image = FuzzFile(data + 9, size - 9, "board");
  OsconSimBoard(reachable ? image : image.substr(0, image.rfind('/')), code);
  OsconStruct o;
  if (OsconOpen(&o, 0) == 0) {
    const size_t bytes = size_t(FrameByteSize);
    std::vector<uint8_t> first(bytes), back(bytes);  // exactly the frame
    const int32_t read = OsconFrameRead(&o, 0, first.data());
    if (read == 0 && !reachable) FuzzFail("a frame the board did not move was read");
    if (read == 0) {
      if (OsconFrameWrite(&o, 1, first.data()) != 0) FuzzFail("the frame could not be written");
      if (OsconFrameRead(&o, 1, back.data()) != 0 || back != first) FuzzFail("the written frame reads back otherwise");
    }
  }
  OsconClose(&o);  // an opening refused for its code keeps the provider's handle for the close
  OsconSimNone();
  return 0;
}
