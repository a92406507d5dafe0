#pragma once
// Start-up preparation: every map package in the program folder without its
// map file is unpacked into the map file, its 300 x 150 preview and, for a
// new resolution, the cloud map of that resolution, all made in the
// context's map folder (mapFolderOf: the data folder when there is one).

#include "globe/render/render_context.h"

enum PreparationResult : int {
    PREPARE_OK = 0,
    PREPARE_NO_THREAD = 3,
    PREPARE_PACKAGE_OPEN = 25,
    PREPARE_MAP_CREATE = 26,
    PREPARE_MAP_CUT = 27,
    PREPARE_TILE = 28,
    PREPARE_MAP_WRITE = 32,
    PREPARE_MAP_REOPEN = 33,
    PREPARE_PREVIEW_CREATE = 34,
    PREPARE_PREVIEW_CUT = 35,
    PREPARE_PREVIEW_READ = 36,
    PREPARE_PREVIEW_WRITE = 37,
    PREPARE_NO_INFORMATION = 39,
    PREPARE_INFORMATION_READ = 40,
    PREPARE_CLOUD_MAP = 83,
};

// Unpacks one package (its name without extension) of the context's program
// folder; reports through the status line. 0 or a PreparationResult.
int extractPackage(const RenderContext& context, const char* name);

// Runs extractPackage(context, name) on a thread of its own and returns its
// result once it has ended (PREPARE_NO_THREAD when no thread can be
// started). The Windows program shows its progress dialog meanwhile.
using ExtractionRunner = int (*)(const RenderContext& context, const char* name, void* runnerData);

// Waits on the calling thread; the native command's runner.
int runExtractionAndWait(const RenderContext& context, const char* name, void* runnerData);

// Unpacks on the calling thread: the runner for a caller that already runs
// the whole preparation on a worker thread.
int extractOnThisThread(const RenderContext& context, const char* name, void* runnerData);

// Every package of the context's program folder, in the folder's order; 0 or
// the first failure.
int prepareMaps(const RenderContext& context, ExtractionRunner runner, void* runnerData);

// True when some package of the context's program folder has no complete
// map file yet, so that prepareMaps will unpack it.
bool packagesNeedUnpacking(const RenderContext& context);

// prepareMaps on the calling thread with the cloud maps made on a second
// one meanwhile: the same files, in about the time of the longer of the two.
int prepareMapsOnTwoThreads(const RenderContext& context);
