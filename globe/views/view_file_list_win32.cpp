/*
 * Lists, deletes and names the user's view files in the program's data folder through Windows
 * dialogs and list boxes. Presets and camera paths take the same route and differ only in the
 * extension handed on. A name picked with selectedListText is in the form that listFiles put into
 * the box, without further marking.
 */
#include "globe/views/view_file_list_win32.h"

#include <windows.h>

#include <commdlg.h>

#include "common/program_support.h"
#include "globe/views/camera_path_file.h"
#include "globe/views/preset_file.h"
#include "platform/file.h"
#include "resources/orbiscape_resource.h"

namespace {

constexpr int kPathBuffer = 260;

int deleteViewFile(const char* name, const char* extension) {
    // Any answer but OK leaves before a path is even built.
    if (showMessage(IDS_CONFIRM_DELETE, MB_OKCANCEL | MB_ICONQUESTION) != IDOK) return 0;
    const std::string path = viewFilePath(programSupport.dataDir, name, extension);
    // An empty path means there is nothing to delete, and the result is 0 as in the other cases.
    if (!path.empty()) platform::deleteFile(path.c_str());
    return 0;
}

}  // namespace

int listFiles(HWND listBox, const char* extension) {
    const auto names = listViewFiles(programSupport.dataDir, extension);
    // Without a list box the names are only counted.
    if (listBox)
        for (const std::string& name : names)
            SendMessageA(listBox, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name.c_str()));
    return static_cast<int>(names.size());
}

int deletePreset(const char* name) {
    return deleteViewFile(name, kPresetExtension);
}

int deleteCameraPath(const char* name) {
    return deleteViewFile(name, kCameraPathExtension);
}

bool chooseSavePath(HWND owner, const char* filter, const char* extension, std::string* path) {
    char file[kPathBuffer] = "";
    OPENFILENAMEA dialog{};
    dialog.lStructSize = sizeof dialog;
    dialog.hwndOwner = owner;
    dialog.lpstrFilter = filter;
    dialog.lpstrFile = file;
    dialog.nMaxFile = sizeof file;
    dialog.lpstrInitialDir = programSupport.dataDir.c_str();
    dialog.lpstrDefExt = extension;
    // OFN_NOCHANGEDIR keeps browsing from moving the process's current directory, on which
    // relative paths depend.
    dialog.Flags = OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT | OFN_NOCHANGEDIR | OFN_PATHMUSTEXIST | OFN_NOREADONLYRETURN |
                   OFN_EXPLORER | OFN_ENABLESIZING;
    // On this way out *path keeps its old content.
    if (!GetSaveFileNameA(&dialog)) return false;
    *path = file;
    return true;
}

std::string selectedListText(HWND listBox) {
    const LRESULT index = SendMessageA(listBox, LB_GETCURSEL, 0, 0);
    if (index == LB_ERR) return "";
    const LRESULT length = SendMessageA(listBox, LB_GETTEXTLEN, index, 0);
    // LB_GETTEXT is given no buffer size, so the length has to be checked first. The length
    // excludes the ending zero: 259 characters just fit, 260 give "".
    if (length == LB_ERR || length >= kPathBuffer) return "";
    char text[kPathBuffer] = "";
    SendMessageA(listBox, LB_GETTEXT, index, reinterpret_cast<LPARAM>(text));
    return text;
}
