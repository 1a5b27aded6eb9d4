// The main program.
#include "shell/program.h"

int main(int argc, char** argv) { program(argc, argv); }
