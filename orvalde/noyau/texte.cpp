/*
 * Appends to and converts text in buffers that the caller owns, without allocating. Numbers pass
 * through AjouterAscii and then AjouterTexte, so the capacity check for appending sits in one
 * place. The appending functions keep a terminator, while the UTF-8 conversions return a length
 * and write none. Malformed input does not make a conversion fail: it becomes U+FFFD and the work
 * goes on.
 */
#include "texte.h"

size_t LongueurTexte(const char16_t* texte)
{
    size_t n = 0;
    while (texte[n]) n++;
    return n;
}

void AjouterTexte(char16_t* destination, size_t capacite, const char16_t* source)
{
    // With 0 there is no room even for a terminator, and capacite - 1 would wrap to the largest
    // size_t.
    if (capacite == 0) return;
    size_t n = 0;
    while (n < capacite - 1 && destination[n]) n++;
    while (n < capacite - 1 && *source) destination[n++] = *source++;
    // Also ends a destination that had no terminator within its capacity, at the cost of its last
    // unit.
    destination[n] = 0;
}

void AjouterAscii(char16_t* destination, size_t capacite, const char* source)
{
    char16_t tampon[256];
    while (*source) {
        size_t n = 0;
        // Goes in pieces that leave room for the terminator: 300 characters are appended as 255
        // and then 45.
        while (n < 255 && source[n]) {
            // Without the cast a byte of 0x80 or more could be sign-extended, for example 0xE9 to
            // 0xFFE9.
            tampon[n] = (unsigned char)source[n];
            n++;
        }
        tampon[n] = 0;
        AjouterTexte(destination, capacite, tampon);
        source += n;
    }
}

void AjouterNombre(char16_t* destination, size_t capacite, uint32_t valeur)
{
    char chiffres[12];
    int n = 11;
    chiffres[n] = 0;
    // Digits are filled in from the back, at most ten for a uint32_t; the test comes last so that
    // 0 still gives one digit.
    do {
        chiffres[--n] = (char)('0' + valeur % 10);
        valeur /= 10;
    } while (valeur);
    AjouterAscii(destination, capacite, chiffres + n);
}

size_t VersUtf8(const char16_t* source, uint8_t* destination, size_t limite)
{
    size_t n = 0;
    for (size_t i = 0; source[i]; i++) {
        uint32_t c = source[i];
        // Looking one unit ahead stays within the text, because the terminator is at worst what is
        // found there and it fails the range test.
        if (c >= 0xD800 && c <= 0xDBFF && source[i + 1] >= 0xDC00 && source[i + 1] <= 0xDFFF) {
            // For D83D DE00 this is 0x10000 + 0xF400 + 0x200 = 0x1F600.
            c = 0x10000 + ((c - 0xD800) << 10) + (source[i + 1] - 0xDC00u);
            i++;
        } else if (c >= 0xD800 && c <= 0xDFFF) {
            c = 0xFFFD;
        }
        uint8_t octets[4];
        size_t taille;
        if (c < 0x80) {
            octets[0] = (uint8_t)c;
            taille = 1;
        } else if (c < 0x800) {
            octets[0] = (uint8_t)(0xC0 | (c >> 6));
            octets[1] = (uint8_t)(0x80 | (c & 0x3F));
            taille = 2;
        } else if (c < 0x10000) {
            octets[0] = (uint8_t)(0xE0 | (c >> 12));
            octets[1] = (uint8_t)(0x80 | ((c >> 6) & 0x3F));
            octets[2] = (uint8_t)(0x80 | (c & 0x3F));
            taille = 3;
        } else {
            octets[0] = (uint8_t)(0xF0 | (c >> 18));
            octets[1] = (uint8_t)(0x80 | ((c >> 12) & 0x3F));
            octets[2] = (uint8_t)(0x80 | ((c >> 6) & 0x3F));
            octets[3] = (uint8_t)(0x80 | (c & 0x3F));
            taille = 4;
        }
        // n never passes limite, so the subtraction cannot wrap. The first character that does not
        // fit ends the conversion, even if a shorter one follows.
        if (taille > limite - n) break;
        if (destination)
            for (size_t k = 0; k < taille; k++) destination[n + k] = octets[k];
        n += taille;
    }
    return n;
}

size_t DepuisUtf8(const uint8_t* source, size_t longueur, char16_t* destination)
{
    return DepuisUtf8Borne(source, longueur, destination, 200);
}

size_t DepuisUtf8Borne(const uint8_t* source, size_t longueur, char16_t* destination, size_t capacite)
{
    // Smallest value allowed for each count of continuation bytes; a lower one is an overlong
    // form, such as C0 80, which decodes to 0.
    static const uint32_t plusPetit[4] = {0, 0x80, 0x800, 0x10000};
    size_t i = 0, n = 0;
    while (i < longueur && n < capacite) {
        uint8_t octet = source[i];
        if (octet < 0x80) {
            destination[n++] = octet;
            i++;
            continue;
        }
        int suite;
        uint32_t valeur;
        if ((octet & 0xE0) == 0xC0) {
            suite = 1;
            valeur = octet & 0x1F;
        } else if ((octet & 0xF0) == 0xE0) {
            suite = 2;
            valeur = octet & 0x0F;
        } else if ((octet & 0xF8) == 0xF0) {
            suite = 3;
            valeur = octet & 0x07;
        } else {
            // A stray continuation byte or one from F8 to FF costs one U+FFFD by itself.
            destination[n++] = 0xFFFD;
            i++;
            continue;
        }
        i++;
        int lus = 0;
        while (lus < suite && i < longueur && (source[i] & 0xC0) == 0x80) {
            valeur = (valeur << 6) | (source[i] & 0x3F);
            i++;
            lus++;
        }
        if (lus < suite) {
            // Cut by another byte: resume there; cut by the end: the loop ends.
            destination[n++] = 0xFFFD;
            continue;
        }
        if (valeur < plusPetit[suite] || valeur > 0x10FFFF || (valeur >= 0xD800 && valeur <= 0xDFFF)) {
            destination[n++] = 0xFFFD;
        } else if (valeur > 0xFFFF) {
            // A pair is written whole or not at all, so one free unit stays unused here.
            if (n + 2 > capacite) break;
            valeur -= 0x10000;
            // 0x1F600 less 0x10000 is 0xF600: the upper bits give 0x3D and so D83D, the lower ten
            // give 0x200 and so DE00.
            destination[n++] = (char16_t)(0xD800 + (valeur >> 10));
            destination[n++] = (char16_t)(0xDC00 + (valeur & 0x3FF));
        } else {
            destination[n++] = (char16_t)valeur;
        }
    }
    return n;
}
