// essaithreads: three compute threads wait for one event, add under one lock, and end with
// distinct codes; a clock thread ticks beside them without the lock.
#include <windows.h>

#include <cstdio>

namespace {

CRITICAL_SECTION g_verrou;
HANDLE g_depart;
LONG g_total;  // changed only under g_verrou

void Ligne(const char* format, ...) {
  va_list args;
  va_start(args, format);
  std::vfprintf(stdout, format, args);
  va_end(args);
  std::fflush(stdout);
}

DWORD WINAPI ThreadCalcul(LPVOID parametre) {
  // The thread's number travels in the pointer value itself, so there is nothing to allocate or
  // free.
  int n = static_cast<int>(reinterpret_cast<INT_PTR>(parametre));
  WaitForSingleObject(g_depart, INFINITE);
  // Summed locally, so g_total needs the lock only once per thread. One round adds 428571 full
  // cycles of 21 plus 0+1+2, that is 8999994; three rounds give 26999982 and three threads
  // 80999946.
  LONG somme = 0;
  for (int tour = 1; tour <= 3; tour++) {
    for (LONG j = 0; j < 3000000; j++) somme += j % 7;
    EnterCriticalSection(&g_verrou);
    Ligne("  thread %d : tour %d termine\n", n, tour);
    LeaveCriticalSection(&g_verrou);
  }
  EnterCriticalSection(&g_verrou);
  g_total += somme;
  LeaveCriticalSection(&g_verrou);
  // Threads 1, 2 and 3 exit with 10, 20 and 30.
  return static_cast<DWORD>(n * 10);
}

DWORD WINAPI ThreadHorloge(LPVOID) {
  for (int tic = 1; tic <= 3; tic++) {
    Sleep(200);
    Ligne("  (tic %d du thread horloge)\n", tic);
  }
  return 0;
}

}  // namespace

int main() {
  InitializeCriticalSection(&g_verrou);
  // Manual reset: a single SetEvent releases all three compute threads, including one that reaches
  // its wait later.
  g_depart = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  Ligne("Lancement de 3 threads de calcul et d'un thread horloge...\n");
  HANDLE threads[4];
  for (int i = 0; i < 3; i++)
    threads[i] = CreateThread(nullptr, 0, ThreadCalcul, reinterpret_cast<LPVOID>(static_cast<INT_PTR>(i + 1)), 0, nullptr);
  threads[3] = CreateThread(nullptr, 0, ThreadHorloge, nullptr, 0, nullptr);
  SetEvent(g_depart);
  DWORD attente = WaitForMultipleObjects(4, threads, TRUE, 60000);
  // A completed wait returns a value from WAIT_OBJECT_0 to WAIT_OBJECT_0 + 3; WAIT_TIMEOUT (258)
  // lies above.
  Ligne("Attente terminee (%s).\n", attente <= WAIT_OBJECT_0 + 3 ? "tous les threads ont fini" : "delai depasse");
  // The clock thread, in threads[3], is left out of the exit codes.
  for (int i = 0; i < 3; i++) {
    DWORD code = 0;
    GetExitCodeThread(threads[i], &code);
    Ligne("  thread %d : code de sortie %lu\n", i + 1, code);
  }
  Ligne("Total calcule : %ld (attendu : %ld)\n", static_cast<long>(g_total), 80999946L);
  for (HANDLE t : threads) CloseHandle(t);
  CloseHandle(g_depart);
  DeleteCriticalSection(&g_verrou);
  return 0;
}
