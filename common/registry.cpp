#include "common/registry.h"

#include <vector>

namespace registry {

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
    DWORD got = size + 1;
    if (RegQueryValueExA(key, name, nullptr, nullptr, scratch.data(), &got) != ERROR_SUCCESS) return false;
    if (got != size) return false;
    memcpy(destination, scratch.data(), size);
    return true;
}

bool writeBinary(HKEY key, const char* name, const void* source, DWORD size) {
    return RegSetValueExA(key, name, 0, REG_BINARY, static_cast<const BYTE*>(source), size) == ERROR_SUCCESS;
}

bool deleteValue(HKEY key, const char* name) { return RegDeleteValueA(key, name) == ERROR_SUCCESS; }

}  // namespace registry
