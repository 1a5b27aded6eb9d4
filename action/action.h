// Action and Batch modules: set-up and shut-down as start-up calls them.
#pragma once

void ActionInit();
void ActionUnInit();
void BatchInit();
void BatchUnInit();
