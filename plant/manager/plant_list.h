#pragma once
// The "Available Plants" list: every plant file of the data folder with its
// icon and name, ticked when the plant is to be shown, and the commands that
// keep the plant servers, the start list and the data folder in line with it.

#include <windows.h>

#include <cstdint>
#include <string>

#include "plant/engine/plant_file.h"

// Reads the first bytes of "<program folder>Data\<fileName>" (icon and name)
// without sharing the file, so it fails while a plant server writes it.
// 0, or 1 when the file cannot be opened or is shorter than that.
int readPlantName(const char* fileName, std::uint8_t (&bytes)[kPlantPreviewBytes]);

// Rebuilds the plant entries from the data folder.
void scanPlants();
// Sets up the list view once: check boxes, one column, the icons.
void setUpPlantList(HWND list);
// Rebuilds the entries and the list; ticks the plants of the start list.
void fillPlantList(HWND list);

// The file name of item `index` and whether it is ticked; false when there is
// no such item.
bool plantItem(HWND list, int index, std::string* fileName, bool* ticked);

// Starts a server for every ticked plant that has none, closes those of the
// unticked ones and rebuilds the start list. Nothing at all while the desktop
// shows web content.
void applyPlants(HWND list);

// "Add...": copies a chosen plant file into the data folder, unticked.
void addPlantFile(HWND dialog, HWND list);
// "Delete": closes the selected plant's server and deletes its files.
void deletePlant(HWND list);
