// Test-only file layers: injected faults over the platform layer, and files in memory.
#include "file_faults.h"

#include <cstring>
#include <map>
#include <memory>

#include "file.h"

namespace {

FileFaults faults;
const unsigned long kDiskFull = 112;
unsigned long injectedError = 0;

void* FaultyOpen(const char16_t* path, int writable) {
    faults.opens++;
    if (writable && faults.failOpenWritable) return nullptr;
    return PlatformFileLayer.open(path, writable);
}

void* FaultyCreateNew(const char16_t* path) {
    if (faults.failCreate) {
        injectedError = kDiskFull;
        return nullptr;
    }
    return PlatformFileLayer.createNew(path);
}

int FaultyRead(void* file, void* buffer, uint32_t length, uint32_t* done) {
    faults.reads++;
    if (faults.failReadAt && faults.reads == faults.failReadAt) {
        *done = 0;
        injectedError = kDiskFull;
        return 0;
    }
    if (faults.shortReadAt && faults.reads == faults.shortReadAt) {
        uint32_t n = faults.shortReadBytes < length ? faults.shortReadBytes : length;
        int ok = PlatformFileLayer.read(file, buffer, n, done);
        return ok;
    }
    return PlatformFileLayer.read(file, buffer, length, done);
}

int FaultyWrite(void* file, const void* buffer, uint32_t length, uint32_t* done) {
    faults.writes++;
    if (faults.failWriteAt && faults.writes == faults.failWriteAt) {
        uint32_t n = faults.writtenBeforeFailure < length ? faults.writtenBeforeFailure : length;
        *done = 0;
        if (n) PlatformFileLayer.write(file, buffer, n, done);
        injectedError = kDiskFull;
        return 0;
    }
    return PlatformFileLayer.write(file, buffer, length, done);
}

int FaultyFlush(void* file) {
    if (faults.failFlush) {
        injectedError = kDiskFull;
        return 0;
    }
    return PlatformFileLayer.flush(file);
}

int FaultyTruncate(void* file, uint64_t size) { return PlatformFileLayer.truncate(file, size); }

unsigned long FaultyLastError(void) {
    unsigned long e = injectedError ? injectedError : PlatformFileLayer.lastError();
    return e;
}

const FileLayer FaultyLayer = {FaultyOpen,        FaultyCreateNew,          PlatformFileLayer.seek, FaultyRead,
                               FaultyWrite,       PlatformFileLayer.size,   FaultyFlush,            PlatformFileLayer.close,
                               PlatformFileLayer.remove, PlatformFileLayer.list, PlatformFileLayer.fullPath,
                               FaultyLastError, FaultyTruncate};

// In-memory files.
struct MemoryFile {
    std::shared_ptr<std::vector<uint8_t>> bytes;
    uint64_t position = 0;
};

std::map<std::u16string, std::shared_ptr<std::vector<uint8_t>>> files;

void* MemoryOpen(const char16_t* path, int) {
    auto it = files.find(path);
    if (it == files.end()) return nullptr;
    MemoryFile* f = new MemoryFile;
    f->bytes = it->second;
    return f;
}

void* MemoryCreateNew(const char16_t* path) {
    if (files.count(path)) return nullptr;
    auto bytes = std::make_shared<std::vector<uint8_t>>();
    files[path] = bytes;
    MemoryFile* f = new MemoryFile;
    f->bytes = bytes;
    return f;
}

int MemorySeek(void* file, uint64_t offset) {
    ((MemoryFile*)file)->position = offset;
    return 1;
}

int MemoryRead(void* file, void* buffer, uint32_t length, uint32_t* done) {
    MemoryFile* f = (MemoryFile*)file;
    uint64_t size = f->bytes->size();
    uint64_t n = f->position >= size ? 0 : size - f->position;
    if (n > length) n = length;
    if (n) memcpy(buffer, f->bytes->data() + f->position, (size_t)n);
    f->position += n;
    *done = (uint32_t)n;
    return 1;
}

int MemoryWrite(void* file, const void* buffer, uint32_t length, uint32_t* done) {
    MemoryFile* f = (MemoryFile*)file;
    if (f->position + length > (64u << 20)) {
        *done = 0;
        return 0;
    }
    if (f->bytes->size() < f->position + length) f->bytes->resize((size_t)(f->position + length));
    memcpy(f->bytes->data() + f->position, buffer, length);
    f->position += length;
    *done = length;
    return 1;
}

int MemorySize(void* file, uint64_t* size) {
    *size = ((MemoryFile*)file)->bytes->size();
    return 1;
}

int MemoryFlush(void*) { return 1; }
void MemoryClose(void* file) { delete (MemoryFile*)file; }
int MemoryRemove(const char16_t* path) { return files.erase(path) ? 1 : 0; }

int MemoryList(const char16_t* pattern, int (*found)(void* user, const char16_t* name), void* user) {
    std::u16string p = pattern;
    size_t slash = p.find_last_of(u"/\\");
    std::u16string folder = slash == std::u16string::npos ? u"" : p.substr(0, slash + 1);
    int any = 0;
    for (auto& [name, bytes] : files) {
        if (name.compare(0, p.size(), p) != 0) continue;
        any = 1;
        if (!found(user, name.c_str() + folder.size())) break;
    }
    return any;
}

int MemoryFullPath(const char16_t* path, char16_t* out) {
    Utf16CopyCut(out, path, DatabasePathChars);
    return Utf16Length(path) < DatabasePathChars;
}

unsigned long MemoryLastError(void) { return 0; }

int MemoryTruncate(void* file, uint64_t size) {
    if (size > (64u << 20)) return 0;
    ((MemoryFile*)file)->bytes->resize((size_t)size);
    return 1;
}

const FileLayer MemoryLayer = {MemoryOpen,  MemoryCreateNew, MemorySeek,   MemoryRead,     MemoryWrite, MemorySize,
                               MemoryFlush, MemoryClose,     MemoryRemove, MemoryList,     MemoryFullPath,
                               MemoryLastError, MemoryTruncate};

}  // namespace

FileFaults& InstallFaultyFileLayer() {
    faults = FileFaults();
    injectedError = 0;
    SetFileLayer(&FaultyLayer);
    return faults;
}

void RemoveFaultyFileLayer() { SetFileLayer(nullptr); }

void InstallMemoryFileLayer() { SetFileLayer(&MemoryLayer); }
void RemoveMemoryFileLayer() { SetFileLayer(nullptr); }

void SetMemoryFile(const std::u16string& path, const std::vector<uint8_t>& bytes) {
    files[path] = std::make_shared<std::vector<uint8_t>>(bytes);
}

std::vector<uint8_t> MemoryFileBytes(const std::u16string& path) {
    auto it = files.find(path);
    return it == files.end() ? std::vector<uint8_t>() : *it->second;
}

void ClearMemoryFiles() { files.clear(); }
