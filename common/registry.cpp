/*
 * Wraps the registry calls so that each reports success as a bool and drops the Windows error
 * code. Keys come from createKey or openKeyForReading, and the value functions work on such a
 * handle; nothing here closes it, so the caller does. A handle opened for reading does not serve
 * the write and delete functions.
 */
#include "common/registry.h"

#include <cstring>
#include <vector>

namespace registry {

// An existing key is opened as it is, and its class string does not change.
bool createKey(const char* path, const char* classString, HKEY* key) {
    DWORD disposition = 0;
    return RegCreateKeyExA(HKEY_CURRENT_USER, path, 0, const_cast<char*>(classString), REG_OPTION_NON_VOLATILE,
                           KEY_ALL_ACCESS, nullptr, key, &disposition) == ERROR_SUCCESS;
}

bool openKeyForReading(const char* path, HKEY* key) {
    return RegOpenKeyExA(HKEY_CURRENT_USER, path, 0, KEY_READ, key) == ERROR_SUCCESS;
}

bool readExactBinary(HKEY key, const char* name, void* destination, DWORD size) {
    // Read into scratch one byte larger, so that a longer value is told apart
    // from one of the right size and nothing partial reaches the destination.
    std::vector<BYTE> scratch(size + 1);
    // With size 4 the query may return up to 5 bytes: a 5-byte value gives got = 5 and is refused
    // below, and a longer one already fails in the query. The value's type is not compared, just
    // its length.
    DWORD got = size + 1;
    if (RegQueryValueExA(key, name, nullptr, nullptr, scratch.data(), &got) != ERROR_SUCCESS) return false;
    if (got != size) return false;
    memcpy(destination, scratch.data(), size);
    return true;
}

bool writeBinary(HKEY key, const char* name, const void* source, DWORD size) {
    return RegSetValueExA(key, name, 0, REG_BINARY, static_cast<const BYTE*>(source), size) == ERROR_SUCCESS;
}

bool deleteValue(HKEY key, const char* name) {
    return RegDeleteValueA(key, name) == ERROR_SUCCESS;
}

bool readString(HKEY key, const char* name, char* buffer, DWORD capacity) {
    // Even the emptied buffer needs one byte for its zero.
    if (capacity == 0) return false;
    DWORD type = 0;
    DWORD got = capacity;
    bool read = RegQueryValueExA(key, name, nullptr, &type, reinterpret_cast<BYTE*>(buffer), &got) == ERROR_SUCCESS &&
                type == REG_SZ;
    // A value stored without its terminating zero gets one when there is room.
    if (read && got > 0 && buffer[got - 1] == '\0') return true;
    // The three bytes "abc" stored without a zero fit a capacity of 4, with the zero going to
    // index 3; a capacity of 3 ends in the failure below.
    if (read && got < capacity) {
        buffer[got] = '\0';
        return true;
    }
    // The query may have left bytes of a value of another type here, so the buffer is emptied.
    buffer[0] = '\0';
    return false;
}

bool writeString(HKEY key, const char* name, const char* text) {
    // The size counts the terminating zero, so readString finds it in place.
    return RegSetValueExA(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text),
                          static_cast<DWORD>(strlen(text) + 1)) == ERROR_SUCCESS;
}

bool writeDword(HKEY key, const char* name, DWORD value) {
    return RegSetValueExA(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value) ==
           ERROR_SUCCESS;
}

}  // namespace registry
