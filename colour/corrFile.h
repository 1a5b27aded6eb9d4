// Correction files: one correction record as keyword text ("CorrectionFileVersion" 1.0),
// written and read with the channel library's token writer and reader.
#pragma once

#include "colour/corr.h"

// The clock of "CreationDate"; tests fix it.
extern long (*CorrClock)();

// Writes the record to path, created afresh without following a link and owned by the real
// user; nonzero once the whole file is written, 0 for a null record or a file that cannot be
// created or written (errno tells why: EINVAL for a channel holding a number no reader takes),
// the file there before then kept as it was.
int32_t CorrSaveFile(const char* path, Correction* c);
// Reads path into the record (reset first); 1 when read up to "End". 0 when it cannot be
// opened or is no correction file (the record untouched), or when it ends or fails before
// "End" (the record keeps what was read).
int32_t CorrReadFile(const char* path, Correction* c);
