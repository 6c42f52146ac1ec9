// Bezier evaluators over control values stored with a byte stride, so that
// one field of an interleaved record (a vertex's position, its texture
// coordinates) can be evaluated in place. BezierCurve weighs n values with
// the Bernstein polynomials of degree n - 1; BezierSurface weighs the curves
// through m rows the same way. At t = 0 and t = 1 the weights are exactly
// 1 and 0, so the end values are reproduced exactly.
#pragma once

#include <cmath>
#include <cstdint>

#include "core/math.h"

namespace bezier {

// a! / (k! (a - k)!) from integer factorials; degrees here stay far below 20.
inline float Binomial(int a, int k) {
    auto factorial = [](int n) {
        uint64_t f = 1;
        for (int i = 2; i <= n; ++i) f *= static_cast<uint64_t>(i);
        return f;
    };
    return static_cast<float>(factorial(a) / (factorial(k) * factorial(a - k)));
}

// x to a whole power by multiplication (0^0 = 1). Tessellation weighs every
// control value of every generated vertex; a library power function there
// costs more than all the rest of the evaluation.
inline float WholePower(float x, int n) {
    float r = 1.0f;
    for (int i = 0; i < n; ++i) r *= x;
    return r;
}

// B(n - 1, k) (1 - t)^(n - 1 - k) t^k.
inline float Weight(int n, int k, float t) {
    return Binomial(n - 1, k) * WholePower(1.0f - t, n - 1 - k) * WholePower(t, k);
}

}  // namespace bezier

template <typename V>
class BezierCurve {
public:
    // n values of type V, the first at points, each stride bytes after the
    // previous one (0: packed, sizeof(V)).
    BezierCurve(const void* points, int n, int stride = 0)
        : points_(static_cast<const unsigned char*>(points)), n_(n), stride_(stride ? stride : sizeof(V)) {}
    virtual ~BezierCurve() = default;

    virtual V Evaluate(float t) const {
        V sum{};
        for (int k = 0; k < n_; ++k) sum += Value(k) * bezier::Weight(n_, k, t);
        return sum;
    }

protected:
    const V& Value(int k) const { return *reinterpret_cast<const V*>(points_ + static_cast<size_t>(k) * stride_); }

private:
    const unsigned char* points_;
    int n_;
    int stride_;
};

template <typename V>
class BezierSurface {
public:
    // m rows of n values, row after row, with the curve's stride rule.
    BezierSurface(const void* points, int rows, int columns, int stride = 0)
        : points_(static_cast<const unsigned char*>(points)),
          rows_(rows),
          columns_(columns),
          stride_(stride ? stride : sizeof(V)) {}
    virtual ~BezierSurface() = default;

    // u runs along a row (column index), v across the rows (row index).
    virtual V Evaluate(float u, float v) const {
        V sum{};
        for (int i = 0; i < rows_; ++i) {
            const BezierCurve<V> row(points_ + static_cast<size_t>(i) * columns_ * stride_, columns_, stride_);
            sum += row.Evaluate(u) * bezier::Weight(rows_, i, v);
        }
        return sum;
    }

private:
    const unsigned char* points_;
    int rows_;
    int columns_;
    int stride_;
};
