// The start-up choices' file-scope state, zero and false until someone chooses.
// Relies on nothing.
#include "app/startup_choices.h"

StartupResolution startupResolution;
bool startupFullScreen = false;
bool startupAntialias = false;
bool startupChoicesMade = false;
