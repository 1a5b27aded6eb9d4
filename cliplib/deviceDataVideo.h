// The records in which an archiving device says where it put a segment: the empty base, the
// slate segment's list of per-slate records, and the video and audio records with the frame
// numbers the frames had when written and, for devices that copy pictures, their frame ids.
#pragma once

#include <cstdint>

#include "model/po_base.h"
#include "zevezazave/frameId.h"

class DeviceData : public PoBase {
 public:
  DeviceData() = default;
  ~DeviceData() override = default;
  int whatIs() const override { return ClassIdDeviceData; }
  bool isA(int id) const override { return id == ClassIdDeviceData || PoBase::isA(id); }
  PbError read(PoInput& in) override;
  PbError write(PoOutput& out) override;

  virtual int32_t getNbFrames() const { return 0; }
  virtual const int32_t* getNbTable() const { return nullptr; }

  static PoClass ignitor;
};

class DeviceDataSlate : public DeviceData {
 public:
  DeviceDataSlate() = default;
  // Takes over `count` records (each with one reference for this object).
  DeviceDataSlate(DeviceData** data, int32_t count);
  ~DeviceDataSlate() override;
  DeviceDataSlate(const DeviceDataSlate&) = delete;
  DeviceDataSlate& operator=(const DeviceDataSlate&) = delete;
  int whatIs() const override { return ClassIdDeviceDataSlate; }
  bool isA(int id) const override { return id == ClassIdDeviceDataSlate || DeviceData::isA(id); }
  PbError read(PoInput& in) override;
  PbError write(PoOutput& out) override;

  int32_t getCount() const { return count; }
  DeviceData* getData(int32_t i) const { return i >= 0 && i < count ? data[i] : nullptr; }

  static PoClass ignitor;

 private:
  void clear();
  int32_t count = 0;
  DeviceData** data = nullptr;
};

// The frame tables shared by the video and audio records.
class DeviceDataFrames : public DeviceData {
 public:
  DeviceDataFrames() = default;
  ~DeviceDataFrames() override;
  DeviceDataFrames(const DeviceDataFrames&) = delete;
  DeviceDataFrames& operator=(const DeviceDataFrames&) = delete;

  void setNbTable(const int32_t* table, int32_t n);
  void getNbTable(int32_t* out) const;
  using DeviceData::getNbTable;
  const int32_t* getNbTable() const override { return nbTable; }
  int32_t getNbFrames() const override { return nbFrames; }
  int32_t getEncoding() const { return encoding; }
  void setEncoding(int32_t e) { encoding = e; }
  const FrameId* getIdTable() const { return idTable; }

  // Fills idTable from nbTable; without keepRepeats a frame met again becomes -1 in nbTable.
  void setIdTable(int keepRepeats);
  // The frame that now carries the stored id of entry `index`, or -1.
  int32_t getTaggedFrameNb(int32_t index) const;
  // Gives `frameNb` the stored id of entry `index`.
  void tagFrameNb(int32_t frameNb, int32_t index) const;

 protected:
  void writeTables(PoOutput& out) const;
  // Reads both tables; false (and the stream made corrupt) when a count does not fit.
  bool readTables(PoInput& in);
  void freeTables();

  int32_t encoding = 0;
  int32_t nbFrames = 0;
  int32_t* nbTable = nullptr;
  FrameId* idTable = nullptr;
};

class DeviceDataVideo : public DeviceDataFrames {
 public:
  DeviceDataVideo() = default;
  int whatIs() const override { return ClassIdDeviceDataVideo; }
  bool isA(int id) const override { return id == ClassIdDeviceDataVideo || DeviceData::isA(id); }
  PbError read(PoInput& in) override;
  PbError write(PoOutput& out) override;

  int32_t getProxyFrame() const { return proxyFrame; }
  void setProxyFrame(int32_t p) { proxyFrame = p; }

  static PoClass ignitor;

 private:
  int32_t proxyFrame = 0;
};

class DeviceDataAudio : public DeviceDataFrames {
 public:
  DeviceDataAudio() = default;
  int whatIs() const override { return ClassIdDeviceDataAudio; }
  bool isA(int id) const override { return id == ClassIdDeviceDataAudio || DeviceData::isA(id); }
  PbError read(PoInput& in) override;
  PbError write(PoOutput& out) override;

  uint32_t getByteSize() const { return byteSize; }
  void setByteSize(uint32_t b) { byteSize = b; }

  static PoClass ignitor;

 private:
  uint32_t byteSize = 0;
};
