#pragma once
// Three-component vectors of the plant skeleton. The layout (three doubles)
// is stored in plant files as part of the node records.

#include <cmath>

struct Vec3 {
    double x;
    double y;
    double z;
};
static_assert(sizeof(Vec3) == 24);

inline Vec3 vecSet(double x, double y, double z) {
    return Vec3{x, y, z};
}
inline Vec3 operator+(const Vec3& a, const Vec3& b) {
    return {a.x + b.x, a.y + b.y, a.z + b.z};
}
inline Vec3 operator-(const Vec3& a, const Vec3& b) {
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}
inline Vec3 operator*(double s, const Vec3& a) {
    return {s * a.x, s * a.y, s * a.z};
}
inline Vec3 operator-(const Vec3& a) {
    return {-a.x, -a.y, -a.z};
}
inline Vec3 vecScaleEach(const Vec3& a, double sx, double sy, double sz) {
    return {sx * a.x, sy * a.y, sz * a.z};
}
inline Vec3 vecCross(const Vec3& a, const Vec3& b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
inline double vecDot(const Vec3& a, const Vec3& b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}
inline double vecLength(const Vec3& a) {
    return std::sqrt(vecDot(a, a));
}

// Divides by the length and returns the former length. A zero vector is left
// as it is: dividing would spread NaN through every frame computed from it.
inline double vecNormalize(Vec3& a) {
    double length = vecLength(a);
    if (length > 0.0) a = (1.0 / length) * a;
    return length;
}

// v expressed in the frame (axis0, axis1, axis2).
inline Vec3 vecCombine(const Vec3& v, const Vec3& axis0, const Vec3& axis1, const Vec3& axis2) {
    return v.x * axis0 + v.y * axis1 + v.z * axis2;
}

inline Vec3 vecFromSpherical(double r, double theta, double phi) {
    return {r * std::cos(phi) * std::sin(theta), r * std::sin(phi) * std::sin(theta), r * std::cos(theta)};
}

// Component of b along a: (a . b) / |a|.
inline double vecProject(const Vec3& a, const Vec3& b) {
    double length = vecLength(a);
    return length > 0.0 ? vecDot(a, b) / length : 0.0;
}
