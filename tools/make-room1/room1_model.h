// The first room's shapes, one builder per mesh: a tall hall with pilasters and a coffered
// ceiling, a mirror floor, rows of benches facing a glowing stage, pendant fittings and spot cans.
// Relies on lightmap-bake's charts. Units are the scene's world units with the floor at y = 0.
#pragma once

#include "chart.h"

// The stage top's upper face, where fxInflate's soft body rests and the metaballs rise.
constexpr float kStageHeight = 90.0f;
constexpr float kStageHalf = 800.0f;

ChartMesh buildRoomBenchLegs();
ChartMesh buildRoomBenchSeating();
ChartMesh buildRoomFloors();
ChartMesh buildRoomLights();   // pendant fittings under the ceiling
ChartMesh buildRoom1Lights();  // the spot cans around the stage
ChartMesh buildRoomStageTop();
ChartMesh buildRoomWalls();
