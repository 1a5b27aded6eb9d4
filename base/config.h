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
// and declares both in its header; the program lists the functions in ConfigFunctions.
#pragma once

#include <cstddef>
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

// The modules' configuration functions, null-terminated, in the order lines are offered.
// The program, which knows every module, sets it before the file is read.
extern const ConfigFunction* ConfigFunctions;

void ConfigParse();
int ConfigParseCommands(const char* line, const ConfigCommand* table);
void ConfigAutoInit();
void ConfigGetInvent();
// Copies a keyword's argument into a field of size bytes (its terminator included); a value
// too long for the field is refused with a message naming the keyword and what the argument
// gives, and the field keeps what it held. 1 when copied.
int ConfigCopyArgument(char* field, size_t size, const char* value, const char* keyword, const char* what);


