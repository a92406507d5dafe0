#pragma once
// What a render and the preparation of the maps take from the program around
// them. The composer reads nothing else from the process: two renders with
// different contexts may run side by side, and a test names every input.

#include <cstdint>
#include <string>

#include "globe/engine/view_settings.h"
#include "globe/render/render_progress.h"
#include "platform/thread.h"

struct RenderContext {
    // What the program ships and never changes: the map packages, the city
    // tables and the built-in cloud composite; ends in a path separator.
    std::string programFolder;
    // The clock reading the render is made at, seconds since 1970 (UTC): the
    // render time is taken from it (prepareRenderRecord), the random cloud
    // texture drifts with it and the city labels tell its local times.
    std::int64_t now = 0;
    // The program options a render follows: "TimeBias" and "TransMove" move
    // the render time, "TimeBias" the city clocks, "CloudsMode" 0 lets the
    // clouds drift.
    ProgramOptions options;
    // Where the progress of a frame goes; nullptr: nowhere.
    const ProgressSink* progress = nullptr;
    // Threads that compose a frame's rows together (1: the calling thread
    // alone), and the priority of the helpers: the job's own, so that an
    // idle-priority render stays idle on every core.
    int threads = 1;
    platform::ThreadPriority priority = platform::ThreadPriority::Normal;
    // What the program makes and reads back: the unpacked maps and their
    // previews, the cloud files and maps. Empty: the program folder, as for
    // the native command, whose folder is its own.
    std::string dataFolder = {};
};

inline const std::string& mapFolderOf(const RenderContext& context) {
    return context.dataFolder.empty() ? context.programFolder : context.dataFolder;
}

// The moment the city labels show: the clock reading moved by "TimeBias".
inline std::int64_t cityClock(const RenderContext& context) {
    return context.now + std::int64_t{context.options.timeBias} * 60;
}
