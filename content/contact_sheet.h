// One overview picture of the pack: every picture at full size on black, labelled with its
// name, the word pictures as the screen shows them, and a shaded view of the mesh.
#pragma once

#include <vector>

#include "content/mesh.h"
#include "content/pictures.h"
#include "content/text.h"

Canvas MakeContactSheet(const Fonts& fonts, const std::vector<Picture>& pictures, const BallMesh& mesh);

// The mesh turned a little, lit from the viewer, faces painted back to front, centred on a
// black canvas; scale is pixels per mesh unit.
Canvas ShadedMesh(const BallMesh& mesh, int width, int height, double scale);
