#pragma once
// The identity and career of a person as saved games keep them, and the
// experience the person started the mission with. A side centre hands
// such records out to new units as their identities.
#include "El/ParamArchive/paramArchive.hpp"
#include "Es/Strings/rString.hpp"
#include "Es/Types/refCount.hpp"
#include "lib/AI/aiTypes.hpp"
#include "lib/Engine/txtBank.hpp"

struct AIUnitInfo : SerializeClass {
  RString name;
  float experience = 0.0f;
  float initExperience = 0.0f;
  Rank rank = RankPrivate;
  RString face;
  RString glasses;
  RString speaker;
  float pitch = 1.0f;
  // The squad of a player's identity: the picture's path under the local
  // settings folder, the loaded picture and the title. Not saved.
  RString squadPicture;
  Ref<Texture> squadTexture;
  RString squadTitle;

  [[nodiscard]] LSError Serialize(ParamArchive &ar) override;
};
