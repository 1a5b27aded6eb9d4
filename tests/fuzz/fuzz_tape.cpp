// The outside data of the tapes: a tape frame file's 512-byte header as a load decodes it
// (a picture that a header accepts is then fitted into a small frame, which must stay inside
// its buffers), and a simulated tape's state and mark files as the tape layer reads them.
// The first input byte picks which; the rest is the data.
#include <fcntl.h>

#include <cstring>
#include <string>
#include <vector>

#include "cliplib/tape.h"
#include "platform/tape/tape.h"
#include "tests/fuzz/fuzz.h"

namespace {

void header(const uint8_t* data, size_t size) {
  std::vector<uint8_t> b(TapeHeaderSize, 0);
  std::memcpy(b.data(), data, size < b.size() ? size : b.size());
  TapeHeader h;
  if (TapeHeaderDecode(b.data(), b.size(), h) != 0) return;
  if (h.width <= 0 || h.height <= 0 || int64_t(h.recordSize) < int64_t(h.width) * h.height * 3)
    FuzzFail("a header with sizes that hold no picture was accepted");
  uint8_t again[TapeHeaderSize];
  TapeHeaderEncode(h, again);
  TapeHeader back;
  if (h.magic == TapeMagic && (TapeHeaderDecode(again, sizeof again, back) != 0 || back.frames != h.frames))
    FuzzFail("an accepted header does not survive being written again");
  // Small pictures only: the fit itself is the part under test, not the allocator.
  if (int64_t(h.width) * h.height > 65536) return;
  std::vector<uint8_t> stored(size_t(h.width) * size_t(h.height) * 3, 0x5A);
  std::vector<uint8_t> out(64 * 48 * 3);
  TapeFitPicture(stored.data(), h.width, h.height, out.data(), 64, 48, h.format & 1);
}

void simulated(const uint8_t* data, size_t size) {
  // The state file and the marks file, split at the first NUL.
  const uint8_t* cut = static_cast<const uint8_t*>(std::memchr(data, 0, size));
  const size_t stateSize = cut ? size_t(cut - data) : size;
  const std::string image = FuzzFile(data, 0, "tape");
  FuzzFile(data, stateSize, "tape.tape");
  FuzzFile(cut ? cut + 1 : data, cut ? size - stateSize - 1 : 0, "tape.marks");
  TapeSimState s;
  if (!TapeSimRead(image.c_str(), s)) return;
  for (uint32_t m : s.marks)
    if (m >= s.end) FuzzFail("a mark past the end of the recorded data was kept");
  const int td = TapeOpen(image.c_str(), O_RDWR);
  if (td < 0) return;
  uint8_t block[64];
  TapeOp fixed{5, 64};
  if (TapeIoctl(td, MTSCSI_SETFIXED, &fixed) == 0) {
    TapeOp op{MTFSF, 1};
    TapeIoctl(td, MTIOCTOP, &op);
    TapeRead(td, block, sizeof block);
    op = {MTEOM, 1};
    TapeIoctl(td, MTIOCTOP, &op);
  }
  TapeClose(td);
  TapeSimClearLog(image.c_str());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  if (data[0] & 1) simulated(data + 1, size - 1);
  else header(data + 1, size - 1);
  return 0;
}
