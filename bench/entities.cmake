# Benchmarks of Entities and their types (lib/Entities, lib/Soldiers).
# VehicleTypeBank::FindShape over 100,000 model paths (90 % without a land
# class) beside three plain configuration class lookups per path.
ct_bench(lib_vehicle_types_bench SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/libVehicleTypesBench.cpp DEPS Lib)
