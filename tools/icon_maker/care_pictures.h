#pragma once
// The plant dialog's small pictures: the Care page's (dry, wet, watering
// can, barren, pure fertilizer, fertilizer, darkness, sunlight, cold, hot)
// and the tab images (watering can, note pad, question mark), as functions
// of a point in the unit square (y down).

#include <string>

struct PictureColour {
    double red, green, blue;
};

// The colour of the picture `name` at (x, y), or false where it is
// transparent. Unknown names are transparent everywhere.
bool carePictureColour(const std::string& name, double x, double y, PictureColour& colour);

// True for the names carePictureColour knows.
bool isCarePicture(const std::string& name);
