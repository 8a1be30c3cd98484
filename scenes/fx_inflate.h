// fxInflate: the inflating mesh drawn inside fxRoom1.
// The application's setup and shutdown call these; another effect draws it.
#pragma once

void setupInflate();
void shutdownInflate();
