#pragma once
// Stars behind the Earth, made afresh for every frame while the composer
// walks down the picture: only three rows of 16 x 16-pixel cells (the row
// above, the current one and the next) exist at any time.

#include <array>
#include <cstdint>

inline constexpr int kStarCellSize = 16;  // pixels each way
inline constexpr int kStarsPerCell = 16;  // records; the last always ends the list
inline constexpr int kStarRingRows = 3;

struct StarRecord {
    float x;  // 0..16 from the cell's left edge
    float y;
    float radius;  // 0 ends the cell's list
    float intensity;
};
static_assert(sizeof(StarRecord) == 16);

// Entry i = 0.25 + 0.75 (i/100)^64: nearly every star faint, a few bright.
extern const std::array<float, 100> starBrightnessTable;

class StarField {
public:
    StarField() = default;
    ~StarField() { release(); }
    StarField(const StarField&) = delete;
    StarField& operator=(const StarField&) = delete;

    // For an output width and the signed density percentage; false (and no
    // stars) when the ring cannot be allocated or the width is not positive.
    bool setUp(std::int32_t outputWidth, int densityPercent, int brightnessPercent);
    // At the start of every output row, y = 0 at the top.
    void advanceToRow(std::int32_t y);
    // 0..1, how far a background pixel of the current row goes towards white.
    double coverAt(std::int32_t x, std::int32_t y) const;
    // Sets reach[x] (one byte for each of the output width's columns) to 1
    // where a star of the current row's cells may cover pixel (x, y), else
    // to 0; coverAt is 0 wherever it is 0. Most of the sky is dark: this
    // spares coverAt's walk through the neighbour cells there.
    void markReach(std::int32_t y, std::uint8_t* reach) const;
    void release();
    bool active() const { return ring_ != nullptr; }

    // Generates the stars of every cell of ring row `row` (0..2).
    void fillStarCells(int row);
    const StarRecord* cell(int row, std::int32_t column) const {
        return ring_ + (static_cast<std::size_t>(row) * cellsPerRow_ + column) * kStarsPerCell;
    }
    std::int32_t cellsPerRow() const { return cellsPerRow_; }

private:
    StarRecord* mutableCell(int row, std::int32_t column) {
        return ring_ + (static_cast<std::size_t>(row) * cellsPerRow_ + column) * kStarsPerCell;
    }

    StarRecord* ring_ = nullptr;
    std::int32_t cellsPerRow_ = 0;
    std::int32_t width_ = 0;
    std::int32_t lastCellRow_ = 0;
    double density_ = 0;
    double brightness_ = 0;
};
