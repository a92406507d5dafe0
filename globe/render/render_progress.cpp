#include "globe/render/render_progress.h"

std::atomic<const ProgressSink*> progressSink{nullptr};

void reportRenderProgress(int percent) {
    if (const ProgressSink* sink = progressSink.load(std::memory_order_acquire)) sink->report(sink->context, percent);
}
