/* The serial link to the Yaesu FT-891 (CAT): ASCII commands ending with ';', answers too.
   A process keeps at most one port, used from its one thread. The exchange runs over a small
   set of callbacks so that it can be driven without a serial port. */
#ifndef QUILOR_CAT_H
#define QUILOR_CAT_H

enum {
  CatLongueurPort = 16,       /* bytes of the port name read from quilor.ini */
  CatVitesseDefaut = 4800,
  CatNombreModes = 13
};

/* The 13 mode letters of the FT-891, in their order. */
extern const char ModeCat[CatNombreModes + 1];
/* Name of a mode letter ("USB", "DATA-FM"...), or null when the letter is none of them. */
const char *NomModeCat(char lettre);

/* What an exchange needs of a port. */
struct LiaisonCat {
  void *contexte;
  /* Discards whatever the port has received so far. */
  void (*vider)(void *contexte);
  /* Writes the bytes in one write: 1 done, 0 failed. */
  int (*ecrire)(void *contexte, const char *octets, int longueur);
  /* Reads one byte: 1 read, 0 none before the time-out, -1 the read failed. */
  int (*lireOctet)(void *contexte, char *octet);
  /* Raises (1) or drops (0) DTR: 1 done, 0 failed; may be null. */
  int (*ligneDtr)(void *contexte, int levee);
};

/* One command and, when reponse is not null, its answer read up to the first ';'.
   1 when the command went out and (with an answer) the answer is complete. */
int CatCommandeSur(const LiaisonCat *liaison, const char *commande, char *reponse, int capacite);

/* The port of the process: null closes the link. The record must outlive its use. */
void DefinirLiaisonCat(const LiaisonCat *liaison);
const LiaisonCat *LiaisonCatActive(void);
/* CatCommandeSur on the port of the process; 0 without a port. */
int CatCommande(const char *commande, char *reponse, int capacite);
/* DTR of the port of the process (the Morse keying line): 1 done, 0 no port or failure. */
int LigneDtrCat(int levee);

/* Reading the answers: the frequency in hertz of an "FA" answer longer than 11 characters,
   the letter (fourth character) of an "MD0" answer. 0 when the answer does not hold one. */
int FrequenceReponseCat(const char *reponse, long *hertz);
int ModeReponseCat(const char *reponse, char *lettre);
/* The setting commands "FA%09ld;" and "MD0%c;" (buffer of at least 16 bytes). */
void CommandeFrequenceCat(long hertz, char *commande, int capacite);
void CommandeModeCat(char lettre, char *commande, int capacite);

#if defined(_WIN32)
/* [Radio] PortCAT (default "COM1", CatLongueurPort bytes) and VitesseCAT (default 4800). */
void LireReglagesCat(char *port, int *vitesse);
/* Opens the port as the link of the process: 8 data bits, no parity, two stop bits, total read
   time-out delaiLectureMs; effacerLignes clears DTR then RTS. 0 when the port cannot be opened. */
int OuvrirPortCat(const char *port, int vitesse, int delaiLectureMs, int effacerLignes);
/* Closes the port of the process, if any. */
void FermerPortCat(void);
#endif

#endif
