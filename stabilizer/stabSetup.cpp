#include "stabilizer/stabSetup.h"

#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "base/error.h"
#include "base/library_path.h"
#include "base/message.h"
#include "channels/chIO.h"
#include "channels/channel_io.h"
#include "desktop/desktop.h"
#include "shell/cursor.h"
#include "shell/menu.h"
#include "stabilizer/stabInternal.h"
#include "stabilizer/stabMenus.h"
#include "stabilizer/stabilizer.h"
#include "zevezazave/frameGeometry.h"

char StabilizerSetupName[LibraryPathSize] = "";
LibraryDescriptor libraryLoad = {{StabilizerSetupName, LibraryPathSize, 0, stLibraryLoad}, StabilizerDirectory,
                                 StabilizerExtension};
LibraryDescriptor librarySave = {{StabilizerSetupName, LibraryPathSize, 0, stLibrarySave}, StabilizerDirectory,
                                 StabilizerExtension};
LibraryDescriptor libraryRemove = {{StabilizerSetupName, LibraryPathSize, 0, stLibraryRemove},
                                   StabilizerDirectory, StabilizerExtension};

const char* const StabilizerKeywords[] = {
    "Mode",   "NbTrackers", "CurrentTrack", "FrameWidth", "FrameHeight", "Tolerance", "MatchLuminance", "MatchEdges",
    "AutoKey", "ShowPath",  "WrapAround",   "Color",      "Oversampling", "Average",  "Tracker",        "Active",
    "FixedRef", "FixedX",   "FixedY",       "Anim",       "RefOffsetX",   "RefOffsetY", "End",          nullptr};
const char* const StabilizerOldKeywords[] = {
    "Stable",   "FrameWidth", "FrameHeight", "Precision", "Filter",   "DiffDensity", "OffsetX",    "OffsetY",
    "Tracker",  "Active",     "RefWidth",    "RefHeight", "RefX",     "RefY",        "RefFrame",   "TrackWidth",
    "TrackHeight", "TrackX",  "TrackY",      "FixedRef",  "FixedX",   "FixedY",      "Anim",       "End",
    "CurrentTrack", nullptr};

namespace {

constexpr int MessageSetupLoading = 543;
constexpr int MessageSetupSaving = 544;
constexpr int ErrorSetupNotReadable = 502;
constexpr int KeyEnd = 22, OldKeyEnd = 23;

// The reader's tracker index, and the older layout's pending offset and reference.
int32_t readTracker = 0;
float oldOffsetX = 0, oldOffsetY = 0;
struct PendingRef {
  int32_t frame;
  float x, y, width, height;
} pending{1, 0, 0, 10, 10};

int32_t readBool(FILE* f, int32_t* v) {
  if (!ChGetBoolean(f, v)) return 0;
  *v = *v ? 1 : 0;
  return 1;
}

// A number that is not finite fails the read and leaves the target as it was: a channel or
// field holding it could never be saved again.
int32_t readFinite(FILE* f, float* v) {
  float x = 0;
  if (!ChGetFloat(f, &x) || !std::isfinite(x)) return 0;
  *v = x;
  return 1;
}

// A tracker index from the file must name one of the context's trackers.
int32_t readTrackerIndex(StabStruct* ctx, FILE* f) {
  int32_t t = 0;
  readTracker = 0;
  if (!ChGetInt(f, &t) || t < 0 || t >= ctx->nbTrackers) return 0;
  readTracker = t;
  return 1;
}

// The current tracker changes only to an index of the context's trackers.
int32_t readCurrentTrack(StabStruct* ctx, FILE* f) {
  int32_t t = 0;
  if (!ChGetInt(f, &t) || t < 0 || t >= ctx->nbTrackers) return 0;
  ctx->currentTrack = t;
  return 1;
}

int32_t readFlag(StabStruct* ctx, FILE* f, const char* word) {
  StabTrackerStruct& t = ctx->trackers[readTracker];
  int32_t* field = std::strcmp(word, "Active") == 0     ? &t.active
                   : std::strcmp(word, "FixedRef") == 0 ? &t.fixedRef
                   : std::strcmp(word, "FixedX") == 0   ? &t.fixedX
                                                        : &t.fixedY;
  return readBool(f, field);
}

// A file's tracker count above StabilizerSetupMaxTrackers is refused. When memory runs out
// the context keeps as many trackers as it had.
int32_t grow(StabStruct* ctx, int32_t n) {
  if (n <= ctx->nbTrackers) return 1;
  if (n > StabilizerSetupMaxTrackers) return 0;
  const int32_t had = ctx->nbTrackers;
  stDisposeHierarchy(ctx);
  if (stAllocateHierarchy(ctx, n)) return 1;
  stAllocateHierarchy(ctx, had);
  return 0;
}

void keyAt(ChannelStruct* ch, float value, int32_t frame) {
  ChSetValue(ch, value);
  ChKey(ch, float(frame), 1);
}

int32_t readWords(StabStruct* ctx, FILE* file, const char* const* table, int32_t end,
                  int32_t (*handle)(StabStruct*, FILE*, int32_t)) {
  char word[ChLineSize];
  while (ChGetString(file, word)) {
    const int index = ChTokenParse(table, word);
    if (index < 0) continue;  // unknown words are skipped
    if (index == end) return 1;
    if (!handle(ctx, file, index)) return 0;
  }
  return 0;
}

void scaled(ChannelStruct* ch, float s) {
  if (!ch) return;
  ChScaleValues(ch, 0.0f, s);
  ChSetValue(ch, ChGetCurrentValue(ch) * s);
}

// A context's setup as its writer gives it, with the menu state a read resets: reading starts
// by resetting the context, so a file that does not read to its end has this put back.
class KeptSetup {
 public:
  KeptSetup() = default;
  KeptSetup(const KeptSetup&) = delete;
  KeptSetup& operator=(const KeptSetup&) = delete;
  ~KeptSetup() { std::free(text_); }

  bool take(StabStruct* ctx) {
    FILE* f = open_memstream(&text_, &size_);
    if (!f) return false;
    stSaveSetup(ctx, f);
    nbTrackers_ = ctx->nbTrackers;
    menuPage_ = ctx->menuPage;
    editMode_ = ctx->editMode;
    return std::fclose(f) == 0;
  }

  // A read only grows the tracker array, so it takes its former size again first.
  void restore(StabStruct* ctx) {
    if (ctx->nbTrackers != nbTrackers_) {
      stDisposeHierarchy(ctx);
      stAllocateHierarchy(ctx, nbTrackers_);
    }
    if (FILE* f = fmemopen(text_, size_, "r")) {
      stReadSetup(ctx, f);
      std::fclose(f);
    }
    ctx->menuPage = menuPage_;
    ctx->editMode = editMode_;
  }

 private:
  char* text_ = nullptr;
  size_t size_ = 0;
  int32_t nbTrackers_ = 0, menuPage_ = 1, editMode_ = 0;
};

}  // namespace

void stPutColour(FILE* file, const char* keyword, const uint8_t colour[3]) {
  ChPutString(file, keyword);
  ChIncrIndentLevel();
  ChPutFloatToken(file, "Red", float(colour[0]) * 100.0f / 255.0f);
  ChPutFloatToken(file, "Green", float(colour[1]) * 100.0f / 255.0f);
  ChPutFloatToken(file, "Blue", float(colour[2]) * 100.0f / 255.0f);
  ChDecrIndentLevel();
}

// False when a channel could not be written: the channel writer leaves an empty block for a
// channel holding a number no reader takes, and the rest of the setup is still written.
bool stSaveSetup(StabStruct* ctx, FILE* file) {
  ChSetIndentLevel(0);
  ChPutStringToken(file, "StabilizerFileVersion", "4.0");
  const time_t now = std::time(nullptr);
  char date[64];
  ctime_r(&now, date);  // ends in its own line end, so an empty line follows
  ChPutStringToken(file, "CreationDate", date);
  ChPutIntToken(file, "Mode", ctx->mode);
  ChPutIntToken(file, "NbTrackers", ctx->nbTrackers);
  ChPutIntToken(file, "CurrentTrack", ctx->currentTrack);
  ChPutIntToken(file, "FrameWidth", ctx->frameWidth);
  ChPutIntToken(file, "FrameHeight", ctx->frameHeight);
  ChPutFloatToken(file, "Tolerance", ctx->tolerance);
  ChPutBooleanToken(file, "MatchLuminance", ctx->matchLuminance);
  ChPutBooleanToken(file, "MatchEdges", ctx->matchEdges);
  ChPutBooleanToken(file, "AutoKey", ctx->autoKey);
  ChPutBooleanToken(file, "ShowPath", ctx->showPath);
  ChPutBooleanToken(file, "WrapAround", ctx->wrapAround);
  stPutColour(file, "Color", ctx->color);
  ChPutBooleanToken(file, "Oversampling", ctx->oversampling);
  ChPutIntToken(file, "Average", StabilizerCurrent ? StabilizerCurrent->average : ctx->average);
  for (int32_t i = 0; i < ctx->nbTrackers; ++i) {
    const StabTrackerStruct& t = ctx->trackers[i];
    ChPutIntToken(file, "Tracker", i);
    ChIncrIndentLevel();
    ChPutBooleanToken(file, "Active", t.active);
    ChPutBooleanToken(file, "FixedRef", t.fixedRef);
    ChPutBooleanToken(file, "FixedX", t.fixedX);
    ChPutBooleanToken(file, "FixedY", t.fixedY);
    ChDecrIndentLevel();
  }
  ChPutString(file, "Anim");
  const bool written = ChSaveGroupAscii(file, ctx->channels) != 0;
  ChPutString(file, "End");
  return written;
}

int32_t stGetColour(FILE* file, uint8_t colour[3]) {
  const char* const words[3] = {"Red", "Green", "Blue"};
  uint8_t got[3];
  for (int i = 0; i < 3; ++i) {
    float p = 0;
    if (!ChGetToken(file, words[i]) || !readFinite(file, &p)) return 0;
    // Nearest, not truncated: the percentages written bring every byte back.
    const float v = std::round(p * 0.01f * 255.0f);
    got[i] = uint8_t(v < 0 ? 0 : v > 255 ? 255 : v);
  }
  std::memcpy(colour, got, 3);
  return 1;
}

int32_t stReadKeyword(StabStruct* ctx, FILE* f, int32_t index) {
  int32_t i = 0;
  switch (index) {
    case 0: readTracker = 0; return ChGetInt(f, &i);  // the mode stays the context's own
    case 1:
      readTracker = 0;
      if (!ChGetInt(f, &i) || i < 1) return 0;
      return grow(ctx, i);
    case 2: return readCurrentTrack(ctx, f);
    // The size the setup's positions were made for (scaling starts from it); the images are
    // walked at the frame store's size whatever this holds.
    case 3: return ChGetInt(f, &ctx->frameWidth);
    case 4: return ChGetInt(f, &ctx->frameHeight);
    case 5: {
      // The match tolerance, as the menu's field holds it (0 to 100).
      float v = 0;
      if (!readFinite(f, &v) || v < 0 || v > 100) return 0;
      ctx->tolerance = v;
      return 1;
    }
    case 6: return readBool(f, &ctx->matchLuminance);
    case 7: return readBool(f, &ctx->matchEdges);
    case 8: return readBool(f, &ctx->autoKey);
    case 9: return readBool(f, &ctx->showPath);
    case 10: return readBool(f, &ctx->wrapAround);
    case 11: return stGetColour(f, ctx->color);
    case 12: return readBool(f, &ctx->oversampling);
    case 13: {
      // The frames the filters average over, as the menu's field holds them.
      int32_t n = 0;
      if (!ChGetInt(f, &n) || n < 1 || n > StabAverageMost) return 0;
      ctx->average = n;
      return 1;
    }
    case 14: return readTrackerIndex(ctx, f);
    case 15: case 16: case 17: case 18: return readFlag(ctx, f, StabilizerKeywords[index]);
    case 19: return ChReadGroupAscii(f, ctx->channels);
    default: return 0;  // RefOffsetX, RefOffsetY
  }
}

int32_t stReadOldKeyword(StabStruct* ctx, FILE* f, int32_t index) {
  int32_t i = 0;
  float v = 0;
  StabTrackerStruct& t = ctx->trackers[readTracker];
  switch (index) {
    case 0: oldOffsetX = oldOffsetY = 0; readTracker = 0; return readBool(f, &i);
    case 1: return ChGetInt(f, &ctx->frameWidth);
    case 2: return ChGetInt(f, &ctx->frameHeight);
    case 3: return ChGetInt(f, &i);
    case 4:
      if (!ChGetInt(f, &i)) return 0;
      ctx->matchLuminance = 1;
      ctx->matchEdges = i >= 4 ? 0 : 1;
      return 1;
    case 5: return ChGetFloat(f, &v);
    case 6: return readFinite(f, &oldOffsetX);
    case 7: return readFinite(f, &oldOffsetY);
    case 8:
      pending = {1, float(FrameWidth) * 0.5f, float(FrameHeight) * 0.5f, 10, 10};
      return readTrackerIndex(ctx, f);
    case 9: case 19: case 20: case 21: return readFlag(ctx, f, StabilizerOldKeywords[index]);
    case 10: if (!ChGetInt(f, &i)) return 0; pending.width = float(i); return 1;
    case 11: if (!ChGetInt(f, &i)) return 0; pending.height = float(i); return 1;
    case 12: return readFinite(f, &pending.x);
    case 13: return readFinite(f, &pending.y);
    case 14:
      if (!ChGetLong(f, &pending.frame)) return 0;
      keyAt(t.refX, pending.x, pending.frame);
      keyAt(t.refY, pending.y, pending.frame);
      keyAt(t.refWidth, pending.width, pending.frame);
      keyAt(t.refHeight, pending.height, pending.frame);
      return 1;
    case 15: if (!ChGetInt(f, &i)) return 0; ChSetValue(t.trackWidth, float(i)); return 1;
    case 16: if (!ChGetInt(f, &i)) return 0; ChSetValue(t.trackHeight, float(i)); return 1;
    case 17: if (!readFinite(f, &v)) return 0; ChSetValue(t.trackX, v); return 1;
    case 18: if (!readFinite(f, &v)) return 0; ChSetValue(t.trackY, v); return 1;
    case 22: return ChReadOneAscii(f, t.shiftX) && ChReadOneAscii(f, t.shiftY);
    case 24: {
      if (!readCurrentTrack(ctx, f)) return 0;
      if (oldOffsetX != 0 || oldOffsetY != 0) {
        StabTrackerStruct& c = ctx->trackers[ctx->currentTrack];
        keyAt(c.offsetX, oldOffsetX, 1);
        keyAt(c.offsetY, oldOffsetY, 1);
      }
      return 1;
    }
    default: return 0;
  }
}

int32_t stReadSetup(StabStruct* ctx, FILE* file) {
  float version = 0;
  if (!ctx || !ChGetFloatToken(file, "StabilizerFileVersion", &version)) return 0;
  ChGetLine(file);
  ChGetLine(file);
  stabReset(ctx);
  readTracker = 0;
  oldOffsetX = oldOffsetY = 0;
  pending = {1, float(FrameWidth) * 0.5f, float(FrameHeight) * 0.5f, 10, 10};
  if (version >= 4.0f) return readWords(ctx, file, StabilizerKeywords, KeyEnd, stReadKeyword);
  if (!grow(ctx, 4)) return 0;
  return readWords(ctx, file, StabilizerOldKeywords, OldKeyEnd, stReadOldKeyword);
}

int32_t stabLoadASCII(StabStruct* ctx, FILE* file) {
  if (!stReadSetup(ctx, file)) return 0;
  if (SystemScaleSetups) stScaleSetup(ctx);
  return 1;
}

void stScaleTracker(StabTrackerStruct* t, float sx, float sy) {
  for (ChannelStruct* ch : {t->refX, t->refWidth, t->trackX, t->trackWidth, t->shiftX, t->offsetX, t->refDx}) scaled(ch, sx);
  for (ChannelStruct* ch : {t->refY, t->refHeight, t->trackY, t->trackHeight, t->shiftY, t->offsetY, t->refDy}) scaled(ch, sy);
}

void stScaleSetup(StabStruct* ctx) {
  if (ctx->frameWidth <= 0 || ctx->frameHeight <= 0) return;
  const float sx = float(FrameWidth) / float(ctx->frameWidth), sy = float(FrameHeight) / float(ctx->frameHeight);
  for (int32_t i = 0; i < ctx->nbTrackers; ++i) stScaleTracker(&ctx->trackers[i], sx, sy);
  ctx->frameWidth = FrameWidth;
  ctx->frameHeight = FrameHeight;
}

void stRelendBuffers(StabStruct* ctx) {
  // The context's own lent patch area: a rebuilt tracker array has no shares left to lend.
  StabImageSlot* im = ctx->image;
  stabSetBuffers(ctx, im[0].buffer, im[0].width, im[1].buffer, im[1].width, im[2].buffer, im[2].width,
                 im[3].buffer, im[3].width, im[4].buffer, im[4].width, ctx->displayBuffer, ctx->fftBuffer,
                 ctx->fftBufferSize, ctx->patchArea, ctx->patchBufferSize);
}

void stLibrarySave(char* path) {
  StabStruct* ctx = StabilizerCurrent;
  if (!ctx) return;
  vuClearOverlay();
  char name[LibraryPathSize];
  LibraryMakePath(StabilizerDirectory, StabilizerExtension, path, name, sizeof name);
  if (!LibraryCheckOverwrite(name)) return;
  MessageDisplay(MessageSetupSaving, name);
  FILE* file = LibraryCreateStream(name);
  // A setup whose animation could not all be written leaves the old file in place.
  if (!stSaveSetup(ctx, file)) {
    LibraryAbandonRefused(file);
    ErrorUnix("%s", name);
  }
  LibraryCloseStream(file, name);
  LibrarySetPermissions(name);
  if (ctx->image[1].buffer) LibrarySaveProxy(name, ctx->image[1].buffer);
  std::snprintf(StabilizerSetupName, sizeof StabilizerSetupName, "%s", path);
}

void stLibraryLoad(char* path) {
  StabStruct* ctx = StabilizerCurrent;
  if (!ctx) return;
  vuClearOverlay();
  char name[LibraryPathSize];
  LibraryMakePath(StabilizerDirectory, StabilizerExtension, path, name, sizeof name);
  MessageDisplay(MessageSetupLoading, name);
  std::snprintf(StabilizerSetupName, sizeof StabilizerSetupName, "%s", "Untitled");
  FILE* file = std::fopen(name, "r");
  if (!file) ErrorUnix("%s", name);
  KeptSetup kept;
  if (!kept.take(ctx)) {
    std::fclose(file);
    ErrorUnix("%s", name);
  }
  const bool loaded = stabLoadASCII(ctx, file) != 0;
  std::fclose(file);
  // A file that is no whole setup loads nothing: the setup before it is put back, and the
  // frame shown stays.
  if (!loaded) kept.restore(ctx);
  const int32_t frame = loaded ? 1 : ctx->currentFrame;
  stRelendBuffers(ctx);
  // Nothing of the work before the load stays: a rejected match judged again would key its
  // position against the loaded reference, and the slots still hold the frame shown before.
  stabFlush(ctx, StabFlushAll);
  ctx->currentFrame = frame;
  stLoadInputs(ctx, frame);
  uiSetup(ctx);
  uiRefresh(ctx, frame, 0);
  std::snprintf(path, LibraryPathSize, "%s", StabilizerSetupName);
  CursorChange(0);
  stRefreshResult(ctx, ctx->currentTrack, frame, ctx->oversampling);
  CursorChange(1);
  if (!loaded) Error(ErrorSetupNotReadable, "STABILIZER", name);
}

void stLibraryRemove(char* path) {
  vuClearOverlay();
  LibraryRemoveAll(path);
}

void uiLibraryRequest() {
  vuClearOverlay();
  LibraryFileInit();
}
