// One overview picture of the pack: every picture at full size on black, labelled with its
// name, the word pictures as the screen shows them, and a shaded view of the mesh.
#pragma once

#include <vector>

#include "content/mesh.h"
#include "content/pictures.h"
#include "content/text.h"

Canvas MakeContactSheet(const Fonts& fonts, const std::vector<Picture>& pictures, const BallMesh& mesh);
