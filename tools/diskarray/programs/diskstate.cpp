// diskstate -d device -s SICK|WELL|DEAD -n adapter,target[,lun]: marks one disk of the array.
#include <cstdio>
#include <cstring>

#include <unistd.h>

#include "tools/diskarray/vrx_disk_util.h"

int main(int argc, char** argv) {
  const char* device = nullptr;
  const char* state = nullptr;
  vrx_disk disk{};
  int counted = 0;
  // Each option once: a repeated one standing in for a missing -n would mark disk 0,0,0.
  int devices = 0, states = 0, disks = 0;
  for (int c; (c = getopt(argc, argv, "d:s:n:")) != -1;) {
    switch (c) {
      case 'd':
        device = optarg;
        ++counted, ++devices;
        break;
      case 's':
        state = optarg;
        ++counted, ++states;
        break;
      case 'n':
        if (VrxParseDisk(optarg, &disk)) ++counted, ++disks;
        break;
      default:
        break;
    }
  }
  if (devices != 1 || states != 1 || disks != 1) counted = 0;
  const struct {
    const char* word;
    vrx_mark_disk_cmd command;
  } kStates[] = {{"SICK", MARK_DISK_SICK}, {"WELL", MARK_DISK_WELL}, {"DEAD", MARK_DISK_DEAD}};
  const vrx_mark_disk_cmd* command = nullptr;
  for (const auto& s : kStates)
    if (state && std::strcmp(state, s.word) == 0) command = &s.command;
  // A state word other than the three selects no state: that is a usage error too.
  if (counted != 3 || !device || !command) {
    std::fprintf(stderr, "%s -d device -s disk_state -n adapter,target[,lun] \n", argv[0]);
    return 1;
  }
  bool marked = vrx_mark_disk(device, *command, &disk) == 0;
  std::fprintf(stderr, marked ? "Mark Disk successful\n" : "ERROR: Mark Disk was unsuccessful!\n");
  std::fprintf(stderr, "%s %s %s\n", "main()", argv[0], "FINISH");
  return marked ? 0 : 1;
}
