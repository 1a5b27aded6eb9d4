// The clip calls over a clip library of the process's own volume (tests/fuzz/fuzz_clip_volume.h):
// the input's first line follows "<clip directory>/Lib.library@" as the name given to
// ClipOpen; the next byte picks the mode (bit 0: "w", else "r") and whether the rest is the
// whole library file (bit 1) or its contents stream, framed with a fresh header and trailers
// so that mutations reach the record readers rather than the checksums. Checked: a clip
// opens only as the clip path finds it, with the partition's frame size and the clip's frame
// count; a frame is read only from the partition's pictures, into a buffer of the clip's
// frame size; a clip written and closed leaves one clip segment file in its library's
// directory holding the clip's frames with the one written replaced by a new frame, whose
// reference the file holds, and a close that fails leaves no file and every count as it was;
// a clip read and closed changes nothing.
#include <sys/stat.h>

#include <cstring>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "cliplib/archive.h"
#include "cliplib/clipCalls.h"
#include "cliplib/clipSeg.h"
#include "model/po_stream.h"
#include "platform/bytes/bigendian.h"
#include "tests/fuzz/fuzz.h"
#include "tests/fuzz/fuzz_clip_volume.h"

namespace fs = std::filesystem;

namespace {

// The clip segment files of the clip directory.
std::vector<std::string> clipFiles(const std::string& dir) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(dir)) {
    const std::string n = e.path().filename();
    if (n.size() >= 8 && n.compare(n.size() - 8, 8, ".clipseg") == 0) names.push_back(e.path());
  }
  return names;
}

// The library file whose contents segment is `contents`, under the header of `library`
// with its size set.
std::string framed(const std::string& library, const uint8_t* contents, size_t size) {
  const uint32_t contentsSize = uint32_t(size) + 4;
  std::istringstream is(library.substr(0, ArchiveHeaderSegSize - 4));
  PoInput in(is);
  ArchiveHeader* header = nullptr;
  in >> header;
  if (!header) FuzzFail("the library's header does not read");
  header->contentsSize = contentsSize;
  PoDeviceMemory m(ArchiveHeaderSegSize, 0);
  {
    PoOutput out(m);
    out.put(header);
  }
  header->unref();
  std::string file(ArchiveHeaderSegSize + contentsSize, '\0');
  auto* b = reinterpret_cast<uint8_t*>(file.data());
  std::memcpy(b, m.data(), std::min<size_t>(m.size(), ArchiveHeaderSegSize - 4));
  be::put16(b + ArchiveHeaderSegSize - 4, 1);
  be::put16(b + ArchiveHeaderSegSize - 2, ArchivingDevice::computeCrc16(b, ArchiveHeaderSegSize - 4));
  uint8_t* c = b + ArchiveHeaderSegSize;
  if (size) std::memcpy(c, contents, size);
  be::put16(c + size, 1);
  be::put16(c + size + 2, ArchivingDevice::computeCrc16(c, uint32_t(size)));
  return file;
}

bool picture(int32_t frame) { return frame >= FramesDataFrames && frame < FramesTotal; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace fuzzclip;
  static Volume& v = *new Volume;
  const uint8_t* nl = static_cast<const uint8_t*>(std::memchr(data, '\n', size));
  if (!nl || size_t(nl + 1 - data) >= size) return 0;
  const std::string name = std::string(reinterpret_cast<const char*>(data), size_t(nl - data)).c_str();
  const uint8_t flags = nl[1];
  const uint8_t* rest = nl + 2;
  const size_t restSize = size - size_t(rest - data);
  const bool writing = flags & 1;

  for (const std::string& f : clipFiles(v.clips)) fs::remove(f);
  const std::string file = flags & 2 ? std::string(reinterpret_cast<const char*>(rest), restSize)
                                     : framed(v.libraryBytes, rest, restSize);
  std::ofstream(v.library, std::ios::binary | std::ios::trunc) << file;
  resetDevice(ClipMgtLibraryContext);

  const std::string path = v.library + "@" + name;
  VideoSegInfo* info = nullptr;
  const int found = getVideoSegInfo(path.c_str(), info);
  const std::vector<int32_t> before = counts();
  ClipDescriptor clip;
  const int opened = ClipOpen(&clip, path.c_str(), writing ? "w" : "r");
  if (opened != 0) {
    if (found == CLIPLIBMGT_OK && std::string(info->libraryPath) == v.library)
      FuzzFail("a clip the clip path finds does not open");
  } else {
    if (found != CLIPLIBMGT_OK) FuzzFail("a clip opened that the clip path does not find");
    if (clip.width != 64 || clip.height != 48 || clip.depth != 3 || clip.bytes != 64 * 48 * 3 ||
        clip.frames != info->nbFrames)
      FuzzFail("an open clip does not have the partition's frame size and its frame count");
    std::vector<uint8_t> frame(size_t(clip.bytes) + 64, 0xEE);
    for (int32_t i = 1; i <= clip.frames && i <= 4; ++i) {
      const int read = ClipReadFrame(&clip, i, frame.data());
      if (read == 0 && !picture(info->frames[i - 1])) FuzzFail("a frame outside the partition's pictures was read");
      if (read != 0 && read != -1) FuzzFail("a read reported busy on a volume no other process holds");
    }
    if (frame[size_t(clip.bytes)] != 0xEE) FuzzFail("a read ran past the clip's frame size");
    if (ClipReadFrame(&clip, 0, frame.data()) != -1 || ClipReadFrame(&clip, clip.frames + 1, frame.data()) != -1)
      FuzzFail("a frame past the clip was read");
    std::vector<int32_t> want(info->frames, info->frames + info->nbFrames);
    int32_t written = -1;
    if (writing) {
      const int32_t at = clip.frames > 0 && (flags & 4) ? 1 : clip.frames + 1;
      if (ClipWriteFrame(&clip, at, frame.data()) == 0) {
        written = at;
        if (at > int32_t(want.size())) want.push_back(0);
      }
    } else if (ClipWriteFrame(&clip, 1, frame.data()) != -1) {
      FuzzFail("a clip opened for reading was written");
    }
    const int closed = ClipClose(&clip);
    const std::vector<std::string> made = clipFiles(v.clips);
    if (written < 0) {
      if (closed != 0 || !made.empty()) FuzzFail("a clip not written made a clip segment file");
      if (counts() != before) FuzzFail("a clip not written changed the counts");
    } else if (closed != 0) {
      if (!made.empty()) FuzzFail("a close that failed left a clip segment file");
      if (counts() != before) FuzzFail("a close that failed left frames taken");
    } else {
      if (made.size() != 1) FuzzFail("a clip written did not make one clip segment file");
      VideoSegInfo* back = nullptr;
      if (readClipFile(made[0].c_str(), back) != CLIPLIBMGT_OK) FuzzFail("the clip segment file does not read");
      if (std::string(back->libraryPath) != v.library || std::strcmp(back->name, info->name) != 0)
        FuzzFail("the clip segment file is not the clip's");
      const int32_t fresh = back->nbFrames >= written ? back->frames[written - 1] : -1;
      want[size_t(written) - 1] = fresh;
      if (std::vector<int32_t>(back->frames, back->frames + back->nbFrames) != want)
        FuzzFail("the clip segment file does not hold the clip's frames with the one written");
      if (!picture(fresh) || before[size_t(fresh)] != 0 || getFrameRef(fresh) < 1)
        FuzzFail("the frame written is not a new frame held by the file");
      deleteVideoSegInfo(back);
    }
  }
  deleteVideoSegInfo(info);
  for (const std::string& f : clipFiles(v.clips)) fs::remove(f);
  clearReels();
  restoreCounts(v.baseline);
  std::ofstream(v.library, std::ios::binary | std::ios::trunc) << v.libraryBytes;
  resetDevice(ClipMgtLibraryContext);
  return 0;
}
