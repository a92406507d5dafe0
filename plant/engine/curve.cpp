#include "plant/engine/curve.h"

#include <cmath>
#include <cstring>

#include "plant/engine/plant_file.h"

namespace {

// Points of a curve whose reference lies inside the header; 0 otherwise.
// Loading validates every reference, so the check only guards against a
// reference the program itself would have broken.
std::uint32_t curvePoints(const Plant& plant, std::int64_t offset, Curve& curve) {
    if (offset < 0 || offset + static_cast<std::int64_t>(sizeof(Curve)) > plant.headerSize()) return 0;
    std::memcpy(&curve, plant.bytes() + offset, sizeof(Curve));
    double count = std::trunc(curve.pointCount);
    double room = static_cast<double>(plant.headerSize() - offset - sizeof(Curve)) / sizeof(CurvePoint);
    if (!(count >= 1.0) || count > room) return 0;
    return static_cast<std::uint32_t>(count);
}

CurvePoint pointAt(const Plant& plant, std::int64_t offset, std::uint32_t index) {
    CurvePoint point;
    std::memcpy(&point, plant.bytes() + offset + sizeof(Curve) + static_cast<std::size_t>(index) * sizeof(CurvePoint),
                sizeof(point));
    return point;
}

double evaluate(const Plant& plant, std::int64_t offset, double xDivisor, double yMultiplier, double x) {
    Curve curve;
    std::uint32_t n = curvePoints(plant, offset, curve);
    if (n == 0) return 0.0;
    double c = x / xDivisor;
    double start = curve.repeatStart, end = curve.repeatEnd;
    if (curve.repeatCount != 0.0 && c > start) {
        // Kept in doubles: an empty stretch gives infinities, never an
        // out-of-range integer conversion.
        double k = std::trunc((c - start) / (end - start));
        if (k > curve.repeatCount) k = curve.repeatCount;
        c -= k * (end - start);
    }
    std::uint32_t i = 0;
    while (i < n && !(c <= pointAt(plant, offset, i).x)) ++i;
    std::uint32_t first = i == 0 ? 0 : (i == n ? n - 1 : i - 1);
    std::uint32_t second = i == 0 ? 0 : (i == n ? n - 1 : i);
    CurvePoint p0 = pointAt(plant, offset, first), p1 = pointAt(plant, offset, second);
    if (first == second) return p0.y * yMultiplier;  // flat: no slope times an infinite distance
    double slope = p0.x == p1.x ? 0.0 : (p1.y - p0.y) / (p1.x - p0.x);
    return (p0.y + slope * (c - p0.x)) * yMultiplier;
}

}  // namespace

double evalCurve(const Plant& plant, const CurveRef& ref, double x) {
    return evaluate(plant, ref.offset, ref.xDivisor, ref.yMultiplier, x);
}

double evalCurve(const Plant& plant, const CompactCurveRef& ref, double x) {
    return evaluate(plant, ref.offset, static_cast<double>(ref.xDivisor), static_cast<double>(ref.yMultiplier), x);
}
