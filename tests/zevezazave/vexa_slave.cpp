// A clip tool in miniature, linked with libvexa alone: opens the volume named by its first
// argument as a slave, opens partition 0 and prints the first bytes of the frame given
// second, as hex. With "hold" for the frame it prints "attached" and stays attached until its
// standard input ends.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "zevezazave/frameStore.h"

int main(int argc, char** argv) {
  if (argc != 3) return 2;
  if (OpenVolume(argv[1], 0, 0, 0) != 0 || OpenPartition(0) != 0) return 3;
  if (std::string(argv[2]) == "hold") {
    std::printf("attached\n");
    std::fflush(stdout);
    while (std::getchar() != EOF) {
    }
    CloseVolume();
    return 0;
  }
  std::vector<unsigned char> frame(19 * 512);
  if (ReadVideoFrame(frame.data(), std::atoi(argv[2])) != 0) return 4;
  for (int i = 0; i < 8; ++i) std::printf("%02x", frame[i]);
  std::printf("\n");
  CloseVolume();
  return 0;
}
