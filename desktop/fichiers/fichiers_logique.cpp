/*
 * Turns names, sizes, clipboard blocks and command text into the decisions and strings of a file
 * explorer, and copies or loads files. Name comparison, existence tests, text conversion and file
 * access come in as function pointers, so the logic makes no system call of its own for them. For
 * a listing, EntreeEcartee can rule a name out before its kind and origin are known, FiltreGarde
 * needs both, and InsererEntree stores what is left in sorted order. No changing state survives
 * between calls: the list, the output buffers and the file layer belong to the caller.
 */
#include "fichiers_logique.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

namespace {

// Red goes in the low byte, so Rgb(0, 103, 192) gives 0x00C06700.
constexpr unsigned Rgb(unsigned r, unsigned g, unsigned b) { return r | (g << 8) | (b << 16); }

// Folds A to Z alone; accented letters and other bytes pass through unchanged.
char Minuscule(char c) { return c >= 'A' && c <= 'Z' ? (char)(c - 'A' + 'a') : c; }

// The loop stops at the first difference or at the end of a, so the strings are equal only if both
// stand on their terminator there.
int EgalSansCasse(const char *a, const char *b) {
  while (*a && Minuscule(*a) == Minuscule(*b)) a++, b++;
  return *a == 0 && *b == 0;
}

struct Genre {
  const char *nom;
  unsigned couleur;
  // Slots without an initializer are null, and GenreSelonExtension skips them.
  const char *extensions[7];
};
// The row number is the kind stored in EntreeFichier::genre and tested by FiltreGarde, so moving a
// row changes what the filters keep. Row 5 is the fallback for unknown extensions and row 7 must
// stay equal to GenreDossier.
const Genre Genres[8] = {
    {"Programme", Rgb(0, 103, 192), {"exe"}},
    {"Bibliothèque", Rgb(135, 100, 184), {"dll"}},
    {"Texte", Rgb(90, 100, 112), {"txt", "log", "adi", "md"}},
    {"Réglages", Rgb(202, 80, 16), {"ini", "dat", "cfg"}},
    {"Image", Rgb(15, 123, 15), {"bmp", "ico", "png", "jpg", "jpeg", "gif"}},
    {"Fichier", Rgb(138, 143, 152), {}},
    {"Police", Rgb(194, 57, 179), {"ttf", "ttc"}},
    {"Dossier", Rgb(214, 148, 20), {}},
};

const char *const Origines[5] = {"", "Système", "Disque externe", "Disque de travail", "Mémoire"};

// The device names the system maps any file name to, whatever its extension.
int NomDePeripherique(const char *nom) {
  char base[8];
  size_t n = 0;
  while (nom[n] && nom[n] != '.' && n < sizeof base) n++;
  // A stem that fills base leaves no place for the terminator written below.
  if (n >= sizeof base) return 0;
  while (n > 0 && nom[n - 1] == ' ') n--;
  for (size_t i = 0; i < n; i++) base[i] = Minuscule(nom[i]);
  base[n] = 0;
  static const char *const noms[] = {"con", "prn", "aux", "nul"};
  for (const char *p : noms)
    if (strcmp(base, p) == 0) return 1;
  // The length test comes first, so base[3] is a real character when it is read. COM1 to COM9
  // match, while COM0 and COM10 do not.
  return n == 4 && (memcmp(base, "com", 3) == 0 || memcmp(base, "lpt", 3) == 0) && base[3] >= '1' && base[3] <= '9';
}

}  // namespace

const char *const TextesFiltres[6] = {"Tous les fichiers", "Programmes", "Documents",
                                      "Mes fichiers (disque de travail)", "Système (fournis)", "Disque externe"};

int GenreSelonExtension(const char *nom) {
  // The last point decides: "archive.tar.gz" is looked up as "gz". With no point the extension is
  // empty, matches no row and falls to kind 5.
  const char *point = strrchr(nom, '.');
  const char *extension = point ? point + 1 : "";
  // Stops before row 7: being a folder is not something a name can show, so the caller sets that
  // kind itself.
  for (int g = 0; g < 7; g++)
    for (const char *e : Genres[g].extensions)
      if (e && EgalSansCasse(extension, e)) return g;
  return 5;
}

const char *NomDuGenre(int genre) { return Genres[genre >= 0 && genre <= 7 ? genre : 5].nom; }
unsigned CouleurDuGenre(int genre) { return Genres[genre >= 0 && genre <= 7 ? genre : 5].couleur; }
int OrigineValide(int reponse) { return reponse >= 0 && reponse <= 4 ? reponse : 0; }
const char *NomOrigine(int origine) { return Origines[OrigineValide(origine)]; }

int EntreeEcartee(const char *nom, int dossier, int filtre) {
  // A longer name would not fit in EntreeFichier::nom, which has NomMax bytes plus the zero.
  if (strlen(nom) > NomMax) return 1;
  return dossier && (nom[0] == '.' || nom[0] == '$' || filtre != 0);
}

int FiltreGarde(int filtre, int genre, int origine, int dossier) {
  if (filtre == 0) return 1;
  // Folders pass without a filter and are dropped under one, in agreement with EntreeEcartee.
  if (dossier) return 0;
  switch (filtre) {
    case 1: return genre == 0;
    case 2: return genre == 2 || genre == 3 || genre == 4;
    case 3: return origine == 3 || origine == 4;
    case 4: return origine == 1;
    case 5: return origine == 2;
  }
  return 0;
}

// Insertion from the end of an already sorted table. e is still read after rows have moved, so it
// must not point into the same table.
int InsererEntree(ListeFichiers *liste, const EntreeFichier *e, ComparerNoms comparer) {
  if (liste->nombre >= FichiersMax) return 0;
  int i = liste->nombre;
  int dossier = e->genre == GenreDossier;
  while (i > 0) {
    const EntreeFichier *avant = &liste->entrees[i - 1];
    int avantDossier = avant->genre == GenreDossier;
    // An entry moves down if a folder must pass a file, or if its name is strictly greater within
    // the same group. An equal name stops the loop, which keeps arrival order.
    if (!((dossier && !avantDossier) || (dossier == avantDossier && comparer(avant->nom, e->nom) > 0))) break;
    liste->entrees[i] = *avant;
    i--;
  }
  liste->entrees[i] = *e;
  liste->nombre++;
  // The entry that fills the table is stored and still gets 0: with 255 rows present, the new one
  // becomes the 256th and the caller is told to stop. A 0 therefore does not mean that the entry
  // was lost.
  return liste->nombre < FichiersMax;
}

int ChercherEntree(const ListeFichiers *liste, const char *nom, ComparerNoms comparer) {
  int trouve = -1;
  for (int i = 0; i < liste->nombre; i++)
    if (comparer(liste->entrees[i].nom, nom) == 0) trouve = i;
  return trouve;
}

uint64_t SommeTailles(const ListeFichiers *liste) {
  uint64_t s = 0;
  for (int i = 0; i < liste->nombre; i++) s += liste->entrees[i].taille;
  return s;
}

int LignesVisibles(int hauteurClient) {
  // A height of 494 gives 352 / 24 = 14 whole rows. A window shorter than the fixed 142 would give
  // zero or less, hence the floor of 1.
  int v = (hauteurClient - 142) / 24;
  return v < 1 ? 1 : v;
}

int HautPourSelection(int ligne, int haut, int visibles) {
  if (ligne < haut) return ligne;
  // Scrolls just enough to make the row the last one shown: row 15 with top 5 and 10 visible rows
  // gives top 6.
  if (ligne >= haut + visibles) return ligne - visibles + 1;
  return haut;
}

int BornerHaut(int haut, int nombre, int visibles) {
  if (haut > nombre - visibles) haut = nombre - visibles;
  // The lower bound comes last because a list shorter than the window makes nombre - visibles
  // negative.
  return haut < 0 ? 0 : haut;
}

// The thumb takes the visible share of a track of 24 * visibles pixels, and its top moves over
// what remains. With 14 rows of 300, the height is 4704 / 300 = 15 and the travel is 321 pixels
// for 286 positions. Both divisions need nombre nonzero and different from visibles.
void Ascenseur(int visibles, int nombre, int haut, int *hauteur, int *dessus) {
  int t = 24 * visibles * visibles / nombre;
  if (t < 14) t = 14;
  *hauteur = t;
  *dessus = (24 * visibles - t) * haut / (nombre - visibles) + 114;
}

// filtre is written only if an option is found, so the caller must give it a starting value. When
// several options are present the order of the tests decides, not their order in the text.
void AnalyserCommandeFichiers(const char *ligne, int *filtre, char *dossier, int taille) {
  dossier[0] = 0;
  if (!ligne) return;
  if (strstr(ligne, "/travail"))
    *filtre = 3;
  else if (strstr(ligne, "/systeme"))
    *filtre = 4;
  else if (strstr(ligne, "/externe"))
    *filtre = 5;
  for (const char *p = ligne; *p; p++) {
    char c = Minuscule(*p);
    if (c < 'a' || c > 'z' || p[1] != ':') continue;
    char avant = p == ligne ? ' ' : p[-1];
    // A drive letter counts at the start of the line or after a space or quote, so the "C:" in
    // "xC:\Temp" is not taken for a path.
    if (avant != ' ' && avant != '"') continue;
    // A quoted path runs to its closing quote and may hold spaces; an unquoted one ends at the
    // first space.
    char fin = avant == '"' && p != ligne ? '"' : ' ';
    int n = 0;
    while (p[n] && p[n] != fin && n < 259 && n < taille - 1) n++;
    memcpy(dossier, p, (size_t)n);
    dossier[n] = 0;
    return;
  }
}

const char *Decimal64(uint64_t n, char tampon[24]) {
  // The largest 64-bit value has 20 digits, so 24 bytes hold it with its zero. Returning the
  // buffer lets the call stand directly as a "%s" argument.
  snprintf(tampon, 24, "%llu", (unsigned long long)n);
  return tampon;
}

void TexteTaille(uint64_t taille, char *sortie, int tailleSortie) {
  char nombre[24];
  // Units change at 1048576 and 10240 bytes, and divisions round down: 1048575 reads "1023 Ko" and
  // 1048576 reads "1 Mo".
  if (taille > 0xFFFFF)
    snprintf(sortie, (size_t)tailleSortie, "%s Mo", Decimal64(taille >> 20, nombre));
  else if (taille < 10240)
    snprintf(sortie, (size_t)tailleSortie, "%s o", Decimal64(taille, nombre));
  else
    snprintf(sortie, (size_t)tailleSortie, "%s Ko", Decimal64(taille / 1024, nombre));
}

void FormatNombres64(const char *format, char *sortie, int taille) {
  int n = 0;
  for (const char *p = format; *p && n < taille - 1; p++) {
    // "%%" is copied as a pair so that its second sign can't be read as the start of "%u".
    if (p[0] == '%' && p[1] == '%' && n < taille - 2) {
      sortie[n++] = *p++;
      sortie[n++] = *p;
    } else if (p[0] == '%' && p[1] == 'u' && n < taille - 2) {
      sortie[n++] = '%';
      sortie[n++] = 's';
      p++;
    } else {
      sortie[n++] = *p;
    }
  }
  sortie[n] = 0;
}

int NomReserve(const char *nom) {
  size_t n = strlen(nom);
  // Forbidden characters give 0 here because NomValable refuses them itself; this keeps the two
  // refusal messages apart.
  if (n == 0 || strpbrk(nom, "\"*/:\\|?")) return 0;
  return nom[n - 1] == '.' || nom[n - 1] == ' ' || NomDePeripherique(nom);
}

int NomValable(const char *nom) { return nom[0] && !strpbrk(nom, "\"*/:\\|?") && !NomReserve(nom); }

// The precision in "%.*s" cuts the name at its last point, and the extension is put back with that
// point: "archive.tar.gz" becomes "archive.tar - Copie.gz".
void NomDeCopie(const char *nom, int k, char *sortie, int taille) {
  const char *point = strrchr(nom, '.');
  int base = point ? (int)(point - nom) : (int)strlen(nom);
  const char *extension = point ? point : "";
  if (k <= 1)
    snprintf(sortie, (size_t)taille, "%.*s - Copie%s", base, nom, extension);
  else
    snprintf(sortie, (size_t)taille, "%.*s - Copie (%d)%s", base, nom, k, extension);
}

int ChoisirNomCopie(const char *nom, int (*existe)(void *, const char *), void *contexte, char *sortie, int taille) {
  for (int k = 1; k <= 99; k++) {
    NomDeCopie(nom, k, sortie, taille);
    if (!existe(contexte, sortie)) return 1;
  }
  sortie[0] = 0;
  return 0;
}

void ChoisirNouveauDossier(int (*existe)(void *, const char *), void *contexte, char *sortie, int taille) {
  snprintf(sortie, (size_t)taille, "Nouveau dossier");
  // existe tests the text now in sortie before the next candidate overwrites it.
  for (int k = 2; k <= 99 && existe(contexte, sortie); k++) snprintf(sortie, (size_t)taille, "Nouveau dossier (%d)", k);
}

int DossierDansLuiMeme(const char *source, const char *cible, ComparerNoms comparerDebut) {
  size_t n = strlen(source);
  // The separator right after the prefix tells "C:\Data\sous" from "C:\Data2". The length test
  // keeps cible[n] inside the string and rules out equal paths.
  if (strlen(cible) <= n || cible[n] != '\\') return 0;
  char debut[1024];
  if (n >= sizeof debut) return 0;
  memcpy(debut, cible, n);
  debut[n] = 0;
  return comparerDebut(debut, source) == 0;
}

int NomProtege(const char *nom, int dossier, size_t longueurDossierCourant) {
  // A drive root such as "C:\" is 3 characters long, so the same name deeper down is not
  // protected.
  if (!dossier || longueurDossierCourant > 3) return 0;
  static const char *const noms[] = {"Program Files", "ProgramData", "TEMP", "Users", "WINDOWS"};
  for (const char *p : noms)
    if (EgalSansCasse(nom, p)) return 1;
  return 0;
}

const char *SuffixeErreur(unsigned long code) {
  if (code == 5 || code == 19)
    return "\n\nCe disque est en lecture seule : le système n'écrit que sur les disques qui portent le fichier "
           "QUILOR.OK.";
  if (code == 39 || code == 112) return "\n\nLe disque est plein.";
  return "";
}

int EstTexte(const char *octets, size_t longueur) {
  size_t n = longueur < 2048 ? longueur : 2048;
  for (size_t i = 0; i < n; i++) {
    // Unsigned, because accented bytes would be negative as signed chars and would pass for
    // controls.
    unsigned char c = (unsigned char)octets[i];
    if (c <= 26 && c != 9 && c != 10 && c != 13) return 0;
  }
  return 1;
}

uint64_t CompterLignes(const char *octets, size_t longueur) {
  if (longueur == 0) return 0;
  uint64_t n = 1;
  // Leaving out the last byte keeps a final line feed from opening one more line: "a\nb\n" counts
  // 2.
  for (size_t i = 0; i + 1 < longueur; i++) n += octets[i] == '\n';
  return n;
}

size_t TailleListeFichiers(const char *chemin) { return strlen(chemin) + 22; }

// taille should come from TailleListeFichiers for the same path. The clearing supplies both
// closing zeros and leaves bytes 16 to 19 at zero, which LireListeFichiers reads as single-byte
// text.
void ConstruireListeFichiers(const char *chemin, unsigned char *bloc, size_t taille) {
  memset(bloc, 0, taille);
  bloc[0] = 20;
  memcpy(bloc + 20, chemin, strlen(chemin));
}

int LireListeFichiers(const unsigned char *bloc, size_t taille, ConvertirLarge convertir, char *chemin, int tailleChemin) {
  chemin[0] = 0;
  if (!bloc || taille < 20) return 0;
  uint32_t decalage = (uint32_t)bloc[0] | (uint32_t)bloc[1] << 8 | (uint32_t)bloc[2] << 16 | (uint32_t)bloc[3] << 24;
  int large = (bloc[16] | bloc[17] | bloc[18] | bloc[19]) != 0;
  // Once the offset is below taille, reste is at least 1 and both readers below stay inside the
  // block.
  if (decalage < 20 || decalage > 4095 || decalage >= taille) return 0;
  const unsigned char *debut = bloc + decalage;
  size_t reste = taille - decalage;
  if (large) {
    size_t unites = 0;
    uint16_t texte[261];
    // Both bytes of a unit must lie in the block, so an odd byte at the end is not read as half a
    // unit.
    while (unites * 2 + 1 < reste && unites < 260) {
      uint16_t u = (uint16_t)(debut[unites * 2] | debut[unites * 2 + 1] << 8);
      if (u == 0) break;
      texte[unites++] = u;
    }
    if (unites * 2 + 1 >= reste || unites >= 260) return 0;  // no terminator inside the block
    texte[unites] = 0;
    int n = convertir ? convertir(texte, unites, chemin, tailleChemin < 260 ? tailleChemin : 260) : 0;
    if (n <= 0) {
      // The converter may have written something before failing; a refusal leaves an empty path.
      chemin[0] = 0;
      return 0;
    }
    return 1;
  }
  const void *zero = memchr(debut, 0, reste);
  if (!zero) return 0;
  size_t n = (size_t)((const unsigned char *)zero - debut);
  if (n == 0) return 0;
  if (n > 259) n = 259;
  // A single-byte path that is too long is cut to fit, whereas a wide one of 260 units or more is
  // refused above.
  if ((int)n > tailleChemin - 1) n = (size_t)tailleChemin - 1;
  memcpy(chemin, debut, n);
  chemin[n] = 0;
  return 1;
}

int EffetDeplacer(const unsigned char *bloc, size_t taille) {
  if (!bloc || taille < 4) return 0;
  return (bloc[0] & 2) != 0;
}

// The source is opened and measured before the target is created, so an unreadable source leaves
// an existing target untouched.
int CopierParBlocs(CoucheFichiers *c, const char *source, const char *cible) {
  void *entree = c->ouvrir(c->contexte, source);
  if (!entree) return 0;
  uint64_t taille = 0;
  if (!c->taille(c->contexte, entree, &taille)) {
    c->fermer(c->contexte, entree);
    return 0;
  }
  void *sortie = c->creer(c->contexte, cible);
  if (!sortie) {
    c->fermer(c->contexte, entree);
    return 0;
  }
  const unsigned long bloc = 1 << 20;
  char *tampon = (char *)malloc(bloc);
  int ok = tampon != nullptr;
  uint64_t fait = 0;
  while (ok) {
    long n = c->lire(c->contexte, entree, tampon, bloc);
    if (n < 0) ok = 0;
    if (n <= 0) break;
    if (!c->ecrire(c->contexte, sortie, tampon, (unsigned long)n)) ok = 0;
    fait += (uint64_t)n;
  }
  free(tampon);
  if (ok && fait != taille) ok = 0;  // the source changed size while it was copied
  c->fermer(c->contexte, entree);
  // A failed close of the target fails the copy too, and it comes before the removal so that the
  // file is no longer held open.
  if (!c->fermer(c->contexte, sortie)) ok = 0;
  if (!ok) {
    // supprimer may overwrite the error code, and the caller needs the one from the copy.
    unsigned long erreur = c->erreur;
    c->supprimer(c->contexte, cible);
    c->erreur = erreur;
  }
  return ok;
}

// The caller releases the result with free. An empty file gives a one-byte buffer holding the
// zero, not null.
char *LireEntier(CoucheFichiers *c, const char *nom, size_t *longueur) {
  *longueur = 0;
  void *f = c->ouvrir(c->contexte, nom);
  if (!f) return nullptr;
  uint64_t taille = 0;
  char *tampon = nullptr;
  // The bound keeps taille + 1 from wrapping to 0 where size_t is 32 bits.
  if (c->taille(c->contexte, f, &taille) && taille < (uint64_t)(size_t)-1) tampon = (char *)malloc((size_t)taille + 1);
  size_t lu = 0;
  int ok = tampon != nullptr;
  while (ok && lu < taille) {
    size_t reste = (size_t)taille - lu;
    // Requests stop at 1 GiB because lire returns its count in a long, which is 32 bits on
    // Windows.
    long n = c->lire(c->contexte, f, tampon + lu, reste > (1ul << 30) ? (1ul << 30) : (unsigned long)reste);
    // An early end of file is a failure as well, so a file that shrank is not returned in part.
    if (n <= 0) ok = 0;
    else lu += (size_t)n;
  }
  c->fermer(c->contexte, f);
  if (!ok) {
    free(tampon);
    return nullptr;
  }
  tampon[lu] = 0;
  *longueur = lu;
  return tampon;
}
