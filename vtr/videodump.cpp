#include "vtr/videodump.h"

#include <cstring>

#include "vtr/vtr.h"

namespace {

// The dump's own rows, put in place of the record menu's inactive ones. None until the
// dump's transfers are built.
const MenuFunctionRecord VideoDumpMenuFunctions[] = {MENU_TABLE_END};

}  // namespace

void EnableVideoDumpMenu() {
  for (const MenuFunctionRecord* own = VideoDumpMenuFunctions; own->Name[0]; ++own)
    for (MenuFunctionRecord* row = RecordMenuFunctions; row->Name[0]; ++row)
      if (std::strcmp(row->Name, own->Name) == 0) *row = *own;
}
