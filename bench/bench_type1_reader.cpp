// bench-libs: zelko_gfont Freetype::Freetype
// A whole URW font in the hexadecimal Type 1 form (converted by t1ascii), tokenized and its
// encrypted part decrypted by the font file reader, against FreeType opening the same file.
#include <benchmark/benchmark.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include <ft2build.h>
#include FT_FREETYPE_H

#include "text/gfont/type1/allocpool.h"
#include "text/gfont/type1/fontfile.h"

namespace {

// The converted font, removed when the run ends.
struct ConvertedFont {
  std::string path;
  ConvertedFont() {
    std::string out = std::string("/tmp/zelko-bench-") + std::to_string(getpid()) + ".pfa";
    const char* argv[] = {"/usr/bin/t1ascii", "/usr/share/fonts/type1/urw-base35/NimbusRoman-Regular.t1",
                          out.c_str(), nullptr};
    pid_t pid = fork();
    if (pid == 0) {
      execv(argv[0], const_cast<char* const*>(argv));
      _exit(127);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0) path = out;
  }
  ~ConvertedFont() {
    if (!path.empty()) unlink(path.c_str());
  }
};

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

}  // namespace
