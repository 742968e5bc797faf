// Placeholder rotation matrices.
#include "platform/kit.h"

KitMatrix math_rotation_x_matrix(float) { return KitMatrix{}; }
KitMatrix math_rotation_y_matrix(float) { return KitMatrix{}; }
KitMatrix math_rotation_z_matrix(float) { return KitMatrix{}; }
