/*
 * Defines the one hook record that NeighbourVideoStandard reads, initially unwired.
 */
#include "shell/base/neighbours.h"

BaseNeighbourHooks BaseNeighbours;
