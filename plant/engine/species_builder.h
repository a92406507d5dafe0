#pragma once
// Lays out a plant file's header and species data: records and curves are
// appended at 8-byte aligned offsets and referred to by those offsets. Used
// by the species compiler and by tests that need a small plant.

#include <cstdint>
#include <cstring>
#include <vector>

#include "plant/engine/plant_file.h"

class SpeciesBuilder {
public:
    SpeciesBuilder();

    PlantHeader& header() { return *reinterpret_cast<PlantHeader*>(bytes_.data()); }
    std::uint32_t size() const { return static_cast<std::uint32_t>(bytes_.size()); }

    std::uint32_t addBytes(const void* data, std::size_t length);
    // Right after the previous bytes: for parts of one record (rules after
    // their node type, faces after their mesh, entries after a table head).
    std::uint32_t appendUnaligned(const void* data, std::size_t length);
    template <class Record>
    std::uint32_t add(const Record& record) {
        return addBytes(&record, sizeof(Record));
    }
    template <class Record>
    void patch(std::uint32_t offset, const Record& record) {
        std::memcpy(bytes_.data() + offset, &record, sizeof(Record));
    }
    template <class Record>
    Record read(std::uint32_t offset) const {
        Record record;
        std::memcpy(&record, bytes_.data() + offset, sizeof(Record));
        return record;
    }

    // A curve through the points (x ascending), shared when the same curve
    // was added before.
    std::uint32_t addCurve(const std::vector<CurvePoint>& points, double repeatCount = 0.0, double repeatStart = 0.0,
                           double repeatEnd = 0.0);
    CurveRef curve(const std::vector<CurvePoint>& points, double xDivisor = 1.0, double yMultiplier = 1.0);
    CurveRef constant(double value) { return curve({{0.0, value}}); }

    // The header and species data with headerSize set.
    std::vector<std::uint8_t> finish();

private:
    std::vector<std::uint8_t> bytes_;
    std::vector<std::pair<std::vector<std::uint8_t>, std::uint32_t>> curves_;
};

// A plant file: the given header bytes followed by the node records.
std::vector<std::uint8_t> plantFileBytes(const std::vector<std::uint8_t>& header, const std::vector<PlantNode>& nodes,
                                         std::uint32_t nodeRecordSize);
