// Lent COM ports, presented to the remote computer as USB CDC-ACM serial adapters over the
// tunnel: the port table, the descriptors, the URB stream and the port thread's passes. The
// real port is reached through `AccesPort`, so a fake port drives every path natively.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

#include "tunnel.h"

enum {
    PortsComMax = 16,
    FileUrbMax = 8,
    TailleSortiePort = 65536,
    TailleEntreePort = 16384,
    TailleBrouillonPort = 512,
    TailleDescripteurPort = 18,
    TailleConfigurationPort = 67,
    PassesRateesMax = 201,
    DelaiLectureMs = 500,
    DelaiVeilleMs = 20000,
};

// EscapeCommFunction's codes and GetCommModemStatus's bits.
enum { FonctionSetRts = 3, FonctionClrRts = 4, FonctionSetDtr = 5, FonctionClrDtr = 6 };
enum { ModemCts = 0x10, ModemDsr = 0x20, ModemRing = 0x40, ModemRlsd = 0x80 };

// The DCB fields that the line coding sets; drapeaux is the DCB's bit-field word.
struct ReglageDcb {
    uint32_t debit;
    uint8_t bits, parite, arrets;
    char xon, xoff;
    uint32_t drapeaux;
};

struct CodageLigne {
    uint32_t debit;
    uint8_t format, parite, bits;  // bCharFormat, bParityType, bDataBits
};

struct AccesPort {
    // Handle of "\\.\NAME", or null.
    void* (*Ouvrir)(const char* nom);
    void (*Fermer)(void* poignee);
    int (*Ecrire)(void* poignee, const uint8_t* octets, uint32_t n, uint32_t* ecrits);
    int (*Lire)(void* poignee, uint8_t* octets, uint32_t n, uint32_t* lus);
    int (*EtatModem)(void* poignee, uint32_t* etat);
    int (*Fonction)(void* poignee, int fonction);
    int (*Coupure)(void* poignee, int active);
    int (*LireReglage)(void* poignee, ReglageDcb* reglage);
    int (*EcrireReglage)(void* poignee, const ReglageDcb* reglage);
    // Read and write time-outs, then both directions purged.
    int (*Preparer)(void* poignee);
    // The system still knows the device name (QueryDosDeviceA).
    int (*Connu)(const char* nom);
    uint32_t (*Horloge)(void);
};
extern AccesPort AccesPortCom;

struct UrbEnAttente {
    uint32_t seqnum, longueur;
};

struct PortCom {
    char nom[16];
    int numero;
    int prete;
    int emplacement;
    int branche;
    std::atomic<int> ouvert;
    void* poignee;
    uint32_t generation;  // the slot's, when attached
    UrbEnAttente fileVrac[FileUrbMax], fileInter[FileUrbMax];
    int nVrac, nInter;
    uint8_t* sortie;
    uint32_t debutSortie, nSortie;
    uint8_t* entree;
    uint32_t debutEntree, nEntree;
    CodageLigne ligne;
    uint8_t lignes;  // bit 0 DTR, bit 1 RTS
    uint8_t etatModem, etatNotifie;
    int notifie;
    uint32_t derniereLecture;
    int lecture;
    std::atomic<int> arret;
    uint8_t brouillon[TailleBrouillonPort];
};
extern PortCom PortsCom[PortsComMax];
extern int NombrePortsCom;
extern AssemblageUrb AssemblagesPorts[EmplacementsMax];
extern const GenreEmule GenrePortCom;

extern const uint8_t DescripteurPort[TailleDescripteurPort];
extern const uint8_t ConfigurationPort[TailleConfigurationPort];
// String descriptor 0..3 of a port; its length, 0 for an unknown index.
size_t ChaineDescripteurPort(const PortCom& port, int index, uint8_t sortie[128]);

// "COM" in any case and digits worth 1..99: that port's entry, added when new; else null.
PortCom* InscrirePortCom(const char* nom);
// The device lock is held for both.
void OublierPortsCom(void);
int AppliquerLigne(PortCom* port);
// The line coding and control lines put on the settings read from the port.
ReglageDcb ReglageDepuisLigne(const ReglageDcb& actuel, const CodageLigne& ligne, uint8_t lignes);

int BrancherPortCom(int emplacement, uint32_t numero);
void DetacherPortCom(int emplacement);
void FichePortCom(FicheUsb* fiche, const PortCom& port);
int ListerPortsPretes(uint8_t* sortie, size_t place, size_t* ecrits);
int RequeteCdcAcm(int emplacement, const uint8_t* octets, size_t n);
void ServirPortCom(PortCom* port);

// The port thread, and its parts for tests: the start (1 when the import was answered), one
// pass (0 ends the loop) and the end.
void ThreadPortCom(void* port);
int OuvrirPortCom(PortCom* port, int emplacement);
int PasserPortCom(PortCom* port, int* erreurs, int* travail);
void FinirPortCom(PortCom* port, int emplacement);

// "COM3;COM7" from every lent port, kept under 200 bytes; and its reading at start-up.
void ComposerPartagerCom(char* sortie, size_t taille);
void LirePartagerCom(const char* valeur);
