/*
 * Hands Entity the caller's model, the bank's type and a fixed id.
 */
#include "lib/Entities/tempVehicle.hpp"

#include "lib/Entities/vehicleTypes.hpp"

TempVehicle::TempVehicle(LODShapeWithShadow *shape)
    : Entity(shape, VehicleTypes().New(TypeName), CreateObjectId{-1, ObjectId()}) {}
