/*
 * Implements AbstractScene with plain data, so that code which needs a scene can run without one
 * being set up or drawn. The getters return public members the test may change between calls,
 * while the Add, Draw and Set overrides store their arguments for the test to look at afterwards.
 * Nothing is computed, so the answers need not agree with each other. The vectors and counters
 * grow over the object's whole life; a test that checks a second step clears them itself or
 * compares with the earlier numbers.
 */
#pragma once
// The scene as tests give it to the landscape: every answer is a field the
// test sets, every flush is counted, and the fog and lights it is given are
// recorded.
#include <string>
#include <vector>

#include "lib/Engine/paramFileExt.hpp"
#include "lib/Scene/lights.hpp"
#include "lib/Scene/sceneInterface.hpp"

class SceneDouble : public AbstractScene {
public:
  void FlushShadows() override { ++flushes; }
  int32_t GetFrameNumber() const override { return frameNumber; }
  // Independent of GetCameraPosition, which reads its own field: a test that gives a camera and
  // needs both answers to agree sets both.
  Camera *GetCamera() const override { return cameraObject; }
  float GetScreenWidth() const override { return screenWidth; }
  float GetFlashValue() const override { return flash; }
  Color GetMainLightAmbient() const override { return mainAmbient; }
  // The distance is ignored, so near and far points get the same fog.
  int GetFogValue(float distance2) const override { return fog; }
  Vector3P GetCameraPosition() const override { return camera; }
  float GetScreenArea() const override { return area; }
  float GetProjectionFactorX() const override { return factorX; }
  float GetProjectionFactorY() const override { return factorY; }
  float GetCameraNear() const override { return nearDistance; }
  Vector3P GetMainLightDirection() const override { return light; }
  Matrix3P GetStarsOrientation() const override { return stars; }
  float GetObjectFogEnd() const override { return objectFogEnd; }
  float GetSceneComplexity() const override { return complexity; }
  Color GetMainLightDiffuse() const override { return mainDiffuse; }
  Vector3P GetSunDirection() const override { return sun; }
  Vector3P GetMoonDirection() const override { return moon; }
  // The vector holds a Ref, so a light stays alive here after its caller lets go. Adding it twice
  // lists it twice.
  void AddLightPrimary(Light *l) override { primaryLights.push_back(l); }
  void AddLightSecondary(Light *l) override { secondaryLights.push_back(l); }
  void DrawPlateText(const Matrix4P &frame, const Vector3P &center, const Vector3P &normal, float size,
                     PackedColor color, const FontID &font, const char *text) override {
    // A font without a name gives an empty string, because a std::string must not be built from a
    // null pointer. The text has no such fallback and must not be null.
    plates.push_back(DrawnPlate{frame, center, normal, size, color, font.name.Data() ? font.name.Data() : "", text});
  }
  float GetLightFlareVisibility() const override { return flareVisibility; }
  LODShapeWithShadow *GetFlareModel() const override { return flareModel; }
  float GetGlowScale() const override { return glowScale; }
  void DrawLightFlare(LODShapeWithShadow *model, const Color &colour, const Vector3P &position, float size,
                      bool flag) override {
    flares.push_back(DrawnFlare{model, colour, position, size, flag});
  }
  void DrawLightGlow(LODShapeWithShadow *model, const Color &colour, const Matrix4P &transform, float size) override {
    glows.push_back(DrawnGlow{model, colour, transform, size});
  }
  // Only the pointer is kept, unlike the lights: the object must outlive any use of this list.
  void AddDrawObject(Object *object) override { drawn.push_back(object); }
  LODShapeWithShadow *GetFootStepModel(bool left) const override { return left ? footStepLeft : footStepRight; }
  int GetShadowQuality() const override { return shadowQuality; }
  // Only the last range survives; fogCalls tells how often one was given.
  void SetFog(float start, float end) override {
    fogStart = start;
    fogEnd = end;
    ++fogCalls;
  }

  int flushes = 0;
  int32_t frameNumber = 0;
  // Null unless the test gives one.
  Camera *cameraObject = nullptr;
  float screenWidth = 0, flash = 0;
  Color mainAmbient{0, 0, 0, 0};
  int fog = 0;
  Vector3P camera{100, 20, -300};
  // The area is 2,073,600 while screenWidth starts at 0, so code that uses the width needs the
  // test to set it.
  float area = 1920.0f * 1080.0f, factorX = 1.25f, factorY = 2.5f;
  float nearDistance = 1.0f;
  Vector3P light = Vector3P(0.3f, -0.8f, 0.2f).Normalized();
  Matrix3P stars = M3Identity;
  float objectFogEnd = 900.0f;
  float complexity = 300000.0f;
  Color mainDiffuse{1, 1, 1, 1};
  Vector3P sun{0, 1, 0}, moon{0, -1, 0};
  std::vector<Ref<Light>> primaryLights, secondaryLights;
  // Stays at -1 until SetFog is called.
  float fogStart = -1, fogEnd = -1;
  int fogCalls = 0;
  // The strings are copies, so a record stays readable after the caller's text buffer is gone.
  struct DrawnPlate {
    Matrix4P frame;
    Vector3P center, normal;
    float size;
    PackedColor color;
    std::string font, text;
  };
  std::vector<DrawnPlate> plates;
  float flareVisibility = 1, glowScale = 1;
  LODShapeWithShadow *flareModel = nullptr;
  LODShapeWithShadow *footStepLeft = nullptr, *footStepRight = nullptr;
  int shadowQuality = 1;
  struct DrawnFlare {
    LODShapeWithShadow *model;
    Color colour;
    Vector3P position;
    float size;
    bool flag;
  };
  struct DrawnGlow {
    LODShapeWithShadow *model;
    Color colour;
    Matrix4P transform;
    float size;
  };
  std::vector<DrawnFlare> flares;
  std::vector<DrawnGlow> glows;
  std::vector<Object *> drawn;
};
