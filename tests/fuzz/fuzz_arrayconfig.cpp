// The disk-array configuration scanner. Whatever the text, the configuration it builds keeps
// every count within its list and every list disk within the disk table.
#include <string>

#include "tests/fuzz/fuzz.h"
#include "tools/diskarray/vrx_config_scan.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  vrx_config* config = nullptr;
  int errors = VrxScanText(std::string(reinterpret_cast<const char*>(data), size), &config);
  if (errors < -1 || !config) FuzzFail("no configuration");
  if (config->ndisks < 0 || config->ndisks > 1024 || (config->ndisks > 0) != (config->disks != nullptr))
    FuzzFail("disk table");
  for (int i = 0; i < config->npartitions; ++i) {
    const vrx_part& p = config->partitions[i];
    if (p.ndisks < 0 || p.ngroups < 0 || (p.ndisks > 0) != (p.datadisks != nullptr)) FuzzFail("data list");
    for (int k = 0; k < p.ndisks; ++k)
      if (p.datadisks[k] < 0 || p.datadisks[k] >= config->ndisks) FuzzFail("data disk outside the table");
    for (int k = 0; p.paritydisks && k < p.ngroups; ++k)
      if (p.paritydisks[k] < 0 || p.paritydisks[k] >= config->ndisks) FuzzFail("parity disk outside the table");
  }
  return 0;
}
