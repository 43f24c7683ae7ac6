// Dated copies of a database file, made before its first change after an open.
#pragma once
#include <cstdint>

struct DatabaseHandle;

// 1: writing may go on; 0: no trustworthy copy, the database becomes read-only.
int BackupBeforeFirstWrite(DatabaseHandle* database);
// Reads source from its start in 64 KB chunks until end of file, hashing with FNV-1a 32
// and writing each chunk whole to destination when there is one; 0 on any failure.
int CopyAndHashFile(void* source, void* destination, uint64_t* bytes, uint32_t* hash);
