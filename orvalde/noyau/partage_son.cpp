/*
 * Turns sound card names into settings text and back, and cuts a device name down to what its
 * first parenthesis holds. EchapperNom writes plain characters as they are and the others as '%'
 * with four upper-case hex digits; LireNomEchappe undoes that, and LirePartagerSon calls it twice
 * per record, once for each name. The separators are among the escaped characters, so a name may
 * contain them without ending its own field.
 */
#include "partage_son.h"

#include <cstring>

namespace {

// '%', '|' and ';' must stay out of this set: the first opens an escape, the other two end a name.
bool TelQuel(char16_t c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == ' ' ||
           c == '(' || c == ')' || c == '-' || c == '.';
}

int Hexa(char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace

size_t NoyauNom(const char16_t* nom, const char16_t** noyau)
{
    size_t n = 0;
    while (nom[n]) n++;
    *noyau = nom;
    for (size_t i = 0; i < n; i++) {
        if (nom[i] != u'(') continue;
        if (i + 1 >= n) break;
        size_t fin = n;
        // Only one ')' is dropped. For "Micro ()" fin falls back to i + 1, nothing is left inside,
        // and the whole name is returned.
        if (nom[fin - 1] == u')') fin--;
        if (fin <= i + 1) break;
        *noyau = nom + i + 1;
        return fin - (i + 1);
    }
    return n;
}

int EchapperNom(const char16_t* nom, char* texte, size_t capacite)
{
    size_t debut = strnlen(texte, capacite), k = debut;
    for (size_t i = 0; nom[i] && i < NomCarteMax; i++) {
        char16_t c = nom[i];
        size_t besoin = TelQuel(c) ? 1 : 5;
        if (k + besoin + 1 > capacite) {
            // Cuts the text back to its old end, because characters of this name may already be
            // written.
            if (debut < capacite) texte[debut] = 0;
            return 0;
        }
        if (besoin == 1) {
            texte[k++] = (char)c;
        } else {
            const char* chiffres = "0123456789ABCDEF";
            texte[k++] = '%';
            // Highest digit first: U+00E9 gives 0, 0, E, 9, hence "%00E9".
            for (int d = 12; d >= 0; d -= 4) texte[k++] = chiffres[(c >> d) & 15];
        }
    }
    texte[k] = 0;
    return 1;
}

const char* LireNomEchappe(const char* p, char delimiteur, char16_t nom[NomCarteMax + 1])
{
    size_t n = 0;
    while (*p && *p != delimiteur) {
        if (n >= NomCarteMax) return nullptr;
        char16_t c;
        if (*p == '%') {
            unsigned v = 0;
            for (int d = 1; d <= 4; d++) {
                int h = Hexa(p[d]);  // a terminator is no digit, so this never reads past it
                if (h < 0) return nullptr;
                v = v * 16 + (unsigned)h;
            }
            if (!v) return nullptr;
            c = (char16_t)v;
            p += 5;
        } else {
            c = (char16_t)(unsigned char)*p++;
        }
        nom[n++] = c;
    }
    nom[n] = 0;
    return *p == delimiteur && delimiteur ? p + 1 : nullptr;
}

int LirePartagerSon(const char* texte, void (*rappel)(void*, const char16_t*, const char16_t*), void* contexte)
{
    int lus = 0;
    if (!texte || strncmp(texte, "S:", 2)) return 0;
    const char* p = texte;
    while (p[0] == 'S' && p[1] == ':') {
        char16_t lecture[NomCarteMax + 1], enregistrement[NomCarteMax + 1];
        const char* q = LireNomEchappe(p + 2, '|', lecture);
        if (!q || q[0] != 'E' || q[1] != ':') break;
        q = LireNomEchappe(q + 2, ';', enregistrement);
        if (!q) break;
        if (lecture[0] || enregistrement[0]) {
            // Records before a malformed one have already been handed over when the loop stops.
            rappel(contexte, lecture, enregistrement);
            lus++;
        }
        p = q;
    }
    return lus;
}
