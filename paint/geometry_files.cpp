#include "paint/geometry_files.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <map>
#include <string>

#include "base/error.h"
#include "base/tools.h"
#include "base/library_path.h"
#include "base/message.h"
#include "channels/channel.h"
#include "channels/channel_io.h"
#include "dve/dve.h"
#include "paint/correct.h"
#include "paint/entry.h"
#include "paint/flows.h"
#include "paint/library_files.h"
#include "paint/paint.h"
#include "paint/paste.h"
#include "paint/paste_image.h"
#include "paint/stroke.h"
#include "paint/stroke_channels.h"
#include "paint/stroke_continuity.h"
#include "paint/stroke_list.h"
#include "paint/stroke_shapes.h"
#include "paint/stroke_text.h"
#include "paint/stroke_transform.h"
#include "paint/stroke_undo.h"
#include "shell/library.h"
#include "shell/status.h"
#include "zevezazave/frameGeometry.h"

namespace {

constexpr int PaintMessagePasteRead = 125, PaintMessagePasteWrite = 134;
constexpr int PaintErrorNameNotReadable = 406;

enum class Header { Ok, BadMagic, BadVersion };

Header readHeader(FILE* file, int32_t* magic, float* version) {
  int m = 0;
  float v = 0;
  const bool gotMagic = std::fscanf(file, "%d", &m) == 1;
  if (magic) *magic = m;
  if (!gotMagic || m != PaintGeometryMagic) return Header::BadMagic;
  const bool gotVersion = std::fscanf(file, "%f", &v) == 1;
  if (version) *version = v;
  // In the float the version is read into, so that 4.0001 passes and 4.001 does not; a version
  // that is no number ("nan" reads as one) is no version this reader knows either.
  if (!gotVersion || !(v - 0.0001f <= float(PaintGeometryVersion))) return Header::BadVersion;
  for (int c = std::fgetc(file); c != EOF && c != '\n'; c = std::fgetc(file)) {
  }
  return Header::Ok;
}

// Writes the header, then what `body` writes; a write error is reported with the path.
void writeFile(FILE* file, const char* path, int32_t (*body)(FILE*, PaintStroke*), PaintStroke* list) {
  std::fprintf(file, "%d %g\n", PaintGeometryMagic, PaintGeometryVersion);
  const bool ok = body(file, list) != 0 && std::ferror(file) == 0;
  if (std::fclose(file) != 0 || !ok) ErrorUnix("%s", path);
}

// The bare file name LibraryMakePath left, copied back into the chosen name (never longer).
void keepBareName(char* name, std::string& bare) {
  bare = Library_File;
  if (bare.size() <= std::strlen(name)) std::memmove(name, bare.c_str(), bare.size() + 1);
}

// While a save or load runs, the geometry and cut-paste strokes are one list in paintStrokes;
// every way out puts them back as two lists.
struct Merged {
  Merged() {
    p_mergeStrokes(&paintStrokes, paintGeometryStrokes, paintCutPasteStrokes);
    paintGeometryStrokes = paintCutPasteStrokes = nullptr;
  }
  ~Merged() {
    PaintStroke* list = paintStrokes;
    paintStrokes = nullptr;
    p_splitStrokes(list, &paintGeometryStrokes, &paintCutPasteStrokes);
  }
  Merged(const Merged&) = delete;
  Merged& operator=(const Merged&) = delete;
};

// A load replaces the strokes and pastes as a whole only once it has read everything: until
// then the work in memory is kept aside, and a failure puts it back.
class Replaced {
 public:
  Replaced() : strokes_(paintStrokes), pastes_(paintPasteList), current_(paintCurrentPaste) {
    paintStrokes = nullptr;
    paintPasteList = nullptr;
    paintCurrentPaste = nullptr;
  }
  ~Replaced() {
    if (committed_) return;
    p_disposeAllStrokes(&paintStrokes, 0);
    p_deleteAllPaste();
    paintStrokes = strokes_;
    paintPasteList = pastes_;
    paintCurrentPaste = current_;
  }
  // The old work goes, with the geometry undo.
  void commit() {
    PaintPaste* const read = paintPasteList;
    PaintPaste* const current = paintCurrentPaste;
    paintPasteList = pastes_;
    p_deleteAllPaste();
    paintPasteList = read;
    paintCurrentPaste = current;
    p_disposeAllStrokes(&strokes_, 0);
    p_clearUndoBuffer();
    committed_ = true;
  }
  Replaced(const Replaced&) = delete;
  Replaced& operator=(const Replaced&) = delete;

 private:
  PaintStroke* strokes_;
  PaintPaste* pastes_;
  PaintPaste* current_;
  bool committed_ = false;
};

// The path of a paste picture in the cut-out library, with its directory and file parts; 0
// (after a message) when the name read from a file is no bare file name.
bool plainCompanion(const std::string& file) {
  if (p_plainLibraryName(file.c_str(), LibraryPathSize)) return true;
  MessageDisplay(0, ("PAINT : " + file + " is no cut-out name, its paste is not taken").c_str());
  return false;
}

bool companionPath(const std::string& file, std::string& dir, std::string& leaf, char* path) {
  if (!plainCompanion(file)) return false;
  LibraryMakePath(CutoutDirectory, CutoutExtension, file.c_str(), path);
  const char* slash = std::strrchr(path, '/');
  dir = slash ? std::string(path, size_t(slash - path) + (slash == path ? 1 : 0)) : ".";
  leaf = slash ? slash + 1 : path;
  return true;
}

int openDirectory(const std::string& dir) {
  const int fd = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) ErrorUnix("%s", dir.c_str());
  return fd;
}

// Writes one paste picture with its proxy, inside the cut-out directory.
void writeCompanion(PaintPaste* paste, const std::string& file) {
  char path[LibraryPathSize];
  std::string dir, leaf;
  if (!companionPath(file, dir, leaf, path)) return;
  MessageDisplay(PaintMessagePasteWrite, path);
  // The picture closes a descriptor of its own; the replacement puts the file in place.
  LibraryReplacement picture(path);
  const int fd = picture.duplicate();
  if (fd < 0) ErrorUnix("%s", path);
  p_writePasteImageTo(paste, fd, path);
  if (!picture.commit()) ErrorUnix("%s", path);
  p_makePasteProxy(paste, path);
  LibrarySetPermissions(path);
}

// Reads one paste picture from inside the cut-out directory.
void readCompanion(const char* name, const std::string& file, PaintPaste* sequence, int32_t n) {
  char path[LibraryPathSize];
  std::string dir, leaf;
  if (!companionPath(file, dir, leaf, path)) return;
  MessageDisplay(PaintMessagePasteRead, path);
  const int dirFd = openDirectory(dir);
  const int fd = openat(dirFd, leaf.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  const int e = errno;
  close(dirFd);
  if (fd < 0) {
    errno = e;
    ErrorUnix("%s", path);
  }
  struct Closer {
    int fd;
    ~Closer() { close(fd); }
  } closer{fd};
  p_readPasteImageFrom(name, fd, path, sequence, n);
}

// The file name of a paste picture: the paste's name as the stroke text writes it, after the
// geometry's prefix.
std::string prefixed(const PaintStroke* s, const std::string& name) {
  const std::string word = p_oneWordName(name.c_str());
  return s->paste_prefix_name && *s->paste_prefix_name ? std::string(s->paste_prefix_name) + "." + word : word;
}

bool pasteUsedBefore(PaintStroke* list, PaintStroke* stroke) {
  for (PaintStroke* s = list; s != stroke; s = s->next)
    if (s->paste_name && std::strcmp(s->paste_name, stroke->paste_name) == 0) return true;
  return false;
}

// Calls picture(stroke, picture, name) for each paste picture the strokes of the list save: a
// paste's own, or each frame's of a sequence, once a paste.
template <class Picture>
void eachPastePicture(PaintStroke* list, Picture picture) {
  for (PaintStroke* s = list; s; s = s->next) {
    if (!s->paste_name || !*s->paste_name || pasteUsedBefore(list, s)) continue;
    PaintPaste* paste = p_getPasteByName(s->paste_name);
    if (!paste) continue;
    if (paste->kind != PaintPasteSequence) {
      picture(s, paste, s->paste_name);
      continue;
    }
    if (paste->start_frame > paste->end_frame) continue;
    // Members are held from the first frame on: frame n is the member n - start_frame.
    for (int32_t n = paste->start_frame; n <= paste->end_frame; ++n) {
      PaintPaste* frame = p_getPasteBySequenceName(s->paste_name, n - paste->start_frame);
      if (frame && frame->name) picture(s, frame, frame->name);
    }
  }
}

void writePastes(PaintStroke* list) {
  eachPastePicture(list, [](PaintStroke* s, PaintPaste* picture, const char* name) {
    writeCompanion(picture, prefixed(s, name));
  });
}

// The name of a paste whose picture would go to the file of another one of the geometry, or
// null: names that differ only where the one-word form puts '_' (or a sequence's frame and a
// paste named like it) give one file, and the later picture would replace the earlier.
const char* pasteSharingAPictureFile() {
  std::map<std::string, const PaintPaste*> files;
  const char* shared = nullptr;
  for (PaintStroke* list : {paintGeometryStrokes, paintCutPasteStrokes})
    eachPastePicture(list, [&](PaintStroke* s, PaintPaste* picture, const char* name) {
      const std::string file = p_oneWordName(name);
      // A name the cut-out library refuses is written nowhere.
      if (shared || !p_plainLibraryName(file.c_str(), LibraryPathSize)) return;
      const auto [at, added] = files.emplace(file, picture);
      if (!added && at->second != picture) shared = s->paste_name;
    });
  return shared;
}

void readPastes(PaintStroke* list) {
  for (PaintStroke* s = list; s; s = s->next) {
    if (!s->paste_name || !*s->paste_name || p_getPasteByName(s->paste_name)) continue;
    const int32_t first = s->paste_sequence_start, last = s->paste_sequence_end;
    if (s->paste_sequence != 1 || first > last) {
      readCompanion(s->paste_name, prefixed(s, s->paste_name), nullptr, 0);
      continue;
    }
    if (!plainCompanion(prefixed(s, s->paste_name))) continue;
    PaintPaste* sequence = p_addPaste(0.0f, 0.0f, 0, 0, 4, PaintPasteSequence, s->paste_name);
    if (!sequence) continue;
    for (int32_t n = first; n <= last; ++n)
      readCompanion(s->paste_name, prefixed(s, s->paste_name) + "." + std::to_string(n), sequence, n);
    p_setPasteSequenceStartEnd(sequence, int16_t(first), int16_t(last));
  }
}

}  // namespace

int32_t chkPaintGeomMagic(FILE* file, const char* path, int32_t closeOnError, int32_t* magic, float* version) {
  const Header h = readHeader(file, magic, version);
  if (h == Header::Ok) return 1;
  if (closeOnError) std::fclose(file);
  Error(h == Header::BadMagic ? PaintErrorGeometryMagic : PaintErrorGeometryVersion, path);
}

void PaintConvertFilterColour(PaintStroke* list) {
  for (PaintStroke* s = list; s; s = s->next) {
    ChannelStruct* colour = s->chBrushColor;
    if (!s->filter_on || !colour) continue;
    float frame = 0, next = 0;
    while (ChNextKey(colour, frame, &next)) {
      ChKeyStruct* key = ChGetKeyFromFrame(colour, next);
      if (!key) break;
      key->value = 100.0f - key->value;
      if (!key->leftAutomaticSlope) key->leftSlope = -key->leftSlope;
      if (!key->rightAutomaticSlope) key->rightSlope = -key->rightSlope;
      frame = next;
    }
    colour->dirty = 1;
  }
}

void PaintSaveGeometry(char* name) {
  char path[LibraryPathSize];
  LibraryMakePath(GeometryDirectory, GeometryExtension, name, path);
  std::string bare;
  keepBareName(name, bare);
  // Two pastes that would share one picture file: nothing is written, no picture is lost.
  if (const char* shared = pasteSharingAPictureFile()) Error(PaintErrorNameNotReadable, path, "paste", shared);
  // A filter or font name the stroke text would not read back as written: nothing is written.
  const char* word = nullptr;
  for (PaintStroke* list : {paintGeometryStrokes, paintCutPasteStrokes})
    if (const char* refused = p_strokeNameNotReadable(list, &word))
      Error(PaintErrorNameNotReadable, path, word, refused);
  if (!LibraryCheckOverwrite(path)) return;
  MessageDisplay(PaintMessageGeometrySave, path);
  // The geometry and its channels replace their files together: the geometry loads with
  // the animation saved with it, never with another save's.
  LibraryReplacementSet together;
  FILE* file = LibraryCreateStream(path);
  Merged merged;
  // The prefix is one token of the stroke text, so a blank in the geometry's name becomes '_'.
  p_setPastePrefixName(paintStrokes, p_oneWordName(bare.c_str()).c_str());
  writeFile(file, path, p_writeStrokes, paintStrokes);
  char channels[LibraryPathSize];
  LibraryMakePath(GeometryDirectory, DveExtension, bare.c_str(), channels);
  MessageDisplay(PaintMessageChannelsSave, channels);
  if (ChannelStruct* group = p_makeAnimHier(paintStrokes, 1)) {
    // Without its channels the geometry loads without its animation: no save.
    const bool saved = ChSaveAscii(channels, group) != 0;
    p_freeAnimHier(&group);
    if (!saved) ErrorUnix("%s", channels);
  }
  if (!together.commit()) ErrorUnix("%s", together.failed().c_str());
  LibrarySetPermissions(path);
  if (CheckFileExists(channels)) LibrarySetPermissions(channels);
  writePastes(paintStrokes);
}

void PaintLoadGeometry(char* name) {
  char path[LibraryPathSize];
  LibraryMakePath(GeometryDirectory, GeometryExtension, name, path);
  std::string bare;
  keepBareName(name, bare);
  MessageDisplay(PaintMessageGeometryLoad, path);
  FILE* file = FileOpenRegular(path);
  if (!file) ErrorUnix("%s", path);
  int32_t magic = 0;
  float version = 0;
  chkPaintGeomMagic(file, path, 1, &magic, &version);
  Merged merged;
  Replaced replaced;
  PaintStrokeTextHeader header;
  p_getStrokeTextHeader(&header);
  // Text the reader cannot take leaves the work in memory as it was.
  const int32_t read = p_readStrokes(file, &paintStrokes, &header);
  std::fclose(file);
  if (!read) Error(PaintErrorGeometryMagic, path);
  p_selectNoneStroke(paintStrokes);
  char channels[LibraryPathSize];
  LibraryMakePath(GeometryDirectory, DveExtension, bare.c_str(), channels);
  MessageDisplay(PaintMessageChannelsLoad, channels);
  if (ChannelStruct* group = p_makeAnimHier(paintStrokes, 1)) {
    p_selectStrokeChannel(paintStrokes, 1, version);
    ChReadAsciiSelected(channels, group);
    if (double(version) < PaintGeometryVersion) PaintConvertFilterColour(paintStrokes);
    p_selectStrokeChannel(paintStrokes, 0, version);
    p_freeAnimHier(&group);
  }
  p_setStrokeDefaultTransformPosition(paintStrokes);
  readPastes(paintStrokes);
  if (SystemScaleSetups == 1) p_scaleStrokePoints(paintStrokes, FrameWidth, FrameHeight);
  p_cleanPasteList(paintStrokes);
  p_evalShape(paintStrokes, float(PaintFrameNumeric.Value));
  p_findAllStrokeBBox(paintStrokes);
  replaced.commit();
  p_setStrokeTextHeader(&header);
  currentPaintStroke = nullptr;
  p_keyBuffers(1);
  p_correctBuffers(1, 0, 0);
}

void PaintSaveAutoPaint(char* name) {
  char path[LibraryPathSize];
  LibraryMakePath(AutoPaintDirectory, AutoPaintExtension, name, path);
  const char* word = nullptr;
  if (const char* refused = p_strokeNameNotReadable(autoPaintStrokes, &word))
    Error(PaintErrorNameNotReadable, path, word, refused);
  MessageDisplay(PaintMessageAutoPaintSave, path);
  if (!LibraryCheckOverwrite(path)) return;
  writeFile(LibraryCreateStream(path), path, p_writeStrokes, autoPaintStrokes);
  LibrarySetPermissions(path);
}

void PaintLoadAutoPaint(char* name) {
  char path[LibraryPathSize];
  LibraryMakePath(AutoPaintDirectory, AutoPaintExtension, name, path);
  MessageDisplay(PaintMessageAutoPaintLoad, path);
  FILE* file = FileOpenRegular(path);
  if (!file) ErrorUnix("%s", path);
  const Header h = readHeader(file, nullptr, nullptr);
  if (h != Header::Ok) {
    std::fclose(file);
    Error(h == Header::BadMagic ? PaintErrorAutoPaintMagic : PaintErrorAutoPaintVersion, path);
  }
  // Read aside: text the reader cannot take leaves the strokes in memory as they were.
  PaintStroke* strokes = nullptr;
  const int32_t read = p_readStrokes(file, &strokes, nullptr);
  std::fclose(file);
  if (!read) {
    p_disposeAllStrokes(&strokes, 0);
    Error(PaintErrorAutoPaintMagic, path);
  }
  p_disposeAllStrokes(&autoPaintStrokes, 0);
  autoPaintStrokes = strokes;
  if (SystemScaleSetups == 1) p_scaleStrokePoints(autoPaintStrokes, FrameWidth, FrameHeight);
  autoPaintCurrentStroke = nullptr;
}
