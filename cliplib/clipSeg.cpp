#include "cliplib/clipSeg.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "cliplib/archive.h"
#include "cliplib/clipLibDevice.h"
#include "cliplib/deviceDataVideo.h"
#include "cliplib/slate.h"
#include "model/clip_desktop.h"
#include "platform/bytes/bigendian.h"
#include "base/library_path.h"
#include "zevezazave/frameGeometry.h"
#include "zevezazave/frameRefMapSA.h"
#include "frames/frames.h"

namespace {

// The system error of the last failing call, 0 after a short read or write.
int lastErrno = 0;

// In place of ".clipseg" while the file is written: as long, so that any name that fits
// fits both ways, and none of the extensions the clip-file scans select.
constexpr char ClipSegTemporaryExtension[] = ".partial";
static_assert(sizeof ClipSegTemporaryExtension == sizeof ".clipseg");

bool hasExtension(const char* name, const char* extension) {
  const size_t n = std::strlen(name);
  return n >= 8 && std::memcmp(name + n - 8, extension, 8) == 0;
}
int selectRefFiles(const dirent* e) {
  return hasExtension(e->d_name, ".library") || hasExtension(e->d_name, ".desktop") ||
         hasExtension(e->d_name, ".clipseg");
}
int selectLibraries(const dirent* e) { return hasExtension(e->d_name, ".library"); }

// The selected entries of `directory` as full paths, in name order.
bool scanDirectory(const char* directory, int (*select)(const dirent*), std::vector<std::string>& paths) {
  dirent** names = nullptr;
  const int n = directory ? scandir(directory, &names, select, alphasort) : -1;
  if (n < 0) return false;
  for (int i = 0; i < n; ++i) {
    paths.push_back(std::string(directory) + "/" + names[i]->d_name);
    std::free(names[i]);
  }
  std::free(names);
  return true;
}

// A clip-library file and its table of contents, closed together.
struct OpenLibrary {
  ClipLibDevice* device = nullptr;
  Archive* archive = nullptr;
  ~OpenLibrary() {
    delete archive;
    delete device;
  }
  int open(const char* path, bool report) {
    device = ClipLibDevice::open(path, 0, nullptr, 0);
    if (!device) {
      if (report) std::fprintf(stderr, "Error - Cannot open clip library \"%s\".\n", path);
      return CLIPLIBMGT_OPEN_LIBRARY;
    }
    archive = Archive::open(*device, 0, 0, 0, 0);
    if (!archive || !archive->getTOC()) {
      if (report) std::fprintf(stderr, "Error - Cannot read clip library \"%s\" table of contents.\n", path);
      return CLIPLIBMGT_READ_TOC;
    }
    return CLIPLIBMGT_OK;
  }
  const ArchiveTOC& toc() const { return *archive->getTOC(); }
};

const char* text(const PoString& s) { return s.text() ? s.text() : ""; }

// The frames of `frames` that are picture frames of the partition; the others are reported.
std::vector<int32_t> pictureFrames(const FrameRefMapSA* map, const int32_t* frames, int32_t n, const char* path) {
  const int32_t total = map ? map->getNbFrames() : FramesTotal;
  std::vector<int32_t> good;
  good.reserve(size_t(n > 0 ? n : 0));
  for (int32_t i = 0; frames && i < n; ++i) {
    if (frames[i] >= FramesDataFrames && frames[i] < total) good.push_back(frames[i]);
    // The two black frames are every partition's and hold no count: an entry of one (a black
    // leader, gap or tail) is no fault.
    else if (frames[i] != FrameBlack && frames[i] != FrameBlackSecond)
      std::fprintf(stderr, "initPartitionFrameRefMap : frame %d of \"%s\" is outside the partition, skipped.\n",
                      int(frames[i]), path);
  }
  return good;
}

// A library or clip segment file of no bytes holds no frames (it was created and never
// written, as when its formatting or writing was cut short): the other files are still
// counted. Anything else is read.
bool emptyFile(const std::string& path) {
  struct stat st;
  return lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && st.st_size == 0;
}

int countClipFile(FrameRefMapSA* map, const std::string& path) {
  if (emptyFile(path)) return CLIPLIBMGT_OK;
  VideoSegInfo* info = nullptr;
  const int result = readClipFile(path.c_str(), info);
  if (result != CLIPLIBMGT_OK) return result;
  std::vector<int32_t> frames = pictureFrames(map, info->frames, info->nbFrames, path.c_str());
  if (map && !frames.empty()) map->incRef(frames.data(), int32_t(frames.size()));
  deleteVideoSegInfo(info);
  return CLIPLIBMGT_OK;
}

int countLibrary(FrameRefMapSA* map, const std::string& path, bool desktop) {
  if (emptyFile(path)) return CLIPLIBMGT_OK;
  OpenLibrary library;
  if (const int result = library.open(path.c_str(), true)) return result;
  const ArchiveTOC& toc = library.toc();
  for (int32_t i = 0; i < toc.nbEntries; ++i) {
    const DeviceData* data = toc.entries[i] ? toc.entries[i]->devData : nullptr;
    if (!data) continue;
    std::vector<int32_t> frames = pictureFrames(map, data->getNbTable(), data->getNbFrames(), path.c_str());
    if (!map || frames.empty()) continue;
    if (desktop) map->shield(frames.data(), int32_t(frames.size()));
    else map->incRef(frames.data(), int32_t(frames.size()));
  }
  return CLIPLIBMGT_OK;
}

char* copyText(const char* s) {
  if (!s) return nullptr;
  const size_t n = std::strlen(s) + 1;
  char* c = new (std::nothrow) char[n];
  if (c) std::memcpy(c, s, n);
  return c;
}

bool copyPath(char* out, const char* from, size_t n) {
  if (n >= size_t(VideoSegPathSize)) return false;
  std::memcpy(out, from, n);
  out[n] = 0;
  return true;
}

// Writes all of `data` or remembers why not.
bool writeAll(int fd, const uint8_t* data, size_t size) {
  const ssize_t n = write(fd, data, size);
  if (n == ssize_t(size)) return true;
  lastErrno = n < 0 ? errno : 0;
  return false;
}
bool readAll(int fd, uint8_t* data, size_t size) {
  const ssize_t n = read(fd, data, size);
  if (n == ssize_t(size)) return true;
  lastErrno = n < 0 ? errno : 0;
  return false;
}

}  // namespace

int initPartitionFrameRefMap(FrameRefMapSA* map, const char* directory) {
  std::vector<std::string> paths;
  if (!scanDirectory(directory, selectRefFiles, paths)) return CLIPLIBMGT_SCAN;
  for (const std::string& path : paths) {
    const char* name = path.c_str();
    const int result = hasExtension(name, ".clipseg") ? countClipFile(map, path)
                                                       : countLibrary(map, path, hasExtension(name, ".desktop"));
    if (result != CLIPLIBMGT_OK) return result;
  }
  return CLIPLIBMGT_OK;
}

int listPartitionVideoSeg(const char* directory) {
  std::vector<std::string> paths;
  if (!scanDirectory(directory, selectLibraries, paths)) return CLIPLIBMGT_SCAN;
  for (const std::string& path : paths) {
    std::printf("\nLIBRARY %s\n\n", path.c_str());
    OpenLibrary library;
    if (const int result = library.open(path.c_str(), false)) return result;
    const ArchiveTOC& toc = library.toc();
    for (int32_t i = 0; i < toc.nbEntries; ++i) {
      const ArchiveSeg* seg = toc.entries[i];
      if (!seg || seg->whatIs() != ClassIdVideoArchiveSeg) continue;
      char date[Slate::DateSize];
      Slate::getDate(seg->creationDate, date);
      std::printf("%-20s   %17s   %s\n", *text(seg->name) ? text(seg->name) : "<untitled>", date,
                  text(seg->description));
    }
  }
  std::fflush(stdout);
  return CLIPLIBMGT_OK;
}

int chopSegPath(const char* clipPath, char* libraryPath, char* clipName, char* date) {
  libraryPath[0] = clipName[0] = date[0] = 0;
  const char* first = clipPath ? std::strchr(clipPath, '@') : nullptr;
  if (!first) return CLIPLIBMGT_SEG_PATH;
  const char* rest = first + 1;
  const char* last = std::strrchr(rest, '@');
  const char* nameEnd = last ? last : rest + std::strlen(rest);
  if (!copyPath(libraryPath, clipPath, size_t(first - clipPath)) || !copyPath(clipName, rest, size_t(nameEnd - rest)) ||
      !copyPath(date, last ? last + 1 : nameEnd, last ? std::strlen(last + 1) : 0)) {
    libraryPath[0] = clipName[0] = date[0] = 0;
    return CLIPLIBMGT_SEG_PATH;
  }
  return CLIPLIBMGT_OK;
}

int getVideoSegInfo(const char* clipPath, VideoSegInfo*& info) {
  info = nullptr;
  char libraryPath[VideoSegPathSize], clipName[VideoSegPathSize], date[VideoSegPathSize];
  if (chopSegPath(clipPath, libraryPath, clipName, date) != CLIPLIBMGT_OK) return CLIPLIBMGT_SEG_PATH;
  OpenLibrary library;
  if (const int result = library.open(libraryPath, false)) return result;
  const ArchiveTOC& toc = library.toc();
  const ArchiveSeg* found = nullptr;
  for (int32_t i = 0; i < toc.nbEntries; ++i) {
    const ArchiveSeg* seg = toc.entries[i];
    if (!seg || seg->whatIs() != ClassIdVideoArchiveSeg || std::strcmp(text(seg->name), clipName) != 0) continue;
    if (!date[0]) {
      if (!found || seg->creationDate > found->creationDate) found = seg;
    } else {
      char segDate[Slate::DateSize];
      Slate::getDate(seg->creationDate, segDate);
      if (std::strcmp(segDate, date) == 0) {
        found = seg;
        break;
      }
    }
  }
  if (!found) return CLIPLIBMGT_SEG_NOT_FOUND;

  const DeviceData* data = found->devData;
  const int32_t n = data && data->getNbTable() && data->getNbFrames() > 0 ? data->getNbFrames() : 0;
  auto* record = new (std::nothrow) VideoSegInfo{};
  int32_t* frames = new (std::nothrow) int32_t[size_t(n > 0 ? n : 1)];
  char* description = copyText(found->description.text());
  char* comment = copyText(found->comment.text());
  if (!record || !frames || (found->description.text() && !description) || (found->comment.text() && !comment)) {
    delete record;
    delete[] frames;
    delete[] description;
    delete[] comment;
    return CLIPLIBMGT_MEMORY;
  }
  if (n > 0) std::memcpy(frames, data->getNbTable(), size_t(n) * sizeof(int32_t));
  std::snprintf(record->libraryPath, sizeof record->libraryPath, "%s", libraryPath);
  std::snprintf(record->name, sizeof record->name, "%s", text(found->name));
  record->description = description;
  record->comment = comment;
  record->date = found->creationDate;
  long width = 0, height = 0, depth = 0;
  library.archive->getFrameSize(width, height, depth);
  record->width = int32_t(width);
  record->height = int32_t(height);
  record->depth = int32_t(depth);
  record->nbFrames = n;
  record->frames = frames;
  info = record;
  return CLIPLIBMGT_OK;
}

void deleteVideoSegInfo(VideoSegInfo*& info) {
  if (!info) return;
  delete[] info->description;
  delete[] info->comment;
  delete[] info->frames;
  delete info;
  info = nullptr;
}

bool clipSegFileName(const VideoSegInfo* info, char* out, int size) {
  // A clip name may hold "/", which would steer the file out of the library's directory: the
  // file name has "_" in its place. The readers take the name from the header.
  char name[ClipSegNameSize];
  const size_t length = strnlen(info->name, sizeof name - 1);
  for (size_t i = 0; i < length; ++i) name[i] = info->name[i] == '/' ? '_' : info->name[i];
  name[length] = 0;
  const int n = std::snprintf(out, size_t(size), "%s@%s@%d.clipseg", info->libraryPath, name, int(info->date));
  return n >= 0 && n < size;
}

int writeClipFile(const VideoSegInfo* info) {
  char path[2 * VideoSegPathSize + 32];
  if (!info || !clipSegFileName(info, path, int(sizeof path)) || info->nbFrames < 0 ||
      (info->nbFrames > 0 && !info->frames)) {
    lastErrno = EINVAL;
    return CLIPLIBMGT_CREATE_FILE;
  }
  // Written whole under a name the clip-file scans do not select, then given its own name:
  // a write cut short (a kill, a full disk) never leaves a torn file that stops the count.
  char temporary[sizeof path];
  const size_t stem = std::strlen(path) - 8;  // the name ends in ".clipseg"
  std::memcpy(temporary, path, stem);
  std::memcpy(temporary + stem, ClipSegTemporaryExtension, sizeof ClipSegTemporaryExtension);
  const int fd = LibraryCreate(temporary, false, 0600, true);
  if (fd < 0) {
    lastErrno = errno;
    return CLIPLIBMGT_CREATE_FILE;
  }
  uint8_t header[ClipSegHeaderSize] = {};
  be::put32(header, ClipSegMagic);
  std::memcpy(header + 4, info->name, strnlen(info->name, ClipSegNameSize - 1));
  be::put32(header + 4 + ClipSegNameSize, uint32_t(info->date));
  be::put32(header + 8 + ClipSegNameSize, uint32_t(info->nbFrames));
  std::vector<uint8_t> table(size_t(info->nbFrames) * 4);
  for (int32_t i = 0; i < info->nbFrames; ++i) be::put32(table.data() + 4 * i, uint32_t(info->frames[i]));
  int result = CLIPLIBMGT_OK;
  if (!writeAll(fd, header, sizeof header)) result = CLIPLIBMGT_WRITE_HEADER;
  else if (!table.empty() && !writeAll(fd, table.data(), table.size())) result = CLIPLIBMGT_WRITE_TABLE;
  if (result != CLIPLIBMGT_OK) {
    close(fd);
    unlink(temporary);
    return result;
  }
  if (close(fd) != 0) {
    lastErrno = errno;
    unlink(temporary);
    return CLIPLIBMGT_CLOSE_FILE;
  }
  // link, unlike rename, never replaces: an existing name, a symbolic link too, fails with
  // EEXIST as the exclusive create did.
  if (link(temporary, path) != 0) {
    lastErrno = errno;
    unlink(temporary);
    return CLIPLIBMGT_CREATE_FILE;
  }
  unlink(temporary);
  return CLIPLIBMGT_OK;
}

int readClipFile(const char* fileName, VideoSegInfo*& info) {
  info = nullptr;
  // The record's library path is the file name up to its first at sign: one that does not
  // fit the record is refused, as the clip path split refuses it, rather than cut to another.
  const char* at = fileName ? std::strchr(fileName, '@') : nullptr;
  if (fileName && (at ? size_t(at - fileName) : std::strlen(fileName)) >= size_t(VideoSegPathSize))
    return CLIPLIBMGT_SEG_PATH;
  // Only a regular file of the directory itself: a symbolic link would lead the reader out
  // of the clip directory, and a named pipe would hold it forever.
  const int fd = fileName ? open(fileName, O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK) : -1;
  if (fd < 0) {
    lastErrno = fileName ? errno : EINVAL;
    return CLIPLIBMGT_OPEN_FILE;
  }
  struct stat st;
  const bool stated = fstat(fd, &st) == 0;
  if (!stated || !S_ISREG(st.st_mode)) {
    lastErrno = stated ? EINVAL : errno;
    close(fd);
    return CLIPLIBMGT_OPEN_FILE;
  }
  uint8_t header[ClipSegHeaderSize];
  if (!readAll(fd, header, sizeof header)) {
    close(fd);
    return CLIPLIBMGT_READ_HEADER;
  }
  if (be::get32(header) != ClipSegMagic) {
    close(fd);
    return CLIPLIBMGT_MAGIC;
  }
  const int32_t n = int32_t(be::get32(header + 8 + ClipSegNameSize));
  // The count is taken only when the file holds exactly its table.
  if (n < 0 || st.st_size != off_t(ClipSegHeaderSize) + off_t(n) * 4) {
    lastErrno = 0;
    close(fd);
    return CLIPLIBMGT_READ_TABLE;
  }
  std::vector<uint8_t> table;
  int32_t* frames = nullptr;
  try {
    table.resize(size_t(n) * 4);
  } catch (const std::bad_alloc&) {
    close(fd);
    return CLIPLIBMGT_MEMORY;
  }
  frames = new (std::nothrow) int32_t[size_t(n > 0 ? n : 1)];
  if (!frames) {
    close(fd);
    return CLIPLIBMGT_MEMORY;
  }
  if (n > 0 && !readAll(fd, table.data(), table.size())) {
    close(fd);
    delete[] frames;
    return CLIPLIBMGT_READ_TABLE;
  }
  if (close(fd) != 0) {
    lastErrno = errno;
    delete[] frames;
    return CLIPLIBMGT_CLOSE_FILE;
  }
  auto* record = new (std::nothrow) VideoSegInfo{};
  if (!record) {
    delete[] frames;
    return CLIPLIBMGT_MEMORY;
  }
  for (int32_t i = 0; i < n; ++i) frames[i] = int32_t(be::get32(table.data() + 4 * i));
  std::snprintf(record->libraryPath, sizeof record->libraryPath, "%.*s",
                int(at ? at - fileName : int(std::strlen(fileName))), fileName);
  // A name field without its NUL is cut at its last byte.
  std::memcpy(record->name, header + 4, ClipSegNameSize - 1);
  record->name[ClipSegNameSize - 1] = 0;
  record->date = int32_t(be::get32(header + 4 + ClipSegNameSize));
  record->nbFrames = n;
  record->frames = frames;
  info = record;
  return CLIPLIBMGT_OK;
}

const char* getClipLibMgtError(int code) {
  static const char* const texts[] = {
      "Function successful.",
      "Cannot scan the partition directory.",
      "Cannot open the clip library.",
      "Cannot read the clip library table of contents.",
      "Invalid video segment path name.",
      "Cannot find the video segment in the clip library.",
      "Cannot allocate memory.",
      "Cannot create the clip file: %s.",
      "Cannot open the clip file: %s.",
      "Cannot close the clip file: %s.",
      "Invalid clip file magic number.",
      "Cannot read the clip file header: %s.",
      "Cannot read the clip file frame number table: %s.",
      "Cannot write the clip file header: %s.",
      "Cannot write the clip file frame number table: %s.",
  };
  static char message[256];
  if (code < 0 || code >= int(sizeof texts / sizeof texts[0])) return "Unknown error number.";
  std::snprintf(message, sizeof message, texts[code], std::strerror(lastErrno));
  return message;
}
