// Text and font modules: set-up and shut-down as start-up calls them.
#pragma once

#include <cstdint>

extern int32_t FontInstallFlag;  // -F: scan the font library at start-up

void FontInit();
void FontUnInit();
void TextInit();
void TextUnInit();
