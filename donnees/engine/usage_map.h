// Usage maps: rows whose bytes are page bitmaps (inline, or a list of bitmap pages).
#pragma once
#include <cstdint>

struct DatabaseHandle;
struct TableDefinition;

enum { BitmapPageType = 5, BitmapPageCovers = 32736 };

// Calls back for every page of the map in increasing order; found returns 0 to stop.
// 1 when the walk ran to its end, 0 when stopped or the map is unreadable.
int WalkUsageMap(DatabaseHandle* database, uint32_t mapRowId, int (*found)(void* user, uint32_t page),
                 void* user);
// Replaces the table's data page list with the pages of its usage map.
int CollectTablePages(DatabaseHandle* database, TableDefinition* table);
