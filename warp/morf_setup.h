// The morph setup file: the record's options, the "Warper" channel tree and the frame size as
// keyword lines in one text file, and the six meshes in mesh files beside it ("P.Mesh0" to
// "P.Mesh5" for setup path P); the file library's load, save and remove callbacks and the
// "Morf directory, extension" configuration line.
#pragma once

#include <cstdint>

#include "base/config.h"
#include "shell/library.h"
#include "warp/morf.h"

constexpr int MessageMorfLoading = 683, MessageMorfSaving = 684;
constexpr int ErrorMorfPathTooLong = 372;

constexpr int MorfSetupKeywordCount = 41;
extern const char* const MorfSetupKeywords[MorfSetupKeywordCount + 1];  // null-ended

extern char MorfDirectory[LibraryPathSize];
extern char MorfExtension[20];
extern char MorfFileName[LibraryPathSize];
extern LibraryDescriptor MorfLibraryLoad, MorfLibrarySave, MorfLibraryRemove;

// "%s.Mesh%d" of the setup path into out (LibraryPathSize bytes); error 372 when the path is
// too long for it.
void MorfMeshFileName(const char* path, int32_t k, char* out);

// 1 when the setup and its six mesh files were written; 0, with any earlier setup of that name
// whole, when one of them could not be.
int32_t MorfSaveSetup(MorfRecord* record, const char* path);
// 1 when the setup, its channel tree and all six meshes were read and put in the record; 0,
// with the record, its channels and meshes as they were, otherwise.
int32_t MorfLoadSetup(MorfRecord* record, const char* path);
int32_t MorfRemoveSetup(const char* path);

// The file library's callbacks, with the name the library gives.
void MorfLoad(char* name);
void MorfSave(char* name);
void MorfRemove(char* name);
