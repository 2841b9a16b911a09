#pragma once
// The scene as tests give it to the landscape: every answer is a field the
// test sets, and every flush is counted.
#include "lib/sceneInterface.hpp"

class SceneDouble : public AbstractScene {
public:
  void FlushShadows() override { ++flushes; }
  Vector3P GetCameraPosition() const override { return camera; }
  float GetScreenArea() const override { return area; }
  float GetProjectionFactorX() const override { return factorX; }
  float GetProjectionFactorY() const override { return factorY; }
  Vector3P GetMainLightDirection() const override { return light; }
  Matrix3P GetStarsOrientation() const override { return stars; }
  float GetObjectFogEnd() const override { return objectFogEnd; }

  int flushes = 0;
  Vector3P camera{100, 20, -300};
  float area = 1920.0f * 1080.0f, factorX = 1.25f, factorY = 2.5f;
  Vector3P light = Vector3P(0.3f, -0.8f, 0.2f).Normalized();
  Matrix3P stars = M3Identity;
  float objectFogEnd = 900.0f;
};
