#pragma once
// The one check of a view record that comes from outside the program: the
// registry, a preset or camera-path file, the command line. Every such
// record goes through checkViewRecord before anything renders from it.

#include "globe/engine/view_settings.h"

enum ViewRecordCheck : int {
    VIEW_RECORD_OK = 0,       // every field was in its range
    VIEW_RECORD_CLAMPED = 1,  // usable now: fields out of range were brought into it
    VIEW_RECORD_REFUSED = 2,  // unknown version, or a map name that is no plain name
};

// Brings every stored field into its range: a non-finite number becomes the
// built-in record's value, a finite one is clamped (angles are reduced to
// one turn, which shows the same place); counts never exceed their arrays.
// A record of an unknown version, or whose map name could name a file
// outside the program folder, is refused and left as it was. Runtime fields
// are not looked at: every render recomputes them.
int checkViewRecord(ViewSettings& record);
