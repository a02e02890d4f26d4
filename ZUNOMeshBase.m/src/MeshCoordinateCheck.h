#ifndef ZUNO_MESH_COORDINATE_CHECK_H
#define ZUNO_MESH_COORDINATE_CHECK_H

#include <cstddef>
#include <string>

// Coordinates beyond this are no model of anything real (a kilometre-sized
// plant in micrometres is 1e9) but a damaged or hostile file; they would also
// stretch the tolerances of the steps that look for neighbouring vertices
// until every vertex is everyone's neighbour.
constexpr double kMeshCoordinateBound = 1e15;

// Checks `count` positions (x y z floats each): every coordinate must be a
// finite number within kMeshCoordinateBound. False with a one-line `error`
// naming the first that is not ("vertex 7 of mesh "bracket" lies at (...),
// beyond ..."); `mesh` names the mesh, quoted or as a number.
bool MeshCheckCoordinates(const float* positions, size_t count, const std::string& mesh, std::string& error);

#endif
