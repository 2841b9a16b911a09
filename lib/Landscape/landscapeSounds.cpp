// The world's fixed sound sources: one dynamic sound source entity for each
// entry of a world's "Sounds" class, standing on the highest surface under
// its position.
#include "El/ParamFile/paramFile.hpp"
#include "lib/Buildings/dynSoundSource.hpp"
#include "lib/Landscape/landscape.hpp"
#include "lib/World/world.hpp"

Ref<Entity> Landscape::CreateSoundSource(const RString &sound) { return new DynSoundSource(sound); }

void Landscape::InitSoundSources(const ParamEntry &cls) {
  ParamEntryPtr sounds = cls.FindEntry("sounds");
  if (!sounds || !sounds->IsArray()) return;
  for (int i = 0; i < sounds->GetSize(); ++i) {
    const RString name = (*sounds)[i].GetValueRaw();
    ParamEntryPtr entry = cls >> (name.Data() ? name.Data() : "");
    const RString sound = (entry >> "simulation")->GetValue();
    ParamEntryPtr position = entry >> "position";
    const float x = (*position)[0].GetFloat();
    const float z = (*position)[1].GetFloat();
    const float y = RoadSurfaceY(x, z);

    Ref<Entity> source = CreateSoundSource(sound);
    if (!source) continue;
    source->SetPosition(Vector3P(x, y, z));
    if (_world) HandEntityToWorld(*_world, source);
  }
}
