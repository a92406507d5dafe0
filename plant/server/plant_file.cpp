/*
 * Loads a plant file into memory and writes it back: a header of variable size followed directly
 * by nodeCount packed node records. In memory the records are spread to an aligned stride with one
 * zero slot behind the last, and growNodeArray and closeGap keep that layout. Loading checks sizes
 * from a short preview before it allocates, then adopts the header before the nodes, since
 * adoptNodes writes its counts into the header. Saving strips the padding again, so the file keeps
 * the packed form.
 */
#include "plant/server/plant_file.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

#include "platform/clock.h"
#include "platform/file.h"

namespace {

// Twenty attempts with a wait before each but the first: a file that stays locked holds the caller
// for 19 x 500 ms, 9.5 seconds.
constexpr int kOpenAttempts = 20;
constexpr std::int32_t kOpenRetryMilliseconds = 500;
constexpr std::size_t kMaxPathChars = 256;
// More rule counters than a uint8 ruleCount can use would only waste memory.
constexpr std::uint32_t kMaxNodeRecordSize = kPlantNodeFixedBytes + 255;

// Rounds up to a multiple of 8, so each record starts on an 8-byte boundary: 45 becomes 48, and 48
// stays 48.
std::uint32_t strideFor(std::uint32_t recordSize) { return (recordSize + 7u) & ~7u; }

// Allocates whole 64-bit words so that the block is aligned for the records' widest fields.
// Returns null both when memory runs out and when the size does not fit size_t; the caller owns
// the result.
std::uint64_t* allocateZeroed(std::uint64_t bytes) {
    std::uint64_t words = (bytes + 7) / 8;
    if (words > SIZE_MAX / 8) return nullptr;
    return new (std::nothrow) std::uint64_t[static_cast<std::size_t>(words)]();
}

// Reads exactly count bytes in pieces the platform's 32-bit count can carry.
bool readExactly(platform::FileHandle file, void* destination, std::uint64_t count) {
    auto* out = static_cast<std::uint8_t*>(destination);
    while (count > 0) {
        std::int32_t piece = static_cast<std::int32_t>(std::min<std::uint64_t>(count, 1u << 30));
        std::int32_t got = platform::readFile(file, out, piece);
        // A short read counts as failure, so the end of the file inside a record is never taken
        // for success.
        if (got != piece) return false;
        out += piece;
        count -= static_cast<std::uint64_t>(piece);
    }
    return true;
}

bool writeAll(platform::FileHandle file, const void* source, std::uint64_t count) {
    auto* in = static_cast<const std::uint8_t*>(source);
    while (count > 0) {
        std::int32_t piece = static_cast<std::int32_t>(std::min<std::uint64_t>(count, 1u << 30));
        if (platform::writeFile(file, in, piece) != piece) return false;
        in += piece;
        count -= static_cast<std::uint64_t>(piece);
    }
    return true;
}

// Copies the bytes because a raw buffer guarantees no alignment for a 32-bit read.
std::uint32_t readUint32(const std::uint8_t* bytes) {
    std::uint32_t value;
    std::memcpy(&value, bytes, 4);
    return value;
}

}  // namespace

// Copies the header, so the caller keeps its buffer. The old header is replaced only after the
// allocation has succeeded; on false the plant is unchanged.
bool Plant::adoptHeader(const std::uint8_t* header, std::uint32_t headerSize) {
    // At least the whole fixed record, so that every field access stays inside.
    std::uint64_t bytes = std::max<std::uint64_t>(headerSize, sizeof(PlantHeader));
    std::unique_ptr<std::uint64_t[]> storage(allocateZeroed(bytes));
    if (!storage) return false;
    std::memcpy(storage.get(), header, headerSize);
    headerStorage_ = std::move(storage);
    // Keeps the size from the file even when the storage is larger, because savePlantFile writes
    // exactly this many bytes and the nodes follow them.
    headerSize_ = headerSize;
    return true;
}

// Needs an adopted header, whose counts it sets. Takes packed records and spaces them by the
// stride; the extra zeroed slot at the end is the one closeGap moves down.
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
    // The capacity stored in the file is replaced, since the array just allocated holds exactly
    // count records.
    header().nodeCapacity = count;
    return true;
}

// Adds capacityIncrement slots, at least one, so that an increment of 0 still makes progress. The
// records move to a new block: pointers and references to nodes taken before a successful call are
// invalid after it. On false the old array stays in use.
bool Plant::growNodeArray() {
    PlantHeader& h = header();
    std::uint64_t capacity = static_cast<std::uint64_t>(h.nodeCapacity) + std::max<std::uint32_t>(h.capacityIncrement, 1);
    if (capacity >= UINT32_MAX) return false;
    // One slot more than the capacity keeps the zero slot available even when the array is full.
    std::unique_ptr<std::uint64_t[]> storage(allocateZeroed((capacity + 1) * nodeStride_));
    if (!storage) return false;
    std::memcpy(storage.get(), nodeStorage_.get(), static_cast<std::size_t>(h.nodeCount) * nodeStride_);
    nodeStorage_ = std::move(storage);
    h.nodeCapacity = static_cast<std::uint32_t>(capacity);
    return true;
}

// Overwrites the record at index, which must be below nodeCount. With 5 records and index 2, slots
// 3 to 5 move to 2 to 4 and slot 5 is cleared. nodeCount itself is not changed here.
void Plant::closeGap(std::uint32_t index) {
    auto* base = reinterpret_cast<std::uint8_t*>(nodeStorage_.get());
    std::uint32_t count = header().nodeCount;
    // Records index + 1 .. count (the last being the zero slot) move down one.
    std::memmove(base + static_cast<std::size_t>(index) * nodeStride_,
                 base + static_cast<std::size_t>(index + 1) * nodeStride_,
                 static_cast<std::size_t>(count - index) * nodeStride_);
    std::memset(base + static_cast<std::size_t>(count) * nodeStride_, 0, nodeStride_);
}

int loadPlantFile(Plant& plant, const char* path) {
    plant.fileName.assign(path, strnlen(path, kMaxPathChars));
    // A file that does not exist is reported at once; the retries below are for one that exists
    // but cannot be opened yet.
    if (!platform::fileExists(plant.fileName.c_str())) return PLANT_MISSING;

    platform::FileHandle file = platform::kInvalidFile;
    for (int attempt = 0; attempt < kOpenAttempts; ++attempt) {
        if (attempt > 0) platform::sleepMilliseconds(kOpenRetryMilliseconds);
        file = platform::openFile(plant.fileName.c_str(), platform::OpenMode::Read);
        if (file != platform::kInvalidFile) break;
    }
    if (file == platform::kInvalidFile) return PLANT_MISSING;

    int result = PLANT_OK;
    std::uint8_t preview[kPlantPreviewBytes];
    std::int32_t got = platform::readFile(file, preview, sizeof(preview));
    std::int64_t length = platform::fileSize(file);
    std::uint32_t headerSize = 0, recordSize = 0, nodeCount = 0;
    if (got < 0 || length < 0) {
        result = PLANT_FIRST_READ_FAILED;
    } else if (static_cast<std::uint32_t>(got) < kSpeciesDataStart) {
        // Too short to hold the fixed fields: the header cannot be read.
        result = PLANT_HEADER_READ_FAILED;
    } else {
        headerSize = readUint32(preview + offsetof(PlantHeader, headerSize));
        recordSize = readUint32(preview + offsetof(PlantHeader, nodeRecordSize));
        nodeCount = readUint32(preview + offsetof(PlantHeader, nodeCount));
        // These bounds come before any allocation, so sizes read from the file cannot ask for
        // records smaller than the fixed part or for an empty node array.
        if (headerSize < kSpeciesDataStart || recordSize < kPlantNodeFixedBytes || recordSize > kMaxNodeRecordSize ||
            nodeCount < 1)
            result = PLANT_BAD_SPECIES_DATA;
        else if (static_cast<std::uint64_t>(headerSize) > static_cast<std::uint64_t>(length))
            result = PLANT_HEADER_READ_FAILED;
    }
    if (result == PLANT_OK) {
        // The preview read moved the file position, so the header is read again from offset 0.
        // Afterwards the position is at the first node, and the node read below needs no seek.
        std::unique_ptr<std::uint8_t[]> header(new (std::nothrow) std::uint8_t[headerSize]);
        if (!header) result = PLANT_NO_HEADER_MEMORY;
        else if (!platform::seekFile(file, 0) || !readExactly(file, header.get(), headerSize))
            result = PLANT_HEADER_READ_FAILED;
        else if (!plant.adoptHeader(header.get(), headerSize))
            result = PLANT_NO_HEADER_MEMORY;
    }
    if (result == PLANT_OK) {
        // The nodes must be in the file before memory is taken for them.
        std::uint64_t nodeBytes = static_cast<std::uint64_t>(nodeCount) * recordSize;
        // The subtraction below cannot wrap, because headerSize was checked against length above.
        std::unique_ptr<std::uint8_t[]> records;
        if (nodeBytes > static_cast<std::uint64_t>(length) - headerSize) result = PLANT_NODE_READ_FAILED;
        else if (records.reset(new (std::nothrow) std::uint8_t[static_cast<std::size_t>(nodeBytes)]), !records)
            result = PLANT_NO_NODE_MEMORY;
        else if (!readExactly(file, records.get(), nodeBytes))
            result = PLANT_NODE_READ_FAILED;
        else if (!plant.adoptNodes(records.get(), nodeCount, recordSize))
            result = PLANT_NO_NODE_MEMORY;
    }
    platform::closeFile(file);
    // Validation needs header and nodes both in place, so it runs last. A refused plant still
    // holds the data adopted above; the caller has to go by the result.
    if (result == PLANT_OK && !validatePlantData(plant)) result = PLANT_BAD_SPECIES_DATA;
    plant.framesComputed = false;
    return result;
}

int savePlantFile(Plant& plant, const PlantScreenPlacement* placement) {
    PlantHeader& h = plant.header();
    // Stores the placement as fractions of the screen: left 480 on a width of 1920 becomes 0.25.
    // Without a placement, or with an empty screen size, the header keeps its former fractions.
    if (placement && placement->screenWidth > 0 && placement->screenHeight > 0) {
        h.relLeft = static_cast<double>(placement->left) / placement->screenWidth;
        h.relTop = static_cast<double>(placement->top) / placement->screenHeight;
        h.relRight = static_cast<double>(placement->right) / placement->screenWidth;
        h.relBottom = static_cast<double>(placement->bottom) / placement->screenHeight;
    }
    // Must come before the open: a read-only attribute would make creating the file for writing
    // fail.
    platform::setNormalAttributes(plant.fileName.c_str());
    platform::FileHandle file = platform::openFile(plant.fileName.c_str(), platform::OpenMode::CreateTruncate);
    if (file == platform::kInvalidFile) return PLANT_SAVE_CANNOT_CREATE;

    int result = PLANT_SAVE_OK;
    if (!writeAll(file, plant.bytes(), plant.headerSize())) result = PLANT_SAVE_WRITE_FAILED;
    std::uint32_t recordSize = h.nodeRecordSize;
    std::uint64_t nodeBytes = static_cast<std::uint64_t>(h.nodeCount) * recordSize;
    bool written;
    // When the record size is a multiple of 8 there is no padding, and the array can go out in one
    // piece.
    if (plant.nodeStride() == recordSize) {
        written = writeAll(file, &plant.node(0), nodeBytes);
    } else {
        // Packs the records first, since loadPlantFile expects them recordSize apart, not a stride
        // apart.
        std::vector<std::uint8_t> records(static_cast<std::size_t>(nodeBytes));
        for (std::uint32_t i = 0; i < h.nodeCount; ++i)
            std::memcpy(records.data() + static_cast<std::size_t>(i) * recordSize, &plant.node(i), recordSize);
        written = writeAll(file, records.data(), nodeBytes);
    }
    if (!written) result = PLANT_SAVE_WRITE_FAILED;
    platform::closeFile(file);
    return result;
}
