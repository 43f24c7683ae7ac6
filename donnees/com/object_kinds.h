// Kinds of the provider's objects, their names, member tables and accepted interface
// numbers; member name lookup and the call trace counters. No COM type here: the Windows
// objects and the native tests share these tables.
#pragma once
#include <cstddef>
#include <cstdint>

enum ObjectKind : int32_t {
    KindConnection = 1, KindCommand, KindRecordset, KindFields, KindField, KindParameters,
    KindParameter, KindProperties, KindProperty, KindErrors, KindError, KindCatalog, KindTables,
    KindTable, KindColumns, KindColumn, KindIndexes, KindIndex, KindKeys, KindKey, KindViews,
    KindView,
    KindCount = 22,
    KindJetEngine = 99
};

enum { FirstMemberSlot = 7, MaxSlotsPerKind = 88 };

// Marks of member_lists.h: how the provider serves a slot.
enum MemberMark : uint8_t { MemberServed = 'I', MemberNotDone = 'N', MemberLogsName = 'P' };

// "?" for 0 and any kind outside 1..22.
const char* KindName(int32_t kind);
// Slot count of the kind's interface (0 outside 1..22).
int32_t SlotCount(int32_t kind);
// Member name of a slot ("QueryInterface" ... "Invoke" for 0..6), none outside the table.
const char* MemberName(int32_t kind, int32_t slot);
MemberMark MemberMarkOf(int32_t kind, int32_t slot);

// Interface ids of the family {number-0000-0010-8000-00AA006D2EA4}: 1 with the number when
// the 16 bytes (GUID memory order) belong to it.
int FamilyNumber(const uint8_t id[16], uint32_t* number);
// 1 when number (a family number, not negative) is accepted by the kind, also + 0x1000.
int KindAcceptsNumber(int32_t kind, uint32_t number);

// GetIDsOfNames body: names and numbers are the caller's; name 0 may be none.
// Returns 0 (S_OK), or 1 for an unknown name (DISP_E_UNKNOWNNAME, logged).
int LookUpMemberName(int32_t kind, const char16_t* const* names, uint32_t count, int32_t* numbers);

// Counts and logs one traced member call.
void TraceCall(int32_t kind, int32_t slot);
uint32_t TraceCallCount(int32_t kind, int32_t slot);

// A printable copy for log lines: at most maxChars characters, each outside 32..126 as "?".
// out must hold maxChars + 1 bytes. length < 0: the text ends at its NUL.
void CopyForLog(char* out, size_t maxChars, const char16_t* text, long length);
void CopyForLog8(char* out, size_t maxChars, const char* text);
