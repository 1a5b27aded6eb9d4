#include "platform/dslib/invent.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "platform/dslib/dslib_sim.h"

namespace {

struct Item {
  int cls, type, adapter, unit;
  bool operator==(const Item&) const = default;
};

int collect(inventory_t* i, void* arg) {
  auto* items = static_cast<std::vector<Item>*>(arg);
  items->push_back({i->inv_class, i->inv_type, i->inv_controller, i->inv_unit});
  return items->size() == 3 ? 7 : 0;
}

TEST(SimulatedInventory, EntriesInOrderMalformedOnesSkippedAndTheWalkStopsWhenAsked) {
  const struct {
    const char* name;
    const char* list;
    std::vector<Item> items;
    int result;
  } cases[] = {
      {"empty", "", {}, 0},
      {"disks and a tape", "1:0;0:5:tape;2:3", {{INV_DISK, INV_SCSIDRIVE, 1, 0}, {INV_TAPE, INV_SCSIQIC, 0, 5}, {INV_DISK, INV_SCSIDRIVE, 2, 3}}, 7},
      {"malformed entries", "1;x:2;-1:2;1:-2;1:2:disk;1:2x;;3:4", {{INV_DISK, INV_SCSIDRIVE, 3, 4}}, 0},
      {"the walk stops at a non-zero answer", "1:1;1:2;1:3;1:4", {{2, 2, 1, 1}, {2, 2, 1, 2}, {2, 2, 1, 3}}, 7},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    setenv("ZELKO_INVENT_SCSI", c.list, 1);
    std::vector<Item> items;
    EXPECT_EQ(scaninvent(collect, &items), c.result);
    EXPECT_EQ(items, c.items);
    EXPECT_EQ(ScsiDevicePath(12, 3, 0), "/dev/scsi/sc12d3l0");
  }
  unsetenv("ZELKO_INVENT_SCSI");
}

TEST(SimulatedDisk, DescriptionsNameFourFieldsAndKnownOptions) {
  const struct {
    const char* text;
    bool valid;
  } cases[] = {
      {"V|P|R|S", true},   {"V|P|R|S|notready|peripheral=0x1f|mutestart", true}, {"V|P|R", false},
      {"V|P|R|S|fast", false}, {"|||", true},
  };
  for (const auto& c : cases) EXPECT_EQ(DsSimDisk::FromDescription(c.text) != nullptr, c.valid) << c.text;
}

}  // namespace
