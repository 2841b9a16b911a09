#pragma once
// Textures as the user interface sees them: by name, with their size, their
// readiness and the bank that hands out their mipmaps. The texture bank
// implements them.
#include <cstdint>

#include "Es/Strings/rString.hpp"
#include "Es/Types/refCount.hpp"
#include "lib/engine.hpp"

class Texture : public RefCount {
public:
  virtual ~Texture() = default;
  virtual RString GetName() const = 0;
  // Size of mipmap level 0.
  virtual int32_t AWidth() const = 0;
  virtual int32_t AHeight() const = 0;
  virtual bool IsReady() const { return true; }
  // A usage hint by number; the base ignores it.
  virtual void SetUsageType(int32_t usage) {}
};

class AbstractTextBank {
public:
  virtual ~AbstractTextBank() = default;
  // The texture of that (interned) name, or null.
  virtual Ref<Texture> Load(const RStringB &name) = 0;
  // The texture's mipmap to use: two level arguments and a priority.
  virtual MipInfo UseMipmap(Texture *texture, int32_t levelA, int32_t levelB, int32_t priority) = 0;
};

// The texture through the bank of GEngine; null without an engine or bank.
Ref<Texture> GlobLoadTexture(const RStringB &name);
