#include "stabilizer/stabAscii.h"

#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "base/error.h"
#include "base/library_path.h"
#include "base/message.h"
#include "shell/cursor.h"
#include "stabilizer/stabInternal.h"
#include "stabilizer/stabMenus.h"

char StabilizerAsciiName[LibraryPathSize] = "default";
char StabilizerAsciiDirectory[LibraryPathSize] = "~/stabilizer";
char StabilizerAsciiExtension[StabilizerAsciiExtensionSize] = "ascii";

LibraryDescriptor libraryImportShift = {{StabilizerAsciiName, LibraryPathSize, 0, stLibraryImportShift},
                                        StabilizerAsciiDirectory, StabilizerAsciiExtension};
LibraryDescriptor libraryExportShift = {{StabilizerAsciiName, LibraryPathSize, 0, stLibraryExportShift},
                                        StabilizerAsciiDirectory, StabilizerAsciiExtension};
LibraryDescriptor libraryImportTrack = {{StabilizerAsciiName, LibraryPathSize, 0, stLibraryImportTrack},
                                        StabilizerAsciiDirectory, StabilizerAsciiExtension};
LibraryDescriptor libraryExportTrack = {{StabilizerAsciiName, LibraryPathSize, 0, stLibraryExportTrack},
                                        StabilizerAsciiDirectory, StabilizerAsciiExtension};

namespace {

constexpr int MessageAsciiLoading = 547;
constexpr int MessageAsciiSaving = 548;
constexpr int ErrorFrameNotKeyable = 621;
constexpr int ErrorNoTrackFile = 622;

using FrameValue = float (*)(StabStruct*, int32_t, int32_t);

// 0 - v rather than -v: a zero shift (a fixed axis) is written "+0.00", not "-0.00".
float negatedShiftX(StabStruct* c, int32_t t, int32_t f) { return 0.0f - stGetAppliedShiftX(c, t, f); }
float negatedShiftY(StabStruct* c, int32_t t, int32_t f) { return 0.0f - stGetAppliedShiftY(c, t, f); }

// A frame a key holds as it stands: an int whose float is exact (a float counts whole frames
// only up to 2^24, and 2^31 - 1 rounds to 2^31, which is no int).
bool keyable(long long f) {
  return f >= INT32_MIN && f <= INT32_MAX && static_cast<long long>(static_cast<float>(f)) == f;
}

// The integer part of a key frame when it is a frame a file's line can key, else -1 (the
// export's first frame lies after 0).
long long exportedFrame(float k) {
  if (!(std::fabs(k) < 2147483648.0f)) return -1;
  const long long n = static_cast<long long>(k);
  return keyable(n) ? n : -1;
}

// Frames are walked as integers: a float counter stops growing above 2^24. Keys a setup's
// channel put at a frame no line can key (any finite frame), or spanning more frames than the
// import keys one by one (2^24, more than any clip holds), write nothing: the walk would not
// end in any useful time, and the import would refuse its lines.
void exportLines(StabStruct* ctx, int32_t t, FILE* file, FrameValue x, FrameValue y) {
  StabTrackerStruct* tr = ctx ? stTrackerOf(ctx, t) : nullptr;
  if (!tr || !file || ChGetSize(tr->shiftX) == 0) return;
  float firstKey = 0;
  if (!ChNextKey(tr->shiftX, 0.0f, &firstKey)) return;
  const long long first = exportedFrame(firstKey);
  const long long last = exportedFrame(ChKeyGetFrame(ChGetKeyFromIndex(tr->shiftX, ChGetSize(tr->shiftX) - 1)));
  if (first < 0 || last < 0 || last - first > (1LL << 24)) return;
  for (long long n = first; n <= last; ++n) {
    const int32_t f = int32_t(n);
    std::fprintf(file, "%5d : %+7.2f, %+7.2f\n", f, double(x(ctx, t, f)), double(y(ctx, t, f)));
  }
}

// What an import read: the lines keyed, the frame no key holds that ended it (0 when none)
// and whether the file held nothing but blanks.
struct Imported {
  long long lines = 0;
  long long refused = 0;
  bool blank = false;
};

// Reads "frame : x, y" lines until one gives fewer than three values, a value that is no
// finite number or a frame no key holds; the lines before it are kept. The tracker's keys
// are replaced once the first line keys, or cleared when the file holds nothing but blanks:
// a file whose first line is bad (no track file at all) changes nothing.
template <typename Key>
Imported importLines(StabStruct* ctx, int32_t t, FILE* file, Key key) {
  Imported got;
  if (!ctx || !stTrackerOf(ctx, t) || !file) return got;
  const auto clear = [&] {
    stResetShiftX(ctx, t);
    stResetShiftY(ctx, t);
  };
  while (!std::feof(file)) {
    long long f = 0;
    float x = 0, y = 0;
    const int n = std::fscanf(file, "%lld : %f, %f ", &f, &x, &y);
    // The end before any value, without a read error: an empty file.
    if (n == EOF && got.lines == 0 && !std::ferror(file)) {
      got.blank = true;
      clear();
    }
    if (n < 3 || !std::isfinite(x) || !std::isfinite(y)) break;
    if (!keyable(f)) {
      got.refused = f;
      break;
    }
    if (got.lines++ == 0) clear();
    key(int32_t(f), x, y);
  }
  return got;
}

Imported importShift(StabStruct* ctx, int32_t t, FILE* file) {
  return importLines(ctx, t, file, [&](int f, float x, float y) {
    StabTrackerStruct* tr = stTrackerOf(ctx, t);
    ChSetValue(tr->shiftX, -x);
    ChKey(tr->shiftX, float(f), 1);
    ChSetValue(tr->shiftY, -y);
    ChKey(tr->shiftY, float(f), 1);
  });
}
Imported importTrack(StabStruct* ctx, int32_t t, FILE* file) {
  return importLines(ctx, t, file, [&](int f, float x, float y) { stKeyShift(ctx, t, f, x, y); });
}

// Pages 1 to 4 are trackers 1 to 4's; a page that is no tracker's (the editor page 5, page 6)
// works on the current tracker, whatever number of trackers the context holds.
int32_t pageTracker(StabStruct* ctx) {
  const int32_t t = StabilizerPage - 1;
  return t >= 0 && t < 4 && t < ctx->nbTrackers ? t : ctx->currentTrack;
}

void exportFile(char* path, void (*write)(StabStruct*, int32_t, FILE*)) {
  StabStruct* ctx = StabilizerCurrent;
  if (!ctx) return;
  vuClearOverlay();
  char name[LibraryPathSize];
  LibraryMakePath(StabilizerAsciiDirectory, StabilizerAsciiExtension, path, name, sizeof name);
  if (!LibraryCheckOverwrite(name)) return;
  MessageDisplay(MessageAsciiSaving, name);
  FILE* file = LibraryCreateStream(name);
  write(ctx, pageTracker(ctx), file);
  LibraryCloseStream(file, name);
  LibrarySetPermissions(name);
  std::snprintf(StabilizerAsciiName, sizeof StabilizerAsciiName, "%s", path);
}

void importFile(char* path, Imported (*read)(StabStruct*, int32_t, FILE*)) {
  StabStruct* ctx = StabilizerCurrent;
  if (!ctx) return;
  vuClearOverlay();
  char name[LibraryPathSize];
  LibraryMakePath(StabilizerAsciiDirectory, StabilizerAsciiExtension, path, name, sizeof name);
  MessageDisplay(MessageAsciiLoading, name);
  std::snprintf(StabilizerAsciiName, sizeof StabilizerAsciiName, "%s", "Untitled");
  FILE* file = std::fopen(name, "r");
  if (!file) ErrorUnix("%s", name);
  const Imported got = read(ctx, pageTracker(ctx), file);
  const int readError = std::ferror(file) ? errno : 0;
  std::fclose(file);
  uiSetup(ctx);
  uiRefresh(ctx, ctx->currentFrame, 0);
  std::snprintf(path, LibraryPathSize, "%s", StabilizerAsciiName);
  CursorChange(0);
  stRefreshResult(ctx, ctx->currentTrack, ctx->currentFrame, ctx->oversampling);
  CursorChange(1);
  // The keys read before the refused line stay, shown above.
  if (got.refused) Error(ErrorFrameNotKeyable, got.refused, name);
  // A read error ends the import as a bad line does, and is reported whether or not lines were
  // keyed before it: a file cut short is never taken for one read whole.
  if (readError) {
    errno = readError;
    ErrorUnix("%s", name);
  }
  // Nothing was keyed and the keys are as they were.
  if (got.lines == 0 && !got.blank) Error(ErrorNoTrackFile, name);
}

}  // namespace

void stabExportShiftASCII(StabStruct* ctx, int32_t t, FILE* file) {
  exportLines(ctx, t, file, negatedShiftX, negatedShiftY);
}
void stabExportTrackASCII(StabStruct* ctx, int32_t t, FILE* file) {
  exportLines(ctx, t, file, stGetFoundX, stGetFoundY);
}

void stabImportShiftASCII(StabStruct* ctx, int32_t t, FILE* file) { importShift(ctx, t, file); }
void stabImportTrackASCII(StabStruct* ctx, int32_t t, FILE* file) { importTrack(ctx, t, file); }

void stLibraryExportShift(char* path) { exportFile(path, stabExportShiftASCII); }
void stLibraryExportTrack(char* path) { exportFile(path, stabExportTrackASCII); }
void stLibraryImportShift(char* path) { importFile(path, importShift); }
void stLibraryImportTrack(char* path) { importFile(path, importTrack); }
