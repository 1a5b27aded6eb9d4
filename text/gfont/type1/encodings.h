// The three encodings that the Type 1 reader knows without reading them from a file.
#pragma once

#include "text/gfont/type1/adobeobject.h"

constexpr int EncodingSize = 256;

extern const char* const StandardEncodingVector[EncodingSize];
extern const char* const ISOLatin1EncodingVector[EncodingSize];
extern const char* const SymbolEncodingVector[EncodingSize];

// A new Array of 256 Names for "StandardEncoding", "ISOLatin1Encoding" or "SymbolEncoding"
// (compared exactly); for any other name an array with room for 256 elements and none
// stored. None when the pool has no memory.
Array* BuildEncodingArray(const char* name);
