#pragma once

// `orbiscape clouds ...`: the cloud steps on the files of a folder. argv[0]
// is "clouds". Returns 0, 2 for a usage error, else the failing step's code
// as an exit status (1 when that code is not a valid one).
int runCloudsCommand(int argc, char** argv);
