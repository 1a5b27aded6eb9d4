// The main program.
#include "shell/main/program.h"

int main(int argc, char** argv) { program(argc, argv); }
