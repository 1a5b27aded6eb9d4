// The apply button of the set-up menu: changes, splits, deletes or adds a partition on the
// live volume. The actions keep a packed table packed (entries in use first); a table read
// unpacked from a volume loses no entry in use. Entries moved in it take their reference maps
// along, and the open partition is reopened at its new entry.
#include <strings.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "base/error.h"
#include "base/message.h"
#include "shell/cursor.h"
#include "shell/graphics.h"
#include "shell/library.h"
#include "shell/menu_dispatch.h"
#include "shell/neighbours.h"
#include "shell/pointer.h"
#include "shell/status.h"
#include "zevezazave/frameIdMap.h"
#include "zevezazave/frameRefMap.h"
#include "frames/frames.h"

namespace {
int32_t menuConfirm() { return MenuCheckConfirm(nullptr); }
}  // namespace

int32_t (*SetupConfirm)() = menuConfirm;

namespace {

std::string entryName(const VKPartitionTable& t) { return std::string(t.name, strnlen(t.name, sizeof t.name)); }
std::string entryPath(const VKPartitionTable& t) { return std::string(t.path, strnlen(t.path, sizeof t.path)); }

std::string directoryForm(const std::string& name) {
  char valid[VK_PATH_SIZE];
  UnixValidName(valid, name.c_str(), int(sizeof valid));
  return valid;
}

// Two names clash when they are equal ignoring case, or give the same clip directory.
bool namesClash(const std::string& a, const std::string& b) {
  return strcasecmp(a.c_str(), b.c_str()) == 0 || strcasecmp(directoryForm(a).c_str(), directoryForm(b).c_str()) == 0;
}

// Error 122 for an empty name: its clip directory would be the volume's folder, which holds
// every other partition's. Error 292 when `name` clashes with an entry other than `skip` (in
// use only, when asked).
void checkName(const VKVolumeHeader& L, const char* name, int skip, bool inUseOnly) {
  if (!*name) Error(122);
  for (int k = 0; k < VK_NPARTAB; ++k) {
    if (k == skip || (inUseOnly && L.partitions[k].type == -1)) continue;
    if (namesClash(name, entryName(L.partitions[k]))) Error(292, name);
  }
}

// A partition holds its data frames and at least one picture, or it cannot be opened.
void checkFrames(const char* name, int32_t frames) {
  if (frames <= FramesDataFrames) Error(119, name, int(frames));
}

// An entry about to be written must open: one whose proxies have no pixels holds no frames.
void checkEntry(const char* name, const VKPartitionTable& entry) { checkFrames(name, OpenableFrames(entry)); }

// With another process on the volume the header cannot be written. A clip tool may attach
// while the operator is asked: checked again after each answer, before anything is cleared.
void checkAlone() {
  if (!IsVolumeSoleMaster()) Error(118);
}

void confirm(int message, const std::string& name) {
  MessageDisplay(message, name.c_str());
  if (!SetupConfirm()) Error(10);
  checkAlone();
}

bool isCurrent(int c) { return c == ZevezAzavePartition; }

void reinitialise() { NeighbourCall(ShellNeighbours.ReInitialise); }
void reelsEmpty() { NeighbourCall(ShellNeighbours.ReelsEmpty); }

// The clips of entry `index` are about to be emptied: its reference counts are taken from
// its clip files again at the next opening. A rewrite that keeps the clips keeps the counts,
// which hold frames no saved file holds yet.
void recountAtNextOpening(int index) {
  if (RecountPartitionL(index) != 0) ErrorFatal(116, "partition recount");
}

// Entry `index` rewritten with the format of f.
void rewrite(int index, VKPtype type, const VKPartitionTable& f, const char* name, uint32_t nblks, uint32_t firstlbn,
             int32_t regenerate, int initialise) {
  if (initialise) recountAtNextOpening(index);
  CreatePartition(index, type, name, nblks, firstlbn, f.width, f.height, f.depth, f.aspect, f.proxyratio,
                  f.proxydepth, regenerate, initialise);
}

// The open partition's frame-id map is saved under the entry it was opened from: saved once
// the entries have moved, at the reopening, it would go into the directory of whatever entry
// then lies there. Saved first, the reopening finds it where the partition's directory is.
void keepIdentitiesBeforeMoving() {
  if (saveFrameIdMap() != 0) ErrorUnix("Can't save the frame identities of %s.", ClipDirectory);
}

void move(int from, int to) {
  if (MovePartitionL(from, to) != 0) ErrorFatal(116, "partition move");
}

// The current partition moved to entry `index`: it is opened there. The shared proxy
// buffer is sized for the proxies of the entry as it is now before the memory is re-made:
// a larger proxy layout is regenerated through it at once.
void reopenCurrent(int index) {
  ReadVolumeHeader(index);
  GraphicsValuesInit();
  LibraryInit();
  reinitialise();
}

void change(const VKVolumeHeader& L, int c) {
  const VKPartitionTable& S = SetupVolumeHeader.partitions[c];
  const VKPartitionTable& old = L.partitions[c];
  if (S.frames <= 0) return;
  const std::string newName = SetupPartitionSelectedNameString;
  checkEntry(newName.c_str(), S);
  const int32_t F0 = FramesTotal;
  bool destructive = old.width != S.width || old.height != S.height || old.depth != S.depth ||
                     std::strncmp(old.name, S.name, VK_NAME_SIZE) != 0;
  // Referenced frames past the new end would be lost.
  if (!destructive && isCurrent(c) && S.frames < old.frames)
    for (int32_t f = S.frames; f < old.frames && !destructive; ++f) destructive = getFrameRef(f) != 0;
  const bool proxyChanged = old.proxyratio != S.proxyratio || old.proxydepth != S.proxydepth;
  if (proxyChanged) QuitOnExit = 1;
  const bool regenerate = proxyChanged && S.proxyratio != 1.0f;
  checkName(L, newName.c_str(), c, false);

  // Asked before anything moves on disk: a refusal leaves directory and entry as they were.
  if (destructive) {
    confirm(860, entryName(S));
    if (isCurrent(c)) {
      QuitOnExit = 1;
      reelsEmpty();
    }
  } else if (regenerate) {
    confirm(862, entryName(S));
  }

  // A name that changes only its case names another directory too: the clips go with it.
  if (!destructive && newName != entryName(old)) {
    // The clips lie in the directory the entry records; they go to the one it will record.
    const std::string from = entryPath(old);
    char to[VK_PATH_SIZE];
    if (!ClipDirectoryPath(ZevezAzaveName, newName.c_str(), to, sizeof to)) Error(117, newName.c_str());
    if (std::rename(from.c_str(), to) != 0 && mkdir(to, 0755) != 0) ErrorUnix("Can't rename Partition.");
    if (isCurrent(c)) {
      std::snprintf(ZevezAzavePartitionName, sizeof ZevezAzavePartitionName, "%s", newName.c_str());
      std::snprintf(StatusDirectory, sizeof StatusDirectory, "%s", to);
      QuitOnExit = 1;
    }
  }

  rewrite(c, old.type, S, newName.c_str(), old.nblks, old.firstlbn, regenerate && !destructive && !isCurrent(c),
          destructive);
  WriteVolumeHeader();

  if (isCurrent(c)) {
    reopenCurrent(c);
    if (regenerate && !destructive && F0 >= 11) {
      // Proxies can take room from the frames: those past the new end hold no reference
      // (the change would be destructive otherwise) and lie outside the reopened partition.
      const int32_t end = F0 < FramesTotal ? F0 : FramesTotal;
      for (int32_t f = FramesDataFrames; f < end; ++f) {
        if (getFrameRef(f) != 0) {
          MessageDisplay(8, int(F0), int(f));
          ReadFrame(f, FrameA);
          WriteProxy(f, FrameA);
        }
        if (PointerRead()) {
          MessageDisplay(860, entryName(S).c_str());
          if (SetupConfirm()) {
            checkAlone();
            destructive = true;
            reelsEmpty();
            recountAtNextOpening(c);
            InitalisePartition(c);
            reopenCurrent(c);
            break;
          }
        }
      }
    }
    CreatePartitionDir(c, 0);
    if (destructive) {
      QuitOnExit = 1;
      LibraryInit();
      InitalisePartition(c);
    }
  }
}

// The first free entry above c, or -1: a split moves the entries between up by one into it.
// A table read from a volume need not be packed, so the entries above that one stay where
// they are; moving them too would write over the last entry.
int freeEntryAbove(const VKVolumeHeader& L, int c) {
  for (int k = c + 1; k < VK_NPARTAB; ++k)
    if (L.partitions[k].type == -1) return k;
  return -1;
}

void split(const VKVolumeHeader& L, int c) {
  const int into = freeEntryAbove(L, c);
  if (into == -1) Error(291);
  const std::string newName = SetupPartitionSplitNameString;
  checkName(L, newName.c_str(), -1, false);
  const VKPartitionTable& old = L.partitions[c];
  // The first half in the store's 32-bit block counts: one it cannot count is no split.
  const float share = float(old.nblks) * float(PartitionSplitNumeric.Value) / 100.0f;
  const int32_t rounded = share > -1.0f && share < 2147483648.0f ? RoundUpToDisks(int32_t(share)) : -1;
  if (rounded < 0 || uint32_t(rounded) >= old.nblks) Error(119, entryName(old).c_str(), 0);
  const uint32_t size1 = uint32_t(rounded);
  const uint32_t size2 = old.nblks - size1;
  // Both halves must open: their frame counts are checked before the table changes.
  VKPartitionTable half;
  ComputePartition(&half, old.type, entryName(old).c_str(), size1, old.firstlbn, old.width, old.height, old.depth,
                   old.aspect, old.proxyratio, old.proxydepth);
  checkFrames(entryName(old).c_str(), half.frames);
  ComputePartition(&half, old.type, newName.c_str(), size2, old.firstlbn + size1, old.width, old.height, old.depth,
                   old.aspect, old.proxyratio, old.proxydepth);
  checkFrames(newName.c_str(), half.frames);

  confirm(860, entryName(old));
  if (isCurrent(c)) reelsEmpty();
  keepIdentitiesBeforeMoving();
  // The table is changed and written with no shell hook or file work between its steps: a clip
  // tool may attach while the halves' clips are emptied, and a step it refuses after the moves
  // would leave two entries on the same blocks and none for the new half. Both halves are
  // emptied once the header holds them.
  for (int k = into; k >= c + 2; --k) move(k - 1, k);
  recountAtNextOpening(c);
  recountAtNextOpening(c + 1);
  rewrite(c, old.type, old, entryName(old).c_str(), size1, old.firstlbn, 0, 0);
  rewrite(c + 1, old.type, old, newName.c_str(), size2, old.firstlbn + size1, 0, 0);
  WriteVolumeHeader();
  InitalisePartition(c);
  InitalisePartition(c + 1);
  if (isCurrent(c)) {
    QuitOnExit = 1;
    ReadVolumeHeader(c);
  } else if (c < ZevezAzavePartition && ZevezAzavePartition < into) {
    reopenCurrent(ZevezAzavePartition + 1);
  }
  SetupPartitionAction = 0;
}

void remove(const VKVolumeHeader& L, int c) {
  if (L.partitions[c].type == -1) return;
  // The open partition cannot be deleted under the program.
  if (isCurrent(c)) Error(120, entryName(L.partitions[c]).c_str());
  confirm(861, entryName(L.partitions[c]));
  keepIdentitiesBeforeMoving();
  for (int k = c; k < VK_NPARTAB - 1; ++k) move(k + 1, k);
  CreatePartition(VK_NPARTAB - 1, -1, "", 0, 0, 0, 0, 0, 0, 1.0f, 3, 0, 0);
  WriteVolumeHeader();
  if (c < ZevezAzavePartition) reopenCurrent(ZevezAzavePartition - 1);
}

void add(const VKVolumeHeader& L) {
  const int32_t i = VolumeFindFreePartition();
  if (i == -1) Error(291);
  const VKPartitionTable& S = SetupVolumeHeader.partitions[i];
  if (S.frames <= 0) return;
  checkEntry(SetupPartitionAddNameString, S);
  checkName(L, SetupPartitionAddNameString, -1, true);
  uint32_t size = 0;
  const uint32_t start = VolumeFindFreeBlocks(&size);
  rewrite(i, S.type, S, SetupPartitionAddNameString, size, start, 0, 1);
  WriteVolumeHeader();
  CreatePartitionDir(i, 0);
  if (VolumeGetFree() == 0) SetupPartitionAction = 0;
}

struct BusyCursor {
  BusyCursor() { CursorChange(0); }
  ~BusyCursor() { CursorChange(1); }
};

}  // namespace

void SetupPartitionApply() {
  if (SetupPartitionAction < 0 || SetupPartitionAction > 3) return;
  BusyCursor busy;
  const int c = CurrentPartition;
  if (c < 0 || c >= VK_NPARTAB) return;
  // Refused before acting.
  checkAlone();
  // Every action may reopen the partition or empty the reels a transfer works from.
  if (SetupTransfersRunning()) Error(121);
  VKVolumeHeader L;
  if (GetVolumeParameters(&L) != 0) ErrorFatal(116, "no volume");
  switch (SetupPartitionAction) {
    case 0:
      change(L, c);
      break;
    case 1:
      split(L, c);
      break;
    case 2:
      remove(L, c);
      break;
    case 3:
      add(L);
      break;
  }
  if (GetVolumeParameters(&SetupVolumeHeader) != 0) ErrorFatal(116, "no volume");
  SetupActionSC();
}
