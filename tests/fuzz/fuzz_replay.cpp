// Replay scripts of the graphics layer. A bad line ends the program with a message by
// design, so each input is read in a child; a script that reads is then stepped through
// without its screenshots.
#include <cstdlib>
#include <string>

#include "platform/irisgl/internal.h"
#include "tests/fuzz/fuzz.h"

namespace {

void readScript(const uint8_t* data, size_t size) {
  std::string path = FuzzFile(data, size, "fuzz.events");
  setenv("ZELKO_EVENTS", path.c_str(), 1);
  irisgl::detail::replayActive();
  std::_Exit(0);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Screenshots would write files named by the input: the reader alone is probed.
  std::string text(reinterpret_cast<const char*>(data), size);
  if (text.find("screenshot") != std::string::npos) return 0;
  FuzzInChild(readScript, data, size);
  return 0;
}
