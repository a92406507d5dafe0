#pragma once
// The size of the whole virtual screen, all monitors together, which the
// wallpaper is rendered for.

#include <cstdint>
#include <string>

// The X server's root window (on Wayland desktops, their Xwayland's), read
// through the X library when the system has it; false without a display.
bool x11ScreenSize(const std::string& display, std::int32_t& width, std::int32_t& height);

// The box around the active outputs in `swaymsg -t get_outputs` output;
// false when there is none or the text is not such a list.
bool swayScreenSize(const std::string& outputsJson, std::int32_t& width, std::int32_t& height);
