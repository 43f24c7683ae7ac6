// The request's thread waits for an operation, makes its WinHTTP calls and signals their end; the
// caller waits for that end while handling its messages. A request given up is left to its
// thread, which ends after the call it is in (at the latest at the call's time-out) and closes
// the handles: a handle closed from the caller's side while the thread may be about to use it
// could already name another request. The record is freed by whichever side lets it go last.
#include "echange_http.h"

#include <cstdlib>
#include <cstring>

namespace {

constexpr DWORD kBlocMax = 16384;
constexpr DWORD kDelaiSocket = 10060;  // WSAETIMEDOUT

enum Operation { Envoyer = 1, Lire = 2 };

}  // namespace

struct EchangeHttp {
  HINTERNET session, connexion, requete;
  HANDLE demande, fait;
  volatile LONG references;  // the caller and the thread
  volatile LONG fin;         // set by the caller: the thread ends at its next wake-up
  int abandonne;             // the caller gave up: every later call fails at once
  // The operation asked and its result.
  Operation operation;
  WCHAR* entetes;
  void* corps;
  DWORD longueur;
  DWORD voulu, lus;
  BOOL reussi;
  DWORD erreur;
  char bloc[kBlocMax];
};

namespace {

void Liberer(EchangeHttp* e) {
  if (InterlockedDecrement(&e->references) > 0) return;
  if (e->requete) WinHttpCloseHandle(e->requete);
  if (e->connexion) WinHttpCloseHandle(e->connexion);
  if (e->session) WinHttpCloseHandle(e->session);
  if (e->demande) CloseHandle(e->demande);
  if (e->fait) CloseHandle(e->fait);
  std::free(e->entetes);
  std::free(e->corps);
  std::free(e);
}

void Executer(EchangeHttp* e) {
  HINTERNET r = e->requete;
  e->lus = 0;
  if (e->operation == Envoyer) {
    e->reussi = WinHttpSendRequest(r, e->entetes ? e->entetes : WINHTTP_NO_ADDITIONAL_HEADERS,
                                        e->entetes ? static_cast<DWORD>(-1L) : 0, e->corps, e->longueur, e->longueur,
                                        0) &&
                WinHttpReceiveResponse(r, nullptr);
  } else {
    DWORD disponible = 0;
    e->reussi = WinHttpQueryDataAvailable(r, &disponible);
    if (e->reussi && disponible)
      e->reussi = WinHttpReadData(r, e->bloc, disponible < e->voulu ? disponible : e->voulu, &e->lus);
  }
  e->erreur = e->reussi ? 0 : GetLastError();
  // Some systems let the socket's own time-out through.
  if (e->erreur == kDelaiSocket) e->erreur = ERROR_WINHTTP_TIMEOUT;
}

DWORD WINAPI FilEchange(void* p) {
  EchangeHttp* e = static_cast<EchangeHttp*>(p);
  for (;;) {
    WaitForSingleObject(e->demande, INFINITE);
    if (e->fin) break;
    Executer(e);
    SetEvent(e->fait);
  }
  Liberer(e);
  return 0;
}

// The operation asked of the thread and waited for; 0 with the last error on failure.
int Attendre(EchangeHttp* e, PompeAttente pomper) {
  SetEvent(e->demande);
  for (;;) {
    DWORD r = pomper ? MsgWaitForMultipleObjectsEx(1, &e->fait, INFINITE, QS_ALLINPUT, MWMO_INPUTAVAILABLE)
                     : WaitForSingleObject(e->fait, INFINITE);
    if (r == WAIT_OBJECT_0) break;
    if (r == WAIT_FAILED || !pomper()) continue;
    // Given up: the thread ends after the call it is in.
    e->abandonne = 1;
    SetLastError(ERROR_WINHTTP_OPERATION_CANCELLED);
    return 0;
  }
  if (!e->reussi) {
    SetLastError(e->erreur);
    return 0;
  }
  return 1;
}

int Abandonne(EchangeHttp* e) {
  if (e->abandonne) SetLastError(ERROR_WINHTTP_OPERATION_CANCELLED);
  return e->abandonne;
}

}  // namespace

EchangeHttp* OuvrirEchange(const WCHAR* agent, const WCHAR* hote, unsigned port, const WCHAR* verbe,
                           const WCHAR* chemin, int securise, const DelaisHttp* delais) {
  EchangeHttp* e = static_cast<EchangeHttp*>(std::calloc(1, sizeof(EchangeHttp)));
  if (!e) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  e->references = 1;
  e->session = WinHttpOpen(agent, WINHTTP_ACCESS_TYPE_DEFAULT_PROXY, WINHTTP_NO_PROXY_NAME, WINHTTP_NO_PROXY_BYPASS, 0);
  if (e->session && delais)
    WinHttpSetTimeouts(e->session, delais->resolution, delais->connexion, delais->envoi, delais->reception);
  if (e->session) e->connexion = WinHttpConnect(e->session, hote, static_cast<INTERNET_PORT>(port), 0);
  if (e->connexion)
    e->requete = WinHttpOpenRequest(e->connexion, verbe, chemin, nullptr, WINHTTP_NO_REFERER,
                                    WINHTTP_DEFAULT_ACCEPT_TYPES, securise ? WINHTTP_FLAG_SECURE : 0);
  DWORD erreur = e->requete ? 0 : GetLastError();
  if (e->requete) {
    // The wait for the answer's headers (and, on some systems, for the secure handshake) has a
    // time-out of its own, unbounded by default on some systems: the receive time-out bounds it.
    DWORD reception = 0, taille = sizeof reception;
    if (WinHttpQueryOption(e->requete, WINHTTP_OPTION_RECEIVE_TIMEOUT, &reception, &taille))
      WinHttpSetOption(e->requete, WINHTTP_OPTION_RECEIVE_RESPONSE_TIMEOUT, &reception, sizeof reception);
    e->demande = CreateEventA(nullptr, FALSE, FALSE, nullptr);
    e->fait = CreateEventA(nullptr, FALSE, FALSE, nullptr);
    e->references = 2;
    HANDLE fil = e->demande && e->fait ? CreateThread(nullptr, 0, FilEchange, e, 0, nullptr) : nullptr;
    if (fil) {
      CloseHandle(fil);
      return e;
    }
    e->references = 1;
    erreur = GetLastError();
  }
  Liberer(e);
  SetLastError(erreur ? erreur : ERROR_NOT_ENOUGH_MEMORY);
  return nullptr;
}

HINTERNET RequeteEchange(EchangeHttp* e) { return e->abandonne ? nullptr : e->requete; }

int EnvoyerEchange(EchangeHttp* e, const WCHAR* entetes, const void* corps, DWORD longueur, PompeAttente pomper) {
  if (Abandonne(e)) return 0;
  // Copies: a request given up may still be sending them after the caller freed its own.
  if (entetes) {
    size_t n = (wcslen(entetes) + 1) * sizeof(WCHAR);
    e->entetes = static_cast<WCHAR*>(std::malloc(n));
    if (e->entetes) std::memcpy(e->entetes, entetes, n);
  }
  if (longueur) {
    e->corps = std::malloc(longueur);
    if (e->corps) std::memcpy(e->corps, corps, longueur);
  }
  if ((entetes && !e->entetes) || (longueur && !e->corps)) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return 0;
  }
  e->longueur = longueur;
  e->operation = Envoyer;
  return Attendre(e, pomper);
}

int LireEchange(EchangeHttp* e, void* destination, DWORD taille, DWORD* lus, PompeAttente pomper) {
  *lus = 0;
  if (Abandonne(e)) return 0;
  e->operation = Lire;
  e->voulu = taille < kBlocMax ? taille : kBlocMax;
  if (!Attendre(e, pomper)) return 0;
  std::memcpy(destination, e->bloc, e->lus);
  *lus = e->lus;
  return 1;
}

void FermerEchange(EchangeHttp* e) {
  if (!e) return;
  e->fin = 1;
  SetEvent(e->demande);
  Liberer(e);
}

int PomperSansSaisie(HWND bouton) {
  MSG m;
  while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
    if (m.message == WM_QUIT) {
      PostQuitMessage(static_cast<int>(m.wParam));
      return 1;
    }
    if (m.message >= 0x100 && m.message <= 0x109) continue;  // keys
    if (m.message >= 0x200 && m.message <= 0x20E && (!bouton || m.hwnd != bouton)) continue;  // mouse
    DispatchMessageA(&m);
  }
  return 0;
}
