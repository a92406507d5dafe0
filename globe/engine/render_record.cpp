#include "globe/engine/render_record.h"

#include "globe/engine/astronomy.h"
#include "globe/engine/map_file.h"
#include "globe/engine/view_setup.h"

bool prepareRenderRecord(ViewSettings& record, const std::string& programFolder, std::int64_t now,
                         const ProgramOptions& options, const OutputLayout& layout) {
    // A copy, so that a record whose map is missing comes back as it was.
    ViewSettings work = record;
    if (readMapInfo(programFolder, work) == -1) return false;
    setRenderTime(work, now, options);
    if (layout) layout(work);
    setupView(work);
    record = work;
    return true;
}
