// The registry operations every persisted value goes through. Reads take any
// key path; writes go to the book key, or (the ...At forms) to the key of
// the open book's place or the books' key. A key is opened and closed
// around every single value.
#include "platform/kernel/kernel.h"
#include "settings/settings.h"
#include "state/state.h"

namespace {

// Reads an opened value of any type as UTF-16 text into a buffer of twice
// its stored size from AllocOrQuit. The text always ends with a 0 unit,
// placed after the last whole unit read, so that a stored size that is odd
// or 0, or a value without a terminator, never leaves the string open nor
// lets a reader run past the buffer. None when the memory or the read fails.
WCHAR* ReadTextFrom(HKEY key, LPCWSTR name, DWORD stored) {
    // At least one unit, so that the terminator always has a place.
    const SIZE_T capacity = stored == 0 ? sizeof(WCHAR) : static_cast<SIZE_T>(stored) * 2;
    auto* text = static_cast<WCHAR*>(AllocOrQuit(capacity));
    if (text == nullptr) {
        return nullptr;
    }
    DWORD type = REG_NONE;
    DWORD read = static_cast<DWORD>(capacity);
    if (RegQueryValueExW(key, name, nullptr, &type, reinterpret_cast<LPBYTE>(text), &read) !=
        ERROR_SUCCESS) {
        LocalFree(text);
        return nullptr;
    }
    const SIZE_T units = read / sizeof(WCHAR);
    const SIZE_T lastUnit = capacity / sizeof(WCHAR) - 1;
    text[units < lastUnit ? units : lastUnit] = 0;
    return text;
}

// Opens keyPath for reading and asks for the type and size of one value;
// false (with the key closed) when either is missing.
bool OpenValue(LPCWSTR keyPath, LPCWSTR name, HKEY* key, DWORD* type, DWORD* stored) {
    if (RegOpenKeyExW(HKEY_CURRENT_USER, keyPath, 0, KEY_READ, key) != ERROR_SUCCESS) {
        return false;
    }
    if (RegQueryValueExW(*key, name, nullptr, type, nullptr, stored) != ERROR_SUCCESS) {
        RegCloseKey(*key);
        return false;
    }
    return true;
}

// Opens (creating when missing) the key and stores one value.
BOOL WriteValue(LPCWSTR keyPath, LPCWSTR name, DWORD type, const BYTE* data, DWORD bytes) {
    HKEY key = nullptr;
    if (RegCreateKeyExW(HKEY_CURRENT_USER, keyPath, 0, nullptr, REG_OPTION_NON_VOLATILE,
                        KEY_ALL_ACCESS, nullptr, &key, nullptr) != ERROR_SUCCESS) {
        return FALSE;
    }
    const LONG result = RegSetValueExW(key, name, 0, type, data, bytes);
    RegCloseKey(key);
    return result == ERROR_SUCCESS;
}

// A decimal number from text: every unit counts as a digit (the unit minus
// '0', no test, no sign). Unsigned arithmetic wraps like the 32-bit
// register the value is meant for.
LONG ParseDecimal(const WCHAR* text) {
    DWORD number = 0;
    for (const WCHAR* unit = text; *unit != 0; ++unit) {
        number = number * 10 + (static_cast<DWORD>(*unit) - 0x30);
    }
    return static_cast<LONG>(number);
}

} // namespace

LONG ReadSettingNumber(LPCWSTR keyPath, LPCWSTR name, LONG fallback) {
    HKEY key = nullptr;
    DWORD type = REG_NONE;
    DWORD stored = 0;
    if (!OpenValue(keyPath, name, &key, &type, &stored)) {
        return fallback;
    }
    if (type == REG_DWORD) {
        DWORD value = 0;
        DWORD bytes = sizeof value;
        const LONG result =
            RegQueryValueExW(key, name, nullptr, &type, reinterpret_cast<LPBYTE>(&value), &bytes);
        RegCloseKey(key);
        return result == ERROR_SUCCESS ? static_cast<LONG>(value) : fallback;
    }
    WCHAR* text = ReadTextFrom(key, name, stored);
    RegCloseKey(key);
    if (text == nullptr) {
        return fallback;
    }
    const LONG number = ParseDecimal(text);
    LocalFree(text);
    return number;
}

BOOL WriteSettingNumber(LPCWSTR name, DWORD value) {
    return WriteSettingNumberAt(BookKey, name, value);
}

BOOL WriteSettingNumberAt(LPCWSTR keyPath, LPCWSTR name, DWORD value) {
    return WriteValue(keyPath, name, REG_DWORD, reinterpret_cast<const BYTE*>(&value),
                      sizeof value);
}

WCHAR* ReadSettingText(LPCWSTR name) {
    return ReadSettingTextAt(BookKey, name);
}

WCHAR* ReadSettingTextAt(LPCWSTR keyPath, LPCWSTR name) {
    HKEY key = nullptr;
    DWORD type = REG_NONE;
    DWORD stored = 0;
    if (!OpenValue(keyPath, name, &key, &type, &stored)) {
        return nullptr;
    }
    WCHAR* text = ReadTextFrom(key, name, stored);
    RegCloseKey(key);
    return text;
}

BOOL WriteSettingText(LPCWSTR name, LPCWSTR text) {
    return WriteSettingTextAt(BookKey, name, text);
}

BOOL WriteSettingTextAt(LPCWSTR keyPath, LPCWSTR name, LPCWSTR text) {
    const auto length = static_cast<DWORD>(lstrlenW(text));
    return WriteValue(keyPath, name, REG_SZ, reinterpret_cast<const BYTE*>(text),
                      (length + 1) * sizeof(WCHAR));
}

BYTE* ReadSettingBytes(LPCWSTR name, BYTE* fallback, DWORD* count) {
    return ReadSettingBytesAt(BookKey, name, fallback, count);
}

BYTE* ReadSettingBytesAt(LPCWSTR keyPath, LPCWSTR name, BYTE* fallback, DWORD* count) {
    HKEY key = nullptr;
    DWORD type = REG_NONE;
    DWORD stored = 0;
    if (!OpenValue(keyPath, name, &key, &type, &stored)) {
        return fallback;
    }
    auto* bytes = static_cast<BYTE*>(AllocOrQuit(stored));
    if (bytes == nullptr) {
        RegCloseKey(key);
        return fallback;
    }
    DWORD read = stored;
    const LONG result = RegQueryValueExW(key, name, nullptr, &type, bytes, &read);
    RegCloseKey(key);
    if (result != ERROR_SUCCESS) {
        LocalFree(bytes);
        return fallback;
    }
    if (count != nullptr) {
        *count = read;
    }
    return bytes;
}

BOOL WriteSettingBytes(LPCWSTR name, const BYTE* bytes, DWORD count) {
    return WriteSettingBytesAt(BookKey, name, bytes, count);
}

BOOL WriteSettingBytesAt(LPCWSTR keyPath, LPCWSTR name, const BYTE* bytes, DWORD count) {
    return WriteValue(keyPath, name, REG_BINARY, bytes, count);
}

void CopySettingString(LPCWSTR name, BYTE* destination, int capacity) {
    CopySettingStringAt(BookKey, name, destination, capacity);
}

void CopySettingStringAt(LPCWSTR keyPath, LPCWSTR name, BYTE* destination, int capacity) {
    DWORD stored = 0;
    BYTE* value = ReadSettingBytesAt(keyPath, name, nullptr, &stored);
    if (value == nullptr) {
        return;
    }
    // An empty value (no bytes at all) is treated like one whose first byte
    // is 0: the destination keeps what it holds.
    if (stored > 0 && value[0] != 0 && capacity > 0) {
        DWORD n = 0;
        while (n < stored && value[n] != 0 && n < static_cast<DWORD>(capacity - 1)) {
            destination[n] = value[n];
            ++n;
        }
        destination[n] = 0;
    }
    LocalFree(value);
}
