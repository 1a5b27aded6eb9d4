// A textual clip path and the clip library it names, as the clip tools find a clip. The
// input's first line is a clip path: split on its own, it must give the library path up to
// its first at sign and the rest split at its last, each part inside its buffer, or fail as
// a whole. The same line then follows "<clip directory>/Lib.library@" to name a clip of the
// library file made from the rest of the input: its first byte picks whether the rest is the
// whole file (odd) or its contents stream, framed with a fresh header and trailers so that
// mutations reach the record readers rather than the checksums (even). Checked: a clip found
// is the one named, with a frame table of its count, and its record writes a clip segment
// file that reads back the same; the listing and the reference count of the clip directory
// read the library as the finding does (a library whose contents cannot be read fails all
// three).
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

#include "cliplib/archive.h"
#include "cliplib/clipLibDevice.h"
#include "cliplib/clipSeg.h"
#include "model/po_stream.h"
#include "platform/bytes/bigendian.h"
#include "tests/fuzz/fuzz.h"
#include "zevezazave/frameGeometry.h"

namespace fs = std::filesystem;

namespace {

std::string scratch() {
  static const std::string dir = [] {
    const std::string f = FuzzFile(nullptr, 0, "x");
    return f.substr(0, f.rfind('/'));
  }();
  return dir;
}

void writeFile(const std::string& path, const uint8_t* data, size_t size) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f || (size && std::fwrite(data, 1, size, f) != size) || std::fclose(f) != 0) FuzzFail("cannot write a file");
}

// The header segment of an empty library whose contents segment is `contentsSize` bytes.
std::vector<uint8_t> headerFor(uint32_t contentsSize) {
  static ArchiveHeader* header = [] {
    const std::string path = scratch() + "/template.library";
    unlink(path.c_str());
    ClipLibDevice* d = ClipLibDevice::open(path.c_str(), 1, nullptr, 0);
    if (!d) FuzzFail("cannot make a library file");
    Archive* a = Archive::format(*d, 64, 48, 3, "fuzz", "", "", 0, nullptr);
    if (!a) FuzzFail("an empty library could not be formatted");
    ArchiveHeader* h = a->getHeader();
    h->ref();
    delete a;
    delete d;
    return h;
  }();
  header->contentsSize = contentsSize;
  PoDeviceMemory m(ArchiveHeaderSegSize, 0);
  {
    PoOutput out(m);
    out.put(header);
  }
  std::vector<uint8_t> h(ArchiveHeaderSegSize, 0);
  std::memcpy(h.data(), m.data(), std::min<size_t>(m.size(), ArchiveHeaderSegSize - 4));
  be::put16(h.data() + ArchiveHeaderSegSize - 4, 1);
  be::put16(h.data() + ArchiveHeaderSegSize - 2, ArchivingDevice::computeCrc16(h.data(), ArchiveHeaderSegSize - 4));
  return h;
}

// The parts chopSegPath must give, or false when it must fail.
bool expectedParts(const std::string& path, std::string& library, std::string& clip, std::string& date) {
  const size_t first = path.find('@');
  if (first == std::string::npos) return false;
  library = path.substr(0, first);
  const std::string rest = path.substr(first + 1);
  const size_t last = rest.rfind('@');
  clip = rest.substr(0, last);
  date = last == std::string::npos ? "" : rest.substr(last + 1);
  const size_t limit = VideoSegPathSize;
  return library.size() < limit && clip.size() < limit && date.size() < limit;
}

void checkChop(const std::string& path) {
  std::vector<char> library(VideoSegPathSize + 1, 'x'), clip(VideoSegPathSize + 1, 'x'), date(VideoSegPathSize + 1, 'x');
  const int result = chopSegPath(path.c_str(), library.data(), clip.data(), date.data());
  if (library[VideoSegPathSize] != 'x' || clip[VideoSegPathSize] != 'x' || date[VideoSegPathSize] != 'x')
    FuzzFail("a part of a clip path ran past its buffer");
  std::string l, c, d;
  if (!expectedParts(path, l, c, d)) {
    if (result == CLIPLIBMGT_OK) FuzzFail("a clip path that does not split was taken");
    if (library[0] || clip[0] || date[0]) FuzzFail("a refused clip path left parts");
    return;
  }
  if (result != CLIPLIBMGT_OK) FuzzFail("a clip path that splits was refused");
  if (l != library.data() || c != clip.data() || d != date.data()) FuzzFail("a clip path split otherwise");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool once = [] {
    // Frames of any partition but its data frames count: the reference count then reports
    // only those. The listing goes nowhere.
    FramesTotal = INT32_MAX;
    setenv("TZ", "UTC", 1);
    tzset();
    if (!std::freopen("/dev/null", "w", stdout)) FuzzFail("no /dev/null");
    return true;
  }();
  (void)once;
  const uint8_t* nl = static_cast<const uint8_t*>(std::memchr(data, '\n', size));
  if (!nl) return 0;
  const std::string line(reinterpret_cast<const char*>(data), size_t(nl - data));
  checkChop(line.c_str());
  const uint8_t* rest = nl + 1;
  size_t restSize = size - size_t(rest - data);
  if (restSize == 0) return 0;
  const bool raw = rest[0] & 1;
  ++rest;
  --restSize;

  const std::string dir = scratch() + "/clips";
  std::error_code ignored;
  fs::remove_all(dir, ignored);
  if (mkdir(dir.c_str(), 0700) != 0) FuzzFail("cannot make the clip directory");
  const std::string library = dir + "/Lib.library";
  if (raw) {
    writeFile(library, rest, restSize);
  } else {
    const uint32_t contentsSize = uint32_t(restSize) + 4;
    std::vector<uint8_t> file = headerFor(contentsSize);
    file.resize(ArchiveHeaderSegSize + (contentsSize + 511) / 512 * 512, 0);
    uint8_t* c = file.data() + ArchiveHeaderSegSize;
    if (restSize) std::memcpy(c, rest, restSize);
    be::put16(c + restSize, 1);
    be::put16(c + restSize + 2, ArchivingDevice::computeCrc16(c, uint32_t(restSize)));
    writeFile(library, file.data(), file.size());
  }

  const std::string clipPath = library + "@" + line.c_str();
  VideoSegInfo* info = nullptr;
  const int found = getVideoSegInfo(clipPath.c_str(), info);
  std::string l, clip, date;
  const bool splits = expectedParts(clipPath, l, clip, date);
  if (found != CLIPLIBMGT_OK) {
    if (info) FuzzFail("a clip not found gave a record");
    if (splits && l == library && found != CLIPLIBMGT_READ_TOC && found != CLIPLIBMGT_SEG_NOT_FOUND &&
        found != CLIPLIBMGT_OPEN_LIBRARY && found != CLIPLIBMGT_MEMORY)
      FuzzFail("an unexpected code for a library that opens");
  } else {
    if (!info || !splits) FuzzFail("a clip found without a record or a path");
    if (info->libraryPath != l || info->name != clip) FuzzFail("the clip found is not the one named");
    if (info->nbFrames < 0 || !info->frames) FuzzFail("a clip found without its frame table");
    // The clip tools write what they found as a clip segment file beside its library.
    if (writeClipFile(info) == CLIPLIBMGT_OK) {
      char file[2 * VideoSegPathSize + 32];
      if (!clipSegFileName(info, file, int(sizeof file))) FuzzFail("a file was written under no name");
      VideoSegInfo* back = nullptr;
      if (readClipFile(file, back) != CLIPLIBMGT_OK) FuzzFail("a clip file written does not read back");
      if (std::strcmp(back->name, info->name) != 0 || back->date != info->date || back->nbFrames != info->nbFrames ||
          (info->nbFrames && std::memcmp(back->frames, info->frames, size_t(info->nbFrames) * 4) != 0))
        FuzzFail("a clip file written reads back otherwise");
      deleteVideoSegInfo(back);
      unlink(file);
    }
    deleteVideoSegInfo(info);
  }
  // The count and the listing read the same table of contents: either all read it or none.
  // A library of no bytes holds no frames: the count passes over it, the others cannot read it.
  const bool empty = raw && restSize == 0;
  const int counted = initPartitionFrameRefMap(nullptr, dir.c_str());
  const int listed = listPartitionVideoSeg(dir.c_str());
  if (empty ? counted != CLIPLIBMGT_OK || listed != CLIPLIBMGT_READ_TOC : counted != listed)
    FuzzFail("the count and the listing read the library otherwise");
  if (!empty && splits && l == library && (found == CLIPLIBMGT_READ_TOC) != (counted == CLIPLIBMGT_READ_TOC))
    FuzzFail("the count and the finding read the library otherwise");
  return 0;
}
