// Channel files and raw key tables, written and read with the keyword-token library.
#include "channels/channel_io.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <numeric>
#include <utility>
#include <vector>

#include "base/library_path.h"
#include "channels/chIO.h"
#include "channels/channel_internal.h"

namespace {

const char* const ChannelKeywords[] = {"Channel", "FullName", "Interpolation", "Extrapolation",
                                       "Value",   "Default",  "Size",          "Key",
                                       "End",     "ChannelEnd", nullptr};
enum { KwChannel, KwFullName, KwInterpolation, KwExtrapolation, KwValue, KwDefault, KwSize, KwKey,
       KwEnd, KwChannelEnd };

// "Channel" and "ChannelEnd" are no key words: met inside a key, they end the key's block.
const char* const KeyKeywords[] = {"Frame",     "Value",      "RightSlope",
                                   "LeftSlope", "RightAutomaticSlope", "LeftAutomaticSlope",
                                   "BreakSlope", "FrameLock", "ValueLock",
                                   "DeleteLock", "End",       "Channel",
                                   "ChannelEnd", nullptr};
enum { KkFrame, KkValue, KkRightSlope, KkLeftSlope, KkRightAuto, KkLeftAuto, KkBreak, KkFrameLock,
       KkValueLock, KkDeleteLock, KkEnd, KkChannel, KkChannelEnd };

// The group being written or read, the leaf a block goes to, and the key being read.
ChannelStruct* Group = nullptr;
ChannelStruct* Target = nullptr;
bool GroupOver = false;
ChKeyStruct CurrentKey;
bool KeyWordRead = false;  // a key word of the current key has been read
int MetInKeys = -1;        // "Channel" or "ChannelEnd" met by a key block, not yet handled
bool KeysCounted = false;  // the block being read has had its "Size" and the keys it counts
bool KeysBeyond = false;   // the block holds keys beyond its count: it fails at its end

// Arguments of keywords are read into a buffer as long as the longest word the token reader
// keeps, so that only the end of the file makes an argument missing.
constexpr size_t ArgumentSize = 1024;

// A number of a channel block as its saved text gives it back: the writer keeps six
// significant digits ("%g"), so the number read is rounded the same way and a tree read
// compares equal to the tree its saved text reads into. A number that equals nothing, not
// even itself, fails the block, and so does one beyond the float range: an infinite key
// interpolates to no number.
bool ReadSavedNumber(FILE* file, float* value) {
  float f;
  if (!ChGetFloat(file, &f) || !std::isfinite(f)) return false;
  char text[32];
  std::snprintf(text, sizeof text, "%g", static_cast<double>(f));
  *value = std::strtof(text, nullptr);
  return true;
}

int KeyHandler(FILE* file, int index) {
  float f;
  int32_t flag;
  if (index != KkEnd && index != KkChannel && index != KkChannelEnd) KeyWordRead = true;
  switch (index) {
    case KkFrame:
    case KkValue:
    case KkRightSlope:
    case KkLeftSlope:
      if (!ReadSavedNumber(file, &f)) return -1;
      if (index == KkFrame) CurrentKey.frame = f;
      if (index == KkValue) CurrentKey.value = f;
      if (index == KkRightSlope) CurrentKey.rightSlope = f;
      if (index == KkLeftSlope) CurrentKey.leftSlope = f;
      return 0;
    case KkEnd:
      // An "End" before any key word is the block's own: the count promised more keys than
      // the block holds.
      return KeyWordRead ? 1 : -1;
    case KkChannel:
    case KkChannelEnd:
      // The next block, or the group's end, inside the keys: the count is more than the
      // keys held. The group reader takes the word as the next block's first.
      MetInKeys = index == KkChannel ? KwChannel : KwChannelEnd;
      return -1;
    default:
      if (!ChGetBoolean(file, &flag)) return -1;
      if (index == KkRightAuto) CurrentKey.rightAutomaticSlope = flag;
      if (index == KkLeftAuto) CurrentKey.leftAutomaticSlope = flag;
      if (index == KkBreak) CurrentKey.breakSlope = flag;
      if (index == KkFrameLock) CurrentKey.frameLock = flag;
      if (index == KkValueLock) CurrentKey.valueLock = flag;
      if (index == KkDeleteLock) CurrentKey.deleteLock = flag;
      return 0;
  }
}

// Reads count key blocks and gives them to the target. The count is checked first and the
// keys are gathered as they are read, so a count that the file does not back costs nothing;
// a count above the keys the block holds fails the block at its "End" or the next block.
int ReadKeys(FILE* file, int32_t count) {
  if (count > ChMaxKeys) return -1;
  if (!ChGetToken(file, "Key")) return -1;
  if (!Target || Target->child || Target->size > 0) return -1;
  std::vector<ChKeyStruct> keys;
  for (int32_t i = 0; i < count; ++i) {
    if (!ChGetLine(file)) return -1;
    CurrentKey = ChKeyStruct{};
    KeyWordRead = false;
    if (ChTokenParseFile(file, KeyKeywords, KeyHandler) != 1) return -1;
    // A frame that is no finite number cannot be ordered among the others.
    if (!std::isfinite(CurrentKey.frame)) return -1;
    keys.push_back(CurrentKey);
  }
  // Keys stay ascending whatever order the file gives them in.
  std::stable_sort(keys.begin(), keys.end(),
                   [](const ChKeyStruct& a, const ChKeyStruct& b) { return a.frame < b.frame; });
  ChKeyStruct* array = chinternal::NewKeys(count);
  if (!array) return -1;
  std::copy(keys.begin(), keys.end(), array);
  chinternal::AdoptKeys(Target, array, count);
  Target->dirty = 1;
  return 0;
}

// The leaf a named block goes to: by full name relative to the group, else by plain name
// from the leaf whose turn it is onwards; null when none matches.
ChannelStruct* FindNamedLeaf(const char* name) {
  ChannelStruct* found = ChGetFromFullName(Group, name);
  if (found && !found->child) return found;
  if (Target && Target->name && std::strcmp(Target->name, name) == 0) return Target;
  int32_t depth = 0;
  for (ChannelStruct* node = Target ? ChGetNext(Group, Target, &depth) : nullptr; node;
       node = ChGetNext(Group, node, &depth)) {
    if (!node->child && node->name && std::strcmp(node->name, name) == 0) return node;
  }
  return nullptr;
}

int ChannelHandler(FILE* file, int index) {
  char word[ArgumentSize];
  switch (index) {
    case KwChannel:
      // The next block before this one's end: this block fails, and the next takes the word.
      if (KeysBeyond) {
        MetInKeys = KwChannel;
        return -1;
      }
      if (Group) {
        char name[ChFullNameSize];
        if (!ChGetString(file, name)) return -1;
        if (name[0]) {
          if (ChannelStruct* leaf = FindNamedLeaf(name)) Target = leaf;
        }
      }
      ChReset(Target);
      KeysCounted = false;
      return 0;
    case KwInterpolation:
      if (!ChGetString(file, word)) return -1;
      if (std::strcmp(word, "hermite") == 0) Target->interpType = ChInterpHermite;
      if (std::strcmp(word, "linear") == 0) Target->interpType = ChInterpLinear;
      if (std::strcmp(word, "constant") == 0) Target->interpType = ChInterpConstant;
      Target->dirty = 1;
      return 0;
    case KwExtrapolation:
      if (!ChGetString(file, word)) return -1;
      if (std::strcmp(word, "constant") == 0) Target->extrapType = ChExtrapConstant;
      if (std::strcmp(word, "linear") == 0) Target->extrapType = ChExtrapLinear;
      if (std::strcmp(word, "cycle") == 0) Target->extrapType = ChExtrapCycle;
      return 0;
    case KwValue: {
      float v;
      if (!ReadSavedNumber(file, &v)) return -1;
      // Held to the channel's range, as a value set or interpolated is.
      Target->value = chinternal::ClipValue(Target, v);
      return 0;
    }
    case KwDefault:
      return ChGetString(file, word) ? 0 : -1;
    case KwSize: {
      int32_t n;
      if (!ChGetInt(file, &n)) return -1;
      KeysCounted = true;
      if (n <= 0) {
        chinternal::FreeKeys(Target);
        Target->dirty = 1;
        return 0;
      }
      return ReadKeys(file, n);
    }
    case KwKey:
      // A key after the keys the count gave: the count is below the keys held, and the block
      // fails as it does for a count above them. The key is read past, not taken as the
      // block's own words, so that the block still ends at its own "End" or the next block.
      if (!KeysCounted) return 0;
      KeysBeyond = true;
      if (!ChGetLine(file)) return -1;
      CurrentKey = ChKeyStruct{};
      KeyWordRead = false;
      return ChTokenParseFile(file, KeyKeywords, KeyHandler) == 1 ? 0 : -1;
    case KwEnd:
      return KeysBeyond ? -1 : 1;
    case KwChannelEnd:
      GroupOver = true;
      return KeysBeyond ? -1 : 1;
    default:  // "FullName"
      return 0;
  }
}

// The writer leaves out the slopes of a channel that does not interpolate by them; the reader
// gives them a fresh key's values too, whatever the file says, so that a tree read compares
// equal to the tree its saved text reads into.
void DropUnsavedSlopes(ChannelStruct* leaf) {
  if (!leaf || leaf->interpType == ChInterpHermite) return;
  const ChKeyStruct fresh;
  for (int32_t i = 0; i < leaf->size; ++i) {
    ChKeyStruct& k = leaf->keys[i];
    k.rightSlope = fresh.rightSlope;
    k.leftSlope = fresh.leftSlope;
    k.rightAutomaticSlope = fresh.rightAutomaticSlope;
    k.leftAutomaticSlope = fresh.leftAutomaticSlope;
    k.breakSlope = fresh.breakSlope;
  }
}

// A block's words; a "Channel" or "ChannelEnd" that the previous block's keys ran into is
// its first.
int ParseBlock(FILE* file) {
  KeysCounted = false;
  KeysBeyond = false;
  const int met = std::exchange(MetInKeys, -1);
  if (met >= 0) {
    const int result = ChannelHandler(file, met);
    if (result != 0) return result == 1 ? 1 : 0;
  }
  return ChTokenParseFile(file, ChannelKeywords, ChannelHandler);
}

int32_t ReadBlock(FILE* file) {
  if (ParseBlock(file) == 1) {
    DropUnsavedSlopes(Target);
    return 1;
  }
  ChReset(Target);
  return 0;
}

int32_t ReadGroup(FILE* file, ChannelStruct* group, bool selectedOnly) {
  if (!file || !group) return 0;
  Group = group;
  GroupOver = false;
  MetInKeys = -1;
  ChReset(group);
  int32_t result = 1;
  int32_t depth = 0;
  for (ChannelStruct* node = group; node && !GroupOver; node = ChGetNext(group, node, &depth)) {
    if (node->child || (selectedOnly && !node->selected)) continue;
    Target = node;
    result &= ReadBlock(file);
  }
  // A "Channel" line inside a block moves the reading to another leaf before the block's
  // end, so the leaf whose keys were read need not be the one the block closed on.
  chinternal::ForEachLeaf(group, DropUnsavedSlopes);
  Group = nullptr;
  Target = nullptr;
  MetInKeys = -1;
  return result;
}

int32_t ReadFile(const char* path, ChannelStruct* group, bool selectedOnly) {
  FILE* file = ChReadOpenFileAscii(path);
  if (!file) return 0;
  float version;
  int32_t result = 0;
  if (ChReadHeader(file, &version)) result = ReadGroup(file, group, selectedOnly);
  ChCloseFileAscii(file);
  return result;
}

const char* InterpName(int32_t type) {
  switch (type) {
    case ChInterpConstant: return "constant";
    case ChInterpLinear: return "linear";
    default: return nullptr;
  }
}

const char* ExtrapName(int32_t type) {
  switch (type) {
    case ChExtrapLinear: return "linear";
    case ChExtrapCycle: return "cycle";
    default: return nullptr;
  }
}

void SaveKey(FILE* file, const ChKeyStruct& k, bool hermite) {
  ChSetIndentLevel(2);
  ChPutFloatToken(file, "Frame", k.frame);
  ChPutFloatToken(file, "Value", k.value);
  if (k.frameLock) ChPutString(file, "FrameLock yes");
  if (k.valueLock) ChPutString(file, "ValueLock yes");
  if (k.deleteLock) ChPutString(file, "DeleteLock yes");
  if (hermite) {
    if (k.rightSlope != 0) ChPutFloatToken(file, "RightSlope", k.rightSlope);
    if (k.leftSlope != 0) ChPutFloatToken(file, "LeftSlope", k.leftSlope);
    if (!k.rightAutomaticSlope) ChPutString(file, "RightAutomaticSlope no");
    if (!k.leftAutomaticSlope) ChPutString(file, "LeftAutomaticSlope no");
    if (k.breakSlope) ChPutString(file, "BreakSlope yes");
  }
  ChPutString(file, "End");
}

// Whether every number the block of the leaf would hold is one the reader takes back: the
// reader refuses a number that is not finite, and with it the rest of the group's file.
bool Savable(const ChannelStruct* leaf) {
  const bool valueWritten = leaf->size > 0 || leaf->value != leaf->defaultValue;
  if (valueWritten && !std::isfinite(leaf->value)) return false;
  const bool hermite = leaf->interpType == ChInterpHermite;
  for (int32_t i = 0; i < leaf->size; ++i) {
    const ChKeyStruct& k = leaf->keys[i];
    if (!std::isfinite(k.frame) || !std::isfinite(k.value)) return false;
    if (hermite && (!std::isfinite(k.rightSlope) || !std::isfinite(k.leftSlope))) return false;
  }
  return true;
}

}  // namespace

// Made as every file the program writes for the user: no symbolic link followed.
FILE* ChSaveOpenFileAscii(const char* path) { return path ? LibraryCreateFile(path) : nullptr; }
FILE* ChReadOpenFileAscii(const char* path) { return path ? std::fopen(path, "r") : nullptr; }

void ChCloseFileAscii(FILE* file) {
  if (file) std::fclose(file);
}

void ChWriteHeader(FILE* file) {
  if (!file) return;
  ChSetIndentLevel(0);
  ChPutStringToken(file, "ChannelFileVersion", "1.4");
  std::time_t now = std::time(nullptr);
  char date[64];
  if (!ctime_r(&now, date)) std::strcpy(date, "\n");
  ChPutStringToken(file, "CreationDate", date);
}

int32_t ChReadHeader(FILE* file, float* version) {
  if (!file || !version) return 0;
  while (!ChGetToken(file, "ChannelFileVersion")) {
    if (std::feof(file) || std::ferror(file)) return 0;
  }
  if (!ChGetFloat(file, version)) return 0;
  ChGetLine(file);
  return 1;
}

int32_t ChSaveOneAscii(FILE* file, ChannelStruct* leaf) {
  if (!file || !leaf) return 0;
  char name[ChFullNameSize];
  if (Group && leaf != Group) {
    ChGetFullName(leaf, Group, name);
  } else {
    std::snprintf(name, sizeof name, "%s", leaf->name ? leaf->name : "");
  }
  ChSetIndentLevel(0);
  ChPutStringToken(file, "Channel", name);
  ChSetIndentLevel(1);
  // A leaf holding a number the reader refuses (which would fail the read of the rest of the
  // file) gets an empty block instead: the file still reads, and the save fails.
  if (!Savable(leaf)) {
    ChPutString(file, "End");
    return 0;
  }
  if (const char* interp = InterpName(leaf->interpType)) ChPutStringToken(file, "Interpolation", interp);
  if (const char* extrap = ExtrapName(leaf->extrapType)) ChPutStringToken(file, "Extrapolation", extrap);
  if (leaf->size > 0 || leaf->value != leaf->defaultValue) ChPutFloatToken(file, "Value", leaf->value);
  if (leaf->size > 0) {
    ChPutIntToken(file, "Size", leaf->size);
    const bool hermite = leaf->interpType == ChInterpHermite;
    for (int32_t i = 0; i < leaf->size; ++i) {
      ChSetIndentLevel(1);
      ChPutIntToken(file, "Key", i);
      SaveKey(file, leaf->keys[i], hermite);
    }
  }
  ChSetIndentLevel(1);
  ChPutString(file, "End");
  return 1;
}

int32_t ChReadOneAscii(FILE* file, ChannelStruct* leaf) {
  if (!file || !leaf) return 0;
  ChannelStruct* savedTarget = Target;
  Target = leaf;
  MetInKeys = -1;
  int32_t result = ReadBlock(file);
  MetInKeys = -1;
  Target = savedTarget;
  return result;
}

int32_t ChSaveGroupAscii(FILE* file, ChannelStruct* group) {
  if (!file || !group) return 0;
  Group = group;
  int32_t result = 1;
  chinternal::ForEachLeaf(group, [&](ChannelStruct* leaf) { result &= ChSaveOneAscii(file, leaf); });
  Group = nullptr;
  ChSetIndentLevel(0);
  ChPutString(file, "ChannelEnd");
  return result;
}

int32_t ChReadGroupAscii(FILE* file, ChannelStruct* group) { return ReadGroup(file, group, false); }

int32_t ChSaveAscii(const char* path, ChannelStruct* group) {
  FILE* file = ChSaveOpenFileAscii(path);
  if (!file) return 0;
  ChSetIndentOffset(0);
  ChWriteHeader(file);
  int32_t result = ChSaveGroupAscii(file, group);
  ChSetIndentLevel(0);
  // A full disk must not pass for a saved file.
  if (!LibraryCloseFile(file)) return 0;
  // A leaf refused for its numbers is no failure of the system's: the report names that.
  if (!result) errno = EINVAL;
  return result;
}

int32_t ChReadAscii(const char* path, ChannelStruct* group) { return ReadFile(path, group, false); }

int32_t ChReadAsciiSelected(const char* path, ChannelStruct* group) {
  return ReadFile(path, group, true);
}

int32_t ChReadVersionAscii(const char* path, float* version) {
  FILE* file = ChReadOpenFileAscii(path);
  if (!file) return 0;
  int32_t result = ChReadHeader(file, version);
  ChCloseFileAscii(file);
  return result;
}

int32_t ChWriteRawKeys(const char* path, ChannelStruct* channel, float first, float last, float step) {
  if (!channel || !path) return 0;
  if (!(step > 0) || !std::isfinite(step) || !std::isfinite(first) || !std::isfinite(last)) return 0;
  // Count the rows first (the header needs them), refusing a step too small to move the frame.
  int32_t rows = 0;
  for (float f = first; f <= last; f += step) {
    if (f + step == f || rows >= ChMaxKeys) return 0;
    ++rows;
  }
  // Nothing to sample: refused before the file is opened, which would replace it.
  if (rows == 0) return 0;
  FILE* file = ChSaveOpenFileAscii(path);
  if (!file) return 0;
  const bool group = ChIsGroup(channel);
  std::fprintf(file, "%d %d\n", rows, group ? ChGetLeafNumber(channel) : 1);
  float f = first;
  for (int32_t i = 0; i < rows; ++i, f += step) {
    if (!group) {
      std::fprintf(file, "%8.3f %10.3f\n", static_cast<double>(f),
                   static_cast<double>(ChGetInterpolatedValue(channel, f)));
      continue;
    }
    std::fprintf(file, "%8.3f", static_cast<double>(f));
    chinternal::ForEachLeaf(channel, [&](ChannelStruct* leaf) {
      std::fprintf(file, " %10.3f ", static_cast<double>(ChGetInterpolatedValue(leaf, f)));
    });
    std::fprintf(file, "\n");
  }
  return LibraryCloseFile(file) ? 1 : 0;
}

int32_t ChReadRawKeys(const char* path, ChannelStruct* channel) {
  if (!channel || !path) return 0;
  FILE* file = std::fopen(path, "r");
  if (!file) return 0;
  int32_t rows = 0, columns = 0;
  bool ok = ChGetInt(file, &rows) && ChGetInt(file, &columns);
  const int32_t leaves = ChIsGroup(channel) ? ChGetLeafNumber(channel) : 1;
  ok = ok && rows > 0 && rows <= ChMaxKeys && columns > 0 && columns == leaves;
  // The table grows as numbers are read, so a row count the file does not back costs nothing.
  std::vector<float> table;
  const size_t width = static_cast<size_t>(columns) + 1;
  for (int32_t i = 0; ok && i < rows; ++i) {
    for (size_t j = 0; ok && j < width; ++j) {
      float v = 0;
      // A frame or value that is no finite number ("nan", "inf") refuses the table.
      ok = ChGetFloat(file, &v) != 0 && std::isfinite(v);
      table.push_back(v);
    }
  }
  std::fclose(file);
  if (!ok) return 0;

  // Rows go in ascending frame order, so the keys do too.
  std::vector<int32_t> order(static_cast<size_t>(rows));
  std::iota(order.begin(), order.end(), 0);
  std::stable_sort(order.begin(), order.end(), [&](int32_t a, int32_t b) {
    return table[static_cast<size_t>(a) * width] < table[static_cast<size_t>(b) * width];
  });

  ChReset(channel);
  size_t column = 0;
  bool allocated = true;
  chinternal::ForEachLeaf(channel, [&](ChannelStruct* leaf) {
    ++column;
    if (!allocated) return;
    ChKeyStruct* keys = chinternal::NewKeys(rows);
    if (!keys) {
      allocated = false;
      return;
    }
    for (int32_t i = 0; i < rows; ++i) {
      const float* row = &table[static_cast<size_t>(order[static_cast<size_t>(i)]) * width];
      keys[i].frame = row[0];
      keys[i].value = row[column];
    }
    chinternal::AdoptKeys(leaf, keys, rows);
    ChSetInterpType(leaf, ChInterpLinear);
  });
  if (!allocated) {
    ChReset(channel);
    return 0;
  }
  return 1;
}
