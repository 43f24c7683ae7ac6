// The suggestion's request: the multipart POST over WinHTTP and the reading of the answer.
#include "envoi.h"

#include <windows.h>

#include <cstdio>
#include <cstring>

#include "commun.h"

namespace {

// The state is kept between calls, so the characters drawn in a row for one boundary differ even
// when both counters have not moved.
uint64_t Alea(void*) {
  // The boundary only needs to differ from the parts' bytes; the performance counter and the
  // tick count mixed are enough for that.
  static uint64_t etat = 0;
  LARGE_INTEGER t;
  QueryPerformanceCounter(&t);
  etat = etat * 6364136223846793005ull + static_cast<uint64_t>(t.QuadPart) + GetTickCount() + 1442695040888963407ull;
  // In a multiply-and-add modulo 2^64 the low bits depend only on lower bits, so the upper 31 are
  // returned for TirerLimite's modulo 36.
  return etat >> 33;
}

// The translation is itself used as the format, so it must keep the single %s that takes the host.
void Raison(char* raison, const char* format, const char* hote) {
  std::snprintf(raison, 240, Traduire(format), hote);
}

void RaisonErreur(char* raison, DWORD erreur, const char* hote) {
  if (erreur == ERROR_WINHTTP_NAME_NOT_RESOLVED)
    Raison(raison, "le serveur %s est introuvable (pas de réseau ?)", hote);
  else if (erreur == ERROR_WINHTTP_CANNOT_CONNECT || erreur == ERROR_WINHTTP_TIMEOUT)
    Raison(raison, "le serveur %s ne répond pas", hote);
  // Without a status callback WinHTTP reports a refused certificate as ERROR_WINHTTP_SECURE_FAILURE.
  else if (erreur == ERROR_WINHTTP_SECURE_CERT_DATE_INVALID || erreur == ERROR_WINHTTP_SECURE_CERT_CN_INVALID ||
           erreur == ERROR_WINHTTP_SECURE_INVALID_CA || erreur == ERROR_WINHTTP_SECURE_FAILURE)
    Raison(raison, "la connexion sécurisée avec %s a échoué (certificat)", hote);
  else
    Raison(raison, "l'envoi vers %s a échoué", hote);
}

// Reads at most taille - 1 bytes of the answer, in as many reads as needed (une: one read);
// 0 when a read failed (its error as the last error).
int LireReponse(EchangeHttp* e, char* reponse, DWORD taille, int une, PompeAttente pomper) {
  DWORD total = 0;
  int lu = 1;
  while (total + 1 < taille) {
    DWORD n = 0;
    // The room offered leaves one byte for the final zero. A successful read of 0 bytes marks the
    // end of the answer.
    lu = LireEchange(e, reponse + total, taille - 1 - total, &n, pomper);
    if (!lu || n == 0) break;
    total += n;
    if (une) break;
  }
  // The zero is written after a failed read too, so the caller can still search what had arrived.
  reponse[total] = 0;
  return lu;
}

}  // namespace

// Runs the whole send in order: address, boundary, body, exchange, answer. numero must hold at
// least 64 bytes, and both output texts are emptied first so that no early return leaves old text
// in them.
int EnvoyerParties(const char* adresse, const PartieFormulaire* parties, int nombre, char* numero, char* raison,
                   PompeAttente pomper) {
  numero[0] = 0;
  raison[0] = 0;
  AdresseServeur a;
  if (!DecouperAdresse(adresse, &a)) {
    std::snprintf(raison, 240, "%s", Traduire("l'adresse du serveur est incorrecte"));
    return 0;
  }
  char limite[64];
  // Draws again while a part contains the boundary, because such a part would be cut in two by the
  // server.
  for (int essai = 0; essai < 100; essai++) {
    TirerLimite(limite, Alea, nullptr);
    if (LimiteLibre(parties, nombre, limite)) break;
  }
  CorpsRequete corps;
  PrendreCorps(corps);
  ConstruireCorps(corps, limite, parties, nombre);
  // One test after the build covers every append, since absent stays set once a growth has failed.
  if (corps.absent) {
    std::snprintf(raison, 240, "%s", Traduire("pas assez de mémoire"));
    return 0;
  }
  WCHAR hote[100], chemin[200], entete[160];
  MultiByteToWideChar(CP_ACP, 0, a.hote, -1, hote, 100);
  MultiByteToWideChar(CP_ACP, 0, a.chemin, -1, chemin, 200);
  // MultiByteToWideChar does not terminate a result that fails to fit, so the last cell of each
  // buffer is forced to zero.
  hote[99] = chemin[199] = 0;
  char enteteA[160];
  std::snprintf(enteteA, sizeof enteteA, "Content-Type: multipart/form-data; boundary=%s", limite);
  MultiByteToWideChar(CP_ACP, 0, enteteA, -1, entete, 160);
  int envoye = 0;
  EchangeHttp* e = OuvrirEchange(L"QUILOR-OS suggestion", hote, a.port, L"POST", chemin, a.securise, nullptr);
  // If the opening fails, the send is skipped and the last error is still that of the opening.
  if (!e || !EnvoyerEchange(e, entete, corps.donnees, static_cast<DWORD>(corps.nombre), pomper)) {
    RaisonErreur(raison, GetLastError(), a.hote);
  } else {
    DWORD statut = 0, taille = sizeof statut;
    if (!WinHttpQueryHeaders(RequeteEchange(e), WINHTTP_QUERY_STATUS_CODE | WINHTTP_QUERY_FLAG_NUMBER,
                             WINHTTP_HEADER_NAME_BY_INDEX, &statut, &taille, WINHTTP_NO_HEADER_INDEX))
      statut = 0;
    char reponse[400];
    if (statut == 200) {
      int lu = LireReponse(e, reponse, sizeof reponse, 0, pomper);
      // Saved at once, before later calls can replace the last error of the read.
      DWORD erreur = GetLastError();
      char ok[16];
      // The content is judged before lu: an answer that breaks off after "ok":true still counts as
      // sent.
      if (LireChamp(reponse, "ok", ok, sizeof ok) && std::strcmp(ok, "true") == 0) {
        LireChamp(reponse, "numero", numero, 64);
        envoye = 1;
      } else if (!lu) {
        RaisonErreur(raison, erreur, a.hote);  // the answer stopped coming
      } else {
        std::snprintf(raison, 240, "%s", Traduire("la réponse du serveur est incompréhensible"));
      }
    } else {
      // One read is enough here, as the text only serves to explain the refusal.
      LireReponse(e, reponse, 300, 1, pomper);
      char erreur[200];
      if (LireChamp(reponse, "erreur", erreur, sizeof erreur)) {
        std::snprintf(raison, 240, Traduire("le serveur refuse : %s"), erreur);
      } else {
        std::snprintf(raison, 240, Traduire("le serveur a répondu par l'erreur %lu"), statut);
      }
    }
  }
  // The body is released after the exchange is closed, so the pointer given to EnvoyerEchange
  // stays valid for the exchange's whole life.
  FermerEchange(e);
  LibererCorps(corps);
  return envoye;
}
