// Binding of the platform library quilor.dll: loaded by name at first need and kept; a failed
// load is tried again at the next need; functions looked up at each use, so a missing one only
// makes its feature fall back.
#include <string.h>

#include "commun_interne.h"

namespace {

HMODULE bibliotheque = nullptr;

template <class Fonction>
Fonction Chercher(const char *nom) {
  return reinterpret_cast<Fonction>(reinterpret_cast<void (*)(void)>(FonctionQuilor(nom)));
}

void Vider(char *sortie, int taille) {
  if (sortie && taille > 0) sortie[0] = 0;
}

void Terminer(char *sortie, int taille) {
  if (sortie && taille > 0) sortie[taille - 1] = 0;
}

}  // namespace

HMODULE BibliothequeQuilor(void) {
  if (!bibliotheque) bibliotheque = LoadLibraryA("quilor.dll");
  return bibliotheque;
}

FARPROC FonctionQuilor(const char *nom) {
  HMODULE m = BibliothequeQuilor();
  return m ? GetProcAddress(m, nom) : nullptr;
}

int LanguePlateforme(void) {
  if (!BibliothequeQuilor()) return 0;
  QlrLangueFn langue = Chercher<QlrLangueFn>("QlrLangue");
  return langue && langue(0, 0) > 0 ? 1 : 0;
}

QlrTraduitFn TraduitPlateforme(void) { return Chercher<QlrTraduitFn>("QlrTraduit"); }

int QuilorInfo(int quoi, char *sortie, int taille) {
  Vider(sortie, taille);
  QlrInfoFn info = Chercher<QlrInfoFn>("QlrInfo");
  if (!info || !sortie || taille <= 0) return 0;
  int r = info(quoi, sortie, taille);
  if (r) Terminer(sortie, taille);
  else Vider(sortie, taille);
  return r;
}

int QuilorLancer(const char *programme, const char *arguments) {
  QlrLancerFn lancer = Chercher<QlrLancerFn>("QlrLancer");
  return lancer ? lancer(programme, arguments ? arguments : "") : 0;
}

void QuilorMajInfo(InfoMaj *info) {
  if (!info) return;
  memset(info, 0, sizeof *info);
  info->taille = sizeof *info;
  MajInfoFn maj = Chercher<MajInfoFn>("MajInfo");
  if (!maj) {
    info->taille = 0;
    return;
  }
  maj(info);
  if (info->taille != 0 && info->taille != sizeof *info) info->taille = 0;
}

int QuilorMajCommande(const char *commande, char *reponse, int taille) {
  Vider(reponse, taille);
  MajCommandeFn maj = Chercher<MajCommandeFn>("MajCommande");
  if (!maj || !reponse || taille <= 0) return 0;
  int r = maj(commande, reponse, taille);
  Terminer(reponse, taille);
  return r;
}

int LargeurTexteInterface(const char *texte) {
  // Kept once looked up: it is called for every text laid out.
  static bool lie = false;
  static InterfaceLargeurTexteFn largeur = nullptr;
  if (!texte) return 0;
  if (!lie) {
    largeur = Chercher<InterfaceLargeurTexteFn>("InterfaceLargeurTexte");
    lie = true;
  }
  return largeur ? largeur(texte) : 7 * CaracteresUtf8(texte);
}
