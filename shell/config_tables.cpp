// Keyword tables and configuration functions of the modules that are not built yet.
// They are weak: a module's own definitions take their place at link time. A module that
// arrives deletes its two lines here all the same (see shell/config.h).
#include "shell/config.h"

#define PLACEHOLDER(Module)                                                          \
  extern const ConfigCommand Module##ConfigCommands[] __attribute__((weak));         \
  const ConfigCommand Module##ConfigCommands[] = {                                   \
      {nullptr, 0, 0, nullptr}};                                                     \
  __attribute__((weak)) int Module##Config(const char* line) {                       \
    return ConfigParseCommands(line, Module##ConfigCommands);                        \
  }

PLACEHOLDER(Memory)
PLACEHOLDER(Frames)
PLACEHOLDER(Video)
PLACEHOLDER(Colour)
PLACEHOLDER(Filter)
PLACEHOLDER(Paint)
PLACEHOLDER(Dve)
PLACEHOLDER(Composite)
PLACEHOLDER(Action)
PLACEHOLDER(Key)
PLACEHOLDER(Morf)
PLACEHOLDER(Ddr)
PLACEHOLDER(Vtr)
PLACEHOLDER(Font)
PLACEHOLDER(Text)
PLACEHOLDER(Ethernet)
PLACEHOLDER(Scsi)
PLACEHOLDER(Gio)
PLACEHOLDER(Audio)
PLACEHOLDER(Image)
PLACEHOLDER(Stabilizer)
PLACEHOLDER(Difference)
PLACEHOLDER(Timewarp)
PLACEHOLDER(Tape)
PLACEHOLDER(Batch)
PLACEHOLDER(EDL)
PLACEHOLDER(OMF)
PLACEHOLDER(Brivo)
PLACEHOLDER(Dissolve)
PLACEHOLDER(clipMgt)
