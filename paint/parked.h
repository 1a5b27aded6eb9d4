// The save picture, the saved mask and the mask, parked between uses in data frames 0, 1
// and 2 of the current partition as 24-bit pictures and held in memory (32-bit, the alpha
// byte the converter's) only while paint needs them. Each flag is 1 while the memory copy is
// the current one.
#pragma once

#include <cstdint>

extern int32_t PaintSaveInMemory, PaintMaskSaveInMemory, PaintMaskInMemory;

// Grab items: live video is shown on the canvas until the pen is pressed, and the frame on
// screen then becomes the canvas (GrabPicture; in mask mode 2 only where the mask is clear)
// or, in grey, the mask (GrabMask). GrabCutout does nothing.
void GrabPicture();
void GrabMask();
void GrabCutout();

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
