#include "lib/Buildings/dynSoundSource.hpp"

#include "lib/Entities/vehicleTypes.hpp"

DynSoundSource::DynSoundSource(const RString &sound)
    : Entity(nullptr, VehicleTypes().New("#dynamicsound"), CreateObjectId{}), _sound(sound) {}
