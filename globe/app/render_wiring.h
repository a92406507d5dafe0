#pragma once
// Orbiscape's side of the render jobs: what it hands them at start-up.

#include "globe/render/render_progress.h"

// Hands the render jobs what they need of the program: its folder, the image
// paths, the output size, its records and options (which the jobs copy when
// they start), the clock, where progress goes (nullptr: nowhere), the page
// being edited and the message pump for their waits. After the paths and
// the output size are known, before the first render is requested.
void connectRenderJobs(const ProgressSink* progress);
