// The SCSI disk roster: every SCSI disk of the hardware inventory probed through the SCSI
// request library and listed with its inquiry data on standard output.
#pragma once

#include "platform/dslib/dslib.h"
#include "platform/dslib/invent.h"

// The adapter whose disks are listed; -1 for all.
extern int Adapter;

// The inventory callback: probes and lists one SCSI disk; always 0, so the walk goes on.
int show_entry(inventory_t* i, void* arg);
// Probes one opened disk, starting it when it is not ready, and prints its line.
void show_inquiry(dsreq* dsrqst, int adapter, int target);
// START STOP UNIT with the start bit, waiting up to 30 s: the status byte, or -1.
int startunit1b(dsreq* dsp);
