# Fuzz targets of the crewed vehicles (lib/Vehicles).
# A crewed vehicle class of "CfgVehicles" from configuration text (turret
# trees of any depth, also inheriting back from an ancestor, "Sounds" and
# "SoundEvents" of any shape, odd arrays) made into a crewed type on a fixed
# model with memory points and crew proxies: its levels bound and unbound,
# turret paths from the input looked up, the animation sources made and the
# model data released and bound again.
ct_fuzz(lib_crewed_type SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/libCrewedTypeFuzz.cpp DEPS Lib)
