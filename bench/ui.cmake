# The controls container: drawing a screen of 200 static controls beside the
# same viewport calls made directly, the control under 1,000 points, and
# the frame step of 100,000 frames beside the plain IsInside loop.
ct_bench(lib_ui_container_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/uiContainerBench.cpp DEPS Lib)
# A multi-line static wrapping a 20,000-byte text beside the plain loop of
# the same per-character widths.
ct_bench(lib_ui_static_text_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/uiStaticTextBench.cpp DEPS Lib)
# One head-up display frame with every piece empty beside a plain function
# that reads the same switches and calls the same empty hooks.
ct_bench(lib_ui_hud_frame_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/uiHudFrameBench.cpp DEPS Lib)
# One command menu column of 12 items with key labels beside measuring and
# drawing the same 12 texts directly.
ct_bench(lib_ui_menu_column_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/uiMenuColumnBench.cpp DEPS Lib)
# The chat list's frame of 100 wrapped rows beside one text draw per row,
# and completion on the scripting set beside a plain prefix scan.
ct_bench(lib_ui_chat_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/uiChatBench.cpp DEPS Lib)
# The gear display's pool lists over 2000 weapons of 40 types and 5000
# magazines of 60 types beside a standard unordered map count of the same
# references, with the heap requests of one rebuild.
ct_bench(lib_ui_items_pool_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/uiItemsPoolBench.cpp DEPS Lib)
# The gear pool list filled with 200 weapon and 400 magazine rows and
# sorted, beside a standard sort of the same 600 keys.
ct_bench(lib_ui_gear_pool_list_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/uiGearPoolListBench.cpp DEPS Lib)
# The units menu of 12 units in 3 vehicles rebuilt and drawn every frame
# beside drawing the already built menu of the same items.
ct_bench(lib_ui_units_menu_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/uiUnitsMenuBench.cpp DEPS Lib)
# The unit info panel of a class with every idc, filled and drawn every
# frame beside the same texts formatted and bars drawn directly.
ct_bench(lib_ui_unit_info_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/uiUnitInfoBench.cpp DEPS Lib)
# One draw of the map's layers at 50 pixels per land square over 1024 x
# 1024 terrain cells and 20,000 map objects beside a plain loop adding the
# same lines and quads to arrays, and beside the floor of the contour and
# sea layers (the same heights read, crossings found and lines added).
ct_bench(lib_ui_map_draw_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/uiMapDrawBench.cpp DEPS Lib)
# The world markers of a group of 12 with every marker on and four units
# addressed beside the same number of plain projections and markers, with
# and without the frame's number and distance texts.
ct_bench(lib_ui_world_markers_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/uiWorldMarkersBench.cpp DEPS Lib)
# The main map's own layers of one frame (500 markers, 50 groups of 10
# waypoints, a report in every cell) beside the base layers of that frame
# and beside the engine calls of its layers issued in a plain loop.
ct_bench(lib_ui_main_map_draw_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/uiMainMapDrawBench.cpp DEPS Lib)
# The session browser's frame over 2000 sessions (refresh, panel, 20 rows
# drawn) beside copying the records into a vector, and the sort by each
# column beside std::sort of the index array with the same comparison.
ct_bench(lib_ui_session_browser_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/uiSessionBrowserBench.cpp DEPS Lib)
