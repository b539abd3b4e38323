// Draws the Harrowmint mark into shell/logo.png and the bundle icons below icons/.
//
//   harrowmint-logo <repository root>
//
// The output is committed; running this again rewrites the same bytes.
#include <png.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <numbers>
#include <string>
#include <vector>

namespace {

// Side of the square working canvas in pixels. The icns entry of this same size is encoded from
// the full image without downscaling.
constexpr int kSize = 1024;
// The mark's box, inclusive.
constexpr int kMinX = 206, kMaxX = 849, kMinY = 198, kMaxY = 883;

struct Rgba {
  uint8_t r, g, b, a;
};
// Index 0 is transparent; no other values ever appear, so edges stay hard.
constexpr std::array<Rgba, 5> kPalette{{
    {0, 0, 0, 0},
    {0x1A, 0x96, 0x96, 255},  // teal
    {0x3A, 0xA0, 0x69, 255},  // light green
    {0x17, 0xA9, 0x4A, 255},  // green
    {0x1E, 0x84, 0xBE, 255},  // blue fringe
}};
// Each enumerator is used directly as an index into kPalette, so the order here must match the
// palette rows.
enum Colour : uint8_t { kClear, kTeal, kLightGreen, kGreen, kBlue };

struct Vec {
  double x, y;
};
Vec operator+(Vec a, Vec b) {
  return {a.x + b.x, a.y + b.y};
}
Vec operator-(Vec a, Vec b) {
  return {a.x - b.x, a.y - b.y};
}
Vec operator*(double k, Vec a) {
  return {k * a.x, k * a.y};
}
double length(Vec a) {
  return std::hypot(a.x, a.y);
}
// Angle 0 points along +x and positive angles turn counter-clockwise; used to place turtle
// starting points on the unit disc.
Vec polar(double r, double degrees) {
  const double t = degrees * std::numbers::pi / 180.0;
  return {r * std::cos(t), r * std::sin(t)};
}

// A circular arc from angle a0, sweeping `sweep` radians (positive counter-clockwise).
struct Arc {
  Vec centre;
  double radius, a0, sweep;

  Vec point(double t) const { return centre + Vec{radius * std::cos(t), radius * std::sin(t)}; }
  // Returns the distance from p to the arc. If p's direction from the centre falls within the
  // swept range, this is the radial distance to the circle; otherwise it is the distance to the
  // nearer endpoint.
  double distance(Vec p) const {
    const Vec d = p - centre;
    // Flipping the sign for negative sweeps makes rel count along the sweep direction. After
    // wrapping into [0, 2π) one range test then covers both directions. Example: a0 = 0, sweep =
    // -π/2, p at -π/4 gives rel = π/4, which is inside the arc.
    double rel = (std::atan2(d.y, d.x) - a0) * (sweep < 0 ? -1.0 : 1.0);
    rel = std::fmod(rel, 2 * std::numbers::pi);
    if (rel < 0) rel += 2 * std::numbers::pi;
    if (rel <= std::abs(sweep)) return std::abs(length(d) - radius);
    return std::min(length(p - point(a0)), length(p - point(a0 + sweep)));
  }
};

// A band is a stroke along tangent-continuous arcs, drawn like a turtle.
struct Band {
  Colour colour;
  double width;
  std::vector<Arc> path;

  double distance(Vec p) const {
    // An empty path leaves 1e9, so contains() is then false everywhere.
    double best = 1e9;
    for (const Arc& arc : path)
      best = std::min(best, arc.distance(p));
    return best;
  }
  bool contains(Vec p) const { return distance(p) <= width / 2; }
};

class Turtle {
 public:
  Turtle(Vec at, double heading_degrees)
      : at_(at), heading_(heading_degrees * std::numbers::pi / 180.0) {}

  // Turns by `degrees` (positive to the left) along a circle of `radius`.
  Turtle& turn(double radius, double degrees) {
    // The centre lies `radius` along the left normal of the heading for a left turn and along the
    // right normal for a right turn. a0 is measured from that centre back to the current point.
    // The end point and new heading carry on from there, so the next turn starts tangent to this
    // one. Example: at (0,0), heading 0, turn(1, 90) gives centre (0,1), a0 = -π/2, end (1,1) and
    // heading π/2.
    const double sweep = degrees * std::numbers::pi / 180.0;
    const double side = sweep >= 0 ? 1.0 : -1.0;
    const Vec normal{-std::sin(heading_) * side, std::cos(heading_) * side};
    const Vec centre = at_ + radius * normal;
    const Vec back = at_ - centre;
    Arc arc{centre, radius, std::atan2(back.y, back.x), sweep};
    path_.push_back(arc);
    at_ = arc.point(arc.a0 + sweep);
    heading_ += sweep;
    return *this;
  }
  // Returns a copy, so a temporary Turtle can be chained and then discarded.
  std::vector<Arc> path() const { return path_; }

 private:
  Vec at_;
  double heading_;
  std::vector<Arc> path_;
};

// The emblem in its own frame: a unit disc, +x pointing to the upper right of the picture.
struct Emblem {
  // gap is the clear margin a later band keeps from every earlier band's stroke.
  std::vector<Band> bands;  // earlier bands lie on top; later ones give way around them
  double gap;
  Vec hole;
  double hole_radius;
};

Emblem make_emblem() {
  Emblem e;
  e.gap = 0.045;
  // Teal, sweeping round the upper left, hooking in at the lower left.
  e.bands.push_back(
      {kTeal, 0.285, Turtle(polar(0.80, 12), 102).turn(0.80, 176).turn(0.25, 110).path()});
  // Green, inside the teal, out to the upper right and back round the hole.
  e.bands.push_back(
      {kGreen, 0.19, Turtle(polar(0.46, 160), 70).turn(0.46, -150).turn(0.20, -250).path()});
  // Light green, sweeping round the lower right.
  e.bands.push_back({kLightGreen, 0.468, Turtle(polar(0.77, 201), 291).turn(0.77, 151).path()});
  // The hole is centred on the green band's last arc. Its radius is that arc's radius less half
  // the green width (0.20 − 0.095 = 0.105), so it cuts out the space inside the curl's inner edge.
  const Arc& curl = e.bands[1].path.back();
  e.hole = curl.centre;
  e.hole_radius = curl.radius - e.bands[1].width / 2;
  return e;
}

// Inside the hole is always clear. Otherwise the first band containing p wins, unless p lies
// within an earlier band's half-width plus gap. Example: a green point 0.16 from the teal path
// gives 0.16 ≤ 0.1425 + 0.045, so it stays clear, leaving a gap-wide channel where bands cross.
Colour colour_at(const Emblem& e, Vec p) {
  if (length(p - e.hole) < e.hole_radius) return kClear;
  for (size_t i = 0; i < e.bands.size(); ++i) {
    const Band& band = e.bands[i];
    if (!band.contains(p)) continue;
    bool covered = false;
    for (size_t j = 0; j < i && !covered; ++j) {
      covered = e.bands[j].distance(p) <= e.bands[j].width / 2 + e.gap;
    }
    if (!covered) return band.colour;
  }
  return kClear;
}

// From the emblem's frame to pixels: stretched along its slanted long axis.
struct Placement {
  double stretch_long = 1.0, stretch_short = 0.76;
  double slant_degrees = 52;
  // These starting values are only a first guess; fit() rewrites the scales and centre until the
  // drawn box matches kMinX..kMaxY.
  double scale_x = 390, scale_y = 390;  // pixels per unit, fitted to the box
  double centre_x = 527.5, centre_y = 540.5;
};

using Picture = std::vector<uint8_t>;  // palette indices, kSize x kSize, rows top down

// Clears crumbs that carving one band around another can leave behind.
void drop_crumbs(Picture& pic, size_t min_pixels) {
  // Each non-clear pixel starts at most one 4-connected flood fill of its own colour. Neighbours
  // past the border map back to the pixel itself, which is already seen. Regions smaller than
  // min_pixels are cleared once fully collected.
  std::vector<uint8_t> seen(pic.size(), 0);
  std::vector<size_t> region, stack;
  for (size_t start = 0; start < pic.size(); ++start) {
    if (seen[start] || pic[start] == kClear) continue;
    const uint8_t colour = pic[start];
    region.clear();
    stack.assign(1, start);
    seen[start] = 1;
    while (!stack.empty()) {
      const size_t i = stack.back();
      stack.pop_back();
      region.push_back(i);
      const size_t x = i % kSize, y = i / kSize;
      const size_t next[4] = {x > 0 ? i - 1 : i, x + 1 < kSize ? i + 1 : i, y > 0 ? i - kSize : i,
                              y + 1 < kSize ? i + kSize : i};
      for (size_t j : next) {
        if (!seen[j] && pic[j] == colour) {
          seen[j] = 1;
          stack.push_back(j);
        }
      }
    }
    if (region.size() < min_pixels) {
      for (size_t i : region)
        pic[i] = kClear;
    }
  }
}

Picture render(const Emblem& e, const Placement& at) {
  Picture pic(kSize * kSize, kClear);
  // Maps each pixel centre back into the emblem frame. The offset from the centre is taken with y
  // flipped (rows go down, the frame's y goes up), divided by the scales, rotated by −slant, then
  // divided by the stretches. This is the inverse of stretching, rotating by +slant and scaling.
  const double t = at.slant_degrees * std::numbers::pi / 180.0;
  const double c = std::cos(t), s = std::sin(t);
  for (int y = 0; y < kSize; ++y) {
    for (int x = 0; x < kSize; ++x) {
      const double px = (x + 0.5 - at.centre_x) / at.scale_x;
      const double py = (at.centre_y - (y + 0.5)) / at.scale_y;
      const Vec p{(c * px + s * py) / at.stretch_long, (-s * px + c * py) / at.stretch_short};
      pic[y * kSize + x] = colour_at(e, p);
    }
  }
  return pic;
}

Picture draw(const Emblem& e, const Placement& at) {
  Picture pic = render(e, at);
  // Crumb removal runs after every render, so fit() measures the same picture that is finally
  // written.
  drop_crumbs(pic, 4000);
  return pic;
}

struct Box {
  // Starting values are inverted so that a box holding no pixels has min above max.
  int min_x = kSize, max_x = -1, min_y = kSize, max_y = -1;
};

Box bounds(const Picture& pic) {
  Box b;
  for (int y = 0; y < kSize; ++y) {
    for (int x = 0; x < kSize; ++x) {
      if (pic[y * kSize + x] == kClear) continue;
      b.min_x = std::min(b.min_x, x);
      b.max_x = std::max(b.max_x, x);
      b.min_y = std::min(b.min_y, y);
      b.max_y = std::max(b.max_y, y);
    }
  }
  return b;
}

// Scales and moves the mark until it fills the box exactly.
bool fit(const Emblem& e, Placement& at) {
  // Each round shifts the centre by the pixel offset between the target and drawn box midpoints,
  // then multiplies each scale by target size over drawn size. Example: a drawn width of 600
  // against the target 644 (849−206+1) scales x by about 1.073. The result is then redrawn to test
  // for an exact match. x and y are scaled independently.
  for (int round = 0; round < 8; ++round) {
    Box b = bounds(draw(e, at));
    at.centre_x += (kMinX + kMaxX) / 2.0 - (b.min_x + b.max_x) / 2.0;
    at.centre_y += (kMinY + kMaxY) / 2.0 - (b.min_y + b.max_y) / 2.0;
    at.scale_x *= (kMaxX - kMinX + 1.0) / (b.max_x - b.min_x + 1.0);
    at.scale_y *= (kMaxY - kMinY + 1.0) / (b.max_y - b.min_y + 1.0);
    b = bounds(draw(e, at));
    if (b.min_x == kMinX && b.max_x == kMaxX && b.min_y == kMinY && b.max_y == kMaxY) return true;
  }
  return false;
}

// A sparse blue fringe on the inner edges of the teal and light green bands.
void add_fringe(Picture& pic) {
  // Decisions read the original pic while writes go to a copy. Blue only ever replaces teal or
  // light green, so the box fit() produced is unchanged.
  constexpr int kDepth = 2;
  Picture out = pic;
  for (int y = kDepth; y < kSize - kDepth; ++y) {
    for (int x = kDepth; x < kSize - kDepth; ++x) {
      const uint8_t c = pic[y * kSize + x];
      if (c != kTeal && c != kLightGreen) continue;
      // Only edges facing the middle: the outer rim stays clean.
      const double dx = x - (kMinX + kMaxX) / 2.0, dy = y - (kMinY + kMaxY) / 2.0;
      // Only pixels within 300 px of the box centre can turn blue.
      if (std::hypot(dx, dy) > 300) continue;
      // A pixel counts as an edge when any pixel in the 5×5 window around it is clear, the hole
      // included. The loop bounds keep that window inside the canvas.
      bool edge = false;
      for (int j = -kDepth; j <= kDepth && !edge; ++j) {
        for (int i = -kDepth; i <= kDepth && !edge; ++i) {
          edge = pic[(y + j) * kSize + x + i] == kClear;
        }
      }
      if (!edge) continue;
      // A fixed hash of the coordinates picks which edge pixels turn blue. The fringe is
      // scattered, yet identical on every run, so the output bytes repeat.
      const uint32_t h =
          (static_cast<uint32_t>(x) * 73856093u) ^ (static_cast<uint32_t>(y) * 19349663u);
      if ((h >> 7) % 3 == 0) out[y * kSize + x] = kBlue;
    }
  }
  pic = std::move(out);
}

struct Image {
  int width, height;
  std::vector<uint8_t> rgba;
};

Image to_image(const Picture& pic) {
  Image img{kSize, kSize, std::vector<uint8_t>(kSize * kSize * 4)};
  for (size_t i = 0; i < pic.size(); ++i) {
    // Every index in pic must be below kPalette.size().
    const Rgba& c = kPalette[pic[i]];
    img.rgba[i * 4 + 0] = c.r;
    img.rgba[i * 4 + 1] = c.g;
    img.rgba[i * 4 + 2] = c.b;
    img.rgba[i * 4 + 3] = c.a;
  }
  return img;
}

// Area averaging with premultiplied alpha, so transparent pixels add no dark halo.
Image downscale(const Image& src, int size) {
  Image dst{size, size, std::vector<uint8_t>(size_t(size) * size * 4)};
  // Each output pixel covers a step×step square of source pixels, and partly covered source pixels
  // are weighted by their overlap. Example: 1024 to 48 gives step ≈ 21.33. Output column 1 takes
  // 0.67 of source column 21, all of columns 22..41 and 0.67 of column 42.
  const double step = double(src.width) / size;
  for (int dy = 0; dy < size; ++dy) {
    const double y0 = dy * step, y1 = y0 + step;
    for (int dx = 0; dx < size; ++dx) {
      const double x0 = dx * step, x1 = x0 + step;
      double acc[4] = {0, 0, 0, 0};
      for (int sy = int(y0); sy < std::min<int>(src.height, int(std::ceil(y1))); ++sy) {
        const double wy = std::min<double>(sy + 1, y1) - std::max<double>(sy, y0);
        for (int sx = int(x0); sx < std::min<int>(src.width, int(std::ceil(x1))); ++sx) {
          const double w = wy * (std::min<double>(sx + 1, x1) - std::max<double>(sx, x0));
          const uint8_t* p = &src.rgba[(size_t(sy) * src.width + sx) * 4];
          const double a = p[3] / 255.0;
          acc[0] += w * p[0] * a;
          acc[1] += w * p[1] * a;
          acc[2] += w * p[2] * a;
          acc[3] += w * a;
        }
      }
      uint8_t* q = &dst.rgba[(size_t(dy) * size + dx) * 4];
      const double area = step * step;
      const double alpha = acc[3] / area;
      // Colour is the alpha-weighted mean, so clear pixels do not pull it toward black. Alpha is
      // coverage over the square's area, and a fully clear square becomes 0,0,0,0.
      for (int k = 0; k < 3; ++k) {
        q[k] = alpha > 0 ? uint8_t(std::lround(std::clamp(acc[k] / acc[3], 0.0, 255.0))) : 0;
      }
      q[3] = uint8_t(std::lround(std::clamp(alpha * 255.0, 0.0, 255.0)));
    }
  }
  return dst;
}

std::vector<uint8_t> encode_png(const Image& img) {
  std::vector<uint8_t> out;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  // On any libpng error, control returns here and an empty vector is returned. write_file reports
  // an empty result as a failure.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return {};
  }
  png_set_write_fn(
      png, &out,
      [](png_structp p, png_bytep data, png_size_t n) {
        auto* v = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(p));
        v->insert(v->end(), data, data + n);
      },
      nullptr);
  png_set_compression_level(png, 9);
  png_set_IHDR(png, info, img.width, img.height, 8, PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  for (int y = 0; y < img.height; ++y) {
    // Each row is width × 4 bytes of 8-bit RGBA, matching the IHDR set above.
    png_write_row(png, &img.rgba[size_t(y) * img.width * 4]);
  }
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return out;
}

void put_be32(std::vector<uint8_t>& v, uint32_t x) {
  for (int s = 24; s >= 0; s -= 8)
    v.push_back(uint8_t(x >> s));
}
void put_le16(std::vector<uint8_t>& v, uint16_t x) {
  v.push_back(uint8_t(x));
  v.push_back(uint8_t(x >> 8));
}
void put_le32(std::vector<uint8_t>& v, uint32_t x) {
  for (int s = 0; s < 32; s += 8)
    v.push_back(uint8_t(x >> s));
}

// Apple icon file with PNG entries only.
std::vector<uint8_t> encode_icns(const Image& full) {
  static constexpr std::pair<const char*, int> kEntries[] = {
      {"icp4", 16},  {"icp5", 32},  {"icp6", 64},   {"ic07", 128},
      {"ic08", 256}, {"ic09", 512}, {"ic10", 1024},
  };
  std::vector<uint8_t> body;
  for (const auto& [type, size] : kEntries) {
    // Each entry is a 4-character type followed by a big-endian length that counts its own 8
    // header bytes. The 1024 entry reuses the full image.
    const auto png = encode_png(size == full.width ? full : downscale(full, size));
    body.insert(body.end(), type, type + 4);
    put_be32(body, uint32_t(png.size() + 8));
    body.insert(body.end(), png.begin(), png.end());
  }
  std::vector<uint8_t> out{'i', 'c', 'n', 's'};
  // The file length also includes the 8-byte 'icns' header.
  put_be32(out, uint32_t(body.size() + 8));
  out.insert(out.end(), body.begin(), body.end());
  return out;
}

// Windows icon file with PNG entries.
std::vector<uint8_t> encode_ico(const Image& full) {
  static constexpr int kSizes[] = {16, 32, 48, 64, 128, 256};
  std::vector<std::vector<uint8_t>> pngs;
  for (int size : kSizes)
    pngs.push_back(encode_png(downscale(full, size)));
  std::vector<uint8_t> out;
  // Header: reserved 0, type 1, then the entry count. Image data starts after this 6-byte header
  // and one 16-byte directory entry per size, at 6 + 16 × 6 = 102.
  put_le16(out, 0);
  put_le16(out, 1);
  put_le16(out, uint16_t(pngs.size()));
  uint32_t offset = uint32_t(6 + 16 * pngs.size());
  for (size_t i = 0; i < pngs.size(); ++i) {
    const uint8_t dim = kSizes[i] >= 256 ? 0 : uint8_t(kSizes[i]);  // 0 means 256
    out.insert(out.end(), {dim, dim, 0, 0});
    put_le16(out, 1);   // planes
    put_le16(out, 32);  // bits per pixel
    put_le32(out, uint32_t(pngs[i].size()));
    put_le32(out, offset);
    offset += uint32_t(pngs[i].size());
  }
  for (const auto& png : pngs)
    out.insert(out.end(), png.begin(), png.end());
  return out;
}

bool write_file(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  // An empty byte vector counts as a failure, since encode_png returns one when libpng fails.
  if (!out.flush() || bytes.empty()) {
    std::cerr << "harrowmint-logo: cannot write " << path << "\n";
    return false;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: harrowmint-logo <repository root>\n";
    return 2;
  }
  const std::string root = argv[1];

  const Emblem emblem = make_emblem();
  Placement placement;
  if (!fit(emblem, placement)) {
    std::cerr << "harrowmint-logo: the mark does not fit its box\n";
    return 1;
  }
  Picture pic = draw(emblem, placement);
  add_fringe(pic);

  // Prints the final box and each palette index's share of the canvas as a check on the rendered
  // mark.
  std::array<size_t, 5> counts{};
  for (uint8_t c : pic)
    ++counts[c];
  const Box b = bounds(pic);
  std::printf("box x %d..%d y %d..%d\n", b.min_x, b.max_x, b.min_y, b.max_y);
  static constexpr const char* kNames[] = {"clear", "teal", "light green", "green", "blue"};
  for (size_t i = 0; i < counts.size(); ++i) {
    std::printf("%-12s %6.2f %%\n", kNames[i], 100.0 * counts[i] / pic.size());
  }

  const Image full = to_image(pic);
  bool ok = write_file(root + "/shell/logo.png", encode_png(full));
  // The write is evaluated before `&& ok`, so every file is still attempted after an earlier
  // failure. The return code is 1 if any write failed.
  ok = write_file(root + "/icons/32x32.png", encode_png(downscale(full, 32))) && ok;
  ok = write_file(root + "/icons/128x128.png", encode_png(downscale(full, 128))) && ok;
  ok = write_file(root + "/icons/128x128@2x.png", encode_png(downscale(full, 256))) && ok;
  ok = write_file(root + "/icons/icon.icns", encode_icns(full)) && ok;
  ok = write_file(root + "/icons/icon.ico", encode_ico(full)) && ok;
  return ok ? 0 : 1;
}
