#include "plant/engine/plant_file.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

#include "base/byte_order.h"
#include "plant/engine/plant_validate.h"
#include "platform/clock.h"
#include "platform/file.h"

namespace {

constexpr int kOpenAttempts = 20;
constexpr std::int32_t kOpenRetryMilliseconds = 500;
constexpr std::size_t kMaxPathChars = 256;
// More rule counters than a uint8 ruleCount can use would only waste memory.
constexpr std::uint32_t kMaxNodeRecordSize = kPlantNodeFixedBytes + 255;

std::uint32_t strideFor(std::uint32_t recordSize) {
    return (recordSize + 7u) & ~7u;
}

std::uint64_t* allocateZeroed(std::uint64_t bytes) {
    std::uint64_t words = (bytes + 7) / 8;
    if (words > SIZE_MAX / 8) return nullptr;
    return new (std::nothrow) std::uint64_t[static_cast<std::size_t>(words)]();
}

}  // namespace

bool Plant::adoptHeader(const std::uint8_t* header, std::uint32_t headerSize) {
    // At least the whole fixed record, so that every field access stays inside.
    std::uint64_t bytes = std::max<std::uint64_t>(headerSize, sizeof(PlantHeader));
    std::unique_ptr<std::uint64_t[]> storage(allocateZeroed(bytes));
    if (!storage) return false;
    std::memcpy(storage.get(), header, headerSize);
    headerStorage_ = std::move(storage);
    headerSize_ = headerSize;
    return true;
}

bool Plant::adoptNodes(const std::uint8_t* records, std::uint32_t count, std::uint32_t recordSize) {
    std::uint32_t stride = strideFor(recordSize);
    std::unique_ptr<std::uint64_t[]> storage(allocateZeroed((static_cast<std::uint64_t>(count) + 1) * stride));
    if (!storage) return false;
    auto* out = reinterpret_cast<std::uint8_t*>(storage.get());
    for (std::uint32_t i = 0; i < count; ++i)
        std::memcpy(out + static_cast<std::uint64_t>(i) * stride, records + static_cast<std::uint64_t>(i) * recordSize,
                    recordSize);
    nodeStorage_ = std::move(storage);
    nodeStride_ = stride;
    header().nodeCount = count;
    header().nodeCapacity = count;
    return true;
}

bool Plant::growNodeArray() {
    PlantHeader& h = header();
    // At least a quarter more each time, so that a small increment does not
    // make growing to thousands of nodes copy the array thousands of times.
    std::uint32_t increment =
        std::max(std::clamp<std::uint32_t>(h.capacityIncrement, 1, kMaxCapacityIncrement), h.nodeCapacity / 4);
    std::uint64_t capacity = static_cast<std::uint64_t>(h.nodeCapacity) + increment;
    if (capacity >= UINT32_MAX) return false;
    std::unique_ptr<std::uint64_t[]> storage(allocateZeroed((capacity + 1) * nodeStride_));
    if (!storage) return false;
    std::memcpy(storage.get(), nodeStorage_.get(), static_cast<std::size_t>(h.nodeCount) * nodeStride_);
    nodeStorage_ = std::move(storage);
    h.nodeCapacity = static_cast<std::uint32_t>(capacity);
    return true;
}

void Plant::closeGap(std::uint32_t index) {
    auto* base = reinterpret_cast<std::uint8_t*>(nodeStorage_.get());
    std::uint32_t count = header().nodeCount;
    // Records index + 1 .. count (the last being the zero slot) move down one.
    std::memmove(base + static_cast<std::size_t>(index) * nodeStride_,
                 base + static_cast<std::size_t>(index + 1) * nodeStride_,
                 static_cast<std::size_t>(count - index) * nodeStride_);
    std::memset(base + static_cast<std::size_t>(count) * nodeStride_, 0, nodeStride_);
}

namespace {

// Where a plant's bytes come from: the file, or memory for the fuzz target.
class PlantSource {
public:
    virtual ~PlantSource() = default;
    virtual std::int32_t read(void* destination, std::int32_t count) = 0;
    virtual bool seek(std::int64_t position) = 0;
    virtual std::int64_t size() = 0;
};

class FileSource : public PlantSource {
public:
    explicit FileSource(platform::FileHandle file) : file_(file) {}
    std::int32_t read(void* destination, std::int32_t count) override {
        return platform::readFile(file_, destination, count);
    }
    bool seek(std::int64_t position) override { return platform::seekFile(file_, position); }
    std::int64_t size() override { return platform::fileSize(file_); }

private:
    platform::FileHandle file_;
};

class MemorySource : public PlantSource {
public:
    MemorySource(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
    std::int32_t read(void* destination, std::int32_t count) override {
        std::size_t n = std::min<std::size_t>(static_cast<std::size_t>(count), size_ - position_);
        if (n) std::memcpy(destination, data_ + position_, n);
        position_ += n;
        return static_cast<std::int32_t>(n);
    }
    bool seek(std::int64_t position) override {
        if (position < 0 || static_cast<std::uint64_t>(position) > size_) return false;
        position_ = static_cast<std::size_t>(position);
        return true;
    }
    std::int64_t size() override { return static_cast<std::int64_t>(size_); }

private:
    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t position_ = 0;
};

// Reads exactly count bytes in pieces the platform's 32-bit count can carry.
bool readExactly(PlantSource& source, void* destination, std::uint64_t count) {
    auto* out = static_cast<std::uint8_t*>(destination);
    while (count > 0) {
        std::int32_t piece = static_cast<std::int32_t>(std::min<std::uint64_t>(count, 1u << 30));
        if (source.read(out, piece) != piece) return false;
        out += piece;
        count -= static_cast<std::uint64_t>(piece);
    }
    return true;
}

// The fixed fields come first and say how large the header with its species
// data is, how large a node record is and how many nodes follow; then the
// header and the node records are read. Each size is checked against the
// bytes really present before memory is taken for it, so a short or lying
// file is refused instead of read past its end or allowed to ask for
// gigabytes.
int loadFromSource(Plant& plant, PlantSource& source) {
    std::uint8_t preview[kPlantPreviewBytes];
    std::int32_t got = source.read(preview, sizeof(preview));
    std::int64_t length = source.size();
    if (got < 0 || length < 0) return PLANT_FIRST_READ_FAILED;
    // Too short to hold the fixed fields: the header cannot be read.
    if (static_cast<std::uint32_t>(got) < kSpeciesDataStart) return PLANT_HEADER_READ_FAILED;
    std::uint32_t headerSize = loadLe32(preview + offsetof(PlantHeader, headerSize));
    std::uint32_t recordSize = loadLe32(preview + offsetof(PlantHeader, nodeRecordSize));
    std::uint32_t nodeCount = loadLe32(preview + offsetof(PlantHeader, nodeCount));
    if (headerSize < kSpeciesDataStart || recordSize < kPlantNodeFixedBytes || recordSize > kMaxNodeRecordSize ||
        nodeCount < 1)
        return PLANT_BAD_SPECIES_DATA;
    if (static_cast<std::uint64_t>(headerSize) > static_cast<std::uint64_t>(length)) return PLANT_HEADER_READ_FAILED;

    std::unique_ptr<std::uint8_t[]> header(new (std::nothrow) std::uint8_t[headerSize]);
    if (!header) return PLANT_NO_HEADER_MEMORY;
    if (!source.seek(0) || !readExactly(source, header.get(), headerSize)) return PLANT_HEADER_READ_FAILED;
    if (!plant.adoptHeader(header.get(), headerSize)) return PLANT_NO_HEADER_MEMORY;
    header.reset();

    // The nodes must be present before memory is taken for them.
    std::uint64_t nodeBytes = static_cast<std::uint64_t>(nodeCount) * recordSize;
    if (nodeBytes > static_cast<std::uint64_t>(length) - headerSize) return PLANT_NODE_READ_FAILED;
    std::unique_ptr<std::uint8_t[]> records(new (std::nothrow) std::uint8_t[static_cast<std::size_t>(nodeBytes)]);
    if (!records) return PLANT_NO_NODE_MEMORY;
    if (!readExactly(source, records.get(), nodeBytes)) return PLANT_NODE_READ_FAILED;
    if (!plant.adoptNodes(records.get(), nodeCount, recordSize)) return PLANT_NO_NODE_MEMORY;
    return validatePlantData(plant) ? PLANT_OK : PLANT_BAD_SPECIES_DATA;
}

}  // namespace

int loadPlantFile(Plant& plant, const char* path) {
    plant.fileName.assign(path, strnlen(path, kMaxPathChars));
    if (!platform::fileExists(plant.fileName.c_str())) return PLANT_MISSING;

    platform::File file;
    for (int attempt = 0; attempt < kOpenAttempts && !file; ++attempt) {
        if (attempt > 0) platform::sleepMilliseconds(kOpenRetryMilliseconds);
        file = platform::File(plant.fileName.c_str(), platform::OpenMode::Read);
    }
    if (!file) return PLANT_MISSING;
    FileSource source(file.get());
    int result = loadFromSource(plant, source);
    plant.framesComputed = false;
    return result;
}

int loadPlantMemory(Plant& plant, const std::uint8_t* data, std::size_t size) {
    MemorySource source(data, size);
    int result = loadFromSource(plant, source);
    plant.framesComputed = false;
    return result;
}

int savePlantFile(Plant& plant, const PlantScreenPlacement* placement) {
    PlantHeader& h = plant.header();
    if (placement && placement->screenWidth > 0 && placement->screenHeight > 0) {
        h.relLeft = static_cast<double>(placement->left) / placement->screenWidth;
        h.relTop = static_cast<double>(placement->top) / placement->screenHeight;
        h.relRight = static_cast<double>(placement->right) / placement->screenWidth;
        h.relBottom = static_cast<double>(placement->bottom) / placement->screenHeight;
    }
    // The file is replaced whole: a kill, a full disk or a reader at any
    // moment leaves the last complete save. A read-only file becomes
    // writable, as saving has always made it.
    platform::setNormalAttributes(plant.fileName.c_str());
    const std::uint32_t recordSize = h.nodeRecordSize;
    const std::uint64_t nodeBytes = static_cast<std::uint64_t>(h.nodeCount) * recordSize;
    if (nodeBytes > SIZE_MAX) return PLANT_SAVE_WRITE_FAILED;
    std::vector<std::uint8_t> packed;
    const void* records = &plant.node(0);
    if (plant.nodeStride() != recordSize) {
        // In memory the records sit nodeStride apart; the file packs them.
        try {
            packed.resize(static_cast<std::size_t>(nodeBytes));
        } catch (const std::bad_alloc&) {
            return PLANT_SAVE_WRITE_FAILED;
        }
        for (std::uint32_t i = 0; i < h.nodeCount; ++i)
            std::memcpy(packed.data() + static_cast<std::size_t>(i) * recordSize, &plant.node(i), recordSize);
        records = packed.data();
    }
    const platform::FilePiece pieces[] = {{plant.bytes(), plant.headerSize()},
                                          {records, static_cast<std::size_t>(nodeBytes)}};
    switch (platform::writeWholeFile(plant.fileName.c_str(), pieces, 2)) {
        case platform::WholeFileWrite::Written:
            return PLANT_SAVE_OK;
        case platform::WholeFileWrite::WriteFailed:
            return PLANT_SAVE_WRITE_FAILED;
        default:
            return PLANT_SAVE_CANNOT_CREATE;
    }
}

std::vector<std::uint8_t> savePlantMemory(const Plant& plant) {
    const PlantHeader& h = plant.header();
    std::uint32_t recordSize = h.nodeRecordSize;
    std::vector<std::uint8_t> bytes(plant.headerSize() + static_cast<std::size_t>(h.nodeCount) * recordSize);
    std::memcpy(bytes.data(), plant.bytes(), plant.headerSize());
    // In memory the records sit nodeStride apart; the file packs them.
    for (std::uint32_t i = 0; i < h.nodeCount; ++i)
        std::memcpy(bytes.data() + plant.headerSize() + static_cast<std::size_t>(i) * recordSize, &plant.node(i),
                    recordSize);
    return bytes;
}
