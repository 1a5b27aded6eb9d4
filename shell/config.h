// The configuration file: one text file read once at start-up. Each line goes to the
// modules' configuration functions in the fixed order of ConfigFunctions; the first whose
// keyword table holds the line's keyword takes it, and its handler reads the arguments
// from EvalChar and EvalFloat (shell/eval.h). Other lines holding "=" are assignments.
//
// Every module owns its keyword table and its configuration function, defined in the
// module's own unit next to its Init and UnInit:
//
//   const ConfigCommand XxxConfigCommands[] = {
//     {"Keyword", 2, 0, XxxConfigKeyword},
//     {nullptr, 0, 0, nullptr},
//   };
//   int XxxConfig(const char* line) { return ConfigParseCommands(line, XxxConfigCommands); }
//
// The modules not built yet have an empty table and their function in
// shell/config_tables.cpp, as weak definitions that a module's own take the place of.
// A module that arrives defines both in its own unit and deletes its PLACEHOLDER line
// there; nothing else changes (the declarations stay below).
#pragma once

#include <cstdint>

struct ConfigCommand {
  const char* keyword;  // matched without regard to case
  int16_t count;        // the most comma-separated arguments the line may carry
  uint16_t flags;       // 0 in every table
  void (*handler)();    // null ends the table
};

using ConfigFunction = int (*)(const char* line);

constexpr int ConfigPathSize = 1024;
constexpr int ConfigLineSize = 1024;

extern char ConfigDirectory[ConfigPathSize];
extern char ConfigDefault[ConfigPathSize];
extern const char ConfigExtension[];
extern char ConfigFileName[ConfigPathSize];
extern int32_t ConfigOk;

// Null-terminated, in the order lines are offered.
extern const ConfigFunction ConfigFunctions[];

void ConfigParse();
int ConfigParseCommands(const char* line, const ConfigCommand* table);
void ConfigAutoInit();
void ConfigGetInvent();

extern const ConfigCommand MemoryConfigCommands[];
extern const ConfigCommand FramesConfigCommands[];
extern const ConfigCommand VideoConfigCommands[];
extern const ConfigCommand ColourConfigCommands[];
extern const ConfigCommand GraphicsConfigCommands[];
extern const ConfigCommand FilterConfigCommands[];
extern const ConfigCommand MenuConfigCommands[];
extern const ConfigCommand PaintConfigCommands[];
extern const ConfigCommand DveConfigCommands[];
extern const ConfigCommand CompositeConfigCommands[];
extern const ConfigCommand ActionConfigCommands[];
extern const ConfigCommand KeyConfigCommands[];
extern const ConfigCommand MorfConfigCommands[];
extern const ConfigCommand DdrConfigCommands[];
extern const ConfigCommand VtrConfigCommands[];
extern const ConfigCommand FontConfigCommands[];
extern const ConfigCommand TextConfigCommands[];
extern const ConfigCommand EthernetConfigCommands[];
extern const ConfigCommand ScsiConfigCommands[];
extern const ConfigCommand GioConfigCommands[];
extern const ConfigCommand AudioConfigCommands[];
extern const ConfigCommand ImageConfigCommands[];
extern const ConfigCommand StabilizerConfigCommands[];
extern const ConfigCommand DifferenceConfigCommands[];
extern const ConfigCommand TimewarpConfigCommands[];
extern const ConfigCommand PointerConfigCommands[];
extern const ConfigCommand TapeConfigCommands[];
extern const ConfigCommand BatchConfigCommands[];
extern const ConfigCommand EDLConfigCommands[];
extern const ConfigCommand OMFConfigCommands[];
extern const ConfigCommand BrivoConfigCommands[];
extern const ConfigCommand DissolveConfigCommands[];
extern const ConfigCommand clipMgtConfigCommands[];

int MemoryConfig(const char* line);
int FramesConfig(const char* line);
int VideoConfig(const char* line);
int ColourConfig(const char* line);
int GraphicsConfig(const char* line);
int FilterConfig(const char* line);
int MenuConfig(const char* line);
int PaintConfig(const char* line);
int DveConfig(const char* line);
int CompositeConfig(const char* line);
int ActionConfig(const char* line);
int KeyConfig(const char* line);
int MorfConfig(const char* line);
int DdrConfig(const char* line);
int VtrConfig(const char* line);
int FontConfig(const char* line);
int TextConfig(const char* line);
int EthernetConfig(const char* line);
int ScsiConfig(const char* line);
int GioConfig(const char* line);
int AudioConfig(const char* line);
int ImageConfig(const char* line);
int StabilizerConfig(const char* line);
int DifferenceConfig(const char* line);
int TimewarpConfig(const char* line);
int PointerConfig(const char* line);
int TapeConfig(const char* line);
int BatchConfig(const char* line);
int EDLConfig(const char* line);
int OMFConfig(const char* line);
int BrivoConfig(const char* line);
int DissolveConfig(const char* line);
int clipMgtConfig(const char* line);
