#include "globe/app/cloud_wiring.h"

#include <windows.h>

#include <string>
#include <vector>

#include "common/program_support.h"
#include "common/registry.h"
#include "common/win32_handles.h"
#include "globe/app/app_state.h"
#include "globe/app/options_dialog.h"
#include "globe/clouds/cloud_update.h"
#include "globe/render/render_jobs.h"
#include "platform/clock.h"
#include "resources/orbiscape_resource.h"

namespace {

std::int32_t cloudsMode() {
    return app.options.cloudsMode;
}

bool useIdle() {
    return app.options.useIdle != 0;
}

std::vector<std::string> mapListNames() {
    std::vector<std::string> names;
    HWND list = app.mainDialog ? GetDlgItem(app.mainDialog, IDC_MAP_LIST) : nullptr;
    if (!list) return names;
    const LRESULT count = SendMessageA(list, CB_GETCOUNT, 0, 0);
    for (LRESULT i = 0; i < count; ++i) {
        const LRESULT length = SendMessageA(list, CB_GETLBTEXTLEN, static_cast<WPARAM>(i), 0);
        if (length < 0) continue;
        std::string name(static_cast<std::size_t>(length) + 1, '\0');
        SendMessageA(list, CB_GETLBTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(name.data()));
        name.resize(static_cast<std::size_t>(length));
        names.push_back(name);
    }
    return names;
}

std::string serverSetting() {
    // Far more than any host name and port; a longer value is no server name.
    char text[300] = "";
    ScopedRegKey key;
    if (registry::openKeyForReading(kSettingsKey, key.receive()))
        registry::readString(key.get(), kCloudServerValue, text, sizeof text);
    return text;
}

// On the starting (user-interface) thread, so that a URL just changed in the
// options dialog is the one fetched.
std::string urlSetting() {
    return app.cloudUrl;
}

// On the worker thread: flags only; the main dialog's timer starts the renders.
void requestBothRenders() {
    renderFirst.store(0);
    queueRenderJobs(2);
}

// On the worker thread: a posted message, which the dialog's own thread acts on.
void cloudRunFinished() {
    if (HWND dialog = openOptionsDialog()) PostMessageA(dialog, MSG_CLOUD_RUN_FINISHED, 0, 0);
}

}  // namespace

void connectCloudUpdate() {
    CloudUpdateHost host;
    host.programFolder = programSupport.programDir;
    host.dataFolder = programSupport.dataDir;
    host.cloudsMode = cloudsMode;
    host.useIdle = useIdle;
    host.mapNames = mapListNames;
    host.serverSetting = serverSetting;
    host.urlSetting = urlSetting;
    host.requestRenders = requestBothRenders;
    host.runFinished = cloudRunFinished;
    host.clock = platform::currentTime;
    setCloudUpdateHost(host);
}

std::string defaultCloudUrl() {
    return chosenCloudUrl("", serverSetting());
}

void startFirstCloudUpdate() {
    setLastCloudMode(app.options.cloudsMode);
    startCloudUpdate(CLOUD_TRIGGER_ROUTINE);
}
