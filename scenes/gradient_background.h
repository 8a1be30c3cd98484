// The gradient background drawn behind fxDestructo.
// The application's setup and shutdown call these; another effect draws it.
#pragma once

void setupGradientBackground();
void releaseGradientBackground();
