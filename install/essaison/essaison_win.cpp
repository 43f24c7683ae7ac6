// essaison: one second from the default sound input, then its peak level.
#include <windows.h>
#include <mmsystem.h>

#include <cstdio>
#include <cstdlib>

#include "essaison_crete.h"

namespace {

constexpr DWORD kFrequence = 22050;
// Upper bound for a recording that should last one second, so a silent driver cannot hang the wait
// loop.
constexpr DWORD kDelaiMs = 3000;

void Ligne(const char* format, ...) {
  va_list args;
  va_start(args, format);
  std::vfprintf(stdout, format, args);
  va_end(args);
  std::fflush(stdout);
}

}  // namespace

int main() {
  WAVEFORMATEX format{};
  format.wFormatTag = WAVE_FORMAT_PCM;
  format.nChannels = 1;
  format.nSamplesPerSec = kFrequence;
  format.wBitsPerSample = 16;
  // One channel of 16 bits makes 2 bytes per block, hence 44100 bytes per second at 22050 Hz.
  format.nBlockAlign = 2;
  format.nAvgBytesPerSec = kFrequence * 2;
  if (waveInGetNumDevs() == 0) {
    Ligne("Aucune carte son : impossible d'enregistrer.\n");
    return 1;
  }
  HANDLE evenement = CreateEventA(nullptr, FALSE, FALSE, nullptr);
  HWAVEIN entree = nullptr;
  MMRESULT r = waveInOpen(&entree, WAVE_MAPPER, &format, reinterpret_cast<DWORD_PTR>(evenement), 0, CALLBACK_EVENT);
  if (r != MMSYSERR_NOERROR) {
    Ligne("Ouverture de la carte son impossible (erreur %u).\n", static_cast<unsigned>(r));
    CloseHandle(evenement);
    return 1;
  }
  int16_t* tampon = static_cast<int16_t*>(std::calloc(kFrequence, sizeof(int16_t)));
  if (!tampon) {
    waveInClose(entree);
    CloseHandle(evenement);
    return 1;
  }
  WAVEHDR entete{};
  entete.lpData = reinterpret_cast<LPSTR>(tampon);
  // 22050 samples at 22050 per second: 44100 bytes, exactly one second.
  entete.dwBufferLength = kFrequence * sizeof(int16_t);
  waveInPrepareHeader(entree, &entete, sizeof entete);
  waveInAddBuffer(entree, &entete, sizeof entete);
  Ligne("Enregistrement pendant 1 seconde...\n");
  // The event is also signalled when the device opens, so the loop trusts WHDR_DONE and not the
  // wake-up; the unsigned tick difference stays right when GetTickCount wraps.
  DWORD debut = GetTickCount();
  waveInStart(entree);
  while (!(entete.dwFlags & WHDR_DONE) && GetTickCount() - debut < kDelaiMs) WaitForSingleObject(evenement, 100);
  // Hands the buffer back even when the wait timed out, with dwBytesRecorded telling how much
  // arrived; the header can then be unprepared.
  waveInReset(entree);
  int code = 1;
  if (entete.dwBytesRecorded < 2) {
    Ligne("La carte son n'a rien fourni.\n");
  } else {
    size_t nombre = entete.dwBytesRecorded / 2;
    int crete = NiveauCrete(tampon, nombre);
    Ligne("%d echantillons recus, niveau de crete : %d sur 32767 (%d %%).\n", static_cast<int>(nombre), crete,
          PourcentCrete(crete));
    code = 0;
  }
  // The driver must release the header before the memory it points to is freed.
  waveInUnprepareHeader(entree, &entete, sizeof entete);
  waveInClose(entree);
  CloseHandle(evenement);
  std::free(tampon);
  return code;
}
