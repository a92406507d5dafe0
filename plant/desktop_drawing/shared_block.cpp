/*
 * Maps a named block of memory shared between processes and reads and writes the plant list,
 * window fields and paint region in it. openSharedBlock fills the handles that sharedBlock and
 * BlockLock depend on; without them the one returns null and the other is not held. A list change
 * copies the checked list with livePlants, alters the copy and stores all of it back through
 * writeList. Two such changes at once could lose one of them, which is why a BlockLock belongs
 * around each.
 */
#include "plant/desktop_drawing/shared_block.h"

#include <atomic>
#include <cstring>

namespace scenehook {

namespace {

// Either all three are set or all are null: openSharedBlock fills them only after its last step
// has succeeded.
struct BlockHandles {
    HANDLE mapping = nullptr;
    HANDLE mutex = nullptr;
    SharedDrawBlock* block = nullptr;
};
BlockHandles handles;

// Each load or store is one whole 32-bit access in sequential order, which writeList relies on
// when it stores the count last.
std::atomic_ref<std::uint32_t> field(const std::uint32_t& value) {
    // The block is mapped writable; const only says that this caller reads.
    return std::atomic_ref<std::uint32_t>(const_cast<std::uint32_t&>(value));
}

void writeList(SharedDrawBlock& block, const PlantList& list) {
    // Entries before the count, so that a reader that does not lock (the
    // manager) never counts an entry that is not written yet.
    for (std::uint32_t i = 0; i < kScenehookMaxPlants; ++i)
        field(block.plants[i]).store(i < list.count ? storedWindowHandle(list.plants[i]) : 0);
    field(block.plantCount).store(list.count);
}

}  // namespace

SharedDrawBlock* openSharedBlock() {
    if (handles.block) return handles.block;
    // A fresh mapping on the paging file reads as zeros: no plants, no edit.
    HANDLE mapping = CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, sizeof(SharedDrawBlock),
                                        kScenehookSharedMemoryName);
    if (!mapping) return nullptr;
    // An existing mapping keeps the size its maker gave it; one too small for
    // the block cannot be mapped at the block's size.
    void* view = MapViewOfFile(mapping, FILE_MAP_READ | FILE_MAP_WRITE, 0, 0, sizeof(SharedDrawBlock));
    MEMORY_BASIC_INFORMATION info;
    // The view is tested before its size is queried. RegionSize counts whole pages, so it may
    // exceed the block but must not be smaller.
    if (!view || VirtualQuery(view, &info, sizeof info) != sizeof info || info.RegionSize < sizeof(SharedDrawBlock)) {
        if (view) UnmapViewOfFile(view);
        CloseHandle(mapping);
        return nullptr;
    }
    HANDLE mutex = CreateMutexA(nullptr, FALSE, kBlockMutexName);
    if (!mutex) {
        UnmapViewOfFile(view);
        CloseHandle(mapping);
        return nullptr;
    }
    handles.mapping = mapping;
    handles.mutex = mutex;
    handles.block = static_cast<SharedDrawBlock*>(view);
    return handles.block;
}

void closeSharedBlock() {
    if (handles.block) UnmapViewOfFile(handles.block);
    if (handles.mapping) CloseHandle(handles.mapping);
    if (handles.mutex) CloseHandle(handles.mutex);
    handles = BlockHandles{};
}

SharedDrawBlock* sharedBlock() {
    return handles.block;
}

UINT libraryMessage() {
    static std::atomic<UINT> message{0};
    UINT value = message.load();
    if (!value) {
        // Threads that get here together register the same name and receive the same number, so
        // the race does no harm. A failed registration gives 0 and is tried again at the next
        // call.
        value = RegisterWindowMessageA(kScenehookMessageName);
        message.store(value);
    }
    return value;
}

BlockLock::BlockLock(DWORD timeoutMilliseconds) {
    HANDLE mutex = handles.mutex;
    if (!mutex) return;
    const DWORD start = GetTickCount();
    for (;;) {
        // Unsigned subtraction stays right when the tick count wraps: from 0xFFFFFFF0 to 0x10
        // gives 32. With a timeout of 5000 and 1200 elapsed, 3800 are left, so sent messages don't
        // prolong the wait.
        const DWORD elapsed = GetTickCount() - start;
        const DWORD left = elapsed >= timeoutMilliseconds ? 0 : timeoutMilliseconds - elapsed;
        const DWORD result = MsgWaitForMultipleObjects(1, &mutex, FALSE, left, QS_SENDMESSAGE);
        if (result == WAIT_OBJECT_0 || result == WAIT_ABANDONED_0) {
            // An abandoned mutex is owned by this thread just like a free one, so it must be
            // released too.
            held_ = true;
            return;
        }
        if (result != WAIT_OBJECT_0 + 1) return;  // timed out or failed
        MSG message;
        // Posted messages stay in the queue for the thread's own message loop.
        PeekMessageA(&message, nullptr, 0, 0, PM_NOREMOVE | PM_QS_SENDMESSAGE);  // handles the sent messages
    }
}

BlockLock::~BlockLock() {
    // A mutex belongs to the thread that waited for it, so the lock must end on the thread that
    // made it.
    if (held_) ReleaseMutex(handles.mutex);
}

bool isOwnWindow(HWND window) {
    DWORD process = 0;
    return window && GetWindowThreadProcessId(window, &process) && process == GetCurrentProcessId();
}

PlantList livePlants(const SharedDrawBlock& block) {
    PlantList list;
    // The count is read once and then limited, so a later change in the block can't push the loop
    // past the array.
    std::uint32_t count = field(block.plantCount).load();
    if (count > kScenehookMaxPlants) count = kScenehookMaxPlants;
    for (std::uint32_t i = 0; i < count; ++i) {
        const std::uint32_t stored = field(block.plants[i]).load();
        HWND window = windowFromStoredHandle(stored);
        if (!stored || !IsWindow(window)) continue;
        bool duplicate = false;
        for (std::uint32_t j = 0; j < list.count; ++j) duplicate = duplicate || list.plants[j] == window;
        if (!duplicate) list.plants[list.count++] = window;
    }
    return list;
}

PlantList ownPlants(const SharedDrawBlock& block) {
    PlantList all = livePlants(block), own;
    for (std::uint32_t i = 0; i < all.count; ++i)
        if (isOwnWindow(all.plants[i])) own.plants[own.count++] = all.plants[i];
    return own;
}

// The list is written back even for AlreadyThere and Full. With 17 entries of which one window is
// gone, the copy holds 16 and the new plant becomes the 17th.
AddResult addPlant(SharedDrawBlock& block, HWND plant) {
    PlantList list = livePlants(block);
    AddResult result = AddResult::Added;
    for (std::uint32_t i = 0; i < list.count; ++i)
        if (list.plants[i] == plant) result = AddResult::AlreadyThere;
    if (result == AddResult::Added && list.count == kScenehookMaxPlants) result = AddResult::Full;
    if (result == AddResult::Added) list.plants[list.count++] = plant;
    writeList(block, list);
    return result;
}

bool removePlant(SharedDrawBlock& block, HWND plant) {
    const std::uint32_t stored = storedWindowHandle(plant);
    std::uint32_t count = field(block.plantCount).load();
    if (count > kScenehookMaxPlants) count = kScenehookMaxPlants;
    bool found = false;
    // The raw entries are searched because livePlants would drop a plant whose window is already
    // destroyed. The test of stored keeps a null plant from matching an empty entry.
    for (std::uint32_t i = 0; i < count; ++i) found = found || (stored && field(block.plants[i]).load() == stored);

    PlantList live = livePlants(block), kept;
    for (std::uint32_t i = 0; i < live.count; ++i)
        if (live.plants[i] != plant) kept.plants[kept.count++] = live.plants[i];
    writeList(block, kept);
    return found;
}

HWND readWindowField(const std::uint32_t& value) {
    return windowFromStoredHandle(field(value).load());
}

void writeWindowField(std::uint32_t& value, HWND window) {
    field(value).store(storedWindowHandle(window));
}

void fitPaintRegion(HRGN region) {
    // Without a buffer the call returns the bytes needed, header included; 0 means failure and
    // leads to the bounding box as well.
    const DWORD size = GetRegionData(region, 0, nullptr);
    if (size != 0 && size <= kScenehookRegionSize) return;
    RECT box;
    if (GetRgnBox(region, &box) == ERROR) SetRectEmpty(&box);
    SetRectRgn(region, box.left, box.top, box.right, box.bottom);
}

void storePaintRegion(SharedDrawBlock& block, HRGN region) {
    alignas(RGNDATAHEADER) std::uint8_t data[kScenehookRegionSize] = {};
    // The call fails when the data doesn't fit. Unused bytes stay zero, and copying the full
    // buffer below leaves no rectangles of an earlier region behind.
    if (!GetRegionData(region, sizeof data, reinterpret_cast<RGNDATA*>(data))) {
        // Said as an empty list of rectangles, so that a plant paints nothing.
        RGNDATAHEADER empty{};
        empty.dwSize = sizeof empty;
        empty.iType = RDH_RECTANGLES;
        std::memcpy(data, &empty, sizeof empty);
    }
    std::memcpy(block.paintRegion, data, sizeof data);
}

}  // namespace scenehook
