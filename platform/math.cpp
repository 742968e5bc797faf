// The kit's rotation matrices: 4 x 4 single-precision matrices for row vectors
// (x, y, z, 1) multiplied on the left, turning by the angle in radians about one axis.
#include <cmath>

#include "platform/kit.h"

namespace {

struct SinCos {
    float s;
    float c;
};

// Sine and cosine are taken in double precision and rounded once to single, so the
// petals turn the same on every machine.
SinCos sin_cos(float angle) {
    const double a = static_cast<double>(angle);
    return SinCos{static_cast<float>(std::sin(a)), static_cast<float>(std::cos(a))};
}

KitMatrix identity() {
    KitMatrix m{};
    for (int i = 0; i < 4; ++i) m.m[i][i] = 1.0f;
    return m;
}

}  // namespace

// x' = x, y' = y cos a - z sin a, z' = y sin a + z cos a
KitMatrix math_rotation_x_matrix(float angle) {
    const SinCos t = sin_cos(angle);
    KitMatrix m = identity();
    m.m[1][1] = t.c;
    m.m[1][2] = t.s;
    m.m[2][1] = -t.s;
    m.m[2][2] = t.c;
    return m;
}

// x' = x cos a + z sin a, y' = y, z' = -x sin a + z cos a
KitMatrix math_rotation_y_matrix(float angle) {
    const SinCos t = sin_cos(angle);
    KitMatrix m = identity();
    m.m[0][0] = t.c;
    m.m[0][2] = -t.s;
    m.m[2][0] = t.s;
    m.m[2][2] = t.c;
    return m;
}

// x' = x cos a - y sin a, y' = x sin a + y cos a, z' = z
KitMatrix math_rotation_z_matrix(float angle) {
    const SinCos t = sin_cos(angle);
    KitMatrix m = identity();
    m.m[0][0] = t.c;
    m.m[0][1] = t.s;
    m.m[1][0] = -t.s;
    m.m[1][1] = t.c;
    return m;
}
