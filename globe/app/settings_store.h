#pragma once
// Orbiscape's settings in HKEY_CURRENT_USER\Software\Tandemix\Orbiscape: the
// two view records as "Options0"/"Options1" and the seven program options.

inline constexpr int kErrorSettingsKey = 55;

// Puts the defaults in place, then takes what the registry holds. 0, or 55
// when the key cannot be opened (the defaults stay).
int loadSettings();

// Writes everything and creates or removes the autostart shortcut. 55 when
// the key cannot be created, else the shortcut's result.
int saveSettings();
