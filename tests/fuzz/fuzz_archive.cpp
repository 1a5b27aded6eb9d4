// The header area of an archive as an archiving device reads it back: the header record
// stream, or the contents stream (table of contents with its segments and device data, block
// allocation table, root object). The first input byte picks which stream the rest of the
// input is; the target frames it with a valid header or contents and fresh trailers, so that
// mutations reach the record readers rather than the checksum. An archive that opens is
// written back, and what was written must open again.
#include <cstring>
#include <vector>

#include "cliplib/archive.h"
#include "cliplib/deviceDataVideo.h"
#include "cliplib/slate.h"
#include "model/po_stream.h"
#include "platform/bytes/bigendian.h"
#include "tests/fuzz/fuzz.h"

namespace {

// The header area in memory, in 512-byte blocks; slates are one empty block each.
class FuzzDevice : public ArchivingDevice {
 public:
  FuzzDevice() : ArchivingDevice("fuzz") {}
  uint32_t format(int32_t) override { return setError(ERROR_NONE, "%s", "") | 100000u; }
  uint32_t seek(Areas area, uint32_t position, IOTypes) override {
    if (position == NO_BLOCK) return 0;
    curArea = area;
    curPos = position;
    return position;
  }
  uint32_t getSlateSegSize(int32_t n) const override { return uint32_t(n); }
  uint32_t getSlateSegDevData(const Slate* const*, int32_t n, DeviceData*& devData) override {
    devData = new DeviceDataSlate;
    devData->ref();
    return uint32_t(n);
  }
  uint32_t writeSlateSeg(const Slate* const*, int32_t n) override {
    bytes.resize(std::max(bytes.size(), size_t(curPos + uint32_t(n)) * 512));
    curPos += uint32_t(n);
    return uint32_t(n);
  }
  uint32_t readSlateSeg(Slate** slates, int32_t n, const DeviceData*) override {
    for (int32_t i = 0; i < n; ++i) slates[i] = new Slate(Slate::SLATE_EMPTY);
    return uint32_t(n);
  }
  uint32_t getDataSegSize(uint32_t n) const override { return (n + 511) / 512; }
  uint32_t writeDataSeg(uint8_t* buffer, uint32_t n) override {
    if (n == 0) return 0;
    addDataSegTrail(buffer, n);
    size_t at = size_t(curPos) * 512;
    bytes.resize(std::max(bytes.size(), at + size_t(getDataSegSize(n)) * 512));
    memcpy(bytes.data() + at, buffer, n);
    curPos += getDataSegSize(n);
    return getDataSegSize(n);
  }
  uint32_t readDataSeg(uint8_t* buffer, uint32_t n) override {
    if (n == 0) return 0;
    size_t at = size_t(curPos) * 512;
    if (at + n > bytes.size()) return setError(ERROR_READ, "PAST THE END.");
    memcpy(buffer, bytes.data() + at, n);
    if (getDataSegTrail(buffer, n) == NO_BLOCK) return NO_BLOCK;
    curPos += getDataSegSize(n);
    return getDataSegSize(n);
  }
  uint32_t getVideoSegSize(int32_t, VideoEncodingTypes) const override { return 0; }
  int flushSegCache() override {
    resetSegCache();
    return 0;
  }
  int grabSegCache() override {
    resetSegCache();
    return 0;
  }

  std::vector<uint8_t> bytes;
};

// A header stream for a contents segment of `contentsSize` bytes, from a freshly formatted archive.
std::vector<uint8_t> headerFor(uint32_t contentsSize) {
  FuzzDevice d;
  Archive* a = Archive::format(d, 64, 48, 3, "fuzz", "", "", 0, nullptr);
  if (!a) FuzzFail("an empty archive could not be formatted");
  a->getHeader()->contentsSize = contentsSize;
  PoDeviceMemory m(ArchiveHeaderSegSize, 0);
  {
    PoOutput out(m);
    out.put(a->getHeader());
  }
  delete a;
  std::vector<uint8_t> h(ArchiveHeaderSegSize, 0);
  memcpy(h.data(), m.data(), m.size());
  return h;
}

void openBoth(FuzzDevice& d, bool mustOpen) {
  for (int full : {1, 0}) {
    Archive* a = Archive::open(d, 0, 0, 0, full);
    if (!a) {
      if (mustOpen) FuzzFail("an archive written back does not open again");
      continue;
    }
    if (full && !mustOpen) {
      FuzzDevice again;
      VkStatus st = a->update();
      if (st.success) {
        // update wrote to `d`; read that copy back on its own device.
        again.bytes = d.bytes;
        delete a;
        openBoth(again, true);
        return;
      }
    }
    delete a;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const bool headerStream = data[0] & 1;
  ++data;
  --size;
  if (size > (1u << 20)) return 0;
  FuzzDevice d;
  if (headerStream) {
    // The fuzzed header over a valid empty contents segment.
    FuzzDevice empty;
    delete Archive::format(empty, 64, 48, 3, "", "", "", 0, nullptr);
    d.bytes = empty.bytes;
    std::fill(d.bytes.begin(), d.bytes.begin() + ArchiveHeaderSegSize, 0);
    memcpy(d.bytes.data(), data, std::min<size_t>(size, ArchiveHeaderSegSize - 4));
    be::put16(d.bytes.data() + ArchiveHeaderSegSize - 4, 1);
    be::put16(d.bytes.data() + ArchiveHeaderSegSize - 2, ArchivingDevice::computeCrc16(d.bytes.data(), 2044));
  } else {
    const uint32_t contentsSize = uint32_t(size) + 4;
    std::vector<uint8_t> h = headerFor(contentsSize);
    d.bytes.assign(ArchiveHeaderSegSize + (contentsSize + 511) / 512 * 512, 0);
    memcpy(d.bytes.data(), h.data(), h.size());
    memcpy(d.bytes.data() + ArchiveHeaderSegSize, data, size);
    uint8_t* c = d.bytes.data() + ArchiveHeaderSegSize;
    be::put16(c + size, 1);
    be::put16(c + size + 2, ArchivingDevice::computeCrc16(c, uint32_t(size)));
    be::put16(d.bytes.data() + ArchiveHeaderSegSize - 4, 1);
    be::put16(d.bytes.data() + ArchiveHeaderSegSize - 2, ArchivingDevice::computeCrc16(d.bytes.data(), 2044));
  }
  openBoth(d, false);
  return 0;
}
