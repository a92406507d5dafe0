#pragma once
// What the globe program and its screen-saver module agree on: where the
// module finds the program and its picture, and how it says that it shows.

// The program's key under HKEY_CURRENT_USER.
inline constexpr char kSaverProgramKey[] = "Software\\Tandemix\\Orbiscape";
// REG_SZ written by the program at every start: its folder, ending in a backslash.
inline constexpr char kProgramFolderValue[] = "ProgramFolder";
// REG_SZ written by the program at every start: the per-user folder it writes
// its pictures into, ending in a backslash. Absent: an older program, whose
// pictures lie in its program folder.
inline constexpr char kDataFolderValue[] = "DataFolder";
// 4 bytes, non-zero while the module shows the picture full screen.
inline constexpr char kScreenSaverActiveValue[] = "ScreenSaverActive";

inline constexpr char kProgramFileName[] = "Orbiscape.exe";
inline constexpr char kScreenSaverImageName[] = "OCScrsvr.bmp";
inline constexpr char kScreenSaverModuleName[] = "Orbiscape.scr";

// Option words of the program that concern the screen saver (three E's: the
// word the program has always understood).
inline constexpr char kRenderScreenSaverOption[] = "-SCREEENSAVER";
inline constexpr char kConfigureScreenSaverOption[] = "-CONFIGURESS";
