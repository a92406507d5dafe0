#pragma once
// This process's view of the shared block: the named file mapping, the named
// mutex that guards the plant list and the paint region across processes, and
// the operations on them. Everything read from the block is checked: other
// processes, not all of them ours, may write anything into it at any time.

#include <windows.h>

#include <cstdint>

#include "plant/server/drawing_library/scenehook.h"

namespace scenehook {

inline constexpr char kBlockMutexName[] = "ScenehookDllSharedMutex";

// Creates the mapping or opens the one another process made, and maps it.
// nullptr when that fails. Called once when the library is loaded.
SharedDrawBlock* openSharedBlock();
void closeSharedBlock();
SharedDrawBlock* sharedBlock();

// The library's registered message.
UINT libraryMessage();

// Holds the block's mutex for a scope. Waiting dispatches messages sent to
// this thread, so that a thread of this process that is sending to it (a
// plant painting, say) cannot wait for it in turn. A holder that died leaves
// the mutex to the next one; one that hangs longer than the timeout is not
// waited for: held() then says so and the caller decides.
class BlockLock {
public:
    explicit BlockLock(DWORD timeoutMilliseconds);
    ~BlockLock();
    BlockLock(const BlockLock&) = delete;
    BlockLock& operator=(const BlockLock&) = delete;
    bool held() const { return held_; }

private:
    bool held_ = false;
};

// The plant windows of the list that still exist, in order.
struct PlantList {
    std::uint32_t count = 0;
    HWND plants[kScenehookMaxPlants] = {};
};

// Reads the list without changing it; entries beyond 17, empty entries and
// windows that no longer exist are left out.
PlantList livePlants(const SharedDrawBlock& block);
// livePlants limited to the windows of this process.
PlantList ownPlants(const SharedDrawBlock& block);
bool isOwnWindow(HWND window);

// The following change the list; call them with the lock held. Each first
// rewrites the list as livePlants, so a server that ended without
// unregistering frees its place.
enum class AddResult { Added, AlreadyThere, Full };
AddResult addPlant(SharedDrawBlock& block, HWND plant);
// True when plant was in the list (even if its window is gone by now).
bool removePlant(SharedDrawBlock& block, HWND plant);

// The 32-bit fields other processes change, read and written whole.
HWND readWindowField(const std::uint32_t& field);
void writeWindowField(std::uint32_t& field, HWND window);

// Replaces region, in place, by its bounding rectangle when its data would not
// fit into the block, so that the painter blackens exactly the area the
// plants are told to paint.
void fitPaintRegion(HRGN region);
// Writes a fitted region (target coordinates) as the block's paint region.
void storePaintRegion(SharedDrawBlock& block, HRGN region);

}  // namespace scenehook
