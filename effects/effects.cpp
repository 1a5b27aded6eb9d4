#include "effects/effects.h"

#include <cstdio>

#include "effects/dissolve.h"
#include "effects/timewarp.h"
#include "base/eval.h"

// The mix, dissolve, timewarp and optics modules register their menus, channels and
// viewer callbacks here as they arrive; their shut-downs free nothing.
void MixInit() {}
void MixUnInit() {}
void DissolveInit() { DissolveChannelRoot(); }
void DissolveUnInit() {}

MenuFunctionRecord DissolveMenuFunctions[] = {MENU_TABLE_END};
namespace {

// "Keyword directory, extension": the setup files' place and ending.
void configPair(char* directory, char* extension, size_t size) {
  std::snprintf(directory, size, "%s", EvalChar[1] ? EvalChar[1] : "");
  if (EvalChar[2] && *EvalChar[2]) std::snprintf(extension, size, "%s", EvalChar[2]);
}
void TimewarpConfigTimewarp() { configPair(TimewarpDirectory, TimewarpExtension, TimewarpPathSize); }
void DissolveConfigMix() { configPair(MixDirectory, MixExtension, DissolvePathSize); }
void DissolveConfigDissolve() { configPair(DissolveDirectory, DissolveExtension, DissolvePathSize); }

}  // namespace

const ConfigCommand TimewarpConfigCommands[] = {{"Timewarp", 2, 0, TimewarpConfigTimewarp},
                                                {nullptr, 0, 0, nullptr}};
int TimewarpConfig(const char* line) { return ConfigParseCommands(line, TimewarpConfigCommands); }
const ConfigCommand DissolveConfigCommands[] = {{"Mix", 2, 0, DissolveConfigMix},
                                                {"Dissolve", 2, 0, DissolveConfigDissolve},
                                                {nullptr, 0, 0, nullptr}};
int DissolveConfig(const char* line) { return ConfigParseCommands(line, DissolveConfigCommands); }
