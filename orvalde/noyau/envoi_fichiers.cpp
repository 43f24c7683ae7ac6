#include "envoi_fichiers.h"

#include <cstdlib>
#include <cstring>

#include "liaison.h"
#include "texte.h"

namespace {

struct FileChemins {
    char16_t* chemins[CheminsEnFileMaximum];
    uint32_t debut, compte;
};

FileChemins* file;  // guarded by VerrouFichiers
uint32_t envoisCoupes;

}  // namespace

int OuvrirFileEnvoi(void)
{
    FileChemins* nouvelle = (FileChemins*)calloc(1, sizeof(FileChemins));
    VerrouPrendre(&VerrouFichiers);
    if (!file) {
        file = nouvelle;
        nouvelle = nullptr;
    }
    int bon = file != nullptr;
    VerrouRendre(&VerrouFichiers);
    free(nouvelle);
    return bon;
}

int MettreEnFile(const char16_t* chemin)
{
    size_t n = (LongueurTexte(chemin) + 1) * sizeof(char16_t);
    char16_t* copie = (char16_t*)malloc(n);
    if (!copie) return 0;
    memcpy(copie, chemin, n);
    int bon = 0;
    VerrouPrendre(&VerrouFichiers);
    if (file && file->compte < CheminsEnFileMaximum) {
        file->chemins[(file->debut + file->compte++) % CheminsEnFileMaximum] = copie;
        bon = 1;
    }
    VerrouRendre(&VerrouFichiers);
    if (!bon) free(copie);
    return bon;
}

char16_t* PrendreProchainChemin(void)
{
    char16_t* chemin = nullptr;
    VerrouPrendre(&VerrouFichiers);
    if (file && file->compte) {
        chemin = file->chemins[file->debut];
        file->debut = (file->debut + 1) % CheminsEnFileMaximum;
        file->compte--;
    }
    VerrouRendre(&VerrouFichiers);
    return chemin;
}

void CompterEnvoiCoupe(void)
{
    VerrouPrendre(&VerrouFichiers);
    envoisCoupes++;
    VerrouRendre(&VerrouFichiers);
}

uint32_t DetacherFileEnvoi(void)
{
    VerrouPrendre(&VerrouFichiers);
    FileChemins* detachee = file;
    file = nullptr;
    uint32_t compte = envoisCoupes + (detachee ? detachee->compte : 0);
    envoisCoupes = 0;
    VerrouRendre(&VerrouFichiers);
    if (detachee) {
        for (uint32_t i = 0; i < detachee->compte; i++) free(detachee->chemins[(detachee->debut + i) % CheminsEnFileMaximum]);
        free(detachee);
    }
    return compte;
}

void ComposerRaisonFin(const char16_t* raison, const char16_t* fichierCoupe, uint32_t nonEnvoyes, char16_t* sortie,
                       size_t capacite)
{
    sortie[0] = 0;
    AjouterTexte(sortie, capacite, raison);
    if (fichierCoupe) {
        AjouterTexte(sortie, capacite, u"\nLe fichier « ");
        AjouterTexte(sortie, capacite, fichierCoupe);
        AjouterTexte(sortie, capacite, u" » arrivait encore : ce qui en était arrivé est effacé.");
    }
    if (nonEnvoyes) {
        AjouterTexte(sortie, capacite, u"\n");
        AjouterNombre(sortie, capacite, nonEnvoyes);
        AjouterTexte(sortie, capacite, nonEnvoyes > 1 ? u" fichiers n'ont pas été envoyés en entier."
                                                      : u" fichier n'a pas été envoyé en entier.");
    }
}
