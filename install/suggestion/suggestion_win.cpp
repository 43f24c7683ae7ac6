// suggestion: sends a suggestion or a problem report, with the troubleshooting report and the
// screenshot taken at start. "--essai [ADRESSE]" sends a fixed report without a window.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "adresses.h"
#include "commun.h"
#include "envoi.h"
#include "fiche.h"
#include "png.h"

namespace {

constexpr int kTailleRapport = 524288;

struct Programme {
  char* rapport;  // taken on first need, kept
  int longueurRapport;
  uint32_t* pixels;
  int largeur, hauteur;
  unsigned char* png;
  uint32_t taillePng;
  char machine[32];
  char adresseForcee[200];
};
Programme g;

typedef int(QLR_CC* CaptureFn)(uint32_t*, int, int*, int*);

void PrendreCapture() {
  CaptureFn capture = reinterpret_cast<CaptureFn>(reinterpret_cast<void*>(FonctionQuilor("QlrCaptureEcran")));
  if (!capture) return;
  int l = 0, h = 0;
  capture(nullptr, 0, &l, &h);
  size_t octets = 0;
  if (!TailleCaptureAcceptable(l, h, &octets)) return;
  uint32_t* pixels = static_cast<uint32_t*>(std::malloc(octets));
  if (!pixels) return;
  if (capture(pixels, l * h, &l, &h) != 1) {
    std::free(pixels);
    return;
  }
  ReduireCapture(pixels, &l, &h);
  g.pixels = pixels;
  g.largeur = l;
  g.hauteur = h;
  if (!EncoderPng(pixels, l, h, &g.png, &g.taillePng)) g.png = nullptr;
}

int PreparerRapport() {
  if (g.longueurRapport > 0) return 1;
  if (!g.rapport) g.rapport = static_cast<char*>(std::malloc(kTailleRapport));
  if (!g.rapport) return 0;
  typedef int(QLR_CC * RapportFn)(char*, int);
  RapportFn f = reinterpret_cast<RapportFn>(reinterpret_cast<void*>(FonctionQuilor("QlrRapport")));
  int n = f ? f(g.rapport, kTailleRapport) : 0;
  g.longueurRapport = n <= 0 ? 0 : n >= kTailleRapport ? kTailleRapport - 1 : n;
  return g.longueurRapport > 0;
}

unsigned RevisionEnService() {
  InfoMaj info;
  QuilorMajInfo(&info);
  return info.taille ? info.revisionEnService : 0;
}

int Envoyer(const FicheSuggestion& fiche, char* numero, char* raison) {
  char adresse[200];
  GetPrivateProfileStringA("Suggestion", "Adresse", kAdresseSuggestion, adresse, sizeof adresse, "quilor.ini");
  if (g.adresseForcee[0]) std::snprintf(adresse, sizeof adresse, "%s", g.adresseForcee);
  char revision[16], version[64] = "";
  std::snprintf(revision, sizeof revision, "%u", RevisionEnService());
  QuilorInfo(0, version, sizeof version);
  PartieFormulaire parties[11];
  int n = 0;
  auto texte = [&](const char* nom, const char* valeur) {
    parties[n++] = PartieFormulaire{nom, nullptr, nullptr, valeur, std::strlen(valeur)};
  };
  texte("type", fiche.type);
  texte("prenom", fiche.prenom);
  texte("nom", fiche.nom);
  texte("indicatif", fiche.indicatif);
  texte("email", fiche.email);
  texte("message", fiche.message);
  texte("machine", g.machine);
  texte("revision", revision);
  texte("version", version);
  if (fiche.joindreRapport && g.longueurRapport > 0)
    parties[n++] = PartieFormulaire{"rapport", "rapport.txt", "text/plain; charset=utf-8", g.rapport,
                                    static_cast<size_t>(g.longueurRapport)};
  if (fiche.joindreCapture) parties[n++] = PartieFormulaire{"capture", "ecran.png", "image/png", g.png, g.taillePng};
  return EnvoyerParties(adresse, parties, n, numero, raison);
}

int EnregistrerSuggestion(const FicheSuggestion& fiche, char* chemin) {
  SYSTEMTIME t;
  GetLocalTime(&t);
  char base[80], nom[100];
  std::snprintf(base, sizeof base, "C:\\Suggestion-%04u%02u%02u-%02u%02u", t.wYear, t.wMonth, t.wDay, t.wHour, t.wMinute);
  std::snprintf(nom, sizeof nom, "%s.txt", base);
  FILE* f = std::fopen(nom, "wb");
  if (!f) return 0;
  std::fprintf(f, "%s pour QUILOR OS - à envoyer à %s\r\n\r\n", std::strcmp(fiche.type, "suggestion") ? "Problème" : "Suggestion",
               kAdresseContact);
  std::fprintf(f, "Prénom : %s\r\nNom : %s\r\nIndicatif : %s\r\nE-mail : %s\r\nMachine : %s\r\nRévision : %u\r\n\r\nMessage :\r\n%s\r\n",
               fiche.prenom, fiche.nom, fiche.indicatif, fiche.email, g.machine, RevisionEnService(), fiche.message);
  if (fiche.joindreRapport && g.longueurRapport > 0) {
    std::fputs("\r\n\r\n", f);
    std::fwrite(g.rapport, 1, static_cast<size_t>(g.longueurRapport), f);
  }
  std::fclose(f);
  std::snprintf(chemin, 120, "%s", nom);
  if (fiche.joindreCapture) {
    std::snprintf(nom, sizeof nom, "%s.png", base);
    FILE* p = std::fopen(nom, "wb");
    if (p) {
      std::fwrite(g.png, 1, g.taillePng, p);
      std::fclose(p);
    }
  }
  return 1;
}

int ModeEssai() {
  static FicheSuggestion fiche;
  std::snprintf(fiche.type, sizeof fiche.type, "probleme");
  std::snprintf(fiche.prenom, sizeof fiche.prenom, "Essai");
  std::snprintf(fiche.nom, sizeof fiche.nom, "Automatique");
  std::snprintf(fiche.indicatif, sizeof fiche.indicatif, "F4ESS");
  std::snprintf(fiche.email, sizeof fiche.email, "essai@example.org");
  std::snprintf(fiche.message, sizeof fiche.message,
                "Message d'essai automatique : la souris USB ne répond plus après la mise en veille.");
  fiche.joindreRapport = PreparerRapport();
  fiche.joindreCapture = g.png != nullptr;
  char numero[64], raison[240], chemin[120] = "";
  int envoye = Envoyer(fiche, numero, raison);
  if (!envoye && !EnregistrerSuggestion(fiche, chemin)) std::snprintf(chemin, sizeof chemin, "rate");
  FILE* f = std::fopen("C:\\suggestion-essai.txt", "wb");
  if (f) {
    std::fprintf(f, "SUGGESTION %s numero=[%s] raison=[%s] rapport=%d capture=%d png=%u machine=%s fichier=[%s]\r\n",
                 envoye ? "ENVOYEE" : "PAS-ENVOYEE", envoye ? numero : "", envoye ? "" : raison, fiche.joindreRapport,
                 fiche.joindreCapture, g.taillePng, g.machine, envoye ? "" : chemin);
    std::fclose(f);
  }
  return envoye ? 0 : 3;
}

}  // namespace

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR ligne, int) {
  Sleep(300);
  PrendreCapture();
  typedef int(QLR_CC * MachineFn)(char*, int);
  MachineFn machine = reinterpret_cast<MachineFn>(reinterpret_cast<void*>(FonctionQuilor("QlrMachine")));
  if (!machine || !machine(g.machine, sizeof g.machine)) g.machine[0] = 0;
  g.machine[sizeof g.machine - 1] = 0;
  if (std::strncmp(ligne, "--essai", 7) == 0) {
    if (ligne[7] == ' ') {
      const char* p = ligne + 7;
      while (*p == ' ') p++;
      std::snprintf(g.adresseForcee, sizeof g.adresseForcee, "%s", p);
    }
    return ModeEssai();
  }
  // The form window is not built yet.
  return 1;
}
