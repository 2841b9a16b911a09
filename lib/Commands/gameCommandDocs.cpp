// The game's command documentation arrays: each documented command is
// named by its index in its command table, block by block; the
// documentation-only rows are given in full.
#include "lib/Commands/gameCommandDocs.hpp"

#include <array>

#include "lib/Commands/gameCommandTables.hpp"
#include "lib/Commands/gameStateExt.hpp"

namespace {

// The empty type of an absent operand.
const GameType GameNoType;

// The documented commands of each array by their index in the command
// table, in array order; the blocks give their categories.

constexpr uint16_t GameNularDocCommands[104] = {
    // "VRN"
    0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29,
    30, 31, 32, 33, 34, 35, 36, 37, 38, 39, 40, 41, 42, 43, 44, 45, 46, 47, 48, 49, 50, 51, 52, 53, 54, 55, 56, 57,
    58, 59, 60, 61, 62, 63, 64, 65, 66, 67, 68, 69, 70, 71, 72, 73, 74, 75, 76, 77, 78, 79, 80, 81, 82, 83, 84, 85,
    86, 87, 88, 89, 90, 91, 92, 93, 103,
    // "VRN PC"
    94, 95, 96, 97, 98,
    // "Vendrask"
    99, 100, 101, 102,
};
// The counts, not the comments inside the index list, decide which category a row gets: rows 0 to
// 94 take the first, 95 to 99 the second and 100 to 103 the third. They must add up to the length
// of the list, 95 + 5 + 4 = 104, because one running position walks both. Command 103 stands out
// of numeric order at position 94 so that it falls into the first block.
constexpr GameCommandDocBlock GameNularDocBlocks[] = {{"VRN", 95}, {"VRN PC", 5}, {"Vendrask", 4}};

// The unary commands share one table, which three lists split into consecutive ranges: 0 to 152
// here, then 153 to 311 and 312 to 435. A command inserted into the middle of the table shifts all
// later indices, and the lists must follow. The stated length matters too: a longer list does not
// compile, but a shorter one is padded with zeros, and each zero would document command 0 once
// more.
constexpr uint16_t GameUnary1DocCommands[153] = {
    // "VRN"
    0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29,
    30, 31, 32, 33, 34, 35, 36, 37, 38, 39, 40, 41, 42, 43, 44, 45, 46, 47, 48, 49, 50, 51, 52, 53, 54, 55, 56, 57,
    58, 59, 60, 61, 62, 63, 64, 65, 66, 67, 68, 69, 70, 71, 72, 73, 74, 75, 76, 77, 78, 79, 80, 81, 82, 83, 84, 85,
    86, 87, 88, 89, 90, 91, 92, 93, 94, 95, 96, 97, 98, 99, 100, 101, 102, 103, 104, 105, 106, 107, 108, 109, 110,
    111, 112, 113, 114, 115, 116, 117, 118, 119, 120, 121, 122, 123, 124, 125, 126, 127, 128, 129, 130, 131, 132,
    133, 134, 135, 136, 137, 138, 139, 140, 141, 142, 143, 144, 145, 146, 147, 148, 149, 150, 151, 152,
};
// Even a single category needs its exact count. No documentation-only rows follow in this array,
// so a count below 153 would leave the last rows unfilled.
constexpr GameCommandDocBlock GameUnary1DocBlocks[] = {{"VRN", 153}};

// The values are table indices, not row positions: row 0 of this array documents command 153 and
// row 158 documents command 311. The length is 311 - 153 + 1 = 159.
constexpr uint16_t GameUnary2DocCommands[159] = {
    // "VRN"
    153, 154, 155, 156, 157, 158, 159, 160, 161, 162, 163, 164, 165, 166, 167, 168, 169, 170, 171, 172, 173, 174,
    175, 176, 177, 178, 179, 180, 181, 182, 183, 184, 185, 186, 187, 188, 189, 190, 191, 192, 193, 194, 195, 196,
    197, 198, 199, 200, 201, 202, 203, 204, 205, 206, 207, 208, 209, 210, 211, 212, 213, 214, 215, 216, 217, 218,
    219, 220, 221, 222, 223, 224, 225, 226, 227, 228, 229, 230, 231, 232, 233, 234, 235, 236, 237, 238, 239, 240,
    241, 242, 243, 244, 245, 246, 247, 248, 249, 250, 251, 252, 253, 254, 255, 256, 257, 258, 259, 260, 261, 262,
    263, 264, 265, 266, 267, 268, 269, 270, 271, 272, 273, 274, 275, 276, 277, 278, 279, 280, 281, 282, 283, 284,
    285, 286, 287, 288, 289, 290, 291, 292, 293, 294, 295, 296, 297, 298, 299, 300, 301, 302, 303, 304, 305, 306,
    307, 308, 309, 310, 311,
};
// The same 159 appears as the length of the list and as the row count in GameUnaryCommandDocs2;
// the three have to change together.
constexpr GameCommandDocBlock GameUnary2DocBlocks[] = {{"VRN", 159}};

// This list names 124 commands, but its array has 167 rows: the 43 rows of GameUnaryDocOnlyRows
// follow them. The indices go beyond 255, so the element type needs more than one byte.
constexpr uint16_t GameUnary3DocCommands[124] = {
    // "VRN PC"
    312, 313, 314, 315, 316, 317, 318, 319, 320, 321, 322, 323, 324, 325, 326, 327, 328, 329, 330, 331, 332, 333,
    334, 335, 336, 337, 338, 339, 340, 341, 342, 343, 344, 345, 346, 347, 348, 349, 350, 351, 352, 353, 354, 355,
    356, 357, 358, 359, 360, 361,
    // "Vendrask"
    362, 363, 364, 365, 366, 367, 368, 369, 370, 371, 372, 373, 374, 375, 376, 377, 378, 379, 380, 381, 382, 383,
    384, 385, 386, 387, 388, 389, 390, 391, 392, 393, 394, 395, 396, 397, 398, 399, 400, 401, 402, 403, 404, 405,
    406, 407, 408, 409, 410, 411, 412, 413, 414, 415, 416, 417, 418, 419, 420, 421, 422, 423, 424, 425, 426, 427,
    428, 429, 430, 431, 432, 433, 434, 435,
};
// The first 50 rows are commands 312 to 361 and the next 74 are commands 362 to 435. Moving a
// command across that border means changing both counts while their sum stays 124.
constexpr GameCommandDocBlock GameUnary3DocBlocks[] = {{"VRN PC", 50}, {"Vendrask", 74}};

// Numbering starts at 0 again because these indices point into the binary command table. Index 5
// here and index 5 in GameUnary1DocCommands are different commands.
constexpr uint16_t GameBinary1DocCommands[109] = {
    // "VRN"
    0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29,
    30, 31, 32, 33, 34, 35, 36, 37, 38, 39, 40, 41, 42, 43, 44, 45, 46, 47, 48, 49, 50, 51, 52, 53, 54, 55, 56, 57,
    58, 59, 60, 61, 62, 63, 64, 65, 66, 67, 68, 69, 70, 71, 72, 73, 74, 75, 76, 77, 78, 79, 80, 81, 82, 83, 84, 85,
    86, 87, 88, 89, 90, 91, 92, 93, 94, 95, 96, 97, 98, 99, 100, 101, 102, 103, 104, 105, 106, 107, 108,
};
// The fill loop reads exactly as many list entries as the counts say, here entries 0 to 108. A
// count above the length of the list would read past its end.
constexpr GameCommandDocBlock GameBinary1DocBlocks[] = {{"VRN", 109}};

// Continues where the first binary list stopped: 109 to 257 makes 149 entries. Across the four
// binary lists each index from 0 to 471 stands once; a repeated index would give a command two
// rows, and an omitted one would leave it without any.
constexpr uint16_t GameBinary2DocCommands[149] = {
    // "VRN"
    109, 110, 111, 112, 113, 114, 115, 116, 117, 118, 119, 120, 121, 122, 123, 124, 125, 126, 127, 128, 129, 130,
    131, 132, 133, 134, 135, 136, 137, 138, 139, 140, 141, 142, 143, 144, 145, 146, 147, 148, 149, 150, 151, 152,
    153, 154, 155, 156, 157, 158, 159, 160, 161, 162, 163, 164, 165, 166, 167, 168, 169, 170, 171, 172, 173, 174,
    175, 176, 177, 178, 179, 180, 181, 182, 183, 184, 185, 186, 187, 188, 189, 190, 191, 192, 193, 194, 195, 196,
    197, 198, 199, 200, 201, 202, 203, 204, 205, 206, 207, 208, 209, 210, 211, 212, 213, 214, 215, 216, 217, 218,
    219, 220, 221, 222, 223, 224, 225, 226, 227, 228, 229, 230, 231, 232, 233, 234, 235, 236, 237, 238, 239, 240,
    241, 242, 243, 244, 245, 246, 247, 248, 249, 250, 251, 252, 253, 254, 255, 256, 257,
};
// The category text is stored in every row the block covers, so changing it here changes all 149
// rows.
constexpr GameCommandDocBlock GameBinary2DocBlocks[] = {{"VRN", 149}};

// Holds indices 258 to 339, which is 82 entries. The order of the list is the order of the rows,
// so rearranging entries rearranges the documentation without touching the command table.
constexpr uint16_t GameBinary3DocCommands[82] = {
    // "VRN"
    258, 259, 260, 261, 262, 263, 264, 265, 266, 267, 268, 269, 270, 271, 272, 273, 274, 275, 276, 277, 278, 279,
    280, 281, 282, 283, 284, 285, 286, 287, 288, 289, 290, 291, 292, 293, 294, 295, 296, 297, 298, 299, 300, 301,
    302, 303, 304, 305, 306, 307, 308, 309, 310, 311, 312, 313, 314, 315, 316, 317, 318, 319, 320, 321, 322, 323,
    324, 325, 326, 327, 328, 329, 330, 331, 332, 333, 334, 335, 336, 337, 338, 339,
};
// Its place in GDocBlocks, index 6, is what ties this block list to the index list above; nothing
// in the two declarations themselves links them.
constexpr GameCommandDocBlock GameBinary3DocBlocks[] = {{"VRN", 82}};

// The last part of the binary table, 340 to 471. A command appended to the table would get index
// 472 and go to the end of this list; the list length, the count of its block and the row count in
// GameBinaryCommandDocs4 then all grow by one.
constexpr uint16_t GameBinary4DocCommands[132] = {
    // "VRN PC"
    340, 341, 342, 343, 344, 345, 346, 347, 348, 349, 350, 351, 352, 353, 354, 355, 356, 357, 358, 359, 360, 361,
    362, 363, 364, 365, 366, 367, 368, 369, 370, 371, 372, 373, 374, 375, 376, 377, 378, 379, 380, 381, 382, 383,
    384, 385, 386, 387, 388, 389, 390, 391, 392, 393, 394, 395, 396, 397, 398, 399, 400, 401, 402, 403, 404, 405,
    406, 407, 408, 409, 410, 411, 412, 413, 414, 415, 416, 417, 418, 419, 420, 421, 422, 423, 424, 425, 426, 427,
    428, 429, 430, 431, 432, 433, 434, 435, 436, 437, 438, 439, 440, 441, 442, 443, 444, 445, 446, 447, 448, 449,
    450, 451, 452, 453, 454, 455, 456, 457, 458, 459, 460, 461,
    // "Vendrask"
    462, 463, 464, 465, 466, 467, 468, 469, 470, 471,
};
// Covers the 122 + 10 = 132 rows that come from the command table. The 27 documentation-only rows
// behind them belong to no block and carry their own category.
constexpr GameCommandDocBlock GameBinary4DocBlocks[] = {{"VRN PC", 122}, {"Vendrask", 10}};

// Types are held by address and read only when the rows are built, so this table does not depend
// on the type objects being initialized before it. A command without operands still points its
// right type at GameNoType, because MakeCommandDoc dereferences that pointer without a test.
const GameCommandDocOnlyRow GameNularDocOnlyRows[15] = {
    {"newConfig", &GameFile, &GameNoType, "", "ConfigNew", "Files", "1.79", "Creates a new, empty configuration file in memory."},
    {"listConfigNames", &GameArray, &GameNoType, "", "ConfigListNames", "Files", "1.81", "Returns the names of the configuration files loaded by <f>loadConfig</f> or made by <f>newConfig</f>."},
    {"teamMemberNull", &GameTeamMember, &GameNoType, "", "TeamMemberNull", "Agents", "", "A non-existing team member. This value is not equal to anything, including itself."},
    {"teams", &GameArray, &GameNoType, "", "TeamMemberGetTeams", "Agents", "2.92", "Returns the list of all teams."},
    {"agents", &GameArray, &GameNoType, "", "TeamMemberGetAgents", "Agents", "2.92", "Returns the list of all agents."},
    {"hierarchyHead", &GameHierarchyItem, &GameNoType, "", "HierGetHead", "Hierarchy", "2.92", "Returns the root item of the objects hierarchy."},
    {"diag_stopVideo", &GameNothing, &GameNoType, "", "Diag_StopVideo", "Debug", "5164", "Stops the capture of frames that <f>diag_startVideo</f> started."},
    {"diag_captureDialog", &GameNothing, &GameNoType, "", "Diag_PerfCaptureDialog", "Debug", "5501", "Opens the dialog of the last captured frame."},
    {"diag_server", &GameNothing, &GameNoType, "", "Diag_Server", "Debug PC", "2.01", "Shows the diagnostics of the server."},
    {"diag_client", &GameNothing, &GameNoType, "", "Diag_Client", "Debug PC", "2.01", "Shows the diagnostics of the client."},
    {"diag_exportKB", &GameNothing, &GameNoType, "", "Diag_ExportKB", "Debug PC", "2.06", "Writes the knowledge base of the conversations to a file."},
    {"diag_geography", &GameNothing, &GameNoType, "", "Diag_Geography", "Debug PC", "2.54", "Shows the geography map of the landscape."},
    {"diag_operFieldsHistogram", &GameNothing, &GameNoType, "", "Diag_OperFieldsHistogram", "Debug PC", "2.54", "Shows the histogram of the operative fields."},
    {"diag_operFieldsSoldiers", &GameNothing, &GameNoType, "", "Diag_OperFieldsSoldiers", "Debug PC", "2.54", "Shows the operative fields of soldiers."},
    {"diag_operFieldsVehicles", &GameNothing, &GameNoType, "", "Diag_OperFieldsVehicles", "Debug PC", "2.54", "Shows the operative fields of vehicles."},
};

// A name is no unique key: diag_debugFSM stands here twice, once for an object and once for a
// number, and diag_server is also among the rows without operands. The rows stop after the
// description, so their left type stays null and MakeCommandDoc fills in no left operand.
const GameCommandDocOnlyRow GameUnaryDocOnlyRows[43] = {
    {"loadConfig", &GameFile, &GameString, "filename", "ConfigLoad", "Files", "1.79", "Loads a configuration file so that scripts can read, edit and save it."},
    {"createTeam", &GameTeamMember, &GameArray, "[type, name]", "TeamCreate", "Agents", "2.90", "Creates a team of the given type and name."},
    {"deleteTeam", &GameNothing, &GameTeamMember, "team", "TeamDelete", "Agents", "2.90", "Destroys the team."},
    {"teamMember", &GameTeamMember, &GameObject, "person", "ObjGetTeamMember", "Agents", "2.90", "Returns the team member of the person."},
    {"agent", &GameObject, &GameTeamMember, "agent", "TeamMemberGetAgent", "Agents", "2.90", "Returns the person of the agent."},
    {"members", &GameArray, &GameTeamMember, "team", "TeamMemberGetMembers", "Agents", "2.90", "Returns the members of the team."},
    {"teamType", &GameString, &GameTeamMember, "team", "TeamGetType", "Agents", "2.90", "Returns the type of the team."},
    {"teamName", &GameString, &GameTeamMember, "team", "TeamGetName", "Agents", "2.90", "Returns the name of the team."},
    {"formation", &GameString, &GameTeamMember, "team", "TeamGetFormation", "Agents", "2.90", "Returns the formation of the team."},
    {"fromEditor", &GameBool, &GameTeamMember, "teamMember", "TeamMemberGetFromEditor", "Agents", "2.90", "Checks whether the team member was placed in the mission editor."},
    {"leader", &GameTeamMember, &GameTeamMember, "team", "TeamMemberGetLeader", "Agents", "2.92", "Returns the leader of the team."},
    {"isAgent", &GameBool, &GameTeamMember, "teamMember", "TeamMemberIsAgent", "Agents", "2.92", "Checks whether the team member is an agent."},
    {"resources", &GameArray, &GameTeamMember, "teamMember", "TeamMemberGetResources", "Agents", "2.92", "Returns the resources of the team member."},
    {"listInventoryItems", &GameArray, &GameHierarchyItem, "container", "HierListInventoryItems", "Hierarchy", "2.92", "Returns the inventory items held by the container."},
    {"isInventoryItem", &GameBool, &GameHierarchyItem, "item", "HierIsInventoryItem", "Hierarchy", "2.92", "Checks whether the item is an inventory item."},
    {"object", &GameObject, &GameHierarchyItem, "item", "HierGetObject", "Hierarchy", "2.92", "Returns the object of the hierarchy item."},
    {"hierarchyItem", &GameHierarchyItem, &GameObject, "object", "ObjGetHierarchyItem", "Hierarchy", "2.92", "Returns the hierarchy item of the object."},
    {"weight", &GameScalar, &GameHierarchyItem, "item", "HierGetWeight", "Hierarchy", "2.92", "Returns the weight of the item."},
    {"deleteInventoryItem", &GameNothing, &GameHierarchyItem, "item", "HierDeleteInventoryItem", "Hierarchy", "2.92", "Removes the item from its container."},
    {"startSim", &GameNothing, &GameObject, "vehicle", "HierStartSimulation", "Hierarchy", "2.92", "Starts the simulation of the vehicle."},
    {"stopSim", &GameNothing, &GameObject, "vehicle", "HierStopSimulation", "Hierarchy", "2.92", "Stops the simulation of the vehicle."},
    {"PXM_addHeader", &GameNothing, &GameString, "text", "PXM_AddHeader", "PXM", "1.80", "Writes the text as the header of the report file."},
    {"PXM_addEvent", &GameNothing, &GameString, "text", "PXM_AddEvent", "PXM", "1.80", "Writes the text as an event of the report file."},
    {"PXM_addFooter", &GameNothing, &GameString, "text", "PXM_AddFooter", "PXM", "1.80", "Writes the text as the footer of the report file."},
    {"PXM_kills", &GameArray, &GameString, "name", "PXM_GetKills", "PXM", "1.80", "Returns the kills of the player of the name, in the <ar>PXM_Kill</ar> format."},
    {"PXM_killed", &GameArray, &GameString, "name", "PXM_GetKilled", "PXM", "1.80", "Returns who killed the player of the name, in the <ar>PXM_Kill</ar> format."},
    {"PXM_injuries", &GameArray, &GameString, "name", "PXM_GetInjuries", "PXM", "1.80", "Returns the injuries of the player of the name, in the <ar>PXM_Injury</ar> format."},
    {"diag_switchLandscape", &GameNothing, &GameString, "worldname", "Diag_SwitchLandscape", "Debug PC", "1.85", "Switches to the landscape of the world name."},
    {"diag_screenshot", &GameNothing, &GameString, "filename", "Diag_Screenshot", "Debug PC", "1.85", "Saves a screenshot to the file."},
    {"diag_operFieldSoldier", &GameNothing, &GameArray, "[x, z]", "Diag_OperFieldSoldier", "Debug PC", "2.54", "Shows the operative field of soldiers at the position."},
    {"diag_operFieldVehicle", &GameNothing, &GameArray, "[x, z]", "Diag_OperFieldVehicle", "Debug PC", "2.54", "Shows the operative field of vehicles at the position."},
    {"diag_operFieldSoldierTrap", &GameNothing, &GameArray, "[x, z]", "Diag_OperFieldSoldierTrap", "Debug PC", "2.54", "Shows the trap cells of the soldiers' operative field at the position."},
    {"diag_setMapScale", &GameNothing, &GameArray, "[min, max, default]", "Diag_SetMapScale", "Debug", "", "Sets the smallest, greatest and default scale of the map."},
    {"diag_perfCap", &GameNothing, &GameArray, "[section, threshold]", "Diag_PerfCap", "Debug", "2.20", "Reports the section of the frame when it takes longer than the threshold."},
    {"diag_server", &GameNothing, &GameString, "command", "Diag_Server", "Debug", "2.69", "Runs the diagnostic command on the server."},
    {"diag_setMaxBandwidth", &GameNothing, &GameScalar, "bandwidth", "Diag_SetMaxBandwidth", "Debug", "2.69", "Limits the bandwidth of the network connection."},
    {"diag_CPUStress", &GameNothing, &GameScalar, "time", "Diag_CPUStress", "Debug", "2.92", "Keeps the processor busy for the time (in ms) each frame."},
    {"diag_debugFSM", &GameNothing, &GameObject, "unit", "Diag_DebugFSM", "Debug", "5153", "Shows the state machines of the unit in the debugger."},
    {"diag_debugFSM", &GameNothing, &GameScalar, "FSM handle", "Diag_DebugMissionFSM", "Debug", "5500", "Shows the mission state machine of the handle in the debugger."},
    {"diag_captureFrame", &GameNothing, &GameScalar, "frameNo", "Diag_PerfCaptureFrame", "Debug", "5501", "Captures the performance of the frame of the number."},
    {"diag_captureSlowFrame", &GameNothing, &GameArray, "[section, threshold]", "Diag_PerfCaptureSlowFrame", "Debug", "5501", "Captures the performance of the first frame whose section takes longer than the threshold."},
    {"diag_exportLandscapeXYZ", &GameNothing, &GameString, "filename", "Diag_ExportLandscapeXYZ", "Debug", "2.92", "Writes the heights of the landscape to the file as x, y, z lines."},
    {"diag_startVideo", &GameNothing, &GameArray, "[folderName, filePrefix, frameDuration, timeToReadResources]", "Diag_StartVideo", "Debug", "5164", "Saves every frame as a picture in the folder, each frame lasting the duration."},
};

// Binary rows of the configuration files, teams and diagnostics.
const GameCommandDocOnlyRow GameBinaryDocOnlyRows[27] = {
    {"saveConfig", &GameNothing, &GameString, "filename", "ConfigSave", "Files", "1.79", "Save config file. Filename cannot contain any path. File is created in Users\\&lt;username&gt;\\Config.", "_file saveConfig \"test.cfg\"", &GameFile, "file"},
    {"openClass", &GameFile, &GameString, "classname", "ClassOpen", "Files", "1.79", "Opens the subclass of the class with the given name.", "_class = _file openClass \"Settings\"", &GameFile, "class"},
    {"addClass", &GameFile, &GameString, "classname", "ClassAdd", "Files", "1.79", "Adds a subclass with the given name to the class and returns it.", "_class = _file addClass \"Settings\"", &GameFile, "class"},
    {"addClass", &GameFile, &GameArray, "[classname, base]", "ClassAddWithBase", "Files", "1.19", "Adds a subclass with the given name and base class to the class and returns it.", "_class = _file addClass [\"Settings\", \"Defaults\"]", &GameFile, "class"},
    {"deleteClass", &GameNothing, &GameString, "classname", "ClassDelete", "Files", "1.19", "Removes the subclass with the given name from the class.", "_file deleteClass \"Settings\"", &GameFile, "class"},
    {"getValue", &GameAny, &GameString, "name", "ValueGet", "Files", "1.79", "Returns the value of the entry with the given name of the class.", "_value = _class getValue \"speed\"", &GameFile, "class"},
    {"addValue", &GameNothing, &GameArray, "[name, value]", "ValueAdd", "Files", "1.79", "Adds an entry with the given name and value to the class.", "_class addValue [\"speed\", 10]", &GameFile, "class"},
    {"==", &GameBool, &GameFile, "class2", "FileCmpE", "Files", "2.58", "Checks whether two config file handles are the same class.", "", &GameFile, "class1"},
    {"!=", &GameBool, &GameFile, "class2", "FileCmpNE", "Files", "2.58", "Checks whether two config file handles are different classes.", "", &GameFile, "class1"},
    {"addTeamMember", &GameNothing, &GameTeamMember, "member", "TeamMemberAddMember", "Agents", "2.90", "Adds the member to the team.", "_team addTeamMember _member", &GameTeamMember, "team"},
    {"removeTeamMember", &GameNothing, &GameTeamMember, "member", "TeamMemberRemoveMember", "Agents", "2.90", "Removes the member from the team.", "_team removeTeamMember _member", &GameTeamMember, "team"},
    {"==", &GameBool, &GameTeamMember, "teamMember2", "TeamMemberCmpE", "Agents", "2.90", "Checks whether two team members are the same.", "_same = _member1 == _member2", &GameTeamMember, "teamMember1"},
    {"!=", &GameBool, &GameTeamMember, "teamMember2", "TeamMemberCmpNE", "Agents", "2.90", "Checks whether two team members are different.", "_different = _member1 != _member2", &GameTeamMember, "teamMember1"},
    {"addResources", &GameNothing, &GameArray, "[resource1, resource2, ...]", "TeamMemberAddResources", "Agents", "2.90", "Adds the resources to the team member.", "_member addResources [\"legs\", \"hands\"]", &GameTeamMember, "teamMember"},
    {"deleteResources", &GameNothing, &GameArray, "[resource1, resource2, ...]", "TeamMemberDeleteResources", "Agents", "2.90", "Removes the resources from the team member.", "_member deleteResources [\"legs\"]", &GameTeamMember, "teamMember"},
    {"setFormation", &GameNothing, &GameString, "formation", "TeamSetFormation", "Agents", "2.90", "Sets the formation of the team.", "_team setFormation \"WEDGE\"", &GameTeamMember, "team"},
    {"setFromEditor", &GameNothing, &GameBool, "fromEditor", "TeamMemberSetFromEditor", "Agents", "2.90", "Sets whether the team member counts as placed in the mission editor.", "_member setFromEditor true", &GameTeamMember, "teamMember"},
    {"setVariable", &GameNothing, &GameArray, "[name, value, public]", "TeamMemberSetVariable", "Agents", "2.92", "Sets the variable of the team member; with public true it is broadcast to the other machines.", "_member setVariable [\"strength\", 10, false]", &GameTeamMember, "teamMember"},
    {"getVariable", &GameAny, &GameString, "name", "TeamMemberGetVariable", "Agents", "2.92", "Returns the value of the variable of the team member.", "", &GameTeamMember, "teamMember"},
    {"setLeader", &GameNothing, &GameTeamMember, "leader", "TeamMemberSetLeader", "Agents", "2.92", "Makes the member the leader of the team.", "", &GameTeamMember, "team"},
    {"forEachMember", &GameNothing, &GameTeamMember, "team", "TeamForEachMember", "Agents", "2.92", "Runs the code for every member of the team; the member is passed to the code in _x.", "", &GameCode, "command"},
    {"forEachMemberTeam", &GameNothing, &GameTeamMember, "team", "TeamForEachMemberTeam", "Agents", "2.92", "Runs the code for every member of the team that is a team; the member is passed to the code in _x.", "", &GameCode, "command"},
    {"forEachMemberAgent", &GameNothing, &GameTeamMember, "team", "TeamForEachMemberAgent", "Agents", "2.92", "Runs the code for every member of the team that is an agent; the member is passed to the code in _x.", "", &GameCode, "command"},
    {"setCombatMode", &GameNothing, &GameString, "mode", "TeamMemberSetCombatMode", "Agents", "", "Sets the team member's combat mode (engagement rules). Mode can be one of: \"BLUE\" (Never fire), \"GREEN\" (Hold fire - defend only), \"WHITE\" (Hold fire, engage at will), \"YELLOW\" (Fire at will) or \"RED\" (Fire at will, engage at will).", "(teamMember agent1) setCombatMode \"BLUE\"", &GameTeamMember, "teamMember"},
    {"diag_debugFSM", &GameNothing, &GameScalar, "enable", "Diag_DebugFSMToggle", "Debug", "", "Turns the display of the state machines of the entity in the debugger on (1) or off (0).", "player diag_debugFSM 1", &GameObject, "entity"},
    {"vonSay", &GameNothing, &GameArray, "[channel, 2D_3D, frequency, seconds]", "ObjVoNSay", "Debug", "5214", "The person speaks over voice for the given time on the channel, as a 2D or a 3D sound on the frequency.", "", &GameObject, "person"},
    {"diag_setCombatMode", &GameNothing, &GameString, "behaviour", "ObjSetCombatModeMajor", "Debug", "5501", "temporary debugging command", "", &GameObject, "unit"},
};

// Copies all texts, including both operand names whatever the kind of command. Callers with fewer
// than two operands must therefore blank the spare names after this call, not before it. The
// category is a separate argument because it belongs to the block and not to the command.
void SetTexts(CommandDocRow &row, const GameCommandTexts &texts, const char *category) {
  row._leftName = texts.leftName;
  row._rightName = texts.rightName;
  row._description = texts.description;
  row._example = texts.example;
  row._exampleResult = texts.exampleResult;
  row._since = texts.since;
  row._changed = texts.changed;
  row._category = category;
}

// The operand types are not assigned, so they stay as a new row has them. The three overloads for
// table commands differ only in the record type, which lets MakeDocArray use one call for every
// table.
CommandDocRow MakeCommandDoc(const GameNularCommand &command, const char *category) {
  CommandDocRow row;
  row._retType = GetGameCommandType(command.result);
  row._name = command.name;
  row._implementationName = command.implementation;
  SetTexts(row, command.texts, category);
  // Nular commands have no operands, so no operand names.
  row._leftName = row._rightName = RString();
  return row;
}

// The single operand goes to the right side, since it is written after the command's name. The
// left type and the priority name are not assigned.
CommandDocRow MakeCommandDoc(const GameUnaryCommand &command, const char *category) {
  CommandDocRow row;
  row._retType = GetGameCommandType(command.result);
  row._name = command.name;
  row._implementationName = command.implementation;
  row._rightType = GetGameCommandType(command.operand);
  SetTexts(row, command.texts, category);
  // Has to follow SetTexts, which has just written the left name from the command's texts.
  row._leftName = RString();
  return row;
}

CommandDocRow MakeCommandDoc(const GameBinaryCommand &command, const char *category) {
  CommandDocRow row;
  row._retType = GetGameCommandType(command.result);
  row._name = command.name;
  // Among the table commands only binary ones get a priority name. It comes from the command's own
  // priority: 3 gives "compare" and any other number "function".
  row._priorityName = GameCommandPriorityName(command.priority);
  row._implementationName = command.implementation;
  row._leftType = GetGameCommandType(command.left);
  row._rightType = GetGameCommandType(command.right);
  SetTexts(row, command.texts, category);
  return row;
}

// Builds a row from the hand-written tables, where the category comes from the row itself and not
// from a block. The result and right types are dereferenced at once, so neither may be null. The
// example result and the change note have no source here and are not assigned.
CommandDocRow MakeCommandDoc(const GameCommandDocOnlyRow &only) {
  CommandDocRow row;
  row._retType = *only.result;
  row._name = only.name;
  row._implementationName = only.implementation;
  row._rightType = *only.right;
  row._rightName = only.rightName;
  row._since = only.since;
  row._description = only.description;
  row._example = only.example;
  row._category = only.category;
  // A null left type marks a command with no operand or only a right one. Only the binary rows set
  // it, so only they get a priority name and a left operand.
  if (only.left) {
    // The hand-written rows carry no priority of their own; the fixed 4 gives the name "function".
    row._priorityName = GameCommandPriorityName(4);
    row._leftType = *only.left;
    row._leftName = only.leftName;
  }
  return row;
}

// The rows of an array: the documented commands block by block, then the
// documentation-only rows.
template <size_t N, class Command, size_t M>
std::array<CommandDocRow, N> MakeDocArray(std::span<const Command> table, const uint16_t (&commands)[M],
                                          std::span<const GameCommandDocBlock> blocks,
                                          std::span<const GameCommandDocOnlyRow> only = {}) {
  // This only rules out an index list longer than the array. The caller must see to the rest: the
  // block counts add up to M, and M plus the documentation-only rows gives N, as in 104 + 15 =
  // 119. With a smaller sum the last rows would stay as made by default; with a larger one the
  // loops would write past the end.
  static_assert(M <= N);
  std::array<CommandDocRow, N> rows;
  // Runs on across all blocks and is never reset. While the command rows are filled, it is both
  // the row to write and the entry of the index list to read.
  size_t next = 0;
  // In the array of commands without operands, position 94 reads index 103 and is the last row of
  // the first block; position 95 reads index 94 and opens the second block. The indices are not
  // checked against the table, so each must be below its size.
  for (const GameCommandDocBlock &block : blocks)
    for (int i = 0; i < block.count; ++i, ++next) rows[next] = MakeCommandDoc(table[commands[next]], block.category);
  // Starts where the blocks ended, so the first of these rows lands at position M: 104 for the
  // commands without operands, 124 for the last unary array and 132 for the last binary one.
  for (const GameCommandDocOnlyRow &row : only) rows[next++] = MakeCommandDoc(row);
  return rows;
}

// The position in this list is the number of the documentation array, 0 to 7. The accessors below
// pick their blocks by that fixed number, so the order here must match both them and
// GameCommandDocArrays. A swap would still compile but would give rows the wrong categories or
// counts.
const std::span<const GameCommandDocBlock> GDocBlocks[] = {
    GameNularDocBlocks,   GameUnary1DocBlocks,  GameUnary2DocBlocks, GameUnary3DocBlocks,
    GameBinary1DocBlocks, GameBinary2DocBlocks, GameBinary3DocBlocks, GameBinary4DocBlocks,
};

} // namespace

// Every number other than 3 gives "function", including negative ones and those no command uses.
// The result is a string literal, so it stays valid and must not be freed.
const char *GameCommandPriorityName(int32_t priority) { return priority == 3 ? "compare" : "function"; }

// The rows are built on the first call and kept until the program ends, so the returned span stays
// valid and later calls cost nothing. The language makes sure that the initialization runs once
// even if several threads call at the same time. The size is 104 listed commands plus 15
// documentation-only rows.
std::span<const CommandDocRow> GameNularCommandDocs() {
  static const auto rows =
      MakeDocArray<119>(GameNularCommands(), GameNularDocCommands, GDocBlocks[0], std::span(GameNularDocOnlyRows));
  return rows;
}
// No documentation-only rows are passed, so the default empty span applies and the 153 listed
// commands must fill the array alone.
std::span<const CommandDocRow> GameUnaryCommandDocs1() {
  static const auto rows = MakeDocArray<153>(GameUnaryCommands(), GameUnary1DocCommands, GDocBlocks[1]);
  return rows;
}
// Reads the same unary table as its two neighbours; only the index list and the block entry choose
// which part of it is documented.
std::span<const CommandDocRow> GameUnaryCommandDocs2() {
  static const auto rows = MakeDocArray<159>(GameUnaryCommands(), GameUnary2DocCommands, GDocBlocks[2]);
  return rows;
}
// The size is 124 listed commands plus 43 documentation-only rows, 167 in all. A row added to
// GameUnaryDocOnlyRows must raise this number as well, or the fill would run past the array.
std::span<const CommandDocRow> GameUnaryCommandDocs3() {
  static const auto rows =
      MakeDocArray<167>(GameUnaryCommands(), GameUnary3DocCommands, GDocBlocks[3], std::span(GameUnaryDocOnlyRows));
  return rows;
}
// Block entry 4 is the first binary one, since entries 0 to 3 belong to the commands without
// operands and the three unary arrays.
std::span<const CommandDocRow> GameBinaryCommandDocs1() {
  static const auto rows = MakeDocArray<109>(GameBinaryCommands(), GameBinary1DocCommands, GDocBlocks[4]);
  return rows;
}
// The template argument is the number of rows and cannot be deduced from the arguments, so it is
// written out here and has to equal the length of GameBinary2DocCommands.
std::span<const CommandDocRow> GameBinaryCommandDocs2() {
  static const auto rows = MakeDocArray<149>(GameBinaryCommands(), GameBinary2DocCommands, GDocBlocks[5]);
  return rows;
}
// All 82 rows come from the table, one for each of the commands 258 to 339.
std::span<const CommandDocRow> GameBinaryCommandDocs3() {
  static const auto rows = MakeDocArray<82>(GameBinaryCommands(), GameBinary3DocCommands, GDocBlocks[6]);
  return rows;
}

// Made of 132 listed commands and 27 documentation-only rows. That this gives 159, the same size
// as the second unary array, is a coincidence; the two numbers change independently.
std::span<const CommandDocRow> GameBinaryCommandDocs4() {
  static const auto rows =
      MakeDocArray<159>(GameBinaryCommands(), GameBinary4DocCommands, GDocBlocks[7], std::span(GameBinaryDocOnlyRows));
  return rows;
}

// The first call builds all eight arrays, 1097 rows together, because the list is filled by
// calling every accessor. It holds only views; the rows stay in the accessors' own static arrays.
// The position of an array here is the number that GameCommandDocBlocks expects.
std::span<const std::span<const CommandDocRow>> GameCommandDocArrays() {
  static const std::span<const CommandDocRow> arrays[] = {
      GameNularCommandDocs(),   GameUnaryCommandDocs1(),  GameUnaryCommandDocs2(),  GameUnaryCommandDocs3(),
      GameBinaryCommandDocs1(), GameBinaryCommandDocs2(), GameBinaryCommandDocs3(), GameBinaryCommandDocs4(),
  };
  return arrays;
}

// Numbers 0 to 7 are valid; -1 or 8 gives an empty span instead of reading outside the list. The
// blocks describe only the rows taken from the command table: for array 0 they add up to 104 of
// its 119 rows, so a caller that walks an array by its blocks has to handle the remaining rows
// separately.
std::span<const GameCommandDocBlock> GameCommandDocBlocks(int array) {
  return array >= 0 && array < int(std::size(GDocBlocks)) ? GDocBlocks[array] : std::span<const GameCommandDocBlock>();
}
