#include "globe/app/render_wiring.h"

#include "common/program_support.h"
#include "globe/app/app_state.h"
#include "globe/app/main_dialog.h"
#include "globe/controls/dialog_controls.h"
#include "globe/render/render_jobs.h"
#include "globe/views/camera_path_dialog.h"
#include "platform/clock.h"

namespace {

// The main dialog's previews, or the camera path dialog's map while it is open.
ImageView* viewOfJob(RenderJob job) {
    return job == JOB_CAMERA_IMAGE ? cameraPathMap() : previewView(job);
}

int pageBeingEdited() {
    return currentPage;
}

// Called on render threads: the views' sizes are single words, and a load
// only replaces the image under the view's lock and posts to the view.
void previewImageSize(RenderJob job, std::int32_t* width, std::int32_t* height) {
    ImageView* view = viewOfJob(job);
    if (!view || !view->window()) return;
    if (view->displayedWidth() > 0 && view->displayedHeight() > 0) {
        *width = view->displayedWidth();
        *height = view->displayedHeight();
    }
}

int loadPreviewImage(RenderJob job, const char* path) {
    ImageView* view = viewOfJob(job);
    if (!view || !view->window()) return 0;
    return view->loadImageFile(path);
}

}  // namespace

void connectRenderJobs(const ProgressSink* progress) {
    RenderHost host;
    host.programFolder = programSupport.programDir;
    host.dataFolder = programSupport.dataDir;
    host.wallpaperImagePath = app.wallpaperImagePath;
    host.screenSaverImagePath = app.screenSaverImagePath;
    host.outputWidth = app.outputWidth;
    host.outputHeight = app.outputHeight;
    host.outputSettings = app.outputSettings;
    host.mapPreviewSettings = &app.mapPreviewSettings;
    host.options = &app.options;
    host.clock = platform::currentTime;
    host.progress = progress;
    host.currentPage = pageBeingEdited;
    host.pumpMessages = pumpMessages;
    host.imageViewSize = previewImageSize;
    host.loadImageFile = loadPreviewImage;
    setRenderHost(host);
}
