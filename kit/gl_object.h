// Shared ownership of GL object names: the last copy of a kit GL handle deletes its object.
// Relies on SDL to tell whether a GL context is still current when a handle dies.
#pragma once

namespace kit::gl {

// True while a GL context is current on this thread. File-scope handles die at process exit,
// after the window's context is gone; their GL objects are then left to the driver.
bool isContextCurrent();

}  // namespace kit::gl
