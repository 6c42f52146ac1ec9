// Small value types shared by every geometric piece of the engine: 2-, 3- and
// 4-component float vectors, a 4x4 column-major matrix in the layout OpenGL
// loads, and planes held as 4-component vectors (normal, d).
//
// World coordinates have y up; the camera looks along -z in its own frame.
// Nothing here allocates.
#pragma once

#include <cmath>
#include <numbers>

constexpr float kEpsilon = 0.03125f;  // 1/32: tolerance of normalisation and approximate equality
constexpr float kPi = std::numbers::pi_v<float>;

inline float Clamp(float v, float low, float high) {
    if (v < low) return low;
    if (v <= high) return v;
    return high;
}

struct Vec2 {
    float x = 0, y = 0;

    constexpr Vec2() = default;
    constexpr Vec2(float x_, float y_) : x(x_), y(y_) {}
    void Set(float x_, float y_) {
        x = x_;
        y = y_;
    }
    Vec2& operator+=(const Vec2& b) {
        x += b.x;
        y += b.y;
        return *this;
    }
    float* Data() { return &x; }
    const float* Data() const { return &x; }
};
inline Vec2 operator*(const Vec2& v, float s) { return {v.x * s, v.y * s}; }
inline Vec2 operator*(float s, const Vec2& v) { return {v.x * s, v.y * s}; }
inline Vec2 Clamp(const Vec2& v, const Vec2& low, const Vec2& high) {
    return {Clamp(v.x, low.x, high.x), Clamp(v.y, low.y, high.y)};
}

struct Vec3 {
    float x = 0, y = 0, z = 0;

    constexpr Vec3() = default;
    constexpr Vec3(float x_, float y_, float z_) : x(x_), y(y_), z(z_) {}
    void Set(float x_, float y_, float z_) {
        x = x_;
        y = y_;
        z = z_;
    }
    Vec3& operator+=(const Vec3& b) {
        x += b.x;
        y += b.y;
        z += b.z;
        return *this;
    }
    Vec3& operator-=(const Vec3& b) {
        x -= b.x;
        y -= b.y;
        z -= b.z;
        return *this;
    }
    float& operator[](int i) { return i == 0 ? x : (i == 1 ? y : z); }
    float operator[](int i) const { return i == 0 ? x : (i == 1 ? y : z); }
    float Length() const { return std::sqrt(x * x + y * y + z * z); }
    Vec3 Normalized() const {
        float len = Length();
        if (len >= kEpsilon) {
            float inv = 1.0f / len;
            return {x * inv, y * inv, z * inv};
        }
        return *this;
    }
    float* Data() { return &x; }
    const float* Data() const { return &x; }
};
inline Vec3 operator+(const Vec3& a, const Vec3& b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
inline Vec3 operator-(const Vec3& a, const Vec3& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
inline Vec3 operator-(const Vec3& a) { return {-a.x, -a.y, -a.z}; }
inline Vec3 operator*(const Vec3& v, float s) { return {v.x * s, v.y * s, v.z * s}; }
inline Vec3 operator*(float s, const Vec3& v) { return {v.x * s, v.y * s, v.z * s}; }
inline float Dot(const Vec3& a, const Vec3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
inline Vec3 Cross(const Vec3& a, const Vec3& b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
inline bool ApproxEqual(const Vec3& a, const Vec3& b) {
    return std::fabs(a.x - b.x) < kEpsilon && std::fabs(a.y - b.y) < kEpsilon && std::fabs(a.z - b.z) < kEpsilon;
}
// The vector from a to b with its component along the unit normal n removed:
// with d = a - b, -d + n * dot(n, d). Used to slide along a surface.
inline Vec3 ProjectOnPlane(const Vec3& a, const Vec3& b, const Vec3& n) {
    Vec3 d = a - b;
    return -d + n * Dot(n, d);
}

struct Vec4 {
    float x = 0, y = 0, z = 0, w = 0;

    constexpr Vec4() = default;
    constexpr Vec4(float x_, float y_, float z_, float w_) : x(x_), y(y_), z(z_), w(w_) {}
    void Set(float x_, float y_, float z_, float w_) {
        x = x_;
        y = y_;
        z = z_;
        w = w_;
    }
    Vec3 Xyz() const { return {x, y, z}; }
    float& operator[](int i) { return i == 0 ? x : (i == 1 ? y : (i == 2 ? z : w)); }
    float operator[](int i) const { return i == 0 ? x : (i == 1 ? y : (i == 2 ? z : w)); }
    // Plane value at p: x*p.x + y*p.y + z*p.z + w.
    float PlaneValue(const Vec3& p) const { return x * p.x + y * p.y + z * p.z + w; }
    void NormalizePlane() {
        float len = std::sqrt(x * x + y * y + z * z);
        if (len >= kEpsilon) {
            float inv = 1.0f / len;
            x *= inv;
            y *= inv;
            z *= inv;
            w *= inv;
        }
    }
    float* Data() { return &x; }
    const float* Data() const { return &x; }
};
inline Vec4 operator+(const Vec4& a, const Vec4& b) { return {a.x + b.x, a.y + b.y, a.z + b.z, a.w + b.w}; }
inline Vec4 operator-(const Vec4& a, const Vec4& b) { return {a.x - b.x, a.y - b.y, a.z - b.z, a.w - b.w}; }
inline Vec4 Clamp(const Vec4& v, const Vec4& low, const Vec4& high) {
    return {Clamp(v.x, low.x, high.x), Clamp(v.y, low.y, high.y), Clamp(v.z, low.z, high.z), Clamp(v.w, low.w, high.w)};
}

// A plane: normal (x, y, z) and d; the value of p is normal . p + d.
using Plane = Vec4;

struct Mat4 {
    float m[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

    static Mat4 Identity() { return Mat4{}; }
    void SetIdentity() { *this = Mat4{}; }
    // Element (row r, column c) is float c * 4 + r.
    float& At(int r, int c) { return m[c * 4 + r]; }
    float At(int r, int c) const { return m[c * 4 + r]; }
    void SetRow(int r, const Vec4& v) {
        At(r, 0) = v.x;
        At(r, 1) = v.y;
        At(r, 2) = v.z;
        At(r, 3) = v.w;
    }
    void SetRow(int r, const Vec3& v, float w) { SetRow(r, Vec4(v.x, v.y, v.z, w)); }
    Vec4 Column(int c) const { return {m[c * 4], m[c * 4 + 1], m[c * 4 + 2], m[c * 4 + 3]}; }
    Mat4 Transposed() const {
        Mat4 t;
        for (int r = 0; r < 4; ++r)
            for (int c = 0; c < 4; ++c) t.At(r, c) = At(c, r);
        return t;
    }
    Mat4& operator*=(const Mat4& b);
    static Mat4 RotationZ(float t) {
        Mat4 r;
        r.At(0, 0) = std::cos(t);
        r.At(1, 0) = std::sin(t);
        r.At(0, 1) = -std::sin(t);
        r.At(1, 1) = std::cos(t);
        return r;
    }
    static Mat4 Scale(float sx, float sy, float sz) {
        Mat4 s;
        s.At(0, 0) = sx;
        s.At(1, 1) = sy;
        s.At(2, 2) = sz;
        return s;
    }
    static Mat4 Translation(float tx, float ty, float tz) {
        Mat4 t;
        t.At(0, 3) = tx;
        t.At(1, 3) = ty;
        t.At(2, 3) = tz;
        return t;
    }
    // The perspective projection of a vertical field of view (degrees), as
    // OpenGL's utility library makes it: computed in double, each element
    // then rounded to float once, as the driver stores it.
    static Mat4 Perspective(double fovY, double aspect, double zNear, double zFar) {
        const double radians = fovY / 2 * 3.14159265358979323846 / 180;
        const double deltaZ = zFar - zNear;
        const double sine = std::sin(radians);
        Mat4 p;
        if (deltaZ == 0 || sine == 0 || aspect == 0) return p;
        const double cotangent = std::cos(radians) / sine;
        p.At(0, 0) = static_cast<float>(cotangent / aspect);
        p.At(1, 1) = static_cast<float>(cotangent);
        p.At(2, 2) = static_cast<float>(-(zFar + zNear) / deltaZ);
        p.At(3, 2) = -1;
        p.At(2, 3) = static_cast<float>(-2 * zNear * zFar / deltaZ);
        p.At(3, 3) = 0;
        return p;
    }
    float* Data() { return m; }
    const float* Data() const { return m; }
};

inline Mat4 operator*(const Mat4& a, const Mat4& b) {
    Mat4 r;
    for (int row = 0; row < 4; ++row)
        for (int col = 0; col < 4; ++col) {
            float s = 0;
            for (int k = 0; k < 4; ++k) s += a.At(row, k) * b.At(k, col);
            r.At(row, col) = s;
        }
    return r;
}
inline Mat4& Mat4::operator*=(const Mat4& b) { return *this = *this * b; }

// Data() hands the floats to OpenGL as one array: no padding anywhere.
static_assert(sizeof(Vec2) == 2 * sizeof(float) && sizeof(Vec3) == 3 * sizeof(float));
static_assert(sizeof(Vec4) == 4 * sizeof(float) && sizeof(Mat4) == 16 * sizeof(float));
