// Usage maps: rows whose bytes are page bitmaps (inline, or a list of bitmap pages).
#pragma once
#include <cstdint>

struct DatabaseHandle;

enum { BitmapPageType = 5, BitmapPageCovers = 32736 };

// Calls back for every page of the map in increasing order; found returns 0 to stop.
// 1 when the walk ran to its end, 0 when stopped or the map is unreadable.
int WalkUsageMap(DatabaseHandle* database, uint32_t mapRowId, int (*found)(void* user, uint32_t page),
                 void* user);
// The map's pages in increasing order, kept between calls while none of the pages the map was
// read from changes. 1 when the walk ran to its end; 0 when it stopped early (a page from
// stopAt on, an unreadable map, no memory): *pages then holds the pages met before. The list
// stays valid until the next page change or walk. notes, when given, receives one note per
// listed page for the caller (0 until it writes one), emptied when its page changes; none
// for a list that is not kept.
int ListUsageMap(DatabaseHandle* database, uint32_t mapRowId, uint32_t stopAt, const uint32_t** pages,
                 uint32_t* count, uint32_t** notes);
