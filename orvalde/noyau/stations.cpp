/*
 * Keeps what is known of each station in a settings section named after its address. Text received
 * from a station is split into key=value lines, and the accepted values are stored with the time
 * of the visit. Reading goes the other way: a stored value is checked as UTF-8 before it becomes
 * UTF-16, so the conversion can rely on well-formed input.
 */
#include "stations.h"

#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "reveil.h"
#include "systeme.h"

namespace {

// Only these keys are stored under their own name, so a station cannot write other settings;
// journal lines are handled apart.
const char* const ClesGardees[] = {"station", "ip", "carte", "reveil", "systeme", "revision", "veille", "mac"};

// Strict UTF-8: no overlong forms, surrogates or values past U+10FFFF.
bool Utf8Valide(const uint8_t* s, size_t n)
{
    size_t i = 0;
    while (i < n) {
        uint8_t c = s[i];
        size_t suite;
        uint32_t v, minimum;
        if (c < 0x80) {
            i++;
            continue;
        } else if ((c & 0xE0) == 0xC0) {
            suite = 1, v = c & 0x1F, minimum = 0x80;
        } else if ((c & 0xF0) == 0xE0) {
            suite = 2, v = c & 0x0F, minimum = 0x800;
        } else if ((c & 0xF8) == 0xF0) {
            suite = 3, v = c & 0x07, minimum = 0x10000;
        } else {
            return false;
        }
        // The sequence would run past the end of the text.
        if (n - i <= suite) return false;
        for (size_t k = 1; k <= suite; k++) {
            if ((s[i + k] & 0xC0) != 0x80) return false;
            v = (v << 6) | (s[i + k] & 0x3F);
        }
        // minimum rejects overlong forms: C0 80 decodes to 0, below the 0x80 that two bytes
        // require.
        if (v < minimum || v > 0x10FFFF || (v >= 0xD800 && v <= 0xDFFF)) return false;
        i += suite + 1;
    }
    return true;
}

}  // namespace

uint64_t MinutesSysteme(void)
{
    // 1601 to 1970: 11644473600 s.
    return ((uint64_t)time(nullptr) + 11644473600ull) / 60;
}

uint64_t (*MinutesDepuis1601)(void) = MinutesSysteme;

void BlanchirControles(char* texte)
{
    // Unsigned, so UTF-8 bytes from 0x80 up are not taken for negative values and blanked.
    for (unsigned char* p = (unsigned char*)texte; *p; p++)
        if (*p < 0x20 || *p == 0x7F) *p = ' ';
}

void EcrireVu(const char* adresse)
{
    char section[220], vu[24];
    SectionStation(adresse, section, sizeof section);
    snprintf(vu, sizeof vu, "%" PRIu64, MinutesDepuis1601());
    EcrireReglage(section, "vu", vu);
}

void RangerInfosStation(const char* adresse, const uint8_t* texte, size_t longueur)
{
    char section[220];
    SectionStation(adresse, section, sizeof section);
    char cle[4] = "j0";
    for (int i = 1; i <= 8; i++) {
        cle[1] = (char)('0' + i);
        EcrireReglage(section, cle, nullptr);
    }
    int journal = 0;
    size_t debut = 0;
    while (texte && debut < longueur) {
        const uint8_t* fin = (const uint8_t*)memchr(texte + debut, '\n', longueur - debut);
        size_t n = fin ? (size_t)(fin - (texte + debut)) : longueur - debut;
        char ligne[300];
        // A long line is cut to 299 bytes, but debut moves on by its full length, so the rest is
        // not read as another line.
        size_t garde = n < 299 ? n : 299;
        memcpy(ligne, texte + debut, garde);
        ligne[garde] = 0;
        debut += n + 1;
        // An embedded NUL ends the line here, like the profile functions would.
        char* egal = strchr(ligne, '=');
        if (!egal) continue;
        *egal = 0;
        char* valeur = egal + 1;
        BlanchirControles(valeur);
        if (!strcmp(ligne, "journal")) {
            // The first eight journal lines go to j1 to j8 in order; later ones are dropped.
            if (journal < 8) {
                cle[1] = (char)('1' + journal++);
                EcrireReglage(section, cle, valeur);
            }
            continue;
        }
        for (const char* gardee : ClesGardees)
            if (!strcmp(ligne, gardee)) EcrireReglage(section, gardee, valeur);
    }
    // Done even when the text is null or holds no usable line.
    EcrireVu(adresse);
}

size_t LireCleStation(const char* adresse, const char* cle, char16_t* sortie, size_t capacite)
{
    if (!capacite) return 0;
    sortie[0] = 0;
    char section[220], valeur[400];
    SectionStation(adresse, section, sizeof section);
    LireReglage(section, cle, "", valeur, sizeof valeur);
    size_t n = strlen(valeur);
    if (!n || !Utf8Valide((const uint8_t*)valeur, n)) return 0;
    // Valid UTF-8 of n bytes never needs more than n units.
    size_t u = 0;
    for (size_t i = 0; i < n;) {
        uint8_t c = (uint8_t)valeur[i];
        size_t suite = c < 0x80 ? 0 : c < 0xE0 ? 1 : c < 0xF0 ? 2 : 3;
        // The mask keeps the lead byte's payload: 0x1F, 0x0F or 0x07 for 1, 2 or 3 following
        // bytes.
        uint32_t v = suite ? c & (0x3F >> suite) : c;
        for (size_t k = 1; k <= suite; k++) v = (v << 6) | ((uint8_t)valeur[i + k] & 0x3F);
        i += suite + 1;
        size_t unitesCode = v >= 0x10000 ? 2 : 1;
        // The + 1 keeps room for the final zero. A value that does not fit gives an empty string,
        // never a cut one.
        if (u + unitesCode + 1 > capacite) {
            sortie[0] = 0;
            return 0;
        }
        if (unitesCode == 2) {
            // U+1F600 leaves 0xF600 after the subtraction, giving D83D then DE00.
            sortie[u++] = (char16_t)(0xD800 + ((v - 0x10000) >> 10));
            sortie[u++] = (char16_t)(0xDC00 + ((v - 0x10000) & 0x3FF));
        } else {
            sortie[u++] = (char16_t)v;
        }
    }
    sortie[u] = 0;
    return u;
}
