// The city sub-command as a program of its own until the orbiscape command's
// dispatcher takes it in: `orbiscape-city find Paris`.

#include "cli/orbiscape/city_command.h"

int main(int argc, char** argv) { return runCityCommand(argc, argv); }
