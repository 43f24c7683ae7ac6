/*
 * Carries text and images between the Windows clipboard and the link, driven by the window's
 * timer. A tick first puts received content on the clipboard, then scans for a local change; text
 * is sent from the tick itself, while an image is handed over and a thread sends it step by step.
 * dernierVu ties the two directions together, so that received content is not taken for a local
 * change. DebuterPressePapiers must run before the ticks of a link, and ArreterImagesPressePapiers
 * ends the thread by retiring its generation.
 */
#include "presse_papiers_fenetre.h"

#include <mmsystem.h>

#include <cstdlib>
#include <cstring>

#include "image_dib.h"
#include "liaison.h"
#include "presse_papiers.h"
#include "texte.h"

namespace {

// fil stays null when no sender was started; evenement can outlive fil when the thread did not end
// in time.
struct EnvoiImages {
    HANDLE evenement;  // auto-reset: a new image is pending
    HANDLE fil;
};
EnvoiImages Images;
DWORD dernierVu;  // the clipboard sequence number last seen by the scan

uint32_t Millisecondes(void)
{
    return timeGetTime();
}

// Runs until GenerationImage no longer holds the number given at creation, so a thread left over
// from one link does not go on into the next.
DWORD WINAPI ThreadImagePressePapiers(LPVOID parametre)
{
    const uint32_t generation = (uint32_t)(uintptr_t)parametre;
    EnvoiImage* e = (EnvoiImage*)calloc(1, sizeof(EnvoiImage));
    if (!e) return 0;
    e->horloge = Millisecondes;
    while (GenerationImage.load() == generation) {
        uint32_t duree;
        int r = EtapeEnvoiImage(e, generation, &duree);
        if (r == ImageRienAFaire) {
            // The timeout makes the loop test the generation again within a second even when no
            // signal comes.
            WaitForSingleObject(Images.evenement, 1000);
            continue;
        }
        if (r == ImageEnvoiRate) break;
        uint32_t pause = PauseEnvoiImage(duree);
        if (pause) Sleep(pause);
    }
    LibererEnvoiImage(e);
    free(e);
    return 0;
}

// The clipboard's text, terminated, within the block's own size; null when it cannot be read.
char16_t* TexteLocal(void)
{
    // The caller holds the clipboard open. The block stays the clipboard's, so the text is copied
    // and the block is not freed.
    HANDLE h = GetClipboardData(CF_UNICODETEXT);
    const WCHAR* t = h ? (const WCHAR*)GlobalLock(h) : nullptr;
    if (!t) return nullptr;
    // The count stops at a null unit or at the block's end: 12 bytes without a null give 6 units
    // and a copy of 7.
    size_t unites = GlobalSize(h) / sizeof(WCHAR), n = 0;
    while (n < unites && t[n]) n++;
    char16_t* copie = (char16_t*)malloc((n + 1) * sizeof(char16_t));
    if (copie) {
        memcpy(copie, t, n * sizeof(char16_t));
        copie[n] = 0;
    }
    GlobalUnlock(h);
    return copie;
}

// The clipboard's image as a packed DIB of at most 8 MiB; null when there is none to send.
uint8_t* ImageLocale(size_t* taille)
{
    *taille = 0;
    HANDLE h = GetClipboardData(CF_DIB);
    if (h) {
        const uint8_t* d = (const uint8_t*)GlobalLock(h);
        if (!d) return nullptr;
        size_t disponible = GlobalSize(h), total = 0;
        if (disponible > ImageMaximum) disponible = ImageMaximum;
        if (disponible >= ImageMinimum) total = ValiderImageDib(d, disponible);
        uint8_t* copie = total ? (uint8_t*)malloc(total) : nullptr;
        if (copie) {
            memcpy(copie, d, total);
            *taille = total;
        }
        GlobalUnlock(h);
        return copie;
    }
    HBITMAP bitmap = (HBITMAP)GetClipboardData(CF_BITMAP);
    BITMAP b;
    if (!bitmap || !GetObjectW(bitmap, sizeof b, &b)) return nullptr;
    size_t total;
    uint8_t* dib = NouvelleDib32(b.bmWidth, b.bmHeight, &total);
    if (!dib) return nullptr;
    HDC ecran = GetDC(nullptr);
    int lignes = GetDIBits(ecran, bitmap, 0, (UINT)b.bmHeight, dib + 40, (BITMAPINFO*)dib, DIB_RGB_COLORS);
    ReleaseDC(nullptr, ecran);
    // A partial copy, or a DIB that does not validate to its full size, is dropped.
    if (lignes != b.bmHeight || ValiderImageDib(dib, total) != total) {
        free(dib);
        return nullptr;
    }
    *taille = total;
    return dib;
}

void ScruterPressePapiers(HWND fenetre)
{
    DWORD numero = GetClipboardSequenceNumber();
    // A change made behind another window is taken when the client comes back to the front.
    if (!(LaLiaison.options & OptionTexte) || numero == dernierVu || GetForegroundWindow() != fenetre) return;
    // Recorded before the read, so one change is handled once whatever the outcome.
    dernierVu = numero;
    if (IsClipboardFormatAvailable(CF_UNICODETEXT)) {
        PressePapiersChange();
        if (!OpenClipboard(fenetre)) return;
        char16_t* texte = TexteLocal();
        CloseClipboard();
        if (texte) EnvoyerTextePresse(texte);
        free(texte);
        return;
    }
    uint8_t* image = nullptr;
    size_t taille = 0;
    // Images only while this link's sender runs.
    if ((LaLiaison.options & OptionImages) && GenerationImage.load() && Images.evenement &&
        (IsClipboardFormatAvailable(CF_DIB) || IsClipboardFormatAvailable(CF_BITMAP)) && OpenClipboard(fenetre)) {
        image = ImageLocale(&taille);
        CloseClipboard();
    }
    if (!image) {
        PressePapiersChange();
        return;
    }
    // The image is handed over, not freed here. It is proposed before the signal so that the woken
    // thread finds it.
    ProposerImage(image, taille);
    SetEvent(Images.evenement);
}

}  // namespace

void DebuterPressePapiers(void)
{
    // Differs from the current sequence number, so what is already on the clipboard is taken by
    // the first scan.
    dernierVu = (DWORD)-1;
    if (!(LaLiaison.options & OptionImages)) return;
    uint32_t generation = NouvelleGenerationImage();
    OublierImageAEnvoyer();
    Images.evenement = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    if (Images.evenement)
        Images.fil = CreateThread(nullptr, 0, ThreadImagePressePapiers, (LPVOID)(uintptr_t)generation, 0, nullptr);
    if (!Images.fil) {
        // No image is sent during this link.
        GenerationImage.store(0);
        if (Images.evenement) CloseHandle(Images.evenement);
        Images.evenement = nullptr;
    }
}

void SurMinuteriePressePapiers(HWND fenetre)
{
    // Applying first updates dernierVu before the scan compares it.
    AppliquerPressePapiers(fenetre);
    ScruterPressePapiers(fenetre);
}

void AppliquerPressePapiers(HWND fenetre)
{
    if (!LaLiaison.relie.load() || GetForegroundWindow() != fenetre) return;
    char16_t* texte;
    uint8_t* image;
    size_t tailleImage;
    int genre = PrendrePressePapiersRecu(LaLiaison.tampons, &texte, &image, &tailleImage);
    if (!genre) return;
    // In bytes, with the terminator: 5 units give (5 + 1) * 2 = 12.
    size_t taille = genre == 1 ? (LongueurTexte(texte) + 1) * sizeof(char16_t) : tailleImage;
    if (OpenClipboard(fenetre)) {
        HGLOBAL bloc = GlobalAlloc(GMEM_MOVEABLE, taille);
        void* p = bloc ? GlobalLock(bloc) : nullptr;
        if (p) {
            memcpy(p, genre == 1 ? (const void*)texte : (const void*)image, taille);
            GlobalUnlock(bloc);
            // Emptied once the new block is filled, so a failed allocation leaves the old content
            // in place.
            EmptyClipboard();
            // On success the system owns the block; it is freed here on failure alone.
            if (!SetClipboardData(genre == 1 ? CF_UNICODETEXT : CF_DIB, bloc)) GlobalFree(bloc);
        } else if (bloc) {
            GlobalFree(bloc);
        }
        CloseClipboard();
        // What was received is not sent back by the next scan.
        dernierVu = GetClipboardSequenceNumber();
    }
    // Both are freed whatever the genre, which relies on PrendrePressePapiersRecu setting both
    // pointers when it returns non-zero.
    free(texte);
    free(image);
}

void ArreterImagesPressePapiers(void)
{
    // Retired before the signal, so the woken thread leaves its loop instead of waiting again. The
    // two waits below add up to at most 7 seconds.
    GenerationImage.store(0);
    if (Images.fil) {
        if (Images.evenement) SetEvent(Images.evenement);
        int fini = WaitForSingleObject(Images.fil, 2000) == WAIT_OBJECT_0;
        if (!fini) {
            // A send blocked on the socket fails once it is closed.
            FermerPriseLiaison();
            fini = WaitForSingleObject(Images.fil, 5000) == WAIT_OBJECT_0;
        }
        CloseHandle(Images.fil);
        Images.fil = nullptr;
        // A late thread never waits on a closed handle.
        if (fini && Images.evenement) {
            CloseHandle(Images.evenement);
            Images.evenement = nullptr;
        }
    } else if (Images.evenement) {
        CloseHandle(Images.evenement);
        Images.evenement = nullptr;
    }
    OublierImageAEnvoyer();
}
