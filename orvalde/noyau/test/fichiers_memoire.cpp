/*
 * Backs the Fichiers table with functions that work on one FichiersMemoire object, reached through
 * a shared pointer. Installer points them at its object, forgets the open handles and fills the
 * table. An open handle keeps a path and a read position, not the contents, so reads and writes
 * look the file up in the object's map again. The clock moves here only when a wait or a send adds
 * to it, which lets timeouts run without real delay.
 */
#include "fichiers_memoire.h"

#include <cstring>

#include "couche_fichiers.h"

namespace {

// Set by Installer and cleared by the destructor; the functions below use it directly, so
// Installer must come first.
FichiersMemoire* courant;

struct Ouvert {
    std::u16string chemin;
    size_t lu;
    int lectures;
};
std::map<intptr_t, Ouvert> ouverts;
// Starts at 1 and is not reset by Installer, so a handle from an earlier installation does not
// come to name a new file.
intptr_t prochain = 1;

int CreerNouveau(const char16_t* chemin, intptr_t* fichier)
{
    // A taken path is reported before creationImpossible is looked at, so the fault does not hide
    // an existing file.
    if (courant->fichiers.count(chemin) || courant->dossiers.count(chemin)) return FichierExiste;
    if (courant->creationImpossible) return 0;
    courant->fichiers[chemin];
    courant->creations.insert(chemin);
    *fichier = prochain++;
    ouverts[*fichier] = {chemin, 0, 0};
    return 1;
}

size_t Ecrire(intptr_t f, const uint8_t* d, size_t n)
{
    auto& o = ouverts.at(f);
    // The limit holds per call: with ecritureMaximum 4, a write of 10 bytes stores 4 and returns
    // 4.
    size_t k = n < courant->ecritureMaximum ? n : courant->ecritureMaximum;
    auto& v = courant->fichiers[o.chemin];
    v.insert(v.end(), d, d + k);
    return k;
}

void Fermer(intptr_t f)
{
    ouverts.erase(f);
}

void Supprimer(const char16_t* chemin)
{
    courant->fichiers.erase(chemin);
}

int Existe(const char16_t* chemin)
{
    return courant->fichiers.count(chemin) || courant->dossiers.count(chemin);
}

int Renommer(const char16_t* de, const char16_t* vers)
{
    if (!courant->fichiers.count(de)) return 0;
    if (Existe(vers)) return FichierExiste;
    if (courant->renommageImpossible) return 0;
    courant->fichiers[vers] = std::move(courant->fichiers[de]);
    courant->fichiers.erase(de);
    courant->creations.insert(vers);
    return 1;
}

int OuvrirLecture(const char16_t* chemin, intptr_t* fichier, uint64_t* taille)
{
    if (courant->dossiers.count(chemin)) return FichierEstDossier;
    auto i = courant->fichiers.find(chemin);
    if (i == courant->fichiers.end()) return 0;
    *fichier = prochain++;
    *taille = i->second.size();
    auto feinte = courant->taillesFeintes.find(chemin);
    // Only the announced size changes; Lire still stops at the real data.
    if (feinte != courant->taillesFeintes.end()) *taille = feinte->second;
    ouverts[*fichier] = {chemin, 0, 0};
    return 1;
}

long long Lire(intptr_t f, uint8_t* tampon, size_t n)
{
    auto& o = ouverts.at(f);
    // Counted per handle from 0, so a value of 2 lets two reads pass and fails the third; -1
    // matches no read.
    if (o.lectures++ == courant->lectureEchoueA) return -1;
    const auto& v = courant->fichiers[o.chemin];
    size_t k = v.size() - o.lu < n ? v.size() - o.lu : n;
    // Partial reads, as a real file may give: at most 5000 bytes at a time.
    if (k > 5000) k = 5000;
    // A 12000-byte file read with a large buffer gives 5000, 5000, 2000, then 0 at the end.
    memcpy(tampon, v.data() + o.lu, k);
    o.lu += k;
    return (long long)k;
}

uint32_t Horloge(void)
{
    return courant->maintenant;
}

void Patienter(uint32_t ms)
{
    courant->maintenant += ms;
}

int Envoyer(const uint8_t* m, size_t n)
{
    if (courant->envoisAvantEchec == 0) return 0;
    // Counts down to 0, where sends start to fail; a negative value is never changed and means no
    // limit.
    if (courant->envoisAvantEchec > 0) courant->envoisAvantEchec--;
    courant->maintenant += courant->dureeEnvoi;
    courant->envoyes.emplace_back(m, m + n);
    if (courant->apresEnvoi) courant->apresEnvoi(courant->envoyes.back());
    return 1;
}

void Ceder(void) {}

void AttendreReveil(uint32_t ms)
{
    courant->maintenant += ms;
    if (courant->pendantAttente) courant->pendantAttente();
}

void Reveiller(void) {}

}  // namespace

void FichiersMemoire::Installer()
{
    courant = this;
    ouverts.clear();
    Fichiers = CoucheFichiers{CreerNouveau, Ecrire,  Fermer, Supprimer, Existe,         Renommer,  OuvrirLecture,
                              Lire,         Horloge, Patienter, Envoyer, Ceder, AttendreReveil, Reveiller};
}

FichiersMemoire::~FichiersMemoire()
{
    // An object that a later one has replaced must leave the table alone when it is destroyed.
    if (courant == this) {
        CoucheFichiersSysteme();
        courant = nullptr;
    }
}

int FichiersMemoire::Ouverts() const
{
    return (int)ouverts.size();
}
