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
  uint32_t taille;                /* in 736; out 0 when updates are not available */
  uint32_t phase;                 /* 0 idle, 1 searching, 2 downloading or copying, 3 verifying and storing */
  uint32_t sorteDemarrage;        /* mod 3: 0 boot medium's version, 1 update in service, 2 without the updates */
  uint32_t disqueMaj;             /* a disk exists where an update can be kept */
  uint32_t cleVerification;       /* the system holds its update verification key */
  uint32_t automatique;           /* 0 off, 1 search after each start, 2 search and download alone */
  uint32_t revisionEnService;
  uint32_t reserve;
  uint32_t revisionDisponible;    /* 0 none */
  uint32_t revisionPrete;         /* ready for the next start, 0 none */
  uint32_t revisionPrecedente;    /* 0: the boot medium's */
  uint32_t retourPossible;
  uint32_t revisionAbandonnee;    /* the revision that did not start and was abandoned */
  uint32_t octetsFaits;
  uint32_t octetsTotal;           /* 0 not yet known */
  uint32_t fichierCourant;        /* from 0 */
  uint32_t fichiers;
  char versionEnService[32];
  char versionDisponible[32];
  char dateDisponible[16];
  char ceQuiChange[204];
  char adresseSource[128];
  char messageMoteur[240];
  uint32_t changementAuDemarrage; /* a change waits for the next start (a return when revisionPrete is 0) */
  uint32_t retourVersPrecedente;  /* for a return: 1 to the previous version, 0 to the boot medium's */
  uint32_t sourceDisque;          /* the update comes from a disk */
  uint32_t machineComptee;
};

static_assert(sizeof(InfoMaj) == 736, "InfoMaj is 736 bytes");
static_assert(offsetof(InfoMaj, phase) == 4, "InfoMaj layout");
static_assert(offsetof(InfoMaj, revisionEnService) == 24, "InfoMaj layout");
static_assert(offsetof(InfoMaj, revisionDisponible) == 32, "InfoMaj layout");
static_assert(offsetof(InfoMaj, revisionAbandonnee) == 48, "InfoMaj layout");
static_assert(offsetof(InfoMaj, octetsFaits) == 52, "InfoMaj layout");
static_assert(offsetof(InfoMaj, fichiers) == 64, "InfoMaj layout");
static_assert(offsetof(InfoMaj, versionEnService) == 68, "InfoMaj layout");
static_assert(offsetof(InfoMaj, versionDisponible) == 100, "InfoMaj layout");
static_assert(offsetof(InfoMaj, dateDisponible) == 132, "InfoMaj layout");
static_assert(offsetof(InfoMaj, ceQuiChange) == 148, "InfoMaj layout");
static_assert(offsetof(InfoMaj, adresseSource) == 352, "InfoMaj layout");
static_assert(offsetof(InfoMaj, messageMoteur) == 480, "InfoMaj layout");
static_assert(offsetof(InfoMaj, changementAuDemarrage) == 720, "InfoMaj layout");
static_assert(offsetof(InfoMaj, retourVersPrecedente) == 724, "InfoMaj layout");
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
/* Settings, consent and missing functions. */
typedef int(QLR_CC *QlrLuminositeFn)(int);                            /* -1: percentage (negative: not adjustable); 5..100 sets */
typedef int(QLR_CC *QlrSansArgumentFn)(void);                         /* QlrComptes, QlrActualiser, QlrManquesEfface, MajAvance... */
typedef int(QLR_CC *QlrIndexTexteFn)(int, char *, int);               /* (n, out, size): QlrManque, MajDisque, MajHistorique... */
typedef int(QLR_CC *QlrCommandeFn)(const char *, char *, int);        /* (command, answer, size): QlrReleve, QlrPilote... */
typedef int(QLR_CC *QlrTexteFn)(char *, int);                         /* (out, size): QlrWifiEtat, QlrBtEtat, QlrBtQuestion */
typedef int(QLR_CC *QlrEntierFn)(int);                                /* QlrVolume, QlrBtReponse, QlrEcransMode */
/* Firewall: records filled byte by byte (EtatFiltrage 140 bytes, RegleFiltrage 80). */
typedef int(QLR_CC *PareFeuInfoFn)(void *);
typedef int(QLR_CC *PareFeuRegleFn)(int, void *);
/* Wi-Fi. */
typedef int(QLR_CC *QlrWifiReseauFn)(int, char *, int, int *, int *);  /* (index, name, 33, &dBm, &channel): kind, < 0 none */
typedef int(QLR_CC *QlrWifiConnecteFn)(const char *, const char *, char *, int); /* (network, password, status, 220) */
typedef int(QLR_CC *QlrWifiRadioEssaiFn)(const char *);                /* ("COM2") */
/* Bluetooth. */
typedef int(QLR_CC *QlrBtAppareilFn)(int, char *, int, char *, int, char *, int); /* (i, name, 64, address, 18, kind, 40) */
typedef int(QLR_CC *QlrBtAdresseFn)(const char *, char *, int);        /* QlrBtConnecte, QlrBtInternet (address, status, 220) */
typedef int(QLR_CC *QlrBtCoupeFn)(const char *, int, char *, int);     /* (address, forget, status, 220) */
/* Sound and displays. */
typedef int(QLR_CC *QlrSonEcouteFn)(char *, char *, int);              /* (input id, output id, 32) */
typedef int(QLR_CC *QlrEcranFn)(int, int *, char *, int);              /* (i, rect or size, name, 40 or 20) */
/* Support programs. */
typedef int(QLR_CC *QlrCaptureEcranFn)(uint32_t *, int, int *, int *); /* (pixels, count, &width, &height): 1 */

/* The program installer and the system installer. */
typedef int(QLR_CC *QlrVerifierFn)(const char *, char *, int, char *, int); /* (program, missing, 6000, files, 512) */
typedef int(QLR_CC *QlrNomFn)(const char *);                           /* QlrOrigine, QlrDesinstaller */
typedef int(QLR_CC *QlrDezipperFn)(const char *, const char *, char *, int); /* (archive, folder, message, 300) */
typedef int(QLR_CC *QlrInstallationFn)(int, int, char *, int);         /* (operation, disk id, text, 2048) */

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
int QLR_CC PareFeuInfo(void *etat);
int QLR_CC PareFeuRegle(int n, void *regle);
int QLR_CC PareFeuCommande(const char *commande, char *reponse, int taille);
int QLR_CC PareFeuJournal(int n, char *ligne, int taille);
}
#endif

/* The stand-in built here is steered by tests through the environment:
     QUILOR_STANDIN         fixture file (else PROGRAM.quilor.txt beside the program, if any);
     QUILOR_STANDIN_LOG     file to which each call received is appended, one line per call;
     QUILOR_STANDIN_ABSENT  when set and not "0", the library refuses to load.
   The fixture is read at each call. Lines, fields separated by TAB, '#' starts a comment line:
     langue N                     QlrLangue's answer (default 0)
     traduction FRANCAIS TEXTE    a translation QlrTraduit hands out
     info N TEXTE                 QlrInfo's answer to question N (others: not answered)
     lancer N                     QlrLancer's answer (default 0)
     commande LIGNE N REPONSE     MajCommande's answer to that command line (others: 0)
     maj OFFSET VALEUR            an InfoMaj field by its offset (number, or text for a text field);
                                  without any, MajInfo gives no information
     largeur N                    InterfaceLargeurTexte's pixels per character (default 8)
   and, for every function, an answer keyed by its inputs:
     FONCTION ENTREE... => RESULTAT[ OPTION...] REPONSE...
   ENTREE: the call's inputs in order (numbers in decimal, texts as received; buffer sizes are
   not inputs); "*" matches any input, and inputs left out match anything. The first matching
   line chooses the answer; several lines with the same inputs answer the calls in turn (the
   last one repeating), counted per process from the moment the fixture changes. REPONSE is the
   rest of the line, TABs included; "\n", "\t" and "\\" stand for a line feed, a TAB and a
   backslash. A function with several outputs takes them in order from the TAB-separated pieces
   (a text that comes last takes the rest); a record (InfoMaj, EtatFiltrage, RegleFiltrage) takes pieces
   OFFSET=VALEUR at its fields' offsets. OPTION:
     attendre=MS | attendre=NOM   wait MS milliseconds, or until the named event is set (at
                                  most 20 s), before answering; the return is logged
                                  as its own line "FONCTION ENTREES... => RESULTAT"
     sansnul                      fill an answer buffer or text field without a terminating NUL
     demarrer                     QlrLancer starts the named program from the caller's folder
     fichier=CHEMIN               QlrRapport hands out that file's bytes (the answer is their
                                  count), QlrCaptureEcran fills its pixels from it (raw words)
   Without a matching line a function answers 0 (QlrWifiReseau and QlrBtAppareil -1,
   QlrLuminosite -1, QlrEcransMode 1, QlrVolume 100) with empty buffers.
   QlrCoeurs takes the tick counter first, then one idle counter per core.
   Each call is logged as one line: the function's name, then its inputs and the size of each
   answer buffer, in the order of its arguments, TAB-separated. */

#endif
