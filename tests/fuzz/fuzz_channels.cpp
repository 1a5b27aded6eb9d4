// Channel files, read into a tree of the keyer's shape as the modules read them. A file
// that reads is saved; the saved file reads into a tree that compares equal to the first,
// and saved again gives the same text (the creation date line aside).
#include <fstream>
#include <string>

#include "channels/channel.h"
#include "channels/channel_io.h"
#include "base/error.h"
#include "tests/fuzz/fuzz.h"

namespace {

struct Tree {
  ChannelStruct* root = ChAllocate("Keyer");
  ChannelStruct* colour = add("Colour", root);
  Tree() {
    add("Gain", root);
    add("Red", colour);
    add("Green", colour);
    add("Blur", root);
  }
  ~Tree() { ChDispose(&root); }
  static ChannelStruct* add(const char* name, ChannelStruct* father) {
    ChannelStruct* c = ChAllocate(name);
    ChSetFather(c, father);
    return c;
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string path = FuzzFile(data, size, "fuzz.channels");
  try {
    Tree first;
    if (ChReadAscii(path.c_str(), first.root) != 1) return 0;
    std::string saved = FuzzFile(nullptr, 0, "fuzz-saved.channels");
    if (ChSaveAscii(saved.c_str(), first.root) != 1) FuzzFail("a channel tree that read does not save");
    Tree second;
    if (ChReadAscii(saved.c_str(), second.root) != 1) FuzzFail("a saved channel file does not read");
    if (ChCompareChannels(first.root, second.root) != 1) FuzzFail("a channel tree differs from its saved text read");
    std::string again = FuzzFile(nullptr, 0, "fuzz-again.channels");
    if (ChSaveAscii(again.c_str(), second.root) != 1) FuzzFail("a channel tree that read does not save");
    if (FuzzWithoutDates(FuzzReadAll(saved)) != FuzzWithoutDates(FuzzReadAll(again))) FuzzFail("a saved channel file reads back different");
    float version = 0;
    ChReadVersionAscii(path.c_str(), &version);
    Tree raw;
    ChReadRawKeys(path.c_str(), raw.root);
  } catch (const ErrorUnwind&) {
  }
  return 0;
}
