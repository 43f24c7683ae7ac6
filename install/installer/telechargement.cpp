/*
 * Turns text from outside into bounded fields for a download: an address into host, port and path,
 * a header or path into a local file name, and a catalogue into rows. It works on memory alone and
 * keeps no state between calls; results go to buffers the caller owns. Overlong fields are cut
 * rather than refused, and the return values tell the caller whether a result may be used.
 */
#include "telechargement.h"

#include <cstdio>
#include <cstring>
#include <initializer_list>

namespace {

// Only texte is folded to lower case, so debut must be given in lower case. The length n bounds
// the reading, so texte needs no terminator.
int CommencePar(const char* texte, size_t n, const char* debut) {
  size_t m = std::strlen(debut);
  if (n < m) return 0;
  for (size_t i = 0; i < m; i++) {
    char a = texte[i];
    if (a >= 'A' && a <= 'Z') a = static_cast<char>(a - 'A' + 'a');
    if (a != debut[i]) return 0;
  }
  return 1;
}

// The result is cut to fit and always terminated. taille must be at least 1, or taille - 1 would
// wrap round.
void CopierCoupe(char* destination, size_t taille, const char* source, size_t longueur) {
  if (longueur > taille - 1) longueur = taille - 1;
  std::memcpy(destination, source, longueur);
  destination[longueur] = 0;
}

// Windows keeps these device names whatever the extension, so only the part before the first dot
// is compared: "CON.txt" is reserved, "console.txt" is not.
int NomReserve(const char* nom) {
  static const char* const kReserves[] = {"con", "prn", "aux", "nul"};
  size_t base = std::strcspn(nom, ".");
  char b[8];
  if (base > 4) return 0;
  for (size_t i = 0; i < base; i++) b[i] = (nom[i] >= 'A' && nom[i] <= 'Z') ? static_cast<char>(nom[i] - 'A' + 'a') : nom[i];
  b[base] = 0;
  for (const char* r : kReserves)
    if (!std::strcmp(b, r)) return 1;
  return base == 4 && (!std::strncmp(b, "com", 3) || !std::strncmp(b, "lpt", 3)) && b[3] >= '1' && b[3] <= '9';
}

}  // namespace

// The output is filled as the parsing goes on, so it is complete only when AdresseBonne is
// returned.
ResultatAdresse DecouperTelechargement(const char* adresse, AdresseTelechargement* sortie) {
  std::memset(sortie, 0, sizeof *sortie);
  while (*adresse == ' ' || *adresse == '\t') adresse++;
  size_t n = std::strlen(adresse);
  const char* p;
  if (CommencePar(adresse, n, "https://")) {
    sortie->securise = 1;
    sortie->port = 443;
    p = adresse + 8;
  } else if (CommencePar(adresse, n, "http://")) {
    sortie->port = 80;
    p = adresse + 7;
  } else {
    return SchemaInconnu;
  }
  const char* barre = std::strchr(p, '/');
  size_t longueurHote = barre ? static_cast<size_t>(barre - p) : std::strlen(p);
  if (longueurHote > 199) longueurHote = 199;
  CopierCoupe(sortie->hote, sizeof sortie->hote, p, longueurHote);
  // "hote:8080" is cut at the colon into the host "hote" and the port 8080, which replaces the
  // scheme's default.
  char* deuxPoints = std::strchr(sortie->hote, ':');
  if (deuxPoints) {
    *deuxPoints = 0;
    const char* c = deuxPoints + 1;
    if (*c < '0' || *c > '9') return PasDeFichier;
    unsigned long port = 0;
    // Stops as soon as the value passes 65535, so a long run of digits cannot overflow: 99999999
    // stops at 99999 and is refused.
    for (; *c >= '0' && *c <= '9' && port <= 65535; c++) port = port * 10 + static_cast<unsigned long>(*c - '0');
    if (port < 1 || port > 65535) return PasDeFichier;
    sortie->port = static_cast<unsigned>(port);
  }
  // Tested after the cut at the colon, so ":80" counts as an empty host.
  if (!sortie->hote[0] || !barre) return PasDeFichier;
  size_t longueurChemin = std::strlen(barre);
  while (longueurChemin && (barre[longueurChemin - 1] == ' ' || barre[longueurChemin - 1] == '\t')) longueurChemin--;
  if (longueurChemin <= 1) return PasDeFichier;
  CopierCoupe(sortie->chemin, sizeof sortie->chemin, barre, longueurChemin);
  return AdresseBonne;
}

// The name in the header comes first; the last part of the path serves when the header gives none.
void NomFichierTelecharge(const char* disposition, const char* chemin, char nom[41]) {
  char brut[301] = "";
  const char* f = disposition ? std::strstr(disposition, "filename=") : nullptr;
  if (f) {
    f += 9;
    if (*f == '"') f++;
    std::snprintf(brut, sizeof brut, "%s", f);
  }
  if (!brut[0]) {
    char c[301];
    std::snprintf(c, sizeof c, "%s", chemin ? chemin : "");
    // The query goes first, as it may hold slashes: "/a/b.zip?x=/c" must give "b.zip", not "c".
    c[std::strcspn(c, "?")] = 0;
    const char* debut = c;
    for (const char* q = c; *q; q++)
      if (*q == '/' || *q == '\\' || *q == ':') debut = q + 1;
    std::snprintf(brut, sizeof brut, "%s", debut);
  }
  size_t n = std::strcspn(brut, "\";");
  if (n > 40) n = 40;
  for (size_t i = 0; i < n; i++) {
    char ch = brut[i];
    int bon = (ch >= 'A' && ch <= 'Z') || (ch >= 'a' && ch <= 'z') || (ch >= '0' && ch <= '9') || ch == '-' || ch == '.';
    // Works byte by byte, so an accented letter in UTF-8 becomes two underscores. Separators and
    // colons are replaced too, so the name cannot lead to another folder.
    nom[i] = bon ? ch : '_';
  }
  nom[n] = 0;
  if (!nom[0] || nom[0] == '.' || NomReserve(nom)) std::snprintf(nom, 41, "telecharge.bin");
}

void NomCandidat(const char* nom, int k, char* sortie, size_t taille) {
  if (k <= 1) {
    std::snprintf(sortie, taille, "%s", nom);
    return;
  }
  // The number goes before the last dot: with k = 3, "a.tar.gz" gives "a.tar-3.gz".
  const char* point = std::strrchr(nom, '.');
  int base = point ? static_cast<int>(point - nom) : static_cast<int>(std::strlen(nom));
  std::snprintf(sortie, taille, "%.*s-%d%s", base, nom, k, point ? point : "");
}

int LireLigneCatalogue(const char* ligne, size_t longueur, LigneCatalogue* sortie) {
  std::memset(sortie, 0, sizeof *sortie);
  const char* champs[4];
  size_t longueurs[4];
  const char* p = ligne;
  const char* fin = ligne + longueur;
  for (int i = 0; i < 3; i++) {
    const char* barre = static_cast<const char*>(std::memchr(p, '|', static_cast<size_t>(fin - p)));
    if (!barre) return 0;
    champs[i] = p;
    longueurs[i] = static_cast<size_t>(barre - p);
    p = barre + 1;
  }
  // The last field takes all that remains, further bars included.
  champs[3] = p;
  longueurs[3] = static_cast<size_t>(fin - p);
  CopierCoupe(sortie->nom, sizeof sortie->nom, champs[0], longueurs[0]);
  CopierCoupe(sortie->description, sizeof sortie->description, champs[1], longueurs[1]);
  CopierCoupe(sortie->telechargement, sizeof sortie->telechargement, champs[2], longueurs[2]);
  CopierCoupe(sortie->page, sizeof sortie->page, champs[3], longueurs[3]);
  if (!sortie->nom[0]) return 0;
  // An address may be empty, but one that is present must be https or the whole row is refused.
  for (const char* a : {sortie->telechargement, sortie->page})
    if (a[0] && !CommencePar(a, std::strlen(a), "https://")) return 0;
  return 1;
}

// Returns -1 when the heading is absent, which differs from 0, a catalogue without a valid row.
int LireCatalogue(const char* texte, size_t longueur, LigneCatalogue* lignes, int maximum) {
  static const char kEntete[] = "# QUILOR OS catalogue 1";
  if (longueur < sizeof kEntete - 1 || std::memcmp(texte, kEntete, sizeof kEntete - 1) != 0) return -1;
  int nombre = 0;
  size_t i = 0;
  while (i < longueur && nombre < maximum) {
    const char* debut = texte + i;
    const char* lf = static_cast<const char*>(std::memchr(debut, '\n', longueur - i));
    size_t n = lf ? static_cast<size_t>(lf - debut) : longueur - i;
    // Without a final line feed this goes one past longueur, which ends the loop.
    i += n + 1;
    if (n && debut[n - 1] == '\r') n--;
    if (n == 0 || debut[0] == '#') continue;
    // A refused row does not advance nombre, so the next one overwrites its slot.
    if (LireLigneCatalogue(debut, n, &lignes[nombre])) nombre++;
  }
  return nombre;
}
