/*
 * Turns a "Timewarp" configuration line into the module's directory and extension, which the
 * handler copies from the words in EvalChar.
 */
#include "effects/effects.h"

#include <cstdio>

#include "effects/timewarp.h"
#include "base/eval.h"

namespace {

// "Keyword directory, extension": the setup files' place and ending.
void configPair(char* directory, char* extension, size_t size) {
  // A null first word empties directory, whereas a null or empty second word keeps the earlier
  // extension; longer text is cut to size - 1 characters.
  std::snprintf(directory, size, "%s", EvalChar[1] ? EvalChar[1] : "");
  if (EvalChar[2] && *EvalChar[2]) std::snprintf(extension, size, "%s", EvalChar[2]);
}
void TimewarpConfigTimewarp() { configPair(TimewarpDirectory, TimewarpExtension, TimewarpPathSize); }

}  // namespace

// The null row marks the end, as the table is passed without a count.
const ConfigCommand TimewarpConfigCommands[] = {{"Timewarp", 2, 0, TimewarpConfigTimewarp},
                                                {nullptr, 0, 0, nullptr}};
int TimewarpConfig(const char* line) { return ConfigParseCommands(line, TimewarpConfigCommands); }
