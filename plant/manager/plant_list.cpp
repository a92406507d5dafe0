/*
 * Keeps three things in step: the plant files, the rows of the list view and the running plant
 * servers. Scanning builds the entries, filling turns them into rows, and each row carries the
 * index of its entry. Applying reads the ticks back, limits them to the plants that can start and
 * then closes or starts servers. Adding and deleting stop the plant concerned before touching its
 * file and rebuild the list afterwards.
 */
#include "plant/manager/plant_list.h"

#include <commdlg.h>

#include <cstring>
#include <vector>

#include "common/program_support.h"
#include "common/win32_handles.h"
#include "plant/manager/desktop_checks.h"
#include "plant/manager/manager_state.h"
#include "plant/manager/plant_servers.h"
#include "platform/file.h"
#include "resources/leafkeeper_resource.h"

namespace {

// With LVS_EX_CHECKBOXES the list view shows state image 1 as an empty box and 2 as a ticked one.
constexpr int kStateUnticked = 1;
constexpr int kStateTicked = 2;
constexpr int kBusyFileAttempts = 4;
constexpr DWORD kBusyFileRetryMs = 50;

// Copies up to the first zero, the source length or the capacity less one, and terminates the
// result in every case. A 32-byte name field without a terminator gives 31 characters.
void copyName(char* destination, std::size_t capacity, const char* source, std::size_t sourceLength) {
    std::size_t length = 0;
    while (length < sourceLength && length + 1 < capacity && source[length] != '\0') ++length;
    std::memcpy(destination, source, length);
    destination[length] = '\0';
}

std::string fileNameOfPath(const std::string& path) {
    const std::size_t slash = path.find_last_of("\\/");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Both paths are made absolute first, so relative parts or a different case do not hide a match.
// If either cannot be resolved they count as different.
bool samePath(const std::string& a, const std::string& b) {
    char fullA[MAX_PATH], fullB[MAX_PATH];
    if (!GetFullPathNameA(a.c_str(), MAX_PATH, fullA, nullptr) ||
        !GetFullPathNameA(b.c_str(), MAX_PATH, fullB, nullptr))
        return false;
    return _stricmp(fullA, fullB) == 0;
}

void setTicked(HWND list, int index, bool ticked) {
    ListView_SetItemState(list, index, INDEXTOSTATEIMAGEMASK(ticked ? kStateTicked : kStateUnticked),
                          LVIS_STATEIMAGEMASK);
}

}  // namespace

int readPlantName(const char* fileName, std::uint8_t (&bytes)[kPlantPreviewBytes]) {
    const std::string path = plantPathOf(fileName);
    ScopedHandle file(
        CreateFileA(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) return 1;
    DWORD got = 0;
    // A file shorter than the preview counts as unreadable, so the caller never sees bytes left
    // over from the file before. The result is 0 on success and 1 on failure.
    if (!ReadFile(file.get(), bytes, sizeof bytes, &got, nullptr) || got != sizeof bytes) return 1;
    return 0;
}

void scanPlants() {
    // Cleared before the search, so when nothing is found the list is empty rather than outdated.
    // Rows hold indexes into it and have to be rebuilt after each scan.
    manager.plantList.clear();
    const std::string pattern = manager.programDir + "Data\\*.plt";
    WIN32_FIND_DATAA found;
    HANDLE search = FindFirstFileA(pattern.c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) return;
    // One buffer serves all files and stays off the stack; this works because a single thread uses
    // it.
    static std::uint8_t bytes[kPlantPreviewBytes];
    do {
        if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) continue;
        if (readPlantName(found.cFileName, bytes) != 0) continue;
        PlantEntry entry{};
        copyName(entry.fileName, sizeof entry.fileName, found.cFileName, sizeof found.cFileName);
        copyName(entry.plantName, sizeof entry.plantName,
                 reinterpret_cast<const char*>(bytes) + offsetof(PlantHeader, plantName), sizeof entry.plantName);
        // A plant without a name is listed by its file name.
        if (entry.plantName[0] == '\0')
            copyName(entry.plantName, sizeof entry.plantName, entry.fileName, sizeof entry.fileName);
        manager.plantList.push_back(entry);
    } while (FindNextFileA(search, &found));
    FindClose(search);
}

// Needs to run once, before the first fill: rows refer to the image list by index, and the single
// column takes the full width of the control.
void setUpPlantList(HWND list) {
    ListView_SetExtendedListViewStyleEx(list, LVS_EX_CHECKBOXES, LVS_EX_CHECKBOXES);
    RECT client;
    GetClientRect(list, &client);
    LVCOLUMNA column{};
    column.mask = LVCF_WIDTH;
    column.cx = client.right - client.left;
    ListView_InsertColumn(list, 0, &column);
    ListView_SetImageList(list, manager.plantImages, LVSIL_SMALL);
}

// Ticks come from the saved start list, so those the user changed without pressing OK are lost
// whenever adding or deleting a plant rebuilds the rows.
void fillPlantList(HWND list) {
    scanPlants();
    ListView_DeleteAllItems(list);
    // Index -1 removes all images. The rows go first so that none refers to an image that is gone.
    if (manager.plantImages) ImageList_Remove(manager.plantImages, -1);
    for (std::size_t i = 0; i < manager.plantList.size(); ++i) {
        const PlantEntry& entry = manager.plantList[i];
        // A plant file begins with its icon.
        const std::string path = plantPathOf(entry.fileName);
        int image = I_IMAGENONE;
        if (HICON icon = static_cast<HICON>(LoadImageA(nullptr, path.c_str(), IMAGE_ICON, 16, 16, LR_LOADFROMFILE))) {
            if (manager.plantImages) image = ImageList_AddIcon(manager.plantImages, icon);
            // The image list keeps its own copy of the icon.
            DestroyIcon(icon);
            // A failed add returns -1, which the list view would read as I_IMAGECALLBACK and ask
            // the dialog for an image.
            if (image < 0) image = I_IMAGENONE;
        }
        LVITEMA item{};
        item.mask = LVIF_TEXT | LVIF_IMAGE | LVIF_PARAM;
        item.iItem = static_cast<int>(i);
        item.pszText = const_cast<char*>(entry.plantName);
        item.iImage = image;
        item.lParam = static_cast<LPARAM>(i);
        const int index = ListView_InsertItem(list, &item);
        // Set after the insertion, because the check box style gives a new row an empty box.
        if (index >= 0) setTicked(list, index, startPlantsContain(manager.settings.startPlants, entry.fileName));
    }
}

// The state image number sits in bits 12 to 15 of the state, so 0x2000 shifted right by 12 is 2, a
// ticked row. On false the outputs are left unchanged.
bool plantItem(HWND list, int index, std::string* fileName, bool* ticked) {
    LVITEMA item{};
    item.mask = LVIF_PARAM | LVIF_STATE;
    item.iItem = index;
    item.stateMask = LVIS_STATEIMAGEMASK;
    if (!ListView_GetItem(list, &item)) return false;
    // A row whose index lies outside the current entries is refused rather than used to read past
    // the vector.
    if (item.lParam < 0 || static_cast<std::size_t>(item.lParam) >= manager.plantList.size()) return false;
    *fileName = manager.plantList[static_cast<std::size_t>(item.lParam)].fileName;
    *ticked = ((item.state & LVIS_STATEIMAGEMASK) >> 12) == kStateTicked;
    return true;
}

void applyPlants(HWND list) {
    // With web content on the desktop nothing is started or closed, and the start list stays as it
    // was.
    if (activeDesktopOn()) return;
    struct Item {
        std::string fileName;
        bool ticked;
    };
    std::vector<Item> items;
    // Holds the ticked plants only, in row order; the loop below depends on that order.
    std::vector<std::string> tickedNames;
    const int count = ListView_GetItemCount(list);
    for (int i = 0; i < count; ++i) {
        Item item{{}, false};
        if (!plantItem(list, i, &item.fileName, &item.ticked)) continue;
        if (item.ticked) tickedNames.push_back(item.fileName);
        items.push_back(item);
    }
    const StartPlantChoice choice = chooseStartPlants(tickedNames);
    manager.settings.startPlants = choice.plants;

    std::string leftOut;
    std::size_t tickedIndex = 0;
    for (int i = 0; i < static_cast<int>(items.size()); ++i) {
        const Item& item = items[static_cast<std::size_t>(i)];
        const std::string path = plantPathOf(item.fileName.c_str());
        // `kept` has one element per ticked plant, so it has its own counter. With rows 0, 2 and 3
        // ticked, row 2 reads kept[1] and row 3 kept[2]. Testing the tick first avoids reading an
        // element for an unticked row.
        const bool shown = item.ticked && choice.kept[tickedIndex];
        if (item.ticked) ++tickedIndex;
        if (!shown) {
            closePlants(path.c_str());
            if (item.ticked) {
                // The list shows what will be shown, and what is kept.
                setTicked(list, i, false);
                leftOut += "\n" + item.fileName;
            }
        } else if (!isPlantRunning(path)) {
            // A plant that is already running keeps its server, so pressing OK again does not
            // restart it.
            startPlantServer(manager.programDir, path);
        }
    }
    // Shown once after the loop with all names, each on a line of its own, instead of one message
    // per plant.
    if (choice.leftOut) showMessage(IDS_PLANTS_LEFT_OUT, MB_OK | MB_ICONEXCLAMATION, leftOut.c_str());
}

void addPlantFile(HWND dialog, HWND list) {
    char chosen[MAX_PATH] = "";
    OPENFILENAMEA request{};
    request.lStructSize = OPENFILENAME_SIZE_VERSION_400A;
    request.hwndOwner = dialog;
    // The list of filters ends with two zeros: the one written here and the terminator of the
    // literal.
    request.lpstrFilter = "Leafkeeper Files (.PLT)\0*.PLT\0";
    request.nFilterIndex = 1;
    request.lpstrFile = chosen;
    request.nMaxFile = MAX_PATH;
    request.lpstrInitialDir = "C:\\";
    request.Flags = OFN_EXPLORER | OFN_FILEMUSTEXIST | OFN_HIDEREADONLY;
    if (!GetOpenFileNameA(&request)) return;

    const std::string fileName = fileNameOfPath(chosen);
    const std::string destination = plantPathOf(fileName.c_str());
    // MAX_PATH includes the terminator, so the longest accepted destination has 259 characters.
    if (fileName.empty() || destination.size() >= MAX_PATH) return;
    // A plant of the data folder itself is already installed.
    if (!samePath(chosen, destination)) {
        // The plant it replaces stops first, so that its server does not write
        // the old plant over the new one; the new plant is not shown yet.
        closePlants(destination.c_str());
        removeStartPlant(manager.settings.startPlants, fileName);
        platform::copyFile(chosen, destination.c_str());
    }
    // Also done when the chosen file was already in place, so the list is read again in either
    // case.
    fillPlantList(list);
}

void deletePlant(HWND list) {
    // The mark is -1 while no row has been selected.
    const int selected = ListView_GetSelectionMark(list);
    if (selected < 0) return;
    if (showMessage(IDS_DELETE_PLANT, MB_OKCANCEL | MB_ICONQUESTION) != IDOK) return;
    std::string fileName;
    bool ticked = false;
    if (!plantItem(list, selected, &fileName, &ticked)) return;
    std::string path = plantPathOf(fileName.c_str());
    // The server rewrites its plant file, so it has to stop before the file is deleted.
    closePlants(path.c_str());
    DeleteFileA(path.c_str());
    const std::size_t dot = path.find_last_of('.');
    const std::size_t slash = path.find_last_of('\\');
    // The dot must follow the last backslash, otherwise it belongs to a folder: in "C:\a.b\fern"
    // the dot is at 4 and the backslash at 6, and no picture is looked for. "fern.PLT" becomes
    // "fern.PIM".
    if (dot != std::string::npos && (slash == std::string::npos || dot > slash)) {
        path.replace(dot + 1, std::string::npos, "PIM");
        DeleteFileA(path.c_str());
    }
    fillPlantList(list);
}
