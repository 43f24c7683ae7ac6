/*
 * Turns tab-separated reply lines and catalogue text into fixed-size records, picks selections,
 * lays out the test page and builds the command that adds a printer. Nothing here opens a window
 * or sends a command: text comes in as arguments, and results go back as values or through the
 * caller's buffers. For the catalogue, ChercherFamilles yields line offsets, LireFamilleImprimante
 * splits one such line, and SorteDepuisSupport maps its support text to an index in Sortes, which
 * CommandeAjout then takes. String comparison is a parameter, so the same search runs with the
 * locale's rules or the portable ones.
 */
#include "imprimantes_logique.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

namespace {

// Cuts to taille - 1 bytes and always writes the NUL; taille must be at least 1, since 0 would
// wrap around. The cut counts bytes, not characters.
void Copier(char *d, size_t taille, const std::string &s) {
  size_t n = s.size() < taille - 1 ? s.size() : taille - 1;
  memcpy(d, s.data(), n);
  d[n] = 0;
}

char Minuscule(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

}  // namespace

// Returns at least one field, even for an empty line, so callers may read c[0] unchecked. Once
// maximum fields are stored the rest of the line is dropped, not merged into the last one:
// "a\tb\tc" with a maximum of 2 gives "a" and "b".
std::vector<std::string> CouperTab(const char *ligne, size_t maximum) {
  std::vector<std::string> c;
  const char *p = ligne;
  for (;;) {
    const char *tab = strchr(p, '\t');
    if (!tab) {
      c.emplace_back(p);
      break;
    }
    c.emplace_back(p, static_cast<size_t>(tab - p));
    if (c.size() == maximum) break;
    p = tab + 1;
  }
  return c;
}

// The first field selects the table. A line of another kind, with too few fields, or arriving when
// its table is full is ignored silently; the count grows only when a record is filled.
void AjouterLigneImprimante(ListesImprimantes *l, const char *ligne) {
  std::vector<std::string> c = CouperTab(ligne, 8);
  if (c[0] == "imprimante" && c.size() >= 6 && l->nombreImprimantes < ImprimantesMax) {
    ImprimanteInstallee &i = l->imprimantes[l->nombreImprimantes++];
    Copier(i.nom, sizeof i.nom, c[1]);
    Copier(i.adresse, sizeof i.adresse, c[2]);
    Copier(i.description, sizeof i.description, c[3]);
    Copier(i.etat, sizeof i.etat, c[4]);
    i.defaut = c[5] == "defaut";
  } else if (c[0] == "travail" && c.size() >= 7 && l->nombreTravaux < TravauxMax) {
    TravailImpression &t = l->travaux[l->nombreTravaux++];
    // atoi gives 0 for text that doesn't start with a number.
    t.numero = atoi(c[1].c_str());
    Copier(t.document, sizeof t.document, c[2]);
    Copier(t.imprimante, sizeof t.imprimante, c[3]);
    Copier(t.pages, sizeof t.pages, c[4]);
    Copier(t.etat, sizeof t.etat, c[5]);
    Copier(t.detail, sizeof t.detail, c[6]);
  }
}

// Keeps the selection across a reload by name, because indexes can shift. Without a match it falls
// back to the default printer, then to the first, and to -1 for an empty list.
int ChoisirImprimante(const ListesImprimantes &l, const char *nomGarde) {
  if (nomGarde && nomGarde[0])
    for (int i = 0; i < l.nombreImprimantes; i++)
      if (strcmp(l.imprimantes[i].nom, nomGarde) == 0) return i;
  int choix = l.nombreImprimantes > 0 ? 0 : -1;
  // No early exit: if several printers carry the default flag, the last one wins.
  for (int i = 0; i < l.nombreImprimantes; i++)
    if (l.imprimantes[i].defaut) choix = i;
  return choix;
}

// Unlike printers, a job that has gone gets no replacement: -1 means no selection.
int ChoisirTravail(const ListesImprimantes &l, int numeroGarde) {
  for (int i = 0; i < l.nombreTravaux; i++)
    if (l.travaux[i].numero == numeroGarde) return i;
  return -1;
}

// Index of the first job to show so that the last TravauxVisibles are in view; a shorter list
// starts at 0.
int PremierTravail(int nombre) { return nombre >= TravauxVisibles ? nombre - TravauxVisibles : 0; }

PageEssai GeometrieEssai(int PW, int PH, int dpi, int avecDescription) {
  PageEssai p = {};
  // Dots per millimetre, rounded down: 300 dpi gives 3000 / 254 = 11. At 25 dpi or less the
  // division would give 0 and collapse every length built on u, hence the floor of 1.
  p.u = dpi * 10 <= 253 ? 1 : dpi * 10 / 254;
  int u = p.u;
  // Pages under 40 mm high are flagged as labels.
  p.etiquette = PH < 40 * u;
  p.t = dpi / 90 + 1;
  p.LW = 60 * u < PW ? 60 * u : PW;
  // Narrow media, under 100 mm wide, get smaller margins: an 80 mm roll takes 2 and 5 mm instead
  // of 8 and 11.
  if (PW >= 100 * u) {
    p.M = 8 * u;
    p.X = 11 * u;
  } else {
    p.M = 2 * u;
    p.X = 5 * u;
  }
  // At most 180 mm, or what both margins leave. With PW = 2480 at 300 dpi, u is 11 and 1980 is
  // kept, as 2480 - 176 = 2304 is larger.
  p.CW = 180 * u < PW - 2 * p.M ? 180 * u : PW - 2 * p.M;
  p.RW = p.CW - 6 * u;
  // The description line takes 5 mm more and pushes down everything derived from y. At 300 dpi on
  // a wide page with a description: 121 + 242 + 55 = 418, so T is 605 and R is 836.
  int y = p.X + 22 * u + (avecDescription ? 5 * u : 0);
  p.T = y + 17 * u;
  p.R = p.T + 21 * u;
  // Stroke widths come from dpi rather than u; the + 1 keeps them at one dot or more. At 300 dpi
  // the three are 2, 3 and 4.
  p.traitTick = dpi / 200 + 1;
  p.traitRampe = dpi / 150 + 1;
  p.traitCadre = dpi / 100 + 1;
  return p;
}

// Splits off the first word: "essai HP" returns 1 with reste at "HP". reste is set even when the
// word differs, and points into ligne, so it lives no longer than that buffer.
int MotEssai(const char *ligne, const char **reste) {
  const char *fin = strchr(ligne, ' ');
  size_t n = fin ? static_cast<size_t>(fin - ligne) : strlen(ligne);
  const char *suite = ligne + n;
  while (*suite == ' ') suite++;
  *reste = suite;
  // The length test comes first: it keeps ComparerAscii within the word and rejects longer words
  // such as "essais".
  return n == 5 && ComparerAscii(ligne, "essai", 5);
}

// ---- Adding a printer ----

namespace {

// Each entry pairs the text shown with the word CommandeAjout appends. A support is chosen by
// position, so reordering a table changes what an index means, and adding an entry means updating
// the count in Sortes.
const SupportImpression Papier[] = {{"A4", "a4"}, {"Lettre (États-Unis)", "lettre"}};
const SupportImpression Rouleaux[] = {{"Rouleau de 80 mm", "80mm"}, {"Rouleau de 58 mm", "58mm"}};
// The 36 mm entry's word holds a space, so it adds two arguments to the command.
const SupportImpression Rubans[] = {{"Ruban de 12 mm", "12mm"}, {"Ruban de 3,5 mm", "3.5mm"},
                                    {"Ruban de 6 mm", "6mm"},   {"Ruban de 9 mm", "9mm"},
                                    {"Ruban de 18 mm", "18mm"}, {"Ruban de 24 mm", "24mm"},
                                    {"Ruban de 36 mm (PT-P900 et voisines)", "36mm 360"}};
const SupportImpression Ql[] = {{"Rouleau continu de 62 mm", "62mm"},
                                {"Rouleau continu de 29 mm", "29mm"},
                                {"Rouleau continu de 12 mm", "12mm"},
                                {"Rouleau continu de 38 mm", "38mm"},
                                {"Rouleau continu de 50 mm", "50mm"},
                                {"Rouleau continu de 54 mm", "54mm"},
                                {"Étiquettes de 29 x 90 mm", "29x90"},
                                {"Étiquettes de 62 x 29 mm", "62x29"},
                                {"Étiquettes de 62 x 100 mm", "62x100"},
                                {"Étiquettes de 38 x 90 mm", "38x90"},
                                {"Étiquettes de 17 x 54 mm", "17x54"},
                                {"Étiquettes de 17 x 87 mm", "17x87"},
                                {"Rouleau continu de 102 mm (QL-1050 à QL-1110NWB)", "102mm"},
                                {"Étiquettes de 102 x 152 mm (QL-1050 à QL-1110NWB)", "102x152"}};

}  // namespace

// Positions matter: SorteDepuisSupport returns fixed indexes into this table, and CommandeAjout
// repeats the size 11. A null prefix marks a USB kind. The model is an empty string when there is
// none, never null, because its first character is read without a check.
const SorteImprimante Sortes[11] = {
    {"Réseau : sans pilote (IPP, AirPrint, Mopria)", "ipp://", "",
     "Presque toutes les imprimantes à Wi-Fi ou à prise réseau depuis 2012. Le système lui demande ce qu'elle sait "
     "faire.",
     Papier, 2, 1},
    {"Réseau : laser PCL 5 (port 9100)", "pcl://", "", "Imprimantes laser de bureau (noir et blanc).", Papier, 2, 0},
    {"Réseau : tickets ESC/POS (port 9100)", "tickets://", "", "Imprimantes de caisse à prise réseau.", Rouleaux, 2, 0},
    {"USB : reconnue toute seule", nullptr, "",
     "Une imprimante branchée qui annonce son langage (laser PCL, tickets) : en général elle est déjà dans la liste.",
     nullptr, 0, 0},
    {"USB : laser PCL 5", nullptr, "pcl", "Si l'imprimante n'annonce pas son langage.", Papier, 2, 0},
    {"USB : tickets ESC/POS", nullptr, "tickets", "Si l'imprimante n'annonce pas son langage.", Rouleaux, 2, 0},
    {"USB : étiquettes Brother P-touch", nullptr, "ptouch",
     "PT-P700, PT-H500, PT-E500, PT-E550W, PT-P750W, PT-P710BT, PT-P900... Choisissez le ruban qui est dans "
     "l'imprimante.",
     Rubans, 7, 0},
    {"Réseau : étiquettes Brother P-touch (port 9100)", "ptouch://", "",
     "PT-E550W, PT-P750W, PT-P900W, PT-P950NW reliées au réseau.", Rubans, 7, 0},
    {"USB : étiquettes Brother QL", nullptr, "ql",
     "QL-500 à QL-820NWB, QL-1050 à QL-1110NWB : branchez-la d'abord, son modèle est lu. Choisissez le rouleau qui "
     "est dedans.",
     Ql, 14, 0},
    {"Réseau : étiquettes Brother QL-810W, QL-820NWB (port 9100)", "ql://", "QL-820NWB",
     "Reliées au réseau. Le plus simple : « Imprimantes du réseau... », qui lit le modèle. Choisissez le rouleau.", Ql,
     14, 0},
    {"Réseau : étiquettes Brother QL-1110NWB, QL-1060N (port 9100)", "ql://", "QL-1110NWB",
     "Les modèles larges (jusqu'à 102 mm), reliés au réseau. Choisissez le rouleau.", Ql, 14, 0},
};

// 1 to 31 bytes with no space, since a space separates the arguments of the command CommandeAjout
// builds.
int NomImprimanteValide(const char *nom) {
  size_t n = strlen(nom);
  return n > 0 && n <= 31 && !strchr(nom, ' ');
}

std::string CommandeAjout(const char *nom, int sorte, const char *adresse, int support, int couleur) {
  // An index out of range falls back to kind 0; a support out of range merely adds no word.
  const SorteImprimante &s = Sortes[sorte >= 0 && sorte < 11 ? sorte : 0];
  char t[400];
  // An address that already has a scheme is kept as typed, in place of the kind's prefix. Either
  // way 150 bytes of it at most are used.
  if (s.prefixe && strstr(adresse, "://")) snprintf(t, sizeof t, "ajoute %s %.150s", nom, adresse);
  else if (s.prefixe) snprintf(t, sizeof t, "ajoute %s %s%.150s", nom, s.prefixe, adresse);
  else snprintf(t, sizeof t, "ajoute %s usb", nom);
  std::string c = t;
  if (s.modele[0]) c += std::string(" ") + s.modele;
  if (s.supports && support >= 0 && support < s.nombreSupports) c += std::string(" ") + s.supports[support].mot;
  if (s.couleur && couleur) c += " couleur";
  return c;
}

// Needs the "trouvee" tag and nine fields; otherwise it returns 0 and leaves *r untouched. On
// success the record is cleared before being filled.
int LireImprimanteReseau(const char *ligne, ImprimanteReseau *r) {
  std::vector<std::string> c = CouperTab(ligne, 10);
  if (c.size() < 9 || c[0] != "trouvee") return 0;
  *r = ImprimanteReseau{};
  r->identifiant = atoi(c[1].c_str());
  Copier(r->nom, sizeof r->nom, c[2]);
  Copier(r->modele, sizeof r->modele, c[3]);
  Copier(r->adresse, sizeof r->adresse, c[4]);
  Copier(r->langages, sizeof r->langages, c[5]);
  r->ajoutable = c[6].size() > 0 && c[6][0] == '1';
  Copier(r->nomPropose, sizeof r->nomPropose, c[7]);
  Copier(r->nomInstalle, sizeof r->nomInstalle, c[8]);
  return 1;
}

// The second field of the reply, or an empty string when it holds no tab.
std::string ChampEtatReseau(const char *reponse) {
  std::vector<std::string> c = CouperTab(reponse, 10);
  return c.size() >= 2 ? c[1] : "";
}

// ---- The catalogue ----

int ComparerAscii(const char *a, const char *b, int n) {
  // Both pointers need n readable bytes, unless a difference comes earlier; a NUL is compared like
  // any other byte. Bytes outside A-Z must be identical, accented letters included.
  for (int i = 0; i < n; i++)
    if (Minuscule(a[i]) != Minuscule(b[i])) return 0;
  return 1;
}

// Tries each window with as many bytes as the word, up to longueur - n + 1 comparisons, which is
// costly with a locale comparison. An empty word matches nothing.
int ContientMot(const char *texte, int longueur, const char *mot, ComparerFn comparer) {
  int n = static_cast<int>(strlen(mot));
  if (n == 0 || n > longueur) return 0;
  for (int p = 0; p + n <= longueur; p++)
    if (comparer(texte + p, mot, n)) return 1;
  return 0;
}

// Joins premier to dernier inclusive; an inverted range gives an empty string.
void JoindreChamps(char *sortie, const std::vector<std::string> &champs, int premier, int dernier) {
  std::string r;
  for (int i = premier; i <= dernier && i < static_cast<int>(champs.size()); i++) {
    const std::string &c = champs[static_cast<size_t>(i)];
    // Stops before a field that doesn't fit, so no field is cut here. The separator isn't counted,
    // so the result can reach 238 bytes.
    if (r.size() + c.size() > 235) break;
    if (i > premier) r += " ; ";
    r += c;
  }
  Copier(sortie, ChampFamilleMax, r);
}

// The year anchors the line, because the number of language fields varies. In "F ; D ; - ; PCL 5 ;
// PCL 6 ; USB ; 2014 ; oui : usb pcl" the year is field 6: languages are fields 3 to 4, the link
// is 5 and the support is 7. Any output pointer may be null.
void LireFamilleImprimante(const char *ligne, char *famille, char *description, char *langages, char *liaison,
                           char *support) {
  // The line needs a line end or a NUL, unless it runs past 899 bytes, where reading stops.
  size_t n = 0;
  while (n < 899 && ligne[n] && ligne[n] != '\n' && ligne[n] != '\r') n++;
  std::string copie(ligne, n);
  std::vector<std::string> champs;
  size_t debut = 0;
  // Fields past the twentieth are dropped.
  while (champs.size() < 20) {
    size_t sep = copie.find(" ; ", debut);
    champs.push_back(copie.substr(debut, sep == std::string::npos ? std::string::npos : sep - debut));
    if (sep == std::string::npos) break;
    debut = sep + 3;
  }
  int dernier = static_cast<int>(champs.size()) - 1;
  auto Champ = [&](int i) { return i <= dernier ? champs[static_cast<size_t>(i)] : std::string(); };
  if (famille) Copier(famille, ChampFamilleMax, Champ(0));
  if (description) Copier(description, ChampFamilleMax, Champ(1));
  int annee = -1;
  // Starts at 4 so that field 3 can still be the link when there are no languages. The first field
  // of four bytes starting with 1 or 2 and ending in a digit is taken; the two middle bytes aren't
  // tested.
  for (int k = 4; k <= dernier && annee < 0; k++) {
    const std::string &c = champs[static_cast<size_t>(k)];
    if (c.size() == 4 && (c[0] == '1' || c[0] == '2') && c[3] >= '0' && c[3] <= '9') annee = k;
  }
  // Without a year, everything from field 3 on goes to the languages, and link and support are
  // emptied.
  if (annee < 0 || dernier < 4) {
    if (langages) JoindreChamps(langages, champs, 3, dernier);
    if (liaison) liaison[0] = 0;
    if (support) support[0] = 0;
    return;
  }
  if (langages) JoindreChamps(langages, champs, 3, annee - 2);
  if (liaison) Copier(liaison, ChampFamilleMax, Champ(annee - 1));
  // With two or more fields after the year, the last is left out of the support; a single one is
  // kept.
  if (support) JoindreChamps(support, champs, annee + 1, dernier - annee >= 2 ? dernier - 1 : dernier);
}

namespace {

// False for an empty word, which sends it to ContientMot, where it is refused; ContientMotSimple
// has no such test.
bool AlphanumeriqueAscii(const char *mot) {
  for (const char *p = mot; *p; p++)
    if (!((*p >= 'a' && *p <= 'z') || (*p >= 'A' && *p <= 'Z') || (*p >= '0' && *p <= '9'))) return false;
  return *mot != 0;
}

// ContientMot for a word of ASCII letters and digits: a window of ASCII bytes compares byte by
// byte without regard to case, which is what the locale's comparison answers there; the locale is
// asked only for the windows that hold other bytes, where accents and expansions count.
int ContientMotSimple(const char *texte, int longueur, const char *mot, ComparerFn comparer) {
  int n = static_cast<int>(strlen(mot));
  if (n > longueur) return 0;
  int haut = 0;  // the next byte at or past p that is not ASCII
  for (int p = 0; p + n <= longueur; p++) {
    // haut never moves back, so finding the non-ASCII bytes costs one pass over the line. With n =
    // 3 and such a byte at 5, windows 0 to 2 are compared as ASCII, 3 to 5 go to comparer, and 6
    // resumes the scan.
    if (haut < p) haut = p;
    while (haut < longueur && static_cast<unsigned char>(texte[haut]) < 0x80) haut++;
    if (haut >= p + n ? ComparerAscii(texte + p, mot, n) : comparer(texte + p, mot, n)) return 1;
  }
  return 0;
}

}  // namespace

// Returns the offset of each matching line in text order, once per line however many matches it
// has. Offsets refer to texte, so they hold only while that text is unchanged.
std::vector<size_t> ChercherFamilles(const char *texte, size_t longueur, const char *mot, ComparerFn comparer) {
  bool motSimple = AlphanumeriqueAscii(mot);
  std::vector<size_t> debuts;
  size_t p = 0;
  while (p < longueur) {
    const void *lf = memchr(texte + p, '\n', longueur - p);
    size_t fin = lf ? static_cast<size_t>(static_cast<const char *>(lf) - texte) : longueur;
    size_t n = fin - p;
    // Skips comment lines starting with # and lines under 5 bytes.
    if (n >= 5 && texte[p] != '#' &&
        (motSimple ? ContientMotSimple(texte + p, static_cast<int>(n), mot, comparer)
                   : ContientMot(texte + p, static_cast<int>(n), mot, comparer)))
      debuts.push_back(p);
    p = fin + 1;
  }
  return debuts;
}

// Returns 0, 1, 2, 4, 5, 6 or 8, or -1 when no phrase is recognised. Among network phrases IPP
// comes before PCL, and PCL before tickets.
int SorteDepuisSupport(const char *support, ComparerFn comparer) {
  int n = static_cast<int>(strlen(support));
  int sorte = -1;
  if (ContientMot(support, n, "oui : ipp", comparer) || ContientMot(support, n, "reseau oui", comparer) ||
      ContientMot(support, n, "reseau : ipp", comparer))
    sorte = 0;
  else if (ContientMot(support, n, "oui : pcl", comparer))
    sorte = 1;
  else if (ContientMot(support, n, "oui : tickets", comparer))
    sorte = 2;
  // USB overrides a network match, and the last USB match wins: "oui : ipp ; oui : usb pcl" first
  // gives 0, then 4. The phrase is built from the model word in Sortes, so changing that word
  // changes both the command and what is recognised here.
  for (int i : {4, 5, 6, 8}) {
    char motif[40];
    snprintf(motif, sizeof motif, "oui : usb %s", Sortes[i].modele);
    if (ContientMot(support, n, motif, comparer)) sorte = i;
  }
  return sorte;
}
