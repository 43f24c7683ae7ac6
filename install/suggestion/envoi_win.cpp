// The suggestion's request: the multipart POST over WinHTTP and the reading of the answer.
#include "envoi.h"

#include <windows.h>
#include <winhttp.h>

#include <cstdio>
#include <cstring>

#include "commun.h"

namespace {

uint64_t Alea(void*) {
  // The boundary only needs to differ from the parts' bytes; the performance counter and the
  // tick count mixed are enough for that.
  static uint64_t etat = 0;
  LARGE_INTEGER t;
  QueryPerformanceCounter(&t);
  etat = etat * 6364136223846793005ull + static_cast<uint64_t>(t.QuadPart) + GetTickCount() + 1442695040888963407ull;
  return etat >> 33;
}

void Raison(char* raison, const char* format, const char* hote) {
  std::snprintf(raison, 240, Traduire(format), hote);
}

void RaisonErreur(char* raison, DWORD erreur, const char* hote) {
  if (erreur == ERROR_WINHTTP_NAME_NOT_RESOLVED)
    Raison(raison, "le serveur %s est introuvable (pas de réseau ?)", hote);
  else if (erreur == ERROR_WINHTTP_CANNOT_CONNECT)
    Raison(raison, "le serveur %s ne répond pas", hote);
  // Without a status callback WinHTTP reports a refused certificate as ERROR_WINHTTP_SECURE_FAILURE.
  else if (erreur == ERROR_WINHTTP_SECURE_CERT_DATE_INVALID || erreur == ERROR_WINHTTP_SECURE_CERT_CN_INVALID ||
           erreur == ERROR_WINHTTP_SECURE_INVALID_CA || erreur == ERROR_WINHTTP_SECURE_FAILURE)
    Raison(raison, "la connexion sécurisée avec %s a échoué (certificat)", hote);
  else
    Raison(raison, "l'envoi vers %s a échoué", hote);
}

// Reads at most taille - 1 bytes of the answer, in as many reads as needed (une: one read).
void LireReponse(HINTERNET requete, char* reponse, DWORD taille, int une) {
  DWORD total = 0;
  while (total + 1 < taille) {
    DWORD lus = 0;
    if (!WinHttpReadData(requete, reponse + total, taille - 1 - total, &lus) || lus == 0) break;
    total += lus;
    if (une) break;
  }
  reponse[total] = 0;
}

}  // namespace

int EnvoyerParties(const char* adresse, const PartieFormulaire* parties, int nombre, char* numero, char* raison) {
  numero[0] = 0;
  raison[0] = 0;
  AdresseServeur a;
  if (!DecouperAdresse(adresse, &a)) {
    std::snprintf(raison, 240, "%s", Traduire("l'adresse du serveur est incorrecte"));
    return 0;
  }
  char limite[64];
  for (int essai = 0; essai < 100; essai++) {
    TirerLimite(limite, Alea, nullptr);
    if (LimiteLibre(parties, nombre, limite)) break;
  }
  CorpsRequete corps;
  PrendreCorps(corps);
  ConstruireCorps(corps, limite, parties, nombre);
  if (corps.absent) {
    std::snprintf(raison, 240, "%s", Traduire("pas assez de mémoire"));
    return 0;
  }
  WCHAR hote[100], chemin[200], entete[160];
  MultiByteToWideChar(CP_ACP, 0, a.hote, -1, hote, 100);
  MultiByteToWideChar(CP_ACP, 0, a.chemin, -1, chemin, 200);
  hote[99] = chemin[199] = 0;
  char enteteA[160];
  std::snprintf(enteteA, sizeof enteteA, "Content-Type: multipart/form-data; boundary=%s", limite);
  MultiByteToWideChar(CP_ACP, 0, enteteA, -1, entete, 160);
  int envoye = 0;
  HINTERNET session = WinHttpOpen(L"QUILOR-OS suggestion", WINHTTP_ACCESS_TYPE_DEFAULT_PROXY, WINHTTP_NO_PROXY_NAME,
                                  WINHTTP_NO_PROXY_BYPASS, 0);
  HINTERNET connexion = session ? WinHttpConnect(session, hote, static_cast<INTERNET_PORT>(a.port), 0) : nullptr;
  HINTERNET requete = connexion ? WinHttpOpenRequest(connexion, L"POST", chemin, nullptr, WINHTTP_NO_REFERER,
                                                     WINHTTP_DEFAULT_ACCEPT_TYPES, a.securise ? WINHTTP_FLAG_SECURE : 0)
                                : nullptr;
  if (!requete || !WinHttpSendRequest(requete, entete, static_cast<DWORD>(-1L), corps.donnees,
                                      static_cast<DWORD>(corps.nombre), static_cast<DWORD>(corps.nombre), 0) ||
      !WinHttpReceiveResponse(requete, nullptr)) {
    RaisonErreur(raison, GetLastError(), a.hote);
  } else {
    DWORD statut = 0, taille = sizeof statut;
    if (!WinHttpQueryHeaders(requete, WINHTTP_QUERY_STATUS_CODE | WINHTTP_QUERY_FLAG_NUMBER, WINHTTP_HEADER_NAME_BY_INDEX,
                             &statut, &taille, WINHTTP_NO_HEADER_INDEX))
      statut = 0;
    char reponse[400];
    if (statut == 200) {
      LireReponse(requete, reponse, sizeof reponse, 0);
      char ok[16];
      if (LireChamp(reponse, "ok", ok, sizeof ok) && std::strcmp(ok, "true") == 0) {
        LireChamp(reponse, "numero", numero, 64);
        envoye = 1;
      } else {
        std::snprintf(raison, 240, "%s", Traduire("la réponse du serveur est incompréhensible"));
      }
    } else {
      LireReponse(requete, reponse, 300, 1);
      char erreur[200];
      if (LireChamp(reponse, "erreur", erreur, sizeof erreur)) {
        std::snprintf(raison, 240, Traduire("le serveur refuse : %s"), erreur);
      } else {
        std::snprintf(raison, 240, Traduire("le serveur a répondu par l'erreur %lu"), statut);
      }
    }
  }
  if (requete) WinHttpCloseHandle(requete);
  if (connexion) WinHttpCloseHandle(connexion);
  if (session) WinHttpCloseHandle(session);
  LibererCorps(corps);
  return envoye;
}
