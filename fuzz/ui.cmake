# Controls built from resource classes of the input, with every event fired.
ct_fuzz(ui_control SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/uiControlFuzz.cpp DEPS Lib)
# A display loaded from a screen class of the input, then one frame step.
ct_fuzz(ui_display_load SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/uiDisplayLoadFuzz.cpp DEPS Lib)
# A multi-line static with the input as its text: wrapped, read and drawn.
ct_fuzz(ui_static_text SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/uiStaticTextFuzz.cpp DEPS Lib)
# Key downs, characters, pastes and clicks on a single-line and a multi-line
# edit.
ct_fuzz(ui_edit SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/uiEditFuzz.cpp DEPS Lib)
# The menu text parameters over arbitrary text with the unit bar's state
# taken from the first two bytes.
ct_fuzz(ui_menu_param SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/uiMenuParamFuzz.cpp DEPS Lib)
# A group state of the input (units, teams, subgroups with any command
# kind, vehicles and crews, commanded groups with labels of any bytes, page
# indices) drawn through the unit bar, the high-command bar and the units
# menu.
ct_fuzz(ui_group_bars SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/uiGroupBarsFuzz.cpp DEPS Lib)
# A unit info class of controls with idcs and types from the input and a
# unit state from the input (ranks, modes, formations, damage, fuel, view
# directions including NaN) drawn through the unit info panel, the compass
# and the tank direction.
ct_fuzz(ui_unit_info SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/uiUnitInfoFuzz.cpp DEPS Lib)
# A menu class of items built from the input (shortcuts, command, show and
# enable texts) loaded as the preview of the open menu and drawn in both
# layouts.
ct_fuzz(ui_menu_load SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/uiMenuLoadFuzz.cpp DEPS Lib)
# A player's profile file: parsed, the identity and the difficulty loaded,
# the profile applied and the last campaign mission saved and read back.
ct_fuzz(ui_user_profile SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/uiUserProfileFuzz.cpp DEPS Lib ct_test_support)
# A mission description, a campaign description and a global configuration
# of sound, radio, title and group classes, then every finder of mission
# resources over their names.
ct_fuzz(ui_mission_resources SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/uiMissionResourcesFuzz.cpp DEPS Lib)
# Chat rows and script rows with the input as their text, drawn with
# wrapping.
ct_fuzz(ui_chat SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/uiChatFuzz.cpp DEPS Lib)
# Word completion and typed words over arbitrary text and carets.
ct_fuzz(ui_completion SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/uiCompletionFuzz.cpp DEPS Lib)
# A saved main map state of any shape (counts, "Item%d" classes, state
# names, references to groups, units and entities that may not exist)
# loaded in both passes; the arrays and links are then checked.
ct_fuzz(ui_main_map_info_load SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/uiMainMapInfoLoadFuzz.cpp DEPS Lib)
# A map control built from the input's map class, island map settings and
# world, then wheel, key, drag, frame, animation and drawing events from the
# input's last bytes, and grid references of far and NaN positions.
ct_fuzz(ui_static_map SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/uiStaticMapFuzz.cpp DEPS Lib)
# A main map with four groups of the West centre: mouse, wheel and key events
# with the modifier states and the click handler, between which markers,
# waypoints and groups come and go and frames are drawn.
ct_fuzz(ui_main_map_input SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/uiMainMapInputFuzz.cpp DEPS Lib)
# A profile's class "Filter" of any shape loaded as the session filter,
# then its text form made.
ct_fuzz(ui_session_filter_load SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/uiSessionFilterLoadFuzz.cpp DEPS Lib)
# Session records of any texts and numbers sorted by every column and
# direction, each sort a complete, ordered permutation; then shown by the
# session browser: every row drawn and the details panel filled.
ct_fuzz(ui_session_sort SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/uiSessionSortFuzz.cpp DEPS Lib)
# An archive's browsing source and its class "Mission" of any shape loaded as
# the statistics of a mission with their events.
ct_fuzz(ui_browsing_source_stats SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/uiBrowsingSourceStatsFuzz.cpp DEPS Lib)
# A mission's weapon and magazine classes of any entries and counts loaded
# into a pool, then takes, placements and drops into any slots of one
# unit's entry, each magazine held once after every call.
ct_fuzz(ui_items_pool SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/uiItemsPoolFuzz.cpp DEPS Lib)
ct_fuzz(ui_gear_display SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/uiGearDisplayFuzz.cpp DEPS Lib)
# Gear displays opened on a body, a box of any cargo and new weapon holders,
# frames with the soldier moved, takes, drops and closes: every holder made
# stays shown, holds something or is marked for deletion.
ct_fuzz(ui_gear_world SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/uiGearWorldFuzz.cpp DEPS Lib)
# The export of a world whose heights, map objects and forest densities
# come from the input, as an enhanced metafile.
ct_fuzz(ui_map_export SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/uiMapExportFuzz.cpp DEPS Lib)
# A mission folder's text and binary mission file and string table, and a
# bank file, from the input: their display names read.
ct_fuzz(ui_packed_mission SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/uiPackedMissionFuzz.cpp DEPS Lib ct_test_support)
# A missions folder of the input's description, string table and packed
# mission listed by the single mission display, each row's overview shown.
ct_fuzz(ui_single_mission SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/uiSingleMissionFuzz.cpp DEPS Lib ct_test_support)
# A parameter file of the input started as a wizard mission, the calls
# recorded.
ct_fuzz(ui_par_file SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/uiParFileFuzz.cpp DEPS Lib ct_test_support)
# Markers and cursor marks of the head-up display with edge values for
# directions, sizes, spreads, sections, projection factors and view
# extents; every coordinate handed to the engine must be finite.
ct_fuzz(ui_hud_markers SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/uiHudMarkersFuzz.cpp DEPS Lib)
# A parameter file, a mission file and a unit file of the input loaded as
# the mission and the intro, the evaluator's context balanced after each.
ct_fuzz(ui_mission_loading SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/uiMissionLoadingFuzz.cpp DEPS Lib ct_test_support)
# A campaign history file: loaded, a mission recorded, the weapon pool
# carried over, and the file saved and read back.
ct_fuzz(ui_campaign_history SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/uiCampaignHistoryFuzz.cpp DEPS Lib ct_test_support)
# A map display's shown options and its "MainMap" objects class from an
# archive of any content; a failed load keeps the options as they were.
ct_fuzz(ui_map_display_options SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/uiMapDisplayOptionsFuzz.cpp DEPS Lib)
# A clock of any value driven through the animate step of a watch on a
# loaded model; every date window shows one of its ten offsets.
ct_fuzz(ui_watch_clock SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/uiWatchClockFuzz.cpp DEPS Lib ct_test_support)
# A briefing document of any content: the loader's sections and fields, the
# plan built for every side with status variables of any value, the
# objective lines, the section and marker-link walk, a map display's
# briefing over the page (set-up, buttons, hint, every link), and the bytes
# as structured text.
ct_fuzz(ui_briefing_document SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/uiBriefingDocumentFuzz.cpp DEPS Lib)
# Role texts of mission data: a description template of any content
# expanded with arguments of any content, and a role's row text for a
# vehicle and a description of any content.
ct_fuzz(ui_role_description SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/uiRoleDescriptionFuzz.cpp DEPS Lib)
# An item description of any bytes written into a section as the gear
# display's descriptions write it, then laid out.
ct_fuzz(ui_gear_description SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/uiGearDescriptionFuzz.cpp DEPS Lib)
# A briefing's weapons file of the input loaded into a map display holding
# an entry and a pool: a failed load changes nothing, a successful one
# leaves every magazine object in one place.
ct_fuzz(ui_briefing_weapons SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/uiBriefingWeaponsFuzz.cpp DEPS Lib ct_test_support)
# The debriefing built from mission events, intel dates, end types, scores
# and objective variables of the input.
ct_fuzz(ui_debriefing SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/uiDebriefingFuzz.cpp DEPS Lib ct_test_support)
# A multiplayer mission folder whose description, mission file and string
# table are the input, read as the host's lobby reads it.
ct_fuzz(ui_mp_mission_read SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/uiMPMissionReadFuzz.cpp DEPS Lib ct_test_support)
# Any localized text formatted with two integers by the checked formatter.
ct_fuzz(ui_checked_format SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/uiCheckedFormatFuzz.cpp DEPS Lib)
