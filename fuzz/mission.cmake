# Fuzz targets of the mission template (lib/Mission).
# A mission file ("Mission" of a text archive) of any shape loaded with its
# params in both passes against a configuration of addon, vehicle and marker
# classes; a loaded template is checked and saved again.
ct_fuzz(mission_template_load SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/missionTemplateLoadFuzz.cpp DEPS Lib)
# A group's saved waypoint ("Waypoint") of any shape in its save-game form
# with its effects, loaded in both passes and saved again.
ct_fuzz(waypoint_save_load SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/waypointSaveLoadFuzz.cpp DEPS Lib)
# A marker, effects or waypoint message decoded from the input and read by
# its record's receiving transfer; the record's enumerations stay in range.
ct_fuzz(mission_messages SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/missionMessagesFuzz.cpp DEPS Lib)
