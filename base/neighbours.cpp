/*
 * Defines the shared hook table; its pointers start out null.
 */
#include "base/neighbours.h"

BaseNeighbourHooks BaseNeighbours;
