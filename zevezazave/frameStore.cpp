/*
 * Holds the one volume manager and the one partition manager of this process and passes the C
 * interface's calls on to them. OpenVolume comes first, then OpenPartition, which also binds the
 * reference map functions; opening either one closes its predecessor. Volume calls first test for
 * a volume whose header is present, and transfers test for a partition. Frame and proxy transfers
 * hand their result through transferResult, which runs the I/O error handler on failure.
 */
#include "zevezazave/frameStore.h"

#include "zevezazave/frameIdMap.h"
#include "zevezazave/frameRefMap.h"
#include "zevezazave/ioError.h"
#include "zevezazave/volumeManager.h"

namespace {

VolumeManager* currentVolume = nullptr;
PartitionManager* currentPartition = nullptr;

// The two maps go first, while their partition still exists: the id map is saved as it is
// forgotten, and the reference functions must not keep a pointer obtained from a deleted manager.
// With no partition open this does nothing harmful, so callers need not test.
void dropPartition() {
  forgetFrameIdMap();
  forgetFrameRefMap();
  delete currentPartition;
  currentPartition = nullptr;
}

// A frame transfer's result; a failure is reported through the installed handler first.
int transferResult(int r) {
  // Only -1 runs the handler; any other result passes through unreported. If the handler returns,
  // the caller still receives the -1.
  if (r == -1) IoErrorHandler();
  return r;
}

}  // namespace

// After a failed OpenVolume this may be a manager without a header, so a non-null result does not
// prove a usable volume. The pointer ends with the next OpenVolume or CloseVolume.
VolumeManager* getCurrentVolumeManager() { return currentVolume; }

int RecountPartitionL(int index) {
  if (!currentVolume || !currentVolume->GetVolumeHeader()) return -1;
  return currentVolume->GetVolumeHeader()->RecountMap(index);
}

extern "C" {

int OpenVolume(const char* deviceName, uint64_t deviceSize, int master, int create) {
  CloseVolume();
  // The constructor cannot return a result, so the I/O error is read after it. An error left from
  // earlier work would make a good open look failed.
  IoClearError();
  // A failed manager stays current, so that the caller closes it like an open one.
  currentVolume = new VolumeManager(deviceName, deviceSize, master, create);
  return IoGetError() != 0 ? -1 : 0;
}

// The partition is dropped before the volume manager that opened it. Closing with nothing open
// also gives 0, which OpenVolume relies on for its first call.
int CloseVolume() {
  dropPartition();
  delete currentVolume;
  currentVolume = nullptr;
  return 0;
}

// The volume functions that test for a volume: a failed open has none to offer either.
#define NEED_VOLUME(fail) \
  if (!currentVolume || !currentVolume->GetVolumeHeader()) return fail

int ReadVolumeHeaderL() {
  NEED_VOLUME(-1);
  return currentVolume->ReadVolumeHeader() == 0 ? 0 : -1;
}

int WriteVolumeHeaderL() {
  NEED_VOLUME(-1);
  return currentVolume->WriteVolumeHeader() == 0 ? 0 : -1;
}

int SetVolumeName(const char* name) {
  NEED_VOLUME(-1);
  return currentVolume->SetVolumeName(name);
}

// Only a process that opened the volume takes or drops the lock: a failed open's unlock (the
// error recovery of a refused second master) must not end the running master's hold.
int LockVolume() {
  NEED_VOLUME(-1);
  if (currentVolume->GetMode() < 0) return -1;
  currentVolume->LockVolume();
  return 0;
}

int UnlockVolume() {
  NEED_VOLUME(-1);
  if (currentVolume->GetMode() < 0) return -1;
  currentVolume->UnlockVolume();
  return 0;
}

int IsVolumeLock() {
  NEED_VOLUME(-1);
  // Cleared first, so that an error found after this call was not left by an earlier one.
  IoClearError();
  return currentVolume->IsVolumeLock();
}

int IsMasterRunning() {
  NEED_VOLUME(-1);
  return currentVolume->IsMasterRunning() ? 1 : 0;
}

int GetVolumeParameters(VKVolumeHeader* out) {
  NEED_VOLUME(-1);
  return currentVolume->GetVolumeParameters(out);
}

int GetPartitionIndex(const char* name) {
  NEED_VOLUME(-1);
  return currentVolume->GetPartitionIndex(name);
}

int GetPartitionName(int index, char* buffer) {
  NEED_VOLUME(-1);
  return currentVolume->GetPartitionName(index, buffer);
}

char* GetPartitionNameList() {
  NEED_VOLUME(nullptr);
  return currentVolume->GetPartitionNameList();
}

int CreatePartitionL(int index, VKPtype type, const char* name, const char* path, uint32_t nblks, uint32_t firstlbn,
                     uint32_t width, uint32_t height, uint32_t depth, float aspect, float proxyratio,
                     int16_t proxydepth, int32_t proxyregen) {
  NEED_VOLUME(-1);
  return currentVolume->CreatePartition(index, type, name, path, nblks, firstlbn, width, height, depth, aspect,
                                        proxyratio, proxydepth, proxyregen);
}

int MovePartitionL(int from, int to) {
  NEED_VOLUME(-1);
  return currentVolume->MovePartition(from, to);
}

int IsVolumeSoleMaster() {
  // Without a volume the answer is 0 and not -1, which a caller testing for non-zero would take as
  // yes.
  NEED_VOLUME(0);
  return currentVolume->IsSoleMaster() ? 1 : 0;
}

int ComputePartitionL(VKPartitionTable* entry, VKPtype type, const char* name, const char* path, uint32_t nblks,
                      uint32_t firstlbn, uint32_t width, uint32_t height, uint32_t depth, float aspect,
                      float proxyratio, int16_t proxydepth, int32_t proxyregen) {
  NEED_VOLUME(-1);
  return currentVolume->ComputePartition(entry, type, name, path, nblks, firstlbn, width, height, depth, aspect,
                                         proxyratio, proxydepth, proxyregen);
}

// The old partition is closed before anything is tested, so a failed open leaves no current
// partition instead of the former one. The id map is not made here; initFrameIdMap is a call of
// its own.
int OpenPartition(int index) {
  dropPartition();
  NEED_VOLUME(-1);
  currentPartition = currentVolume->OpenPartition(index);
  if (!currentPartition) return -1;
  // Must follow the assignment above, because it fetches the map through
  // getCurrentPartitionManager and asserts when that is null.
  initFrameRefMap();
  return 0;
}

int ClosePartition() {
  dropPartition();
  return 0;
}

// Null while no partition is open. The manager is deleted by the next open or close of a partition
// or volume, so the pointer must not be kept across one.
PartitionManager* getCurrentPartitionManager() { return currentPartition; }

// The functions below need an open volume or partition; without one they fail the same way
// as the others rather than touch a missing object.
int GetDiskBlockSize() {
  NEED_VOLUME(-1);
  return int(currentVolume->GetBlockSize());
}

int GetVolumeHeaderDiskBlockSize() {
  NEED_VOLUME(-1);
  return int(currentVolume->GetVolumeHeaderDiskBlockSize());
}

int GetNbDisk() {
  NEED_VOLUME(-1);
  return currentVolume->GetNbDisk();
}

int32_t RoundUpToStripe(int32_t blocks) {
  NEED_VOLUME(-1);
  // A negative count would turn into a huge unsigned number in the cast below.
  if (blocks < 0) return -1;
  uint64_t r = currentVolume->RoundUpToStripeBlocks(uint64_t(blocks));
  // Rounding is done in 64 bits because the result can pass the 32-bit range: with a stripe of 16
  // blocks, 2147483647 would round up to 2147483648, and -1 is returned.
  return r > uint64_t(INT32_MAX) ? -1 : int32_t(r);
}

int32_t RoundUpToDisks(int32_t count) {
  NEED_VOLUME(-1);
  if (count < 0) return -1;
  uint64_t r = currentVolume->RoundUpToDisks(uint64_t(count));
  return r > uint64_t(INT32_MAX) ? -1 : int32_t(r);
}

int IsTorgaArrayFS() {
  NEED_VOLUME(0);
  return currentVolume->IsTorgaArrayFS();
}

int StartBurst() {
  NEED_VOLUME(-1);
  return currentVolume->StartBurst();
}

int RegisterIoProc(pid_t pid) {
  NEED_VOLUME(-1);
  return currentVolume->RegisterIoProc(pid);
}

int UnRegisterIoProc(pid_t pid) {
  NEED_VOLUME(-1);
  return currentVolume->UnRegisterIoProc(pid);
}

int GetPartitionParameters(int index, VKPartitionTable* out) {
  NEED_VOLUME(-1);
  return currentVolume->GetPartitionParameters(index, out);
}

// Without a partition (none opened yet, or closed for a reopen) a transfer is refused with the
// failed read or write, so that its caller finds a reason as for any other failure.
#define NEED_PARTITION(code) \
  if (!currentPartition) {   \
    IO_SET_ERROR((code), 0); \
    return -1;               \
  }

int ReadVideoFrame(void* buffer, int32_t frameNb) {
  // This refusal returns before transferResult, so the error is set but the handler is not called
  // from here.
  NEED_PARTITION(IoFailedRead);
  return transferResult(currentPartition->ReadVideoFrame(buffer, frameNb));
}

int WriteVideoFrame(void* buffer, int32_t frameNb, int proxyType, void* proxyBuffer) {
  NEED_PARTITION(IoFailedWrite);
  return transferResult(currentPartition->WriteVideoFrame(buffer, frameNb, proxyType, proxyBuffer));
}

int ReadDataFrame(void* buffer, int32_t frameNb) {
  NEED_PARTITION(IoFailedRead);
  return transferResult(currentPartition->ReadDataFrame(buffer, frameNb));
}

int WriteDataFrame(void* buffer, int32_t frameNb) {
  NEED_PARTITION(IoFailedWrite);
  return transferResult(currentPartition->WriteDataFrame(buffer, frameNb));
}

int ReadProxyL(void* buffer, int32_t frameNb) {
  NEED_PARTITION(IoFailedRead);
  return transferResult(currentPartition->ReadProxy(buffer, frameNb));
}

int WriteProxyL(void* frame, int32_t frameNb, int proxyType, void* proxyBuffer) {
  NEED_PARTITION(IoFailedWrite);
  return transferResult(currentPartition->WriteProxy(frame, frameNb, proxyType, proxyBuffer));
}

int ReadFrameListL(FS_FrameList* list, int32_t count) {
  NEED_PARTITION(IoFailedRead);
  // One result stands for the whole list, so a failure calls the handler once and not once per
  // frame.
  return transferResult(currentPartition->ReadFrameList(list, count));
}

int ReadProxyListL(FS_FrameList* list, int32_t count) {
  NEED_PARTITION(IoFailedRead);
  return transferResult(currentPartition->ReadProxyList(list, count));
}

int BlockRead(void* buffer, uint32_t startBlock, uint32_t blocks, uint32_t stepSize) {
  NEED_PARTITION(IoFailedRead);
  // Block transfers return their result directly, without transferResult, so the caller has to
  // look at the result and the I/O error itself.
  return currentPartition->BlockRead(buffer, startBlock, blocks, stepSize);
}

int BlockWrite(void* buffer, uint32_t startBlock, uint32_t blocks, uint32_t stepSize) {
  NEED_PARTITION(IoFailedWrite);
  return currentPartition->BlockWrite(buffer, startBlock, blocks, stepSize);
}

}  // extern "C"
