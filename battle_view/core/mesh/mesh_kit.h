#pragma once
// The primitive meshes of the procedural figures, the add-ons and the camp
// props. Every mesh has one surface without a material (the node that shows
// it carries the material), white vertex colours and tangents, and its
// triangles wound counter-clockwise seen from outside.
#include "battle_view/core/mesh/mesh_data.h"

#include <cstddef>

namespace brevanox::mesh_kit {

// A box of size dim centred on the origin, with `extra_loops` extra edge
// loops along each axis (each face a grid of extra_loops + 1 cells a side).
triangle_mesh box_data(vec3 dim, int extra_loops = 0);
mesh_ref box(vec3 dim);

// The edge radius rounded_box really uses: min(radius, 0.45 x smallest side).
float rounded_radius(vec3 dim, float radius);
// A box with rounded edges and corners, made once per (dim, radius) for the
// whole run (`rounded_meshes`).
mesh_ref rounded_box(vec3 dim, float radius = 0.08f);
std::size_t rounded_mesh_count();

// Upright along y, centred on the origin, capped at both ends (a cap of
// radius 0 is left out); `rings` rows of quads along the side.
mesh_ref cylinder(float top_radius, float bottom_radius, float height, int radial_segments = 12, int rings = 1);
// Height `height` (2 x radius for a round sphere), centred on the origin.
mesh_ref sphere(float radius, float height, int radial_segments = 12, int rings = 6);
// Lying along z, `length` from tip to tip, `rings` rows on each half dome.
mesh_ref capsule_z(float radius, float length, int radial_segments = 12, int rings = 5);
// Lying in the xz plane around the y axis; radii measured from the centre.
mesh_ref torus(float inner_radius, float outer_radius, int rings = 24, int ring_segments = 5);
// Facing +z, centred on the origin.
mesh_ref quad(float width, float height);
// One triangle through three points with every normal pointing up; meant for
// a material that draws both faces.
mesh_ref triangle_up(vec3 a, vec3 b, vec3 c);

}  // namespace brevanox::mesh_kit
