#include "lib/Buildings/dynSoundSource.hpp"

DynSoundSource::DynSoundSource(const RString &sound) : Entity(nullptr, nullptr, CreateObjectId{}), _sound(sound) {}
