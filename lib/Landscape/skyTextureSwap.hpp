#pragma once
// Shows whichever of two sky textures is better loaded while a sky model is
// drawn: the texture of the model's sections (A) and the texture of the sky
// material's second stage (B). While A is not loaded well enough and B is,
// the sections show B; while B is not, the stage shows A. End puts back
// exactly what Begin changed.
#include "Es/Containers/array.hpp"
#include "Es/Types/refCount.hpp"

class Shape;
class TexMaterial;
class Texture;

class SkyTextureSwap {
public:
  // The stage of the material that holds the sky texture.
  static constexpr int MaterialStage = 1;
  // The distance the textures' wanted level is asked for.
  static constexpr int QueryDistance = 100;

  SkyTextureSwap() = default;
  SkyTextureSwap(const SkyTextureSwap &) = delete;
  SkyTextureSwap &operator=(const SkyTextureSwap &) = delete;
  ~SkyTextureSwap();

  void Begin(Shape *mesh, TexMaterial *material);
  void End(Shape *mesh, TexMaterial *material);

private:
  bool _sectionsSwapped = false, _stageSwapped = false;
  // A and B as Begin found them.
  Ref<Texture> _meshTexture, _stageTexture;
  // Each section's texture before the sections showed B.
  AutoArray<Ref<Texture>> _sectionTextures;
};
