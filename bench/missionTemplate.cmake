# The mission template's synchronisation repair and id renumbering beside a
# sort and unique of the ids it holds.
ct_bench(lib_mission_template_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/missionTemplateIdsBench.cpp DEPS Lib)
