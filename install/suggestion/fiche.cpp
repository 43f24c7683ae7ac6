/*
 * Validates the form's fields, splits the server address, assembles a multipart/form-data body in
 * a growing buffer and picks single values out of a short JSON answer. For a send, TirerLimite
 * draws a boundary and LimiteLibre tests it against the parts; PrendreCorps must then run before
 * ConstruireCorps, and LibererCorps ends the body's life. Memory failure is carried inside
 * CorpsRequete, so the append functions return nothing. Random numbers and translations come in
 * through callbacks, which keeps the code free of any platform call.
 */
#include "fiche.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

int MessageSuffisant(const char* message) { return std::strlen(message) >= kMessageMinimum; }

int EmailPlausible(const char* email) {
  const char* arobase = std::strchr(email, '@');
  if (!arobase || arobase == email || std::strchr(arobase + 1, '@')) return 0;
  for (const char* p = email; *p; p++)
    if (*p == ' ' || *p == '\t') return 0;
  const char* point = std::strrchr(email, '.');
  // The last dot must leave at least one character after the '@': in "a@.cd" the dot is at 2,
  // below 1 + 2, and in "a.b@cd" it comes before the '@'.
  if (!point || point < arobase + 2) return 0;
  return std::strlen(point + 1) >= 2;
}

namespace {

// Lowercases texte only, so debut must be given in lowercase. A shorter texte stops the loop at
// its final zero.
int CommencePar(const char* texte, const char* debut) {
  for (; *debut; texte++, debut++) {
    char a = *texte, b = *debut;
    if (a >= 'A' && a <= 'Z') a = static_cast<char>(a - 'A' + 'a');
    if (a != b) return 0;
  }
  return 1;
}

}  // namespace

// After a 0 the output may be partly filled, for instance with the scheme's default port, so it
// has meaning only after a 1.
int DecouperAdresse(const char* adresse, AdresseServeur* sortie) {
  // Clearing also provides the zero that ends hote, since memcpy brings none, and leaves securise
  // at 0 for http.
  std::memset(sortie, 0, sizeof *sortie);
  const char* p;
  if (CommencePar(adresse, "https://")) {
    sortie->securise = 1;
    sortie->port = 443;
    p = adresse + 8;
  } else if (CommencePar(adresse, "http://")) {
    sortie->port = 80;
    p = adresse + 7;
  } else {
    return 0;
  }
  size_t longueur = std::strcspn(p, "/:");
  if (longueur < 1 || longueur > 99) return 0;
  std::memcpy(sortie->hote, p, longueur);
  p += longueur;
  if (*p == ':') {
    p++;
    unsigned long port = 0;
    // Digits are still consumed past 65535 but no longer added, so port peaks at 655359 and a very
    // long number cannot wrap back into range.
    for (; *p >= '0' && *p <= '9'; p++)
      if (port <= 65535) port = port * 10 + static_cast<unsigned long>(*p - '0');
    // Also catches a ':' without digits, which leaves port at 0.
    if (port < 1 || port > 65535) return 0;
    sortie->port = static_cast<unsigned>(port);
  }
  if (!*p) p = "/";
  std::snprintf(sortie->chemin, sizeof sortie->chemin, "%s", p);
  return 1;
}

// Overwrites donnees without freeing it, so it must be given a new or released body.
int PrendreCorps(CorpsRequete& corps) {
  corps.nombre = 0;
  corps.capacite = 65536;
  corps.donnees = static_cast<unsigned char*>(std::malloc(corps.capacite));
  corps.absent = corps.donnees == nullptr;
  return !corps.absent;
}

void LibererCorps(CorpsRequete& corps) {
  std::free(corps.donnees);
  corps.donnees = nullptr;
  corps.nombre = corps.capacite = 0;
  corps.absent = 1;
}

// Growth example: with 65000 bytes used, adding 1000 needs 66001, more than 65536, so the capacity
// becomes 132002.
void AjouterOctets(CorpsRequete& corps, const void* octets, size_t taille) {
  if (corps.absent) return;
  if (corps.nombre + taille + 1 > corps.capacite) {
    size_t capacite = 2 * (corps.nombre + taille + 1);
    void* nouveau = std::realloc(corps.donnees, capacite);
    if (!nouveau) {
      // A failed realloc leaves the old block allocated; it is freed here.
      LibererCorps(corps);
      return;
    }
    corps.donnees = static_cast<unsigned char*>(nouveau);
    corps.capacite = capacite;
  }
  // An empty part may have a null pointer, which memcpy does not accept even for zero bytes.
  if (taille) std::memcpy(corps.donnees + corps.nombre, octets, taille);
  corps.nombre += taille;
}

// The result takes 30 + 1 + 16 characters and a zero, 48 of the 64 bytes. Lengthening kLimiteBase
// or kLimiteAlea must keep that sum within 64.
void TirerLimite(char limite[64], uint64_t (*alea)(void*), void* contexte) {
  static const char kSignes[] = "0123456789abcdefghijklmnopqrstuvwxyz";
  size_t n = std::strlen(kLimiteBase);
  std::memcpy(limite, kLimiteBase, n);
  limite[n++] = '-';
  for (size_t i = 0; i < kLimiteAlea; i++) limite[n++] = kSignes[alea(contexte) % 36];
  limite[n] = 0;
}

namespace {

// Works on bytes with a given size, so zeros inside an image do not end the search.
int Contient(const void* octets, size_t taille, const char* motif) {
  size_t m = std::strlen(motif);
  const unsigned char* p = static_cast<const unsigned char*>(octets);
  // Written as i + m <= taille because taille - m would wrap for a part shorter than the pattern.
  for (size_t i = 0; i + m <= taille; i++)
    if (p[i] == static_cast<unsigned char>(motif[0]) && std::memcmp(p + i, motif, m) == 0) return 1;
  return 0;
}

void AjouterTexte(CorpsRequete& corps, const char* texte) { AjouterOctets(corps, texte, std::strlen(texte)); }

}  // namespace

int LimiteLibre(const PartieFormulaire* parties, int nombre, const char* limite) {
  for (int i = 0; i < nombre; i++)
    if (Contient(parties[i].octets, parties[i].taille, limite)) return 0;
  return 1;
}

void AjouterChampTexte(CorpsRequete& corps, const char* limite, const char* nom, const char* valeur) {
  AjouterTexte(corps, "--");
  AjouterTexte(corps, limite);
  AjouterTexte(corps, "\r\nContent-Disposition: form-data; name=\"");
  AjouterTexte(corps, nom);
  AjouterTexte(corps, "\"\r\n\r\n");
  AjouterTexte(corps, valeur);
  AjouterTexte(corps, "\r\n");
}

void AjouterChampFichier(CorpsRequete& corps, const char* limite, const char* nom, const char* fichier,
                         const char* typeContenu, const void* octets, size_t taille) {
  AjouterTexte(corps, "--");
  AjouterTexte(corps, limite);
  AjouterTexte(corps, "\r\nContent-Disposition: form-data; name=\"");
  AjouterTexte(corps, nom);
  AjouterTexte(corps, "\"; filename=\"");
  AjouterTexte(corps, fichier);
  AjouterTexte(corps, "\"\r\nContent-Type: ");
  AjouterTexte(corps, typeContenu);
  AjouterTexte(corps, "\r\n\r\n");
  AjouterOctets(corps, octets, taille);
  AjouterTexte(corps, "\r\n");
}

void ConstruireCorps(CorpsRequete& corps, const char* limite, const PartieFormulaire* parties, int nombre) {
  for (int i = 0; i < nombre; i++) {
    const PartieFormulaire& p = parties[i];
    if (p.fichier) {
      AjouterChampFichier(corps, limite, p.nom, p.fichier, p.typeContenu, p.octets, p.taille);
    } else {
      // Text is copied up to its final zero while LimiteLibre searches taille bytes, so a text
      // part needs both the zero and a taille equal to its length.
      AjouterChampTexte(corps, limite, p.nom, static_cast<const char*>(p.octets));
    }
  }
  AjouterTexte(corps, "--");
  AjouterTexte(corps, limite);
  AjouterTexte(corps, "--\r\n");
}

// A search, not a JSON parser: it stops at the first quoted text equal to nom, and returns 0 if no
// ':' follows, even when a real key comes later.
int LireChamp(const char* reponse, const char* nom, char* sortie, size_t taille) {
  if (taille) sortie[0] = 0;
  size_t n = std::strlen(nom);
  const char* p = reponse;
  for (;; p++) {
    p = std::strchr(p, '"');
    if (!p) return 0;
    // strncmp stops at the end of the answer, so p[1 + n] is read only once n characters have
    // matched.
    if (std::strncmp(p + 1, nom, n) == 0 && p[1 + n] == '"') break;
  }
  p += n + 2;
  while (*p == ' ' || *p == '\t' || *p == '\r' || *p == '\n') p++;
  if (*p != ':') return 0;
  p++;
  while (*p == ' ' || *p == '\t' || *p == '\r' || *p == '\n') p++;
  if (*p == '"') {
    p++;
    size_t copies = 0;
    while (*p && *p != '"') {
      // An escape is reduced to the character after the backslash: \" gives a quote, and \n gives
      // the letter n.
      if (*p == '\\') {
        p++;
        if (!*p) break;
      }
      // Characters that do not fit are dropped while the scan goes on, and the result is still 1.
      if (copies + 1 < taille) sortie[copies++] = *p;
      p++;
    }
    if (taille) sortie[copies] = 0;
    return 1;
  }
  // Outside quotes only true and false are recognised; a number such as 42 gives an empty text and
  // 0.
  const char* valeur = std::strncmp(p, "true", 4) == 0 ? "true" : std::strncmp(p, "false", 5) == 0 ? "false" : "";
  std::snprintf(sortie, taille, "%s", valeur);
  return *valeur != 0;
}

void TexteConfirmation(const FicheSuggestion& fiche, const AdresseServeur& adresse, const char* machine,
                       const char* (*traduire)(const char*), char* sortie, size_t taille) {
  const char* debut = adresse.securise ? "Voici exactement ce qui part chez QUILOR (connexion chiffrée vers "
                                       : "Voici exactement ce qui part chez QUILOR (connexion non chiffrée vers ";
  int n = std::snprintf(sortie, taille, "%s%s", traduire(debut), adresse.hote);
  // Stops when the opening was cut, because taille - n would otherwise wrap to a huge size.
  if (n < 0 || static_cast<size_t>(n) >= taille) return;
  // A translation must keep these ten conversions in this order, since the arguments are matched
  // by position.
  std::snprintf(sortie + n, taille - n,
                traduire(") :\n\n  %s de %s %s%s%s\n  e-mail : %s\n  message : %u caractères\n  numéro de la machine : %s "
                         "(tiré au hasard)\n%s%s\nRien d'autre : ni mot de passe, ni carnet de trafic, ni vos fichiers.\n\n"
                         "Envoyer ?"),
                traduire(std::strcmp(fiche.type, "suggestion") == 0 ? "Suggestion" : "Problème"),
                fiche.prenom[0] ? fiche.prenom : traduire("(sans prénom)"), fiche.nom, fiche.indicatif[0] ? ", " : "",
                fiche.indicatif, fiche.email[0] ? fiche.email : traduire("(aucune)"),
                static_cast<unsigned>(std::strlen(fiche.message)), machine,
                fiche.joindreRapport ? traduire("  + le rapport de dépannage (matériel, versions, derniers messages)\n") : "",
                fiche.joindreCapture ? traduire("  + la copie de l'écran prise à l'ouverture de ce programme\n") : "");
}
