#pragma once
// The welcome dialog: greets a plant the first time its server runs and
// tells the user how to care for it. Modeless, owned by the main window.

// Shows the dialog (at most one at a time).
void showWelcomeDialog();
