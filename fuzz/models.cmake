# Fuzz targets of Models and materials (lib/Shape).
# Binary material records, read, written again and read back.
ct_fuzz(lib_material_record SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/libMaterialRecordFuzz.cpp DEPS Lib)
# Material text through the parser and the material's text form.
ct_fuzz(lib_material_text SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/libMaterialTextFuzz.cpp DEPS Lib)
# The editable model file's tag name and string readers.
ct_fuzz(lib_editable_strings SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/libEditableStringsFuzz.cpp DEPS Lib)
# Editable model files: every level read twice as the loader does, post-processed
# (shadow volumes, proxies, sections, bone sections) and the components built.
ct_fuzz(lib_editable_model SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/libEditableModelFuzz.cpp DEPS Lib)
# Binary model files: the whole file, then every streamed level locked and
# its geometry read; seeded with files the model writer makes.
ct_fuzz(lib_binary_model SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/libBinaryModelFuzz.cpp DEPS Lib)
# An object's collision geometry over a binary model: rays of every type,
# contacts with a box object (both generators), the swept contact and point
# tests, with the segment taken from the input, and the bones the intersect
# command finds along it on every geometry name.
ct_fuzz(lib_object_collision SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/libObjectCollisionFuzz.cpp DEPS Lib)
# Face arrays of raw bytes (Resize and a copy), walked by OffsetOfFace for
# every index from 0 to 70000.
ct_fuzz(lib_face_array SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/libFaceArrayFuzz.cpp DEPS Lib)
# Model buffers of any bytes through the world's model preview, then their
# first half over the preview that stands; a failed load must leave the
# world's entities, camera and preview variables as they were.
ct_fuzz(lib_viewer_model SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/libViewerModelFuzz.cpp DEPS Lib)
