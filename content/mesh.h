// The show's 3D object: a spiky ball written as ASE text.
#pragma once

#include <array>
#include <string>
#include <vector>

// A level-3 subdivided icosahedron (642 vertices, 1280 faces) of radius BALL_RADIUS whose 42
// vertices of the first subdivision level are pulled out into spikes. Texture vertices map
// the unit direction of each vertex to longitude (u) and latitude (v), one per vertex.
constexpr float BALL_RADIUS = 40.0f;

struct BallMesh {
  std::vector<std::array<double, 3>> positions;
  std::vector<std::array<double, 3>> directions;  // unit vector of each vertex from the centre
  std::vector<std::array<int, 3>> faces;          // counter-clockwise seen from outside
};

BallMesh MakeSpikyBall();

// The whole ASE file, sections in the order the show's loader scans them: vertex and face
// counts, vertex list, face list, texture vertices, texture faces, normals.
std::string ToAse(const BallMesh& mesh);
