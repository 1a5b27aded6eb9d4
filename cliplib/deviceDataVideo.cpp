/*
 * Saves and loads the records of where segments were stored, each class putting its base's part
 * first and its own fields after, and reading them back in the same order. The video and audio
 * records share one pair of tables, frame numbers and frame ids: setNbTable fills the first,
 * setIdTable derives the second from it, and writeTables and readTables carry both through the
 * stream. Counts read from the stream are checked against the bytes still there before memory is
 * taken for them. The static ignitor objects tie each class id to a function that makes an empty
 * record and one that reads into it.
 */
#include "cliplib/deviceDataVideo.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

#include "model/po_stream.h"
#include "platform/bytes/bigendian.h"
#include "zevezazave/frameIdMap.h"

// ---------------------------------------------------------------------------------------------
// DeviceData

PbError DeviceData::write(PoOutput& out) {
  PoOutput base(out, ClassIdPoBase);
  return PoBase::write(base);
}

PbError DeviceData::read(PoInput& in) { return poClassRead(in, *this); }

static PoBase* createDeviceData() { return new DeviceData; }
// The qualified call turns virtual dispatch off, so this reads exactly the DeviceData part even
// when obj is of a derived class.
static PbError readDeviceData(PoInput& in, PoBase* obj) { return static_cast<DeviceData*>(obj)->DeviceData::read(in); }
PoClass DeviceData::ignitor(ClassIdDeviceData, "DeviceData", createDeviceData, readDeviceData, ClassIdDeviceData);

// ---------------------------------------------------------------------------------------------
// DeviceDataSlate

DeviceDataSlate::DeviceDataSlate(DeviceData** d, int32_t n) {
  // The pointers are copied without taking references: the caller's reference on each record
  // passes to this object, while the array d itself stays the caller's. A null d or a count of 0
  // or less leaves an empty list.
  if (n > 0 && d) {
    data = new DeviceData*[size_t(n)];
    for (int32_t i = 0; i < n; ++i) data[i] = d[i];
    count = n;
  }
}

DeviceDataSlate::~DeviceDataSlate() { clear(); }

// Gives back the one reference held on each record and skips null slots, which belong to slates
// without a record. With data and count reset, a second call finds nothing to do.
void DeviceDataSlate::clear() {
  for (int32_t i = 0; i < count; ++i)
    if (data[i]) data[i]->unref();
  delete[] data;
  data = nullptr;
  count = 0;
}

PbError DeviceDataSlate::write(PoOutput& out) {
  {
    // The inner scope ends the base's output before this class's own fields are put.
    PoOutput base(out, ClassIdDeviceData);
    DeviceData::write(base);
  }
  out << int(count);
  for (int32_t i = 0; i < count; ++i) out.put(data[i]);
  return 0;
}

PbError DeviceDataSlate::read(PoInput& in) {
  poClassRead(in, *this);
  int n = 0;
  in >> n;
  // Every slot is a record of at least its 8-byte head.
  if (n < 0 || int64_t(n) * 8 > in.remaining()) {
    // With 40 bytes left, a count of 6 would need at least 48 and is refused before anything is
    // allocated. The product is formed in 64 bits so that a huge count cannot wrap round to a
    // small one.
    in.corruptRecord("a slate segment's record count");
    return 1;
  }
  // The old list is released after the new count has passed, so a refused count leaves it as it
  // was.
  clear();
  if (n == 0) return 0;
  data = new (std::nothrow) DeviceData*[size_t(n)];
  if (!data) {
    in.corruptRecord("no memory for a slate segment's records");
    return 1;
  }
  for (int i = 0; i < n; ++i) {
    DeviceData* d = nullptr;
    in >> d;
    data[i] = d;
    // count follows the filled slots, so clear() does not meet a slot that new[] left
    // uninitialised.
    count = i + 1;
  }
  return 0;
}

static PoBase* createDeviceDataSlate() { return new DeviceDataSlate; }
static PbError readDeviceDataSlate(PoInput& in, PoBase* obj) {
  return static_cast<DeviceDataSlate*>(obj)->DeviceDataSlate::read(in);
}
PoClass DeviceDataSlate::ignitor(ClassIdDeviceDataSlate, "DeviceDataSlate", createDeviceDataSlate,
                                 readDeviceDataSlate, ClassIdDeviceDataSlate);

// ---------------------------------------------------------------------------------------------
// The frame tables

DeviceDataFrames::~DeviceDataFrames() { freeTables(); }

// nbFrames is left alone here; a caller that goes on using the object must set it to match the
// tables.
void DeviceDataFrames::freeTables() {
  delete[] nbTable;
  delete[] idTable;
  nbTable = nullptr;
  idTable = nullptr;
}

// The ids go too, as they were derived from the old numbers; setIdTable has to be called again
// after this. The source must not be this object's own nbTable, which is freed before the copy.
void DeviceDataFrames::setNbTable(const int32_t* table, int32_t n) {
  freeTables();
  nbFrames = n > 0 ? n : 0;
  if (nbFrames == 0) return;
  nbTable = new int32_t[size_t(nbFrames)];
  if (table) memcpy(nbTable, table, size_t(nbFrames) * sizeof(int32_t));
  else memset(nbTable, 0, size_t(nbFrames) * sizeof(int32_t));
}

// Copies nbFrames entries, so out needs room for getNbFrames() of them. Without a number table out
// is unchanged.
void DeviceDataFrames::getNbTable(int32_t* out) const {
  if (out && nbTable) memcpy(out, nbTable, size_t(nbFrames) * sizeof(int32_t));
}

// The ids of all entries are taken before repeats are blanked, so a repeat keeps its id though it
// loses its number. Numbers {5, 7, 5} give the ids of 5, 7 and 5 and leave {5, 7, -1} behind.
void DeviceDataFrames::setIdTable(int keepRepeats) {
  if (!nbTable) return;
  delete[] idTable;
  idTable = new FrameId[size_t(nbFrames)];
  const int32_t mapSize = getFrameIdMapSize();
  for (int32_t i = 0; i < nbFrames; ++i) {
    int32_t f = nbTable[i];
    // A number outside the id map gets the null id, which getTaggedFrameNb and tagFrameNb pass
    // over.
    idTable[i] = f >= 0 && f < mapSize ? getFrameId(f) : FrameId::NULL_FRAME_ID;
  }
  if (keepRepeats || mapSize <= 0) return;
  std::vector<uint8_t> seen;
  try {
    seen.assign(size_t(mapSize), 0);
  } catch (const std::bad_alloc&) {
    return;  // without the scratch map the repeats stay in the table
  }
  for (int32_t i = 0; i < nbFrames; ++i) {
    int32_t f = nbTable[i];
    if (f < 0 || f >= mapSize) continue;
    if (seen[size_t(f)]) nbTable[i] = -1;
    else seen[size_t(f)] = 1;
  }
}

int32_t DeviceDataFrames::getTaggedFrameNb(int32_t index) const {
  if (!idTable || index < 0 || index >= nbFrames || idTable[index].isNull()) return -1;
  return getFrameNb(idTable[index]);
}

// readVideoSeg calls this on a frame it has just taken, so that a later entry with the same id
// finds that frame through getTaggedFrameNb.
void DeviceDataFrames::tagFrameNb(int32_t frameNb, int32_t index) const {
  if (!idTable || index < 0 || index >= nbFrames || idTable[index].isNull()) return;
  setFrameId(frameNb, idTable[index]);
}

void DeviceDataFrames::writeTables(PoOutput& out) const {
  // Each table a run of words at a time through a buffer on the stack, the words big-endian
  // as the stream's operators put them: a frame number in 4 bytes, an id as its host, seconds
  // and microseconds in 4 bytes each.
  const size_t n = size_t(nbFrames > 0 ? nbFrames : 0);
  // 1536 divides evenly by 4 and by 12: a run holds up to 384 numbers or 128 ids, and no entry is
  // split between two runs.
  uint8_t words[1536];
  out << int(encoding);
  // An absent table goes out as a count of 0, which is how readTables knows it.
  out << int(nbTable ? nbFrames : 0);
  if (nbTable)
    for (size_t i = 0; i < n;) {
      const size_t k = std::min(n - i, sizeof words / 4);
      for (size_t j = 0; j < k; ++j) be::put32(words + j * 4, uint32_t(nbTable[i + j]));
      out.write(words, unsigned(k * 4));
      i += k;
    }
  out << int(idTable ? nbFrames : 0);
  if (idTable)
    for (size_t i = 0; i < n;) {
      const size_t k = std::min(n - i, sizeof words / 12);
      for (size_t j = 0; j < k; ++j) {
        uint8_t* w = words + j * 12;
        be::put32(w, uint32_t(idTable[i + j].getHostId()));
        be::put32(w + 4, uint32_t(idTable[i + j].getSeconds()));
        be::put32(w + 8, uint32_t(idTable[i + j].getMicroseconds()));
      }
      out.write(words, unsigned(k * 12));
      i += k;
    }
}

// Starts from an empty state and sets nbFrames once a table is complete, so after a false return
// the count still matches whatever table was read.
bool DeviceDataFrames::readTables(PoInput& in) {
  freeTables();
  nbFrames = 0;
  int e = encoding, n = 0;
  in >> e >> n;
  encoding = e;
  if (n < 0 || int64_t(n) * 4 > in.remaining()) {
    in.corruptRecord("a device data's frame-number count");
    return false;
  }
  if (n > 0) {
    nbTable = new (std::nothrow) int32_t[size_t(n)];
    if (!nbTable) {
      in.corruptRecord("no memory for a device data's frame numbers");
      return false;
    }
    for (int i = 0; i < n; ++i) {
      int v = -1;
      in >> v;
      nbTable[i] = v;
    }
    nbFrames = n;
  }
  int m = 0;
  in >> m;
  // Either table may be missing, but two that are present share one nbFrames and one index: 10
  // numbers with 0 or 10 ids pass, 10 with 8 are refused.
  if (m < 0 || int64_t(m) * FRAME_ID_STREAM_SIZE > in.remaining() || (n != 0 && m != 0 && m != n)) {
    in.corruptRecord("a device data's frame-id count");
    return false;
  }
  if (m > 0) {
    idTable = new (std::nothrow) FrameId[size_t(m)];
    if (!idTable) {
      in.corruptRecord("no memory for a device data's frame ids");
      return false;
    }
    for (int i = 0; i < m; ++i) {
      FrameId id(0, 0, 0);
      in >> id;
      idTable[i] = id;
    }
    nbFrames = m;
  }
  return true;
}

// ---------------------------------------------------------------------------------------------
// DeviceDataVideo

PbError DeviceDataVideo::write(PoOutput& out) {
  {
    // The class that holds the tables has no class id of its own, so the record goes straight from
    // the DeviceData part to the tables.
    PoOutput base(out, ClassIdDeviceData);
    DeviceData::write(base);
  }
  writeTables(out);
  // The frame count follows the tables as well: when both are absent this is the one place that
  // keeps it, and otherwise read() checks it against them.
  out << int(nbFrames) << int(proxyFrame);
  return 0;
}

PbError DeviceDataVideo::read(PoInput& in) {
  poClassRead(in, *this);
  if (!readTables(in)) return 1;
  int n = nbFrames, p = proxyFrame;
  in >> n >> p;
  // The tables, when stored, hold exactly nbFrames entries: a record that says otherwise would
  // have its frames copied past the tables.
  if (n < 0 || ((nbTable || idTable) && n != nbFrames)) {
    in.corruptRecord("a video device data whose tables and frame count disagree");
    freeTables();
    nbFrames = 0;
    return 1;
  }
  nbFrames = n;
  proxyFrame = p;
  return 0;
}

static PoBase* createDeviceDataVideo() { return new DeviceDataVideo; }
static PbError readDeviceDataVideo(PoInput& in, PoBase* obj) {
  return static_cast<DeviceDataVideo*>(obj)->DeviceDataVideo::read(in);
}
PoClass DeviceDataVideo::ignitor(ClassIdDeviceDataVideo, "DeviceDataVideo", createDeviceDataVideo,
                                 readDeviceDataVideo, ClassIdDeviceDataVideo);

// ---------------------------------------------------------------------------------------------
// DeviceDataAudio

PbError DeviceDataAudio::write(PoOutput& out) {
  {
    PoOutput base(out, ClassIdDeviceData);
    DeviceData::write(base);
  }
  writeTables(out);
  // The data may end inside the last frame, so its size in bytes cannot be worked out from the
  // number of frames.
  out << static_cast<unsigned int>(byteSize);
  return 0;
}

PbError DeviceDataAudio::read(PoInput& in) {
  poClassRead(in, *this);
  if (!readTables(in)) return 1;
  unsigned b = byteSize;
  in >> b;
  byteSize = b;
  return 0;
}

static PoBase* createDeviceDataAudio() { return new DeviceDataAudio; }
static PbError readDeviceDataAudio(PoInput& in, PoBase* obj) {
  return static_cast<DeviceDataAudio*>(obj)->DeviceDataAudio::read(in);
}
PoClass DeviceDataAudio::ignitor(ClassIdDeviceDataAudio, "DeviceDataAudio", createDeviceDataAudio,
                                 readDeviceDataAudio, ClassIdDeviceDataAudio);
