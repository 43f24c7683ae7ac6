// A file sent by the remote computer: its offer, the user's answer, the data written to a
// ".partiel" file, the digest check and the rename that never replaces. Everything here runs
// under the file-transfer lock; nothing is created before the user says yes.
#pragma once

#include <cstddef>
#include <cstdint>

#include "sha2.h"

enum { EtatRepos = 0, EtatOffert = 1, EtatReception = 2, EtatEchec = 3 };
enum { DossierAucun = 0, DossierUtilisateur = 1, DossierTelechargements = 2 };

struct ReceptionFichier {
    int etat;
    uint32_t numero;      // of the last offer, never 0
    uint32_t tickOffre;
    uint64_t taille, recus;
    Sha256Context empreinte;
    char16_t nom[202];    // the offered name, cleaned
    char16_t dossier[260];
    int genreDossier;
    char16_t nomCourt[202];
    uint32_t numeroLibre;
    char16_t cheminFinal[260];
    char16_t cheminPartiel[260];
    intptr_t fichier;
    int ouvert;
};
extern ReceptionFichier ReceptionCourante;  // guarded by VerrouFichiers

// A TransfertFichier record from the remote computer (type byte included), with OptionFichiers
// agreed: ReceptionContinue, or the reason that ends the link.
int TraiterFichier(const uint8_t* message, size_t n);

// The offer the window is asked about: 1 with its name and size while it waits, 0 when stale.
int LireOffre(uint32_t numero, char16_t nom[202], uint64_t* taille);
// No folder to store into: the offer, if it still waits, is refused.
void RefuserOffreSansDossier(uint32_t numero);

enum {
    OffreOubliee = 0,    // the link is down, or the offer went meanwhile
    OffreRefusee = 1,    // the user said no
    OffreTropTard = 2,   // yes, but after two minutes: refused
    OffreAcceptee = 3,   // the ".partiel" file is created
    OffreNonCreee = 4,   // yes, but no file could be made in the folder
};
// The user's answer to offer numero, the folder chosen and its kind; sends the reply.
int RepondreOffre(uint32_t numero, int oui, const char16_t* dossier, int genre);

// Teardown: closes and deletes a ".partiel" file still open; 1 with its name copied when a
// file was cut short. The reception is idle after.
int FermerReceptionFichier(char16_t nom[202]);
