// Clip segment files absorbed into the current clip library, "Lib" of a file volume's
// partition of 60 small frames, which holds one clip of three frames. The input's first
// byte says whether the files' frames were counted into the partition's map before (as the
// start-up count of the clip files does) or not (a file that came into the directory while
// the program ran); then up to eight files, each a line with its name in the clip directory
// (a name a directory cannot hold is skipped), a big-endian 16-bit length and its contents.
// Checked: the absorber reads and deletes only the library's own files, and only regular
// ones; every file it did not take is there as it was; it succeeds only when it took all of
// its files, and fails with the code of a file it could not read; the library opens
// afterwards with its clip and one more for each file taken; the references move from the
// files to the library (counted files), and no frame the library holds is left free.
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "cliplib/clipSeg.h"
#include "platform/bytes/bigendian.h"
#include "tests/fuzz/fuzz.h"
#include "tests/fuzz/fuzz_clip_volume.h"

namespace fs = std::filesystem;

namespace {

struct File {
  std::string name, bytes;
  char kind = 0;              // '=' a symbolic link, '|' a named pipe, 0 a file
  int read = -1;              // readClipFile's code
  std::vector<int32_t> good;  // its frames of the partition's pictures, when read
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace fuzzclip;
  static Volume& s = *new Volume;
  static const std::string outside = [] {
    const std::string d = s.top + "/outside";
    mkdir(d.c_str(), 0700);
    return d;
  }();
  if (size < 1) return 0;
  const bool counted = data[0] & 1;

  // The clip directory as made, and a file beside it that no clip file may reach.
  for (const auto& e : fs::directory_iterator(s.clips)) {
    const std::string n = e.path().filename();
    if (n != "Lib.library" && n != ".frameidmap" && n != ".library") fs::remove_all(e.path());
  }
  {
    std::ofstream(s.library, std::ios::binary | std::ios::trunc) << s.libraryBytes;
    std::ofstream(outside + "/secret.clipseg") << "keep";
  }
  resetDevice(ClipMgtLibraryContext);

  std::vector<File> files;
  size_t at = 1;
  while (at < size && files.size() < 8) {
    const uint8_t* nl = static_cast<const uint8_t*>(std::memchr(data + at, '\n', size - at));
    if (!nl || size_t(nl - data) + 3 > size) break;
    File f;
    f.name = std::string(reinterpret_cast<const char*>(data + at), size_t(nl - data) - at).c_str();
    at = size_t(nl - data) + 1;
    const size_t n = std::min<size_t>(be::get16(data + at), size - at - 2);
    f.bytes.assign(reinterpret_cast<const char*>(data + at + 2), n);
    at += 2 + n;
    // A name ending in "=" makes a symbolic link to a file outside the clip directory, one
    // ending in "|" a named pipe, of the name without it.
    if (!f.name.empty() && (f.name.back() == '=' || f.name.back() == '|')) {
      f.kind = f.name.back();
      f.name.pop_back();
    }
    const std::string path = s.clips + "/" + f.name;
    if (f.name.empty() || f.name.size() > 200 || f.name.find('/') != std::string::npos || f.name == "." ||
        f.name == ".." || f.name == "Lib.library" || f.name == ".frameidmap" || f.name == ".library" ||
        fs::exists(fs::symlink_status(path)))
      continue;
    if (f.kind == '=') {
      if (symlink((outside + "/secret.clipseg").c_str(), path.c_str()) != 0) continue;
      f.bytes = "keep";
    } else if (f.kind == '|') {
      if (mkfifo(path.c_str(), 0600) != 0) continue;
      f.bytes.clear();
    } else {
      std::ofstream(path, std::ios::binary) << f.bytes;
    }
    files.push_back(f);
  }
  // What the start-up count gives each regular file.
  for (File& f : files) {
    if (f.kind) continue;
    VideoSegInfo* info = nullptr;
    f.read = readClipFile((s.clips + "/" + f.name).c_str(), info);
    for (int32_t i = 0; info && i < info->nbFrames; ++i)
      if (info->frames[i] >= FramesDataFrames && info->frames[i] < FramesTotal) f.good.push_back(info->frames[i]);
    deleteVideoSegInfo(info);
    if (counted && f.name.size() >= 8 && f.name.compare(f.name.size() - 8, 8, ".clipseg") == 0)
      getCurrentPartitionManager()->getFrameRefMapSA()->incRef(f.good.data(), int32_t(f.good.size()));
  }
  const std::vector<int32_t> before = counts();

  int result = -1;
  try {
    result = absorbClipFiles(s.library.c_str());
  } catch (const ErrorUnwind&) {
    FuzzFail("absorbing raised an error");
  }

  const std::string prefix = "Lib.library@";
  auto mine = [&](const File& f) {
    return f.name.compare(0, prefix.size(), prefix) == 0 && f.name.size() >= 8 &&
           f.name.compare(f.name.size() - 8, 8, ".clipseg") == 0;
  };
  int32_t taken = 0;
  bool left = false, leftWithCode = false;
  std::vector<int32_t> held;
  for (const File& f : files) {
    const std::string path = s.clips + "/" + f.name;
    const bool there = fs::exists(fs::symlink_status(path));
    if (!there) {
      if (!mine(f)) FuzzFail("a file of another library or kind was deleted");
      if (f.read != CLIPLIBMGT_OK) FuzzFail("a file that does not read was deleted");
      ++taken;
      for (int32_t frame : f.good)
        if (before[size_t(frame)] > 0) held.push_back(frame);
      continue;
    }
    if (fs::is_regular_file(fs::symlink_status(path)) && readAll(path) != f.bytes) FuzzFail("a file was changed");
    if (mine(f)) {
      left = true;
      if (f.read == result || (f.read < 0 && result == CLIPLIBMGT_OPEN_FILE)) leftWithCode = true;
    }
  }
  if (readAll(outside + "/secret.clipseg") != "keep") FuzzFail("a file outside the clip directory was changed");
  if (result == CLIPLIBMGT_OK && left) FuzzFail("absorbing succeeded and left a file of the library");
  if (result != CLIPLIBMGT_OK && !leftWithCode) FuzzFail("absorbing failed with no file of its code left");
  if (Reel[17].ClipCount != 0) FuzzFail("absorbing left a clip on reel 17");
  const int32_t entries = catalogEntries();
  if (entries != 1 + taken) FuzzFail("the library does not hold its clip and one for each file taken");
  if (counted && counts() != before) FuzzFail("the references did not move from the files to the library");
  for (int32_t frame : held)
    if (getFrameRef(frame) < 1) FuzzFail("a frame the library holds is free");

  clearReels();
  restoreCounts(s.baseline);
  return 0;
}
