// A menu description file set of several files, read over the shell's own row tables: the
// input is split at form feeds into the main file fuzz.menu and the files fuzz.a, fuzz.b, ...
// that its Include lines (and theirs) may name. The program's main file over the shipped
// include files is the `menu` target's; this one is the nesting of files of its own and
// what the writer makes of it: a set that reads is saved, and the saved set must read back
// to the same tables, and save again to the same files.
#include <string>

#include "tests/fuzz/fuzz_shell_menus.h"
#include "tests/shell/menu_dump.h"

using namespace fuzz_menus;

namespace {

constexpr int IncludeFiles = 6;  // fuzz.a to fuzz.f

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  removeSets();
  const std::string input(reinterpret_cast<const char*>(data), size);
  size_t from = 0;
  for (int part = 0; part <= IncludeFiles && from <= input.size(); part++) {
    size_t end = input.find('\f', from);
    if (end == std::string::npos) end = input.size();
    writeFile(part == 0 ? "fuzz.menu" : std::string("fuzz.") + char('a' + part - 1),
              input.substr(from, end - from));
    from = end + 1;
  }
  if (!readSet("fuzz")) return 0;
  keptGridLines();
  const std::string first = dumpMenus(false);
  // A set the reader took must survive its own writer.
  if (!saveSet([] { MenuSave("once"); })) return 0;
  readBack("once");
  sameAfterSave("once", first, dumpMenus(false), "a saved menu file set reads back to other tables");
  if (!saveSet([] { MenuSave("twice"); }))
    FuzzFail("a menu file set read back from a save cannot be saved");
  FuzzSame(savedSet("once"), savedSet("twice"),
           "a saved menu file set changes when read and saved again");
  return 0;
}
