/*
 * Works out the pixel size of the whole desktop in two independent ways: one asks an X server
 * through a libX11 opened at run time, the other parses the JSON text of sway's outputs without
 * contacting sway. A caller may use width and height only after true: the X path can write them
 * and still return false, while the sway path writes them on success only.
 */
#include "cli/orbiscape/wallpaper/screen_size.h"

#include <dlfcn.h>

#include <algorithm>
#include <limits>

#include <nlohmann/json.hpp>

bool x11ScreenSize(const std::string& display, std::int32_t& width, std::int32_t& height) {
    if (display.empty()) return false;
    // Loaded when needed, so that the command runs on systems without X too.
    void* library = dlopen("libX11.so.6", RTLD_NOW | RTLD_LOCAL);
    if (!library) return false;
    using OpenDisplay = void* (*)(const char*);
    using ScreenFunction = int (*)(void*, int);
    using DefaultScreen = int (*)(void*);
    using CloseDisplay = int (*)(void*);
    auto openDisplay = reinterpret_cast<OpenDisplay>(dlsym(library, "XOpenDisplay"));
    auto defaultScreen = reinterpret_cast<DefaultScreen>(dlsym(library, "XDefaultScreen"));
    auto displayWidth = reinterpret_cast<ScreenFunction>(dlsym(library, "XDisplayWidth"));
    auto displayHeight = reinterpret_cast<ScreenFunction>(dlsym(library, "XDisplayHeight"));
    auto closeDisplay = reinterpret_cast<CloseDisplay>(dlsym(library, "XCloseDisplay"));
    bool found = false;
    // All five functions must be found before the first call, and the connection is closed before
    // dlclose lets go of the code it runs on.
    if (openDisplay && defaultScreen && displayWidth && displayHeight && closeDisplay) {
        if (void* connection = openDisplay(display.c_str())) {
            int screen = defaultScreen(connection);
            width = displayWidth(connection, screen);
            height = displayHeight(connection, screen);
            found = width > 0 && height > 0;
            closeDisplay(connection);
        }
    }
    dlclose(library);
    return found;
}

bool swayScreenSize(const std::string& outputsJson, std::int32_t& width, std::int32_t& height) {
    // With false as the third argument, bad text gives a discarded value instead of an exception;
    // that is no array, so it ends at the next test.
    nlohmann::json outputs = nlohmann::json::parse(outputsJson, nullptr, false);
    if (!outputs.is_array()) return false;
    constexpr std::int64_t kFar = std::numeric_limits<std::int32_t>::max();
    // The box starts inside out: the first accepted output replaces all four edges, and with none
    // right stays below left, which the last test turns into false.
    std::int64_t left = kFar, top = kFar, right = -kFar, bottom = -kFar;
    for (const nlohmann::json& output : outputs) {
        if (!output.is_object()) continue;
        const auto active = output.find("active");
        const auto rectangle = output.find("rect");
        if (active == output.end() || !active->is_boolean() || !active->get<bool>() || rectangle == output.end())
            continue;
        const nlohmann::json& rect = *rectangle;
        auto field = [&](const char* name) -> std::int64_t {
            const auto it = rect.find(name);
            return it != rect.end() && it->is_number_integer() ? it->get<std::int64_t>() : -1;
        };
        std::int64_t x = field("x"), y = field("y"), w = field("width"), h = field("height");
        if (w <= 0 || h <= 0 || w > 65535 || h > 65535 || x < -65535 || y < -65535 || x > 65535 || y > 65535) continue;
        left = std::min(left, x);
        top = std::min(top, y);
        // For 1920x1080 at 0,200 beside 2560x1440 at 1920,0 the edges become 0 and 4480 across, 0
        // and 1440 down.
        right = std::max(right, x + w);
        bottom = std::max(bottom, y + h);
    }
    if (right <= left || bottom <= top || right - left > 65535 || bottom - top > 65535) return false;
    width = static_cast<std::int32_t>(right - left);
    height = static_cast<std::int32_t>(bottom - top);
    return true;
}
