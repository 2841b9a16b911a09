#pragma once
// Procedural textures: names of the form #(format,width,height,levels)kind(args)
// declare small pictures that the engine computes level by level from a
// formula at the level's own size.

#include <cstdint>
#include <string>

#include "lib/Engine/textureSource.hpp"

enum ProcTexKind : int32_t {
  ProcIrradiance = 0,
  ProcColor = 1,
  ProcDither = 2,
  ProcPerlinNoise = 3,
  ProcWaterIrradiance = 4,
  ProcFresnelGlass = 5,
  ProcTreeCrown = 6,
  ProcTreeCrownAmb = 7,
  ProcPoint = 8,
  ProcFresnel = 9,
  ProcError = 10, // the parser's error result
};

struct ProcTexDecl {
  int32_t width = 0;
  int32_t height = 0;
  int32_t levels = 0;
  PacFormat format = PacAI88; // AI88 or ARGB8888
  std::string arguments;      // the text between the kind's parentheses
};

// The kind of a procedural name, or ProcError after a debug line.
int32_t ParseProceduralName(const char *name, ProcTexDecl &decl);
// A new source for a parsed declaration, or null (bad arguments, unknown kind).
ITextureSource *CreateProceduralSource(int32_t kind, const ProcTexDecl &decl);

// Sources for engine code, no name involved.
ITextureSource *CreatePerlinSource(int width, int height, int levels, float xScale, float yScale, float min,
                                   float max);
// A 1x1 ARGB8888 source of one colour (r, g, b, a in 0..1).
ITextureSource *CreateColorSource(float r, float g, float b, float a);
ITextureSource *CreateRandomTestSource();
ITextureSource *CreateDitherSource(int size, int low, int high);
