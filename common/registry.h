#pragma once
// The few registry operations the programs need. All values live under
// HKEY_CURRENT_USER; integers and records are stored as REG_BINARY.

#include <windows.h>

#include <cstdint>

namespace registry {

// Creates or opens a key with full access; a new key gets the class string.
bool createKey(const char* path, const char* classString, HKEY* key);
// Opens an existing key for reading.
bool openKeyForReading(const char* path, HKEY* key);

// True only when the value exists and holds exactly `size` bytes; the
// destination is untouched otherwise, so a wrong-sized value keeps a default.
bool readExactBinary(HKEY key, const char* name, void* destination, DWORD size);
bool writeBinary(HKEY key, const char* name, const void* source, DWORD size);
bool deleteValue(HKEY key, const char* name);

// A REG_SZ value into a buffer of `capacity` bytes, always terminated. False,
// with the buffer emptied, when the value is missing, of another type, or does
// not fit with its terminating zero.
bool readString(HKEY key, const char* name, char* buffer, DWORD capacity);
// A REG_SZ value with its terminating zero.
bool writeString(HKEY key, const char* name, const char* text);
bool writeDword(HKEY key, const char* name, DWORD value);

}  // namespace registry
