// bench-libs: zelko_program
// A full redraw of the first menu screen (the shipped menus over the title picture) of the
// real program, started headless on a copy of the default home, without the wait for the
// retrace; against the reference of one lrectwrite of the whole screen in the same run.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/irisgl/gl.h"
#include "platform/process/process.h"
#include "shell/graphics.h"
#include "base/home.h"
#include "shell/menu_draw.h"
#include "program/program.h"

namespace {

namespace fs = std::filesystem;

void startProgram() {
  static bool started = false;
  if (started) return;
  started = true;
  static char dir[] = "/tmp/zelko-bench-XXXXXX";
  if (!mkdtemp(dir)) std::abort();
  const fs::path home = fs::path(dir) / "home";
  fs::copy(fs::path(ZELKO_SOURCE_DIR) / "home", home, fs::copy_options::recursive);
  // A fresh home makes its frame-store volume on a sparse file, confirmed twice (-v), as
  // ./run does; the replay script is the headless program's source of input.
  fs::create_directories(home / "volume");
  std::FILE* v = std::fopen((home / "volume/zelko0").c_str(), "w");
  if (!v) std::abort();
  std::fclose(v);
  fs::resize_file(home / "volume/zelko0", uintmax_t(4096) << 20);
  const fs::path script = fs::path(dir) / "events";
  std::FILE* f = std::fopen(script.c_str(), "w");
  if (!f) std::abort();
  std::fputs("press YKEY\nrelease YKEY\npress YKEY\nrelease YKEY\n", f);
  std::fclose(f);
  unsetenv("DISPLAY");
  setenv("ZELKO_EVENTS", script.c_str(), 1);
  unsetenv("ZELKO_CONFIG");
  unsetenv("ZELKO_MENU");
  setenv("ZELKO_HOME", home.c_str(), 1);
  std::snprintf(BaseDirectory, sizeof BaseDirectory, "%s", home.c_str());
  usconfig(1, 48);
  std::error_code ignored;
  fs::current_path(dir, ignored);
  static char name[] = "zelko", volume[] = "-v";
  static char* argv[] = {name, volume, nullptr};
  // Start-up prints the machine's figures; the bench's own table stays on stdout.
  std::fflush(stdout);
  int out = dup(1), null = open("/dev/null", O_WRONLY);
  dup2(null, 1);
  ProgramWireModules();
  InitInitalise(2, argv);
  std::fflush(stdout);
  dup2(out, 1);
  close(out);
  close(null);
  swapinterval(0);
  // The program's worker threads stay parked to the end, as in the program, which leaves
  // through exit handlers of its own: so does the bench, before their destructors run.
  std::atexit([] {
    std::fflush(nullptr);
    std::error_code ignored;
    fs::remove_all(dir, ignored);
    _exit(0);
  });
}

void BM_LrectwriteWholeScreen(benchmark::State& state) {
  startProgram();
  const int w = int(GraphicsMaxX) + 1, h = int(GraphicsMaxY) + 1;
  std::vector<uint32_t> frame(size_t(w) * size_t(h));
  for (size_t i = 0; i < frame.size(); ++i) frame[i] = uint32_t(i * 2654435761u);
  frontbuffer(FALSE);
  backbuffer(TRUE);
  for (auto _ : state) {
    lrectwrite(0, 0, Screencoord(w - 1), Screencoord(h - 1), frame.data());
    finish();
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(frame.size() * 4));
}
BENCHMARK(BM_LrectwriteWholeScreen)->Unit(benchmark::kMillisecond);

void BM_FirstMenuRedraw(benchmark::State& state) {
  startProgram();
  for (auto _ : state) {
    MenuDisplay();
    finish();
  }
}
BENCHMARK(BM_FirstMenuRedraw)->Unit(benchmark::kMillisecond);

}  // namespace
