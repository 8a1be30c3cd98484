// The logo "quonGreebleHi": the lower-case word "quon" as extruded strokes, covered on its front,
// back and outer walls with small boxes (greebles). Relies on the kit's triangle mesh.
//
// Flat faces keep vertices of their own (no shared normals across edges), so that the logo's
// shader can fly every triangle off on its own. The word is about 100 units wide and centred.
#pragma once

#include "kit/tri_mesh.h"

kit::TriMesh buildLogo();
