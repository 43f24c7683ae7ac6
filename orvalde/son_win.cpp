/*
 * Adapts the waveOut and waveIn calls to the sound driver tables and runs the microphone thread.
 * InstallerSonWindows fills PiloteSortieSon and PiloteMicrophone; the sound code then works
 * through opaque device and header pointers, where a header is prepared, queued, found returned by
 * its flags, and unprepared. Playback is polled, while capture signals an event. DemarrerMicro and
 * ArreterMicro share filMicro and use the generation number to tell the thread when to stop.
 */
#include <windows.h>

#include <mmsystem.h>

#include <cstring>

#include "liaison.h"
#include "reception.h"
#include "son.h"
#include "son_fenetre.h"

namespace {

HANDLE filMicro;

// Samples are 16 bits wide: 48000 Hz in stereo gives blocks of 4 bytes and 192000 bytes a second.
WAVEFORMATEX Format(uint32_t taux, uint32_t canaux)
{
    WAVEFORMATEX f;
    memset(&f, 0, sizeof f);
    f.wFormatTag = WAVE_FORMAT_PCM;
    f.nChannels = (WORD)canaux;
    f.nSamplesPerSec = taux;
    f.wBitsPerSample = 16;
    f.nBlockAlign = (WORD)(canaux * 2);
    f.nAvgBytesPerSec = taux * canaux * 2;
    return f;
}

WAVEHDR* Entete(void* e)
{
    return (WAVEHDR*)e;
}

// Clearing also wipes the flags, so the header must not be queued at this point. The address of
// zone is kept, not its content: the memory must last until the header is unprepared.
void PointerEntete(void* e, void* zone, uint32_t octets)
{
    WAVEHDR* h = Entete(e);
    memset(h, 0, sizeof *h);
    h->lpData = (LPSTR)zone;
    h->dwBufferLength = octets;
}

void* OuvrirSortie(uint32_t taux, uint32_t canaux, void*)
{
    WAVEFORMATEX f = Format(taux, canaux);
    HWAVEOUT h;
    if (waveOutOpen(&h, WAVE_MAPPER, &f, 0, 0, CALLBACK_NULL) != MMSYSERR_NOERROR) return nullptr;
    return h;
}

int PreparerSortie(void* a, void* e, void* zone, uint32_t octets)
{
    PointerEntete(e, zone, octets);
    return waveOutPrepareHeader((HWAVEOUT)a, Entete(e), sizeof(WAVEHDR)) == MMSYSERR_NOERROR;
}

int DepreparerSortie(void* a, void* e)
{
    // Fails while the device still holds the buffer, so it has to be returned or the device reset
    // first.
    return waveOutUnprepareHeader((HWAVEOUT)a, Entete(e), sizeof(WAVEHDR)) == MMSYSERR_NOERROR;
}

int Jouer(void* a, void* e)
{
    return waveOutWrite((HWAVEOUT)a, Entete(e), sizeof(WAVEHDR)) == MMSYSERR_NOERROR;
}

int ReinitialiserSortie(void* a)
{
    // Hands the queued buffers back marked as done, which lets them be unprepared and the device
    // closed.
    return waveOutReset((HWAVEOUT)a) == MMSYSERR_NOERROR;
}

int FermerSortie(void* a)
{
    return waveOutClose((HWAVEOUT)a) == MMSYSERR_NOERROR;
}

void* OuvrirEntree(uint32_t taux, uint32_t canaux, void* evenement)
{
    WAVEFORMATEX f = Format(taux, canaux);
    HWAVEIN h;
    // The event is also signalled by the opening itself, so a wake does not prove that a buffer is
    // ready; the header's flags tell.
    if (waveInOpen(&h, WAVE_MAPPER, &f, (DWORD_PTR)evenement, 0, CALLBACK_EVENT) != MMSYSERR_NOERROR) return nullptr;
    return h;
}

int PreparerEntree(void* a, void* e, void* zone, uint32_t octets)
{
    PointerEntete(e, zone, octets);
    return waveInPrepareHeader((HWAVEIN)a, Entete(e), sizeof(WAVEHDR)) == MMSYSERR_NOERROR;
}

int DepreparerEntree(void* a, void* e)
{
    return waveInUnprepareHeader((HWAVEIN)a, Entete(e), sizeof(WAVEHDR)) == MMSYSERR_NOERROR;
}

int AjouterTampon(void* a, void* e)
{
    return waveInAddBuffer((HWAVEIN)a, Entete(e), sizeof(WAVEHDR)) == MMSYSERR_NOERROR;
}

int DemarrerEntree(void* a)
{
    return waveInStart((HWAVEIN)a) == MMSYSERR_NOERROR;
}

int ReinitialiserEntree(void* a)
{
    return waveInReset((HWAVEIN)a) == MMSYSERR_NOERROR;
}

int FermerEntree(void* a)
{
    return waveInClose((HWAVEIN)a) == MMSYSERR_NOERROR;
}

int EstPrepare(const void* e)
{
    return (((const WAVEHDR*)e)->dwFlags & WHDR_PREPARED) != 0;
}

int EstRendu(const void* e)
{
    DWORD f = ((const WAVEHDR*)e)->dwFlags;
    // A header just cleared has neither flag and so does not count as returned.
    return (f & WHDR_DONE) && !(f & WHDR_INQUEUE);
}

uint32_t OctetsEnregistres(const void* e)
{
    return ((const WAVEHDR*)e)->dwBytesRecorded;
}

void ViderEnregistre(void* e)
{
    Entete(e)->dwBytesRecorded = 0;
}

void* CreerEvenement(void)
{
    return CreateEventW(nullptr, FALSE, FALSE, nullptr);
}

void Attendre(void* evenement, uint32_t millisecondes)
{
    WaitForSingleObject((HANDLE)evenement, millisecondes);
}

void FermerEvenement(void* evenement)
{
    CloseHandle((HANDLE)evenement);
}

DWORD WINAPI FilMicro(LPVOID parametre)
{
    return (DWORD)ThreadMicro((uint32_t)(uintptr_t)parametre);
}

}  // namespace

void InstallerSonWindows(void)
{
    // The null stands where the input table has its start function: waveOutWrite starts playback
    // by itself.
    PiloteSortieSon = {sizeof(WAVEHDR), OuvrirSortie, PreparerSortie, DepreparerSortie, Jouer,    nullptr,
                       ReinitialiserSortie, FermerSortie, EstPrepare, EstRendu, OctetsEnregistres, ViderEnregistre};
    PiloteMicrophone.entree = {sizeof(WAVEHDR), OuvrirEntree, PreparerEntree,    DepreparerEntree,
                               AjouterTampon,   DemarrerEntree, ReinitialiserEntree, FermerEntree,
                               EstPrepare,      EstRendu,     OctetsEnregistres, ViderEnregistre};
    PiloteMicrophone.CreerEvenement = CreerEvenement;
    PiloteMicrophone.Attendre = Attendre;
    PiloteMicrophone.FermerEvenement = FermerEvenement;
}

void DemarrerMicro(void)
{
    uint32_t generation = NouvelleGenerationMicro();
    // Reset before the thread exists, so that nothing the thread records is overwritten.
    EchecMicro = 0;
    filMicro = CreateThread(nullptr, 0, FilMicro, (LPVOID)(uintptr_t)generation, 0, nullptr);
    if (!filMicro && Appels.Poster) Appels.Poster(AppMicro, generation, MicroEchecOuverture);
}

void ArreterMicro(void)
{
    // Retired before the wait, so that the thread can see it has to end.
    GenerationMicro.store(0);
    if (!filMicro) return;
    if (WaitForSingleObject(filMicro, 2000) == WAIT_TIMEOUT) {
        // A send blocked under the send lock fails once its socket is gone.
        Prise prise = LaLiaison.prise.exchange(PriseInvalide);
        if (prise != PriseInvalide) PriseFermer(prise);
        WaitForSingleObject(filMicro, 5000);
    }
    CloseHandle(filMicro);
    filMicro = nullptr;
}
