// An archive file and its ".seg" companion as the file archiving device reads them back. The
// segment file holds the pictures and bytes of an archive of two clips and a sound written
// through the device once; every input gives the archive file its own header area and changes
// the files. The first input byte gives how many changes follow (low three bits), each 5
// bytes: what (the segment file cut at a byte, the archive file cut at a byte, bytes of a
// pattern after the header area, a byte of the segment file changed), a position (2 bytes)
// and a value (2 bytes). The rest is the contents stream, which the target frames with a
// header for its size and both trailers. The device opens the files, the archive is opened
// and every segment it lists loaded: no read goes past a buffer, a failure is reported as
// one, the frame store gets back every frame handed out, and the archive as written loads the
// same pictures and bytes: from the files as written, and from cut files whenever the load is
// reported done.
#include <algorithm>
#include <string>
#include <vector>

#include "cliplib/fileDevice.h"
#include "tests/fuzz/fuzz.h"
#include "tests/fuzz/fuzz_archiving.h"

namespace {

struct Files {
  std::string path;
  std::string segments;           // the ".seg" file as written
  std::vector<uint8_t> contents;  // the contents stream written
};

const Files& files() {
  static const Files f = [] {
    fuzz_archiving::StoreFrames = 60;
    fuzz_archiving::FrameStore();
    Files made;
    made.path = FuzzFile(nullptr, 0, "archive");
    FuzzFile(nullptr, 0, "archive.seg");
    FileDevice* d = FileDevice::open(made.path.c_str());
    if (!d) FuzzFail("the file device does not open");
    made.contents = fuzz_archiving::WriteArchive(*d, 100);
    delete d;
    made.segments = FuzzReadAll(made.path + ".seg");
    if (made.segments.empty()) FuzzFail("the archive wrote no segment file");
    return made;
  }();
  return f;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const Files& f = files();
  fuzz_archiving::Input in;
  if (!fuzz_archiving::ReadInput(data, size, 4, in)) return 0;

  std::vector<uint8_t> archive = fuzz_archiving::HeaderArea(in.contents, in.contentsSize);
  std::string segments = f.segments;
  for (const fuzz_archiving::Change& c : in.changes) {
    const size_t at = c.at, value = c.value;
    switch (c.what) {
      case 0: segments.resize(std::min(segments.size(), at * 64 + value % 64)); break;
      case 1: archive.resize(std::min(archive.size(), at)); break;
      case 2: archive.resize(archive.size() + value % 4096, uint8_t(at)); break;
      case 3:
        if (at * 64 < segments.size()) segments[at * 64] = char(value);
        break;
    }
  }
  FuzzFile(archive.data(), archive.size(), "archive");
  FuzzFile(reinterpret_cast<const uint8_t*>(segments.data()), segments.size(), "archive.seg");

  FileDevice* d = FileDevice::open(f.path.c_str());
  if (!d) FuzzFail("the file device does not open");
  // A changed byte of the segment file is a changed picture; the other changes spoil none.
  fuzz_archiving::LoadAll(*d, fuzz_archiving::ExpectFor(in.contentsAre(f.contents), in.any(3), !in.changes.empty()));
  delete d;
  return 0;
}
