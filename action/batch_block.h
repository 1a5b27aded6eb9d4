// The blocks of Batch nodes inside the "Specifics" braces of a scene file: one keyword line per
// value, written with the token writers at the scene writer's indentation, ending with "End".
// Readers take their keywords in any order and any number of times (the last value wins) and
// skip braces. An unknown word is reported on standard output as "<reader>: Error, unknown
// token '<word>'" and ends the reader with 0, leaving the rest of the block to the scene
// reader, which passes over words it does not know. A file that ends inside a block ends the
// reader with 0 too.
#pragma once

#include <cstdint>
#include <cstdio>

#include "action/batch_node.h"

// Writers, each answering 1.
int32_t BatchOutputBNodeWrite(BNode* bnode, FILE* file);
int32_t BatchColourBNodeWrite(BNode* bnode, FILE* file);
int32_t BatchLogicBNodeWrite(BNode* bnode, FILE* file);
int32_t BatchFlipBNodeWrite(BNode* bnode, FILE* file);
int32_t BatchAutoBNodeWrite(BNode* bnode, FILE* file);
int32_t BatchLevelBNodeWrite(BNode* bnode, FILE* file);
int32_t BatchQCompBNodeWrite(BNode* bnode, FILE* file);
int32_t BatchCCBNodeWrite(BNode* bnode, FILE* file);
int32_t BatchKeyerBNodeWrite(BNode* bnode, FILE* file);
int32_t BatchFilterBNodeWrite(BNode* bnode, FILE* file);
int32_t BatchActionBNodeWrite(BNode* bnode, FILE* file);
int32_t BatchClipBNodeWrite(BNode* bnode, FILE* file);  // the four port kinds
// Monochrome and Negative: an empty block; nothing is written and nothing read.
int32_t BatchPlainBNodeWrite(BNode* bnode, FILE* file);

// Readers: 1 when the block's "End" was reached.
int32_t BatchOutputBNodeRead(BNode* bnode, CoNode* node, FILE* file);
int32_t BatchColourBNodeRead(BNode* bnode, CoNode* node, FILE* file);
int32_t BatchLogicBNodeRead(BNode* bnode, CoNode* node, FILE* file);
int32_t BatchFlipBNodeRead(BNode* bnode, CoNode* node, FILE* file);
int32_t BatchAutoBNodeRead(BNode* bnode, CoNode* node, FILE* file);
int32_t BatchLevelBNodeRead(BNode* bnode, CoNode* node, FILE* file);
int32_t BatchQCompBNodeRead(BNode* bnode, CoNode* node, FILE* file);
int32_t BatchCCBNodeRead(BNode* bnode, CoNode* node, FILE* file);
int32_t BatchKeyerBNodeRead(BNode* bnode, CoNode* node, FILE* file);
int32_t BatchFilterBNodeRead(BNode* bnode, CoNode* node, FILE* file);
int32_t BatchActionBNodeRead(BNode* bnode, CoNode* node, FILE* file);
int32_t BatchClipBNodeRead(BNode* bnode, CoNode* node, FILE* file);
int32_t BatchPlainBNodeRead(BNode* bnode, CoNode* node, FILE* file);

// A setup name read from a file. "None": no setup file, the node's own name as setup name.
// Otherwise the word names a setup file of the library (directory, extension); when that file
// cannot be opened the node's state becomes missing and the name is kept. A word that is not a
// bare library name (holding '/' or ':', or starting with '.') could make processing open or
// write any file, and one whose extension is longer than a library extension names no file:
// it is refused with a message, the node keeps its own name, uses no setup file and is marked
// missing.
void BatchSetSetupName(const char* word, BNode* bnode, CoNode* node, const char* directory,
                       const char* extension);
// 1 when the file can be opened for reading (it is closed again at once).
int32_t BatchFileExists(const char* path);
