// A menu description file read as the program reads its file set at start-up, beside the
// shipped include files. Every reader error is fatal by design and unwinds here. A file set
// that reads is saved, read back and saved again: the two saved sets must be equal.
#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "base/error.h"
#include "base/eval.h"
#include "shell/flex.h"
#include "program/program.h"
#include "tests/fuzz/fuzz.h"
#include "tests/fuzz/fuzz_shell_menus.h"

namespace fs = std::filesystem;

namespace {

using fuzz_menus::savedSet;
using fuzz_menus::saveSet;

void removeSet(const std::string& dir, const std::string& base) {
  std::vector<fs::path> files;
  for (const auto& e : fs::directory_iterator(dir))
    if (e.path().filename().string().rfind(base + ".", 0) == 0) files.push_back(e.path());
  for (const fs::path& f : files) fs::remove(f);
}

bool readSet(const std::string& dir, const char* base) {
  snprintf(MenuDirectory, sizeof MenuDirectory, "%s", dir.c_str());
  snprintf(FlexDefault, sizeof FlexDefault, "%s", base);
  strcpy(MenuExtension, "menu");
  EvalReset();
  try {
    FlexRead("menu");
  } catch (const ErrorUnwind&) {
    ERROR_FatalFlag = 0;
    return false;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string dir = [] {
    ProgramWireModules();
    FlexScreenQuery = fuzz_menus::screen1280;
    std::string d = FuzzFile(nullptr, 0, "menus");
    fs::remove(d);
    fs::create_directory(d);
    // The shipped include files and icons, so that the shipped main file reads whole.
    fs::copy(ZELKO_SOURCE_DIR "/home/menu", d, fs::copy_options::recursive | fs::copy_options::overwrite_existing);
    // The input is read as the set "fuzz": its includes are the shipped ones.
    fs::copy_file(d + "/default.shell", d + "/fuzz.shell");
    fs::copy_file(d + "/default.keypad", d + "/fuzz.keypad");
    return d;
  }();
  {
    std::ofstream out(dir + "/fuzz.menu", std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), std::streamsize(size));
  }
  removeSet(dir, "once");
  removeSet(dir, "twice");
  if (!readSet(dir, "fuzz")) return 0;
  // A set the reader took must survive its own writer.
  if (!saveSet([] { MenuSave("once"); })) return 0;
  if (!readSet(dir, "once")) FuzzFail("a saved menu file set does not read back");
  if (!saveSet([] { MenuSave("twice"); })) FuzzFail("a menu file set read back from a save cannot be saved");
  if (savedSet("once", dir) != savedSet("twice", dir)) FuzzFail("a saved menu file set changes when read and saved again");
  return 0;
}
