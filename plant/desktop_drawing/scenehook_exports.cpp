// The library's entry point and its five exports.

#include "plant/server/drawing_library/scenehook.h"

#include <cstring>

#include "plant/desktop_drawing/plant_gestures.h"
#include "plant/desktop_drawing/shared_block.h"
#include "plant/desktop_drawing/target_window.h"

using namespace scenehook;

SharedDrawBlock* Scenehook_SharedMem = nullptr;

namespace {

// Changing the list waits this long for another process to finish with the block.
constexpr DWORD kListLockMilliseconds = 5000;

// The manager finds a plant by its file in the 256-character lookup path, so a
// longer path could never be found.
bool usablePlantFile(const char* path) {
    if (!path) return false;
    const std::size_t length = strnlen(path, kScenehookLookupPathSize);
    return length > 0 && length < kScenehookLookupPathSize;
}

}  // namespace

BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID reserved) {
    if (reason == DLL_PROCESS_ATTACH) {
        DisableThreadLibraryCalls(instance);
        setLibraryModule(instance);
        // Only kernel32 here; a failed mapping leaves the exports refusing.
        Scenehook_SharedMem = openSharedBlock();
    } else if (reason == DLL_PROCESS_DETACH && reserved == nullptr) {
        // FreeLibrary in a running process. Once a target exists the library
        // is pinned and never gets here, so no window outlives its procedure.
        Scenehook_SharedMem = nullptr;
        closeSharedBlock();
    }
    return TRUE;
}

BOOL Scenehook_Register(HWND plant, const char* plantFile) {
    SharedDrawBlock* block = sharedBlock();
    // Only windows of this process: its plants are painted by its own target.
    if (!block || !plant || !IsWindow(plant) || !isOwnWindow(plant) || !usablePlantFile(plantFile)) return FALSE;
    bool added = false;
    {
        BlockLock lock(kListLockMilliseconds);
        if (!lock.held()) return FALSE;
        block->message = libraryMessage();
        const AddResult result = addPlant(*block, plant);
        if (result == AddResult::Full) return FALSE;
        added = result == AddResult::Added;
    }
    HWND target = ownTarget();
    if (!target) target = createTarget();
    if (!target) {
        if (added) {
            BlockLock lock(kListLockMilliseconds);
            removePlant(*block, plant);
        }
        return FALSE;
    }
    publishTarget(target);
    return TRUE;
}

BOOL Scenehook_Unregister(HWND plant) {
    SharedDrawBlock* block = sharedBlock();
    if (!block || !plant) return FALSE;
    bool removed = false;
    {
        // A process that ends must not stay listed: after the timeout the
        // list is changed without the lock.
        BlockLock lock(kListLockMilliseconds);
        removed = removePlant(*block, plant);
    }
    forgetPlant(plant);
    retireTargetIfUnused();
    return removed;
}

void Scenehook_Update(const RECT* screenArea) {
    if (answerRectQuery(screenArea)) return;
    if (HWND target = ownTarget()) invalidateTargetArea(target, screenArea);
}

BOOL Scenehook_Rehook(const RECT* plantRect) {
    SharedDrawBlock* block = sharedBlock();
    if (!block || ownPlants(*block).count == 0) return FALSE;
    HWND target = ownTarget();
    bool restored = false;
    if (!target) {
        target = createTarget();
        restored = true;
    } else {
        restored = restoreTarget(target);
    }
    if (!target) return FALSE;
    publishTarget(target);
    // A new target paints everything anyway; this covers one that was hidden.
    if (restored) invalidateTargetArea(target, plantRect);
    return TRUE;
}
