// The save picture, the saved mask and the mask, parked between uses in data frames 0, 1
// and 2 of the current partition as 24-bit pictures and held in memory (32-bit, the alpha
// byte the converter's) only while paint needs them. Each flag is 1 while the memory copy is
// the current one.
#pragma once

#include <cstdint>

extern int32_t PaintSaveInMemory, PaintMaskSaveInMemory, PaintMaskInMemory;

// Reads the picture into its buffer unless its flag says it is there already.
void SaveInMemory();
void MaskSaveInMemory();
void MaskInMemory();
// Writes the 32-bit buffer to the picture's frame through IP_Buffer; the flag stays.
void WriteSave(void* buffer);
void WriteMaskSave(void* buffer);
void WriteMask(void* buffer);
// Reads the picture's frame into the 32-bit buffer and sets the flag.
void ReadSave(void* buffer);
void ReadMaskSave(void* buffer);
void ReadMask(void* buffer);
