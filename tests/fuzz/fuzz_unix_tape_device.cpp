// A simulated tape as the tape archiving device reads an archive back from it. The tape holds
// an archive of two clips and a sound written through the device once (file 0: the pictures
// and bytes in 512-byte blocks, a file mark, then the header area); every input puts its own
// header area after the mark and changes the tape. The first input byte gives how many
// changes follow (low three bits), each 5 bytes: what (a mark added at a position, the mark at
// a position taken away, the recorded data ending at a position, the image file cut at a
// block, the medium's block size, blocks of a pattern after the header area), a position (2
// bytes) and a value (2 bytes). The rest is the
// contents stream, which the target frames with a header for its size and both trailers. The
// device opens the tape, the archive is opened and every segment it lists loaded: no read goes
// past a buffer, a failure is reported as one, the frame store gets back every frame handed
// out, and the archive as written loads the same pictures and bytes: on the tape as written,
// and on a tape of other marks, end or block size whenever the load is reported done.
#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "cliplib/unixTapeDevice.h"
#include "platform/tape/tape.h"
#include "tests/fuzz/fuzz.h"
#include "tests/fuzz/fuzz_archiving.h"

namespace {

constexpr uint32_t Block = 512;

struct Tape {
  std::string image;
  std::vector<uint8_t> segments;  // file 0, whole blocks
  std::vector<uint8_t> contents;  // the contents stream written
};

const Tape& tape() {
  static const Tape t = [] {
    fuzz_archiving::StoreFrames = 60;
    fuzz_archiving::FrameStore();
    Tape made;
    made.image = FuzzFile(nullptr, 0, "tape");
    if (TapeSimCreate(made.image.c_str(), 0) != 0) FuzzFail("no simulated tape");
    UnixTapeDevice* d = UnixTapeDevice::open(made.image.c_str());
    if (!d || d->getBlockSize() != Block) FuzzFail("the tape device does not open with 512-byte blocks");
    made.contents = fuzz_archiving::WriteArchive(*d, 100);
    delete d;
    TapeSimState s;
    if (!TapeSimRead(made.image.c_str(), s) || s.marks.empty()) FuzzFail("the archive left no file mark");
    const std::string bytes = FuzzReadAll(made.image);
    made.segments.assign(bytes.begin(), bytes.begin() + std::min<size_t>(bytes.size(), size_t(s.marks[0]) * Block));
    made.segments.resize(size_t(s.marks[0]) * Block);
    return made;
  }();
  return t;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const Tape& t = tape();
  fuzz_archiving::Input in;
  if (!fuzz_archiving::ReadInput(data, size, 6, in)) return 0;

  // The tape as written, with this header area.
  std::vector<uint8_t> image = t.segments;
  const uint32_t mark = uint32_t(image.size() / Block);
  image.resize(image.size() + Block, 0);
  const std::vector<uint8_t> area = fuzz_archiving::HeaderArea(in.contents, in.contentsSize);
  image.insert(image.end(), area.begin(), area.end());
  image.resize((image.size() + Block - 1) / Block * Block, 0);
  std::set<uint32_t> marks = {mark};
  uint32_t end = uint32_t(image.size() / Block), blockSize = Block;
  for (const fuzz_archiving::Change& c : in.changes) {
    const uint32_t at = c.at, value = c.value;
    switch (c.what) {
      case 0: marks.insert(at); break;
      case 1: marks.erase(at); break;
      case 2: end = at; break;
      case 3: image.resize(std::min<size_t>(image.size(), size_t(at) * Block)); break;
      case 4: blockSize = value; break;
      case 5:
        image.resize(image.size() + size_t(value % 16) * Block, uint8_t(at));
        end = std::max(end, uint32_t(image.size() / Block));
        break;
    }
  }
  std::string marksText;
  for (uint32_t m : marks) marksText += std::to_string(m) + "\n";
  const std::string state = "maxblock 0\nblocksize " + std::to_string(blockSize) + "\nend " + std::to_string(end) +
                            "\ncapacity 0\n";
  FuzzFile(image.data(), image.size(), "tape");
  FuzzFile(reinterpret_cast<const uint8_t*>(marksText.data()), marksText.size(), "tape.marks");
  FuzzFile(reinterpret_cast<const uint8_t*>(state.data()), state.size(), "tape.tape");
  TapeSimClearLog(t.image.c_str());

  UnixTapeDevice* d = UnixTapeDevice::open(t.image.c_str());
  if (!d) FuzzFail("the tape device does not open");
  // A tape whose image was cut reads as zeros where it is missing; the other changes spoil no
  // block, only the ways to them.
  fuzz_archiving::LoadAll(*d, fuzz_archiving::ExpectFor(in.contentsAre(t.contents), in.any(3), !in.changes.empty()));
  delete d;
  TapeSimClearLog(t.image.c_str());
  return 0;
}
