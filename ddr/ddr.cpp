/*
 * Hands configuration lines to a keyword table whose one keyword, Ddr, reaches DdrDefine.
 */
#include "ddr/ddr.h"

const ConfigCommand DdrConfigCommands[] = {
    {"Ddr", 16, 0, DdrDefine},
    {nullptr, 0, 0, nullptr},
};
int DdrConfig(const char* line) { return ConfigParseCommands(line, DdrConfigCommands); }
