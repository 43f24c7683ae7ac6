// The platform's files behind the default file layer (one version per system).
#pragma once

#include <cstddef>
#include <cstdint>

int FichierCreerNouveau(const char16_t* chemin, intptr_t* fichier);
size_t FichierEcrire(intptr_t fichier, const uint8_t* donnees, size_t n);
void FichierFermer(intptr_t fichier);
void FichierSupprimer(const char16_t* chemin);
int FichierExistant(const char16_t* chemin);
int FichierRenommer(const char16_t* de, const char16_t* vers);
int FichierOuvrirLecture(const char16_t* chemin, intptr_t* fichier, uint64_t* taille);
long long FichierLire(intptr_t fichier, uint8_t* tampon, size_t n);
