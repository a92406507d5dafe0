/*
 * Runs the render jobs on background threads and steers them through atomic flags. A start copies
 * the host's record and options on the calling thread, raises the busy flag and launches the job;
 * the job completes its copy in renderInto, renders an image file and ends in finish, which clears
 * the flag. Output renders are started one at a time from pending marks, while each preview kind
 * stops its own predecessor first. The camera picture takes the same path but on the caller's
 * thread. A thread must be joined and its busy flag clear before its record, options and thread
 * object are used again.
 */
#include "globe/render/render_jobs.h"

#include <algorithm>
#include <cstring>

#include "base/ensure.h"
#include "globe/engine/map_file.h"
#include "globe/engine/random_table.h"
#include "globe/engine/render_record.h"
#include "globe/render/frame_composer.h"
#include "platform/clock.h"
#include "platform/thread.h"

// A mark outlives calls that cannot start its output and is cleared only when that output is about
// to start.
std::atomic<std::int32_t> renderRequested[2];
std::atomic<std::int32_t> renderFirst{0};
std::atomic<std::int32_t> renderBusy[JOB_COUNT];
std::atomic<std::int32_t> renderAbort[JOB_COUNT];
std::atomic<std::int32_t> renderResult[JOB_COUNT];
std::atomic<std::int32_t> wallpaperReady{0};

namespace {

// Together these limit a waiting request to about 100 x 50 ms = 5 seconds.
constexpr int kWaitRounds = 100;
constexpr int kWaitRoundMs = 50;

// Written by setRenderHost only, while no job runs.
RenderHost host;

platform::Thread jobThreads[JOB_COUNT];

// Must choose the same folder as mapFolderOf does for a render's context, or the map width read
// here and the map rendered could come from different places.
const std::string& mapFolder() {
    return host.dataFolder.empty() ? host.programFolder : host.dataFolder;
}

// Working records and options. A job's copies are taken on the user-interface
// thread when it is started, so that this thread, which owns the host's
// records, is the only one that reads them; a job's copies belong to it until
// its busy flag clears.
ViewSettings outputWork[2];
ViewSettings screenPreviewWork;
ViewSettings mapPreviewWork;
ProgramOptions jobOptions[JOB_COUNT];

void pumpAndSleep() {
    if (host.pumpMessages) host.pumpMessages();
    platform::sleepMilliseconds(kWaitRoundMs);
}

// Any value other than the screen saver's counts as the wallpaper, so the result can index the
// two-element arrays.
int currentPage() {
    int page = host.currentPage ? host.currentPage() : OUTPUT_WALLPAPER;
    return page == OUTPUT_SCREENSAVER ? OUTPUT_SCREENSAVER : OUTPUT_WALLPAPER;
}

// The user-interface thread's records and options, or the built-in ones.
ViewSettings outputRecord(int output) {
    auto index = output == OUTPUT_SCREENSAVER ? OUTPUT_SCREENSAVER : OUTPUT_WALLPAPER;
    return host.outputSettings ? host.outputSettings[index] : defaultOutputSettings(index);
}
ViewSettings mapPreviewRecord() {
    return host.mapPreviewSettings ? *host.mapPreviewSettings : defaultMapPreviewSettings();
}
ProgramOptions hostOptions() {
    return host.options ? *host.options : ProgramOptions{};
}

// The built-in size is stored first, so a host callback may leave it untouched. The lower limit of
// 1 keeps later divisions by these sizes valid. Previews call this from their own threads, so the
// callback must cope with that.
void imageViewSize(RenderJob job, std::int32_t* width, std::int32_t* height) {
    if (job == JOB_SCREEN_PREVIEW) {
        *width = kScreenPreviewWidth;
        *height = kScreenPreviewHeight;
    } else {
        *width = kMapPreviewWidth;
        *height = kMapPreviewHeight;
    }
    if (host.imageViewSize) host.imageViewSize(job, width, height);
    *width = std::max(*width, 1);
    *height = std::max(*height, 1);
}

int loadImageFile(RenderJob job, const char* path) {
    return host.loadImageFile ? host.loadImageFile(job, path) : 0;
}

bool aborted(RenderJob job) {
    return renderAbort[job].load() != 0;
}

// The preview map of the page's map: "Photographic (144 km)" for
// "Photographic (10 km)".
void usePreviewMap(ViewSettings& record, const char* pageMapName) {
    // Built in a local buffer, so pageMapName may point into the record being changed.
    char name[sizeof record.mapName];
    withMapResolution(pageMapName, name, sizeof name, PREVIEW_KM);
    std::memcpy(record.mapName, name, sizeof name);
    record.mapName[sizeof record.mapName - 1] = '\0';
}

// Completes the job's record for a render now, with the job's options, and
// renders it; RENDER_NO_MAP when the record's map is missing.
int renderInto(RenderJob job, ViewSettings& record, const std::string& target, const OutputLayout& layout = {}) {
    // The values are matched to RenderContext's fields by position: folder, time, options,
    // progress. Reordering that struct's leading fields would change their meaning here.
    RenderContext context{host.programFolder, host.clock ? host.clock() : platform::currentTime(), jobOptions[job],
                          host.progress};
    context.dataFolder = host.dataFolder;
    // Every processor helps, at the job's own priority: an output render
    // under "UseIdle" stays idle on every core.
    context.threads = platform::processorCount();
    bool outputJob = job == JOB_WALLPAPER || job == JOB_SCREENSAVER;
    // Uses the same option copy that set the output thread's own priority, so helpers and job
    // thread agree. Previews stay at normal priority whatever the option says.
    context.priority =
        outputJob && jobOptions[job].useIdle ? platform::ThreadPriority::Idle : platform::ThreadPriority::Normal;
    if (!prepareRenderRecord(record, mapFolderOf(context), context.now, context.options, layout)) return RENDER_NO_MAP;
    return renderFrame(context, target.c_str(), record, &renderAbort[job], host.outputWidth, host.outputHeight);
}

// The result is stored before busy is cleared, so whoever sees the flag at 0 also reads the final
// result. This must be a job's last step: from then on a new start may overwrite its record and
// options.
void finish(RenderJob job, int result) {
    ENSURE(job >= 0 && job < JOB_COUNT);
    renderResult[job].store(result);
    renderBusy[job].store(0);
}

// The index travels in the pointer value itself, so no argument memory has to outlive the start.
void outputThread(void* argument) {
    renderOutputJob(static_cast<int>(reinterpret_cast<std::intptr_t>(argument)));
}

void screenPreviewThread(void*) {
    ViewSettings& record = screenPreviewWork;
    // Stays the result when the full map's width cannot be found, as the zoom below cannot be
    // worked out without it.
    int result = RENDER_NO_MAP;
    // The full map's width as the page's record last saw it; read it when the
    // main dialog has not yet.
    ViewSettings full = record;
    if (full.mapWidth <= 0) readMapInfo(mapFolder(), full);
    usePreviewMap(record, full.mapName);
    if (full.mapWidth > 0) {
        // The zoom that shows on the preview map and picture what the output
        // shows on the full map and screen.
        auto layout = [&full](ViewSettings& r) {
            imageViewSize(JOB_SCREEN_PREVIEW, &r.outputWidth, &r.outputHeight);
            // Scales by the ratio of the map widths and divides by the ratio of the picture
            // widths. With a full map 8000 wide, a preview map 1000 wide, an output of 1024 and a
            // view of 256, zoom 1 becomes 1 x 8 / 4 = 2. It needs r.mapWidth to be the preview
            // map's width already, and the output width set just above.
            r.zoom = r.zoom * full.mapWidth / r.mapWidth / (static_cast<double>(host.outputWidth) / r.outputWidth);
        };
        result = renderInto(JOB_SCREEN_PREVIEW, record, previewImagePath(JOB_SCREEN_PREVIEW), layout);
    }
    // A stopped preview leaves the view alone. Otherwise the result of loading the picture
    // replaces the render's 0, while a failed render keeps its own code and clears the view.
    if (!aborted(JOB_SCREEN_PREVIEW)) {
        if (result == 0)
            result = loadImageFile(JOB_SCREEN_PREVIEW, previewImagePath(JOB_SCREEN_PREVIEW).c_str());
        else
            loadImageFile(JOB_SCREEN_PREVIEW, "");
    }
    finish(JOB_SCREEN_PREVIEW, result);
}

// A picture of the whole preview map in the preview view, shaped like the map.
void wholeMapLayout(RenderJob job, ViewSettings& record) {
    imageViewSize(job, &record.outputWidth, &record.outputHeight);
    fitToMapAspect(record);
}

void mapPreviewThread(void*) {
    ViewSettings& record = mapPreviewWork;
    int result = renderInto(JOB_MAP_PREVIEW, record, previewImagePath(JOB_MAP_PREVIEW),
                            [](ViewSettings& r) { wholeMapLayout(JOB_MAP_PREVIEW, r); });
    // Unlike the screen preview, a failure clears the view without looking at the abort flag, and
    // the result of loading is not kept.
    if (result != 0)
        loadImageFile(JOB_MAP_PREVIEW, "");
    else if (!aborted(JOB_MAP_PREVIEW))
        loadImageFile(JOB_MAP_PREVIEW, previewImagePath(JOB_MAP_PREVIEW).c_str());
    finish(JOB_MAP_PREVIEW, result);
}

// Stops the running preview of a kind. Past the usual 100 rounds it waits
// on: a new run must not write the record and file the old one still writes.
void stopPreview(RenderJob job) {
    while (renderBusy[job].load()) {
        renderAbort[job].store(1);
        pumpAndSleep();
    }
    // Busy clears shortly before the thread function returns, so the join covers that last stretch
    // and frees the thread object for the next start.
    jobThreads[job].join();
}

int startPreview(RenderJob job, void (*body)(void*)) {
    stopPreview(job);
    ViewSettings page = outputRecord(currentPage());
    // The screen preview keeps the full map's name for now, because its thread needs that map's
    // width before switching to the preview map. The map preview needs no such width and switches
    // here.
    if (job == JOB_SCREEN_PREVIEW) {
        screenPreviewWork = page;
    } else {
        mapPreviewWork = mapPreviewRecord();
        usePreviewMap(mapPreviewWork, page.mapName);
    }
    jobOptions[job] = hostOptions();
    renderResult[job].store(0);
    renderAbort[job].store(0);
    // Raised before the thread starts, so that a quick job cannot clear the flag first and leave
    // it stuck at 1. A failed start has to take it back.
    renderBusy[job].store(1);
    if (!jobThreads[job].start(body, nullptr, platform::ThreadPriority::Normal)) {
        renderBusy[job].store(0);
        renderResult[job].store(RENDER_NO_THREAD);
        return RENDER_NO_THREAD;
    }
    return renderResult[job].load();
}

}  // namespace

// Job threads read the host's fields directly and without a lock, hence the rule that none may run
// during this assignment.
void setRenderHost(const RenderHost& newHost) {
    host = newHost;
}

std::string previewImagePath(RenderJob job) {
    ENSURE(job == JOB_SCREEN_PREVIEW || job == JOB_MAP_PREVIEW || job == JOB_CAMERA_IMAGE);
    const char* name = job == JOB_SCREEN_PREVIEW ? "OCScrPrv.bmp"
                       : job == JOB_MAP_PREVIEW  ? "OCMapPrv.bmp"
                                                 : "OCCamImg.bmp";
    return mapFolder() + name;
}

// Only one side shrinks and neither drops below 1. For a 2:1 map, 256 x 192 becomes 256 x 128 and
// 400 x 100 becomes 200 x 100. A record with a missing size is left unchanged.
void fitToMapAspect(ViewSettings& record) {
    if (record.mapWidth <= 0 || record.mapHeight <= 0 || record.outputWidth <= 0 || record.outputHeight <= 0) return;
    double a = static_cast<double>(record.mapWidth) / record.mapHeight;
    double b = static_cast<double>(record.outputWidth) / record.outputHeight;
    if (a > b)
        record.outputHeight = std::max(1, static_cast<std::int32_t>(record.outputWidth / a));
    else if (a < b)
        record.outputWidth = std::max(1, static_cast<std::int32_t>(a * record.outputHeight));
}

// Works on the area as fractions of the whole, 0 to 1, by way of its centre and size. The size is
// drawn before the position, because the room left for the centre depends on it.
void randomScreenArea(ViewSettings& record) {
    if (!record.randomSize && !record.randomPosition) return;
    double w = record.areaRight - record.areaLeft;
    double h = record.areaBottom - record.areaTop;
    double cx = (record.areaLeft + record.areaRight) / 2;
    double cy = (record.areaTop + record.areaBottom) / 2;
    if (record.randomSize && w > 0 && h > 0) {
        double a = w / h;
        double u = 0.1 + 0.9 * drawRandom();
        // The longer side takes the drawn size and the other follows from the aspect ratio, so
        // neither exceeds u. An area of 0.5 x 0.25 has ratio 2; with u = 0.4 it becomes 0.4 x 0.2.
        if (a > 1) {
            w = u;
            h = w / a;
        } else {
            h = u;
            w = a * h;
        }
    }
    if (record.randomPosition) {
        // Spreads the centre over the positions that keep the area inside: with w = 0.4, a draw of
        // 0.5 gives 0.6 x 0.5 + 0.2 = 0.5.
        cx = (1 - w) * drawRandom() + w / 2;
        cy = (1 - h) * drawRandom() + h / 2;
    }
    // Needed when only the size is random, since a grown area around its old centre may stick out.
    // With w = 0.4, a centre of 0.9 moves to 0.8 and the area spans 0.6 to 1.
    cx = std::min(std::max(cx, w / 2), 1 - w / 2);
    cy = std::min(std::max(cy, h / 2), 1 - h / 2);
    record.areaLeft = cx - w / 2;
    record.areaRight = cx + w / 2;
    record.areaTop = cy - h / 2;
    record.areaBottom = cy + h / 2;
}

void queueRenderJobs(int kind) {
    if (kind == 0 || kind == 2) renderRequested[OUTPUT_WALLPAPER].store(1);
    if (kind == 1 || kind == 2) renderRequested[OUTPUT_SCREENSAVER].store(1);
}

int requestRenderJobs(int kind, int first, bool wait) {
    queueRenderJobs(kind);
    // Values of 2 and above fall back to 0; only 1 changes the order below.
    renderFirst.store(first < 2 ? first : 0);

    if (wait) {
        // One count serves both outputs: if stopping the wallpaper takes 60 rounds, 40 remain for
        // the screen saver.
        int rounds = 0;
        for (int index : {OUTPUT_WALLPAPER, OUTPUT_SCREENSAVER}) {
            while (renderBusy[index].load() && rounds < kWaitRounds) {
                renderAbort[index].store(1);
                // The running job used up its mark when it started, so the mark is set again to
                // have the stopped output rendered anew.
                renderRequested[index].store(1);
                pumpAndSleep();
                ++rounds;
            }
        }
    }
    // Outputs never overlap. The marks stay set, so a later call can start them.
    if (renderBusy[OUTPUT_WALLPAPER].load() || renderBusy[OUTPUT_SCREENSAVER].load()) return 0;

    int order[2] = {OUTPUT_WALLPAPER, OUTPUT_SCREENSAVER};
    if (renderFirst.load() == 1) std::swap(order[0], order[1]);
    for (int index : order) {
        if (!renderRequested[index].load() || renderBusy[index].load()) continue;
        jobThreads[index].join();
        // Cleared before the start, so a request arriving during the render counts as a new one. A
        // start that fails is not retried until it is requested again.
        renderRequested[index].store(0);
        renderAbort[index].store(0);
        renderBusy[index].store(1);
        outputWork[index] = outputRecord(index);
        jobOptions[index] = hostOptions();
        auto priority = jobOptions[index].useIdle ? platform::ThreadPriority::Idle : platform::ThreadPriority::Normal;
        if (!jobThreads[index].start(outputThread, reinterpret_cast<void*>(static_cast<std::intptr_t>(index)),
                                     priority)) {
            renderBusy[index].store(0);
            renderResult[index].store(RENDER_NO_THREAD);
            return RENDER_NO_THREAD;
        }
        renderResult[index].store(0);
        // The other output, if marked, waits for a later call.
        break;
    }
    return 0;
}

// Relies on outputWork and jobOptions having been filled for this index, as requestRenderJobs does
// before starting the thread. An inactive record ends with result 0 and no image written.
void renderOutputJob(int index) {
    auto job = static_cast<RenderJob>(index);
    ViewSettings& record = outputWork[index];
    int result = 0;
    if (record.active) {
        const std::string& target = index == OUTPUT_WALLPAPER ? host.wallpaperImagePath : host.screenSaverImagePath;
        result = renderInto(job, record, target, [](ViewSettings& r) {
            r.outputWidth = host.outputWidth;
            r.outputHeight = host.outputHeight;
            randomScreenArea(r);
        });
        if (result == 0 && !aborted(job) && index == OUTPUT_WALLPAPER) wallpaperReady.store(1);
    }
    finish(job, result);
}

int startScreenPreview() {
    return startPreview(JOB_SCREEN_PREVIEW, screenPreviewThread);
}

int startMapPreview() {
    return startPreview(JOB_MAP_PREVIEW, mapPreviewThread);
}

int renderCameraImage() {
    ViewSettings record = mapPreviewRecord();
    // No thread is started, but the flags are still set because renderInto hands over this job's
    // abort flag and finish clears its busy flag.
    renderBusy[JOB_CAMERA_IMAGE].store(1);
    renderAbort[JOB_CAMERA_IMAGE].store(0);
    usePreviewMap(record, outputRecord(currentPage()).mapName);
    jobOptions[JOB_CAMERA_IMAGE] = hostOptions();
    int result = renderInto(JOB_CAMERA_IMAGE, record, previewImagePath(JOB_CAMERA_IMAGE),
                            [](ViewSettings& r) { wholeMapLayout(JOB_CAMERA_IMAGE, r); });
    loadImageFile(JOB_CAMERA_IMAGE, result != 0 ? "" : previewImagePath(JOB_CAMERA_IMAGE).c_str());
    finish(JOB_CAMERA_IMAGE, result);
    return result;
}

// Jobs still busy after the last round are not joined, so the wait stays bounded. Marks in
// renderRequested are not cleared, and a later requestRenderJobs would start them.
void stopAllRenderJobs(int rounds) {
    for (auto& flag : renderAbort) flag.store(1);
    for (int round = 0; round < rounds; ++round) {
        bool busy = false;
        // The camera job is left out of both loops: it runs on its caller's thread and has none to
        // join.
        for (int job = 0; job < JOB_CAMERA_IMAGE; ++job) busy = busy || renderBusy[job].load();
        if (!busy) break;
        pumpAndSleep();
    }
    for (int job = 0; job < JOB_CAMERA_IMAGE; ++job)
        if (!renderBusy[job].load()) jobThreads[job].join();
}
