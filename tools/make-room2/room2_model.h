// The parts of the second room, modelled in the scene's world units (the floor at y = 0, the long
// axis along x, the camera's side at +z): walls with floor, ceiling, two speakers and a sculpture.
// Relies on the lightmap-bake charts; main.cpp turns them into the meshes' model space.
#pragma once

#include "chart.h"

ChartMesh buildRoom2Walls();
ChartMesh buildRoom2Ceiling();
// The cabinet standing on the floor at x = side * 330, turned a little towards the room's middle;
// side -1 is the left speaker seen from the camera.
ChartMesh buildRoom2Speaker(int side);
ChartMesh buildRoom2Triangles();
