#include "cliplib/archive.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <istream>
#include <new>
#include <streambuf>
#include <vector>

#include "cliplib/deviceDataVideo.h"
#include "cliplib/slate.h"
#include "model/po_stream.h"

VkStatus Archive::status;

namespace {

// The archive classes register themselves when their units are linked; naming them here
// links every unit whose objects an archive's contents can hold.
[[maybe_unused]] const PoClass* const volatile ArchiveClasses[] = {
    &ArchiveHeader::ignitor, &ArchiveTOC::ignitor,      &ArchiveBAT::ignitor,
    &ArchiveSeg::ignitor,    &VideoArchiveSeg::ignitor, &AudioArchiveSeg::ignitor,
    &DeviceData::ignitor,    &DeviceDataSlate::ignitor, &DeviceDataVideo::ignitor,
    &DeviceDataAudio::ignitor,
};

// The status code of a failed flush or grab of the device's segment cache: the device's own
// error, as a segment transfer reports it (the devices return -1 and keep the cause there).
unsigned cacheFailure() { return unsigned(ArchiveSeg::deviceError(ArchivingDevice::error)); }

// An input stream straight over bytes already in memory. It can be positioned, so that its
// reader can tell how many bytes remain.
class MemoryBuffer : public std::streambuf {
 public:
  MemoryBuffer(uint8_t* data, size_t size) {
    char* p = reinterpret_cast<char*>(data);
    setg(p, p, p + size);
  }

 protected:
  pos_type seekoff(off_type off, std::ios_base::seekdir dir, std::ios_base::openmode which) override {
    if (!(which & std::ios_base::in)) return pos_type(off_type(-1));
    const char* base = dir == std::ios_base::beg ? eback() : dir == std::ios_base::cur ? gptr() : egptr();
    const off_type at = off_type(base - eback()) + off;
    if (at < 0 || at > off_type(egptr() - eback())) return pos_type(off_type(-1));
    setg(eback(), eback() + at, egptr());
    return pos_type(at);
  }
  pos_type seekpos(pos_type pos, std::ios_base::openmode which) override {
    return seekoff(off_type(pos), std::ios_base::beg, which);
  }
};

// The largest contents segment an archive may claim; a header asking for more is damaged.
constexpr uint32_t MaxContentsSize = 0x40000000;
// A top record's 8-byte head and the trailer.
constexpr uint32_t MinContentsSize = 12;
constexpr uint32_t HeaderStreamLimit = ArchiveHeaderSegSize - 4;

bool serialised(ArchiveHeader& header, PoDeviceMemory& head) {
  {
    PoOutput out(head);
    out.put(&header);
  }
  return head.hasBuffer() && head.size() <= HeaderStreamLimit;
}

// Serialises the header into `head`, which must leave the last 4 of its 2048 bytes to the
// trailer. A header whose texts do not fit fails the status with the text at fault: the
// header is serialised once more without its comment to tell the comment from the others.
bool serialiseHeader(ArchiveHeader& header, PoDeviceMemory& head, VkStatus& status) {
  if (serialised(header, head)) return true;
  const PoString comment = header.comment;
  header.comment = "";
  PoDeviceMemory bare(ArchiveHeaderSegSize, 0);
  const bool commentAtFault = serialised(header, bare);
  header.comment = comment;
  status.fail(Archive::STATUS_TOO_LONG, commentAtFault ? "ARCHIVE COMMENT TOO LONG FOR THE HEADER."
                                                       : "ARCHIVE NAME OR DESCRIPTION TOO LONG FOR THE HEADER.");
  return false;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// ArchiveHeader

ArchiveHeader::ArchiveHeader(long w, long h, long d, const char* n, const char* desc, const char* c)
    : name(n), description(desc), comment(c), creationDate(int32_t(time(nullptr))), width(int32_t(w)),
      height(int32_t(h)), depth(int32_t(d)) {}

PbError ArchiveHeader::write(PoOutput& out) {
  {
    PoOutput base(out, ClassIdPoBase);
    PoBase::write(base);
  }
  out << id << name << description << comment;
  out << long(creationDate) << version << long(width) << long(height) << long(depth);
  out << static_cast<unsigned long>(contentsSize);
  return 0;
}

PbError ArchiveHeader::read(PoInput& in) {
  poClassRead(in, *this);
  long date = creationDate, w = width, h = height, d = depth;
  unsigned long size = contentsSize;
  in >> id >> name >> description >> comment >> date >> version >> w >> h >> d >> size;
  creationDate = int32_t(date);
  width = int32_t(w);
  height = int32_t(h);
  depth = int32_t(d);
  contentsSize = uint32_t(size);
  return 0;
}

static PoBase* createArchiveHeader() { return new ArchiveHeader; }
static PbError readArchiveHeader(PoInput& in, PoBase* obj) {
  return static_cast<ArchiveHeader*>(obj)->ArchiveHeader::read(in);
}
PoClass ArchiveHeader::ignitor(ClassIdArchiveHeader, "ArchiveHeader", createArchiveHeader, readArchiveHeader,
                               ClassIdArchiveHeader);

// ---------------------------------------------------------------------------------------------
// ArchiveTOC

ArchiveTOC::ArchiveTOC() : tree(FunctionCodeArchiveSegCompareId) {}

ArchiveTOC::~ArchiveTOC() {
  tree.clear();
  clearEntries();
  free(entries);
  if (slateDevData) slateDevData->unref();
  delete[] slates;
  delete[] slateIndex;
}

void ArchiveTOC::clearEntries() {
  for (int32_t i = 0; i < nbEntries; ++i) entries[i]->unref();
  nbEntries = 0;
}

bool ArchiveTOC::isDirty() const {
  if (PoBase::isDirty()) return true;
  for (int32_t i = 0; i < nbEntries; ++i)
    if (entries[i]->isDirty()) return true;
  return false;
}

void ArchiveTOC::reset() {
  PoBase::reset();
  for (int32_t i = 0; i < nbEntries; ++i) entries[i]->reset();
}

void ArchiveTOC::allocEntries(int32_t n) {
  if (capacity >= n) return;
  int64_t want = (int64_t(n) + 1023) / 1024 * 1024;
  void* p = realloc(entries, size_t(want) * sizeof(ArchiveSeg*));
  if (!p) throw std::bad_alloc();
  entries = static_cast<ArchiveSeg**>(p);
  capacity = int32_t(want);
}

void ArchiveTOC::addSegment(ArchiveSeg* seg) {
  allocEntries(nbEntries + 1);
  entries[nbEntries++] = seg;
  seg->ref();
  tree.insert(seg);
  touch();
}

void ArchiveTOC::removeSegment(ArchiveSeg* seg) {
  if (tree.search(seg) == seg) tree.remove(seg);
  for (int32_t i = 0; i < nbEntries; ++i) {
    if (entries[i] != seg) continue;
    for (int32_t k = i + 1; k < nbEntries; ++k) entries[k - 1] = entries[k];
    --nbEntries;
    seg->unref();
    return;
  }
}

// The tree is ordered by ArchiveSeg::compareId.
ArchiveSeg* ArchiveTOC::getSegment(const PbUId& id) const {
  return static_cast<ArchiveSeg*>(
      tree.searchBy([&id](const PoBase& seg) { return id.cmp(static_cast<const ArchiveSeg&>(seg).id); }));
}

void ArchiveTOC::updateSlates(ArchivingDevice& device) {
  nbSlates = 0;
  delete[] slates;
  delete[] slateIndex;
  slates = new Slate*[size_t(nbEntries > 0 ? nbEntries : 1)];
  slateIndex = new int32_t[size_t(nbEntries > 0 ? nbEntries : 1)];
  slateIndexSize = nbEntries;
  for (int32_t i = 0; i < nbEntries; ++i) {
    Slate* s = entries[i]->slate;
    if (!s) {
      slateIndex[i] = -1;
      continue;
    }
    slateIndex[i] = nbSlates;
    slates[nbSlates++] = s;
  }
  if (slateDevData) slateDevData->unref();
  slateDevData = nullptr;
  device.getSlateSegDevData(slates, nbSlates, slateDevData);
}

VkStatus ArchiveTOC::writeSlates(ArchivingDevice& device) {
  VkStatus st;
  if (nbSlates > 0 && device.writeSlateSeg(slates, nbSlates) == NO_BLOCK)
    st.fail(Archive::STATUS_DEVICE, "DEVICE ERROR WHILE WRITING SLATES.");
  return st;
}

VkStatus ArchiveTOC::readSlates(ArchivingDevice& device) {
  VkStatus st;
  if (nbSlates <= 0) return st;
  delete[] slates;
  slates = new Slate*[size_t(nbSlates)]();
  uint32_t r = device.readSlateSeg(slates, nbSlates, slateDevData);
  int g = device.grabSegCache();
  if (r == NO_BLOCK || g != 0) {
    for (int32_t k = 0; k < nbSlates; ++k) delete slates[k];
    delete[] slates;
    slates = nullptr;
    st.fail(Archive::STATUS_DEVICE, "DEVICE ERROR WHILE READING SLATES.");
    return st;
  }
  for (int32_t i = 0; i < nbEntries && i < slateIndexSize; ++i) {
    int32_t k = slateIndex[i];
    if (k < 0 || k >= nbSlates) continue;
    entries[i]->setSlate(slates[k]);
    slates[k] = nullptr;
  }
  for (int32_t k = 0; k < nbSlates; ++k) delete slates[k];
  delete[] slates;
  slates = nullptr;
  return st;
}

PbError ArchiveTOC::write(PoOutput& out) {
  {
    PoOutput base(out, ClassIdPoBase);
    PoBase::write(base);
  }
  out << int(nbEntries);
  for (int32_t i = 0; i < nbEntries; ++i) {
    out.put(entries[i]);
    out << int(i < slateIndexSize ? slateIndex[i] : -1);
  }
  out << int(nbSlates);
  out.put(slateDevData);
  return 0;
}

PbError ArchiveTOC::read(PoInput& in) {
  poClassRead(in, *this);
  tree.clear();
  clearEntries();
  int n = 0;
  in >> n;
  // An entry is at least an 8-byte record head and its 4-byte slate index.
  if (n < 0 || int64_t(n) * 12 > in.remaining()) {
    in.corruptRecord("a table of contents' entry count");
    return 1;
  }
  allocEntries(n);
  delete[] slateIndex;
  slateIndex = new int32_t[size_t(n > 0 ? n : 1)];
  slateIndexSize = 0;
  for (int i = 0; i < n; ++i) {
    ArchiveSeg* seg = nullptr;
    in >> seg;
    if (!seg || tree.search(seg)) {
      // A missing segment or a second one of the same identity would break the table's walks.
      if (seg) seg->unref();
      in.corruptRecord("a table of contents entry that is no new segment");
      return 1;
    }
    tree.insert(seg);
    int k = -1;
    in >> k;
    entries[nbEntries] = seg;
    slateIndex[nbEntries] = k;
    ++nbEntries;
    slateIndexSize = nbEntries;
  }
  int s = 0;
  in >> s;
  if (s < 0 || s > nbEntries) {
    in.corruptRecord("a table of contents' slate count");
    return 1;
  }
  nbSlates = s;
  DeviceData* d = nullptr;
  in >> d;
  if (slateDevData) slateDevData->unref();
  slateDevData = d;
  return 0;
}

static PoBase* createArchiveTOC() { return new ArchiveTOC; }
static PbError readArchiveTOC(PoInput& in, PoBase* obj) { return static_cast<ArchiveTOC*>(obj)->ArchiveTOC::read(in); }
PoClass ArchiveTOC::ignitor(ClassIdArchiveTOC, "ArchiveTOC", createArchiveTOC, readArchiveTOC, ClassIdArchiveTOC);

// ---------------------------------------------------------------------------------------------
// ArchiveBAT

VkStatus ArchiveBAT::findFreeBlocks(uint32_t n, uint32_t& first) const {
  VkStatus st;
  if (n == 0) {
    first = NO_BLOCK;
    return st;
  }
  uint32_t s = 0;
  for (;;) {
    while (s < mapSize && map[s]) ++s;
    if (s >= mapSize) break;
    uint32_t i = s, k = 0;
    while (i < mapSize && !map[i] && k < n) ++i, ++k;
    if (k == n) {
      first = s;
      return st;
    }
    if (i >= mapSize) break;
    s = i;
  }
  // From s on, every block to the end of the device is free.
  if (s < nbBlocks && nbBlocks - s > n) {
    first = s;
    return st;
  }
  st.fail(Archive::STATUS_SPACE, "NOT ENOUGH SPACE.");
  return st;
}

VkStatus ArchiveBAT::findBlocksAfterLast(uint32_t n, uint32_t& first) const {
  VkStatus st;
  if (n == 0) {
    first = NO_BLOCK;
    return st;
  }
  uint32_t s = mapSize;
  while (s > 0 && !map[s - 1]) --s;
  // As at the end of a first-fit search: every block from s to the end of the device is free.
  if (s < nbBlocks && nbBlocks - s > n) {
    first = s;
    return st;
  }
  st.fail(Archive::STATUS_SPACE, "NOT ENOUGH SPACE.");
  return st;
}

void ArchiveBAT::markBlocks(uint32_t first, uint32_t count, int value) {
  if (count == 0 || first >= nbBlocks) return;
  // A run read from a damaged record is kept to the blocks the device offered.
  if (count > nbBlocks - first) count = nbBlocks - first;
  uint32_t last = first + count - 1;
  if (last >= mapSize) {
    uint8_t* grown = new uint8_t[size_t(last) + 1]();
    if (map) memcpy(grown, map, mapSize);
    delete[] map;
    map = grown;
    mapSize = last + 1;
  }
  memset(map + first, value ? 1 : 0, count);
  touch();
}

PbError ArchiveBAT::write(PoOutput& out) {
  {
    PoOutput base(out, ClassIdPoBase);
    PoBase::write(base);
  }
  out << static_cast<unsigned int>(nbBlocks) << static_cast<unsigned int>(mapSize);
  if (mapSize) out.write(map, mapSize);
  return 0;
}

PbError ArchiveBAT::read(PoInput& in) {
  poClassRead(in, *this);
  unsigned nb = nbBlocks, ms = 0;
  in >> nb >> ms;
  // The map holds one byte a block and never reaches past the device's blocks.
  if (int64_t(ms) > in.remaining() || ms > nb) {
    in.corruptRecord("a block table's map size");
    return 1;
  }
  delete[] map;
  map = nullptr;
  mapSize = 0;
  nbBlocks = nb;
  if (ms) {
    map = new (std::nothrow) uint8_t[ms];
    if (!map) {
      in.corruptRecord("no memory for a block table's map");
      return 1;
    }
    in.read(map, ms);
    mapSize = ms;
  }
  return 0;
}

static PoBase* createArchiveBAT() { return new ArchiveBAT(0); }
static PbError readArchiveBAT(PoInput& in, PoBase* obj) { return static_cast<ArchiveBAT*>(obj)->ArchiveBAT::read(in); }
PoClass ArchiveBAT::ignitor(ClassIdArchiveBAT, "ArchiveBAT", createArchiveBAT, readArchiveBAT, ClassIdArchiveBAT);

// ---------------------------------------------------------------------------------------------
// Archive

Archive* Archive::format(ArchivingDevice& device, long width, long height, long depth, const char* name,
                         const char* description, const char* comment, long capacity, PoBase* root) {
  Archive* a = new Archive(device);
  a->doFormat(width, height, depth, name, description, comment, capacity, root);
  if (!status.success) {
    delete a;
    return nullptr;
  }
  return a;
}

void Archive::doFormat(long width, long height, long depth, const char* name, const char* description,
                       const char* comment, long capacity, PoBase* r) {
  status = VkStatus();
  root = r;
  if (root) root->ref();
  header = new ArchiveHeader(width, height, depth, name, description, comment);
  header->ref();
  // Texts the header cannot hold are refused before the device is formatted; the check
  // assumes the largest contents the header can record.
  header->contentsSize = MaxContentsSize;
  PoDeviceMemory head(ArchiveHeaderSegSize, 0);
  if (!serialiseHeader(*header, head, status)) return;
  header->contentsSize = 0;
  uint32_t blocks = device.format(int32_t(capacity));
  if (blocks == NO_BLOCK) {
    status.fail(STATUS_DEVICE, "ERROR FORMATTING DEVICE");
    return;
  }
  toc = new ArchiveTOC;
  toc->ref();
  bat = new ArchiveBAT(blocks);
  bat->ref();
  update();
}

Archive* Archive::open(ArchivingDevice& device, long width, long height, long depth, int full) {
  Archive* a = new Archive(device);
  a->doOpen(width, height, depth, full);
  if (!status.success) {
    delete a;
    return nullptr;
  }
  return a;
}

void Archive::doOpen(long width, long height, long depth, int full) {
  status = VkStatus();
  // A header seek that fails leaves the device wherever it stood: nothing is read from there.
  if (device.seek(ArchivingDevice::AREA_HEADER, 0, ArchivingDevice::IO_READ) == NO_BLOCK) {
    status.fail(STATUS_DEVICE, "ERROR READING ARCHIVE HEADER.");
    return;
  }

  uint8_t* hb = new (std::nothrow) uint8_t[ArchiveHeaderSegSize]();
  if (!hb) {
    status.fail(STATUS_MEMORY, "NOT ENOUGH MEMORY.");
    return;
  }
  uint32_t r = device.readDataSeg(hb, ArchiveHeaderSegSize);
  int g = device.grabSegCache();
  if (r == NO_BLOCK || g != 0) {
    delete[] hb;
    status.fail(STATUS_DEVICE, "ERROR READING ARCHIVE HEADER.");
    return;
  }
  {
    MemoryBuffer mb(hb, HeaderStreamLimit);
    std::istream is(&mb);
    PoInput in(is);
    in >> header;
    if (!header || in.corrupt()) {
      delete[] hb;
      status.fail(STATUS_DEVICE, "ERROR READING ARCHIVE HEADER.");
      return;
    }
  }
  delete[] hb;
  if (double(header->version) != 3.5) {
    status.fail(STATUS_INCOMPATIBLE, "INCOMPATIBLE ARCHIVE.");
    return;
  }
  if (width && height && depth && (header->width != width || header->height != height || header->depth != depth)) {
    status.fail(STATUS_INCOMPATIBLE, "INCOMPATIBLE ARCHIVE.");
    return;
  }

  const uint32_t size = header->contentsSize;
  if (size < MinContentsSize || size > MaxContentsSize) {
    status.fail(STATUS_DEVICE, "ERROR READING TABLE OF CONTENTS.");
    return;
  }
  // The size comes from the header, up to 1 GB, before the device says whether it holds that
  // much: calloc leaves fresh pages untouched, so a damaged header costs no memory in use.
  auto* cb = static_cast<uint8_t*>(std::calloc(size, 1));
  if (!cb) {
    status.fail(STATUS_MEMORY, "NOT ENOUGH MEMORY.");
    return;
  }
  r = device.readDataSeg(cb, size);
  g = device.grabSegCache();
  bool ok = r != NO_BLOCK && g == 0;
  if (ok) {
    MemoryBuffer mb(cb, size - 4);
    std::istream is(&mb);
    PoInput in(is);
    in >> toc;
    ok = toc != nullptr;
    if (ok && full) {
      in >> bat;
      ok = bat != nullptr;
      if (ok) {
        bat->reset();
        in >> root;
      }
    }
    ok = ok && !in.corrupt();
    if (toc)
      for (int32_t i = 0; i < toc->nbEntries; ++i) toc->entries[i]->setArchive(this);
  }
  std::free(cb);
  if (!ok) {
    status.fail(STATUS_DEVICE, "ERROR READING TABLE OF CONTENTS.");
    return;
  }
  if (full) toc->readSlates(device);
}

Archive::~Archive() {
  // Segments that outlive the table (held by entries) no longer lie on this archive.
  if (toc)
    for (int32_t i = 0; i < toc->nbEntries; ++i)
      if (toc->entries[i]->archive == this) toc->entries[i]->setArchive(nullptr);
  if (header) header->unref();
  if (toc) toc->unref();
  if (bat) bat->unref();
  if (root) root->unref();
}

VkStatus Archive::update() {
  // The table written now has the released runs free; until it is on the device they stay
  // used in memory.
  for (const auto& [first, count] : released) markBlocks(first, count, 0);
  writeBack();
  if (status.success) released.clear();
  else
    for (const auto& [first, count] : released) markBlocks(first, count, 1);
  return status;
}

VkStatus Archive::writeBack() {
  status = VkStatus();
  toc->updateSlates(device);

  // The contents of an archive come back at about the size they had: the buffer starts at the
  // largest contents written so far rather than growing to it by copies (a format's small
  // contents come just before a save's full ones). The pages beyond what is written are never
  // touched, so the room costs nothing.
  static size_t lastContents = 0;
  constexpr size_t Step = 262144;
  const size_t initial = std::max<size_t>(1048576, std::min<size_t>((lastContents + Step - 1) / Step * Step, 1u << 30));
  PoDeviceMemory contents(static_cast<unsigned>(initial), static_cast<unsigned>(Step));
  {
    PoOutput out(contents);
    out.put(toc);
    // The table of contents, most of the bytes, is as it will be but for the stream's length
    // in the first 8: the device may take it to the disk while the rest is made.
    if (contents.hasBuffer() && contents.size() > 8)
      device.writeDataSegAhead(device.getDataSegSize(ArchiveHeaderSegSize), 8, contents.data() + 8,
                               uint32_t(contents.size() - 8));
    out.put(bat);
    out.put(root);
  }
  contents.write(char(0), 4);
  if (!contents.hasBuffer()) {
    status.fail(STATUS_MEMORY, "NOT ENOUGH MEMORY.");
    return status;
  }
  // An opening refuses contents past MaxContentsSize: such an update is refused before
  // anything reaches the device, so the archive there stays readable.
  if (contents.size() > MaxContentsSize) {
    status.fail(STATUS_TOO_LONG, "TABLE OF CONTENTS TOO LONG FOR THE ARCHIVE.");
    return status;
  }
  header->contentsSize = uint32_t(contents.size());
  lastContents = std::max(lastContents, contents.size());

  // The header records the contents' length, so it is serialised after them; it must leave
  // the last 4 of its 2048 bytes to the trailer.
  PoDeviceMemory head(ArchiveHeaderSegSize, 0);
  if (!serialiseHeader(*header, head, status)) return status;

  // From the seek on, a failure leaves part of an update with the device: it is thrown away,
  // so that the flush of a later add does not make it the archive. A seek that did not reach
  // the header writes nothing, since the device stands wherever it was (over a segment's
  // pictures, perhaps).
  if (device.seek(ArchivingDevice::AREA_HEADER, 0, ArchivingDevice::IO_WRITE) == NO_BLOCK) {
    device.abandonUpdate();
    status.fail(STATUS_DEVICE, "DEVICE ERROR.");
    return status;
  }
  if (device.writeDataSeg(const_cast<uint8_t*>(head.data()), ArchiveHeaderSegSize) == NO_BLOCK ||
      device.writeDataSeg(const_cast<uint8_t*>(contents.data()), header->contentsSize) == NO_BLOCK) {
    device.abandonUpdate();
    status.fail(STATUS_DEVICE, "DEVICE ERROR.");
    return status;
  }
  status = toc->writeSlates(device);
  if (!status.success) {
    device.abandonUpdate();
    return status;
  }
  if (device.flushSegCache() != 0) {
    device.abandonUpdate();
    status.fail(STATUS_DEVICE, "DEVICE ERROR.");
    return status;
  }
  header->reset();
  toc->reset();
  bat->reset();
  return status;
}

int Archive::isDirty() const {
  if (header->isDirty() || toc->isDirty() || (bat && bat->isDirty())) return 1;
  return root && root->isDirty() ? 1 : 0;
}

const char* Archive::getDisplayName() const {
  const char* n = header->name.text();
  return n && *n ? n : "<untitled>";
}

void Archive::getFrameSize(long& width, long& height, long& depth) const {
  width = header->width;
  height = header->height;
  depth = header->depth;
}

VkStatus Archive::findFreeBlocks(uint32_t n, uint32_t& first) const {
  // A write on a tape ends the recorded data: a run freed before the last segment cannot be
  // written without losing every segment after it.
  if (bat) return device.appendOnly() ? bat->findBlocksAfterLast(n, first) : bat->findFreeBlocks(n, first);
  VkStatus st;
  st.fail(STATUS_SPACE, "NOT ENOUGH SPACE.");
  return st;
}

void Archive::markBlocks(uint32_t first, uint32_t count, int value) {
  if (bat) bat->markBlocks(first, count, value);
}

void Archive::releaseBlocks(uint32_t first, uint32_t count) {
  if (!bat || count == 0 || first == NO_BLOCK) return;
  bat->markBlocks(first, count, 1);
  released.emplace_back(first, count);
}

VkStatus Archive::load(ArchiveSeg** segs, int n, ArchiveProgress progress) {
  status = VkStatus();
  // Video segments first and audio segments last, each in block order. Segments of any other
  // class are not loaded; they sort between the two so that they hide neither.
  auto rank = [](const ArchiveSeg* s) {
    const int c = s->whatIs();
    return c == ClassIdVideoArchiveSeg ? 0 : c == ClassIdAudioArchiveSeg ? 2 : 1;
  };
  std::sort(segs, segs + n, [&](const ArchiveSeg* a, const ArchiveSeg* b) {
    const int ra = rank(a), rb = rank(b);
    if (ra != rb) return ra < rb;
    return a->firstBlock < b->firstBlock;
  });
  int videos = 0;
  while (videos < n && rank(segs[videos]) == 0) ++videos;
  int firstAudio = videos;
  while (firstAudio < n && rank(segs[firstAudio]) == 1) ++firstAudio;

  // A video segment's load may only take its frames and queue their reading; the device reads
  // every queued picture here. When that fails, returned or raised, no video segment stays
  // loaded and nothing stays queued.
  auto giveUpVideos = [&]() {
    device.resetSegCache();
    for (int i = 0; i < videos; ++i) segs[i]->unload();
  };
  auto grabVideos = [&]() {
    if (progress) progress("Loading video segments.");
    int r;
    try {
      r = device.grabSegCache();
    } catch (...) {
      giveUpVideos();
      throw;
    }
    if (r == 0) return true;
    giveUpVideos();
    return false;
  };
  for (int i = 0; i < videos; ++i) {
    ArchiveSeg* s = segs[i];
    if (progress) {
      if (*s->name.text()) progress("Loading video segment '%s' (%d/%d).", s->name.text(), i + 1, videos);
      else progress("Loading video segment (%d/%d).", i + 1, videos);
    }
    int r;
    try {
      r = s->load();
    } catch (...) {
      giveUpVideos();
      throw;
    }
    if (r != 0) {
      // The segments before this one stay loaded, so their pictures are read now: a read left
      // queued would be written back over the archived pictures by the next save.
      grabVideos();
      status.fail(unsigned(r), "ERROR LOADING VIDEO SEGMENT.");
      return status;
    }
  }
  if (!grabVideos()) {
    status.fail(cacheFailure(), "ERROR LOADING VIDEO SEGMENTS.");
    return status;
  }
  const int audios = n - firstAudio;
  for (int i = firstAudio; i < n; ++i) {
    ArchiveSeg* s = segs[i];
    if (progress) {
      if (*s->name.text())
        progress("Loading audio segment '%s' (%d/%d).", s->name.text(), i - firstAudio + 1, audios);
      else progress("Loading audio segment (%d/%d).", i - firstAudio + 1, audios);
    }
    int r = s->load();
    if (r != 0) {
      status.fail(unsigned(r), "ERROR LOADING AUDIO SEGMENT.");
      return status;
    }
  }
  return status;
}

bool Archive::writePass(ArchiveSeg** segs, int from, int to, int cls, uint32_t* plannedFirst,
                        uint32_t* plannedCount, int n, ArchiveProgress progress) {
  const bool video = cls == ClassIdVideoArchiveSeg;
  const char* failure = video ? "ERROR WRITING VIDEO SEGMENTS." : "ERROR WRITING AUDIO SEGMENTS.";
  const int count = to - from;
  for (int i = from; i < to; ++i) {
    ArchiveSeg* s = segs[i];
    if (s->whatIs() != cls) continue;
    if (progress) {
      if (*s->name.text())
        progress(video ? "Writing video segment '%s' (%d/%d)." : "Writing audio segment '%s' (%d/%d).", s->name.text(),
                 i - from + 1, count);
      else
        progress(video ? "Writing video segment (%d/%d)." : "Writing audio segment (%d/%d).", i - from + 1, count);
    }
    int r = s->save(*this, plannedFirst[i]);
    if (r != 0) {
      status.fail(unsigned(r), failure);
      return false;
    }
    toc->addSegment(s);
    if (s->nbBlocks != plannedCount[i]) {
      // The runs planned right after this one move down by what it did not use.
      const int64_t diff = int64_t(s->nbBlocks) - int64_t(plannedCount[i]);
      uint32_t end = plannedFirst[i] + plannedCount[i];
      for (int j = i + 1; j < n && plannedFirst[j] == end; ++j) {
        end = plannedFirst[j] + plannedCount[j];
        plannedFirst[j] = uint32_t(int64_t(plannedFirst[j]) + diff);
      }
      plannedCount[i] = s->nbBlocks;
    }
  }
  if (progress) progress(video ? "Writing video segments." : "Writing audio segments.");
  if (device.flushSegCache() != 0) {
    status.fail(cacheFailure(), failure);
    return false;
  }
  return true;
}

VkStatus Archive::add(ArchiveSeg** segs, int n, ArchiveProgress progress) {
  status = VkStatus();
  toc->touch();
  std::stable_partition(segs, segs + n, [](const ArchiveSeg* s) { return s->whatIs() != ClassIdAudioArchiveSeg; });
  int videos = 0;
  while (videos < n && segs[videos]->whatIs() == ClassIdVideoArchiveSeg) ++videos;

  std::vector<uint32_t> first(size_t(n) + 1), count(size_t(n) + 1);
  for (int i = 0; i < n; ++i) {
    count[size_t(i)] = segs[i]->getMaxBlocks(device);
    VkStatus st = findFreeBlocks(count[size_t(i)], first[size_t(i)]);
    if (!st.success) {
      for (int j = 0; j < i; ++j) markBlocks(first[size_t(j)], count[size_t(j)], 0);
      status = st;
      return status;
    }
    markBlocks(first[size_t(i)], count[size_t(i)], 1);
  }
  for (int i = 0; i < n; ++i) markBlocks(first[size_t(i)], count[size_t(i)], 0);

  if (writePass(segs, 0, videos, ClassIdVideoArchiveSeg, first.data(), count.data(), n, progress))
    writePass(segs, videos, n, ClassIdAudioArchiveSeg, first.data(), count.data(), n, progress);
  return status;
}

VkStatus Archive::remove(ArchiveSeg* seg) {
  status = VkStatus();
  seg->wipe();
  toc->removeSegment(seg);
  return status;
}

// ---------------------------------------------------------------------------------------------
// ArchiveCache

void ArchiveCache::put(ArchiveSeg* seg) {
  if (nbSegs == capacity) {
    int32_t grown = (nbSegs / 50 + 1) * 50;
    ArchiveSeg** p = new ArchiveSeg*[size_t(grown)];
    if (segs) memcpy(p, segs, size_t(nbSegs) * sizeof(ArchiveSeg*));
    delete[] segs;
    segs = p;
    capacity = grown;
  }
  segs[nbSegs++] = seg;
  index(seg);
}

void ArchiveCache::index(ArchiveSeg* seg) {
  if ((nbIds + 1) * 2 > byId.size()) {
    std::vector<ArchiveSeg*> former(std::max<size_t>(64, byId.size() * 2), nullptr);
    former.swap(byId);  // byId is the larger table now
    const size_t mask = byId.size() - 1;
    for (ArchiveSeg* s : former)
      if (s) {
        size_t i = hashOf(s->id) & mask;
        while (byId[i]) i = (i + 1) & mask;
        byId[i] = s;
      }
  }
  const size_t mask = byId.size() - 1;
  for (size_t i = hashOf(seg->id) & mask;; i = (i + 1) & mask) {
    if (!byId[i]) {
      byId[i] = seg;
      ++nbIds;
      return;
    }
    if (byId[i]->id == seg->id) return;
  }
}

ArchiveSeg* ArchiveCache::find(const PbUId& id) const {
  if (!byId.empty()) {
    const size_t mask = byId.size() - 1;
    for (size_t i = hashOf(id) & mask; byId[i]; i = (i + 1) & mask)
      if (byId[i]->id == id) return byId[i];
  }
  return archive.getTOC() ? archive.getTOC()->getSegment(id) : nullptr;
}

VkStatus ArchiveCache::flush(ArchiveProgress progress) { return archive.add(segs, nbSegs, progress); }

VkStatus ArchiveCache::grab(ArchiveProgress progress) { return archive.load(segs, nbSegs, progress); }
