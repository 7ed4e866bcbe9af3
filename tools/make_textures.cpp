// Writes the texture sets of the unit materials: albedo, roughness (in the
// red channel) and normal images of a denim twill and a pitted rusty metal,
// all tileable and made from hashed value noise, so each run writes the same
// bytes.
//
// usage: make_textures <package root> [stamp file]
#include <stb_image_write.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace {

constexpr int SIZE = 256;

// The coordinates and seed are spread by separate odd multipliers, then shifts and a multiply mix
// the high bits down, because lattice keeps just the low 16. Unsigned arithmetic makes overflow
// wrap in a defined way, so results repeat.
std::uint32_t hash(std::uint32_t x, std::uint32_t y, std::uint32_t seed) {
  std::uint32_t h = x * 0x8da6b343u ^ y * 0xd8163841u ^ seed * 0xcb1ab31fu;
  h ^= h >> 13;
  h *= 0x85ebca6bu;
  h ^= h >> 16;
  return h;
}

double lattice(int x, int y, int period, std::uint32_t seed) {
  // Adding the period before the second modulo brings negatives into range: with period 8, -1
  // becomes 7 and 8 becomes 0. The cell past the right edge thus reuses the first column's value,
  // which makes the noise tile.
  const auto wrap = [period](int v) { return static_cast<std::uint32_t>(((v % period) + period) % period); };
  return static_cast<double>(hash(wrap(x), wrap(y), seed) & 0xffffu) / 65535.0;
}

// Smooth value noise that tiles with the image: `period` cells a side.
double noise(double u, double v, int period, std::uint32_t seed) {
  const double x = u * period;
  const double y = v * period;
  const int x0 = static_cast<int>(std::floor(x));
  const int y0 = static_cast<int>(std::floor(y));
  const double fx = x - x0;
  const double fy = y - y0;
  // The 3t²-2t³ easing has zero slope at both ends, so neighbouring cells meet without a crease; a
  // fraction of 0.25 becomes 0.15625.
  const double sx = fx * fx * (3.0 - 2.0 * fx);
  const double sy = fy * fy * (3.0 - 2.0 * fy);
  const double a = lattice(x0, y0, period, seed);
  const double b = lattice(x0 + 1, y0, period, seed);
  const double c = lattice(x0, y0 + 1, period, seed);
  const double d = lattice(x0 + 1, y0 + 1, period, seed);
  return (a + (b - a) * sx) * (1.0 - sy) + (c + (d - c) * sx) * sy;
}

// Sums four octaves, each with twice the cells and half the weight of the last. Periods stay whole
// numbers, so the sum still tiles, and each octave takes its own seed. A caller's seed therefore
// uses up four consecutive values, such as 11 to 14.
double fractal(double u, double v, int period, std::uint32_t seed) {
  double sum = 0.0;
  double weight = 0.5;
  for (int octave = 0; octave < 4; ++octave) {
    sum += weight * noise(u, v, period << octave, seed + static_cast<std::uint32_t>(octave));
    weight *= 0.5;
  }
  // The weights 0.5, 0.25, 0.125 and 0.0625 add up to 0.9375, so dividing by that restores the
  // 0..1 range.
  return sum / 0.9375;
}

// Pixels are stored row by row from y = 0, with SIZE * SIZE heights and roughness values and three
// albedo bytes per pixel. write_set indexes by that order.
struct texture_set {
  std::vector<double> height;  // 0..1
  std::vector<unsigned char> albedo;  // RGB
  std::vector<double> roughness;  // 0..1
};

// Clamping first lets callers pass values outside 0..1; 0.5 rounds to 128.
unsigned char byte(double v) { return static_cast<unsigned char>(std::lround(std::clamp(v, 0.0, 1.0) * 255.0)); }

texture_set denim() {
  texture_set t;
  for (int y = 0; y < SIZE; ++y) {
    for (int x = 0; x < SIZE; ++x) {
      const double u = static_cast<double>(x) / SIZE;
      const double v = static_cast<double>(y) / SIZE;
      // A 2/1 twill: diagonal ribs four pixels apart, threads across them.
      const int rib = ((x + y) / 2) % 3;
      const double thread = 0.5 + 0.5 * std::sin(2.0 * M_PI * (x % 4) / 4.0);
      const double grain = fractal(u, v, 8, 11);
      const double h = (rib == 0 ? 0.35 : 0.75) * (0.7 + 0.3 * thread) * (0.8 + 0.2 * grain);
      t.height.push_back(h);
      // Undyed, light threads: the tents and sandbags tint them; the
      // figures only read the relief and roughness.
      const double shade = std::clamp(0.25 + 0.75 * h + 0.2 * (grain - 0.5), 0.0, 1.0);
      t.albedo.push_back(byte((184.0 + (238.0 - 184.0) * shade) / 255.0));
      t.albedo.push_back(byte((180.0 + (234.0 - 180.0) * shade) / 255.0));
      t.albedo.push_back(byte((170.0 + (224.0 - 170.0) * shade) / 255.0));
      t.roughness.push_back(0.82 + 0.15 * grain);
    }
  }
  return t;
}

texture_set rust() {
  texture_set t;
  for (int y = 0; y < SIZE; ++y) {
    for (int x = 0; x < SIZE; ++x) {
      const double u = static_cast<double>(x) / SIZE;
      const double v = static_cast<double>(y) / SIZE;
      const double patches = fractal(u, v, 4, 23);
      const double fine = fractal(u, v, 16, 37);
      // Pits: small dark dips where the fine noise falls low.
      const double pit = fine < 0.32 ? (0.32 - fine) * 2.5 : 0.0;
      // Turns the soft noise into distinct patches: bare metal up to 0.42, full rust from 0.67,
      // and a ramp between.
      const double rusted = std::clamp((patches - 0.42) * 4.0, 0.0, 1.0);
      const double h = 0.6 + 0.25 * patches - pit;
      t.height.push_back(h);
      const double r = 0.45 + rusted * 0.2 - pit * 0.3;
      const double g = 0.44 - rusted * 0.16 - pit * 0.3;
      const double b = 0.42 - rusted * 0.28 - pit * 0.3;
      t.albedo.push_back(byte(r));
      t.albedo.push_back(byte(g));
      t.albedo.push_back(byte(b));
      // Rust and a pit together can pass 1 here; byte caps the value when the image is written.
      t.roughness.push_back(0.45 + 0.5 * rusted + pit);
    }
  }
  return t;
}

// Callback for the stb writers. It may be called several times for one image, so it appends;
// context must point to a std::string.
void append(void* context, void* data, int size) {
  static_cast<std::string*>(context)->append(static_cast<const char*>(data), static_cast<std::size_t>(size));
}

bool write_bytes(const std::filesystem::path& path, const std::string& bytes) {
  // A directory error is not reported here; it shows up when the file can't be opened and the
  // stream fails.
  std::error_code ec;
  std::filesystem::create_directories(path.parent_path(), ec);
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  // Empty data counts as failure, since an encoder that produced nothing leaves its string empty.
  return static_cast<bool>(out) && !bytes.empty();
}

bool write_set(const std::filesystem::path& folder, const texture_set& t, double bump) {
  std::vector<unsigned char> rough(static_cast<std::size_t>(SIZE * SIZE * 3));
  std::vector<unsigned char> normal(static_cast<std::size_t>(SIZE * SIZE * 3));
  auto at = [&](int x, int y) {
    // Neighbours wrap round the edges, so the slopes at the border match the opposite side.
    return t.height[static_cast<std::size_t>(((y + SIZE) % SIZE) * SIZE + (x + SIZE) % SIZE)];
  };
  for (int y = 0; y < SIZE; ++y) {
    for (int x = 0; x < SIZE; ++x) {
      const auto i = static_cast<std::size_t>(y * SIZE + x) * 3;
      rough[i] = byte(t.roughness[i / 3]);
      rough[i + 1] = rough[i];
      rough[i + 2] = rough[i];
      // The slope is the height difference across two pixels, scaled by bump; a larger bump gives
      // a steeper relief.
      const double dx = (at(x + 1, y) - at(x - 1, y)) * bump;
      const double dy = (at(x, y + 1) - at(x, y - 1)) * bump;
      const double n = std::sqrt(dx * dx + dy * dy + 1.0);
      // Packs the unit normal from -1..1 into bytes. Flat ground gives 128, 128, 255; with dx =
      // 0.4 and dy = 0, n is about 1.077 and the pixel is 80, 128, 246.
      normal[i] = byte(0.5 - 0.5 * dx / n);
      normal[i + 1] = byte(0.5 - 0.5 * dy / n);
      normal[i + 2] = byte(0.5 + 0.5 / n);
    }
  }
  std::string albedo_jpg, rough_jpg, normal_png;
  stbi_write_jpg_to_func(append, &albedo_jpg, SIZE, SIZE, 3, t.albedo.data(), 90);
  stbi_write_jpg_to_func(append, &rough_jpg, SIZE, SIZE, 3, rough.data(), 90);
  // PNG is lossless, so the normals escape JPEG artefacts. The last argument is the row length in
  // bytes.
  stbi_write_png_to_func(append, &normal_png, SIZE, SIZE, 3, normal.data(), SIZE * 3);
  return write_bytes(folder / "albedo.jpg", albedo_jpg) && write_bytes(folder / "roughness.jpg", rough_jpg) &&
         write_bytes(folder / "normal.png", normal_png);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: make_textures <package root> [stamp file]\n");
    return 2;
  }
  const std::filesystem::path root = std::filesystem::path(argv[1]) / "assets/realism";
  // The first failure stops the rest, so files written before it stay on disk.
  const bool ok = write_set(root / "denim_fabric_05", denim(), 4.0) && write_set(root / "rusty_metal_03", rust(), 6.0);
  if (!ok) {
    std::fprintf(stderr, "make_textures: failed to write every texture\n");
    return 1;
  }
  // The stamp comes last, after both sets succeeded, so a failed run doesn't write it.
  if (argc > 2) write_bytes(argv[2], "2 texture sets\n");
  return 0;
}
