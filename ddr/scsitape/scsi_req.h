// One SCSI command each: issue it, turn the status byte into a result word, fetch and
// translate the sense after CHECK CONDITION, decode the reply into the record.
#pragma once

#include <cstdint>

#include "ddr/scsitape/scsi_tape.h"

ScsiResult ScsiReqTestUnitReady(ScsiTapeStruct* t);
ScsiResult ScsiReqRewind(ScsiTapeStruct* t);
ScsiResult ScsiReqRequestSense(ScsiTapeStruct* t);
ScsiResult ScsiReqReadBlockLimit(ScsiTapeStruct* t);
// `sent` gets the bytes the device moved after every command, whatever its status.
ScsiResult ScsiReqReadBlock(ScsiTapeStruct* t, uint8_t* buffer, uint32_t blocks, uint32_t bytes, int fixed,
                            uint32_t* sent);
ScsiResult ScsiReqWriteBlock(ScsiTapeStruct* t, const uint8_t* buffer, uint32_t blocks, uint32_t bytes,
                             int fixed);
ScsiResult ScsiReqWriteFilemark(ScsiTapeStruct* t, uint32_t count);
ScsiResult ScsiReqSpace(ScsiTapeStruct* t, uint8_t code, int32_t count);
ScsiResult ScsiReqInquiry(ScsiTapeStruct* t);
ScsiResult ScsiReqModeSelect(ScsiTapeStruct* t, const uint8_t* list, uint32_t length);
ScsiResult ScsiReqReserveUnit(ScsiTapeStruct* t);
ScsiResult ScsiReqReleaseUnit(ScsiTapeStruct* t);
ScsiResult ScsiReqModeSense(ScsiTapeStruct* t, int pageControl, int pageCode, int disableBlockDescriptors);
ScsiResult ScsiReqLoad(ScsiTapeStruct* t);
ScsiResult ScsiReqUnload(ScsiTapeStruct* t);
ScsiResult ScsiReqReceiveDiagnostic(ScsiTapeStruct* t);
ScsiResult ScsiReqSendDiagnostic(ScsiTapeStruct* t);
ScsiResult ScsiReqRemovalAllow(ScsiTapeStruct* t);
ScsiResult ScsiReqRemovalPrevent(ScsiTapeStruct* t);
ScsiResult ScsiReqLocate(ScsiTapeStruct* t, int newPartition, int partition, int32_t block);
ScsiResult ScsiReqReadPosition(ScsiTapeStruct* t, int blockAddressType, int vendor);
ScsiResult ScsiReqLogSelect(ScsiTapeStruct* t);
ScsiResult ScsiReqLogSensePage(ScsiTapeStruct* t, uint8_t* buffer, uint32_t length, int pageControl,
                               int pageCode);

// Reply decoders: the fields of the record from the last reply; return 0.
ScsiResult ScsiReqModeSenseDefine(ScsiTapeStruct* t);
ScsiResult ScsiReqReadBlockLimitDefine(ScsiTapeStruct* t);
ScsiResult ScsiReqReadPositionDefine(ScsiTapeStruct* t);
