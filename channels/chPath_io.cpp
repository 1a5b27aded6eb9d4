#include "channels/chPath_io.h"

#include <unistd.h>

#include <cmath>
#include <cstring>
#include <ctime>

#include "channels/chIO.h"
#include "base/library_path.h"

namespace {

enum { PathSize, PathClosed, PathDimension, PathKey, PathEnd };
const char* const PathTable[] = {"Size", "Closed", "Dimension", "Key", "End", nullptr};

enum {
  KeyFrame,
  KeyPosition,
  KeyRightTangent,
  KeyLeftTangent,
  KeyAutomaticTangent,
  KeyContinuity,
  KeyLock,
  KeyLockIndex,
  KeyEnd
};
const char* const KeyTable[] = {"Frame",      "Position",         "RightTangent",
                                "LeftTangent", "AutomaticTangent", "Continuity",
                                "Lock",       "LockIndex",        "End",
                                nullptr};

// 1 with the next word, 0 at the end of the file (or on a read error), -1 when a word was
// there but did not fit: it has been consumed, so a loop over words always moves on.
int ReadWord(FILE* file, char (&word)[ChPushSize]) {
  if (ChGetString(file, word)) return 1;
  return std::feof(file) || std::ferror(file) ? 0 : -1;
}

// A key number that is infinite or no number fails the read: the curve through that key
// would be no number, and a save would write the key so again.
int ReadNumber(FILE* file, float* value) { return ChGetFloat(file, value) && std::isfinite(*value); }

int ReadPoint(FILE* file, float* p) {
  return ChGetVector(file, &p[0], &p[1], &p[2]) && std::isfinite(p[0]) && std::isfinite(p[1]) &&
         std::isfinite(p[2]);
}

enum class KeyRead { Failed, Done, AtEnd };

// Reads one key after its "Key" word. A key that runs into the end of the file ends there
// with what it has, and the file is known to be cut short. The word that ended the key (the
// one after its "End", or the word that is no key keyword) is left in word, empty when the
// file ended.
KeyRead ReadKey(FILE* file, ChPathKeyStruct** out, char (&word)[ChPushSize]) {
  ChPathKeyStruct* key = ChPathKeyAllocate();
  if (!key) return KeyRead::Failed;
  int got = ReadWord(file, word);
  if (got == 0) {
    delete key;
    return KeyRead::Failed;
  }
  int index = got == 1 ? ChTokenParse(KeyTable, word) : -1;
  // A key opens with one of its values: any other word (the next block's, where the count
  // promised more keys than the path holds) is no key, and no key is made up from it.
  if (index < 0 || index == KeyEnd) {
    delete key;
    return KeyRead::Failed;
  }
  while (index >= 0) {
    int ok = 1;
    switch (index) {
      case KeyFrame: ok = ReadNumber(file, &key->frame); break;
      case KeyPosition: ok = ReadPoint(file, key->pos); break;
      case KeyRightTangent: ok = ReadPoint(file, key->rightTangent); break;
      case KeyLeftTangent: ok = ReadPoint(file, key->leftTangent); break;
      case KeyAutomaticTangent: ok = ChGetBoolean(file, &key->automatic); break;
      case KeyContinuity: ok = ChGetInt(file, &key->continuity); break;
      case KeyLock: ok = ChGetBoolean(file, &key->locked); break;
      case KeyLockIndex: ok = ChGetInt(file, &key->lockIndex); break;
      case KeyEnd:
        // The word after the key's "End": the next key's "Key" or the block's "End".
        if (ReadWord(file, word) != 1) word[0] = '\0';
        *out = key;
        return KeyRead::Done;
      default: break;
    }
    if (!ok) {
      delete key;
      return KeyRead::Failed;
    }
    got = ReadWord(file, word);
    if (got != 1) {
      if (got == 0 && std::feof(file)) {
        *out = key;
        return KeyRead::AtEnd;
      }
      delete key;
      return KeyRead::Failed;
    }
    index = ChTokenParse(KeyTable, word);
  }
  *out = key;
  // A word that ends the key and also the file is a word cut short, not the next key's "Key".
  return got == 1 && std::feof(file) ? KeyRead::AtEnd : KeyRead::Done;
}

// Skips words up to and including the keyword; false at the end of the file.
bool SkipTo(FILE* file, const char* keyword) {
  char word[ChPushSize];
  for (;;) {
    int got = ReadWord(file, word);
    if (got == 0) return false;
    if (got == 1 && std::strcmp(word, keyword) == 0) return true;
  }
}

// A standalone file starts and ends with the indentation at level and offset 0.
void ResetIndent() {
  ChSetIndentLevel(0);
  ChSetIndentOffset(0);
}

// Whether every number the keys of the path would write is one the reader takes back: the
// reader refuses a number that is not finite, and with it the rest of the block.
bool Savable(const ChPathStruct* path) {
  const auto finite = [](const float* p) {
    return std::isfinite(p[0]) && std::isfinite(p[1]) && std::isfinite(p[2]);
  };
  for (const ChPathKeyStruct* k = path->first; k; k = k->next) {
    if (!std::isfinite(k->frame) || !finite(k->pos) || !finite(k->rightTangent) ||
        !finite(k->leftTangent))
      return false;
  }
  return true;
}

// Closes a file that was written; 0 when anything written did not reach it.
int FinishWrite(FILE* file, int result) {
  ResetIndent();
  return LibraryCloseFile(file) ? result : 0;
}

}  // namespace

FILE* ChPathSaveOpenFileAscii(const char* fileName) { return fileName ? LibraryCreateFile(fileName) : nullptr; }

FILE* ChPathReadOpenFileAscii(const char* fileName) {
  return fileName ? std::fopen(fileName, "r") : nullptr;
}

void ChPathCloseFileAscii(FILE* file) {
  if (file) std::fclose(file);
}

void ChPathWriteHeader(FILE* file) {
  if (!file) return;
  ChSetIndentLevel(0);
  ChPutStringToken(file, "ChannelPathFileVersion", "1.2");
  std::time_t now = std::time(nullptr);
  char date[64];
  // The date text carries its own newline, so an empty line follows it.
  if (!ctime_r(&now, date)) std::strcpy(date, "\n");
  ChPutStringToken(file, "CreationDate", date);
}

int ChPathReadHeader(FILE* file, float* version) {
  if (!file || !version) return 0;
  if (!ChGetFloatToken(file, "ChannelPathFileVersion", version)) return 0;
  ChGetLine(file);
  return 1;
}

int ChPathSaveOneAscii(FILE* file, ChPathStruct* path) {
  if (!file || !path) return 0;
  ChSetIndentLevel(0);
  ChPutStringToken(file, "Path", path->name);
  ChSetIndentLevel(1);
  ChPutIntToken(file, "Dimension", path->dimension);
  ChPutBooleanToken(file, "Closed", path->closed);
  // A path holding a number the reader refuses gets a block without keys instead: the file
  // and the blocks after it still read, and the save fails.
  const bool savable = Savable(path);
  ChPutIntToken(file, "Size", savable ? path->size : 0);
  for (ChPathKeyStruct* k = savable ? path->first : nullptr; k; k = k->next) {
    ChSetIndentLevel(1);
    ChPutString(file, "Key");
    ChSetIndentLevel(2);
    ChPutFloatToken(file, "Frame", k->frame);
    ChPutVectorToken(file, "Position", k->pos[0], k->pos[1], k->pos[2]);
    ChPutVectorToken(file, "RightTangent", k->rightTangent[0], k->rightTangent[1],
                     k->rightTangent[2]);
    ChPutVectorToken(file, "LeftTangent", k->leftTangent[0], k->leftTangent[1],
                     k->leftTangent[2]);
    ChPutBooleanToken(file, "AutomaticTangent", k->automatic);
    ChPutIntToken(file, "Continuity", k->continuity);
    ChPutBooleanToken(file, "Lock", k->locked);
    ChPutIntToken(file, "LockIndex", k->lockIndex);
    ChPutString(file, "End");
  }
  ChSetIndentLevel(1);
  ChPutString(file, "End");
  ChSetIndentLevel(0);
  ChPutCR(file);
  return savable ? 1 : 0;
}

int ChPathReadOneAscii(FILE* file, ChPathStruct* path) {
  if (!file || !path) return 0;
  ChPathClear(path);
  const float current[3] = {ChGetCurrentValue(path->xChannel), ChGetCurrentValue(path->yChannel),
                            ChGetCurrentValue(path->zChannel)};
  ChPathSetCurrentValue(path, current);

  // The "Path" word, the name and anything else before "Dimension" are passed over: the
  // path keeps its own name.
  if (!SkipTo(file, "Dimension")) return 0;
  char word[ChPushSize];
  int index = PathDimension;
  while (index != PathSize) {
    if (index == PathDimension) {
      int32_t dimension;
      if (!ChGetInt(file, &dimension)) return 0;
      path->dimension = IntLimit(dimension, 2, 3);
    } else if (index == PathClosed) {
      if (!ChGetBoolean(file, &path->closed)) return 0;
    }
    int got = ReadWord(file, word);
    if (got == 0) return 0;
    index = got == 1 ? ChTokenParse(PathTable, word) : -1;
  }
  int32_t count;
  if (!ChGetInt(file, &count)) return 0;
  if (count <= 0) return 1;
  if (ReadWord(file, word) != 1 || std::strcmp(word, "Key") != 0) return 0;
  // The count only bounds the loop: every key consumes words, so a file that promises more
  // keys than it holds fails at its end.
  // A key cut short by the end of the file is kept, but the file is truncated and the read
  // fails, as it does when keys are missing.
  for (int32_t i = 0; i < count; ++i) {
    ChPathKeyStruct* key = nullptr;
    KeyRead read = ReadKey(file, &key, word);
    if (read == KeyRead::Failed) return 0;
    ChPathKeyInsertAfter(path, path->last, key);
    // The file keeps no record of where a closed path's last key stood before closing: read
    // back, the path reopens with its last key where it lies.
    if (path->closed) std::memcpy(path->savedLastPos, key->pos, sizeof path->savedLastPos);
    if (read == KeyRead::AtEnd) return 0;
    // The last key the count gives is followed by the block's "End": another key there means
    // a count below the keys held, which fails the read as a count above them does.
    if (i == count - 1 && std::strcmp(word, "End") != 0) return 0;
  }
  return 1;
}

int ChPathSaveAscii(const char* fileName, ChPathStruct* path) {
  FILE* file = ChPathSaveOpenFileAscii(fileName);
  if (!file) return 0;
  ResetIndent();
  ChPathWriteHeader(file);
  int result = ChPathSaveOneAscii(file, path);
  return FinishWrite(file, result);
}

int ChPathReadAscii(const char* fileName, ChPathStruct* path) {
  FILE* file = ChPathReadOpenFileAscii(fileName);
  if (!file) return 0;
  float version;
  int result = ChPathReadHeader(file, &version) && SkipTo(file, "Path") &&
               ChPathReadOneAscii(file, path);
  std::fclose(file);
  return result ? 1 : 0;
}

int ChPathArraySaveAscii(const char* fileName, ChPathStruct** paths, int32_t count) {
  FILE* file = ChPathSaveOpenFileAscii(fileName);
  if (!file) return 0;
  ResetIndent();
  ChPathWriteHeader(file);
  int result = paths || count <= 0 ? 1 : 0;
  for (int32_t i = 0; paths && i < count; ++i) {
    if (!ChPathSaveOneAscii(file, paths[i])) result = 0;
  }
  return FinishWrite(file, result);
}

int ChPathArrayReadAscii(const char* fileName, ChPathStruct** paths, int32_t count) {
  FILE* file = ChPathReadOpenFileAscii(fileName);
  if (!file) return 0;
  float version;
  if (!ChPathReadHeader(file, &version)) {
    std::fclose(file);
    return 0;
  }
  // A failed block does not stop the others: each read looks for its own "Dimension".
  int result = 1;
  for (int32_t i = 0; i < count; ++i) {
    if (!paths || !ChPathReadOneAscii(file, paths[i])) result = 0;
  }
  std::fclose(file);
  return result;
}
