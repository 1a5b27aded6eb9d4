// scsi-roster [adapter ...]: lists the host's SCSI disks, all or those of the adapters named,
// with their vendor, product, revision and serial number.
#include <cstdio>
#include <cstdlib>

#include <unistd.h>

#include "platform/dslib/invent.h"
#include "tools/diskarray/scsi_roster.h"

int main(int argc, char** argv) {
  if (geteuid() != 0) {
    std::fprintf(stderr, "You must be root in order to use this program\n");
    return 44;
  }
  char host[1000];
  if (gethostname(host, sizeof host) != 0) {
    std::perror("Unable to determine local machine name");
    return 1;
  }
  host[sizeof host - 1] = '\0';
  std::printf("Summary of disks on %s\n", host);
  if (argc < 2) {
    scaninvent(show_entry, nullptr);
  } else {
    for (int k = 1; k < argc; ++k) {
      Adapter = int(std::strtol(argv[k], nullptr, 10));
      scaninvent(show_entry, nullptr);
    }
  }
  return 0;
}
