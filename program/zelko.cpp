// The main program.
#include "program/program.h"

int main(int argc, char** argv) { program(argc, argv); }
