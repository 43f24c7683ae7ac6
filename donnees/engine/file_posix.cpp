// POSIX files for the native builds: UTF-16 paths are handed to the system as UTF-8.
// 64-bit offsets and inode numbers on 32-bit builds too.
#define _FILE_OFFSET_BITS 64
#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "file.h"

// Backs the engine's file layer with plain system calls on file descriptors. Opening or creating a
// file converts its path with ToUtf8 and boxes the descriptor in a heap block through Wrap; that
// block is the opaque handle the other calls unwrap with Fd, until PosixClose frees it. Listing
// and full paths also go through UTF-8 and come back through FromUtf8. Apart from the handles,
// which return null, failures return 0 and leave the cause in errno for PosixLastError.
struct PosixFile {
    int fd;
};

// The text must end in a zero unit. A surrogate without its partner is encoded by itself in three
// bytes, so no input is refused.
static std::string ToUtf8(const char16_t* text) {
    std::string out;
    for (size_t i = 0; text[i]; i++) {
        uint32_t c = text[i];
        // Reading text[i + 1] stays in bounds because text[i] is not the terminator. Example: D83D
        // DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600, written as F0 9F 98 80.
        if (c >= 0xD800 && c < 0xDC00 && text[i + 1] >= 0xDC00 && text[i + 1] < 0xE000) {
            c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
            i++;
        }
        if (c < 0x80) {
            out += (char)c;
        } else if (c < 0x800) {
            out += (char)(0xC0 | (c >> 6));
            out += (char)(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            out += (char)(0xE0 | (c >> 12));
            out += (char)(0x80 | ((c >> 6) & 0x3F));
            out += (char)(0x80 | (c & 0x3F));
        } else {
            out += (char)(0xF0 | (c >> 18));
            out += (char)(0x80 | ((c >> 12) & 0x3F));
            out += (char)(0x80 | ((c >> 6) & 0x3F));
            out += (char)(0x80 | (c & 0x3F));
        }
    }
    return out;
}

static std::u16string FromUtf8(const char* text) {
    std::u16string out;
    const unsigned char* s = (const unsigned char*)text;
    while (*s) {
        uint32_t c = *s++;
        int more = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : 0;
        // Strips the length bits of the lead byte: the mask is 0x1F, 0x0F or 0x07 for one, two or
        // three following bytes. E2 82 AC starts with 2 and ends as 0x20AC.
        if (more) c &= 0x3F >> more;
        // Stops at the first byte that is not a continuation, so a sequence cut short cannot run
        // past the terminator.
        for (; more && (*s & 0xC0) == 0x80; more--) c = (c << 6) | (*s++ & 0x3F);
        if (c >= 0x10000) {
            c -= 0x10000;
            out += (char16_t)(0xD800 + (c >> 10));
            out += (char16_t)(0xDC00 + (c & 0x3FF));
        } else {
            out += (char16_t)c;
        }
    }
    return out;
}

// Boxing keeps descriptor 0 distinct from the null that means failure. The descriptor is closed if
// the box cannot be allocated.
static void* Wrap(int fd) {
    if (fd < 0) return nullptr;
    PosixFile* f = (PosixFile*)malloc(sizeof(PosixFile));
    if (!f) {
        close(fd);
        return nullptr;
    }
    f->fd = fd;
    return f;
}

static int Fd(void* file) { return ((PosixFile*)file)->fd; }

static void* PosixOpen(const char16_t* path, int writable) {
    return Wrap(open(ToUtf8(path).c_str(), writable ? O_RDWR : O_RDONLY));
}

static void* PosixCreateNew(const char16_t* path) {
    return Wrap(open(ToUtf8(path).c_str(), O_RDWR | O_CREAT | O_EXCL, 0644));
}

static int PosixSeek(void* file, uint64_t offset) {
    return lseek(Fd(file), (off_t)offset, SEEK_SET) == (off_t)offset;
}

// Repeats until the length is met, since read may return less than asked. End of file is a success
// with *done below length, so callers must check *done. On an error *done still counts the bytes
// read before it.
static int PosixRead(void* file, void* buffer, uint32_t length, uint32_t* done) {
    *done = 0;
    while (*done < length) {
        ssize_t n = read(Fd(file), (char*)buffer + *done, length - *done);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return 0;
        if (n == 0) break;
        *done += (uint32_t)n;
    }
    return 1;
}

static int PosixWrite(void* file, const void* buffer, uint32_t length, uint32_t* done) {
    *done = 0;
    while (*done < length) {
        ssize_t n = write(Fd(file), (const char*)buffer + *done, length - *done);
        if (n < 0 && errno == EINTR) continue;
        // Zero counts as failure here, because retrying a write that makes no progress could loop
        // forever.
        if (n <= 0) return 0;
        *done += (uint32_t)n;
    }
    return 1;
}

static int PosixSize(void* file, uint64_t* size) {
    struct stat st;
    if (fstat(Fd(file), &st) != 0) return 0;
    *size = (uint64_t)st.st_size;
    return 1;
}

static int PosixFlush(void* file) { return fsync(Fd(file)) == 0; }

static int PosixTruncate(void* file, uint64_t size) { return ftruncate(Fd(file), (off_t)size) == 0; }

static void PosixClose(void* file) {
    close(Fd(file));
    free(file);
}

static int PosixRemove(const char16_t* path) { return unlink(ToUtf8(path).c_str()) == 0; }

// Folds ASCII letters and the Latin-1 range E0 to FE, so E9 becomes C9. F7 is the division sign,
// not a letter. Other characters must match exactly.
static char16_t FoldCase(char16_t c) {
    if (c >= u'a' && c <= u'z') return (char16_t)(c - 32);
    if (c >= 0xE0 && c <= 0xFE && c != 0xF7) return (char16_t)(c - 32);
    return c;
}

// The pattern is a folder plus the start of a name: "data/ab" lists "data/" for names beginning
// with "ab", ignoring case as FoldCase does. The result is 0 both when the folder cannot be opened
// and when nothing matches.
static int PosixList(const char16_t* pattern, int (*found)(void* user, const char16_t* name), void* user) {
    std::string full = ToUtf8(pattern);
    size_t slash = full.rfind('/');
    std::string folder = slash == std::string::npos ? "." : full.substr(0, slash + 1);
    std::u16string prefix = FromUtf8(slash == std::string::npos ? full.c_str() : full.c_str() + slash + 1);
    DIR* dir = opendir(folder.c_str());
    if (!dir) return 0;
    int any = 0;
    while (struct dirent* e = readdir(dir)) {
        std::u16string name = FromUtf8(e->d_name);
        if (name.size() < prefix.size()) continue;
        size_t i = 0;
        while (i < prefix.size() && FoldCase(name[i]) == FoldCase(prefix[i])) i++;
        if (i < prefix.size()) continue;
        any = 1;
        // The name lives in a local string, so the callback must copy what it wants to keep.
        // Returning 0 ends the listing.
        if (!found(user, name.c_str())) break;
    }
    closedir(dir);
    return any;
}

// The out buffer must hold DatabasePathChars units, terminator included; a longer result is
// refused. "/a/b/../c" gives "/a/c".
static int PosixFullPath(const char16_t* path, char16_t* out) {
    std::string p = ToUtf8(path);
    if (p.empty()) return 0;
    if (p[0] != '/') {
        char cwd[4096];
        if (!getcwd(cwd, sizeof cwd)) return 0;
        p = std::string(cwd) + "/" + p;
    }
    // Drop "." and resolve ".." by text, as GetFullPathNameW does.
    std::string result;
    size_t i = 0;
    while (i < p.size()) {
        size_t j = p.find('/', i);
        if (j == std::string::npos) j = p.size();
        std::string part = p.substr(i, j - i);
        if (part == "..") {
            // Parts are stored with a leading slash, so cutting at the last slash removes exactly
            // one folder. At the root there is nothing to cut and ".." has no effect.
            size_t k = result.rfind('/');
            result = k == std::string::npos ? "" : result.substr(0, k);
        } else if (!part.empty() && part != ".") {
            result += "/" + part;
        }
        i = j + 1;
    }
    if (result.empty()) result = "/";
    std::u16string wide = FromUtf8(result.c_str());
    if (wide.size() >= DatabasePathChars) return 0;
    memcpy(out, wide.c_str(), (wide.size() + 1) * sizeof(char16_t));
    return 1;
}

static unsigned long PosixLastError(void) { return (unsigned long)errno; }

// The entries are matched by position, so their order must follow the fields of FileLayer.
const FileLayer PlatformFileLayer = {PosixOpen,   PosixCreateNew, PosixSeek, PosixRead,     PosixWrite,
                                     PosixSize,   PosixFlush,     PosixClose, PosixRemove,  PosixList,
                                     PosixFullPath, PosixLastError, PosixTruncate};

int PathsEqualNoCase(const char16_t* a, const char16_t* b) {
    size_t i = 0;
    for (; a[i] && b[i]; i++)
        if (FoldCase(a[i]) != FoldCase(b[i])) return 0;
    // The loop ends when either text ends; they are equal if both did.
    return a[i] == b[i];
}
