#include "globe/clouds/status_line.h"

#include <cstring>

char statusText[kStatusTextCapacity] = "Idle";
std::atomic<std::int32_t> statusProgress{0};
std::atomic<const StatusWindow*> statusWindow{nullptr};

void reportStatus(const char* text, std::int32_t progress) {
    if (text) {
        std::size_t length = std::strlen(text);
        if (length >= kStatusTextCapacity) length = kStatusTextCapacity - 1;
        std::memcpy(statusText, text, length);
        statusText[length] = '\0';
    }
    statusProgress.store(progress);
    if (const StatusWindow* window = statusWindow.load()) window->show(window->context, statusText, progress);
}
