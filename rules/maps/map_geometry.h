#pragma once
// Fractional rectangles and anchors of the map geometry shared by the battlefield
// catalogue, the supplied image maps and the three-player maps.
#include "rules/maps/field_obstacle.h"

namespace brevanox {

// A rectangle in 32-bit floats, used for fractions of the field.
struct FieldRectF {
  float x = 0.0f;
  float y = 0.0f;
  float width = 0.0f;
  float height = 0.0f;
  friend bool operator==(const FieldRectF&, const FieldRectF&) = default;
};

// The field point of one formation cell of a seat on an image map or a
// three-player map. A seat's anchors form a list indexed by cell number.
using DeploymentAnchor = FieldPoint;

}  // namespace brevanox
