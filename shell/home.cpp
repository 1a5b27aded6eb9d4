/*
 * Holds the base directory buffer, empty at start, and the program's fixed identity texts.
 */
#include "shell/home.h"

char BaseDirectory[BaseDirectorySize] = {};
const char* ProgramTitle = "Zelko Visual Effects Workstation - ";
const char ProgramVersion[] = "Version %s";
const char ProgramVersionNumber[] = "4.0.2";
const char* ProgramNotice = "Compositing, paint and effects on a digital frame store";
