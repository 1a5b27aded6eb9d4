// The timewarp's setup files: "TimewarpFileVersion 1.0", the creation date, then the field
// mode, the number of animated frames, the trail switch and the channel tree up to "End".
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <ctime>

#include "base/error.h"
#include "base/library_path.h"
#include "base/message.h"
#include "channels/chIO.h"
#include "channels/channel_io.h"
#include "effects/timewarp.h"
#include "shell/library.h"

char TimewarpDirectory[TimewarpPathSize] = "";
char TimewarpExtension[TimewarpPathSize] = "timewarp";
char TimewarpSetupName[TimewarpPathSize] = "None";
std::time_t (*TimewarpClock)(std::time_t*) = std::time;

namespace {

constexpr int MessageTimewarpSaving = 272;

char SavedName[TimewarpPathSize];

const char* const BodyKeywords[] = {"Fields", "Frames", "Trail", "Animation", "End", nullptr};
enum { KeyFields, KeyFrames, KeyTrail, KeyAnimation, KeyEnd };

// False when a channel could not be written: the channel writer leaves an empty block for a
// channel holding a number no reader takes, and the rest of the tree is still written.
bool writeSetup(FILE* f) {
  ChSetIndentOffset(0);
  ChSetIndentLevel(0);
  ChPutStringToken(f, "TimewarpFileVersion", "1.0");
  std::time_t now = TimewarpClock(nullptr);
  char date[64];
  // ctime's text with its own newline: an empty line follows the date.
  if (!ctime_r(&now, date)) std::snprintf(date, sizeof date, "\n");
  ChPutStringToken(f, "CreationDate", date);
  ChPutCR(f);
  ChPutIntToken(f, "Fields", TimewarpFieldMode);
  ChPutIntToken(f, "Frames", TimewarpFramesNumeric.Value);
  ChPutBooleanToken(f, "Trail", TimewarpTrailMode);
  ChPutString(f, "Animation");
  ChSetIndentOffset(1);
  const bool written = ChSaveGroupAscii(f, TimewarpChannels[0]) != 0;
  ChSetIndentOffset(0);
  ChSetIndentLevel(0);
  ChPutString(f, "End");
  return written;
}

// 1 once "End" is read; 0 when a value cannot be read or the file ends first.
int readBody(FILE* f) {
  char word[100];
  while (ChGetString(f, word)) {
    switch (ChTokenParse(BodyKeywords, word)) {
      case KeyFields: {
        int32_t mode = 0;
        if (!ChGetInt(f, &mode)) return 0;
        // Frames or fields, as a clip's render mode maps; the cached source pictures were read
        // for the old mode, so a change empties the cache.
        const int32_t fields = mode == 1 ? 1 : 0;
        if (fields != TimewarpFieldMode) TimewarpResetCache();
        TimewarpFieldMode = fields;
        break;
      }
      case KeyFrames: {
        int32_t frames = 0;
        if (!ChGetInt(f, &frames)) return 0;
        // The field's bounds hold for a file's count too: the timing range divides by it.
        if (frames < TimewarpFramesNumeric.Min) frames = TimewarpFramesNumeric.Min;
        if (frames > TimewarpFramesNumeric.Max) frames = TimewarpFramesNumeric.Max;
        TimewarpFramesNumeric.Value = frames;
        TimewarpFrameNumeric.Max = frames;
        // The current frame stays within the new count, as when the count is typed.
        if (TimewarpFrameNumeric.Value > frames) TimewarpFrameNumeric.Value = frames;
        break;
      }
      case KeyTrail:
        if (!ChGetString(f, word)) return 0;
        TimewarpTrailMode = std::strcmp(word, "yes") == 0;
        break;
      case KeyAnimation:
        if (!ChReadGroupAscii(f, TimewarpChannels[0])) return 0;
        break;
      case KeyEnd: return 1;
      default: break;  // unknown words are skipped
    }
  }
  return 0;
}

// Writes the file at path and its proxy picture.
void writeFile(const char* path) {
  FILE* f = LibraryCreateStream(path);
  // A setup whose curves could not all be written leaves the old file in place.
  if (!writeSetup(f)) {
    LibraryAbandonRefused(f);
    ErrorUnix("%s", path);
  }
  LibraryCloseStream(f, path);
  LibrarySetPermissions(path);
  TimewarpRenderCurrent();
  if (TimewarpResultA()) LibrarySaveProxy(path, TimewarpResultA());
}

}  // namespace

const char* TimewarpSave(const char* name, const char* fallback, int quiet) {
  TimewarpMakeChannels();
  if (!fallback) fallback = "";
  const char* use = name && *name ? name : fallback;
  char path[LibraryPathSize];
  LibraryMakePath(TimewarpDirectory, TimewarpExtension, use, path, sizeof path);
  if (!quiet) {
    if (!LibraryCheckOverwrite(path)) {
      use = fallback;
      LibraryMakePath(TimewarpDirectory, TimewarpExtension, use, path, sizeof path);
    }
    MessageDisplay(MessageTimewarpSaving, path);
  }
  std::snprintf(SavedName, sizeof SavedName, "%s", use);
  std::snprintf(TimewarpSetupName, sizeof TimewarpSetupName, "%s", name ? name : "");
  writeFile(path);
  return SavedName;
}

void TimewarpSaveFromLibrary(const char* name) {
  TimewarpMakeChannels();
  char path[LibraryPathSize];
  LibraryMakePath(TimewarpDirectory, TimewarpExtension, name ? name : "", path, sizeof path);
  if (!LibraryCheckOverwrite(path)) return;
  MessageDisplay(MessageTimewarpSaving, path);
  writeFile(path);
}

ChannelStruct* TimewarpLoadChannel(const char* name, int verbose) {
  TimewarpMakeChannels();
  char path[LibraryPathSize];
  LibraryMakePath(TimewarpDirectory, TimewarpExtension, name ? name : "", path, sizeof path);
  FILE* f = std::fopen(path, "r");
  if (!f) {
    if (verbose) ErrorUnix("%s", path);
    return nullptr;
  }
  float version = 0;
  if (!ChGetFloatToken(f, "TimewarpFileVersion", &version)) {
    std::fclose(f);
    return nullptr;
  }
  ChGetLine(f);
  ChGetLine(f);
  TimewarpResetChannels();
  TimewarpDirty = 1;
  ChannelStruct* result = nullptr;
  if (readBody(f)) {
    // A value typed without a key is in its curve alone: the fields the renders read take it.
    TimewarpTakeLoadedValues();
    TimewarpFrameChanged(1);
    result = TimewarpChannels[0];
  }
  std::fclose(f);
  return result;
}
