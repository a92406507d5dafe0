#pragma once
// Curves of the species data: a table of points (x ascending) that a
// reference finds by its byte offset from the plant file's first byte. A
// reference reads its curve at x / xDivisor and multiplies the value by
// yMultiplier; the compact form, which the drawing uses, holds whole numbers.

#include <cstddef>
#include <cstdint>

class Plant;

struct CurveRef {
    std::int32_t offset;
    std::uint8_t reserved[4];
    double xDivisor;
    double yMultiplier;
};
static_assert(sizeof(CurveRef) == 24);
static_assert(offsetof(CurveRef, offset) == 0);
static_assert(offsetof(CurveRef, xDivisor) == 8);
static_assert(offsetof(CurveRef, yMultiplier) == 16);

struct CompactCurveRef {
    std::uint32_t offset;
    std::uint32_t xDivisor;
    std::uint32_t yMultiplier;
};
static_assert(sizeof(CompactCurveRef) == 12);
static_assert(offsetof(CompactCurveRef, offset) == 0);
static_assert(offsetof(CompactCurveRef, xDivisor) == 4);
static_assert(offsetof(CompactCurveRef, yMultiplier) == 8);

// The fixed part of a curve; pointCount points (x, y) follow.
struct Curve {
    double pointCount;
    double repeatCount;
    double repeatStart;
    double repeatEnd;
};
static_assert(sizeof(Curve) == 32);
static_assert(offsetof(Curve, pointCount) == 0);
static_assert(offsetof(Curve, repeatCount) == 8);
static_assert(offsetof(Curve, repeatStart) == 16);
static_assert(offsetof(Curve, repeatEnd) == 24);

struct CurvePoint {
    double x;
    double y;
};
static_assert(sizeof(CurvePoint) == 16);

// Linear between points, flat beyond both ends; a curve with a repeat count
// folds x back into its repeated stretch first. A reference outside the
// plant's header reads 0 (loading refuses such a plant).
double evalCurve(const Plant& plant, const CurveRef& ref, double x);
double evalCurve(const Plant& plant, const CompactCurveRef& ref, double x);
