#pragma once
// Window handles kept in 32-bit stored fields (the registry's "Running", the
// plant servers' shared block). A window handle's significant bits fit in 32
// on 64-bit Windows too, and it is sign-extended when widened back, so both
// builds of a program read and write the same 4 bytes.

#include <windows.h>

#include <cstdint>

inline std::uint32_t storedWindowHandle(HWND window) {
    return static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(window));
}

inline HWND windowFromStoredHandle(std::uint32_t stored) {
    return reinterpret_cast<HWND>(static_cast<std::intptr_t>(static_cast<std::int32_t>(stored)));
}
