/*
 * Turns names and sizes of exchanged files into forms that can be stored, sent or shown. An
 * incoming name is decoded, reduced to its last part, stripped of forbidden characters and then
 * cleaned; a path is built from the result, with a number when asked. An outgoing name is measured
 * and, if too long, cut before its extension. The path, shortening and sending steps share one
 * rule for where an extension starts. Nothing is kept between calls: results go to buffers of the
 * caller, whose fixed sizes the code relies on.
 */
#include "noms_fichiers.h"

#include "texte.h"

namespace {

// Writes up to limite units and then the terminator, so destination needs limite + 1.
void Copier(char16_t* destination, const char16_t* source, size_t limite)
{
    size_t i = 0;
    for (; i < limite && source[i]; ++i)
        destination[i] = source[i];
    destination[i] = 0;
}

// Index of the extension's dot: the last "." at index 1 or more, or n when there is none.
size_t PointExtension(const char16_t* nom, size_t n)
{
    // Stops at index 1, so ".profil" has no extension; an n of 0 or 1 never enters the loop.
    for (size_t i = n; i-- > 1;)
        if (nom[i] == u'.')
            return i;
    return n;
}

// Besides reserved characters, refuses the marks that change reading direction: U+202E would make
// "x", mark, "txt.exe" display as if it ended in another extension.
bool Interdit(char16_t c)
{
    if (c < 0x20 || c == 0x7F || c == 0x200E || c == 0x200F || (c >= 0x202A && c <= 0x202E) ||
        (c >= 0x2066 && c <= 0x2069))
        return true;
    for (const char* r = "\\/:*?\"<>|"; *r; ++r)
        if (c == static_cast<char16_t>(*r))
            return true;
    return false;
}

}  // namespace

// Cuts to 200 units before trimming, so a dot or blank exposed by the cut goes too. Windows drops
// those at the end of a name, which would then differ from the one asked for.
void NettoyerNomFichier(char16_t* nom)
{
    size_t n = LongueurTexte(nom);
    if (n > 200)
        n = 200;
    while (n > 0 && (nom[n - 1] == u'.' || nom[n - 1] == u' '))
        --n;
    size_t debut = 0;
    while (debut < n && nom[debut] == u' ')
        ++debut;
    if (debut == n) {
        Copier(nom, u"fichier", 7);
        return;
    }
    for (size_t i = 0; i + debut < n; ++i)
        nom[i] = nom[i + debut];
    n -= debut;
    nom[n] = 0;
    // An upper-case copy of the part before the first dot, used only to recognise devices: Windows
    // reserves "Aux.tar.gz" just like "AUX".
    char base[17];
    size_t b = 0;
    for (; b < n && b < 16 && nom[b] != u'.'; ++b) {
        char16_t c = nom[b];
        if (c >= u'a' && c <= u'z')
            base[b] = static_cast<char>(c - u'a' + 'A');
        else if (c == 0xB2 || c == 0xB3 || c == 0xB9)
            base[b] = '1';
        else if (c > 0x7F)
            base[b] = '?';
        else
            base[b] = static_cast<char>(c);
    }
    // "CON .txt" still names the device, so blanks before the dot are dropped from the copy.
    while (b > 0 && base[b - 1] == ' ')
        --b;
    base[b] = 0;
    auto egal = [&](const char* mot) {
        size_t i = 0;
        for (; mot[i] && base[i] == mot[i]; ++i) {}
        return mot[i] == 0 && base[i] == 0;
    };
    bool appareil = egal("CON") || egal("PRN") || egal("AUX") || egal("NUL") || egal("CONIN$") || egal("CONOUT$") ||
                    (b == 4 && ((base[0] == 'C' && base[1] == 'O' && base[2] == 'M') ||
                                 (base[0] == 'L' && base[1] == 'P' && base[2] == 'T')) &&
                     base[3] >= '1' && base[3] <= '9');
    if (appareil) {
        // Moves from the end, terminator included, so no unit is overwritten before it is read.
        // With n = 200 the last write is at index 201, hence the 202 units.
        for (size_t i = n + 1; i-- > 0;)
            nom[i + 1] = nom[i];
        nom[0] = u'_';
    }
}

void NomDepuisOffre(const uint8_t* utf8, size_t longueur, char16_t* nom)
{
    // 200 units are enough for 200 bytes, as a UTF-8 byte yields at most one unit.
    char16_t brut[200];
    size_t n = DepuisUtf8(utf8, longueur, brut);
    size_t debut = 0;
    // Ends just after the last separator. "a/b/" leaves nothing, which the cleaning turns into
    // "fichier".
    for (size_t i = 0; i < n; ++i)
        if (brut[i] == u'\\' || brut[i] == u'/')
            debut = i + 1;
    size_t k = 0;
    for (size_t i = debut; i < n; ++i)
        nom[k++] = Interdit(brut[i]) ? u'_' : brut[i];
    nom[k] = 0;
    NettoyerNomFichier(nom);
}

void NomLibre(const char16_t* dossier, const char16_t* nom, uint32_t n, char16_t* chemin)
{
    const size_t capacite = 260;
    chemin[0] = 0;
    AjouterTexte(chemin, capacite, dossier);
    size_t d = LongueurTexte(chemin);
    if (d > 0 && chemin[d - 1] != u'\\')
        AjouterTexte(chemin, capacite, u"\\");
    size_t longueur = LongueurTexte(nom);
    size_t point = PointExtension(nom, longueur);
    char16_t base[201];
    Copier(base, nom, point < 200 ? point : 200);
    AjouterTexte(chemin, capacite, base);
    if (n > 1) {
        AjouterTexte(chemin, capacite, u" (");
        AjouterNombre(chemin, capacite, n);
        AjouterTexte(chemin, capacite, u")");
    }
    // Without an extension, point is the length and this adds the empty end of nom.
    AjouterTexte(chemin, capacite, nom + point);
}

void RaccourcirNom(const char16_t* nom, size_t place, char16_t* sortie)
{
    Copier(sortie, nom, 200);
    size_t n = LongueurTexte(sortie);
    if (n <= place)
        return;
    size_t point = PointExtension(sortie, n);
    size_t extension = n - point;
    // The extension, dot included, survives only if at least one unit of the name fits before it.
    bool garde = point < n && extension <= 16 && extension < place;
    size_t coupe = garde ? place - extension : place;
    if (coupe > 0 && sortie[coupe - 1] >= 0xD800 && sortie[coupe - 1] <= 0xDBFF)
        --coupe;  // never half a surrogate pair
    if (!garde) {
        sortie[coupe] = 0;
        return;
    }
    // Copies the terminator too. coupe lies below point, since place is less than n, so the
    // forward copy reads each unit before overwriting it.
    for (size_t i = 0; i <= extension; ++i)
        sortie[coupe + i] = sortie[point + i];
}

size_t NomPourOffre(const char16_t* nom, uint8_t* sortie)
{
    if (!nom[0])
        nom = u"fichier";
    // A null output only measures; any result above 200 means the name must be cut.
    if (VersUtf8(nom, nullptr, 1000) <= 200)
        return VersUtf8(nom, sortie, 200);
    size_t n = LongueurTexte(nom);
    size_t point = PointExtension(nom, n);
    if (point < n && n - point <= 16) {
        size_t e = VersUtf8(nom + point, nullptr, 64);
        char16_t avant[201];
        Copier(avant, nom, point < 200 ? point : 200);
        // The extension's e bytes are reserved first. For 120 "é" and ".pdf", 196 bytes remain, 98
        // letters.
        size_t a = VersUtf8(avant, sortie, 200 - e);
        return a + VersUtf8(nom + point, sortie + a, e);
    }
    char16_t debut[201];
    // 200 units suffice, since no unit takes less than one byte.
    Copier(debut, nom, 200);
    return VersUtf8(debut, sortie, 200);
}

namespace {

void AjouterNombre64(char16_t* texte, size_t capacite, uint64_t valeur)
{
    char chiffres[24];
    // Digits are written backwards from the end; the largest value has 20. The do loop gives "0"
    // for zero.
    int n = 23;
    chiffres[n] = 0;
    do {
        chiffres[--n] = (char)('0' + valeur % 10);
        valeur /= 10;
    } while (valeur);
    AjouterAscii(texte, capacite, chiffres + n);
}

}  // namespace

void TexteTaille(uint64_t taille, char16_t* texte, size_t capacite)
{
    if (capacite == 0) return;
    texte[0] = 0;
    if (taille < 1024) {
        AjouterNombre64(texte, capacite, taille);
        AjouterAscii(texte, capacite, taille <= 1 ? " octet" : " octets");
        return;
    }
    const char* unite;
    uint64_t v;
    if (taille < (1ull << 20)) {
        unite = " Ko";
        v = taille;
    } else if (taille < (1ull << 30)) {
        unite = " Mo";
        // v counts 1024ths of the unit, so one formula serves them all and 10 * v cannot overflow.
        v = taille >> 10;
    } else if (taille < (1ull << 40)) {
        unite = " Go";
        v = taille >> 20;
    } else {
        unite = " To";
        v = taille >> 30;
    }
    // Rounds to the nearest tenth: 1536 gives 15872 / 1024 = 15, shown "1,5 Ko". From 1000 tenths
    // the decimal is dropped: 102400 shows "100 Ko".
    uint64_t dixiemes = (10 * v + 512) / 1024;
    if (dixiemes < 1000) {
        AjouterNombre64(texte, capacite, dixiemes / 10);
        AjouterAscii(texte, capacite, ",");
        AjouterNombre64(texte, capacite, dixiemes % 10);
    } else {
        AjouterNombre64(texte, capacite, (dixiemes + 5) / 10);
    }
    AjouterAscii(texte, capacite, unite);
}
