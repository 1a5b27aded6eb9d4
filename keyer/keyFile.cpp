// Key setup files: the token text of a keyer instance (version 1.1) beside two companions,
// the front correction (P + ".Front." + the correction extension) and the garbage-mask lasso
// (P + ".Mask"); the reader's 43 keywords, the rescale of a setup made at another frame size,
// and the file library's load, save and remove rows.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>

#include "base/error.h"
#include "base/library_path.h"
#include "base/message.h"
#include "channels/chEdit.h"
#include "channels/chIO.h"
#include "channels/channel.h"
#include "channels/channel_io.h"
#include "colour/colour.h"
#include "keyer/keyModule.h"
#include "keyer/keyPipeline.h"
#include "shell/library.h"
#include "zevezazave/frameGeometry.h"

char KeyFileName[LibraryPathSize] = "Untitled";
LibraryDescriptor KeyLibraryLoad = {{KeyFileName, LibraryPathSize, 0, KeyLoad}, KeyDirectory, KeyExtension};
LibraryDescriptor KeyLibrarySave = {{KeyFileName, LibraryPathSize, 0, KeySave}, KeyDirectory, KeyExtension};
LibraryDescriptor KeyLibraryRemove = {{KeyFileName, LibraryPathSize, 0, KeyRemove}, KeyDirectory, KeyExtension};
long (*KeyClock)() = [] { return long(std::time(nullptr)); };

const char* const KeyFileKeywords[] = {
    "KeyRange",    "KeyInFilter", "FrontSlip",   "BackSlip",    "KeyInSlip",   "Punch",       "CropOn",
    "CropX1",      "CropY1",      "CropX2",      "CropY2",      "DisplayMode", "CompColor",   "Frames",
    "RGBKeySet",   "RGBRFlag",    "RGBGFlag",    "RGBBFlag",    "YUVKeySet",   "YUVYFlag",    "YUVUFlag",
    "YUVVFlag",    "HLSKeySet",   "HLSHFlag",    "HLSLFlag",    "HLSSFlag",    "CHANChannel", "CHANMore",
    "ShrinkOn",    "ErodeOn",     "InvertOn",    "Animation",   "CCFrontOn",   "CurvesOn",    "CurvesSupp",
    "End",         "MaskOn",      "MaskMode",    "FrameWidth",  "FrameHeight", "MatteCurves", "MatteFilter",
    "MaskFilter",  nullptr};

std::string KeyFrontCompanion(const char* path) {
  std::string p = std::string(path) + ".Front." + ColourExtension;
  return p.size() < size_t(KeyPathSize) ? p : std::string();
}
std::string KeyMaskCompanion(const char* path) {
  std::string p = std::string(path) + ".Mask";
  return p.size() < size_t(KeyPathSize) ? p : std::string();
}

namespace {
constexpr int MessageLoading = 183, MessageSaving = 184;
// Names its module and the file that opened but holds no setup.
constexpr int ErrorSetupNotReadable = 502;

// A setup path and its companions fit their buffers; otherwise errno says why not.
bool fits(const char* path) {
  if (path && std::strlen(path) < size_t(KeyPathSize) && !KeyFrontCompanion(path).empty() &&
      !KeyMaskCompanion(path).empty())
    return true;
  errno = ENAMETOOLONG;
  return false;
}

// Writes a text file made without following a link, its owner and mode set on the open
// descriptor; 1 when every byte reached the file. A body that could not all be written
// (`write` false) leaves the old file in place.
template <class Write>
int32_t writeText(const char* path, Write write) {
  FILE* f = LibraryCreateFile(path);
  if (!f) return 0;
  if (!write(f)) {
    LibraryAbandonRefused(f);
    return 0;
  }
  return LibraryCloseFile(f) ? 1 : 0;
}

void putSpace(FILE* f, const char* name, const KeySpaceState& s, const char* const flags[3]) {
  ChPutBooleanToken(f, (std::string(name) + "KeySet").c_str(), s.keySet);
  ChPutBooleanToken(f, flags[0], s.flag1);
  ChPutBooleanToken(f, flags[1], s.flag2);
  ChPutBooleanToken(f, flags[2], s.flag3);
}

// False when a channel could not be written: the channel writer leaves an empty block for a
// channel holding a number no reader takes, and the rest of the body is still written.
bool writeBody(FILE* f, KeyStruct* k) {
  bool written = true;
  ChSetIndentOffset(0);
  ChPutIntToken(f, "KeyRange", k->keyRange);
  ChPutBooleanToken(f, "KeyInFilter", k->keyInFilter);
  ChPutBooleanToken(f, "MatteFilter", k->matteFilter);
  ChPutBooleanToken(f, "MaskFilter", k->maskFilter);
  ChPutIntToken(f, "FrontSlip", k->frontSlip);
  ChPutIntToken(f, "BackSlip", k->backSlip);
  ChPutIntToken(f, "KeyInSlip", k->keyInSlip);
  ChPutIntToken(f, "Punch", k->punch);
  ChPutBooleanToken(f, "CropOn", k->cropOn);
  ChPutIntToken(f, "CropX1", k->cropX1);
  ChPutIntToken(f, "CropY1", k->cropY1);
  ChPutIntToken(f, "CropX2", k->cropX2);
  ChPutIntToken(f, "CropY2", k->cropY2);
  ChPutIntToken(f, "DisplayMode", k->displayMode);
  const uint32_t c = k->compColour;
  ChIOIndent(f);
  std::fprintf(f, "%s %d %d %d %d\n", "CompColor", int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF),
               int(c >> 24));
  static const char* const rgb[3] = {"RGBRFlag", "RGBGFlag", "RGBBFlag"};
  static const char* const yuv[3] = {"YUVYFlag", "YUVUFlag", "YUVVFlag"};
  static const char* const hls[3] = {"HLSHFlag", "HLSLFlag", "HLSSFlag"};
  putSpace(f, "RGB", k->rgb, rgb);
  putSpace(f, "YUV", k->yuv, yuv);
  putSpace(f, "HLS", k->hls, hls);
  ChPutIntToken(f, "CHANChannel", k->chanChannel);
  ChPutBooleanToken(f, "CHANMore", k->chanMore);
  ChPutBooleanToken(f, "ShrinkOn", k->shrinkOn);
  ChPutBooleanToken(f, "ErodeOn", k->erodeOn);
  ChPutBooleanToken(f, "InvertOn", k->invertOn);
  ChPutBooleanToken(f, "CCFrontOn", k->correctFront);
  ChPutBooleanToken(f, "CurvesOn", k->curvesOn);
  written = ChSaveGroupAscii(f, k->suppressCurves.group) != 0 && written;
  ChPutIntToken(f, "CurvesSupp", k->curvesSupp);
  ChPutBooleanToken(f, "MaskOn", k->maskOn);
  ChPutIntToken(f, "MaskMode", k->maskMode);
  ChPutIntToken(f, "FrameWidth", FrameWidth);
  ChPutIntToken(f, "FrameHeight", FrameHeight);
  ChPutString(f, "Animation");
  written = ChSaveGroupAscii(f, k->channels.root) != 0 && written;
  ChPutString(f, "MatteCurves");
  written = ChSaveGroupAscii(f, k->matteCurves.group) != 0 && written;
  ChSetIndentOffset(0);
  ChSetIndentLevel(0);
  ChPutString(f, "End");
  return written;
}

// The instance being read and the frame size its file was saved at.
KeyStruct* Reading = nullptr;
int32_t SavedWidth = 0, SavedHeight = 0;

// An integer that must lie in lo..hi: a setup with anything else is no setup of ours.
int ranged(FILE* f, int32_t* field, int32_t lo, int32_t hi) {
  int32_t v = 0;
  if (!ChGetInt(f, &v) || v < lo || v > hi) return -1;
  *field = v;
  return 0;
}
int integer(FILE* f, int32_t* field) { return ChGetInt(f, field) ? 0 : -1; }
int boolean(FILE* f, int32_t* field) { return ChGetBoolean(f, field) ? 0 : -1; }
int group(FILE* f, ChannelStruct* g) { return ChReadGroupAscii(f, g) ? 0 : -1; }

int readKeyword(FILE* f, int index) {
  KeyStruct* k = Reading;
  switch (index) {
    case 0: return ranged(f, &k->keyRange, 0, 3);
    case 1: return boolean(f, &k->keyInFilter);
    case 2: return integer(f, &k->frontSlip);
    case 3: return integer(f, &k->backSlip);
    case 4: return integer(f, &k->keyInSlip);
    case 5: return integer(f, &k->punch);
    case 6: return boolean(f, &k->cropOn);
    case 7: return integer(f, &k->cropX1);
    case 8: return integer(f, &k->cropY1);
    case 9: return integer(f, &k->cropX2);
    case 10: return integer(f, &k->cropY2);
    case 11: return ranged(f, &k->displayMode, 0, 6);
    case 12: {
      int32_t b[4] = {};
      for (int32_t& v : b)
        if (!ChGetInt(f, &v)) return -1;
      k->compColour = uint32_t(b[0] & 0xFF) | uint32_t(b[1] & 0xFF) << 8 | uint32_t(b[2] & 0xFF) << 16 |
                      uint32_t(b[3] & 0xFF) << 24;
      return 0;
    }
    case 13: {
      int32_t ignored = 0;
      return integer(f, &ignored);
    }
    case 14: return boolean(f, &k->rgb.keySet);
    case 15: return boolean(f, &k->rgb.flag1);
    case 16: return boolean(f, &k->rgb.flag2);
    case 17: return boolean(f, &k->rgb.flag3);
    case 18: return boolean(f, &k->yuv.keySet);
    case 19: return boolean(f, &k->yuv.flag1);
    case 20: return boolean(f, &k->yuv.flag2);
    case 21: return boolean(f, &k->yuv.flag3);
    case 22: return boolean(f, &k->hls.keySet);
    case 23: return boolean(f, &k->hls.flag1);
    case 24: return boolean(f, &k->hls.flag2);
    case 25: return boolean(f, &k->hls.flag3);
    case 26: return ranged(f, &k->chanChannel, 0, 2);
    case 27: return boolean(f, &k->chanMore);
    case 28: return boolean(f, &k->shrinkOn);
    case 29: return boolean(f, &k->erodeOn);
    case 30: return boolean(f, &k->invertOn);
    case 31: return group(f, k->channels.root);
    case 32: return boolean(f, &k->correctFront);
    case 33:
      if (boolean(f, &k->curvesOn) < 0) return -1;
      return group(f, k->suppressCurves.group);
    case 34: return ranged(f, &k->curvesSupp, 0, 1);
    case 35: return 1;
    case 36: return boolean(f, &k->maskOn);
    case 37: return ranged(f, &k->maskMode, 0, 3);
    case 38: return integer(f, &SavedWidth);
    case 39: return integer(f, &SavedHeight);
    case 40: return group(f, k->matteCurves.group);
    case 41: return boolean(f, &k->matteFilter);
    case 42: return boolean(f, &k->maskFilter);
    default: return 0;
  }
}

// A crop corner times a scale, truncated toward zero; a product beyond the int32 range (only
// from a damaged file) stops at its end.
int32_t scaleCorner(int32_t corner, float scale) {
  const float v = float(corner) * scale;
  if (v >= 2147483648.0f) return INT32_MAX;
  if (v <= -2147483648.0f) return INT32_MIN;
  return int32_t(v);
}

void scaleLeaf(ChannelStruct* c, float factor) {
  ChScaleValues(c, 0.0f, factor);
  ChSetValue(c, ChGetCurrentValue(c) * factor);
}

// The channel reader takes a file's values and keys as they stand; here every leaf of `group`
// is held within its range, as a scaled leaf is, so that a damaged file cannot hand the matte
// passes a width or a count of passes beyond it.
void holdInRanges(ChannelStruct* group) {
  int32_t depth = 0;
  for (ChannelStruct* c = group; c; c = ChGetNext(group, c, &depth)) {
    if (ChGetChild(c)) continue;
    ChScaleValues(c, 0.0f, 1.0f);
    ChSetValue(c, ChGetCurrentValue(c));
  }
}

void makePath(const char* name, char* out) {
  LibraryMakePath(KeyDirectory, KeyExtension, name ? name : "", out, LibraryPathSize);
}

// The front correction companion at `path` loaded into `c`, whole or not at all; 0 when it is
// there but does not load, 1 when it loaded or there is none (a setup may come without one).
int32_t loadFrontCompanion(const std::string& path, Correction* c) {
  struct stat st;
  if (stat(path.c_str(), &st) != 0 && errno == ENOENT) return 1;
  return ColourIndirectLoadSetupWhole(path.c_str(), c);
}

// The mask companion at `path` read whole apart from `mask`, with its mode and settings; 0
// when it is there but does not load, 1 when it loaded (into `*read`) or there is none
// (`*read` null: a setup may come without one). The current lasso stays current.
int32_t readMaskCompanion(const std::string& path, LassoStruct* mask, LassoStruct** read) {
  *read = nullptr;
  struct stat st;
  if (stat(path.c_str(), &st) != 0 && errno == ENOENT) return 1;
  LassoStruct* const current = LassoCurrent;
  LassoSet(mask);
  *read = LassoLoadWhole(path.c_str());
  LassoSet(current);
  return *read ? 1 : 0;
}
}  // namespace

int32_t KeySaveSetup(KeyStruct* k, const char* path) {
  if (!k || !fits(path)) return 0;
  const long clock = KeyClock();
  // The setup and its companions replace their files together, once all three are whole:
  // a setup loaded with a companion of another save would hold settings nobody saved.
  LibraryReplacementSet together;
  const int32_t written = writeText(path, [&](FILE* f) {
    ChSetIndentLevel(0);
    ChSetIndentOffset(0);
    ChPutStringToken(f, "KeyFileVersion", "1.1");
    const std::time_t now = static_cast<std::time_t>(clock);
    char date[64];
    if (!ctime_r(&now, date)) std::strcpy(date, "\n");
    // The date text ends in its own newline; one more empty line closes the header.
    ChPutStringToken(f, "CreationDate", date);
    ChPutCR(f);
    return writeBody(f, k);
  });
  if (!written) return 0;
  if (!ColourIndirectSaveSetup(KeyFrontCompanion(path).c_str(), k->frontCorrection)) return 0;
  LassoSet(k->maskLasso);
  // A setup whose mask did not reach its file would load without it: no save.
  if (!LassoSave(KeyMaskCompanion(path).c_str()) || !together.commit()) return 0;
  std::snprintf(k->name, sizeof k->name, "%s", path);
  return 1;
}

int32_t KeyLoadSetup(KeyStruct* k, const char* path) {
  if (!k || !fits(path)) return 0;
  FILE* f = std::fopen(path, "r");
  if (!f) return 0;
  // The mask companion is read before the instance is cleared: one that is there but does
  // not load fails the setup with the instance as it was, its mask included.
  LassoStruct* mask = nullptr;
  if (!readMaskCompanion(KeyMaskCompanion(path), k->maskLasso, &mask)) {
    std::fclose(f);
    return 0;
  }
  KeyCurrent = k;
  KeyClear(k);
  float version = 0;
  if (!ChGetFloatToken(f, "KeyFileVersion", &version)) {
    std::fclose(f);
    LassoDeallocate(&mask);
    return 0;
  }
  ChGetLine(f);  // the rest of the version line
  ChGetLine(f);  // the creation date
  SavedWidth = FrameWidth;
  SavedHeight = FrameHeight;
  Reading = k;
  const int32_t body = ChTokenParseFile(f, KeyFileKeywords, readKeyword) == 1 ? 1 : 0;
  Reading = nullptr;
  std::fclose(f);
  // A front correction that does not load fails the setup as its body would.
  if (!body || !loadFrontCompanion(KeyFrontCompanion(path), k->frontCorrection)) {
    LassoDeallocate(&mask);
    return 0;
  }
  // Without a companion the setup has no mask shapes.
  LassoSet(k->maskLasso);
  if (mask) LassoTake(&mask);
  else LassoKeyRemoveAll();
  k->maskInterp = LassoCurrent->Interp;
  k->featherOn = LassoCurrent->FeatherOn;
  k->featherWidth = int32_t(LassoCurrent->FeatherSize);
  // A saved size of 0 gives no scale: such a file is loaded as it stands.
  if (SystemScaleSetups && SavedWidth > 0 && SavedHeight > 0)
    KeyRescale(k, float(FrameWidth) / float(SavedWidth), float(FrameHeight) / float(SavedHeight));
  for (ChannelStruct* group : {k->channels.root, k->suppressCurves.group, k->matteCurves.group}) holdInRanges(group);
  LassoSet(k->cropLasso);
  LassoBoxSetCoordinates(k->cropX1, k->cropY1, k->cropX2, k->cropY2);
  return 1;
}

void KeyRescale(KeyStruct* k, float sx, float sy) {
  if (!k) return;
  const KeyChannels& c = k->channels;
  scaleLeaf(c.erodeWidth, sx);
  scaleLeaf(c.shrinkWidth, sx);
  scaleLeaf(c.keyInBlurWidth, sx);
  scaleLeaf(c.keyInBlurHeight, sy);
  scaleLeaf(c.matteBlurWidth, sx);
  scaleLeaf(c.matteBlurHeight, sy);
  scaleLeaf(c.maskBlurWidth, sx);
  scaleLeaf(c.maskBlurHeight, sy);
  LassoSet(k->maskLasso);
  LassoScaleValues(sx, sy);
  k->cropX1 = scaleCorner(k->cropX1, sx);
  k->cropY1 = scaleCorner(k->cropY1, sy);
  k->cropX2 = scaleCorner(k->cropX2, sx);
  k->cropY2 = scaleCorner(k->cropY2, sy);
}

void KeyGetLibraryName(KeyStruct* k, char* destination) {
  if (!k || !destination) return;
  std::snprintf(destination, LibraryPathSize, "%s", k->name);
}

int32_t KeyRemoveSetup(const char* path) {
  if (!fits(path)) return 0;
  LibraryRemoveAll(path);
  char full[LibraryPathSize];
  makePath(path, full);
  const std::string front = KeyFrontCompanion(full), mask = KeyMaskCompanion(full);
  if (front.empty() || mask.empty()) return 0;
  // Every companion is removed; one that is not there (a correction saved without its
  // picture) is no failure.
  bool removed = true;
  for (const std::string& file : {front, front + ProxyFileExtension, mask})
    if (::unlink(file.c_str()) != 0 && errno != ENOENT) removed = false;
  return removed ? 1 : 0;
}

void KeyLibraryOpen() {
  LassoClear();
  LibraryFileInit();
}

// The browser hands over a picked full path or a typed name; both become the full library
// path, so that the setup and its companions are looked for in one place.
void KeySave(char* name) {
  char path[LibraryPathSize];
  makePath(name, path);
  if (!LibraryCheckOverwrite(path)) return;
  MessageDisplay(MessageSaving, path);
  if (!KeySaveSetup(KeyCurrent, path)) ErrorUnix("%s", path);
  KeyRender();
  const uint8_t* proxy = KeyCurrent && (KeyCurrent->displayMode == 3 || KeyCurrent->displayMode == 5)
                             ? KeyBuffers.result
                             : KeyBuffers.view;
  if (proxy) {
    LibrarySaveProxy(path, proxy);
    LibrarySaveProxy(KeyFrontCompanion(path).c_str(), proxy);
  }
}

void KeyLoad(char* name) {
  char path[LibraryPathSize];
  makePath(name, path);
  MessageDisplay(MessageLoading, path);
  // A setup that cannot be read must lose nothing: it is read once into an instance of its
  // own first, since reading clears the instance it reads into.
  KeyStruct* const current = KeyCurrent;
  if (!current) return;
  // Only a file that does not open is a system error; one that opens but does not read is
  // no setup, which no failed call explains.
  if (!fits(path)) ErrorUnix("%s", path);
  if (FILE* f = std::fopen(path, "r")) std::fclose(f);
  else ErrorUnix("%s", path);
  // Making and clearing the trial instance rebuilds the shared curve tables from its
  // defaults, clears a pending mask rebuild and makes its own lasso current: all are the
  // current instance's again afterwards.
  const KeyDirtyFlags dirty = KeyDirty;
  LassoStruct* const lasso = LassoCurrent;
  KeyStruct* trial = KeyOpen();
  const int32_t readable = KeyLoadSetup(trial, path);
  KeyClose(&trial);
  KeyCurrent = current;
  LassoSet(lasso);
  KeyDirty.maskStale = KeyDirty.maskStale || dirty.maskStale;
  KeyBuildSuppressTables(current);
  KeyBuildMatteCurveTables(current);
  if (!readable) Error(ErrorSetupNotReadable, "KEYER", path);
  KeyBackup();
  if (!KeyLoadSetup(current, path)) {
    KeyUndo();
    Error(ErrorSetupNotReadable, "KEYER", path);
  }
  KeyStruct* k = KeyCurrent;
  KeyToMenus();
  if (k->maskOn) KeyRenderMask();
  ChUpdateMotion(CeGetTopLevelChannel(k->editor), KeyCurrentFrame());
  KeyMaskShapeAtFrame();
  KeyFrameChanged();
  KeyBuildSuppressTables(k);
  KeyBuildMatteCurveTables(k);
  KeyBuildOutputLut();
  if (k->keyRange == 3) KeyBuildChanTable();
  KeyBuildLuts();
  KeyMarkAllStale();
  KeyApplyCrop();
  KeyLoadInputs();
}

void KeyRemove(char* name) {
  char path[LibraryPathSize];
  makePath(name, path);
  if (!KeyRemoveSetup(path)) ErrorUnix("%s", path);
}
