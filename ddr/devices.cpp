/*
 * Keeps the busy devices in one linked list, with its own copies of name and owner. Registration
 * and both tests look names up through find, so they agree on what counts as busy.
 */
#include "ddr/devices.h"

#include <cstdlib>
#include <cstring>

#include "ddr/ddr_recorder.h"
#include "base/error.h"
#include "vtr/vtr.h"

DeviceBusyNode* DeviceBusyList = nullptr;

namespace {

DeviceBusyNode* find(const char* name) {
  if (!name) return nullptr;
  for (DeviceBusyNode* n = DeviceBusyList; n; n = n->next)
    if (std::strcmp(n->name, name) == 0) return n;
  return nullptr;
}

}  // namespace

void DeviceBusy(const char* name, const char* owner) {
  if (name && !find(name)) {
    auto* node = static_cast<DeviceBusyNode*>(std::malloc(sizeof(DeviceBusyNode)));
    char* n = strdup(name);
    char* o = strdup(owner ? owner : "");
    // Whatever was allocated is freed before the error is raised; free accepts the null ones.
    if (!node || !n || !o) {
      std::free(node);
      std::free(n);
      std::free(o);
      ErrorUnix("DeviceBusy: out of memory");
    }
    *node = {n, o, nullptr};
    DeviceBusyNode** tail = &DeviceBusyList;
    while (*tail) tail = &(*tail)->next;
    *tail = node;
  }
  // These run even when the name was null or already listed.
  EthernetCheckSelection();
  ScsiCheckSelection();
  GioCheckSelection();
  DdrCheckSelection();
  VtrCheckSelection();
}

void DeviceNotBusy(const char* name) {
  if (!name) return;
  // Walks the links rather than the nodes, so removing the head needs no special case. DeviceBusy
  // adds no name twice, so the first match is enough.
  for (DeviceBusyNode** p = &DeviceBusyList; *p; p = &(*p)->next) {
    if (std::strcmp((*p)->name, name) != 0) continue;
    DeviceBusyNode* gone = *p;
    *p = gone->next;
    std::free(gone->name);
    std::free(gone->owner);
    std::free(gone);
    return;
  }
}

void DeviceErrorIfBusy(const char* name, const char* label) {
  if (const DeviceBusyNode* n = find(name)) Error(750, label ? label : "", n->name, n->owner);
}

int32_t DeviceCheckBusy(const char* name) { return find(name) ? 1 : 0; }
