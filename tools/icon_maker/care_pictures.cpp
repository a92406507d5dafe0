/*
 * Paints small pictures as functions of a point: each tests the point against a few shapes and, at
 * the first that contains it, stores a colour and returns true. The order of the tests is
 * therefore the stacking order, with the front shape tested first, and a point that no shape
 * claims is transparent. A table from names to these functions serves both public calls. Edges are
 * hard here; smoothing is left to the caller, which can average several points per pixel.
 */
#include "care_pictures.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>

namespace {

constexpr double kPi = 3.14159265358979323846;

bool inCircle(double x, double y, double cx, double cy, double r) {
    return (x - cx) * (x - cx) + (y - cy) * (y - cy) <= r * r;
}

// Both bounds count as inside, and comparing squares saves the root.
bool inRing(double x, double y, double cx, double cy, double inner, double outer) {
    const double d2 = (x - cx) * (x - cx) + (y - cy) * (y - cy);
    return d2 >= inner * inner && d2 <= outer * outer;
}

bool inRect(double x, double y, double left, double top, double right, double bottom) {
    return x >= left && x <= right && y >= top && y <= bottom;
}

// Within `half` of the segment from (ax, ay) to (bx, by): a line with round ends.
bool onLine(double x, double y, double ax, double ay, double bx, double by, double half) {
    // The two ends must differ, since the squared length is the divisor on the next line.
    const double dx = bx - ax, dy = by - ay;
    // t is the foot of the perpendicular as a fraction of the segment; clamping it to the ends is
    // what rounds them. For (0.5, 0.48) to (0.5, 0.26) and the point (0.5, 0.20), t = 0.0616 /
    // 0.0484 = 1.27 becomes 1, so the distance is taken from the end and is 0.06.
    const double t = std::clamp(((x - ax) * dx + (y - ay) * dy) / (dx * dx + dy * dy), 0.0, 1.0);
    const double px = ax + t * dx - x, py = ay + t * dy - y;
    return px * px + py * py <= half * half;
}

// Each side value tells on which side of an edge the point lies. Only mixed signs mean outside, so
// the corners may be given in either turning direction, and a point on an edge counts as inside.
bool inTriangle(double x, double y, double ax, double ay, double bx, double by, double cx, double cy) {
    auto side = [&](double px, double py, double qx, double qy) { return (qx - px) * (y - py) - (qy - py) * (x - px); };
    const double d1 = side(ax, ay, bx, by), d2 = side(bx, by, cx, cy), d3 = side(cx, cy, ax, ay);
    return !((d1 < 0 || d2 < 0 || d3 < 0) && (d1 > 0 || d2 > 0 || d3 > 0));
}

// A drop with its point up: a disc and the triangle above it.
bool inDrop(double x, double y, double cx, double cy, double r) {
    // The triangle's base corners lie 0.994 r from the centre (0.93 and 0.35 squared add up to
    // 0.987), just within the disc, so the two shapes join without a gap. With r = 0.3 and cy =
    // 0.64 the tip is at y = 0.01.
    return inCircle(x, y, cx, cy, r) ||
           inTriangle(x, y, cx, cy - 2.1 * r, cx - 0.93 * r, cy - 0.35 * r, cx + 0.93 * r, cy - 0.35 * r);
}

// Returns true so that a picture can store its colour and report a hit in a single return
// statement.
bool set(PictureColour& colour, double red, double green, double blue) {
    colour = PictureColour{red, green, blue};
    return true;
}

// Light from the upper left: lighter towards it.
double shade(double x, double y) {
    // At the top left corner the factor is 1.15, where x + y = 1 it is 0.8, and at the bottom
    // right 0.45 is raised to 0.6.
    return std::clamp(1.15 - 0.35 * (x + y), 0.6, 1.2);
}

bool dry(double x, double y, PictureColour& c) {
    // Cracked earth: a slab of pale clay with dark cracks, and a thin wilted sprout.
    const bool crack = onLine(x, y, 0.22, 0.52, 0.38, 0.68, 0.035) || onLine(x, y, 0.38, 0.68, 0.33, 0.92, 0.035) ||
                       onLine(x, y, 0.38, 0.68, 0.62, 0.62, 0.035) || onLine(x, y, 0.62, 0.62, 0.70, 0.92, 0.035) ||
                       onLine(x, y, 0.62, 0.62, 0.82, 0.50, 0.035);
    // The cracks are painted only inside the slab, which trims their round ends: the one ending at
    // (0.82, 0.50) would otherwise reach y = 0.465, above the slab's top.
    if (inRect(x, y, 0.04, 0.48, 0.96, 0.94)) {
        if (crack) return set(c, 90, 55, 25);
        const double s = shade(x, y);
        return set(c, 214 * s, 168 * s, 108 * s);
    }
    // The sprout droops over.
    if (onLine(x, y, 0.5, 0.48, 0.5, 0.26, 0.035) || onLine(x, y, 0.5, 0.26, 0.66, 0.20, 0.035) ||
        onLine(x, y, 0.66, 0.20, 0.74, 0.32, 0.035))
        return set(c, 150, 130, 60);
    return false;
}

bool wet(double x, double y, PictureColour& c) {
    if (inDrop(x, y, 0.5, 0.64, 0.3)) {
        // The highlight lies wholly within the drop, so it has to be tested before the body
        // colour.
        if (inCircle(x, y, 0.40, 0.62, 0.07)) return set(c, 220, 235, 255);
        const double s = shade(x, y);
        return set(c, 30 * s, 110 * s, 230 * s);
    }
    // The rim starts at the disc's own radius and follows only the round part. Where the pointed
    // top crosses the ring, the drop has already claimed the point.
    if (inRing(x, y, 0.5, 0.64, 0.3, 0.36)) return set(c, 10, 40, 120);
    return false;
}

bool wateringCan(double x, double y, PictureColour& c) {
    // Drops falling from the rose at the spout's end.
    if (inDrop(x, y, 0.9, 0.56, 0.045) || inDrop(x, y, 0.8, 0.68, 0.045) || inDrop(x, y, 0.92, 0.78, 0.045))
        return set(c, 30, 110, 230);
    const bool body = inRect(x, y, 0.12, 0.42, 0.62, 0.9);
    const bool spout = onLine(x, y, 0.58, 0.72, 0.86, 0.38, 0.05);
    const bool rose = inRect(x, y, 0.82, 0.30, 0.94, 0.42);
    // Keeping only the ring's upper half makes an arch; it ends at 0.44, slightly below the body's
    // top at 0.42, so the two connect.
    const bool handle = inRing(x, y, 0.37, 0.44, 0.18, 0.25) && y < 0.44;
    if (body || spout || rose || handle) {
        const double s = body ? shade(x, y) : 0.85;
        return set(c, 40 * s, 150 * s, 80 * s);
    }
    // This rectangle is 0.02 larger than the body on each side. As the body was tested first, only
    // a dark outline of it remains visible.
    if (inRect(x, y, 0.10, 0.40, 0.64, 0.92)) return set(c, 20, 80, 40);
    return false;
}

// A sack standing on the ground; `full` bulges and shows its fertilizer.
bool sack(double x, double y, double left, double right, double top, bool full, PictureColour& c) {
    const double bottom = 0.94, middle = (left + right) / 2;
    const double bulge = full ? 0.08 : 0.0;
    // Half the width at this height, swelling as a half sine wave. A full sack from 0.28 to 0.72
    // measures 0.22 at top and bottom and 0.30 halfway down. The clamp gives rows above and below
    // the sack the plain half width, which the outline test further down relies on.
    const double width = (right - left) / 2 + bulge * std::sin(std::clamp((y - top) / (bottom - top), 0.0, 1.0) * kPi);
    const bool inside = y >= top && y <= bottom && std::fabs(x - middle) <= width;
    const bool tie = inRect(x, y, middle - 0.08, top - 0.08, middle + 0.08, top + 0.02);
    if (full && inCircle(x, y, middle, top + 0.35 * (bottom - top), 0.11)) {
        // A leaf on the label: plant food.
        if (onLine(x, y, middle - 0.06, top + 0.43 * (bottom - top), middle + 0.06, top + 0.27 * (bottom - top), 0.04))
            return set(c, 40, 160, 50);
        return set(c, 240, 230, 200);
    }
    if (inside || tie) {
        const double s = shade(x, y);
        if (full) return set(c, 150 * s, 85 * s, 50 * s);
        return set(c, 225 * s, 220 * s, 205 * s);
    }
    // The empty sack's outline keeps it apart from a grey background.
    if (!full && y >= top - 0.1 && y <= bottom + 0.05 &&
        (std::fabs(x - middle) <= width + 0.06 || inRect(x, y, middle - 0.13, top - 0.12, middle + 0.13, top + 0.04)))
        return set(c, 110, 105, 95);
    return false;
}

// The fold is tested before the sack, which covers the same points and would hide it.
bool barren(double x, double y, PictureColour& c) {
    // An empty sack, slack and pale, with a fold across.
    if (onLine(x, y, 0.28, 0.52, 0.72, 0.60, 0.025) && inRect(x, y, 0.26, 0.3, 0.74, 0.94))
        return set(c, 140, 135, 125);
    if (sack(x, y, 0.24, 0.76, 0.36, false, c)) return true;
    return false;
}

bool pureFertilizer(double x, double y, PictureColour& c) {
    // A full sack with granules heaped in front of it.
    const double granules[][2] = {{0.18, 0.88}, {0.3, 0.9}, {0.24, 0.8}, {0.78, 0.9}, {0.88, 0.86}, {0.83, 0.78}};
    // Testing the granules first puts them in front where they overlap the sack.
    for (const auto& g : granules)
        if (inCircle(x, y, g[0], g[1], 0.06)) return set(c, 95, 50, 25);
    return sack(x, y, 0.28, 0.72, 0.2, true, c);
}

bool fertilizer(double x, double y, PictureColour& c) {
    // A sack with granules falling beside it: add fertilizer.
    const double granules[][2] = {{0.82, 0.30}, {0.74, 0.48}, {0.86, 0.58}, {0.78, 0.76}, {0.88, 0.88}};
    for (const auto& g : granules)
        if (inCircle(x, y, g[0], g[1], 0.055)) return set(c, 95, 50, 25);
    return sack(x, y, 0.12, 0.56, 0.24, true, c);
}

bool darkness(double x, double y, PictureColour& c) {
    // A crescent moon and a star in a night sky.
    if (!inCircle(x, y, 0.5, 0.5, 0.47)) return false;
    // The crescent is one disc with a second, shifted to the upper right, cut out of it, which
    // leaves the lit edge at the lower left.
    if (inCircle(x, y, 0.46, 0.52, 0.3) && !inCircle(x, y, 0.6, 0.42, 0.26)) return set(c, 250, 240, 170);
    if (onLine(x, y, 0.74, 0.66, 0.74, 0.82, 0.018) || onLine(x, y, 0.66, 0.74, 0.82, 0.74, 0.018))
        return set(c, 230, 230, 255);
    return set(c, 20, 25, 70);
}

bool sunlight(double x, double y, PictureColour& c) {
    if (inCircle(x, y, 0.5, 0.5, 0.24)) {
        const double s = shade(x, y);
        return set(c, std::min(255.0, 255 * s), std::min(255.0, 215 * s), 30);
    }
    // Rays stand 45 degrees apart. Their round inner ends begin at 0.32 - 0.05 = 0.27 from the
    // centre, leaving a gap of 0.03 around the disc.
    for (int ray = 0; ray < 8; ++ray) {
        const double angle = ray * kPi / 4;
        if (onLine(x, y, 0.5 + 0.32 * std::cos(angle), 0.5 + 0.32 * std::sin(angle), 0.5 + 0.46 * std::cos(angle),
                   0.5 + 0.46 * std::sin(angle), 0.05))
            return set(c, 250, 140, 20);
    }
    return false;
}

// A thermometer filled to `level` (0 bottom .. 1 top) in the liquid's colour.
bool thermometer(double x, double y, double level, PictureColour liquid, PictureColour& c) {
    const double cx = 0.42, top = 0.1, bulbY = 0.76;
    const bool bulb = inCircle(x, y, cx, bulbY, 0.17);
    const bool tube = onLine(x, y, cx, top, cx, bulbY, 0.1);
    const bool bulbCore = inCircle(x, y, cx, bulbY, 0.11);
    // y grows downwards, so a higher level gives a smaller y: 0.92 puts the column's end at about
    // 0.153, and 0.15 puts it at 0.661, barely above the bulb's core.
    const double fillTop = bulbY - level * (bulbY - top);
    const bool column = onLine(x, y, cx, fillTop, cx, bulbY, 0.045);
    // Marks on the scale.
    for (int mark = 0; mark < 4; ++mark) {
        const double my = 0.2 + mark * 0.12;
        if (onLine(x, y, cx + 0.16, my, cx + 0.3, my, 0.025)) return set(c, 60, 60, 60);
    }
    // From here the layers go from the inside out: liquid, pale glass, dark casing. Each is wider
    // than the one before, so only its margin shows; another order would hide the liquid.
    if (bulbCore || column) return set(c, liquid.red, liquid.green, liquid.blue);
    if (inCircle(x, y, cx, bulbY, 0.14) || onLine(x, y, cx, top, cx, bulbY, 0.07)) return set(c, 245, 245, 250);
    if (bulb || tube) return set(c, 70, 70, 80);
    return false;
}

bool cold(double x, double y, PictureColour& c) {
    // A snowflake beside a nearly empty blue thermometer.
    for (int arm = 0; arm < 3; ++arm) {
        // Three strokes through one centre, 60 degrees apart, make six arms; the added quarter
        // turn sets the first upright.
        const double angle = arm * kPi / 3 + kPi / 2;
        const double dx = 0.14 * std::cos(angle), dy = 0.14 * std::sin(angle);
        if (onLine(x, y, 0.8 - dx, 0.22 - dy, 0.8 + dx, 0.22 + dy, 0.025)) return set(c, 60, 140, 230);
    }
    return thermometer(x, y, 0.15, PictureColour{30, 90, 230}, c);
}

bool hot(double x, double y, PictureColour& c) {
    return thermometer(x, y, 0.92, PictureColour{220, 30, 20}, c);
}

bool notePad(double x, double y, PictureColour& c) {
    // A page with ruled lines under a spiral binding.
    for (int ring = 0; ring < 4; ++ring)
        if (inRing(x, y, 0.25 + ring * 0.17, 0.14, 0.04, 0.08)) return set(c, 60, 60, 60);
    // The rings come before the page because they straddle its top edge at y = 0.14.
    if (inRect(x, y, 0.12, 0.14, 0.88, 0.95)) {
        for (int line = 0; line < 4; ++line) {
            const double ly = 0.36 + line * 0.15;
            // A ruled line is 0.06 thick, close to one pixel (0.0625) in a 16 pixel image.
            if (std::fabs(y - ly) <= 0.03 && x >= 0.22 && x <= 0.78) return set(c, 40, 80, 200);
        }
        // The border runs along the left, right and bottom only; the binding occupies the top.
        if (x < 0.16 || x > 0.84 || y > 0.91) return set(c, 90, 90, 90);
        return set(c, 255, 255, 240);
    }
    return false;
}

bool questionMark(double x, double y, PictureColour& c) {
    if (!inCircle(x, y, 0.5, 0.5, 0.48)) return false;
    // The ring without its lower left quarter forms the hook, and the slanted stroke of the stem
    // leads from its lower right to the upright part.
    const bool hook = inRing(x, y, 0.5, 0.36, 0.1, 0.2) && !(x < 0.5 && y > 0.36);
    const bool stem = onLine(x, y, 0.5, 0.56, 0.5, 0.64, 0.07) || onLine(x, y, 0.62, 0.5, 0.5, 0.56, 0.07);
    const bool dot = inCircle(x, y, 0.5, 0.8, 0.075);
    if (hook || stem || dot) return set(c, 255, 255, 255);
    return set(c, 30, 90, 200);
}

using PictureFunction = bool (*)(double, double, PictureColour&);

// The table is built once, on the first call. A new picture needs only its function and an entry
// here, since both lookups below use this table.
const std::map<std::string, PictureFunction>& pictures() {
    static const std::map<std::string, PictureFunction> table{
        {"dry", dry},
        {"wet", wet},
        {"watering_can", wateringCan},
        {"barren", barren},
        {"pure_fertilizer", pureFertilizer},
        {"fertilizer", fertilizer},
        {"darkness", darkness},
        {"sunlight", sunlight},
        {"cold", cold},
        {"hot", hot},
        {"note_pad", notePad},
        {"question_mark", questionMark},
    };
    return table;
}

}  // namespace

// False covers both an unknown name and a transparent point, and in either case colour keeps its
// earlier value.
bool carePictureColour(const std::string& name, double x, double y, PictureColour& colour) {
    const auto found = pictures().find(name);
    return found != pictures().end() && found->second(x, y, colour);
}

// Lets a caller reject a misspelt name beforehand, which would otherwise just give an empty
// picture.
bool isCarePicture(const std::string& name) {
    return pictures().count(name) != 0;
}
