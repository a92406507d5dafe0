#pragma once
// This process's target window: the layered, colour-keyed window over the
// virtual screen that the process's plants paint into. It is made on the
// thread that registers the first plant, kept just above the desktop, painted
// on that thread, and destroyed with the process's last plant.

#include <windows.h>

#include "plant/server/drawing_library/scenehook.h"

namespace scenehook {

inline constexpr char kTargetClassName[] = "ScenehookTarget";
// Between targets of different processes: wParam kNoticeEditState asks a
// target to look at the edited-plant field again, kNoticeRetire asks it to end
// if its process has no plant left.
inline constexpr char kTargetNoticeName[] = "ScenehookDllTargetNotice";
inline constexpr WPARAM kNoticeEditState = 1;
inline constexpr WPARAM kNoticeRetire = 2;

void setLibraryModule(HMODULE module);

// The target of this process while it exists, else nullptr.
HWND ownTarget();
// Makes the target on the calling thread; nullptr when Windows refuses.
HWND createTarget();
// Shows a target someone hid and puts it back above the desktop. True when
// it had to.
bool restoreTarget(HWND target);
// Destroys the target when no plant of this process is registered any more.
void retireTargetIfUnused();

bool isTargetWindow(HWND window);
RECT virtualScreen();
// Marks a screen area (nullptr: all) of target for repainting.
void invalidateTargetArea(HWND target, const RECT* screenArea);
// Names target in the block's target field, unless the field names a target
// that vanished and whose process has not re-created it yet.
void publishTarget(HWND target);
// Posts a notice to every other process's target.
void noticeOtherTargets(HWND target, WPARAM notice);

}  // namespace scenehook
