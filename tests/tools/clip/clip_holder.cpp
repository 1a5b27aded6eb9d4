// Holds the volume lock of the volume named by its argument, as a slave, from "held" on its
// standard output until its standard input ends.
#include <cstdio>

#include "zevezazave/frameStore.h"

int main(int argc, char** argv) {
  if (argc != 2 || OpenVolume(argv[1], 0, 0, 0) != 0 || LockVolume() != 0) return 2;
  std::printf("held\n");
  std::fflush(stdout);
  while (std::getchar() != EOF) {
  }
  UnlockVolume();
  CloseVolume();
  return 0;
}
