// Dropping what the program derived from a generator's output (NAME.mesh converted from NAME.obj,
// the chick's cluster cache), so that the next run derives it again from the new output.
//
// The program converts an OBJ only while its ".mesh" is missing, and the package serves a stored
// stream while no newer loose file replaces it: a regenerated OBJ would never reach the show.
// The generator calls dropDerivedAssets() before it writes anything.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

// Removes the loose files `names` from `assetFolder` and their streams from the package there
// ("tidal-embers.quon"), in place: a linked package stays linked, and it keeps every other
// stream and storage, its record of stored times and its file time. A package that does not
// exist, holds none of the names, cannot be read (damaged) or is read-only is left as it is.
// Gives false, with a line on standard error that starts with `tool`, when the package is in use
// by a running show or its streams cannot be removed; then no loose file has been removed and the
// generator should stop before it writes.
bool dropDerivedAssets(const std::filesystem::path& assetFolder,
                       const std::vector<std::string>& names, const char* tool);
