// DVE and composite modules: set-up and shut-down as start-up calls them.
#pragma once

void DveInit();
void DveUnInit();
void CompositeInit();
void CompositeUnInit();
