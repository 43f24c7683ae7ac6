/*
 * Carries the file operations out with POSIX calls. Each path is first turned from UTF-16 into a
 * temporary UTF-8 string, while an open file travels between calls as its descriptor held in an
 * intptr_t. Creating or opening sets that handle only when it returns 1, and the caller then owns
 * it until it is closed.
 */
#include "couche_fichiers.h"
#include "couche_fichiers_systeme.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

namespace {

// Paths are UTF-16 everywhere in the client; the system takes UTF-8.
std::string Utf8(const char16_t* t)
{
    std::string s;
    for (size_t i = 0; t[i]; i++) {
        uint32_t c = t[i];
        // A surrogate pair makes one code point: D83D DE00 gives 10000 + F400 + 200 = 1F600 (hex),
        // written as F0 9F 98 80. Looking at t[i + 1] reads at worst the final zero, which fails
        // the test.
        if (c >= 0xD800 && c <= 0xDBFF && t[i + 1] >= 0xDC00 && t[i + 1] <= 0xDFFF) {
            c = 0x10000 + ((c - 0xD800) << 10) + (t[i + 1] - 0xDC00u);
            i++;
        }
        if (c < 0x80) {
            s += (char)c;
        } else if (c < 0x800) {
            s += (char)(0xC0 | (c >> 6));
            s += (char)(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            s += (char)(0xE0 | (c >> 12));
            s += (char)(0x80 | ((c >> 6) & 0x3F));
            s += (char)(0x80 | (c & 0x3F));
        } else {
            s += (char)(0xF0 | (c >> 18));
            s += (char)(0x80 | ((c >> 12) & 0x3F));
            s += (char)(0x80 | ((c >> 6) & 0x3F));
            s += (char)(0x80 | (c & 0x3F));
        }
    }
    return s;
}

}  // namespace

int FichierCreerNouveau(const char16_t* chemin, intptr_t* fichier)
{
    // O_EXCL makes the test and the creation one step, so two creators cannot both get the name.
    int f = open(Utf8(chemin).c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600);
    if (f < 0) return errno == EEXIST ? FichierExiste : 0;
    *fichier = f;
    return 1;
}

size_t FichierEcrire(intptr_t fichier, const uint8_t* donnees, size_t n)
{
    size_t fait = 0;
    // write may take only part of the data, so the rest is offered again; a total below n tells
    // the caller it stopped early.
    while (fait < n) {
        ssize_t r = write((int)fichier, donnees + fait, n - fait);
        if (r <= 0) break;
        fait += (size_t)r;
    }
    return fait;
}

void FichierFermer(intptr_t fichier)
{
    close((int)fichier);
}

void FichierSupprimer(const char16_t* chemin)
{
    unlink(Utf8(chemin).c_str());
}

int FichierExistant(const char16_t* chemin)
{
    struct stat s;
    // lstat does not follow links, so a link whose target is gone still counts as a name in use.
    return lstat(Utf8(chemin).c_str(), &s) == 0;
}

int FichierRenommer(const char16_t* de, const char16_t* vers)
{
    // A hard link fails on an existing name, where rename would replace it.
    std::string a = Utf8(de), b = Utf8(vers);
    if (link(a.c_str(), b.c_str()) != 0) return errno == EEXIST ? FichierExiste : 0;
    unlink(a.c_str());
    return 1;
}

int FichierOuvrirLecture(const char16_t* chemin, intptr_t* fichier, uint64_t* taille)
{
    std::string c = Utf8(chemin);
    struct stat s;
    // Tested before open, which would accept a folder for reading.
    if (stat(c.c_str(), &s) == 0 && S_ISDIR(s.st_mode)) return FichierEstDossier;
    int f = open(c.c_str(), O_RDONLY);
    if (f < 0) return 0;
    // The size comes from the descriptor, so it belongs to the file opened even if the path now
    // names another.
    if (fstat(f, &s) != 0 || s.st_size < 0) {
        close(f);
        return 0;
    }
    *fichier = f;
    *taille = (uint64_t)s.st_size;
    return 1;
}

long long FichierLire(intptr_t fichier, uint8_t* tampon, size_t n)
{
    ssize_t r = read((int)fichier, tampon, n);
    return r < 0 ? -1 : (long long)r;
}
