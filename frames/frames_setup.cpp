// The frame-store set-up menu: the volume and its partitions shown from the live header, a
// copy of the header that holds the change and add previews, and the volume queries the
// menu and the partition actions share.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include <string>

#include "platform/irisgl/gl.h"
#include "base/error.h"
#include "base/home.h"
#include "base/message.h"
#include "shell/graphics.h"
#include "shell/keyboard.h"
#include "shell/menu.h"
#include "shell/menu_dispatch.h"
#include "shell/menu_draw.h"
#include "shell/neighbours.h"
#include "frames/frames.h"

// Shows a volume's partition table as menu rows and works out, before anything is written, what
// changing or adding a partition would give. Sizes, free space and the partition list come from a
// header fetched anew for each query, while the previews are computed into SetupVolumeHeader, a
// copy that Setup refreshes. Picking a partition runs SetupMenuSC, which loads the entry fields,
// then SetupActionSC, which prepares the chosen action; later field edits rerun the matching
// preview. Renaming the volume is the one operation here that writes the header. The table at the
// end ties the values, actions and drawing functions to menu items by name.
VKVolumeHeader SetupVolumeHeader;
int32_t CurrentPartition = 0;
// The fallback when an unused entry is picked; -1 until a used one has been selected, and entry 0
// then stands in.
int32_t LastSelectedPartition = -1;
int32_t QuitOnExit = 0;
int32_t SetupMenu = 0;
int32_t SetupPartitionAction = 0;
char SetupPartitionSelectedNameString[SetupNameSize] = "Untitled";
char SetupPartitionSplitNameString[SetupNameSize] = "Untitled";
char SetupPartitionAddNameString[SetupNameSize] = "Untitled";
// The field edits the volumename bytes of the header copy in place, so the new text is already in
// SetupVolumeHeader when SetupVolumeNameEdit runs.
TextFieldRecord SetupVolumeName = {SetupVolumeHeader.volumename, VK_NAME_SIZE, 0, SetupVolumeNameEdit};
TextFieldRecord SetupPartitionSelectedName = {SetupPartitionSelectedNameString, SetupNameSize, 0, nullptr};
TextFieldRecord SetupPartitionSplitName = {SetupPartitionSplitNameString, SetupNameSize, 0, nullptr};
TextFieldRecord SetupPartitionAddName = {SetupPartitionAddNameString, SetupNameSize, 0, nullptr};

namespace {

NumericRecord intField(int32_t value, int32_t min, int32_t max, float step) {
  NumericRecord r;
  r.Value = value;
  r.Min = min;
  r.Max = max;
  r.Step = step;
  return r;
}

NumericRecord floatField(float value, float min, float max, float step) {
  NumericRecord r;
  r.FloatValue = value;
  r.FloatMin = min;
  r.FloatMax = max;
  r.Step = step;
  return r;
}

// Gives an address to rows whose drawing function gets its content elsewhere; its value is not
// used here.
int32_t placeholder = 0;

}  // namespace

NumericRecord ChangeFrameWidthNumeric = intField(720, 20, 2048, 4);
NumericRecord ChangeFrameHeightNumeric = intField(486, 20, 1744, 2);
// Depths are kept as menu choices, not as byte counts: depthOf and choiceOf convert between the
// two.
int32_t ChangeFrameDepth = 0, ChangeProxyDepth = 0;
NumericRecord ChangeProxySizeNumeric = floatField(1.0f, 0.01f, 1.0f, 0.1f);
NumericRecord ChangeAspectRatioNumeric = floatField(1.0f, 0.01f, 100.0f, 0.1f);
int32_t SetupFrames = 1;
int32_t SetupPartitionSplitEnable = 0;
NumericRecord PartitionSplitNumeric = intField(50, 1, 99, 1);
// The second handle on the same split, holding the new part's share; PartitionSplitSC derives
// PartitionSplitNumeric from it, and both start at 50.
NumericRecord PartitionSplitNumericNew = intField(50, 1, 99, 1);
// A shared tag for the rows that depend on the split: drawing a percentage passes its address to
// MenuUpdate, and the value itself stays 0.
int32_t SplitUpdate = 0;
int32_t SetupPartitionAddEnable = 0;
NumericRecord AddFrameWidthNumeric = intField(720, 20, 2048, 4);
NumericRecord AddFrameHeightNumeric = intField(486, 20, 1744, 2);
int32_t AddFrameDepth = 0, AddProxyDepth = 0;
NumericRecord AddProxySizeNumeric = floatField(1.0f, 0.01f, 1.0f, 0.1f);
NumericRecord AddAspectRatioNumeric = floatField(1.0f, 0.01f, 100.0f, 0.1f);
int32_t AddFrames = 0;
int32_t SetupPartitionEnlargeEnable = 0;

namespace {

// Returns a fresh snapshot by value, so a caller's loops work on one consistent table, and nothing
// done to the result reaches the volume. A failed query is fatal.
VKVolumeHeader liveHeader() {
  VKVolumeHeader h;
  if (GetVolumeParameters(&h) != 0) ErrorFatal(116, "no volume");
  return h;
}

// The header lies ahead of the partitions, so this count is also the number of the first block a
// partition can occupy.
uint32_t headerBlocks() { return uint32_t(GetVolumeHeaderDiskBlockSize()); }

// The block after the volume's last, as a 32-bit block number: a header written when a
// larger device was counted to 2^32 - 1 volume blocks ends at block 2^32 - 1.
uint32_t volumeEnd(const VKVolumeHeader& h) {
  // The sum is made in 64 bits before the clamp: in 32 bits, 16 header blocks plus a count of
  // 4294967295 would wrap round to 15.
  return uint32_t(std::min<uint64_t>(uint64_t(headerBlocks()) + h.volumeblocks, UINT32_MAX));
}

int32_t depthOf(int32_t choice) { return choice == 0 ? 3 : choice == 1 ? 4 : 8; }
// Undoes depthOf for the depths 3 and 4.
int32_t choiceOf(int32_t depth) { return depth == 3 ? 0 : 1; }
// Frame numbers below FramesDataFrames hold data, not pictures, so they are left out of the counts
// shown: with 20 of them, 500 frames show as 480, and 10 frames as 0 instead of a negative number.
int32_t picturesOf(int32_t frames) { return frames - FramesDataFrames > 0 ? frames - FramesDataFrames : 0; }

// An entry's name field, terminated.
std::string entryName(const VKPartitionTable& t) { return std::string(t.name, strnlen(t.name, sizeof t.name)); }

// Goes through entryName because a name that fills its field has no terminator; snprintf then cuts
// the text to the menu string's size and terminates it.
void copyName(char* out, const VKPartitionTable& t) {
  const std::string name = entryName(t);
  std::snprintf(out, SetupNameSize, "%s", name.c_str());
}

// Only fills the fields; the sizes that follow from them are not recomputed until a preview runs.
void loadChangeFields(const VKPartitionTable& t) {
  ChangeFrameWidthNumeric.Value = t.width;
  ChangeFrameHeightNumeric.Value = t.height;
  ChangeAspectRatioNumeric.FloatValue = t.aspect;
  ChangeProxySizeNumeric.FloatValue = t.proxyratio;
  ChangeFrameDepth = choiceOf(t.depth);
  ChangeProxyDepth = choiceOf(t.proxydepth);
}

// The result indexes the partition array directly, so a choice value outside the table is pulled
// to its nearest end, and no current item counts as entry 0.
int32_t itemPartition() {
  int32_t n = MenuItem ? MenuChoiceValue(MenuItem) : 0;
  return n < 0 ? 0 : n > VK_NPARTAB - 1 ? VK_NPARTAB - 1 : n;
}

// The live entry of the current item when it is drawn: in use, or any under Debug.
bool itemEntry(VKPartitionTable* t, uint32_t* volumeBlocks) {
  // Both outputs are filled even when the answer is false; a type of -1 marks an unused entry,
  // which callers then leave undrawn.
  const VKVolumeHeader h = liveHeader();
  *t = h.partitions[itemPartition()];
  *volumeBlocks = h.volumeblocks;
  return t->type != -1 || Debug;
}

void drawDouble(double value) {
  char out[MenuTitleSize];
  MenuFormatTitleDouble(out, sizeof out, MenuItem, value);
  MenuDrawItemTitle(out);
}

// 2048 blocks count as one megabyte, so 1024000 blocks give 500.0.
double megabytes(uint32_t blocks) { return double(blocks) * (1.0 / 2048.0); }

int16_t barLength(double fraction) {
  // A table of more blocks than its volume, or of none, still draws inside the item.
  fraction = fraction > 0 ? std::min(fraction, 1.0) : 0.0;
  // The bar keeps a stub of 10 even for an empty share, and only the rest of the width scales: a
  // width of 210 gives 60 for a quarter and 210 for a full volume.
  return int16_t(10 + float(fraction * (MenuItem->Width - 10)));
}

}  // namespace

// Counts the header as used, which makes the result directly comparable with volumeEnd. The sum is
// 64-bit and stops at UINT32_MAX, so an overfull table cannot wrap to a small number.
uint32_t VolumeGetUsed() {
  const VKVolumeHeader h = liveHeader();
  uint64_t used = headerBlocks();
  for (const VKPartitionTable& t : h.partitions)
    if (t.type != -1) used += t.nblks;
  return used < UINT32_MAX ? uint32_t(used) : UINT32_MAX;
}

// The total over all gaps, which may be more than any new partition can get: VolumeFindFreeBlocks
// offers a single contiguous run. A table that claims more than the volume holds gives 0.
uint32_t VolumeGetFree() {
  const uint32_t end = volumeEnd(liveHeader());
  const uint32_t used = VolumeGetUsed();
  return end > used ? end - used : 0;
}

// Finds the first gap after the header and returns its first block, with its length in *size. With
// a header of 16 blocks and entries covering 16 to 116 and 200 to 300 (ends exclusive), the walk
// moves from 16 to 116, the next start is 200, and the result is block 116 with a size of 84.
uint32_t VolumeFindFreeBlocks(uint32_t* size) {
  const VKVolumeHeader h = liveHeader();
  // Ends past 32 bits stay past them, and the walk only goes forward: a table whose
  // entries lead back to an earlier block ends it.
  uint64_t start[VK_NPARTAB], end[VK_NPARTAB];
  for (int k = 0; k < VK_NPARTAB; ++k) {
    start[k] = h.partitions[k].firstlbn;
    end[k] = uint64_t(h.partitions[k].firstlbn) + h.partitions[k].nblks;
  }
  const uint64_t H = headerBlocks();
  uint64_t c = H;
  // Entries need not be in disk order, so the table is scanned again until no entry continues the
  // chain. Requiring end[k] > c makes each step advance, so an entry of no blocks cannot keep the
  // loop going.
  for (bool changed = true; changed;) {
    changed = false;
    for (int k = 0; k < VK_NPARTAB; ++k)
      if (start[k] == c && end[k] > c) {
        c = end[k];
        changed = true;
      }
  }
  // The gap ends at the nearest entry that starts beyond it, or at the end of the volume when none
  // does.
  uint64_t limit = volumeEnd(h);
  for (int k = 0; k < VK_NPARTAB; ++k)
    if (start[k] > c && start[k] < limit) limit = start[k];
  // A chain that reaches the top of the 32-bit range has no representable block after it, so the
  // answer is no space rather than a truncated start.
  if (c >= UINT32_MAX) {
    *size = 0;
    return UINT32_MAX;
  }
  *size = limit > c ? uint32_t(std::min<uint64_t>(limit - c, UINT32_MAX)) : 0;
  return uint32_t(c);
}

// Gives the lowest unused index, or -1 for a full table. The index comes from the live header, and
// SetupAddPreview uses it as the slot in the copy.
int32_t VolumeFindFreePartition() {
  const VKVolumeHeader h = liveHeader();
  for (int k = 0; k < VK_NPARTAB; ++k)
    if (h.partitions[k].type == -1) return k;
  return -1;
}

// Taking the copy again discards previews left from an earlier visit. It has to come first,
// because SetupMenuSC loads the fields from that copy.
void Setup() {
  SetupVolumeHeader = liveHeader();
  CurrentPartition = ZevezAzavePartition;
  SetupMenuSC();
}

void SetupExit() {
  // When leaving the menu means leaving the program, a refused confirmation goes to Error before
  // the exit hook is reached; otherwise the reels are only marked for redrawing.
  if (QuitOnExit) {
    MessageDisplay(1);
    if (!MenuCheckConfirm(nullptr)) Error(10);
    NeighbourCall(ShellNeighbours.ProgramExit);
    return;
  }
  NeighbourSet(ShellNeighbours.ReelReDraw, 1);
}

// The fields are loaded before the action runs because the change preview computes the entry from
// them: the other way round, the previous partition's width and height would be written into the
// newly picked entry of the copy.
void SetupMenuSC() {
  if (CurrentPartition < 0 || CurrentPartition >= VK_NPARTAB) CurrentPartition = 0;
  loadChangeFields(SetupVolumeHeader.partitions[CurrentPartition]);
  SetupActionSC();
}

// Prepares whatever the chosen action needs: a preview for change and add, an enable flag for
// split, add and enlarge. It runs both when the action changes and, through SetupMenuSC, when the
// partition does.
void SetupActionSC() {
  const VKVolumeHeader live = liveHeader();
  // An unused entry cannot be selected. The selection falls back to the last used one, and the
  // fields are loaded again because SetupMenuSC has already filled them from the unused entry.
  if (CurrentPartition < 0 || CurrentPartition >= VK_NPARTAB ||
      SetupVolumeHeader.partitions[CurrentPartition].type == -1) {
    CurrentPartition = LastSelectedPartition >= 0 && LastSelectedPartition < VK_NPARTAB ? LastSelectedPartition : 0;
    loadChangeFields(SetupVolumeHeader.partitions[CurrentPartition]);
    return;
  }
  LastSelectedPartition = CurrentPartition;
  // Copied before the switch because SetupChangePreview passes this string on as the partition's
  // name.
  copyName(SetupPartitionSelectedNameString, SetupVolumeHeader.partitions[CurrentPartition]);
  const uint32_t end = volumeEnd(live);
  switch (SetupPartitionAction) {
    case 0:
      SetupChangePreview();
      break;
    case 1:
      // The split needs a free entry above the one split: the entries between move up into it.
      SetupPartitionSplitEnable = 0;
      // Only entries above the selected one count, so a free entry below it does not enable the
      // split, and with the last entry selected the loop never runs and the flag stays 0.
      for (int k = CurrentPartition + 1; k < VK_NPARTAB; ++k)
        if (live.partitions[k].type == -1) SetupPartitionSplitEnable = 1;
      break;
    case 3:
      // Adding takes both an unused entry and unused blocks. Both sides of the comparison include
      // the header: with 16 header blocks and 1000 volume blocks the end is 1016, and 1016 used
      // blocks mean a full volume.
      SetupPartitionAddEnable = VolumeFindFreePartition() != -1 && end != VolumeGetUsed();
      SetupAddPreview();
      break;
    case 4:
      // Enlarging reuses the selected entry, so free blocks are enough and no free entry is asked
      // for.
      SetupPartitionEnlargeEnable = end != VolumeGetUsed();
      break;
    default:
      break;
  }
  // Copied again so that the name field shows what the entry holds after the preview.
  copyName(SetupPartitionSelectedNameString, SetupVolumeHeader.partitions[CurrentPartition]);
}

// Recomputes the selected entry from the change fields, in the header copy alone. The entry's own
// size and first block are passed back in, so a change reshapes the frames within the space the
// partition already has.
void SetupChangePreview() {
  VKPartitionTable& t = SetupVolumeHeader.partitions[CurrentPartition];
  ComputePartition(&t, 0, SetupPartitionSelectedNameString, t.nblks, t.firstlbn, ChangeFrameWidthNumeric.Value,
                   ChangeFrameHeightNumeric.Value, depthOf(ChangeFrameDepth), ChangeAspectRatioNumeric.FloatValue,
                   ChangeProxySizeNumeric.FloatValue, int16_t(depthOf(ChangeProxyDepth)));
  // The fields are read back from the entry, so the menu shows the values it was given and not
  // merely those typed.
  ChangeFrameWidthNumeric.Value = t.width;
  ChangeFrameHeightNumeric.Value = t.height;
  ChangeAspectRatioNumeric.FloatValue = t.aspect;
  ChangeProxySizeNumeric.FloatValue = t.proxyratio;
  ChangeFrameDepth = choiceOf(t.depth);
  ChangeProxyDepth = choiceOf(t.proxydepth);
  SetupFrames = picturesOf(OpenableFrames(t));
  MenuUpdate(&SetupFrames, 1);
  MenuUpdate(&ChangeFrameWidthNumeric, 1);
  MenuUpdate(&ChangeFrameHeightNumeric, 1);
  MenuUpdate(&ChangeAspectRatioNumeric, 1);
  MenuUpdate(&ChangeProxySizeNumeric, 1);
}

// Builds the would-be partition in the first unused slot of the header copy, sized to the first
// free run. With no unused slot it returns early, and AddFrames keeps its earlier value.
void SetupAddPreview() {
  const int32_t i = VolumeFindFreePartition();
  if (i == -1) return;
  uint32_t size = 0;
  const uint32_t start = VolumeFindFreeBlocks(&size);
  VKPartitionTable& t = SetupVolumeHeader.partitions[i];
  ComputePartition(&t, 0, SetupPartitionAddNameString, size, start, AddFrameWidthNumeric.Value,
                   AddFrameHeightNumeric.Value, depthOf(AddFrameDepth), AddAspectRatioNumeric.FloatValue,
                   AddProxySizeNumeric.FloatValue, int16_t(depthOf(AddProxyDepth)));
  // Only the depth choices are read back here; the width, height, aspect and proxy size fields
  // stay as entered.
  AddFrameDepth = choiceOf(t.depth);
  AddProxyDepth = choiceOf(t.proxydepth);
  AddFrames = picturesOf(OpenableFrames(t));
  MenuUpdate(&AddFrames, 1);
}

// The preview runs for keypad events 1 to 3 only; other events leave the entry and the fields as
// they are.
void SetupChangeKeypad(int32_t event) {
  if (event >= 1 && event <= 3) SetupChangePreview();
}

void SetupAddKeypad(int32_t event) {
  if (event >= 1 && event <= 3) SetupAddPreview();
}

namespace {

// Takes the fields by reference so that the change and add sets share one definition of the video
// formats, which differ here only in their line count.
void videoPreset(NumericRecord& width, NumericRecord& height, NumericRecord& aspect, NumericRecord& proxy,
                 int32_t lines) {
  width.Value = 720;
  height.Value = lines;
  aspect.FloatValue = 1.333f;
  proxy.FloatValue = 1.0f;
}

void changePreset(int32_t lines) {
  videoPreset(ChangeFrameWidthNumeric, ChangeFrameHeightNumeric, ChangeAspectRatioNumeric, ChangeProxySizeNumeric,
              lines);
  // Choice 0 means proxies of depth 3. The frame depth is not part of a preset and keeps the
  // operator's choice.
  ChangeProxyDepth = 0;
}

void addPreset(int32_t lines) {
  changePreset(lines);
  videoPreset(AddFrameWidthNumeric, AddFrameHeightNumeric, AddAspectRatioNumeric, AddProxySizeNumeric, lines);
  AddProxyDepth = 0;
}

}  // namespace

void SetupChangeNTSC() {
  // The fields must be set before the preview, which computes the entry from them.
  changePreset(486);
  SetupChangePreview();
}
void SetupChangePAL() {
  changePreset(576);
  SetupChangePreview();
}
void SetupAddNTSC() {
  addPreset(486);
  SetupAddPreview();
}
void SetupAddPAL() {
  addPreset(576);
  SetupAddPreview();
}

// The two shares always add up to 100: a new part of 30 leaves 70. The new share's range of 1 to
// 99 keeps the result within the same range, so neither part becomes empty.
void PartitionSplitSC() { PartitionSplitNumeric.Value = 100 - PartitionSplitNumericNew.Value; }

// Without the hook there is nothing to ask, and the answer is false.
bool SetupTransfersRunning() {
  const auto running = ShellNeighbours.FrameTransfersRunning;
  return running && running() != 0;
}

// The argument is ignored because the field writes straight into SetupVolumeHeader.volumename.
// Both refusals come before the first change to the volume.
void SetupVolumeNameEdit(char*) {
  // Another process on the volume would turn the header write into a fatal store error.
  if (!IsVolumeSoleMaster()) Error(118);
  // The rename reopens the partition under the transfer; refused, the field shows the name
  // the volume keeps.
  if (SetupTransfersRunning()) {
    std::memcpy(SetupVolumeHeader.volumename, liveHeader().volumename, sizeof SetupVolumeHeader.volumename);
    Error(121);
  }
  char name[VK_NAME_SIZE];
  // The precision stops the read at the field's end, since volumename may lack a terminator, and
  // leaves room for one in the local buffer.
  std::snprintf(name, sizeof name, "%.*s", int(strnlen(SetupVolumeHeader.volumename, VK_NAME_SIZE - 1)),
                SetupVolumeHeader.volumename);
  // The name has to be set before the header is written, as WriteVolumeHeader takes no name of its
  // own.
  if (SetVolumeName(name) != 0) ErrorFatal(116, "volume name");
  WriteVolumeHeader();
  ReadVolumeHeader(ZevezAzavePartition);
}

void SetupDisplayVolumeSize() {
  char out[MenuTitleSize];
  MenuFormatTitleDouble(out, sizeof out, MenuItem, megabytes(liveHeader().volumeblocks));
  MenuDrawItemTitleStatus(out, 0);
}

void SetupDisplayVolumeFree() {
  char out[MenuTitleSize];
  MenuFormatTitleDouble(out, sizeof out, MenuItem, megabytes(VolumeGetFree()));
  MenuDrawItemTitleStatus(out, 0);
}

void SetupDisplayPartitionName() {
  VKPartitionTable t;
  uint32_t B;
  if (!itemEntry(&t, &B)) return;
  char out[MenuTitleSize];
  MenuFormatTitleText(out, sizeof out, MenuItem, entryName(t).c_str());
  MenuDrawItemTitle(out);
}

void SetupDisplayPartitionSizeMB() {
  VKPartitionTable t;
  uint32_t B;
  if (itemEntry(&t, &B)) drawDouble(megabytes(t.nblks));
}

void SetupDisplayPartitionSizePercent() {
  VKPartitionTable t;
  uint32_t B;
  // The share is taken of the volume's blocks without the header: 250 of 1000 blocks give 25.0. A
  // volume of no blocks shows 0 instead of dividing by zero.
  if (itemEntry(&t, &B)) drawDouble(B ? double(t.nblks) * 100.0 / double(B) : 0.0);
}

void SetupDisplayPartitionSizeBar() {
  VKPartitionTable t;
  uint32_t B;
  // Debug lets unused entries through, but one without blocks is skipped, because barLength would
  // still give it a stub of 10.
  if (!itemEntry(&t, &B) || (t.type == -1 && t.nblks == 0)) return;
  MenuDrawItemSize(MenuItem->ScreenX, MenuItem->ScreenY, barLength(B ? double(t.nblks) / B : 0.0), MenuItem->Height,
                   MenuCurrentTitle(MenuItem));
}

void SetupDisplayPartitionSizeFrames() {
  VKPartitionTable t;
  uint32_t B;
  if (!itemEntry(&t, &B)) return;
  char out[MenuTitleSize];
  // Uses the frame count stored in the live entry, so a change preview in the header copy does not
  // alter this column.
  MenuFormatTitleInt(out, sizeof out, MenuItem, picturesOf(t.frames));
  MenuDrawItemTitle(out);
}

void SetupDisplayPartitionNumber() {
  VKPartitionTable t;
  uint32_t B;
  if (!itemEntry(&t, &B)) return;
  // The row of the partition in use is drawn through the status variant so that it stands out from
  // the others.
  if (itemPartition() == ZevezAzavePartition) MenuDrawItemTitleStatus(MenuCurrentTitle(MenuItem), 1);
  else MenuDrawItemTitle(MenuCurrentTitle(MenuItem));
}

namespace {
// The split rows come in pairs: choice value 0 is the part that stays, and any other value is the
// new part.
bool firstItem() { return MenuItem && MenuChoiceValue(MenuItem) == 0; }
double splitFraction() { return PartitionSplitNumeric.Value / 100.0; }
}  // namespace

int32_t SetupSplitPercent(int32_t item) { return item == 0 ? PartitionSplitNumeric.Value : 100 - PartitionSplitNumeric.Value; }

int32_t SetupSplitFrames(int32_t item) {
  const float f = float(PartitionSplitNumeric.Value) / 100.0f;
  const int32_t n = SetupFrames - FramesDataFrames > 0 ? SetupFrames - FramesDataFrames : 0;
  // Each part is rounded down on its own, so the two can fall one short of the whole: 101 frames
  // at 50 percent give 50 and 50.
  return item == 0 ? int32_t(float(n) * f) : int32_t(double(n) * (1.0 - double(f)));
}

void SetupDisplayPartitionSplit() {
  char out[MenuTitleSize];
  MenuFormatTitleInt(out, sizeof out, MenuItem, SetupSplitPercent(firstItem() ? 0 : 1));
  MenuDrawItemTitle(out);
  // Drawing the percentage passes on the tag shared by the frames, megabytes and bar rows, so they
  // follow the split as it moves.
  MenuUpdate(&SplitUpdate, 0);
}

void SetupDisplayPartitionSplitFrames() {
  char out[MenuTitleSize];
  MenuFormatTitleInt(out, sizeof out, MenuItem, SetupSplitFrames(firstItem() ? 0 : 1));
  MenuDrawItemTitle(out);
}

void SetupDisplayPartitionSplitMB() {
  const double f = firstItem() ? splitFraction() : 1.0 - splitFraction();
  // With 2048000 blocks and a split of 30, the first item shows 300 and the second 700.
  drawDouble(megabytes(SetupVolumeHeader.partitions[CurrentPartition].nblks) * f);
}

void SetupDisplayPartitionSplitSizeBar() {
  const VKVolumeHeader h = liveHeader();
  const double f = firstItem() ? splitFraction() : 1.0 - splitFraction();
  const uint32_t B = h.volumeblocks;
  const double share = B ? double(h.partitions[CurrentPartition].nblks) * f / B : 0.0;
  // The whole item is painted before the bar, or a shrinking share would leave the end of the
  // longer bar standing. The corners passed to rectfi are inclusive, hence the - 1.
  cpack(MenuColors[1].Display);
  rectfi(MenuItem->ScreenX, MenuItem->ScreenY, MenuItem->ScreenX + MenuItem->Width - 1,
         MenuItem->ScreenY + MenuItem->Height - 1);
  MenuDrawItemSize(MenuItem->ScreenX, MenuItem->ScreenY, barLength(share), MenuItem->Height,
                   MenuCurrentTitle(MenuItem));
}

// Each row binds a menu name to a value's address, its action and, where needed, a drawing
// function. The partition columns share CurrentPartition and SetupMenuSC, so a pick in any of them
// selects that partition. Both split percentage rows draw from PartitionSplitNumeric, and the new
// part's row runs PartitionSplitSC to bring it up to date. MENU_TABLE_END has to stay last, as it
// closes the table.
MenuFunctionRecord ConfigMenuFunctions[] = {
    {"Setup", 0x10, 0x212, nullptr, Setup, nullptr, 0, nullptr, MenuPickRect, nullptr},
    {"SetupExit", 0x10, 0x212, nullptr, SetupExit, nullptr, 0, nullptr, MenuPickRect, nullptr},
    {"SetupMenu", 0x200, 0x213, &SetupMenu, SetupMenuSC, nullptr, 0, nullptr, MenuPickRect, nullptr},
    {"SetupZevezAzaveDevice", 0x20, 0x2, SetupVolumeHeader.devicename, nullptr, nullptr, 0, nullptr, MenuPickRect,
     nullptr},
    {"SetupVolumeSize", 0x200, 0x200, &placeholder, nullptr, nullptr, 0, SetupDisplayVolumeSize, MenuPickRect,
     nullptr},
    {"SetupVolumeFree", 0x200, 0x200, &placeholder, nullptr, nullptr, 0, SetupDisplayVolumeFree, MenuPickRect,
     nullptr},
    {"SetupVolumeName", 0x40, 0x206, &SetupVolumeName, nullptr, nullptr, 0, nullptr, MenuPickRect, nullptr},
    {"SetupPartitionName", 0x200, 0x211, &CurrentPartition, SetupMenuSC, nullptr, 0, SetupDisplayPartitionName,
     MenuPickRect, nullptr},
    {"SetupPartitionSizeMB", 0x200, 0x211, &CurrentPartition, SetupMenuSC, nullptr, 0, SetupDisplayPartitionSizeMB,
     MenuPickRect, nullptr},
    {"SetupPartitionSizePercent", 0x200, 0x211, &CurrentPartition, SetupMenuSC, nullptr, 0,
     SetupDisplayPartitionSizePercent, MenuPickRect, nullptr},
    {"SetupPartitionSizeBar", 0x200, 0x211, &CurrentPartition, SetupMenuSC, nullptr, 0, SetupDisplayPartitionSizeBar,
     MenuPickRect, nullptr},
    {"SetupPartitionSizeFrames", 0x200, 0x211, &CurrentPartition, SetupMenuSC, nullptr, 0,
     SetupDisplayPartitionSizeFrames, MenuPickRect, nullptr},
    {"SetupPartitionNumber", 0x200, 0x211, &placeholder, nullptr, nullptr, 0, SetupDisplayPartitionNumber,
     MenuPickRect, nullptr},
    {"SetupPartitionApply", 0x10, 0x21a, nullptr, SetupPartitionApply, nullptr, 0, nullptr, MenuPickRect, nullptr},
    {"SetupPartitionAction", 0x200, 0x213, &SetupPartitionAction, SetupActionSC, nullptr, 0, nullptr, MenuPickRect,
     nullptr},
    {"SetupPartitionSelectedName", 0x40, 0x206, &SetupPartitionSelectedName, nullptr, nullptr, 0, nullptr,
     MenuPickRect, nullptr},
    {"SetupPartitionWidth", 0x200, 0x226, &ChangeFrameWidthNumeric, SetupChangeKeypad, nullptr, 0, nullptr,
     MenuPickRect, nullptr},
    {"SetupPartitionHeight", 0x200, 0x226, &ChangeFrameHeightNumeric, SetupChangeKeypad, nullptr, 0, nullptr,
     MenuPickRect, nullptr},
    {"SetupPartitionFrameDepth", 0x200, 0x213, &ChangeFrameDepth, SetupChangePreview, nullptr, 0, nullptr,
     MenuPickRect, nullptr},
    {"SetupPartitionProxySize", 0x400, 0x226, &ChangeProxySizeNumeric, SetupChangeKeypad, nullptr, 0, nullptr,
     MenuPickRect, nullptr},
    {"SetupPartitionProxyDepth", 0x200, 0x213, &ChangeProxyDepth, SetupChangePreview, nullptr, 0, nullptr,
     MenuPickRect, nullptr},
    {"SetupPartitionAspectRatio", 0x400, 0x226, &ChangeAspectRatioNumeric, SetupChangeKeypad, nullptr, 0, nullptr,
     MenuPickRect, nullptr},
    {"SetupPartitionFrames", 0x200, 0x22, &SetupFrames, nullptr, nullptr, 0, nullptr, MenuPickRect, nullptr},
    {"SetupPartitionChangeNTSC", 0x10, 0x21a, nullptr, SetupChangeNTSC, nullptr, 0, nullptr, MenuPickRect, nullptr},
    {"SetupPartitionChangePAL", 0x10, 0x21a, nullptr, SetupChangePAL, nullptr, 0, nullptr, MenuPickRect, nullptr},
    {"SetupPartitionSplitEnable", 0x100, 0, &SetupPartitionSplitEnable, nullptr, nullptr, 1, nullptr, MenuPickRect,
     nullptr},
    {"SetupPartitionSplitName", 0x40, 0x206, &SetupPartitionSplitName, nullptr, nullptr, 0, nullptr, MenuPickRect,
     nullptr},
    {"SetupPartitionSplit", 0x200, 0x204, &PartitionSplitNumeric, nullptr, nullptr, 0, SetupDisplayPartitionSplit,
     MenuPickRect, nullptr},
    {"SetupPartitionSplitNew", 0x200, 0x204, &PartitionSplitNumericNew, PartitionSplitSC, nullptr, 0,
     SetupDisplayPartitionSplit, MenuPickRect, nullptr},
    {"SetupPartitionSplitFrames", 0x200, 0x200, &SplitUpdate, nullptr, nullptr, 0, SetupDisplayPartitionSplitFrames,
     MenuPickRect, nullptr},
    {"SetupPartitionSplitMB", 0x200, 0x200, &SplitUpdate, nullptr, nullptr, 0, SetupDisplayPartitionSplitMB,
     MenuPickRect, nullptr},
    {"SetupPartitionSplitSizeBar", 0x200, 0x200, &SplitUpdate, nullptr, nullptr, 0,
     SetupDisplayPartitionSplitSizeBar, MenuPickRect, nullptr},
    {"SetupPartitionSplitBox", 0x10, 0x2, &SplitUpdate, nullptr, nullptr, 0, nullptr, MenuPickRect, nullptr},
    {"SetupPartitionEnlargeEnable", 0x100, 0, &SetupPartitionEnlargeEnable, nullptr, nullptr, 1, nullptr,
     MenuPickRect, nullptr},
    {"SetupPartitionAddEnable", 0x100, 0, &SetupPartitionAddEnable, nullptr, nullptr, 1, nullptr, MenuPickRect,
     nullptr},
    {"SetupPartitionAddName", 0x40, 0x206, &SetupPartitionAddName, nullptr, nullptr, 0, nullptr, MenuPickRect,
     nullptr},
    {"SetupPartitionAddWidth", 0x200, 0x226, &AddFrameWidthNumeric, SetupAddKeypad, nullptr, 0, nullptr,
     MenuPickRect, nullptr},
    {"SetupPartitionAddHeight", 0x200, 0x226, &AddFrameHeightNumeric, SetupAddKeypad, nullptr, 0, nullptr,
     MenuPickRect, nullptr},
    {"SetupPartitionAddFrameDepth", 0x200, 0x213, &AddFrameDepth, SetupAddPreview, nullptr, 0, nullptr, MenuPickRect,
     nullptr},
    {"SetupPartitionAddProxySize", 0x400, 0x226, &AddProxySizeNumeric, SetupAddKeypad, nullptr, 0, nullptr,
     MenuPickRect, nullptr},
    {"SetupPartitionAddProxyDepth", 0x200, 0x213, &AddProxyDepth, SetupAddPreview, nullptr, 0, nullptr, MenuPickRect,
     nullptr},
    {"SetupPartitionAddAspectRatio", 0x400, 0x226, &AddAspectRatioNumeric, SetupAddKeypad, nullptr, 0, nullptr,
     MenuPickRect, nullptr},
    {"SetupPartitionAddFrames", 0x200, 0x22, &AddFrames, nullptr, nullptr, 0, nullptr, MenuPickRect, nullptr},
    {"SetupPartitionAddNTSC", 0x10, 0x21a, nullptr, SetupAddNTSC, nullptr, 0, nullptr, MenuPickRect, nullptr},
    {"SetupPartitionAddPAL", 0x10, 0x21a, nullptr, SetupAddPAL, nullptr, 0, nullptr, MenuPickRect, nullptr},
    MENU_TABLE_END,
};
