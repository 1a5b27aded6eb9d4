// The seven desktop roles as one table, so that the record operations can follow every role
// that holds a record, and the pick fills a role by its number.
#pragma once

#include "desktop/desktop.h"

struct DesktopRole {
  int16_t* reel;
  int16_t* clip;
  int32_t* frame;
  int32_t** frames;
  ClipStruct** clipPtr;
  ClipFrame** framePtr;
  int32_t* current;
};

enum : int {
  DesktopRoleSelect,
  DesktopRoleFront,
  DesktopRoleBack,
  DesktopRoleMatte,
  DesktopRoleEffect,
  DesktopRoleView,
  DesktopRoleDestination,
  DesktopRoleCount
};
extern const DesktopRole DesktopRoles[DesktopRoleCount];

// Points the role at clip `index` of `reel` and its frame; the module reloads its buffer.
void DesktopRoleFill(const DesktopRole& role, int16_t reel, int16_t index, int32_t frame);
