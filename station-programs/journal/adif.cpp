// journal.adi: the ADIF 3.1.4 writer and the reader shared by the start-up and the import.
#include "journal.h"

#include <stddef.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "commun.h"

namespace {

const int TagMax = 64;       // bytes from "<" to its ">"
const int NomTagMax = 39;

struct ChampAdif {
  const char *nom;
  size_t decalage;
  int garde;                 // bytes kept at most
  char casse;                // 'U' upper, 'L' lower, 0 as is
  bool locator;
};

#define CHAMP(membre) offsetof(ContactJournal, membre)
const ChampAdif ChampsAdif[] = {
  {"CALL", CHAMP(indicatif), 13, 'U', false},  // the reader takes it apart (EnregistrementLu)
  {"QSO_DATE", CHAMP(date), 8, 0, false},
  {"TIME_ON", CHAMP(heure), 6, 0, false},
  {"BAND", CHAMP(bande), 7, 'L', false},
  {"FREQ", CHAMP(frequence), 13, 0, false},
  {"MODE", CHAMP(mode), 9, 'U', false},
  {"RST_SENT", CHAMP(rstEnvoye), 7, 0, false},
  {"RST_RCVD", CHAMP(rstRecu), 7, 0, false},
  {"NAME", CHAMP(nom), 31, 0, false},
  {"QTH", CHAMP(qth), 31, 0, false},
  {"GRIDSQUARE", CHAMP(locator), 6, 0, true},
  {"COMMENT", CHAMP(commentaire), 63, 0, false},
  {"STATION_CALLSIGN", CHAMP(indicatifStation), 13, 'U', false},
  {"MY_GRIDSQUARE", CHAMP(locatorStation), 6, 0, true},
};
#undef CHAMP

char *Champ(ContactJournal *c, size_t decalage) { return (char *)c + decalage; }
const char *Champ(const ContactJournal *c, size_t decalage) { return (const char *)c + decalage; }

void Casse(char *t, char casse) {
  if (casse == 'U') MajusculesAscii(t);
  for (; casse == 'L' && *t; t++)
    if (*t >= 'A' && *t <= 'Z') *t = (char)(*t - 'A' + 'a');
}

int EgalSansCasse(const char *a, const char *b) {
  while (*a && *b && MajusculeAscii(*a) == MajusculeAscii(*b)) a++, b++;
  return *a == 0 && *b == 0;
}

int Ecrire(const SortieTexte *sortie, const char *texte) {
  return sortie->ecrire(sortie->contexte, texte, (int)strlen(texte));
}

int EcrireChamp(const SortieTexte *sortie, const char *nom, const char *valeur) {
  if (valeur[0] == 0) return 1;
  char ligne[160];
  snprintf(ligne, sizeof ligne, Traduire("<%s:%d>%s "), nom, (int)strlen(valeur), valeur);
  return Ecrire(sortie, ligne);
}

int ChiffresExacts(const char *t, size_t n) {
  if (strlen(t) != n) return 0;
  for (size_t i = 0; i < n; i++)
    if (t[i] < '0' || t[i] > '9') return 0;
  return 1;
}

// Other programs refuse a file holding a day the calendar does not have (30 February), or one
// before ADIF's first date.
int DateValide(const char *d) {
  if (!ChiffresExacts(d, 8)) return 0;
  int annee = (d[0] - '0') * 1000 + (d[1] - '0') * 100 + (d[2] - '0') * 10 + (d[3] - '0');
  int mois = (d[4] - '0') * 10 + (d[5] - '0');
  int jour = (d[6] - '0') * 10 + (d[7] - '0');
  if (mois < 1 || mois > 12 || jour < 1) return 0;
  static const int Jours[12] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  int bissextile = (annee % 4 == 0 && annee % 100 != 0) || annee % 400 == 0;
  return jour <= Jours[mois - 1] && (mois != 2 || jour <= 28 || bissextile) && strcmp(d, "19300101") >= 0;
}

int HeureValide(const char *h) {
  if (!ChiffresExacts(h, 6)) return 0;
  int heure = (h[0] - '0') * 10 + (h[1] - '0');
  return heure <= 23 && h[2] <= '5' && h[4] <= '5';  // minutes and seconds up to 59
}

int Blanc(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// Whether a reading stopped with something left worth keeping.
int ResteNonBlanc(const char *p, const char *fin) {
  for (; p < fin; p++)
    if (!Blanc(*p)) return 1;
  return 0;
}

// Band names of the ADIF standard beyond the log's own: kept as imported, never invented.
const char *const BandesAdif[] = {"2190m", "630m", "560m", "8m", "5m", "1.25m", "33cm", "13cm", "9cm", "6cm",
                                  "3cm", "1.25cm", "6mm", "4mm", "2.5mm", "2mm", "1mm", "submm"};

int BandeConnue(const char *bande) {
  if (IndiceBande(bande) >= 0) return 1;
  for (const char *b : BandesAdif)
    if (strcmp(b, bande) == 0) return 1;
  return 0;
}

// Decimal after the ":" of a tag: blanks, a sign, digits; saturates far above any file size.
long long LongueurTag(const char *p, const char *fin) {
  while (p < fin && (*p == ' ' || *p == '\t')) p++;
  int negatif = 0;
  if (p < fin && (*p == '+' || *p == '-')) negatif = *p++ == '-';
  long long n = 0;
  while (p < fin && *p >= '0' && *p <= '9') {
    if (n < (1LL << 40)) n = n * 10 + (*p - '0');
    p++;
  }
  return negatif ? -n : n;
}

const char *ChercherSansCasse(const char *texte, const char *fin, const char *motif) {
  size_t n = strlen(motif);
  for (const char *p = texte; p + n <= fin; p++) {
    size_t i = 0;
    while (i < n && MajusculeAscii(p[i]) == motif[i]) i++;
    if (i == n) return p;
  }
  return nullptr;
}

// The frequency as it will be stored, and its band: both from the stored text, so that reading the
// written file again derives the same band. Empties a frequency that does not read or is out of range.
int NormaliserFrequence(ContactJournal *c) {
  double mhz = 0;
  char texte[FormatMhzTaille];
  if (c->frequence[0] == 0 || !LireDecimal(c->frequence, &mhz) || !(mhz > 0 && mhz < 250000) ||
      FormatMhz(texte, mhz) <= 0 || strlen(texte) >= sizeof c->frequence || !LireDecimal(texte, &mhz)) {
    c->frequence[0] = 0;
    return -1;
  }
  memcpy(c->frequence, texte, strlen(texte) + 1);
  return BandeDeKhz(mhz * 1000.0);
}

struct Lecture {
  int doublons;
  int ajoutes, ignores, pleins;
  int finis;                 // records ended so far, kept or not
};

// The record being read. The call is kept whole, as the form reads a typed one, so that a call
// the form would refuse is refused here too.
struct EnregistrementLu {
  ContactJournal c;
  char sousMode[12];
  char indicatif[200];
};

// Ends a record: derives the band, normalises mode, time and frequency, then keeps or refuses it.
void FinirEnregistrement(Journal *journal, EnregistrementLu *e, Lecture *l) {
  ContactJournal *c = &e->c;
  const char *sousMode = e->sousMode;
  l->finis++;
  int bandeFrequence = NormaliserFrequence(c);
  if (!BandeConnue(c->bande)) {
    c->bande[0] = 0;
    if (bandeFrequence >= 0) snprintf(c->bande, sizeof c->bande, "%s", BandesJournal[bandeFrequence].nom);
  }
  if (EgalSansCasse(sousMode, "FT4")) snprintf(c->mode, sizeof c->mode, "FT4");
  if (strcmp(c->mode, "USB") == 0 || strcmp(c->mode, "LSB") == 0) snprintf(c->mode, sizeof c->mode, "SSB");
  if (strlen(c->heure) == 4) strcat(c->heure, "00");
  if (FauteIndicatif(e->indicatif) != 0 || !DateValide(c->date) || !HeureValide(c->heure)) {
    l->ignores++;
    return;
  }
  if (journal->nombre >= JournalCapacite) {
    l->ignores++;
    l->pleins++;
    return;
  }
  // Checked against the log as it grows: a record repeated in one file is added once.
  snprintf(c->indicatif, sizeof c->indicatif, "%s", e->indicatif);
  if (l->doublons && DoublonImport(journal, journal->nombre, c)) {
    l->ignores++;
    return;
  }
  AjouterContact(journal, c);
  l->ajoutes++;
}

struct Adif {
  const Journal *journal;
  const HeureUtc *maintenant;
};

int ProduireAdif(void *contexte, const SortieTexte *sortie) {
  const Adif *a = (const Adif *)contexte;
  return EcrireAdifSur(a->journal, a->maintenant, sortie);
}

}  // namespace

int EcrireAdifSur(const Journal *journal, const HeureUtc *m, const SortieTexte *sortie) {
  char entete[256];
  snprintf(entete, sizeof entete,
           Traduire("Vezezar uz idavor QUILOR OS\n<ADIF_VER:5>3.1.4 <CREATED_TIMESTAMP:15>%04d%02d%02d "
                    "%02d%02d%02d <PROGRAMID:7>journal <PROGRAMVERSION:3>1.0 <EOH>\n"),
           m->annee, m->mois, m->jour, m->heure, m->minute, m->seconde);
  if (!Ecrire(sortie, entete)) return 0;
  for (int i = 0; i < journal->nombre; i++) {
    const ContactJournal *c = &journal->contacts[i];
    for (const ChampAdif &champ : ChampsAdif) {
      const char *valeur = Champ(c, champ.decalage);
      int ok;
      if (strcmp(champ.nom, "MODE") == 0 && strcmp(valeur, "FT4") == 0)
        ok = EcrireChamp(sortie, "MODE", "MFSK") && EcrireChamp(sortie, "SUBMODE", "FT4");
      else
        ok = EcrireChamp(sortie, champ.nom, valeur);
      if (!ok) return 0;
    }
    if (!Ecrire(sortie, "<EOR>\n")) return 0;
  }
  return 1;
}

int EcrireAdif(const Journal *journal, const HeureUtc *maintenant, const char *fichier) {
  Adif a = {journal, maintenant};
  return EcrireFichierSur(fichier, ProduireAdif, &a);
}

int LireAdifTexte(Journal *journal, const char *texte, long longueur, int doublons, int *ignores, int *pleins,
                  int *endommage) {
  *ignores = 0;
  if (pleins) *pleins = 0;
  if (endommage) *endommage = -1;
  // Other loggers often begin their files with a UTF-8 byte-order mark.
  if (longueur >= 3 && memcmp(texte, "\xEF\xBB\xBF", 3) == 0) {
    texte += 3;
    longueur -= 3;
  }
  if (longueur <= 0) return 0;
  const char *fin = texte + longueur;
  const char *p = texte;
  if (*p != '<') {
    const char *eoh = ChercherSansCasse(texte, fin, "<EOH>");
    if (!eoh) return 0;
    p = eoh + 5;
  }
  Lecture l = {doublons, 0, 0, 0, 0};
  EnregistrementLu e;
  memset(&e, 0, sizeof e);
  while (p < fin) {
    const char *lt = (const char *)memchr(p, '<', (size_t)(fin - p));
    if (!lt) break;
    const char *limite = lt + 1 + TagMax < fin ? lt + 1 + TagMax : fin;
    const char *gt = (const char *)memchr(lt + 1, '>', (size_t)(limite - (lt + 1)));
    if (!gt) {
      p = lt + 1;
      continue;
    }
    const char *finNom = lt + 1;
    while (finNom < gt && *finNom != ':') finNom++;
    char nom[NomTagMax + 1];
    int n = (int)(finNom - (lt + 1));
    if (n > NomTagMax) n = NomTagMax;
    memcpy(nom, lt + 1, (size_t)n);
    nom[n] = 0;
    long long taille = finNom < gt ? LongueurTag(finNom + 1, gt) : 0;
    const char *valeur = gt + 1;
    if (taille < 0 || taille > fin - valeur) {
      if (endommage && ResteNonBlanc(valeur, fin)) *endommage = l.finis;
      break;
    }
    p = valeur + taille;
    if (EgalSansCasse(nom, "EOR")) {
      FinirEnregistrement(journal, &e, &l);
      memset(&e, 0, sizeof e);
      continue;
    }
    if (EgalSansCasse(nom, "SUBMODE")) {
      CopierNettoye(e.sousMode, sizeof e.sousMode, valeur, (int)taille);
      continue;
    }
    if (EgalSansCasse(nom, "CALL")) {
      CopierNettoye(e.indicatif, sizeof e.indicatif, valeur, (int)taille);
      MajusculesAscii(e.indicatif);
      continue;
    }
    for (const ChampAdif &champ : ChampsAdif) {
      if (!EgalSansCasse(nom, champ.nom)) continue;
      char *cible = Champ(&e.c, champ.decalage);
      CopierNettoye(cible, champ.garde + 1, valeur, (int)taille);
      Casse(cible, champ.casse);
      if (champ.locator && !LocatorValide(cible)) cible[0] = 0;
      break;
    }
  }
  if (l.ajoutes > 0) TrierJournal(journal);
  *ignores = l.ignores;
  if (pleins) *pleins = l.pleins;
  return l.ajoutes;
}

int LireAdif(Journal *journal, const char *fichier, int doublons, int *ignores, int *pleins, int *endommage) {
  *ignores = 0;
  if (pleins) *pleins = 0;
  if (endommage) *endommage = -1;
  FILE *f = fopen(fichier, "rb");
  if (!f) return -1;
  long taille = -1;
  if (fseek(f, 0, SEEK_END) == 0) taille = ftell(f);
  if (taille < 0 || taille > AdifTailleMax || fseek(f, 0, SEEK_SET) != 0) {
    fclose(f);
    return -1;
  }
  char *texte = (char *)malloc((size_t)taille + 1);
  if (!texte) {
    fclose(f);
    return -1;
  }
  size_t lu = fread(texte, 1, (size_t)taille, f);
  fclose(f);
  texte[lu] = 0;
  int ajoutes = LireAdifTexte(journal, texte, (long)lu, doublons, ignores, pleins, endommage);
  free(texte);
  return ajoutes;
}
