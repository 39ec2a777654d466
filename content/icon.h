// The program's icon: the show's spiky ball inside the title's ring, on black, drawn at each
// size (not scaled from one picture), so the small sizes stay sharp.
#pragma once

#include "content/mesh.h"
#include "content/raster.h"

// The sizes written, in pixels: the freedesktop hicolor sizes up to 256.
constexpr int ICON_SIZES[] = {16, 24, 32, 48, 64, 128, 256};

Canvas MakeIcon(const BallMesh& mesh, int size);
