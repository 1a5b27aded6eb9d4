// The scene file: the text form of one branch of a node database. A header
// ("ConcreteFileVersion 1.0" and the creation date), one record per node (kind, name, link
// number, children by link number, motion-path mode, schematic position, saved flags and the
// kind's own "Specifics" block) and the end marker "ConcreteEnd". Node kinds are known to the
// reader and writer through a process-wide registry of kind names.
//
// One scene file is read or written at a time (the token layer's state is process-wide).
#pragma once

#include <cstdint>
#include <cstdio>

#include "scene/coDatabase.h"
#include "scene/coNode.h"

// A node kind of the scene file: its name, a test that accepts the kind's nodes and a
// creator that makes a fresh node of the kind in the database being read
// (CoNodeReadGetDatabase), or returns null.
using CoNodeIORecogniser = int32_t (*)(CoNode* node);
using CoNodeIOCreator = CoNode* (*)();
struct CoNodeIOMethod {
  char* name;  // owned copy
  CoNodeIORecogniser recognise;
  CoNodeIOCreator create;
};

// Registers a kind; a kind already registered under the name keeps its place and takes the
// new recogniser and creator. The registry lives as long as the process.
void CoNodeIOAddMethod(const char* name, CoNodeIORecogniser recognise, CoNodeIOCreator create);
// The registered kinds in registration order (null before the first registration).
const CoPointerList* CoNodeIOGetMethods();
// The kind name a node is written under: "Group" for a group, else the first registered kind
// whose recogniser accepts it; null when none does.
const char* CoNodeIOGetKindName(CoNode* node);

FILE* CoNodeSaveOpenFile(const char* path);
void CoNodeSaveHeader(FILE* file);
// Writes the branch below the node, the node included, and the end marker: 1, or 0 for a
// null file or node and for a branch holding a node that could not be read back (no
// registered kind, or a name that is empty, longer than 1023 characters or holds white
// space), in which case nothing is written. 0 too when a node's own writer refused part of
// its block (a channel or a path holding a number no reader takes); the branch is then
// written all the same.
int32_t CoNodeSaveFileOne(FILE* file, CoNode* node);
int32_t CoNodeSaveFile(const char* path, CoNode* node);

FILE* CoNodeReadOpenFile(const char* path);
// Finds the header and reads its version: 1, or 0 when there is none.
int32_t CoNodeReadHeader(FILE* file, float* version);
// Reads node records up to the end marker into the database and links the children: 1, or
// 0 for a null file or database and for a bad file, whose nodes read before the fault stay
// in the database. The file is left just behind "ConcreteEnd".
int32_t CoNodeReadFileOne(FILE* file, CoDatabase* database);
int32_t CoNodeReadFile(const char* path, CoDatabase* database);
void CoNodeCloseFile(FILE* file);

// A layer of a kind's block: written as the signed 16-bit layer index plus one, 0 for none.
// 1 with the index in layer; 0 for a value that is no layer index, and layer is untouched.
int32_t CoNodeReadLayer(FILE* file, int32_t* layer);

// The database the reader is filling, for the kinds' creators; null before the first read.
CoDatabase* CoNodeReadGetDatabase();
// What made the last read fail, for the caller's message; "" after a read that succeeded.
const char* CoNodeReadGetError();
