// Draws the program icons and writes them as a Windows .ico with 16, 32 and
// 48 pixel images in 32-bit colour with alpha.
//   icon_maker OUT.ico                  a sunlit globe (Orbiscape)
//   icon_maker --plant OUT.ico          a potted plant (LKServer)
//   icon_maker --manager OUT.ico        the potted plant with a ticked badge
//                                       (Leafkeeper, the plant manager)
//   icon_maker --progress N OUT.ico     Orbiscape's tray disc while a picture
//                                       renders: N (0..11) twelfths filled
//                                       clockwise from the top, a start mark
//   icon_maker --care NAME OUT.ico      a picture of the plant dialog's Care
//                                       page (dry, wet, watering_can, ...)
//   icon_maker --tabs OUT.bmp           the plant dialog's three tab images
//                                       side by side, magenta for transparent

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "base/bmp_format.h"
#include "base/ico_format.h"
#include "care_pictures.h"

namespace {

struct Bgra {
    std::uint8_t b, g, r, a;
};

// A tiny value-noise field for the continents, the same on every run.
double hashNoise(int x, int y) {
    std::uint32_t h = static_cast<std::uint32_t>(x) * 374761393u + static_cast<std::uint32_t>(y) * 668265263u;
    h = (h ^ (h >> 13)) * 1274126177u;
    return ((h ^ (h >> 16)) & 0xFFFF) / 65535.0;
}

double smoothNoise(double x, double y) {
    int ix = static_cast<int>(std::floor(x)), iy = static_cast<int>(std::floor(y));
    double fx = x - ix, fy = y - iy;
    double sx = fx * fx * (3 - 2 * fx), sy = fy * fy * (3 - 2 * fy);
    double top = hashNoise(ix, iy) + (hashNoise(ix + 1, iy) - hashNoise(ix, iy)) * sx;
    double bottom = hashNoise(ix, iy + 1) + (hashNoise(ix + 1, iy + 1) - hashNoise(ix, iy + 1)) * sx;
    return top + (bottom - top) * sy;
}

std::vector<Bgra> drawGlobe(int size) {
    std::vector<Bgra> pixels(static_cast<size_t>(size) * size);
    const double sunX = -0.55, sunY = -0.45, sunZ = 0.70;  // light from the upper left
    const int samples = 4;                                 // 4 x 4 supersampling for a smooth rim
    for (int py = 0; py < size; ++py) {
        for (int px = 0; px < size; ++px) {
            double r = 0, g = 0, b = 0, coverage = 0;
            for (int sy = 0; sy < samples; ++sy) {
                for (int sx = 0; sx < samples; ++sx) {
                    double x = ((px + (sx + 0.5) / samples) / size) * 2 - 1;
                    double y = ((py + (sy + 0.5) / samples) / size) * 2 - 1;
                    x /= 0.94;
                    y /= 0.94;
                    double d2 = x * x + y * y;
                    if (d2 > 1) continue;
                    double z = std::sqrt(1 - d2);
                    double lon = std::atan2(x, z) * 2.2, lat = std::asin(y) * 2.2;
                    double land = smoothNoise(lon + 3.1, lat + 1.7) * 0.65 + smoothNoise(lon * 2.3, lat * 2.3) * 0.35;
                    double light = std::max(0.0, x * sunX + y * sunY + z * sunZ);
                    double day = std::min(1.0, light * 1.6 + 0.08);
                    double cr, cg, cb;
                    if (land > 0.55) {
                        cr = 70 + 60 * (land - 0.55);
                        cg = 140;
                        cb = 60;
                    } else {
                        cr = 20;
                        cg = 80 + 60 * land;
                        cb = 190;
                    }
                    // City lights on the night side.
                    double night = (1 - std::min(1.0, light * 4)) * (land > 0.6 ? 1 : 0) *
                                   (hashNoise(static_cast<int>(lon * 9), static_cast<int>(lat * 9)) > 0.7 ? 1 : 0);
                    r += cr * day + 255 * night * 0.8;
                    g += cg * day + 200 * night * 0.8;
                    b += cb * day + 90 * night * 0.8;
                    coverage += 1;
                }
            }
            Bgra& out = pixels[static_cast<size_t>(py) * size + px];
            double n = samples * samples;
            if (coverage > 0) {
                out.r = static_cast<std::uint8_t>(std::min(255.0, r / coverage));
                out.g = static_cast<std::uint8_t>(std::min(255.0, g / coverage));
                out.b = static_cast<std::uint8_t>(std::min(255.0, b / coverage));
            }
            out.a = static_cast<std::uint8_t>(255 * coverage / n);
        }
    }
    return pixels;
}

// Inside an ellipse centred at (cx, cy) with half axes rx, ry, turned by angle.
bool inEllipse(double x, double y, double cx, double cy, double rx, double ry, double angle) {
    const double dx = x - cx, dy = y - cy;
    const double u = dx * std::cos(angle) + dy * std::sin(angle), v = -dx * std::sin(angle) + dy * std::cos(angle);
    return (u * u) / (rx * rx) + (v * v) / (ry * ry) <= 1.0;
}

// A terracotta pot with three leaves on a stem, in unit coordinates (0..1,
// y down); the colour of the point, or false where it is transparent.
bool plantColour(double x, double y, double& r, double& g, double& b) {
    // Pot: a trapezoid narrowing downwards under a rim.
    if (y >= 0.62 && y <= 0.68 && x >= 0.24 && x <= 0.76) {
        r = 196, g = 98, b = 60;
        return true;
    }
    const double half = 0.22 - (y - 0.68) * 0.22;
    if (y > 0.68 && y <= 0.96 && std::fabs(x - 0.5) <= half) {
        const double shade = 1.0 - 0.35 * (x - (0.5 - half)) / (2 * half);
        r = 178 * shade, g = 84 * shade, b = 48 * shade;
        return true;
    }
    // Leaves: light from the upper left, darker towards the lower right.
    struct Leaf {
        double cx, cy, rx, ry, angle;
    } leaves[] = {{0.33, 0.36, 0.20, 0.09, -0.7}, {0.67, 0.32, 0.20, 0.09, 0.7}, {0.50, 0.18, 0.09, 0.18, 0.0}};
    for (const Leaf& leaf : leaves) {
        if (!inEllipse(x, y, leaf.cx, leaf.cy, leaf.rx, leaf.ry, leaf.angle)) continue;
        const double light = 1.05 - 0.5 * ((x - leaf.cx) + (y - leaf.cy));
        r = 40 * light, g = 150 * light, b = 55 * light;
        return true;
    }
    // Stem.
    if (std::fabs(x - 0.5) <= 0.03 && y >= 0.25 && y < 0.62) {
        r = 60, g = 110, b = 40;
        return true;
    }
    return false;
}

std::vector<Bgra> drawPlant(int size) {
    std::vector<Bgra> pixels(static_cast<size_t>(size) * size);
    const int samples = 4;
    for (int py = 0; py < size; ++py) {
        for (int px = 0; px < size; ++px) {
            double r = 0, g = 0, b = 0, coverage = 0;
            for (int sy = 0; sy < samples; ++sy) {
                for (int sx = 0; sx < samples; ++sx) {
                    double cr, cg, cb;
                    if (!plantColour((px + (sx + 0.5) / samples) / size, (py + (sy + 0.5) / samples) / size, cr, cg,
                                     cb))
                        continue;
                    r += cr, g += cg, b += cb;
                    coverage += 1;
                }
            }
            Bgra& out = pixels[static_cast<size_t>(py) * size + px];
            if (coverage > 0) {
                out.r = static_cast<std::uint8_t>(std::min(255.0, r / coverage));
                out.g = static_cast<std::uint8_t>(std::min(255.0, g / coverage));
                out.b = static_cast<std::uint8_t>(std::min(255.0, b / coverage));
            }
            out.a = static_cast<std::uint8_t>(255 * coverage / (samples * samples));
        }
    }
    return pixels;
}

double distanceToSegment(double x, double y, double ax, double ay, double bx, double by) {
    const double dx = bx - ax, dy = by - ay;
    double t = ((x - ax) * dx + (y - ay) * dy) / (dx * dx + dy * dy);
    t = std::max(0.0, std::min(1.0, t));
    return std::hypot(x - (ax + t * dx), y - (ay + t * dy));
}

// The plant with a white badge at the lower right holding a green tick: the
// manager ticks the plants that are shown.
std::vector<Bgra> drawManager(int size) {
    std::vector<Bgra> pixels = drawPlant(size);
    const double cx = 0.73, cy = 0.73, radius = 0.26;
    const int samples = 4;
    for (int py = 0; py < size; ++py) {
        for (int px = 0; px < size; ++px) {
            double r = 0, g = 0, b = 0, coverage = 0;
            for (int sy = 0; sy < samples; ++sy) {
                for (int sx = 0; sx < samples; ++sx) {
                    const double x = (px + (sx + 0.5) / samples) / size, y = (py + (sy + 0.5) / samples) / size;
                    const double d = std::hypot(x - cx, y - cy);
                    if (d > radius) continue;
                    const double tick = std::min(distanceToSegment(x, y, 0.60, 0.74, 0.69, 0.83),
                                                 distanceToSegment(x, y, 0.69, 0.83, 0.86, 0.63));
                    if (d > radius - 0.035) {
                        r += 30, g += 80, b += 30;
                    } else if (tick < 0.045) {
                        r += 20, g += 150, b += 40;
                    } else {
                        r += 255, g += 255, b += 255;
                    }
                    coverage += 1;
                }
            }
            if (coverage == 0) continue;
            Bgra& out = pixels[static_cast<size_t>(py) * size + px];
            const double cover = coverage / (samples * samples);
            const double under = out.a / 255.0 * (1 - cover);
            const double alpha = cover + under;
            out.r = static_cast<std::uint8_t>((r / coverage * cover + out.r * under) / alpha);
            out.g = static_cast<std::uint8_t>((g / coverage * cover + out.g * under) / alpha);
            out.b = static_cast<std::uint8_t>((b / coverage * cover + out.b * under) / alpha);
            out.a = static_cast<std::uint8_t>(255 * alpha);
        }
    }
    return pixels;
}

// A disc with twelfths filled clockwise from twelve o'clock, a ring around it
// and a mark at the start, so that even the empty disc reads as "starting".
std::vector<Bgra> drawProgressDisc(int size, int twelfths) {
    const double pi = 3.14159265358979323846;
    std::vector<Bgra> pixels(static_cast<size_t>(size) * size);
    const int samples = 4;
    for (int py = 0; py < size; ++py) {
        for (int px = 0; px < size; ++px) {
            double r = 0, g = 0, b = 0, coverage = 0;
            for (int sy = 0; sy < samples; ++sy) {
                for (int sx = 0; sx < samples; ++sx) {
                    double x = ((px + (sx + 0.5) / samples) / size) * 2 - 1;
                    double y = ((py + (sy + 0.5) / samples) / size) * 2 - 1;
                    double d = std::sqrt(x * x + y * y);
                    if (d > 0.94) continue;
                    // Clockwise angle from the top, 0..2 pi.
                    double angle = std::atan2(x, -y);
                    if (angle < 0) angle += 2 * pi;
                    bool filled = angle < twelfths * (2 * pi / 12);
                    bool ring = d > 0.80;
                    bool mark = std::fabs(x) < 0.09 && y < 0 && d > 0.35;
                    if (ring || mark) {
                        r += 30;
                        g += 50;
                        b += 110;
                    } else if (filled) {
                        r += 255;
                        g += 190;
                        b += 40;
                    } else {
                        r += 225;
                        g += 235;
                        b += 250;
                    }
                    coverage += 1;
                }
            }
            Bgra& out = pixels[static_cast<size_t>(py) * size + px];
            if (coverage > 0) {
                out.r = static_cast<std::uint8_t>(r / coverage);
                out.g = static_cast<std::uint8_t>(g / coverage);
                out.b = static_cast<std::uint8_t>(b / coverage);
            }
            out.a = static_cast<std::uint8_t>(255 * coverage / (samples * samples));
        }
    }
    return pixels;
}

// A care picture, 4 x 4 supersampled: colour and coverage.
std::vector<Bgra> drawCarePicture(int size, const std::string& name) {
    std::vector<Bgra> pixels(static_cast<size_t>(size) * size);
    const int samples = 4;
    for (int py = 0; py < size; ++py) {
        for (int px = 0; px < size; ++px) {
            double r = 0, g = 0, b = 0, coverage = 0;
            for (int sy = 0; sy < samples; ++sy) {
                for (int sx = 0; sx < samples; ++sx) {
                    PictureColour colour{};
                    if (!carePictureColour(name, (px + (sx + 0.5) / samples) / size, (py + (sy + 0.5) / samples) / size,
                                           colour))
                        continue;
                    r += colour.red, g += colour.green, b += colour.blue;
                    coverage += 1;
                }
            }
            Bgra& out = pixels[static_cast<size_t>(py) * size + px];
            if (coverage > 0) {
                out.r = static_cast<std::uint8_t>(std::clamp(r / coverage, 0.0, 255.0));
                out.g = static_cast<std::uint8_t>(std::clamp(g / coverage, 0.0, 255.0));
                out.b = static_cast<std::uint8_t>(std::clamp(b / coverage, 0.0, 255.0));
            }
            out.a = static_cast<std::uint8_t>(255 * coverage / (samples * samples));
        }
    }
    return pixels;
}

// The tab strip: 16 x 16 images side by side in a 24-bit BMP without alpha.
// Edges are blended with the classic button face the tabs sit on; pixels
// mostly outside a picture are magenta, which the image list leaves out.
std::vector<std::uint8_t> tabStripBmp(const std::vector<std::string>& names) {
    const int size = 16, width = size * static_cast<int>(names.size());
    const std::int32_t rowSize = bmpRowSize(width);
    std::uint8_t header[kBmpHeaderSize];
    fillBmpHeader(header, width, size, static_cast<std::uint32_t>(rowSize * size));
    std::vector<std::uint8_t> file(header, header + kBmpHeaderSize);
    file.resize(kBmpHeaderSize + static_cast<size_t>(rowSize) * size, 0);
    for (size_t image = 0; image < names.size(); ++image) {
        const std::vector<Bgra> pixels = drawCarePicture(size, names[image]);
        for (int y = 0; y < size; ++y)
            for (int x = 0; x < size; ++x) {
                const Bgra& p = pixels[static_cast<size_t>(y) * size + x];
                // Bottom-up rows.
                std::uint8_t* out =
                    &file[kBmpHeaderSize + static_cast<size_t>(size - 1 - y) * rowSize + (image * size + x) * 3];
                if (p.a < 96) {
                    out[0] = 255, out[1] = 0, out[2] = 255;
                    continue;
                }
                const double a = p.a / 255.0, face = 192 * (1 - a);
                out[0] = static_cast<std::uint8_t>(p.b * a + face);
                out[1] = static_cast<std::uint8_t>(p.g * a + face);
                out[2] = static_cast<std::uint8_t>(p.r * a + face);
            }
    }
    return file;
}

// One 32-bit icon image with alpha; the AND mask marks the fully transparent
// pixels. progress 0..11: the progress disc instead of the globe.
enum class Picture { Globe, Plant, Manager, Progress, Care };

IconImage iconImage(int size, Picture picture, int progress, const std::string& care) {
    std::vector<Bgra> pixels = picture == Picture::Care       ? drawCarePicture(size, care)
                               : picture == Picture::Plant    ? drawPlant(size)
                               : picture == Picture::Manager  ? drawManager(size)
                               : picture == Picture::Progress ? drawProgressDisc(size, progress)
                                                              : drawGlobe(size);
    IconImage image;
    image.size = size;
    image.bitCount = 32;
    const int maskStride = iconRowBytes(size, 1);
    image.maskRows.assign(static_cast<size_t>(maskStride) * size, 0);
    for (int y = size - 1, row = 0; y >= 0; --y, ++row)
        for (int x = 0; x < size; ++x) {
            const Bgra& p = pixels[static_cast<size_t>(y) * size + x];
            image.colourRows.insert(image.colourRows.end(), {p.b, p.g, p.r, p.a});
            if (p.a == 0) image.maskRows[static_cast<size_t>(row) * maskStride + x / 8] |= 0x80 >> (x % 8);
        }
    return image;
}

bool writeFile(const char* path, const std::vector<std::uint8_t>& bytes) {
    FILE* out = std::fopen(path, "wb");
    if (!out) {
        std::perror(path);
        return false;
    }
    bool ok = std::fwrite(bytes.data(), 1, bytes.size(), out) == bytes.size();
    return std::fclose(out) == 0 && ok;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 3 && std::string(argv[1]) == "--tabs")
        return writeFile(argv[2], tabStripBmp({"watering_can", "note_pad", "question_mark"})) ? 0 : 1;
    Picture picture = Picture::Globe;
    std::string care;
    if (argc == 4 && std::string(argv[1]) == "--care") {
        care = argv[2];
        if (!isCarePicture(care)) {
            std::fprintf(stderr, "unknown care picture %s\n", argv[2]);
            return 2;
        }
        picture = Picture::Care;
    }
    int progress = -1;
    if (argc == 3 && std::string(argv[1]) == "--plant") picture = Picture::Plant;
    if (argc == 3 && std::string(argv[1]) == "--manager") picture = Picture::Manager;
    if (argc == 4 && std::string(argv[1]) == "--progress") {
        char* end = nullptr;
        const long step = std::strtol(argv[2], &end, 10);
        if (*end == '\0' && step >= 0 && step <= 11) {
            progress = static_cast<int>(step);
            picture = Picture::Progress;
        }
    }
    if (argc != 2 && picture == Picture::Globe) {
        std::fprintf(
            stderr,
            "usage: icon_maker [--plant | --manager | --progress 0..11 | --care NAME] OUT.ico | --tabs OUT.bmp\n");
        return 2;
    }
    const char* path = argv[argc - 1];
    std::vector<IconImage> images;
    // The Care page shows its pictures at 24 pixels.
    const std::vector<int> sizes =
        picture == Picture::Care ? std::vector<int>{16, 24, 32} : std::vector<int>{16, 32, 48};
    for (int size : sizes) images.push_back(iconImage(size, picture, progress, care));
    return writeFile(path, icoFileBytes(images)) ? 0 : 1;
}
