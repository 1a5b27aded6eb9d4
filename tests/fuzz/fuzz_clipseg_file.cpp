// A clip segment file as the clip tools read it: the input's first line is the file's name in
// a clip directory (a name a directory cannot hold becomes "Lib.library@shot@5.clipseg"), the
// rest its contents. Checked: a file is taken only when it holds exactly the header and the
// table its count gives, and then as its bytes say (the name cut at its NUL or its last byte,
// the library path the file's path up to its first at sign); a refused file gives no record;
// the reference count of the directory fails as the read does. A record taken is written
// again beside another library and reads back the same, in that library's directory whatever
// its clip name holds.
#include <dirent.h>
#include <sys/stat.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "cliplib/clipSeg.h"
#include "platform/bytes/bigendian.h"
#include "tests/fuzz/fuzz.h"
#include "zevezazave/frameGeometry.h"

namespace fs = std::filesystem;

namespace {

// The entries of `dir`, "." and ".." left out.
std::vector<std::string> entries(const std::string& dir) {
  std::vector<std::string> names;
  std::error_code ignored;
  for (const auto& e : fs::directory_iterator(dir, ignored)) names.push_back(e.path().filename());
  return names;
}

void fresh(const std::string& dir) {
  std::error_code ignored;
  fs::remove_all(dir, ignored);
  if (mkdir(dir.c_str(), 0700) != 0) FuzzFail("cannot make a clip directory");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string base = [] {
    // Frames of any partition but its data frames count: the reference count then reports
    // only those.
    FramesTotal = INT32_MAX;
    const std::string scratch = FuzzFile(nullptr, 0, "x");
    return scratch.substr(0, scratch.rfind('/'));
  }();
  const std::string dir = base + "/clips", out = base + "/out";
  fresh(dir);
  fresh(out);

  const uint8_t* nl = static_cast<const uint8_t*>(std::memchr(data, '\n', size));
  std::string name = nl ? std::string(reinterpret_cast<const char*>(data), size_t(nl - data)) : std::string();
  name = name.c_str();
  if (name.empty() || name == "." || name == ".." || name.size() > 255 || name.find('/') != std::string::npos)
    name = "Lib.library@shot@5.clipseg";
  const uint8_t* body = nl ? nl + 1 : data;
  const size_t bodySize = nl ? size - size_t(nl + 1 - data) : size;
  const std::string path = dir + "/" + name;
  {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f || std::fwrite(body, 1, bodySize, f) != bodySize || std::fclose(f) != 0)
      FuzzFail("cannot write the clip segment file");
  }

  VideoSegInfo* info = reinterpret_cast<VideoSegInfo*>(&name);
  const int result = readClipFile(path.c_str(), info);
  if (std::strlen(getClipLibMgtError(result)) == 0) FuzzFail("a code without a text");
  const bool whole = bodySize >= size_t(ClipSegHeaderSize) && be::get32(body) == ClipSegMagic &&
                     int32_t(be::get32(body + 8 + ClipSegNameSize)) >= 0 &&
                     bodySize == size_t(ClipSegHeaderSize) + 4 * size_t(be::get32(body + 8 + ClipSegNameSize));
  if (result != CLIPLIBMGT_OK) {
    if (info) FuzzFail("a refused file gave a record");
    if (whole) FuzzFail("a whole clip segment file was refused");
  } else {
    if (!info) FuzzFail("a file taken gave no record");
    if (!whole) FuzzFail("a file that is not a whole clip segment file was taken");
    const int32_t n = int32_t(be::get32(body + 8 + ClipSegNameSize));
    if (info->nbFrames != n || (n > 0 && !info->frames)) FuzzFail("the frame count is not the file's");
    for (int32_t i = 0; i < n; ++i)
      if (info->frames[i] != int32_t(be::get32(body + ClipSegHeaderSize + 4 * size_t(i))))
        FuzzFail("a frame is not the file's");
    const std::string field(reinterpret_cast<const char*>(body + 4), ClipSegNameSize - 1);
    if (std::string(info->name) != field.c_str()) FuzzFail("the clip name is not the file's");
    if (info->date != int32_t(be::get32(body + 4 + ClipSegNameSize))) FuzzFail("the date is not the file's");
    if (strnlen(info->libraryPath, sizeof info->libraryPath) >= sizeof info->libraryPath)
      FuzzFail("the library path has no end");
    const std::string library = path.substr(0, path.find('@')).substr(0, VideoSegPathSize - 1);
    if (info->libraryPath != library) FuzzFail("the library path is not the file's up to its at sign");
    if (info->description || info->comment || info->width || info->height || info->depth)
      FuzzFail("a clip segment file gave what it does not hold");

    // Written again beside a library of another directory, and read back.
    VideoSegInfo again = *info;
    std::snprintf(again.libraryPath, sizeof again.libraryPath, "%s/W.library", out.c_str());
    const int written = writeClipFile(&again);
    const std::vector<std::string> made = entries(out);
    if (written == CLIPLIBMGT_OK) {
      char file[2 * VideoSegPathSize + 32];
      if (!clipSegFileName(&again, file, int(sizeof file))) FuzzFail("a file was written under no name");
      if (made.size() != 1 || out + "/" + made[0] != file) FuzzFail("the file written is not in its library's directory");
      VideoSegInfo* back = nullptr;
      if (readClipFile(file, back) != CLIPLIBMGT_OK) FuzzFail("a file written does not read back");
      if (std::strcmp(back->name, info->name) != 0 || back->date != info->date || back->nbFrames != info->nbFrames ||
          (n > 0 && std::memcmp(back->frames, info->frames, size_t(n) * 4) != 0) ||
          std::string(back->libraryPath) != again.libraryPath)
        FuzzFail("a file written reads back otherwise");
      deleteVideoSegInfo(back);
    } else if (!made.empty()) {
      FuzzFail("a refused write left a file");
    }
    deleteVideoSegInfo(info);
    if (info) FuzzFail("a deleted record is still pointed at");
  }

  // The count of the directory reads the file as readClipFile does, when its name says it is
  // one, but passes over one of no bytes; the rest of the clip files (none here) would follow.
  const bool clipFile = name.size() >= 8 && name.compare(name.size() - 8, 8, ".clipseg") == 0;
  const bool library = name.size() >= 8 && (name.compare(name.size() - 8, 8, ".library") == 0 ||
                                            name.compare(name.size() - 8, 8, ".desktop") == 0);
  const int counted = initPartitionFrameRefMap(nullptr, dir.c_str());
  if (clipFile && counted != (bodySize == 0 ? CLIPLIBMGT_OK : result))
    FuzzFail("the count reads the clip file otherwise");
  if (!clipFile && !library && counted != CLIPLIBMGT_OK) FuzzFail("the count failed on a file it does not read");
  if (entries(dir) != std::vector<std::string>{name}) FuzzFail("reading changed the clip directory");
  return 0;
}
