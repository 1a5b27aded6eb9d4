// Keyer and difference-matte modules: set-up and shut-down as start-up calls them.
#pragma once

void KeyInit();
void KeyUnInit();
void DifferenceInit();
void DifferenceUnInit();
