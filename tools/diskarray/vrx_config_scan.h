// The disk-array configuration file scanner: a line-oriented text read by a scanner with five
// start states whose actions build the configuration (disk table, partitions with their data
// and parity disk lists) directly.
#pragma once

#include <cstdio>
#include <string_view>

#include "zevezazave/vrxDriver.h"

// The longest token the scanner takes.
constexpr int VRX_TOKEN_LIMIT = 200;

extern "C" {
// Scans in_stream to its end, stores the address of the built configuration in *configpp and
// returns the number of errors. A token over the limit ends the program with status 1. When
// the stream cannot be read to its end nothing is scanned: -1, with errno telling why.
int vrx_scan_configuration(FILE* in_stream, vrx_config** configpp);
vrx_disk* match_disk(vrx_disk* ent);
vrx_part* match_part(vrx_part* part_p);
void print_dc();
int vrx_yywrap();
}

// The scan of a text in memory: the error count, or -1 when a token is over the limit (the
// scan then stops where it is, and the caller ends the program).
int VrxScanText(std::string_view text, vrx_config** configpp);
