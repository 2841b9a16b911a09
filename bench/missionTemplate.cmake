# The mission template's synchronisation repair and id renumbering beside a
# sort and unique of the ids it holds; loading a large mission file beside
# parsing its text alone.
ct_bench(lib_mission_template_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/missionTemplateIdsBench.cpp
         ${CMAKE_CURRENT_LIST_DIR}/missionFileBench.cpp DEPS Lib)
