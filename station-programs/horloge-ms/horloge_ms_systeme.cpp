/* The clock of the process on the system's tick count, time-stamp counter and clock. */
#include "horloge_ms.h"

#if defined(_WIN32)
#include <windows.h>
#else
#include <sys/time.h>
#include <time.h>
#endif
#if defined(__i386__) || defined(__x86_64__)
#include <x86intrin.h>
#endif

// Supplies the clock arithmetic with the system's tick count, processor counter and time of day,
// through callbacks that ignore their context. HorlogeMs ties them to one static state.
static int SystemeCompteurPresent(void *) { return CompteurProcesseurPresent(); }

static uint64_t SystemeCompteur(void *) {
#if defined(__i386__) || defined(__x86_64__)
  return __rdtsc();
#else
  // Not reached through HorlogeMs: the presence test also gives 0 here, so the tick count is
  // returned first.
  return 0;
#endif
}

#if defined(_WIN32)
static uint32_t SystemeTicks(void *) { return GetTickCount(); }

static int SystemeHeure(void *, int *secondeDuJour) {
  SYSTEMTIME st;
  GetSystemTime(&st);
  *secondeDuJour = st.wHour * 3600 + st.wMinute * 60 + st.wSecond;
  return st.wSecond;
}
#else
static uint32_t SystemeTicks(void *) {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  // Wraps at 32 bits as GetTickCount does: 4294968 s gives 704.
  return (uint32_t)((uint64_t)ts.tv_sec * 1000u + (uint64_t)ts.tv_nsec / 1000000u);
}

static int SystemeHeure(void *, int *secondeDuJour) {
  time_t maintenant = time(nullptr);
  // Unix time has no leap seconds, so 23:59:57 gives 86397, and 57 modulo 60.
  int jour = (int)(maintenant % 86400);
  *secondeDuJour = jour;
  return jour % 60;
}
#endif

uint32_t HorlogeMs(void) {
  static EtatHorlogeMs etat;
  static int pret;
  static const SourcesHorlogeMs sources = {nullptr, SystemeCompteurPresent, SystemeTicks, SystemeCompteur,
                                           SystemeHeure};
  // Zeroed statics are not enough: supportCompteur at 0 would mean no counter.
  if (!pret) {
    InitialiserHorlogeMs(&etat);
    pret = 1;
  }
  return LireHorlogeMs(&etat, &sources);
}
