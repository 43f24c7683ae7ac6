/*
 * Turns raw filter records and form input into text: list lines for rules, a command string for a
 * new or changed rule, and three lines of counters. A rule line is built left to right on one
 * string, alternating bounded appends with padding to a pixel stop measured by the caller's width
 * function. Commands are assembled from untranslated keywords, while labels and messages go
 * through Traduire. Nothing is kept between calls.
 */
#include "parefeu_logique.h"

#include <stdarg.h>
#include <stdio.h>
#include <string.h>

#include "commun.h"

// The three tables are parallel: one row index picks the label, the command word and the protocol
// number, so rows must be added or moved in all of them together.
const char *const ProtocolesAffiches[4] = {"TCP", "UDP", "ICMP", "Tous"};
const char *const ProtocolesMots[4] = {"tcp", "udp", "icmp", "tous"};
const unsigned ProtocolesNumeros[4] = {6, 17, 1, 0};

namespace {

std::string Format(const char *format, ...) __attribute__((format(printf, 1, 2)));
std::string Format(const char *format, ...) {
  char b[512];
  va_list a;
  va_start(a, format);
  // Output longer than 511 bytes is cut, not overrun.
  vsnprintf(b, sizeof b, format, a);
  va_end(a);
  return b;
}

}  // namespace

std::string TextePorts(unsigned bas, unsigned haut) {
  // The upper bound alone decides: 0 means all ports whatever bas holds. 80 and 80 give "80"; 1000
  // and 2000 give "1000-2000".
  if (haut == 0) return "tous";
  if (bas == haut) return Format("%u", haut);
  return Format("%u-%u", bas, haut);
}

std::string TexteAdresse(const RegleFiltrage &r) {
  const uint8_t *a = r.adresse;
  if (r.prefixe == 0) return "toutes";
  if (r.prefixe == 32) return Format("%u.%u.%u.%u", a[0], a[1], a[2], a[3]);
  return Format("%u.%u.%u.%u/%u", a[0], a[1], a[2], a[3], r.prefixe);
}

std::string ChampRegle(const char *champ, size_t largeur) {
  size_t n = 0;
  while (n < largeur && champ[n]) n++;
  // The explicit length matters: a programme filling its 24 bytes has no NUL, and reading it as a
  // C string would run on into note.
  return std::string(champ, n);
}

const char *LibelleProtocole(unsigned p) { return p == 1 ? "ICMP" : p == 6 ? "TCP" : p == 17 ? "UDP" : "Tous"; }

void CalerColonne(std::string &ligne, int stop, LargeurFn largeur) {
  // One space at least, so that a text that fills its column never runs into the next one.
  if (ligne.size() < 180) ligne += ' ';
  while (ligne.size() < 180 && largeur(ligne.c_str()) < stop - 2) ligne += ' ';
}

void AjouterBorne(std::string &ligne, const char *texte) {
  const char *t = Traduire(texte);
  size_t n = strlen(t);
  // At 185 bytes, a 10-byte text would reach 195, so 3 bytes are kept and ".." ends the line at
  // exactly 190.
  if (ligne.size() + n <= LigneRegleMax) {
    ligne += t;
    return;
  }
  if (ligne.size() < 188) {
    size_t place = 188 - ligne.size();
    // Never half a character.
    while (place > 0 && (static_cast<unsigned char>(t[place]) & 0xC0) == 0x80) place--;
    ligne.append(t, place);
  } else {
    ligne.resize(188);
  }
  ligne += "..";
}

std::string LigneRegle(int n, const RegleFiltrage &r, LargeurFn largeur) {
  std::string ligne;
  // Parentheses mark an inactive rule.
  AjouterBorne(ligne, Format(r.active ? "%d" : "(%d)", n).c_str());
  CalerColonne(ligne, 22, largeur);
  AjouterBorne(ligne, r.autoriser ? "Autoriser" : "Bloquer");
  CalerColonne(ligne, 92, largeur);
  AjouterBorne(ligne, r.sortant ? "Sortant" : "Entrant");
  CalerColonne(ligne, 150, largeur);
  AjouterBorne(ligne, LibelleProtocole(r.protocole));
  CalerColonne(ligne, 196, largeur);
  AjouterBorne(ligne, TextePorts(r.portLocalBas, r.portLocalHaut).c_str());
  CalerColonne(ligne, 252, largeur);
  std::string programme = ChampRegle(r.programme, sizeof r.programme);
  AjouterBorne(ligne, programme.empty() ? "tous" : programme.c_str());
  if (r.prefixe || r.portDistantHaut) {
    AjouterBorne(ligne, r.sortant ? " > " : " < ");
    if (r.prefixe) AjouterBorne(ligne, TexteAdresse(r).c_str());
    if (r.portDistantHaut) {
      AjouterBorne(ligne, ":");
      AjouterBorne(ligne, TextePorts(r.portDistantBas, r.portDistantHaut).c_str());
    }
  }
  return ligne;
}

std::string LigneTitres(LargeurFn largeur) {
  std::string ligne = "N°";
  // These stops must stay equal to those in LigneRegle, or the heads drift from their columns.
  CalerColonne(ligne, 22, largeur);
  ligne += "Action";
  CalerColonne(ligne, 92, largeur);
  ligne += "Sens";
  CalerColonne(ligne, 150, largeur);
  ligne += "Proto";
  CalerColonne(ligne, 196, largeur);
  ligne += "Port";
  CalerColonne(ligne, 252, largeur);
  ligne += "Programme";
  return ligne;
}

namespace {

// A space or a control character would let one field add another's keywords.
bool Sur(const std::string &champ) {
  // Unsigned, so that the bytes of accented UTF-8 letters compare above a space instead of as
  // negative values.
  for (unsigned char c : champ)
    if (c <= ' ' || c == 0x7F) return false;
  return true;
}

}  // namespace

int ConstruireCommandeRegle(const char *verbe, const FormulaireRegle &f, std::string *commande, std::string *refus) {
  const struct {
    const std::string *champ;
    const char *libelle;
  } champs[] = {{&f.portLocal, "Port local"},
                {&f.adresse, "Adresse distante"},
                {&f.portDistant, "Port distant"},
                {&f.programme, "Programme (exemple : web.exe)"}};
  for (const auto &c : champs) {
    if (!Sur(*c.champ)) {
      *refus = Format(Traduire("Le champ « %s » ne peut pas contenir d'espace."), Traduire(c.libelle));
      return 0;
    }
  }
  // Row -1, or one outside the table, falls back to all protocols.
  const char *mot = f.protocole >= 0 && f.protocole < 4 ? ProtocolesMots[f.protocole] : "tous";
  std::string c = Format("%s %s %s %s", verbe, f.action == 1 ? "bloquer" : "autoriser",
                         f.sens == 1 ? "sortant" : "entrant", mot);
  // An empty field and the explicit word for "all" both mean no restriction, so neither adds a
  // clause. Blocking outgoing TCP to remote port 443 gives the verb, then "bloquer sortant tcp
  // portdistant 443".
  if (!f.portLocal.empty() && f.portLocal != "tous") c += " port " + f.portLocal;
  if (!f.adresse.empty() && f.adresse != "toutes") c += " adresse " + f.adresse;
  if (!f.portDistant.empty() && f.portDistant != "tous") c += " portdistant " + f.portDistant;
  if (!f.programme.empty() && f.programme != "tous") c += " programme " + f.programme;
  if (!f.active) c += " inactif";
  // The note is not checked by Sur and may hold spaces, so it stays last: a keyword placed after
  // it could not be told from its text.
  if (!f.note.empty()) c += " note " + f.note;
  *commande = c;
  return 1;
}

std::string LigneEtat(const EtatFiltrage &e) {
  // The translated text is itself the format string, so each translation must keep the same
  // specifiers in the same order.
  return Format(Traduire("Pare-feu actif  -  entrant : %s ; sortant : %s ; %u règle(s), %u échange(s) suivi(s)"),
                Traduire(e.entrantAutorise ? "autorisé" : "bloqué sauf règle"),
                Traduire(e.sortantAutorise ? "autorisé" : "bloqué sauf règle"), e.regles, e.echangesSuivis);
}

std::string LigneEntrants(const EtatFiltrage &e) {
  return Format(Traduire("Entrants : %u examinés, %u dans un échange suivi, %u nouveaux autorisés, %u bloqués "
                         "(politique ou règle), %u hors connexion"),
                e.entrantsExamines, e.entrantsSuivis, e.entrantsNouveaux, e.entrantsBloques, e.horsConnexion);
}

std::string LigneRefus(const EtatFiltrage &e) {
  // Counters that come in pairs are shown as one sum, in 32-bit unsigned arithmetic.
  return Format(Traduire("Refusés : %u mal formés, %u sources impossibles, %u SYN limités, %u pings, %u ARP  -  "
                         "Sortants : %u, dont %u bloqués"),
                e.malFormes + e.malFormes2, e.sourcesImpossibles, e.synLimites + e.synLimites2, e.pings + e.pings2,
                e.arp, e.sortants, e.sortantsBloques);
}

// For 100 lines it returns 61, and 61 to 100 is 40 lines. Up to 40 lines, and for an empty log, it
// returns 1.
uint32_t PremiereLigneJournal(uint32_t lignes) { return lignes > 40 ? lignes - 39 : 1; }
