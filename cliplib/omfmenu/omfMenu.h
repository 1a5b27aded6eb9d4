// The OMF menu: a module of the effect-module framework named "OMF" that imports the video
// of an OMF file as a new clip and exports a clip, or the part of it inside the crop box,
// into an OMF file. The menu sits above the framework and the crop box; the conversions and
// the import and export loops it runs are cliplib/omf.h.
#pragma once

#include <cstdint>

#include "cliplib/omf.h"
#include "effects/cropbox.h"
#include "effects/module.h"
#include "shell/library.h"

extern ModuleInfoStruct OMFInfo;
extern CropBox* OMFCropBox;
extern NumericRecord OMFPanX, OMFPanY;
extern LibraryDescriptor OMFLoadFileLibrary, OMFSaveFileLibrary, OMFLoadClipLibrary, OMFSaveClipLibrary;
extern MenuFunctionRecord OMFMenuFunctions[];

void OMFInit();
void OMFUnInit();
void OMFReset();

// Import.
void OMFLoadSelect();
void OMFLoadFileName();
void OMFLoadFileChosen(char* name);
void OMFLoadDefaultBox();
void OMFLoadDisplay();
void OMFLoadFrame(int32_t frame);
void OMFBoxChanged(int32_t kind);
void OMFLoadPreview();
void OMFLoadResizeFilter();
void OMFLoad();
void OMFLoadProgress(int32_t frame);
void OMFLoadEnd();

// Export.
void OMFSaveSelect();
void OMFSaveDefaultBox();
// The second action of the "OMFAVR" row (the global OMFAVR holds the choice).
void OMFAVRAction();
void OMFSaveFileName();
void OMFSaveFileChosen(char* name);
void OMFSaveClipNameEntered(char* name);
void OMFSave();
void OMFSaveProgress(int32_t frame);
void OMFSaveEnd();
