// What file transfer asks of the system: the files themselves, the clock, the send and the
// sender's wake-up event. The platform's versions are the defaults; tests put an in-memory
// layer and a clock of their own in their place.
#pragma once

#include <cstddef>
#include <cstdint>

enum { FichierExiste = 2, FichierEstDossier = 3 };

struct CoucheFichiers {
    // Creates the file for writing, unshared, only if it is new: 1 with the handle, FichierExiste,
    // or 0 for any other failure.
    int (*CreerNouveau)(const char16_t* chemin, intptr_t* fichier);
    // Bytes written.
    size_t (*Ecrire)(intptr_t fichier, const uint8_t* donnees, size_t n);
    void (*Fermer)(intptr_t fichier);
    void (*Supprimer)(const char16_t* chemin);
    int (*Existe)(const char16_t* chemin);
    // Never replaces: 1, FichierExiste when the destination is there, 0 for another failure.
    int (*Renommer)(const char16_t* de, const char16_t* vers);
    // For reading, shared: 1 with the handle and size, FichierEstDossier, or 0.
    int (*OuvrirLecture)(const char16_t* chemin, intptr_t* fichier, uint64_t* taille);
    // Bytes read, 0 at the end, negative on an error.
    long long (*Lire)(intptr_t fichier, uint8_t* tampon, size_t n);

    uint32_t (*Tick)(void);
    void (*Patienter)(uint32_t millisecondes);
    int (*Envoyer)(const uint8_t* message, size_t n);
    // The yield rule of bulk senders.
    void (*Ceder)(void);
    // The sender's auto-reset event: waits until it is set or the time has passed.
    void (*AttendreReveil)(uint32_t millisecondes);
    void (*Reveiller)(void);
};

extern CoucheFichiers Fichiers;
// Puts the platform's versions back.
void CoucheFichiersSysteme(void);
