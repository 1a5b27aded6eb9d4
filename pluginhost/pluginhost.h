// Plug-in host: set-up and shut-down as start-up calls them.
#pragma once

void BrivoInit();
void BrivoUnInit();
