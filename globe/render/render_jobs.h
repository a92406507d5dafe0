#pragma once
// The render jobs: the wallpaper and screen-saver images, the two previews of
// the main dialog and the camera path's map picture. Jobs and the
// user-interface thread talk only through the single-word flags below; a
// render reads its abort flag after every pixel, and every wait polls in
// 50 ms rounds while keeping the windows alive.

#include <atomic>
#include <cstdint>
#include <string>

#include "globe/engine/view_settings.h"
#include "globe/render/render_progress.h"
#include "platform/clock.h"

enum RenderJob : int {
    JOB_WALLPAPER = 0,
    JOB_SCREENSAVER = 1,
    JOB_SCREEN_PREVIEW = 2,
    JOB_MAP_PREVIEW = 3,
    JOB_CAMERA_IMAGE = 4,
    JOB_COUNT = 5,
};

enum RenderJobResult : int {
    RENDER_NO_THREAD = 3,  // a render thread cannot be created
    RENDER_NO_MAP = 38,    // the record's map file is missing
};

extern std::atomic<std::int32_t> renderRequested[2];  // wallpaper, screen saver
extern std::atomic<std::int32_t> renderFirst;         // 1: a pending screen saver goes first
extern std::atomic<std::int32_t> renderBusy[JOB_COUNT];
extern std::atomic<std::int32_t> renderAbort[JOB_COUNT];
extern std::atomic<std::int32_t> renderResult[JOB_COUNT];
extern std::atomic<std::int32_t> wallpaperReady;

// What the program around the jobs provides. Handed over once at start-up,
// before the first job, and not changed while jobs run.
struct RenderHost {
    // What the program ships (map packages, city tables); ends in a separator.
    std::string programFolder;
    // The maps are read and the previews written here; the program folder
    // when empty. Ends in a separator.
    std::string dataFolder;
    std::string wallpaperImagePath;
    std::string screenSaverImagePath;
    std::int32_t outputWidth = 1024;  // size of the wallpaper and screen-saver images
    std::int32_t outputHeight = 768;
    // The records and options the user-interface thread owns and edits: the
    // two outputs' records (OUTPUT_COUNT of them), the map preview's record
    // and the program options. A job copies what it needs on that thread when
    // it is started, so the thread may change them at any time. nullptr: the
    // built-in records and options.
    const ViewSettings* outputSettings = nullptr;
    const ViewSettings* mapPreviewSettings = nullptr;
    const ProgramOptions* options = nullptr;
    // Seconds since 1970 (UTC), read when a render starts.
    std::int64_t (*clock)() = platform::currentTime;
    // Where the renders report their progress; nullptr: nowhere.
    const ProgressSink* progress = nullptr;
    // The page (output index) the dialogs edit; nullptr: the wallpaper's.
    int (*currentPage)() = nullptr;
    // Keeps the windows alive during waits; nullptr: nothing to do.
    void (*pumpMessages)() = nullptr;
    // The image size of the view that shows a preview job's picture;
    // nullptr: the built-in sizes below.
    void (*imageViewSize)(RenderJob job, std::int32_t* width, std::int32_t* height) = nullptr;
    // Shows a finished preview (an empty path clears the view); its result
    // becomes the screen preview's result. nullptr: the file only.
    int (*loadImageFile)(RenderJob job, const char* path) = nullptr;
};

// The jobs keep their own copy of the host. No job may run meanwhile.
void setRenderHost(const RenderHost& host);

// Built-in image sizes of the preview views.
inline constexpr std::int32_t kScreenPreviewWidth = 256;
inline constexpr std::int32_t kScreenPreviewHeight = 192;
inline constexpr std::int32_t kMapPreviewWidth = 300;
inline constexpr std::int32_t kMapPreviewHeight = 150;

// Marks outputs as wanted without starting any (kind as below); the next
// requestRenderJobs, the main dialog's timer, starts them.
void queueRenderJobs(int kind);

// kind: -1 none (start what is pending), 0 wallpaper, 1 screen saver, 2 both.
// `first` 1 puts a pending screen saver before a pending wallpaper. `wait`
// first stops running output renders (at most 100 rounds of 50 ms). Starts at
// most one output render; 0, or 3 when its thread cannot be created.
int requestRenderJobs(int kind, int first, bool wait);
// The thread body of the two output renders (index 0 or 1), callable directly.
void renderOutputJob(int index);

// Stop the running preview of the kind, then start a new one; 0 or 3.
int startScreenPreview();
int startMapPreview();
// Renders the camera path dialog's picture on the calling thread.
int renderCameraImage();

// Asks every job to stop and waits for the threads (at most `rounds` of 50 ms).
void stopAllRenderJobs(int rounds);

// Reduces the output width or height to the map's aspect ratio.
void fitToMapAspect(ViewSettings& record);
// The random size and position of the screen area, as the output renders
// lay it out on their copy.
void randomScreenArea(ViewSettings& record);

// Where the previews write: "OCScrPrv.bmp", "OCMapPrv.bmp", "OCCamImg.bmp" in
// the host's data folder.
std::string previewImagePath(RenderJob job);
