#pragma once
// The plant dialog as the rest of the server sees it: what opening and
// closing it does to the shared block, the library's sizing handles and the
// worker. The block holds one edit at a time: the edited plant, its
// rectangle and its aspect.

// SH_OPEN_DIALOG: brings an open dialog to the front; otherwise the block
// names this plant with its rectangle and aspect, so that the library shows
// the sizing handles and resizes at that aspect.
void openPlantDialog();

// SH_DIALOG_CLOSED: the block names no plant any more and the library is
// told (SH_EDIT_ENDED), so the handles go.
void plantDialogClosed();

// SH_CLOSE_DIALOG and shutdown: the dialog closes as with OK. An edit open
// without a dialog window ends the same way.
void closePlantDialog();
