/* quilor.dll: the platform library of QUILOR OS (this folder builds a small stand-in for tests).
   stdcall; NUL-terminated UTF-8 texts; answers go into a caller's buffer whose size is the last
   argument. Portable header (no windows.h) so that portable code can share the record and types. */
#ifndef QUILOR_QUILOR_H
#define QUILOR_QUILOR_H

#include <stddef.h>
#include <stdint.h>

#if defined(_WIN32)
#define QLR_CC __stdcall
#else
#define QLR_CC
#endif

/* Update state that MajInfo fills. The caller zeroes it and sets taille; a taille of 0 after the
   call means no information. */
struct InfoMaj {
  uint32_t taille;              /* 736 */
  uint32_t phase;               /* 0 idle, 1 searching, 2 downloading or copying, 3 verifying */
  uint32_t genre;               /* running kind mod 3: 0 boot medium, 1 update in service, 2 without updates */
  uint32_t disqueMaj;           /* update disk exists */
  uint32_t clePresente;         /* verification key present */
  uint32_t automatique;         /* 0 off, 1 search, 2 search and download */
  uint32_t revisionService;
  uint32_t reserve;
  uint32_t revisionDisponible;
  uint32_t revisionPrete;       /* ready for the next start */
  uint32_t revisionPrecedente;
  uint32_t retourPossible;      /* rollback possible */
  uint32_t abandonDemarrage;    /* abandoned at start */
  uint32_t octetsFaits;
  uint32_t octetsTotal;
  uint32_t indexFichier;        /* from 0 */
  uint32_t nombreFichiers;
  char versionService[32];
  char versionDisponible[32];
  char dateDisponible[16];
  char changements[204];
  char adresseSource[128];
  char messageMoteur[240];
  uint32_t attenteDemarrage;    /* a change waits for the next start (a rollback when revisionPrete is 0) */
  uint32_t cibleRetour;         /* 1 previous revision, 0 boot medium */
  uint32_t sourceDisque;        /* the source is a disk */
  uint32_t machineComptee;
};

static_assert(sizeof(InfoMaj) == 736, "InfoMaj is 736 bytes");
static_assert(offsetof(InfoMaj, phase) == 4, "InfoMaj layout");
static_assert(offsetof(InfoMaj, revisionService) == 24, "InfoMaj layout");
static_assert(offsetof(InfoMaj, revisionDisponible) == 32, "InfoMaj layout");
static_assert(offsetof(InfoMaj, abandonDemarrage) == 48, "InfoMaj layout");
static_assert(offsetof(InfoMaj, octetsFaits) == 52, "InfoMaj layout");
static_assert(offsetof(InfoMaj, nombreFichiers) == 64, "InfoMaj layout");
static_assert(offsetof(InfoMaj, versionService) == 68, "InfoMaj layout");
static_assert(offsetof(InfoMaj, versionDisponible) == 100, "InfoMaj layout");
static_assert(offsetof(InfoMaj, dateDisponible) == 132, "InfoMaj layout");
static_assert(offsetof(InfoMaj, changements) == 148, "InfoMaj layout");
static_assert(offsetof(InfoMaj, adresseSource) == 352, "InfoMaj layout");
static_assert(offsetof(InfoMaj, messageMoteur) == 480, "InfoMaj layout");
static_assert(offsetof(InfoMaj, attenteDemarrage) == 720, "InfoMaj layout");
static_assert(offsetof(InfoMaj, cibleRetour) == 724, "InfoMaj layout");
static_assert(offsetof(InfoMaj, sourceDisque) == 728, "InfoMaj layout");
static_assert(offsetof(InfoMaj, machineComptee) == 732, "InfoMaj layout");

/* QlrInfo's questions. */
enum {
  QlrInfoVersion = 0,
  QlrInfoProcesseur = 1,
  QlrInfoMemoire = 2,
  QlrInfoAffichage = 3,
  QlrInfoAdresse = 4,
  QlrInfoSon = 5,
  QlrInfoStation = 6,     /* call sign before the first ","; "non réglé" when unset */
  QlrInfoDisque = 7,
  QlrInfoClavier = 8,
  QlrInfoDemarrage = 9
};

/* The functions, as programs look them up by name. */
typedef int(QLR_CC *QlrLangueFn)(int, int);                           /* (0, 0): > 0 when a translation is active */
typedef int(QLR_CC *QlrTraduitFn)(const char *, char *, int);         /* (French, out, 2048): length of the translation */
typedef int(QLR_CC *QlrInfoFn)(int, char *, int);                     /* (what, out, size): nonzero when answered */
typedef int(QLR_CC *QlrLancerFn)(const char *, const char *);         /* (program, arguments): nonzero when started */
typedef int(QLR_CC *MajInfoFn)(InfoMaj *);                            /* fills the record */
typedef int(QLR_CC *MajCommandeFn)(const char *, char *, int);        /* (command, answer, 240): nonzero on success */
typedef int(QLR_CC *InterfaceLargeurTexteFn)(const char *);           /* width in pixels in the interface font */

#if defined(_WIN32) && defined(__cplusplus)
/* For the programs that link the library at load time (LIBS quilor); the others look the
   functions up by name through commun. */
extern "C" {
int QLR_CC QlrLangue(int, int);
int QLR_CC QlrTraduit(const char *francais, char *sortie, int taille);
int QLR_CC QlrInfo(int quoi, char *sortie, int taille);
int QLR_CC QlrLancer(const char *programme, const char *arguments);
int QLR_CC MajInfo(InfoMaj *info);
int QLR_CC MajCommande(const char *commande, char *reponse, int taille);
int QLR_CC InterfaceLargeurTexte(const char *texte);
}
#endif

/* The stand-in built here is steered by tests through the environment:
     QUILOR_STANDIN         fixture file (else PROGRAM.quilor.txt beside the program, if any);
     QUILOR_STANDIN_LOG     file to which each call received is appended, one line per call;
     QUILOR_STANDIN_ABSENT  when set and not "0", the library refuses to load.
   Fixture lines, fields separated by TAB, '#' starts a comment line:
     langue N                     QlrLangue's answer (default 0)
     traduction FRANCAIS TEXTE    a translation QlrTraduit hands out
     info N TEXTE                 QlrInfo's answer to question N (others: not answered)
     lancer N                     QlrLancer's answer (default 0)
     commande LIGNE N REPONSE     MajCommande's answer to that command line (others: 0)
     maj OFFSET VALEUR            an InfoMaj field by its offset (number, or text for a text field);
                                  without any, MajInfo gives no information
     largeur N                    InterfaceLargeurTexte's pixels per character (default 8) */

#endif
