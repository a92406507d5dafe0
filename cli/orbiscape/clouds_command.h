#pragma once

// `orbiscape clouds ...`: the cloud steps on the files of a folder.
//
//   clouds transform [--from FILE] [--dir DIR]   Clouds.dat -> "Clouds (0 km).map" and its preview
//   clouds generate N [--dir DIR]                "Clouds (0 km).map" -> "Clouds (N km).map"
//   clouds download [--host HOST[:PORT]] [--timeout SECONDS] [--dir DIR]
//                                                the composite into Clouds.net
//
// argv[0] is "clouds" (the table's cloudsCommand passes the rest). Returns
// 0, 2 for a usage error, else the failing step's result code as the exit
// status (1 when that code is not a valid one).
int runCloudsCommand(int argc, char** argv);
