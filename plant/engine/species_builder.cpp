/*
 * Builds the bytes of a plant file: a header whose species records are appended one by one,
 * followed by node records of a fixed size. Records are named by their byte offset from the start
 * of the header, which stays valid while the buffer grows. finish must come after the last
 * addition, as it stores the final size.
 */
#include "plant/engine/species_builder.h"

SpeciesBuilder::SpeciesBuilder() : bytes_(sizeof(PlantHeader), 0) {
    // Species data begins right after the fixed fields.
    bytes_.resize(kSpeciesDataStart);
    bytes_.resize((bytes_.size() + 7) & ~std::size_t{7}, 0);
}

std::uint32_t SpeciesBuilder::addBytes(const void* data, std::size_t length) {
    // Rounds up to a multiple of 8: a size of 13 becomes 16, and 16 stays.
    bytes_.resize((bytes_.size() + 7) & ~std::size_t{7}, 0);
    auto offset = static_cast<std::uint32_t>(bytes_.size());
    const auto* in = static_cast<const std::uint8_t*>(data);
    bytes_.insert(bytes_.end(), in, in + length);
    return offset;
}

std::uint32_t SpeciesBuilder::appendUnaligned(const void* data, std::size_t length) {
    auto offset = static_cast<std::uint32_t>(bytes_.size());
    const auto* in = static_cast<const std::uint8_t*>(data);
    bytes_.insert(bytes_.end(), in, in + length);
    return offset;
}

std::uint32_t SpeciesBuilder::addCurve(const std::vector<CurvePoint>& points, double repeatCount, double repeatStart,
                                       double repeatEnd) {
    Curve head{static_cast<double>(points.size()), repeatCount, repeatStart, repeatEnd};
    std::vector<std::uint8_t> encoded(sizeof(head) + points.size() * sizeof(CurvePoint));
    std::memcpy(encoded.data(), &head, sizeof(head));
    if (!points.empty()) std::memcpy(encoded.data() + sizeof(head), points.data(), points.size() * sizeof(CurvePoint));
    // Curves with identical bytes, repeat values included, are stored once and share an offset.
    // Scaling lives in CurveRef, so references with different divisors can still share a curve.
    for (const auto& known : curves_)
        if (known.first == encoded) return known.second;
    std::uint32_t offset = addBytes(encoded.data(), encoded.size());
    curves_.emplace_back(std::move(encoded), offset);
    return offset;
}

CurveRef SpeciesBuilder::curve(const std::vector<CurvePoint>& points, double xDivisor, double yMultiplier) {
    CurveRef ref{};
    ref.offset = static_cast<std::int32_t>(addCurve(points));
    ref.xDivisor = xDivisor;
    ref.yMultiplier = yMultiplier;
    return ref;
}

std::vector<std::uint8_t> SpeciesBuilder::finish() {
    header().headerSize = size();
    return bytes_;
}

std::vector<std::uint8_t> plantFileBytes(const std::vector<std::uint8_t>& header, const std::vector<PlantNode>& nodes,
                                         std::uint32_t nodeRecordSize) {
    std::vector<std::uint8_t> file(header);
    for (const PlantNode& node : nodes) {
        std::size_t at = file.size();
        // Bytes beyond the PlantNode stay zero. nodeRecordSize must be at least sizeof(PlantNode),
        // or the copy would run past the end.
        file.resize(at + nodeRecordSize, 0);
        std::memcpy(file.data() + at, &node, sizeof(PlantNode));
    }
    return file;
}
