/*
 * Forwards a percentage to the sink's callback, synchronously on the calling thread.
 */
#include "globe/render/render_progress.h"

void reportRenderProgress(const ProgressSink* sink, int percent) {
    if (sink) sink->report(sink->context, percent);
}
