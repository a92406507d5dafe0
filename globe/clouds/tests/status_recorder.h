#pragma once
// A registered status window that keeps every text and progress it is told,
// for the tests of whatever reports through the status line.

#include <cstdint>
#include <string>
#include <vector>

#include "globe/clouds/status_line.h"

struct StatusRecorder {
    std::vector<std::string> texts;
    std::vector<int> progress;
    StatusWindow sink{[](void* self, const char* text, std::int32_t value) {
                          auto* r = static_cast<StatusRecorder*>(self);
                          r->texts.push_back(text);
                          r->progress.push_back(value);
                      },
                      this};
    StatusRecorder() { setStatusWindow(&sink); }
    ~StatusRecorder() { clearStatusWindow(&sink); }
    StatusRecorder(const StatusRecorder&) = delete;
    StatusRecorder& operator=(const StatusRecorder&) = delete;
};
