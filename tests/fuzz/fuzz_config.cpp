// The configuration file through every module's keyword table, as the program reads it at
// start-up. A line that no module takes is fatal by design: that report unwinds here.
#include <cstdlib>

#include "base/config.h"
#include "base/error.h"
#include "program/program.h"
#include "tests/fuzz/fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool wired = [] {
    ProgramWireModules();
    return true;
  }();
  (void)wired;
  std::string path = FuzzFile(data, size, "default.cfg");
  std::string dir = path.substr(0, path.rfind('/'));
  setenv("ZELKO_CONFIG", dir.c_str(), 1);
  try {
    ConfigParse();
  } catch (const ErrorUnwind&) {
  }
  return 0;
}
