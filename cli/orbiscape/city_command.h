#pragma once
// `orbiscape city ...`: looks cities up in the city tables and prints their labels.
//
//   city find NAME                                   numbered cities whose name contains NAME
//   city label NUMBER [--time T] [--bias MINUTES]    the label as the picture shows it
//   city draw PICTURE NUMBER...                      labels those cities on a 24-bit BMP of
//                                                    the whole Earth as a flat map
//   --data DIR (anywhere)                            the folder holding the city tables
//
// argv[0] is "city". Returns 0, 1 when nothing is found, 2 for a usage error.
int runCityCommand(int argc, char** argv);
