// Kind and member tables built from the member lists, name lookup and trace counters.
#include "object_kinds.h"

#include <cstring>
#include <string>

#include "member_lists.h"
#include "names.h"
#include "services.h"

namespace {

// The order is that of the IUnknown slots, then the IDispatch ones, and fills slots 0 to 6.
const char* const commonNames[FirstMemberSlot] = {"QueryInterface", "AddRef",      "Release",
                                                  "GetTypeInfoCount", "GetTypeInfo",
                                                  "GetIDsOfNames", "Invoke"};

#define QLR_NAME(self, member, mark, parameters) #member,
// The mark is turned into a string and its first character kept, which is the value MemberMark
// uses.
#define QLR_MARK(self, member, mark, parameters) #mark[0],
// Names and marks are expanded from the same member list, so one index serves both arrays.
#define QLR_KIND_TABLES(number, kind, type, members)                     \
    const char* const kind##Names[] = {members(QLR_NAME)};               \
    const char kind##Marks[] = {members(QLR_MARK)};
QLR_KINDS(QLR_KIND_TABLES)

struct KindRow {
    const char* name;
    const char* const* members;
    const char* marks;
    int32_t memberCount;
};

#define QLR_KIND_ROW(number, kind, type, members) \
    {#kind, kind##Names, kind##Marks, int32_t(sizeof kind##Names / sizeof kind##Names[0])},
// Rows are indexed directly by kind, with row 0 as a filler. The number given in QLR_KINDS is not
// used here, so its entries must stay in the order of ObjectKind.
const KindRow kindRows[KindCount + 1] = {{"?", nullptr, nullptr, 0}, QLR_KINDS(QLR_KIND_ROW)};

// Accepted family numbers per kind, 0 ends a row.
const uint16_t acceptedNumbers[KindCount + 1][8] = {
    {0},
    {0x515, 0x550, 0x534},
    {0x508, 0x54E, 0x534},
    {0x50E, 0x54F, 0x555, 0x556, 0x534},
    {0x506, 0x54D, 0x564, 0x512},
    {0x505, 0x54C, 0x569},
    {0x50D, 0x512, 0x513},
    {0x50C, 0x534},
    {0x504, 0x512},
    {0x503},
    {0x501, 0x512},
    {0x500},
    {0x603},
    {0x611, 0x512},
    {0x610},
    {0x61D, 0x512},
    {0x61C},
    {0x620, 0x512},
    {0x61F},
    {0x623, 0x512},
    {0x622},
    {0x614, 0x512},
    {0x613},
};

// Bytes 4 to 15 of an id in memory: the two 16-bit fields are little-endian, so 0010 is stored as
// 10 00.
const uint8_t familyTail[12] = {0x00, 0x00, 0x10, 0x00, 0x80, 0x00,
                                0x00, 0xAA, 0x00, 0x6D, 0x2E, 0xA4};

// Counts start at zero and are never reset. A kind with more than MaxSlotsPerKind slots would have
// its last ones ignored by TraceCall.
uint32_t traceCounters[KindCount + 1][MaxSlotsPerKind];

int ValidKind(int32_t kind) { return kind >= 1 && kind <= KindCount; }

// The member name without its get_, put_ or putref_ prefix.
const char* BareName(const char* name) {
    // Seven characters go for putref_ and four for the others, so putref_DataSource and
    // get_DataSource both become DataSource.
    if (!strncmp(name, "putref_", 7)) return name + 7;
    if (!strncmp(name, "get_", 4) || !strncmp(name, "put_", 4)) return name + 4;
    return name;
}


}  // namespace

const char* KindName(int32_t kind) { return ValidKind(kind) ? kindRows[kind].name : "?"; }

// The 7 common slots are added to the kind's own members: 30 members make 37 slots.
int32_t SlotCount(int32_t kind) {
    return ValidKind(kind) ? FirstMemberSlot + kindRows[kind].memberCount : 0;
}

const char* MemberName(int32_t kind, int32_t slot) {
    if (!ValidKind(kind) || slot < 0 || slot >= SlotCount(kind)) return nullptr;
    if (slot < FirstMemberSlot) return commonNames[slot];
    return kindRows[kind].members[slot - FirstMemberSlot];
}

// The common slots and those outside the table count as served.
MemberMark MemberMarkOf(int32_t kind, int32_t slot) {
    if (!ValidKind(kind) || slot < FirstMemberSlot || slot >= SlotCount(kind)) return MemberServed;
    return MemberMark(kindRows[kind].marks[slot - FirstMemberSlot]);
}

int FamilyNumber(const uint8_t id[16], uint32_t* number) {
    // The tail is compared first; number is left untouched when the id is not of the family.
    if (memcmp(id + 4, familyTail, sizeof familyTail) != 0) return 0;
    *number = uint32_t(id[0]) | uint32_t(id[1]) << 8 | uint32_t(id[2]) << 16 | uint32_t(id[3]) << 24;
    return 1;
}

int KindAcceptsNumber(int32_t kind, uint32_t number) {
    // Numbers with the top bit set are refused before the row is read.
    if (!ValidKind(kind) || int32_t(number) < 0) return 0;
    for (uint16_t accepted : acceptedNumbers[kind]) {
        if (!accepted) break;
        // With 0x550 in the row, both 0x550 and 0x1550 pass. The 0 that ends a row is caught
        // above, so neither 0 nor 0x1000 can match it.
        if (number == accepted || number == accepted + 0x1000u) return 1;
    }
    return 0;
}

// Only name 0 is looked up. With a count of 0 neither array is touched, so both may be null.
int LookUpMemberName(int32_t kind, const char16_t* const* names, uint32_t count, int32_t* numbers) {
    if (count == 0) return 0;
    numbers[0] = -1;
    int result = 1;
    const char16_t* first = names[0];
    if (first) {
        uint32_t firstLength = uint32_t(std::char_traits<char16_t>::length(first));
        // The search starts after the common slots, so QueryInterface is unknown here. The lowest
        // matching slot wins, which gives a property's accessors one shared number.
        for (int32_t slot = FirstMemberSlot; slot < SlotCount(kind); slot++) {
            if (SameName(first, firstLength, BareName(MemberName(kind, slot)))) {
                numbers[0] = slot;
                result = 0;
                break;
            }
        }
    }
    if (result) {
        char shown[64];
        CopyForLog(shown, 63, first ? first : u"", -1);
        DebugLog("%s : nom « %s » inconnu (IDispatch)", KindName(kind), shown);
    }
    // Further names get -1 but do not change the result.
    for (uint32_t i = 1; i < count; i++) numbers[i] = -1;
    return result;
}

void TraceCall(int32_t kind, int32_t slot) {
    // The bound is the array's width, not the kind's slot count; a slot without a name is still
    // counted and logged as "?".
    if (!ValidKind(kind) || slot < 0 || slot >= MaxSlotsPerKind) return;
    // Calls 1 to 40 are logged, the 40th announcing the thinning, then calls 1000, 2000 and so on.
    uint32_t n = ++traceCounters[kind][slot];
    const char* member = MemberName(kind, slot);
    if (!member) member = "?";
    if (n <= 40)
        DebugLog("> %s.%s%s", KindName(kind), member, n == 40 ? " (la suite : une fois sur mille)" : "");
    else if (n % 1000 == 0)
        DebugLog("> %s.%s%s", KindName(kind), member, "");
}

uint32_t TraceCallCount(int32_t kind, int32_t slot) {
    if (!ValidKind(kind) || slot < 0 || slot >= MaxSlotsPerKind) return 0;
    return traceCounters[kind][slot];
}

void CopyForLog(char* out, size_t maxChars, const char16_t* text, long length) {
    size_t n = 0;
    if (text) {
        // With a length given, a NUL inside the text does not stop the copy and shows as "?". The
        // limit is tested before text[n] is read.
        for (; n < maxChars && (length < 0 ? text[n] != 0 : long(n) < length); n++) {
            char16_t c = text[n];
            out[n] = c >= 32 && c <= 126 ? char(c) : '?';
        }
    }
    out[n] = 0;
}

void CopyForLog8(char* out, size_t maxChars, const char* text) {
    size_t n = 0;
    if (text) {
        // Works byte by byte, so a UTF-8 character of two bytes becomes two question marks.
        for (; n < maxChars && text[n]; n++) {
            unsigned char c = uint8_t(text[n]);
            out[n] = c >= 32 && c <= 126 ? char(c) : '?';
        }
    }
    out[n] = 0;
}
