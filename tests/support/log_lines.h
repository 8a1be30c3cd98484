// Looking for a message in a program's output by how its line begins, so that a path or a name
// inside another line (a checkout folder called "my scripts", say) never counts as that message.
#pragma once

#include <string>

namespace testsupport {

// True when a line of `text` starts with `start`.
bool hasLineStarting(const std::string& text, const std::string& start);

}  // namespace testsupport
