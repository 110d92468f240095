/*
 * Angle wrapping, quaternion rotations and 4x4 matrices. Matrices are stored as m[column][row] and
 * multiply column vectors, so in a * b the right-hand transform applies first. Angles go in and
 * come out in degrees, while the trigonometry inside works in radians. EulerAngles takes apart the
 * same Y, X, Z product that Euler builds, so a change to one order needs the same change in the
 * other.
 */
#include "platform/math/math.h"

#include <algorithm>

namespace platform {

float WrapDegrees(float degrees) {
  // fmod keeps the sign of its input: -390 gives -30, which the next step lifts to 330.
  float d = std::fmod(degrees, 360.0f);
  if (d < 0) d += 360.0f;
  // A tiny negative angle can round up to exactly 360 after the wrap.
  if (d >= 360.0f) d = 0.0f;
  return d + 0.0f;  // turns -0 into +0
}

Quat Quat::AxisAngle(Vec3 axis, float degrees) {
  Vec3 n = axis.Normalized();
  // A quaternion holds half the angle: 90 degrees about Y gives y and w both about 0.707.
  float half = degrees * kDegToRad * 0.5f;
  float s = std::sin(half);
  return {n.x * s, n.y * s, n.z * s, std::cos(half)};
}

Quat Quat::Euler(Vec3 d) {
  Quat qx = AxisAngle({1, 0, 0}, d.x);
  Quat qy = AxisAngle({0, 1, 0}, d.y);
  Quat qz = AxisAngle({0, 0, 1}, d.z);
  return (qy * qx * qz).Normalized();
}

Quat Quat::Normalized() const {
  float l = std::sqrt(x * x + y * y + z * z + w * w);
  if (l <= 0) return Identity();
  return {x / l, y / l, z / l, w / l};
}

Quat Quat::Inverse() const {
  float l2 = x * x + y * y + z * z + w * w;
  if (l2 <= 0) return Identity();
  // Dividing by the squared length makes this right for quaternions that are not unit length: (0,
  // 0, 0, 2) gives w = 0.5.
  return {-x / l2, -y / l2, -z / l2, w / l2};
}

Vec3 Quat::EulerAngles() const {
  Quat q = Normalized();
  // Only the matrix entries the decomposition needs.
  float r12 = 2 * (q.y * q.z - q.w * q.x);
  // Each rRC is the rotation matrix entry at row R, column C. For the Y, X, Z product, r12 is
  // minus the sine of X, r02 / r22 the tangent of Y and r10 / r11 the tangent of Z.
  float r02 = 2 * (q.x * q.z + q.w * q.y);
  float r22 = 1 - 2 * (q.x * q.x + q.y * q.y);
  float r10 = 2 * (q.x * q.y + q.w * q.z);
  float r11 = 1 - 2 * (q.x * q.x + q.z * q.z);
  float r00 = 1 - 2 * (q.y * q.y + q.z * q.z);
  float r20 = 2 * (q.x * q.z - q.w * q.y);

  // Rounding can push the sine slightly past 1, where asin would return NaN.
  float sx = std::clamp(-r12, -1.0f, 1.0f);
  float ex, ey, ez;
  // The limit is reached about 0.26 degrees from vertical, where the atan2 arguments below shrink
  // towards zero.
  if (std::fabs(sx) < 0.99999f) {
    ex = std::asin(sx);
    ey = std::atan2(r02, r22);
    ez = std::atan2(r10, r11);
  } else {
    // Looking straight up or down: Y and Z turn about the same axis; give it all to Y.
    ex = sx > 0 ? kPi / 2 : -kPi / 2;
    ey = std::atan2(-r20, r00);
    ez = 0;
  }
  return {WrapDegrees(ex * kRadToDeg), WrapDegrees(ey * kRadToDeg), WrapDegrees(ez * kRadToDeg)};
}

float Dot(const Quat& a, const Quat& b) { return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w; }

Quat Slerp(Quat a, Quat b, float t) {
  t = Clamp01(t);
  float d = Dot(a, b);
  // A quaternion and its negative are the same rotation; flipping one makes the blend take the
  // shorter way round.
  if (d < 0) {
    b = {-b.x, -b.y, -b.z, -b.w};
    d = -d;
  }
  // For nearly equal rotations sin(theta) approaches zero and the division below would break down,
  // so a normalized straight blend stands in for the arc.
  if (d > 0.9995f) {
    Quat r{a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t, a.w + (b.w - a.w) * t};
    return r.Normalized();
  }
  float theta = std::acos(d);
  float s = std::sin(theta);
  float wa = std::sin((1 - t) * theta) / s;
  float wb = std::sin(t * theta) / s;
  return Quat{a.x * wa + b.x * wb, a.y * wa + b.y * wb, a.z * wa + b.z * wb, a.w * wa + b.w * wb}
      .Normalized();
}

// Scales first, then rotates, then translates: each rotation column is multiplied by its own
// axis's scale, and the last column holds the translation.
Mat4 Mat4::TRS(Vec3 t, Quat r, Vec3 s) {
  Quat q = r.Normalized();
  float xx = q.x * q.x, yy = q.y * q.y, zz = q.z * q.z;
  float xy = q.x * q.y, xz = q.x * q.z, yz = q.y * q.z;
  float wx = q.w * q.x, wy = q.w * q.y, wz = q.w * q.z;
  Mat4 out;
  out.m[0][0] = (1 - 2 * (yy + zz)) * s.x;
  out.m[0][1] = 2 * (xy + wz) * s.x;
  out.m[0][2] = 2 * (xz - wy) * s.x;
  out.m[0][3] = 0;
  out.m[1][0] = 2 * (xy - wz) * s.y;
  out.m[1][1] = (1 - 2 * (xx + zz)) * s.y;
  out.m[1][2] = 2 * (yz + wx) * s.y;
  out.m[1][3] = 0;
  out.m[2][0] = 2 * (xz + wy) * s.z;
  out.m[2][1] = 2 * (yz - wx) * s.z;
  out.m[2][2] = (1 - 2 * (xx + yy)) * s.z;
  out.m[2][3] = 0;
  out.m[3][0] = t.x;
  out.m[3][1] = t.y;
  out.m[3][2] = t.z;
  out.m[3][3] = 1;
  return out;
}

Mat4 Mat4::Translation(Vec3 t) { return TRS(t, Quat::Identity(), Vec3::One()); }

// The aspect is width over height, and must not be zero; near and far must differ.
Mat4 Mat4::Perspective(float fovYDegrees, float aspect, float nearZ, float farZ) {
  float f = 1.0f / std::tan(fovYDegrees * kDegToRad * 0.5f);
  Mat4 out;
  out.m[0][0] = f / aspect;
  out.m[1][1] = f;
  // View space looks down +Z; map [near, far] to [-1, 1].
  out.m[2][2] = (farZ + nearZ) / (farZ - nearZ);
  // Copies view depth into w for the later divide. With near 1 and far 3 the depth terms are 2 and
  // -3: z = 1 gives -1 / 1 = -1, and z = 3 gives 3 / 3 = 1.
  out.m[2][3] = 1;
  out.m[3][2] = -2 * farZ * nearZ / (farZ - nearZ);
  out.m[3][3] = 0;
  return out;
}

// Maps the box onto [-1, 1] on each axis, so opposite bounds must differ. With l = 0 and r = 540,
// x = 270 lands on 0.
Mat4 Mat4::Orthographic(float l, float r, float b, float t, float n, float f) {
  Mat4 out;
  out.m[0][0] = 2 / (r - l);
  out.m[1][1] = 2 / (t - b);
  out.m[2][2] = 2 / (f - n);
  out.m[3][0] = -(r + l) / (r - l);
  out.m[3][1] = -(t + b) / (t - b);
  out.m[3][2] = -(f + n) / (f - n);
  return out;
}

Mat4 Mat4::operator*(const Mat4& o) const {
  Mat4 out;
  for (int c = 0; c < 4; ++c)
    for (int r = 0; r < 4; ++r) {
      float v = 0;
      for (int k = 0; k < 4; ++k) v += m[k][r] * o.m[c][k];
      out.m[c][r] = v;
    }
  return out;
}

// Does not divide by w, so the result is complete only for affine matrices, not for a Perspective
// one.
Vec3 Mat4::TransformPoint(Vec3 p) const {
  return {m[0][0] * p.x + m[1][0] * p.y + m[2][0] * p.z + m[3][0],
          m[0][1] * p.x + m[1][1] * p.y + m[2][1] * p.z + m[3][1],
          m[0][2] * p.x + m[1][2] * p.y + m[2][2] * p.z + m[3][2]};
}

// Leaves out the translation column, as suits directions and offsets.
Vec3 Mat4::TransformVector(Vec3 v) const {
  return {m[0][0] * v.x + m[1][0] * v.y + m[2][0] * v.z,
          m[0][1] * v.x + m[1][1] * v.y + m[2][1] * v.z,
          m[0][2] * v.x + m[1][2] * v.y + m[2][2] * v.z};
}

Mat4 Mat4::InverseAffine() const {
  // Invert the upper 3x3 by cofactors, then the translation.
  const float a = m[0][0], b = m[1][0], c = m[2][0];
  const float d = m[0][1], e = m[1][1], f = m[2][1];
  const float g = m[0][2], h = m[1][2], i = m[2][2];
  float A = e * i - f * h, B = -(d * i - f * g), C = d * h - e * g;
  float det = a * A + b * B + c * C;
  Mat4 out;
  // A zero scale on an axis flattens space and has no inverse; the default-constructed matrix is
  // returned instead of dividing by zero.
  if (det == 0) return out;
  float inv = 1.0f / det;
  out.m[0][0] = A * inv;
  out.m[1][0] = -(b * i - c * h) * inv;
  out.m[2][0] = (b * f - c * e) * inv;
  out.m[0][1] = B * inv;
  out.m[1][1] = (a * i - c * g) * inv;
  out.m[2][1] = -(a * f - c * d) * inv;
  out.m[0][2] = C * inv;
  out.m[1][2] = -(a * h - b * g) * inv;
  out.m[2][2] = (a * e - b * d) * inv;
  Vec3 t{m[3][0], m[3][1], m[3][2]};
  // Undoing p = M * q + t gives q = inverse(M) * p - inverse(M) * t, so the new translation is the
  // old one passed through the inverted 3x3 and negated.
  Vec3 it = out.TransformVector(t);
  out.m[3][0] = -it.x;
  out.m[3][1] = -it.y;
  out.m[3][2] = -it.z;
  return out;
}

}  // namespace platform
