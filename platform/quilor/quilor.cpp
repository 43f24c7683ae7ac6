// Stand-in of the platform library for tests: its answers come from a fixture file (see quilor.h)
// read at each call, and each call received is appended to a log, so a test steers and watches it.
#include <windows.h>

#include <stdlib.h>
#include <string.h>

#include "quilor.h"

namespace {

const int LigneMax = 4096;

bool Variable(const char *nom, char *valeur, DWORD taille) {
  DWORD n = GetEnvironmentVariableA(nom, valeur, taille);
  return n > 0 && n < taille;
}

// The whole fixture as one heap text (free it), or null when there is none.
char *LireFixture(void) {
  char chemin[MAX_PATH + 16];
  if (!Variable("QUILOR_STANDIN", chemin, MAX_PATH)) {
    DWORD n = GetModuleFileNameA(nullptr, chemin, MAX_PATH);
    if (n == 0 || n >= MAX_PATH) return nullptr;
    char *point = strrchr(chemin, '.');
    char *barre = strrchr(chemin, '\\');
    if (point && (!barre || point > barre)) *point = 0;
    strcat(chemin, ".quilor.txt");
  }
  HANDLE f = CreateFileA(chemin, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
  if (f == INVALID_HANDLE_VALUE) return nullptr;
  DWORD taille = GetFileSize(f, nullptr);
  char *texte = taille == INVALID_FILE_SIZE ? nullptr : static_cast<char *>(malloc(taille + 1));
  DWORD lu = 0;
  if (texte && !ReadFile(f, texte, taille, &lu, nullptr)) lu = 0;
  CloseHandle(f);
  if (texte) texte[lu] = 0;
  return texte;
}

// Finds the first line whose leading fields equal cle (TAB-separated) and copies what follows
// them (after one TAB) into reste. 1 when found.
int Chercher(const char *cle, char *reste, int taille) {
  char *fixture = LireFixture();
  if (!fixture) return 0;
  int trouve = 0;
  size_t n = strlen(cle);
  for (char *ligne = fixture; ligne && *ligne && !trouve;) {
    char *fin = strchr(ligne, '\n');
    if (fin) *fin = 0;
    size_t l = strlen(ligne);
    if (l > 0 && ligne[l - 1] == '\r') ligne[--l] = 0;
    if (ligne[0] != '#' && strncmp(ligne, cle, n) == 0 && (ligne[n] == '\t' || ligne[n] == 0)) {
      const char *valeur = ligne[n] ? ligne + n + 1 : "";
      if (taille > 0) {
        lstrcpynA(reste, valeur, taille);
      }
      trouve = 1;
    }
    ligne = fin ? fin + 1 : nullptr;
  }
  free(fixture);
  return trouve;
}

int Nombre(const char *cle, int defaut) {
  char valeur[64];
  return Chercher(cle, valeur, sizeof valeur) ? atoi(valeur) : defaut;
}

void Journal(const char *fonction, const char *a, const char *b) {
  char chemin[MAX_PATH];
  if (!Variable("QUILOR_STANDIN_LOG", chemin, sizeof chemin)) return;
  HANDLE f = CreateFileA(chemin, FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_ALWAYS,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
  if (f == INVALID_HANDLE_VALUE) return;
  const char *morceaux[] = {fonction, a ? "\t" : "", a ? a : "", b ? "\t" : "", b ? b : "", "\n"};
  for (const char *m : morceaux) {
    DWORD ecrit;
    WriteFile(f, m, static_cast<DWORD>(strlen(m)), &ecrit, nullptr);
  }
  CloseHandle(f);
}

int Copier(const char *texte, char *sortie, int taille) {
  if (!sortie || taille <= 0) return 0;
  int n = static_cast<int>(strlen(texte));
  if (n >= taille) n = taille - 1;
  memcpy(sortie, texte, static_cast<size_t>(n));
  sortie[n] = 0;
  return n;
}

void Entier(char *tampon, int valeur) { wsprintfA(tampon, "%d", valeur); }

bool ChampTexte(int decalage, int *taille) {
  static const int textes[][2] = {{68, 32}, {100, 32}, {132, 16}, {148, 204}, {352, 128}, {480, 240}};
  for (const auto &t : textes)
    if (t[0] == decalage) {
      *taille = t[1];
      return true;
    }
  return false;
}

}  // namespace

extern "C" {

int QLR_CC QlrLangue(int, int) {
  Journal("QlrLangue", nullptr, nullptr);
  return Nombre("langue", 0);
}

int QLR_CC QlrTraduit(const char *francais, char *sortie, int taille) {
  Journal("QlrTraduit", francais, nullptr);
  if (!francais) return 0;
  char cle[LigneMax], traduction[LigneMax];
  lstrcpynA(cle, "traduction\t", sizeof cle);
  strncat(cle, francais, sizeof cle - strlen(cle) - 1);
  if (!Chercher(cle, traduction, sizeof traduction)) return 0;
  return Copier(traduction, sortie, taille);
}

int QLR_CC QlrInfo(int quoi, char *sortie, int taille) {
  char nombre[16], cle[32], reponse[LigneMax];
  Entier(nombre, quoi);
  Journal("QlrInfo", nombre, nullptr);
  wsprintfA(cle, "info\t%d", quoi);
  if (!Chercher(cle, reponse, sizeof reponse)) {
    Copier("", sortie, taille);
    return 0;
  }
  Copier(reponse, sortie, taille);
  return 1;
}

int QLR_CC QlrLancer(const char *programme, const char *arguments) {
  Journal("QlrLancer", programme ? programme : "", arguments ? arguments : "");
  return Nombre("lancer", 0);
}

int QLR_CC MajInfo(InfoMaj *info) {
  Journal("MajInfo", nullptr, nullptr);
  if (!info) return 0;
  char *fixture = LireFixture();
  int champs = 0;
  unsigned char *octets = reinterpret_cast<unsigned char *>(info);
  for (char *ligne = fixture; ligne && *ligne;) {
    char *fin = strchr(ligne, '\n');
    if (fin) *fin = 0;
    size_t l = strlen(ligne);
    if (l > 0 && ligne[l - 1] == '\r') ligne[l - 1] = 0;
    if (strncmp(ligne, "maj\t", 4) == 0) {
      char *valeur = strchr(ligne + 4, '\t');
      int decalage = atoi(ligne + 4), taille;
      if (valeur && decalage >= 4 && decalage < static_cast<int>(sizeof *info)) {
        valeur++;
        if (ChampTexte(decalage, &taille)) {
          lstrcpynA(reinterpret_cast<char *>(octets + decalage), valeur, taille);
          champs++;
        } else if (decalage % 4 == 0) {
          uint32_t v = static_cast<uint32_t>(strtoul(valeur, nullptr, 10));
          memcpy(octets + decalage, &v, sizeof v);
          champs++;
        }
      }
    }
    ligne = fin ? fin + 1 : nullptr;
  }
  free(fixture);
  info->taille = champs ? sizeof *info : 0;
  return champs ? 1 : 0;
}

int QLR_CC MajCommande(const char *commande, char *reponse, int taille) {
  Journal("MajCommande", commande ? commande : "", nullptr);
  char cle[LigneMax], trouve[LigneMax];
  lstrcpynA(cle, "commande\t", sizeof cle);
  strncat(cle, commande ? commande : "", sizeof cle - strlen(cle) - 1);
  if (!Chercher(cle, trouve, sizeof trouve)) {
    Copier("", reponse, taille);
    return 0;
  }
  char *texte = strchr(trouve, '\t');
  Copier(texte ? texte + 1 : "", reponse, taille);
  return atoi(trouve);
}

int QLR_CC InterfaceLargeurTexte(const char *texte) {
  Journal("InterfaceLargeurTexte", texte ? texte : "", nullptr);
  int caracteres = 0;
  for (const unsigned char *p = reinterpret_cast<const unsigned char *>(texte); p && *p; p++)
    if ((*p & 0xC0) != 0x80) caracteres++;
  return caracteres * Nombre("largeur", 8);
}

BOOL WINAPI DllMain(HINSTANCE, DWORD raison, LPVOID) {
  // A test makes the platform library "absent": the load then fails as if it were missing.
  char absent[8];
  if (raison == DLL_PROCESS_ATTACH && Variable("QUILOR_STANDIN_ABSENT", absent, sizeof absent) &&
      strcmp(absent, "0") != 0)
    return FALSE;
  return TRUE;
}

}  // extern "C"
