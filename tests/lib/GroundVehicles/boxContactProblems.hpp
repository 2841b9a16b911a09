#pragma once
// Seeded contact problems of a box resting on static ground: nine contacts
// on a 3 x 3 grid under the box (27 forces with friction), the matrix of
// velocity changes per unit impulse divided by the box's mass, and the
// right-hand side of a random approach and slide.
#include <cmath>
#include <random>
#include <vector>

#include "El/Math/math3dP.hpp"

namespace boxcontact {

constexpr int Contacts = 9;
constexpr int Forces = 3 * Contacts;

struct Problem {
  float a[Forces][Forces];
  float b[Forces];
};

// The directions of every contact: up, then the two tangents of the
// resolver's rule for the normal (0, 1, 0).
inline const Vector3P (&Directions())[3] {
  static const Vector3P directions[3] = {Vector3P(0, 1, 0), Vector3P(0, 0, -1), Vector3P(-1, 0, 0)};
  return directions;
}

inline Vector3P ContactArm(int k) {
  return Vector3P(-1.5f + 1.5f * float(k % 3), -0.75f, -2.5f + 2.5f * float(k / 3));
}

// A box of mass 1000 and sides 3 x 1.5 x 5 m.
inline void FillMatrix(Problem &p) {
  const float mass = 1000;
  const float ix = mass / 12 * (1.5f * 1.5f + 5 * 5);
  const float iy = mass / 12 * (3 * 3 + 5 * 5);
  const float iz = mass / 12 * (3 * 3 + 1.5f * 1.5f);
  const Vector3P *dirs = Directions();
  for (int u = 0; u < Contacts; ++u) {
    const Vector3P ru = ContactArm(u);
    for (int w = 0; w < Contacts; ++w) {
      const Vector3P rw = ContactArm(w);
      for (int k = 0; k < 3; ++k) {
        const Vector3P torque = rw.CrossProduct(dirs[k]);
        const Vector3P spin(torque.X() / ix, torque.Y() / iy, torque.Z() / iz);
        const Vector3P dv = dirs[k] * (1 / mass) + spin.CrossProduct(ru);
        for (int r = 0; r < 3; ++r) p.a[3 * u + r][3 * w + k] = mass * dv.DotProduct(dirs[r]);
      }
    }
  }
}

// count problems of one seed: the box falls at 0.5 to 3 m/s, slides up to
// 2 m/s and turns up to 0.5 rad/s; restitution 0.1.
inline std::vector<Problem> MakeProblems(int count, unsigned seed) {
  std::vector<Problem> problems(static_cast<size_t>(count));
  std::mt19937 random(seed);
  std::uniform_real_distribution<float> slide(-2, 2), fall(-3, -0.5f), turn(-0.5f, 0.5f);
  const Vector3P *dirs = Directions();
  for (Problem &p : problems) {
    FillMatrix(p);
    const Vector3P v(slide(random), fall(random), slide(random));
    const Vector3P omega(turn(random), turn(random), turn(random));
    for (int k = 0; k < Contacts; ++k) {
      const Vector3P speed = v + omega.CrossProduct(ContactArm(k));
      const float vn = speed.DotProduct(dirs[0]);
      p.b[3 * k] = vn >= 0 ? vn : vn * 1.1f;
      p.b[3 * k + 1] = speed.DotProduct(dirs[1]);
      p.b[3 * k + 2] = speed.DotProduct(dirs[2]);
    }
  }
  return problems;
}

} // namespace boxcontact
