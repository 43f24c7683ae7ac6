// Win32 files: shared reading and writing, 64-bit positioning.
#include <windows.h>

#include "file.h"

// Backs the same file layer with Win32 calls, using the HANDLE itself as the opaque file pointer.
// Paths are passed on without conversion, which is why a WCHAR must be as wide as a char16_t.
// Opening maps the invalid handle to null, and the other calls turn their results into 1 or 0. The
// cause of a failure stays in the thread's last error, so WinLastError has to be called before
// another system call replaces it.
static_assert(sizeof(WCHAR) == sizeof(char16_t), "UTF-16 paths");

static LPCWSTR Wide(const char16_t* text) { return reinterpret_cast<LPCWSTR>(text); }

// CreateFileW reports failure as INVALID_HANDLE_VALUE, which is not null, while callers of the
// layer test for null.
static void* ToFile(HANDLE h) { return h == INVALID_HANDLE_VALUE ? nullptr : (void*)h; }

static void* WinOpen(const char16_t* path, int writable) {
    DWORD access = writable ? GENERIC_READ | GENERIC_WRITE : GENERIC_READ;
    return ToFile(CreateFileW(Wide(path), access, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr));
}

// Share mode 0 keeps other opens out until this handle is closed, and CREATE_NEW fails if the file
// exists.
static void* WinCreateNew(const char16_t* path) {
    return ToFile(CreateFileW(Wide(path), GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                              FILE_ATTRIBUTE_NORMAL, nullptr));
}

static int WinSeek(void* file, uint64_t offset) {
    LONG high = (LONG)(offset >> 32);
    // A low half of 0xFFFFFFFF is also a valid position, for example in offset 0x1FFFFFFFF.
    // Clearing the error first lets the last line tell that case from a failure.
    SetLastError(0);
    DWORD low = SetFilePointer((HANDLE)file, (LONG)(offset & 0xFFFFFFFFu), &high, FILE_BEGIN);
    return !(low == INVALID_SET_FILE_POINTER && GetLastError() != NO_ERROR);
}

static int WinRead(void* file, void* buffer, uint32_t length, uint32_t* done) {
    DWORD got = 0;
    BOOL ok = ReadFile((HANDLE)file, buffer, length, &got, nullptr);
    *done = got;
    return ok ? 1 : 0;
}

static int WinWrite(void* file, const void* buffer, uint32_t length, uint32_t* done) {
    DWORD put = 0;
    BOOL ok = WriteFile((HANDLE)file, buffer, length, &put, nullptr);
    *done = put;
    return ok ? 1 : 0;
}

static int WinSize(void* file, uint64_t* size) {
    DWORD high = 0;
    SetLastError(0);
    DWORD low = GetFileSize((HANDLE)file, &high);
    if (low == INVALID_FILE_SIZE && GetLastError() != NO_ERROR) return 0;
    *size = ((uint64_t)high << 32) | low;
    return 1;
}

static int WinFlush(void* file) { return FlushFileBuffers((HANDLE)file) ? 1 : 0; }

// Cuts or extends at the current position, so it seeks first and leaves the file pointer at the
// new end.
static int WinTruncate(void* file, uint64_t size) { return WinSeek(file, size) && SetEndOfFile((HANDLE)file); }

static void WinClose(void* file) { CloseHandle((HANDLE)file); }

static int WinRemove(const char16_t* path) { return DeleteFileW(Wide(path)) ? 1 : 0; }

static int WinList(const char16_t* pattern, int (*found)(void* user, const char16_t* name), void* user) {
    char16_t search[DatabasePathChars + 2];
    size_t n = Utf16Length(pattern);
    // Leaves room for the star and the terminator; a longer pattern is refused before anything is
    // copied.
    if (n + 2 > sizeof search / sizeof search[0]) return 0;
    Utf16CopyCut(search, pattern, DatabasePathChars);
    search[n] = u'*';
    search[n + 1] = 0;
    WIN32_FIND_DATAW data;
    HANDLE h = FindFirstFileW(Wide(search), &data);
    if (h == INVALID_HANDLE_VALUE) return 0;
    // FindFirstFileW has already filled in the first match, so the callback runs before the next
    // one is fetched. The name is overwritten by the next step.
    do {
        if (!found(user, reinterpret_cast<const char16_t*>(data.cFileName))) break;
    } while (FindNextFileW(h, &data));
    FindClose(h);
    return 1;
}

static int WinFullPath(const char16_t* path, char16_t* out) {
    DWORD n = GetFullPathNameW(Wide(path), DatabasePathChars, reinterpret_cast<LPWSTR>(out), nullptr);
    // When the buffer is too small the call returns the size it needs, so a large n means failure
    // as much as 0 does.
    return n > 0 && n < DatabasePathChars;
}

static unsigned long WinLastError(void) { return GetLastError(); }

const FileLayer PlatformFileLayer = {WinOpen,  WinCreateNew, WinSeek,   WinRead, WinWrite,    WinSize,     WinFlush,
                                     WinClose, WinRemove,    WinList,   WinFullPath, WinLastError, WinTruncate};

int PathsEqualNoCase(const char16_t* a, const char16_t* b) { return lstrcmpiW(Wide(a), Wide(b)) == 0; }
