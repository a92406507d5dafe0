#pragma once
// The sub-commands of `orbiscape`. Each gets the arguments after its name and
// returns the process exit code (see command_line.h). A new sub-command is a
// file of its own, its entry declared here and one line in kCommands (main.cpp).

int sunCommand(int argc, char** argv);
int viewCommand(int argc, char** argv);
int cityCommand(int argc, char** argv);
int prepareCommand(int argc, char** argv);
int renderCommand(int argc, char** argv);
int cloudsCommand(int argc, char** argv);
int wallpaperCommand(int argc, char** argv);
