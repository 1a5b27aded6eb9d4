// A clip tool in miniature, linked with libvexa alone: opens the volume named by its first
// argument as a slave, opens partition 0 and prints the first bytes of the frame given
// second, as hex.
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "zevezazave/frameStore.h"

int main(int argc, char** argv) {
  if (argc != 3) return 2;
  if (OpenVolume(argv[1], 0, 0, 0) != 0 || OpenPartition(0) != 0) return 3;
  std::vector<unsigned char> frame(19 * 512);
  if (ReadVideoFrame(frame.data(), std::atoi(argv[2])) != 0) return 4;
  for (int i = 0; i < 8; ++i) std::printf("%02x", frame[i]);
  std::printf("\n");
  CloseVolume();
  return 0;
}
