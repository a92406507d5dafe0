/*
 * Creates or deletes a .lnk file in the user's Startup folder through the shell's COM objects. The
 * link path is worked out first, since both enabling and disabling need it. Enabling then fills an
 * IShellLinkA object and saves it through the same object's IPersistFile interface. Failures come
 * back as the codes the caller supplied in the shortcut record, and 0 means success.
 */
#include "common/autostart.h"

#include <windows.h>

#include <shlobj.h>
#include <shobjidl.h>

#include "common/win32_handles.h"

namespace {

bool startupFolder(std::string* folder) {
    LPITEMIDLIST items = nullptr;
    if (FAILED(SHGetSpecialFolderLocation(nullptr, CSIDL_STARTUP, &items)) || !items) return false;
    char path[MAX_PATH] = "";
    bool ok = SHGetPathFromIDListA(items, path) != 0;
    // The shell allocated the item list, so it is freed here before the conversion result is
    // looked at; both outcomes release it.
    CoTaskMemFree(items);
    if (!ok) return false;
    *folder = path;
    // Callers append a file name directly: "C:\Startup" becomes "C:\Startup\", while a path that
    // already ends in a backslash stays as it is.
    if (folder->empty() || folder->back() != '\\') *folder += '\\';
    return true;
}

}  // namespace

std::string autostartLinkPath(const char* productName) {
    std::string folder;
    if (!startupFolder(&folder)) return {};
    return folder + productName + ".lnk";
}

int setAutostartShortcut(const AutostartShortcut& shortcut, const char* programDir, bool enable) {
    // Declared before the interface pointers, so it is destroyed after them, whichever return is
    // taken.
    ScopedComApartment com;
    // No separator is inserted, so programDir has to end in a backslash.
    std::string target = std::string(programDir) + shortcut.productName + ".exe";
    std::string linkPath = autostartLinkPath(shortcut.productName);
    if (linkPath.empty()) return shortcut.codeNoStartupFolder;
    if (!enable) {
        DeleteFileA(linkPath.c_str());  // a missing file is fine
        return 0;
    }

    ScopedComPtr<IShellLinkA> link;
    if (FAILED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkA, link.receiveVoid())))
        return shortcut.codeCannotCreateLink;
    link->SetPath(target.c_str());
    if (shortcut.arguments) link->SetArguments(shortcut.arguments);
    if (shortcut.showCommand) link->SetShowCmd(shortcut.showCommand);
    link->SetIconLocation(target.c_str(), 0);

    ScopedComPtr<IPersistFile> file;
    if (FAILED(link->QueryInterface(IID_IPersistFile, file.receiveVoid()))) return shortcut.codeNoPersistFile;
    WCHAR widePath[MAX_PATH] = L"";
    // IPersistFile takes a wide path; the length -1 converts the terminating zero too, and a path
    // that does not fit in MAX_PATH fails here.
    if (!MultiByteToWideChar(CP_ACP, 0, linkPath.c_str(), -1, widePath, MAX_PATH)) return shortcut.codeSaveFailed;
    return SUCCEEDED(file->Save(widePath, TRUE)) ? 0 : shortcut.codeSaveFailed;
}
