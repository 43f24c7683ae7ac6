// Kind tables, member name lookup and the call trace counters.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "object_kinds.h"
#include "services.h"

namespace {

// Global because Keep, a plain function, has no other place to put the lines it receives.
std::vector<std::string> lines;
void Keep(const char* line) { lines.push_back(line); }

// Held as a local for the length of a test: it empties lines so counts start from zero, and its
// destructor removes the sink even when an ASSERT leaves the test early.
struct LogLines {
    LogLines() {
        lines.clear();
        SetDebugLogSink(Keep);
    }
    ~LogLines() { SetDebugLogSink(nullptr); }
};

TEST(KindTables, EveryKindHasItsSlotCount) {
    // Indexed by kind, with 0 unused. Each count includes the 7 common slots, so a member added to
    // or removed from a list must be matched here. The largest, 85, stays under MaxSlotsPerKind.
    const int32_t counts[KindCount + 1] = {0,  37, 26, 85, 17, 29, 13, 25, 11, 13, 12, 14,
                                           18, 13, 19, 13, 27, 13, 19, 13, 18, 13, 13};
    for (int32_t kind = 1; kind <= KindCount; kind++)
        EXPECT_EQ(counts[kind], SlotCount(kind)) << KindName(kind);
    EXPECT_STREQ("?", KindName(0));
    EXPECT_STREQ("?", KindName(23));
    EXPECT_STREQ("Recordset", KindName(KindRecordset));
    EXPECT_STREQ("View", KindName(KindView));
}

// Samples first, middle and last slots. Connection has 37, so 36 is its last member and 37 the
// first index without a name.
TEST(KindTables, MembersAndMarksFollowTheSlotOrder) {
    struct Case {
        int32_t kind, slot;
        const char* name;
        MemberMark mark;
    } cases[] = {
        {KindConnection, 0, "QueryInterface", MemberServed},
        {KindConnection, 8, "get_ConnectionString", MemberServed},
        {KindConnection, 36, "Cancel", MemberServed},
        {KindRecordset, 84, "Save", MemberNotDone},
        {KindRecordset, 70, "putref_DataSource", MemberNotDone},
        {KindRecordset, 36, "MoveNext", MemberServed},
        {KindParameters, 9, "Refresh", MemberLogsName},
        {KindFields, 8, "_NewEnum", MemberNotDone},
        {KindTable, 18, "putref_ParentADOCatalog", MemberNotDone},
        {KindView, 12, "get_DateModified", MemberNotDone},
    };
    for (const Case& c : cases) {
        EXPECT_STREQ(c.name, MemberName(c.kind, c.slot)) << c.kind << " " << c.slot;
        EXPECT_EQ(c.mark, MemberMarkOf(c.kind, c.slot)) << c.name;
    }
    EXPECT_EQ(nullptr, MemberName(KindConnection, 37));
    EXPECT_EQ(nullptr, MemberName(KindConnection, -1));
}

// A bare property name must give its lowest accessor slot: connectionstring finds
// get_ConnectionString at slot 8.
TEST(MemberLookup, ResolvesNamesWithoutPrefixOrCase) {
    LogLines log;
    struct Case {
        int32_t kind;
        const char16_t* name;
        int result;
        int32_t number;
    } cases[] = {
        {KindConnection, u"connectionstring", 0, 8},
        {KindCommand, u"ActiveADOConnection", 0, 9},
        {KindConnection, u"QueryInterface", 1, -1},
        {KindRecordset, u"movenext", 0, 36},
        {KindRecordset, u"ActiveConnection", 0, 11},
        {KindConnection, u"Conn\u00e9ctionString", 1, -1},
        {KindConnection, nullptr, 1, -1},
    };
    for (const Case& c : cases) {
        const char16_t* names[3] = {c.name, u"a", u"b"};
        // The 7 is a value the lookup never gives in these cases, so an entry left unwritten shows
        // up.
        int32_t numbers[3] = {7, 7, 7};
        EXPECT_EQ(c.result, LookUpMemberName(c.kind, names, 3, numbers));
        EXPECT_EQ(c.number, numbers[0]);
        EXPECT_EQ(-1, numbers[1]);
        EXPECT_EQ(-1, numbers[2]);
    }
    // Three of the cases fail, each with one line. The third has a null name, which is logged as
    // empty; the é of the second is outside 32 to 126 and appears as "?".
    ASSERT_EQ(3u, lines.size());
    EXPECT_EQ("[donnees : Connection : nom « QueryInterface » inconnu (IDispatch)]", lines[0]);
    EXPECT_EQ("[donnees : Connection : nom « Conn?ctionString » inconnu (IDispatch)]", lines[1]);
    // With a count of 0 the null names array must not be read, nor the number written.
    int32_t untouched = 5;
    EXPECT_EQ(0, LookUpMemberName(KindConnection, nullptr, 0, &untouched));
    EXPECT_EQ(5, untouched);
}

// The limit protects the 64-byte buffer in LookUpMemberName: 63 characters and the NUL fill it
// exactly.
TEST(MemberLookup, LogsAtMost63CharactersOfALongName) {
    LogLines log;
    std::u16string name(10000, u'z');
    const char16_t* names[1] = {name.c_str()};
    int32_t number = 0;
    EXPECT_EQ(1, LookUpMemberName(KindField, names, 1, &number));
    ASSERT_EQ(1u, lines.size());
    EXPECT_EQ("[donnees : Field : nom « " + std::string(63, 'z') + " » inconnu (IDispatch)]", lines[0]);
}

TEST(CallTrace, LogsFortyCallsThenOneInAThousand) {
    LogLines log;
    // 40 lines come from the first calls and one from call 1000, hence 41; calls 41 to 999 are
    // silent.
    for (int i = 0; i < 1000; i++) TraceCall(KindRecordset, 36);
    // The counters last as long as the process, so this total holds only if nothing traced the
    // slot before.
    EXPECT_EQ(1000u, TraceCallCount(KindRecordset, 36));
    ASSERT_EQ(41u, lines.size());
    EXPECT_EQ("[donnees : > Recordset.MoveNext]", lines[0]);
    EXPECT_EQ("[donnees : > Recordset.MoveNext (la suite : une fois sur mille)]", lines[39]);
    EXPECT_EQ("[donnees : > Recordset.MoveNext]", lines[40]);
}

TEST(InterfaceFamily, AcceptsListedNumbersAndThePlus1000Forms) {
    // The first four bytes are little-endian: 50 15 00 00 reads as 0x1550, which is 0x550 +
    // 0x1000.
    uint8_t id[16] = {0x50, 0x15, 0, 0, 0x00, 0x00, 0x10, 0x00,
                      0x80, 0x00, 0x00, 0xAA, 0x00, 0x6D, 0x2E, 0xA4};
    uint32_t number = 0;
    ASSERT_EQ(1, FamilyNumber(id, &number));
    EXPECT_EQ(0x1550u, number);
    EXPECT_TRUE(KindAcceptsNumber(KindConnection, 0x1550));
    EXPECT_TRUE(KindAcceptsNumber(KindConnection, 0x515));
    // Taking 0x1000 away leaves 0x516, which Connection's row does not list.
    EXPECT_FALSE(KindAcceptsNumber(KindConnection, 0x1516));
    // The low bits match 0x550, but the top bit makes the number negative and so refused.
    EXPECT_FALSE(KindAcceptsNumber(KindConnection, 0x80000550u));
    EXPECT_TRUE(KindAcceptsNumber(KindRecordset, 0x556));
    EXPECT_FALSE(KindAcceptsNumber(KindField, 0x50E));
    // One changed byte in the tail is enough to put the id outside the family.
    id[15] = 0xA5;
    EXPECT_EQ(0, FamilyNumber(id, &number));
}

TEST(LogCopies, ReplaceCharactersOutsidePrintableAscii) {
    // Eight bytes allow a limit of 7 at most, the last being kept for the NUL.
    char out[8];
    // The limit of 5 cuts the text after c; é and the tab each count as one character.
    CopyForLog(out, 5, u"a\u00e9b\tcdef", -1);
    EXPECT_STREQ("a?b?c", out);
    // The explicit length of 5 carries the copy past the inner NUL, where -1 would have stopped at
    // "ab".
    CopyForLog(out, 7, u"ab\0cd", 5);
    EXPECT_STREQ("ab?cd", out);
    CopyForLog8(out, 7, "d\xc3\xa9j");
    EXPECT_STREQ("d??j", out);
}

}  // namespace
