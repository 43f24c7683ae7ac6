// Text collation and name comparison of the engine (Latin-1 letters folded to their base).
//
// | Character              | Base                          | Weight            |
// |------------------------|-------------------------------|-------------------|
// | a..z                   | upper case                    | base << 8         |
// | U+00E0..U+00FE but F7  | upper-cased (minus 32), then  | as the row below  |
// | U+00C0..U+00DF         | AccentFoldTable letter        | base << 8 | code  |
// | U+00D7, U+00DE         | itself                        | code << 8         |
// | anything else          | itself                        | code << 8         |
//
// Bases decide; the first differing weight breaks a tie between texts of equal length.
#include "collation.h"


static const char AccentFoldTable[] = "AAAAAAACEEEEIIIIDNOOOOO*OUUUUYPS";

static void FoldCharacter(char16_t c, uint32_t* base, uint32_t* weight) {
    uint32_t code = c;
    if (code >= 'a' && code <= 'z') {
        *base = code - 32;
        *weight = *base << 8;
        return;
    }
    if (code >= 0xE0 && code <= 0xFE && code != 0xF7) code -= 32;
    if (code >= 0xC0 && code <= 0xDF && code != 0xD7 && code != 0xDE) {
        *base = static_cast<unsigned char>(AccentFoldTable[code - 0xC0]);
        *weight = *base << 8 | code;
        return;
    }
    *base = code;
    *weight = code << 8;
}

int CollateText(const char16_t* a, uint32_t aLength, const char16_t* b, uint32_t bLength) {
    uint32_t shorter = aLength < bLength ? aLength : bLength;
    int tieBreak = 0;
    for (uint32_t i = 0; i < shorter; ++i) {
        uint32_t baseA, weightA, baseB, weightB;
        FoldCharacter(a[i], &baseA, &weightA);
        FoldCharacter(b[i], &baseB, &weightB);
        if (baseA != baseB) return baseA < baseB ? -1 : 1;
        if (!tieBreak && weightA != weightB) tieBreak = weightA < weightB ? -1 : 1;
    }
    if (aLength == bLength) return tieBreak;
    return aLength < bLength ? -1 : 1;
}

static char16_t UpperName(char16_t c) {
    if (c >= 'a' && c <= 'z') return static_cast<char16_t>(c - 32);
    if (c >= 0xE0 && c <= 0xFE && c != 0xF7) return static_cast<char16_t>(c - 32);
    return c;
}

int NamesEqual(const char16_t* a, const char16_t* b) {
    if (!a || !b) return 0;
    for (;; ++a, ++b) {
        if (UpperName(*a) != UpperName(*b)) return 0;
        if (*a == 0) return 1;
    }
}
