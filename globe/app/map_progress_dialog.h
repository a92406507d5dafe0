#pragma once
// The modal "Extracting and preparing image data" dialog that the start-up
// shows while map packages are unpacked on a thread of their own.

#include "globe/render/render_context.h"

// Runs job(argument) on a new thread while the progress dialog (owned by the
// main dialog, if any) shows the status line; returns the job's result once
// both have ended, or 3 when no thread can be started. The dialog closes with
// the result even when the job ends before the dialog has appeared.
int runWithProgressDialog(int (*job)(void* argument), void* argument);

// The runner the map preparation uses on Windows.
int extractWithProgressDialog(const RenderContext& context, const char* name, void* runnerData);

// The whole preparation of the maps: when packages need unpacking, all of
// it on one thread behind one progress dialog (a dialog per package costs a
// window's creation and teardown each time); otherwise on this thread, with
// no dialog. 0 or a PreparationResult.
int prepareMapsWithProgressDialog(const RenderContext& context);
