/*
 * Turns the text of "usbipd list" into two bounded lists, shared and not shared devices, and steps
 * through the folders of a PATH value. LireListeUsbipd goes over the text twice with ParLignes;
 * each pass keeps the lines that open with a well-formed bus id and carry its state, and Ranger
 * copies the id and the text between the two. A Ligne points into the caller's text and owns
 * nothing, so it must not outlive the call.
 */
#include "usbipd_liste.h"

#include <cstring>

namespace {

struct Ligne {
    const char* debut;
    size_t n;
};

bool Chiffre(char c) { return c >= '0' && c <= '9'; }
bool Blanc(char c) { return c == ' ' || c == '\t'; }

// The last place of motif in the line, or -1.
long Dernier(const Ligne& l, const char* motif)
{
    size_t m = strlen(motif);
    // i is the end of the candidate, not its start, so the unsigned counter stops at m and cannot
    // pass below 0.
    for (size_t i = l.n; i >= m; i--)
        if (!memcmp(l.debut + i - m, motif, m)) return (long)(i - m);
    return -1;
}

long Premier(const Ligne& l, const char* motif)
{
    size_t m = strlen(motif);
    for (size_t i = 0; i + m <= l.n; i++)
        if (!memcmp(l.debut + i, motif, m)) return (long)i;
    return -1;
}

// Length of a well-formed bus id that opens the line and is followed by a blank, else 0.
size_t BusIdEnTete(const Ligne& l)
{
    // "12-3 x" gives 4. "1-3.1 x" gives 0, because the digits stop at the dot before the blank is
    // reached.
    size_t i = 0;
    while (i < l.n && !Blanc(l.debut[i])) i++;
    if (i == l.n || i > BusIdMax) return 0;
    size_t k = 0, avant = 0, apres = 0;
    while (k < i && Chiffre(l.debut[k])) k++, avant++;
    if (!avant || k == i || l.debut[k] != '-') return 0;
    k++;
    while (k < i && Chiffre(l.debut[k])) k++, apres++;
    return apres && k == i ? i : 0;
}

// bus must be at most BusIdMax, which BusIdEnTete ensures, and etat not below bus. A line with
// nothing but blanks between them gives an empty description.
void Ranger(const Ligne& l, size_t bus, size_t etat, PeripheriqueUsbipd* p)
{
    memcpy(p->busId, l.debut, bus);
    p->busId[bus] = 0;
    size_t a = bus, b = etat;
    while (a < b && Blanc(l.debut[a])) a++;
    while (b > a && (Blanc(l.debut[b - 1]) || l.debut[b - 1] == '\r')) b--;
    if (b - a > DescriptionUsbipdMax) b = a + DescriptionUsbipdMax;
    memcpy(p->description, l.debut + a, b - a);
    p->description[b - a] = 0;
}

template <class Action>
void ParLignes(const char* texte, size_t n, Action action)
{
    size_t debut = 0;
    while (debut < n) {
        const char* fin = (const char*)memchr(texte + debut, '\n', n - debut);
        size_t longueur = fin ? (size_t)(fin - (texte + debut)) : n - debut;
        Ligne l = {texte + debut, longueur};
        // The devices below this heading are not read, so it ends the whole pass.
        if (longueur >= 9 && !memcmp(l.debut, "Persisted", 9)) return;
        if (!action(l)) return;
        debut += longueur + 1;
    }
}

}  // namespace

bool BusIdSur(const char* busId)
{
    if (!busId || !*busId) return false;
    for (const char* p = busId; *p; p++)
        if (!Chiffre(*p) && *p != '-') return false;
    return true;
}

void LireListeUsbipd(const char* sortie, size_t n, ListeUsbipd* liste)
{
    liste->nPartages = liste->nLibres = 0;
    if (!sortie) return;
    if (n > SortieUsbipdMax) n = SortieUsbipdMax;
    ParLignes(sortie, n, [&](const Ligne& l) {
        if (liste->nPartages >= PartagesUsbipdMax) return false;
        size_t bus = BusIdEnTete(l);
        if (!bus || Premier(l, "Not shared") >= 0) return true;
        // The description may itself contain "  Shared", so the last match counts, and the later
        // of the two states ends the description.
        long partage = Dernier(l, "  Shared"), attache = Dernier(l, "  Attached");
        long etat = attache > partage ? attache : partage;
        if (etat < 0) return true;
        Ranger(l, bus, etat < (long)bus ? bus : (size_t)etat, &liste->partages[liste->nPartages++]);
        return true;
    });
    ParLignes(sortie, n, [&](const Ligne& l) {
        if (liste->nLibres >= LibresUsbipdMax) return false;
        size_t bus = BusIdEnTete(l);
        long etat = Premier(l, "Not shared");
        if (!bus || etat < 0) return true;
        Ranger(l, bus, etat < (long)bus ? bus : (size_t)etat, &liste->libres[liste->nLibres++]);
        return true;
    });
}

int DossierPathSuivant(const char16_t* path, size_t* position, char16_t* dossier, size_t taille)
{
    while (path[*position]) {
        // *position moves past the entry before it is judged, so a skipped entry is not met again.
        size_t debut = *position, fin = debut;
        while (path[fin] && path[fin] != u';') fin++;
        *position = path[fin] ? fin + 1 : fin;
        if (fin - debut >= 2 && path[debut] == u'"' && path[fin - 1] == u'"') debut++, fin--;
        size_t n = fin - debut;
        const char16_t* d = path + debut;
        bool lecteur = n >= 3 && ((d[0] | 0x20) >= u'a' && (d[0] | 0x20) <= u'z') && d[1] == u':' &&
                       (d[2] == u'\\' || d[2] == u'/');
        bool reseau = n >= 3 && d[0] == u'\\' && d[1] == u'\\';
        // A folder that does not fit is skipped, not cut, since a cut path would name another
        // folder.
        if ((!lecteur && !reseau) || n + 1 > taille) continue;
        for (size_t i = 0; i < n; i++) dossier[i] = d[i];
        dossier[n] = 0;
        return 1;
    }
    return 0;
}
