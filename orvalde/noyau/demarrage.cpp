/*
 * Builds the settings path from the profile folder, else the program's folder, else the current
 * one, and splits a command line into fixed-size words.
 */
#include "demarrage.h"

#include <cstring>

void CheminReglagesDepuis(const char* profil, const char* programme, char sortie[TailleCheminReglages])
{
    size_t n = profil ? strlen(profil) : 0;
    // The longest profile just fits: 259 + a backslash + 12 = 272, TailleCheminReglages.
    if (n >= 1 && n <= 259) {
        memcpy(sortie, profil, n);
        if (sortie[n - 1] != '\\') sortie[n++] = '\\';
    } else {
        n = 0;
        size_t longueur = programme ? strlen(programme) : 0;
        if (longueur >= 260) longueur = 0;  // a cut path counts as empty
        // Ends just after the last backslash: C:\prog\orvalde.exe gives n = 8.
        for (size_t i = 0; i < longueur; i++)
            if (programme[i] == '\\') n = i + 1;
        if (n) {
            memcpy(sortie, programme, n);
        } else {
            sortie[0] = '.';
            sortie[1] = '\\';
            n = 2;
        }
    }
    // 12 counts the terminating zero.
    memcpy(sortie + n, "orvalde.ini", 12);
}

int DecouperLigne(const char* ligne, char mots[MotsLigne][TailleMot])
{
    int compte = 0;
    const char* p = ligne ? ligne : "";
    while (compte < MotsLigne) {
        while (*p == ' ' || *p == '"') p++;
        if (!*p) break;
        size_t n = 0;
        while (*p && *p != ' ' && *p != '"') {
            // Past 199 characters p still advances, so the excess never becomes another word.
            if (n < TailleMot - 1) mots[compte][n++] = *p;
            p++;
        }
        mots[compte][n] = 0;
        compte++;
    }
    return compte;
}

int EstMotMicro(const char* mot)
{
    const char* attendu = "micro";
    for (int i = 0; i < 5; i++) {
        char c = mot[i];
        if (c >= 'A' && c <= 'Z') c = (char)(c - 'A' + 'a');
        if (c != attendu[i]) return 0;
    }
    // Reached only after five matches, so a shorter word is never read past its end.
    return mot[5] == 0;
}
