#pragma once
#include <string>

// Orbiscape's side of the cloud update worker: its options, the main
// dialog's map list, the "CloudServer" setting, the render requests and the
// options dialog's refresh at the end of a run.

// The REG_SZ value in the program's key that names another server of the
// composite ("host" or "host:port"), for mirrors and tests.
inline constexpr char kCloudServerValue[] = "CloudServer";
// The REG_SZ value with the cloud picture's whole address, as the options
// dialog's "Cloud image URL" sets it; it wins over "CloudServer".
inline constexpr char kCloudUrlValue[] = "CloudURL";

// The address the dialog shows when no "CloudURL" is stored: the default
// composite, on the "CloudServer" host when one is set.
std::string defaultCloudUrl();

// Hands the worker what it needs; once the program folder is known.
void connectCloudUpdate();

// At start-up, with the main dialog in place: the current mode counts as the
// previous run's, so that the first run is no change of source, and the
// first routine run starts.
void startFirstCloudUpdate();
