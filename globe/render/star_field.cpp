#include "globe/render/star_field.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

#include "globe/engine/random_table.h"
#include "platform/crt_random.h"

namespace {

std::array<float, 100> buildStarBrightnessTable() {
    std::array<float, 100> table{};
    for (int i = 0; i < 100; ++i) table[i] = static_cast<float>(0.25 + 0.75 * std::pow(i / 100.0, 64));
    return table;
}

// The largest star radius, 2.5 times a brightness of at most 1.
constexpr double kStarReach = 2.5;

// The C library's rand() keeps its state per thread on Windows; so does this.
thread_local platform::CrtRandom crtRandom;

std::int32_t advanceCursor(std::int32_t by) {
    std::int32_t cursor = randomCursor.load(std::memory_order_relaxed);
    std::int32_t next = static_cast<std::int32_t>((static_cast<std::int64_t>(cursor) + by) % kRandomTableSize);
    if (next < 0) next += kRandomTableSize;
    randomCursor.store(next, std::memory_order_relaxed);
    return next;
}

}  // namespace

const std::array<float, 100> starBrightnessTable = buildStarBrightnessTable();

bool StarField::setUp(std::int32_t outputWidth, int densityPercent, int brightnessPercent) {
    release();
    if (outputWidth <= 0) return false;
    cellsPerRow_ = (outputWidth + kStarCellSize - 1) / kStarCellSize;
    width_ = outputWidth;
    std::size_t records = static_cast<std::size_t>(kStarRingRows) * cellsPerRow_ * kStarsPerCell;
    ring_ = new (std::nothrow) StarRecord[records];
    if (!ring_) {
        cellsPerRow_ = 0;
        return false;
    }
    std::memset(ring_, 0, records * sizeof(StarRecord));
    density_ = densityPercent / 100.0;
    brightness_ = brightnessPercent / 100.0;
    fillStarCells(1);
    fillStarCells(2);
    lastCellRow_ = 0;
    return true;
}

void StarField::release() {
    delete[] ring_;
    ring_ = nullptr;
    cellsPerRow_ = 0;
    width_ = 0;
}

void StarField::fillStarCells(int row) {
    for (std::int32_t column = 0; column < cellsPerRow_; ++column) {
        StarRecord* stars = mutableCell(row, column);
        std::int32_t i = (crtRandom.next() + randomCursor.load(std::memory_order_relaxed)) % kRandomTableSize;
        // A density above 100 % from a damaged record must not overfill the
        // cell; a negative one gives no stars.
        int count = static_cast<int>(density_ * (randomTable[i] + 1.0) / 2.0 * 15.0);
        count = std::clamp(count, 0, kStarsPerCell - 1);
        randomCursor.store((i + 1) % kRandomTableSize, std::memory_order_relaxed);
        for (int s = 0; s < count; ++s) {
            int index = std::min(static_cast<int>(100.0 * drawRandom()), 99);
            float v = starBrightnessTable[index];
            stars[s].x = static_cast<float>(kStarCellSize * drawRandom());
            stars[s].y = static_cast<float>(kStarCellSize * drawRandom());
            stars[s].radius = 2.5f * v;
            stars[s].intensity = std::sqrt(v);
        }
        stars[count].radius = 0.0f;
    }
}

void StarField::advanceToRow(std::int32_t y) {
    if (!ring_) return;
    advanceCursor(y);
    std::int32_t cellRow = y / kStarCellSize;
    if (cellRow == lastCellRow_) return;
    std::size_t rowBytes = static_cast<std::size_t>(cellsPerRow_) * kStarsPerCell * sizeof(StarRecord);
    std::memmove(mutableCell(0, 0), cell(1, 0), 2 * rowBytes);
    fillStarCells(2);
    lastCellRow_ = cellRow;
}

double StarField::coverAt(std::int32_t x, std::int32_t y) const {
    if (!ring_) return 0.0;
    static constexpr int kNeighbours[9][2] = {{-1, 0}, {0, 0},  {1, 0}, {-1, 1}, {0, 1},
                                              {1, 1},  {-1, 2}, {0, 2}, {1, 2}};
    std::int32_t cellRow = y / kStarCellSize;
    std::int32_t cx = x / kStarCellSize;
    // A star reaches at most its radius (below 2.5 pixels) beyond its own
    // cell, so a neighbour cell farther than that from the pixel adds nothing;
    // skipping it leaves the sum unchanged.
    const int inX = x % kStarCellSize;
    const int inY = y % kStarCellSize;
    const bool reachLeft = inX <= kStarReach, reachRight = kStarCellSize - inX <= kStarReach;
    const bool reachUp = inY <= kStarReach, reachDown = kStarCellSize - inY <= kStarReach;
    double total = 0.0;
    for (const auto& [dx, k] : kNeighbours) {
        if ((dx < 0 && !reachLeft) || (dx > 0 && !reachRight) || (k == 0 && !reachUp) || (k == 2 && !reachDown))
            continue;
        std::int32_t column = cx + dx;
        if (column < 0 || column >= cellsPerRow_) continue;
        double x0 = kStarCellSize * column;
        double y0 = kStarCellSize * (cellRow + k) - kStarCellSize;
        for (const StarRecord* star = cell(k, column); star->radius != 0.0f; ++star) {
            double sx = x0 + star->x;
            double sy = y0 + star->y;
            double d2 = (x - sx) * (x - sx) + (y - sy) * (y - sy);
            double r2 = static_cast<double>(star->radius) * star->radius;
            if (d2 <= r2) total += (r2 - d2) / r2 * star->intensity * (1.0 - total);
        }
    }
    return total * brightness_;
}

void StarField::markReach(std::int32_t y, std::uint8_t* reach) const {
    std::memset(reach, 0, static_cast<std::size_t>(std::max(width_, 0)));
    if (!ring_) return;
    const std::int32_t cellRow = y / kStarCellSize;
    const int inY = y % kStarCellSize;
    for (int k = 0; k < kStarRingRows; ++k) {
        // The stars of the cells above and below reach at most 2.5 pixels
        // into this row of cells.
        if ((k == 0 && inY > 4) || (k == 2 && inY < kStarCellSize - 5)) continue;
        const double y0 = kStarCellSize * (cellRow + k) - kStarCellSize;
        for (std::int32_t column = 0; column < cellsPerRow_; ++column) {
            const double x0 = kStarCellSize * column;
            for (const StarRecord* star = cell(k, column); star->radius != 0.0f; ++star) {
                // The chord of the star's disc in this row, widened by a
                // hundredth of a pixel each way. The centre's coordinates and
                // the differences to a pixel are exact in doubles, so
                // coverAt's squares and sum are off by a few units in the
                // last place only and cannot reach past it.
                constexpr double kMargin = 0.01;
                const double radius = std::fabs(star->radius);
                const double dy = std::fabs(y - (y0 + star->y));
                if (!(dy <= radius + kMargin)) continue;
                const double halfChord = std::sqrt(std::max(0.0, radius * radius - dy * dy)) + kMargin;
                const double sx = x0 + star->x;
                const std::int32_t from = std::max(0, static_cast<std::int32_t>(std::floor(sx - halfChord)));
                const std::int32_t to = std::min(width_ - 1, static_cast<std::int32_t>(std::ceil(sx + halfChord)));
                for (std::int32_t x = from; x <= to; ++x) reach[x] = 1;
            }
        }
    }
}
