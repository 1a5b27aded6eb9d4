// Keyword-token files as the effect setups read them: a keyword table dispatching to the
// value readers, every reader with its bounded buffer.
#include <cstdio>
#include <string>

#include "channels/chIO.h"
#include "tests/fuzz/fuzz.h"

namespace {

// A keyword's position here is the index handle switches on, so the two must change together:
// "Matrix" is 8 and reads nine floats, "End" is 13 and falls to the default.
const char* const Keywords[] = {"Version", "Name", "Title", "Count", "Id", "Gain", "On", "Position",
                                "Matrix", "Levels", "Mode", "UID", "Text", "End", nullptr};
const ChFlagTableEntry Modes[] = {{0, "Off"}, {1, "Add"}, {2, "Multiply"}, {-1, "END_OF_TABLE"}};

int handle(FILE* f, int index) {
  // The string readers get this buffer without its size, so their own bound has to fit in 32
  // bytes.
  char text[32];
  int32_t i = 0, v[4];
  float x = 0, y = 0, z = 0, m[9];
  switch (index) {
    case 0: return ChGetFloat(f, &x) == 1 ? 0 : -1;
    case 1: return ChGetString(f, text) == 1 ? 0 : -1;
    case 2: return ChGetComplexString(f, text) == 1 ? 0 : -1;
    case 3: return ChGetInt(f, &i) == 1 ? 0 : -1;
    case 4: return ChGetLong(f, &i) == 1 ? 0 : -1;
    case 5: return ChGetFloat(f, &x) == 1 ? 0 : -1;
    case 6: return ChGetBoolean(f, &i) == 1 ? 0 : -1;
    case 7: return ChGetVector(f, &x, &y, &z) == 1 ? 0 : -1;
    case 8: return ChGetGenVector(f, 9, m) == 1 ? 0 : -1;
    case 9: return ChGetIntVector(f, 4, v) == 1 ? 0 : -1;
    case 10: return ChGetMix(f, &i, Modes) == 1 ? 0 : -1;
    case 11: return ChGetUID(f, &v[0], &v[1]) == 1 ? 0 : -1;
    case 12: return ChGetEscapedString(f, text) == 1 ? 0 : -1;
    default: return 1;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string path = FuzzFile(data, size, "fuzz.tokens");
  FILE* f = std::fopen(path.c_str(), "r");
  if (!f) FuzzFail("the scratch file does not open");
  // The result is dropped because malformed input is an ordinary outcome here.
  ChTokenParseFile(f, Keywords, handle);
  // Rewinding also clears the end-of-file and error flags, so the line reader gets the same bytes
  // from the start, wherever the token pass stopped.
  std::rewind(f);
  while (ChGetLine(f)) {
  }
  std::fclose(f);
  return 0;
}
