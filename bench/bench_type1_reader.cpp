// bench-libs: zelko_gfont Freetype::Freetype
// A whole URW font in the hexadecimal Type 1 form (converted by t1ascii), tokenized and its
// encrypted part decrypted by the font file reader, and its font program run by the font
// interpreter up to its definefont, against FreeType opening the same file; and the font
// opened through the reader's interface with its glyphs of codes 32 to 254 decoded, against
// FreeType opening it and loading the same glyphs unscaled.
#include <benchmark/benchmark.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <ft2build.h>
#include FT_FREETYPE_H

#include "text/gfont/gfontdata.h"
#include "text/gfont/type1/allocpool.h"
#include "text/gfont/type1/fontfile.h"
#include "text/gfont/type1/interpreter.h"
#include "text/gfont/type1/type1.h"
#include "bench/bench_urw_font.h"

namespace {

const std::string& FontPath() {
  static const ConvertedFont font;
  return font.path;
}

// Every token of the font, with its strings and charstring bytes; the number of tokens.
long ReadFont(const char* path) {
  AllocPool* pool = NewCurrentPool();
  if (!pool) return -1;
  File* file = new File(path, "r");
  long tokens = 0;
  if (file && file->isValid()) {
    char token[TokenBufferSize];
    long count = 0;
    while (!file->eof() && file->ReadToken(token) && !file->eof()) {
      ++tokens;
      if (std::strcmp(token, "eexec") == 0) {
        file->SetFilter(1);
      } else if (std::strcmp(token, "closefile") == 0) {
        file->SetFilter(0);
      } else if (std::strcmp(token, "(") == 0) {
        file->ReadString(new AString(0));
      } else if (std::strcmp(token, "RD") == 0) {
        for (long i = 0; i < count; ++i) file->ReadByte();
      }
      count = std::strtol(token, nullptr, 10);
    }
  }
  delete file;
  delete pool;
  return tokens;
}

void BM_Type1ReaderTokenizeAndDecrypt(benchmark::State& state) {
  const std::string& path = FontPath();
  if (path.empty()) {
    state.SkipWithError("t1ascii did not convert the font");
    return;
  }
  long tokens = 0;
  for (auto _ : state) {
    tokens = ReadFont(path.c_str());
    benchmark::DoNotOptimize(tokens);
  }
  if (tokens < 1000) state.SkipWithError("the font was not read through");
  state.counters["tokens"] = static_cast<double>(tokens);
}
BENCHMARK(BM_Type1ReaderTokenizeAndDecrypt)->Unit(benchmark::kMillisecond);

// The interpreter's whole run over the font program, with the size its pool reached (the pool
// never gives memory back, so its size at the end is its peak).
void BM_Type1InterpreterFontProgram(benchmark::State& state) {
  const std::string& path = FontPath();
  if (path.empty()) {
    state.SkipWithError("t1ascii did not convert the font");
    return;
  }
  double poolBytes = 0, poolBlocks = 0;
  for (auto _ : state) {
    FontInterpreter* interpreter = FontInterpreter::Create();
    if (!interpreter) {
      state.SkipWithError("no interpreter");
      break;
    }
    int ran = interpreter->RunFontProgram(path.c_str());
    bool defined = ran && interpreter->fontDict;
    if (!defined) {
      delete interpreter;
      state.SkipWithError("the font program did not reach its definefont");
      break;
    }
    state.PauseTiming();
    poolBytes = poolBlocks = 0;
    for (MemBlock* block = allocPool->First(); block; block = block->GetNext()) {
      poolBytes += block->GetSize();
      ++poolBlocks;
    }
    state.ResumeTiming();
    delete interpreter;
  }
  state.counters["pool_peak_bytes"] = poolBytes;
  state.counters["pool_blocks"] = poolBlocks;
}
BENCHMARK(BM_Type1InterpreterFontProgram)->Unit(benchmark::kMillisecond);

void BM_FreeTypeNewFace(benchmark::State& state) {
  const std::string& path = FontPath();
  FT_Library library = nullptr;
  if (path.empty() || FT_Init_FreeType(&library) != 0) {
    state.SkipWithError("no font or no FreeType");
    return;
  }
  for (auto _ : state) {
    FT_Face face = nullptr;
    if (FT_New_Face(library, path.c_str(), 0, &face) != 0) {
      state.SkipWithError("FreeType did not open the font");
      break;
    }
    FT_Done_Face(face);
  }
  FT_Done_FreeType(library);
}
BENCHMARK(BM_FreeTypeNewFace)->Unit(benchmark::kMillisecond);

// The names of codes 32 to 254 under the font's standard encoding, as the reader finds them.
const std::vector<std::string>& GlyphNames() {
  static const std::vector<std::string> names = [] {
    std::vector<std::string> found;
    Type1FontHandle* font = AdobeType1Open(FontPath().c_str(), EncodingStandard);
    if (!font) return found;
    for (int code = 32; code <= 254; ++code) {
      GFontChar* glyph = AdobeType1NextGlyphs(font);
      if (!glyph) continue;
      found.push_back(glyph->name);
      GfCharEmpty(glyph);
      std::free(glyph);
    }
    AdobeType1Close(font);
    return found;
  }();
  return names;
}

void BM_Type1OpenAndDecodeGlyphs(benchmark::State& state) {
  const std::string& path = FontPath();
  if (path.empty()) {
    state.SkipWithError("t1ascii did not convert the font");
    return;
  }
  long glyphs = 0;
  for (auto _ : state) {
    Type1FontHandle* font = AdobeType1Open(path.c_str(), EncodingStandard);
    if (!font) {
      state.SkipWithError("the reader did not open the font");
      break;
    }
    glyphs = 0;
    for (int code = 32; code <= 254; ++code) {
      GFontChar* glyph = AdobeType1NextGlyphs(font);
      if (!glyph) continue;
      ++glyphs;
      GfCharEmpty(glyph);
      std::free(glyph);
    }
    AdobeType1Close(font);
  }
  state.counters["glyphs"] = static_cast<double>(glyphs);
}
BENCHMARK(BM_Type1OpenAndDecodeGlyphs)->Unit(benchmark::kMillisecond);

void BM_FreeTypeNewFaceAndLoadGlyphs(benchmark::State& state) {
  const std::string& path = FontPath();
  const std::vector<std::string>& names = GlyphNames();
  FT_Library library = nullptr;
  if (path.empty() || names.empty() || FT_Init_FreeType(&library) != 0) {
    state.SkipWithError("no font or no FreeType");
    return;
  }
  for (auto _ : state) {
    FT_Face face = nullptr;
    if (FT_New_Face(library, path.c_str(), 0, &face) != 0) {
      state.SkipWithError("FreeType did not open the font");
      break;
    }
    for (const std::string& name : names) {
      FT_Load_Glyph(face, FT_Get_Name_Index(face, const_cast<char*>(name.c_str())), FT_LOAD_NO_SCALE);
    }
    FT_Done_Face(face);
  }
  FT_Done_FreeType(library);
  state.counters["glyphs"] = static_cast<double>(names.size());
}
BENCHMARK(BM_FreeTypeNewFaceAndLoadGlyphs)->Unit(benchmark::kMillisecond);

}  // namespace
