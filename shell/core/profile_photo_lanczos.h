#pragma once
// The photo's resize: Qt has no Lanczos filter, so this is a small separable
// Lanczos-3 of our own, working on 8-bit pixels in memory.
#include <cstdint>
#include <vector>

namespace brevanox::ProfilePhoto {

struct SquareCut {
  int left = 0;
  int top = 0;
  int side = 0;
  friend bool operator==(const SquareCut&, const SquareCut&) = default;
};

// The centred square of a width × height picture; the corner's divisions
// truncate.
SquareCut centred_square(int width, int height);

// Tightly packed 8-bit RGB rows.
struct RgbPicture {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> rgb;
};

// Resizes `cut` of an RGBA picture (4 bytes a pixel, `stride` bytes a row;
// alpha ignored, colours kept as they are) to edge × edge RGB. The cut must
// lie inside the picture and edge must be at least 1.
RgbPicture _lanczos_square(const std::uint8_t* rgba, int stride, SquareCut cut, int edge);

}  // namespace brevanox::ProfilePhoto
