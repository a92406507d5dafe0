#pragma once
// The plant dialog as the rest of the server sees it: the modeless dialog a
// double-click on the plant opens, with its Care, Options and Info pages.
// While it is open the shared block names this plant with its rectangle and
// aspect, so that the library shows the sizing handles; OK stores the edits
// into the plant's header, Cancel puts the plant back where it stood.

// SH_OPEN_DIALOG: brings an open dialog to the front, or opens it beside
// the plant.
void openPlantDialog();

// SH_DIALOG_CLOSED: the block names no plant any more and the library is
// told (SH_EDIT_ENDED), so the handles go.
void plantDialogClosed();

// SH_CLOSE_DIALOG and shutdown: the dialog closes as with OK. An edit open
// without a dialog window ends the same way.
void closePlantDialog();
