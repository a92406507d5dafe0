#include "plant/manager/plant_servers.h"

#include <shellapi.h>

#include <cstdint>
#include <cstring>

#include "common/stored_handle.h"
#include "common/win32_handles.h"
#include "plant/server/drawing_library/scenehook.h"

namespace {

// A plant server answers within milliseconds; one that is hung is not waited
// for longer than this, so the manager stays usable.
constexpr UINT kAnswerTimeoutMs = 5000;
constexpr DWORD kClosePollMs = 100;
constexpr int kCloseRounds = 100;  // 10 s for a window to go
constexpr DWORD kProcessEndTimeoutMs = 5000;

class MappedBlock {
public:
    MappedBlock() {
        mapping_.reset(OpenFileMappingA(FILE_MAP_READ | FILE_MAP_WRITE, FALSE, kScenehookSharedMemoryName));
        if (!mapping_) return;
        block_ = static_cast<SharedDrawBlock*>(
            MapViewOfFile(mapping_.get(), FILE_MAP_READ | FILE_MAP_WRITE, 0, 0, sizeof(SharedDrawBlock)));
    }
    ~MappedBlock() {
        if (block_) UnmapViewOfFile(block_);
    }
    MappedBlock(const MappedBlock&) = delete;
    MappedBlock& operator=(const MappedBlock&) = delete;

    SharedDrawBlock* get() const { return block_; }

    void setLookupPath(const char* path) {
        char copy[kScenehookLookupPathSize] = {};
        std::strncpy(copy, path, sizeof copy - 1);
        std::memcpy(block_->lookupPath, copy, sizeof copy);
    }
    // Other processes write the block: a count beyond the list is cut to it,
    // and a message outside the range of registered messages is none.
    std::uint32_t plantCount() const {
        const std::uint32_t count = block_->plantCount;
        return count < kScenehookMaxPlants ? count : kScenehookMaxPlants;
    }
    UINT message() const {
        const std::uint32_t message = block_->message;
        return (message >= 0xC000 && message <= 0xFFFF) ? message : 0;
    }
    HWND plant(std::uint32_t index) const { return windowFromStoredHandle(block_->plants[index]); }

private:
    ScopedHandle mapping_;
    SharedDrawBlock* block_ = nullptr;
};

bool showsLookupPath(HWND plant, UINT message) {
    DWORD_PTR answer = 1;
    return SendMessageTimeoutA(plant, message, SH_MATCH_FILE, 0, SMTO_NORMAL | SMTO_ABORTIFHUNG, kAnswerTimeoutMs,
                               &answer) &&
           answer == 0;
}

// Waits without taking this thread's posted messages, but answers messages
// other programs send meanwhile, so that nobody waits on the manager.
void waitAnsweringSentMessages(DWORD milliseconds) {
    MSG message;
    PeekMessageA(&message, nullptr, 0, 0, PM_NOREMOVE | PM_QS_SENDMESSAGE);
    Sleep(milliseconds);
    PeekMessageA(&message, nullptr, 0, 0, PM_NOREMOVE | PM_QS_SENDMESSAGE);
}

// True when the window went.
bool closePlantWindow(HWND plant) {
    DWORD processId = 0;
    GetWindowThreadProcessId(plant, &processId);
    // A process does not wait for its own end.
    const bool otherProcess = processId != 0 && processId != GetCurrentProcessId();
    ScopedHandle process(otherProcess ? OpenProcess(SYNCHRONIZE, FALSE, processId) : nullptr);
    DWORD_PTR ignored = 0;
    SendMessageTimeoutA(plant, WM_CLOSE, 0, 0, SMTO_NORMAL | SMTO_ABORTIFHUNG, kAnswerTimeoutMs, &ignored);
    int round = 0;
    while (IsWindow(plant) && round++ < kCloseRounds) waitAnsweringSentMessages(kClosePollMs);
    if (IsWindow(plant)) return false;
    // The server saves the plant before its window goes and lets go of its
    // files when the process ends; whoever deletes them next needs them free.
    if (process) WaitForSingleObject(process.get(), kProcessEndTimeoutMs);
    return true;
}

}  // namespace

bool isPlantRunning(const std::string& plantPath) {
    MappedBlock block;
    if (!block.get()) return false;
    block.setLookupPath(plantPath.c_str());
    const UINT message = block.message();
    if (!message) return false;
    for (std::uint32_t i = 0; i < block.plantCount(); ++i) {
        HWND plant = block.plant(i);
        if (IsWindow(plant) && showsLookupPath(plant, message)) return true;
    }
    return false;
}

void closePlants(const char* plantPath) {
    MappedBlock block;
    if (!block.get()) return;
    if (plantPath) block.setLookupPath(plantPath);
    const UINT message = block.message();
    if (!message) return;
    // Each round either moves on or closes a window for good, so the walk ends
    // even when the list changes under it.
    std::uint32_t index = 0;
    for (int rounds = 0; index < block.plantCount() && rounds < 4 * static_cast<int>(kScenehookMaxPlants); ++rounds) {
        HWND plant = block.plant(index);
        if (!IsWindow(plant) || (plantPath && !showsLookupPath(plant, message))) {
            ++index;
            continue;
        }
        // The library removes a closed plant and moves the later ones down,
        // so the same index is looked at again; a window that stays is passed.
        if (!closePlantWindow(plant) || block.plant(index) == plant) ++index;
    }
}

void startPlantServer(const std::string& programDir, const std::string& plantPath) {
    const std::string server = programDir + "LKServer.exe";
    ShellExecuteA(nullptr, nullptr, server.c_str(), plantPath.c_str(), nullptr, SW_SHOW);
}
