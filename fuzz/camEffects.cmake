# Fuzz targets of the camera effects (lib/CamEffects).
# "CfgCameraEffects" classes of a mission description with any "type",
# "chain" and "file", each effect made and stepped; then a saved camera
# effect of any kind and nesting, loaded in both passes and stepped.
ct_fuzz(lib_camera_effects SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/libCameraEffectsFuzz.cpp DEPS Lib)
