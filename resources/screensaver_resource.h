#pragma once
// Resource ids of the screen-saver module Orbiscape.scr.

// Windows lists a screen saver under string 1 and shows its icon 100.
#define IDS_DESCRIPTION 1
#define IDI_SAVER 100

#define IDS_NOT_INSTALLED 2
#define IDS_NO_PICTURE 3
#define IDS_BAD_PICTURE 4
