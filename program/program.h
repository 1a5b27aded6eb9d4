// The main program: the main routine, the command-line options, the ordered start-up and
// shut-down of every module, the polling main loop and its event and idle steps.
#pragma once

#include <cstdint>

#include "shell/menu.h"

extern const char* InternalBuffer;  // " RELEASE ", between title and version in the title item
extern const char* DateCompiled;
extern int32_t InitResetReels;
extern int32_t QueueInsertPending;

extern MenuFunctionRecord ProgramMenuFunctions[];

[[noreturn]] void program(int argc, char** argv);
// Hands the shell and the libraries below it the modules' menu tables, configuration
// functions and hooks; the main routine runs it first.
void ProgramWireModules();
void InitInitalise(int argc, char** argv);
void InitUnInitalise();
void ReInitialise();
[[noreturn]] void ProgramExit();
void ProgramExitConfirm();
void DisplayTitle();
void QueueCheck();
void IdleCheck();
void IdleSetFunction(void (*fn)());
void IdleGetFunction(void (**out)());

// The option parsing of InitInitalise on its own: applies every good option to its global
// and returns false when the command line was bad (`badWord` then holds the last word with
// an unknown option). Kept apart so that the option table can be tested without start-up.
bool InitParseOptions(int argc, char** argv, const char** badWord);
void InitPrintUsage(const char* programName, const char* badWord);
