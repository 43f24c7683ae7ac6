/*
 * Carries the file operations out with the Win32 wide-character calls. A HANDLE travels between
 * calls as an intptr_t, set only when creating or opening returns 1, and the caller owns it until
 * it is closed. System errors are reduced to the few results of the file layer, with a name
 * already taken kept apart from other failures.
 */
#include "couche_fichiers.h"
#include "couche_fichiers_systeme.h"

#include <windows.h>

namespace {

const WCHAR* W(const char16_t* t)
{
    // Both types are 16-bit units on Windows, so the text is passed on without conversion.
    return reinterpret_cast<const WCHAR*>(t);
}

}  // namespace

int FichierCreerNouveau(const char16_t* chemin, intptr_t* fichier)
{
    HANDLE h = CreateFileW(W(chemin), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        // Read straight after the failure, before another system call can replace it.
        DWORD e = GetLastError();
        return e == ERROR_FILE_EXISTS || e == ERROR_ALREADY_EXISTS ? FichierExiste : 0;
    }
    *fichier = (intptr_t)h;
    return 1;
}

size_t FichierEcrire(intptr_t fichier, const uint8_t* donnees, size_t n)
{
    DWORD ecrits = 0;
    if (!WriteFile((HANDLE)fichier, donnees, (DWORD)n, &ecrits, nullptr)) return 0;
    return ecrits;
}

void FichierFermer(intptr_t fichier)
{
    CloseHandle((HANDLE)fichier);
}

void FichierSupprimer(const char16_t* chemin)
{
    DeleteFileW(W(chemin));
}

int FichierExistant(const char16_t* chemin)
{
    return GetFileAttributesW(W(chemin)) != INVALID_FILE_ATTRIBUTES;
}

int FichierRenommer(const char16_t* de, const char16_t* vers)
{
    // Without MOVEFILE_REPLACE_EXISTING: a name taken meanwhile is never overwritten.
    if (MoveFileW(W(de), W(vers))) return 1;
    DWORD e = GetLastError();
    return e == ERROR_FILE_EXISTS || e == ERROR_ALREADY_EXISTS ? FichierExiste : 0;
}

int FichierOuvrirLecture(const char16_t* chemin, intptr_t* fichier, uint64_t* taille)
{
    DWORD attributs = GetFileAttributesW(W(chemin));
    // Asked first because CreateFileW, with these flags, fails on a folder just as on a missing
    // file.
    if (attributs != INVALID_FILE_ATTRIBUTES && (attributs & FILE_ATTRIBUTE_DIRECTORY)) return FichierEstDossier;
    // Sharing all three ways lets others write, rename or delete the file while it is being read.
    HANDLE h = CreateFileW(W(chemin), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                           OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    if (h == INVALID_HANDLE_VALUE) return 0;
    LARGE_INTEGER t;
    if (!GetFileSizeEx(h, &t) || t.QuadPart < 0) {
        CloseHandle(h);
        return 0;
    }
    *fichier = (intptr_t)h;
    *taille = (uint64_t)t.QuadPart;
    return 1;
}

long long FichierLire(intptr_t fichier, uint8_t* tampon, size_t n)
{
    DWORD lus = 0;
    // At the end of the file ReadFile succeeds with 0 bytes, so the end and an error stay
    // distinct.
    if (!ReadFile((HANDLE)fichier, tampon, (DWORD)n, &lus, nullptr)) return -1;
    return lus;
}
