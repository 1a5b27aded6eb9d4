// The Batch node blocks of scene files: one writer and one reader per kind.
#include "action/batch_block.h"

#include <cmath>
#include <cstring>

#include "action/action.h"
#include "base/library_path.h"
#include "channels/chIO.h"
#include "colour/colour.h"
#include "effects/filter.h"
#include "keyer/keyModule.h"

namespace {

// What a keyword handler made of a word: not one of its keywords, or a keyword whose value
// was read, or a keyword whose value is missing (the file ended).
enum class Value { Unknown, Read, Missing };

// The words of one block up to its "End": braces are skipped, every other word goes to the
// handler. 1 at "End"; 0 with a message at an unknown word or at the end of the file.
template <class Handler>
int32_t ReadBlock(const char* reader, FILE* file, Handler&& handle) {
  char word[BatchSetupNameSize];
  for (;;) {
    if (!ChGetString(file, word)) {
      if (!file || std::feof(file) || std::ferror(file)) {
        std::printf("%s: Error, the file ends inside the block\n", reader);
      } else {
        std::printf("%s: Error, unknown token of more than %d characters\n", reader,
                    BatchSetupNameSize - 1);
      }
      return 0;
    }
    if (std::strcmp(word, "End") == 0) return 1;
    if (std::strcmp(word, "{") == 0 || std::strcmp(word, "}") == 0) continue;
    switch (handle(word)) {
      case Value::Read:
        break;
      case Value::Unknown:
        std::printf("%s: Error, unknown token '%s'\n", reader, word);
        return 0;
      case Value::Missing:
        std::printf("%s: Error, no value for '%s'\n", reader, word);
        return 0;
    }
  }
}

bool Is(const char* word, const char* keyword) { return std::strcmp(word, keyword) == 0; }

Value Int(FILE* file, int32_t* out) { return ChGetInt(file, out) ? Value::Read : Value::Missing; }

Value Float(FILE* file, float* out) {
  return ChGetFloat(file, out) ? Value::Read : Value::Missing;
}

Value Flag(FILE* file, int32_t* out) {
  return ChGetBoolean(file, out) ? Value::Read : Value::Missing;
}

// A "Type" kept when it is 0 to max, else 0.
Value Type(FILE* file, int32_t* out, int32_t max) {
  int32_t value = 0;
  if (!ChGetInt(file, &value)) return Value::Missing;
  *out = value >= 0 && value <= max ? value : 0;
  return Value::Read;
}

// "SetupName": the word through the setup name rule. A word too long for the field cannot
// name a setup of the library, so the node is marked missing without one.
Value SetupName(FILE* file, BNode* bnode, CoNode* node, const char* directory,
                const char* extension) {
  char word[BatchSetupNameSize];
  if (ChGetString(file, word)) {
    BatchSetSetupName(word, bnode, node, directory, extension);
    return Value::Read;
  }
  if (!file || std::feof(file) || std::ferror(file)) return Value::Missing;
  std::printf("BatchSetSetupName: Error, a setup name of more than %d characters\n",
              BatchSetupNameSize - 1);
  BatchSetSetupName("None", bnode, node, directory, extension);
  bnode->state = BATCH_STATE_MISSING;
  return Value::Read;
}

// "SetupName" names the setup file, or "None" when the node uses none. A name that would not
// read back as one word (empty, or holding white space) would let the reader take the words
// after it, up to the next record's, as its own: it is written as "None", with a message.
void PutSetupName(const char* writer, BNode* bnode, FILE* file) {
  const char* name = bnode->setupName;
  bool named = bnode->setupNameSet != BatchSetupNameDefault;
  if (named && (!name[0] || std::strpbrk(name, " \t\n\r\v\f"))) {
    std::printf("%s: Error, setup name '%s' cannot be written as one word\n", writer, name);
    named = false;
  }
  ChPutStringToken(file, "SetupName", named ? name : "None");
}

void PutEnd(FILE* file) { ChPutString(file, "End"); }

// A colour percentage of the Coloured block to its byte: the integer part of v x 2.55 + 0.5
// taken modulo 256, in single precision, so that 50 gives 128 as written files expect.
uint32_t ColourByte(float v) {
  const float scaled = v * 2.55f + 0.5f;
  if (!std::isfinite(scaled)) return 0;
  double byte = std::fmod(std::trunc(double(scaled)), 256.0);
  if (byte < 0) byte += 256.0;
  return uint32_t(byte);
}

float ColourPercent(uint32_t colour, int shift) { return float((colour >> shift) & 0xFFu) / 2.55f; }

}  // namespace

int32_t BatchOutputBNodeWrite(BNode* bnode, FILE* file) {
  const BNodeOutput& p = bnode->param.output;
  ChPutBooleanToken(file, "LocalStartEnd", p.LocalStartEnd);
  ChPutIntToken(file, "StartFrame", p.StartFrame);
  ChPutIntToken(file, "EndFrame", p.EndFrame);
  PutEnd(file);
  return 1;
}

int32_t BatchColourBNodeWrite(BNode* bnode, FILE* file) {
  const BNodeColoured& p = bnode->param.coloured;
  ChPutIntToken(file, "Type", p.Type);
  ChPutFloatToken(file, "Red", ColourPercent(p.colour, 0));
  ChPutFloatToken(file, "Green", ColourPercent(p.colour, 8));
  ChPutFloatToken(file, "Blue", ColourPercent(p.colour, 16));
  PutEnd(file);
  return 1;
}

int32_t BatchLogicBNodeWrite(BNode* bnode, FILE* file) {
  ChPutIntToken(file, "Type", bnode->param.typed.Type);
  PutEnd(file);
  return 1;
}

int32_t BatchFlipBNodeWrite(BNode* bnode, FILE* file) { return BatchLogicBNodeWrite(bnode, file); }

int32_t BatchAutoBNodeWrite(BNode* bnode, FILE* file) {
  const BNodeAutoMatte& p = bnode->param.autoMatte;
  ChPutFloatToken(file, "Min", p.Min);
  ChPutFloatToken(file, "Max", p.Max);
  ChPutFloatToken(file, "Gain", p.Gain);
  PutEnd(file);
  return 1;
}

int32_t BatchLevelBNodeWrite(BNode* bnode, FILE* file) {
  const BNodePosterise& p = bnode->param.posterise;
  ChPutIntToken(file, "Type", p.Type);
  ChPutIntToken(file, "Level", p.Level);
  PutEnd(file);
  return 1;
}

int32_t BatchQCompBNodeWrite(BNode* bnode, FILE* file) {
  const BNodeQuickComposite& p = bnode->param.quickComposite;
  ChPutFloatToken(file, "Front", p.Front);
  ChPutFloatToken(file, "Back", p.Back);
  ChPutBooleanToken(file, "Invert", p.Invert);
  ChPutIntToken(file, "Type", p.Type);
  PutEnd(file);
  return 1;
}

int32_t BatchCCBNodeWrite(BNode* bnode, FILE* file) {
  PutSetupName("BatchCCBNodeWrite", bnode, file);
  PutEnd(file);
  return 1;
}

int32_t BatchKeyerBNodeWrite(BNode* bnode, FILE* file) {
  PutSetupName("BatchKeyerBNodeWrite", bnode, file);
  ChPutIntToken(file, "Type", bnode->param.typed.Type);
  PutEnd(file);
  return 1;
}

int32_t BatchFilterBNodeWrite(BNode* bnode, FILE* file) {
  PutSetupName("BatchFilterBNodeWrite", bnode, file);
  PutEnd(file);
  return 1;
}

int32_t BatchActionBNodeWrite(BNode* bnode, FILE* file) {
  PutSetupName("BatchActionBNodeWrite", bnode, file);
  PutEnd(file);
  return 1;
}

int32_t BatchClipBNodeWrite(BNode* bnode, FILE* file) {
  const BNodeClip& p = bnode->param.clip;
  ChPutUIDToken(file, "ClipUID", p.clipId.host, p.clipId.seconds, p.clipId.microseconds);
  ChPutEscapedStringToken(file, "ClipName", p.clipName);
  ChPutIntToken(file, "Offset", p.clipOffset);
  PutEnd(file);
  return 1;
}

int32_t BatchPlainBNodeWrite(BNode*, FILE*) { return 1; }

int32_t BatchOutputBNodeRead(BNode* bnode, CoNode*, FILE* file) {
  BNodeOutput& p = bnode->param.output;
  return ReadBlock("BatchOutputBNodeRead", file, [&](const char* word) {
    if (Is(word, "LocalStartEnd")) return Flag(file, &p.LocalStartEnd);
    if (Is(word, "StartFrame")) return Int(file, &p.StartFrame);
    if (Is(word, "EndFrame")) return Int(file, &p.EndFrame);
    return Value::Unknown;
  });
}

int32_t BatchColourBNodeRead(BNode* bnode, CoNode*, FILE* file) {
  BNodeColoured& p = bnode->param.coloured;
  // A component the block does not give is 0.
  uint32_t bytes[3] = {0, 0, 0};
  return ReadBlock("BatchColourBNodeRead", file, [&](const char* word) {
    if (Is(word, "Type")) return Type(file, &p.Type, 6);
    if (Is(word, "Length")) {  // older files: read and ignored
      int32_t ignored;
      return Int(file, &ignored);
    }
    const int component = Is(word, "Red") ? 0 : Is(word, "Green") ? 1 : Is(word, "Blue") ? 2 : -1;
    if (component < 0) return Value::Unknown;
    float v = 0;
    if (Float(file, &v) != Value::Read) return Value::Missing;
    bytes[component] = ColourByte(v);
    p.colour = bytes[0] | bytes[1] << 8 | bytes[2] << 16;
    return Value::Read;
  });
}

int32_t BatchLogicBNodeRead(BNode* bnode, CoNode*, FILE* file) {
  return ReadBlock("BatchLogicBNodeRead", file, [&](const char* word) {
    return Is(word, "Type") ? Type(file, &bnode->param.typed.Type, 4) : Value::Unknown;
  });
}

int32_t BatchFlipBNodeRead(BNode* bnode, CoNode*, FILE* file) {
  return ReadBlock("BatchFlipBNodeRead", file, [&](const char* word) {
    return Is(word, "Type") ? Type(file, &bnode->param.typed.Type, 2) : Value::Unknown;
  });
}

int32_t BatchAutoBNodeRead(BNode* bnode, CoNode*, FILE* file) {
  BNodeAutoMatte& p = bnode->param.autoMatte;
  return ReadBlock("BatchAutoBNodeRead", file, [&](const char* word) {
    if (Is(word, "Min")) return Float(file, &p.Min);
    if (Is(word, "Max")) return Float(file, &p.Max);
    if (Is(word, "Gain")) return Float(file, &p.Gain);
    return Value::Unknown;
  });
}

int32_t BatchLevelBNodeRead(BNode* bnode, CoNode*, FILE* file) {
  BNodePosterise& p = bnode->param.posterise;
  return ReadBlock("BatchLevelBNodeRead", file, [&](const char* word) {
    if (Is(word, "Type")) return Type(file, &p.Type, 2);
    if (Is(word, "Level")) return Int(file, &p.Level);
    return Value::Unknown;
  });
}

int32_t BatchQCompBNodeRead(BNode* bnode, CoNode*, FILE* file) {
  BNodeQuickComposite& p = bnode->param.quickComposite;
  return ReadBlock("BatchQCompBNodeRead", file, [&](const char* word) {
    if (Is(word, "Front")) return Float(file, &p.Front);
    if (Is(word, "Back")) return Float(file, &p.Back);
    if (Is(word, "Invert")) return Flag(file, &p.Invert);
    if (Is(word, "Type")) return Type(file, &p.Type, 2);
    return Value::Unknown;
  });
}

int32_t BatchCCBNodeRead(BNode* bnode, CoNode* node, FILE* file) {
  return ReadBlock("BatchCCBNodeRead", file, [&](const char* word) {
    if (Is(word, "SetupName")) return SetupName(file, bnode, node, ColourDirectory, "correct");
    if (Is(word, "Type")) {  // read and ignored
      int32_t ignored;
      return Int(file, &ignored);
    }
    return Value::Unknown;
  });
}

int32_t BatchKeyerBNodeRead(BNode* bnode, CoNode* node, FILE* file) {
  return ReadBlock("BatchKeyerBNodeRead", file, [&](const char* word) {
    if (Is(word, "SetupName")) return SetupName(file, bnode, node, KeyDirectory, "key");
    if (Is(word, "Type")) return Type(file, &bnode->param.typed.Type, 1);
    return Value::Unknown;
  });
}

int32_t BatchFilterBNodeRead(BNode* bnode, CoNode* node, FILE* file) {
  return ReadBlock("BatchFilterBNodeRead", file, [&](const char* word) {
    if (Is(word, "SetupName")) return SetupName(file, bnode, node, FilterDirectory, "filter");
    return Value::Unknown;
  });
}

int32_t BatchActionBNodeRead(BNode* bnode, CoNode* node, FILE* file) {
  return ReadBlock("BatchActionBNodeRead", file, [&](const char* word) {
    if (Is(word, "SetupName")) return SetupName(file, bnode, node, ActionDirectory, "action");
    return Value::Unknown;
  });
}

int32_t BatchClipBNodeRead(BNode* bnode, CoNode*, FILE* file) {
  BNodeClip& p = bnode->param.clip;
  const int32_t result = ReadBlock("BatchClipBNodeRead", file, [&](const char* word) {
    if (Is(word, "ClipUID")) {
      int32_t host = 0, rest[2] = {0, 0};
      if (!ChGetUID(file, &host, rest)) return Value::Missing;
      p.clipId = {host, rest[0], rest[1]};
      return Value::Read;
    }
    if (Is(word, "ClipID")) {  // older files: the number is dropped with the identity
      int32_t ignored;
      if (Int(file, &ignored) != Value::Read) return Value::Missing;
      p.clipId.host = 0;
      return Value::Read;
    }
    if (Is(word, "ClipName")) {
      char name[BatchClipNameSize];
      if (!ChGetEscapedString(file, name)) {
        // A name longer than the field was read to its closing quote and keeps its first 63
        // characters, as no desktop clip has a longer name.
        if (std::feof(file) || std::ferror(file)) return Value::Missing;
        std::printf("BatchClipBNodeRead: Error, clip name '%s...' cut to %d characters\n", name,
                    BatchClipNameSize - 1);
      }
      std::memcpy(p.clipName, name, sizeof name);
      return Value::Read;
    }
    if (Is(word, "Offset")) return Int(file, &p.clipOffset);
    return Value::Unknown;
  });
  if (result) {
    // An older file without identity finds its clip by name only.
    p.clipSet = p.clipId.host != 0 || std::strcmp(p.clipName, "None") != 0 ? 1 : 0;
  }
  return result;
}

int32_t BatchPlainBNodeRead(BNode*, CoNode*, FILE*) { return 1; }

void BatchSetSetupName(const char* word, BNode* bnode, CoNode* node, const char* directory,
                       const char* extension) {
  if (!bnode) return;
  // An extension part (after the last '.') too long for a library extension names no file of
  // the library: the path builder would give up on it.
  const char* dot = word ? std::strrchr(word, '.') : nullptr;
  const bool longExtension = dot && std::strlen(dot + 1) >= size_t(LibraryExtensionSize);
  if (!word || std::strcmp(word, "None") == 0 || !word[0] || word[0] == '.' ||
      std::strpbrk(word, "/:") || longExtension) {
    if (word && word[0] && std::strcmp(word, "None") != 0) {
      std::printf("BatchSetSetupName: Error, '%s' is not a setup name of the library\n", word);
      bnode->state = BATCH_STATE_MISSING;
    }
    const char* name = CoNodeGetName(node);
    std::strncpy(bnode->setupName, name ? name : "", BatchSetupNameSize - 1);
    bnode->setupName[BatchSetupNameSize - 1] = '\0';
    bnode->setupNameSet = BatchSetupNameDefault;
    return;
  }
  bnode->setupNameSet = BatchSetupNameFile;
  std::strncpy(bnode->setupName, word, BatchSetupNameSize - 1);
  bnode->setupName[BatchSetupNameSize - 1] = '\0';
  // Room for a full directory, the name and the extension: a bare name with a short enough
  // extension never makes the path builder give up.
  char path[3 * LibraryPathSize];
  LibraryMakePath(directory, extension, bnode->setupName, path, sizeof path);
  if (!BatchFileExists(path)) bnode->state = BATCH_STATE_MISSING;
}

int32_t BatchFileExists(const char* path) {
  if (!path) return 0;
  FILE* file = std::fopen(path, "r");
  if (!file) return 0;
  std::fclose(file);
  return 1;
}
