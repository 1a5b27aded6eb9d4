// Shared pieces of the targets that read menu description file sets over the shell's own row
// tables: the scratch folder of the sets, a reading and a saving that take the reader's and
// the writer's reports, the saved files as text and the tables as the writer keeps them.
#pragma once

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "base/error.h"
#include "base/eval.h"
#include "shell/flex.h"
#include "shell/graphics.h"
#include "tests/fuzz/fuzz.h"

namespace fuzz_menus {

namespace fs = std::filesystem;

inline void screen1280(int32_t* w, int32_t* h, int32_t* mm) {
  *w = 1280;
  *h = 1024;
  *mm = 340;
}

// The folder the sets are read from and saved in, with the shipped icons; made once.
inline const std::string& folder() {
  static MenuFunctionRecord* const tables[] = {
      ColorPickerMenuFunctions, GraphicsMenuFunctions, HelpMenuFunctions, KeyboardMenuFunctions,
      LibraryMenuFunctions, MenuMenuFunctions, MessageMenuFunctions, NumericMenuFunctions,
      TileMenuFunctions, ViewingMenuFunctions, PointerMenuFunctions, nullptr};
  static const std::string dir = [] {
    ErrorRead(ZELKO_SOURCE_DIR "/home/bin/res/error.res");
    FlexFunctionsList = tables;
    FlexScreenQuery = screen1280;
    strcpy(LutFileName, "1.0");
    GraphicsGamma = 1.0f;
    std::string d = FuzzFile(nullptr, 0, "menus");
    fs::remove(d);
    fs::create_directory(d);
    fs::copy(ZELKO_SOURCE_DIR "/home/menu/icons", d + "/icons", fs::copy_options::recursive);
    return d;
  }();
  return dir;
}

// Empties the folder but for its icons.
inline void removeSets() {
  std::vector<fs::path> files;
  for (const auto& e : fs::directory_iterator(folder()))
    if (e.path().filename() != "icons") files.push_back(e.path());
  for (const fs::path& f : files) fs::remove_all(f);
}

inline void writeFile(const std::string& name, const std::string& text) {
  std::ofstream(folder() + "/" + name, std::ios::binary) << text;
}

// The files of a set by extension, without the name and date lines of their headers.
inline std::string savedSet(const std::string& base, const std::string& dir = folder()) {
  std::vector<fs::path> files;
  for (const auto& e : fs::directory_iterator(dir))
    if (e.path().filename().string().rfind(base + ".", 0) == 0) files.push_back(e.path());
  std::sort(files.begin(), files.end());
  std::string all;
  for (const fs::path& f : files) {
    all += f.extension().string() + "\n";
    std::ifstream in(f);
    std::string line;
    while (std::getline(in, line))
      if (line.rfind("# Menu :", 0) != 0 && line.rfind("# Date :", 0) != 0) all += line + "\n";
  }
  return all;
}

inline std::string& lastError() {  // the report that ended the last reading or saving
  static std::string text;
  return text;
}

// Reads the set `base` of the folder. Every layout variable is set first, so that an input
// need not set them to be read whole.
inline bool readSet(const char* base) {
  snprintf(MenuDirectory, sizeof MenuDirectory, "%s", folder().c_str());
  snprintf(FlexDefault, sizeof FlexDefault, "%s", base);
  strcpy(MenuExtension, "menu");
  EvalReset();
  for (EvalSystemVariable* v = EvalSystemVariables; v->value; v++) *v->value = 1;
  try {
    FlexRead("menu");
  } catch (const ErrorUnwind&) {
    ERROR_FatalFlag = 0;
    lastError() = ERROR_Buffer;
    return false;
  }
  return true;
}

// `save` (MenuSave or what calls it) run as the set `base` would be saved.
template <typename Save>
bool saveSet(Save save) {
  try {
    save();
  } catch (const ErrorUnwind&) {
    ERROR_FatalFlag = 0;
    lastError() = ERROR_Buffer;
    return false;
  }
  return true;
}

// Stops with the report and the saved set when the set `base` does not read back.
inline void readBack(const char* base) {
  if (readSet(base)) return;
  fprintf(stderr, "%s\n%s", lastError().c_str(), savedSet(base).c_str());
  FuzzFail("a saved menu file set does not read back");
}

// A dump without the layout variables the writer does not write as numbers: the button and
// colour variables come back only through the names of the buttons and colours, and one the
// file assigned otherwise is lost (the next reading would stop at it, error 303).
inline std::string writtenVariablesOnly(const std::string& dump) {
  std::string kept;
  size_t from = 0;
  while (from < dump.size()) {
    size_t end = dump.find('\n', from);
    end = end == std::string::npos ? dump.size() : end + 1;
    const std::string line = dump.substr(from, end - from);
    bool drop = false;
    for (const EvalSystemVariable* v = EvalSystemVariables; v->value && !drop; v++)
      drop = !v->save && line.rfind(std::string("variable ") + v->name + " ", 0) == 0;
    if (!drop) kept += line;
    from = end;
  }
  return kept;
}

// Stops with the saved set and the first line that differs when the tables read back from
// the set `base` are not `before`.
inline void sameAfterSave(const char* base, const std::string& before, const std::string& after,
                          const char* what) {
  const std::string first = writtenVariablesOnly(before), second = writtenVariablesOnly(after);
  if (first == second) return;
  fprintf(stderr, "%s", savedSet(base).c_str());
  FuzzSame(first, second, what);
}

// The grid lines as the writer keeps them: a line at 0 snaps nothing and is not written, and
// the lines after it move up a slot when read back.
inline void keptGridLines() {
  for (auto& grid : MenuGrids) {
    std::vector<int16_t> xs, ys;
    for (const MenuGridSlot& s : grid) {
      if (s.X - FlexOffsetX > 0) xs.push_back(s.X);
      if (s.Y > 0) ys.push_back(s.Y);
    }
    for (int s = 0; s < MenuGridSlotsMax; s++) {
      grid[s].X = size_t(s) < xs.size() ? xs[size_t(s)] : int16_t(-1);
      grid[s].Y = size_t(s) < ys.size() ? ys[size_t(s)] : int16_t(-1);
    }
  }
}

}  // namespace fuzz_menus
