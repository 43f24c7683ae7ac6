/*
 * Holds the paths waiting to go to the remote computer and sends them one file at a time. Paths
 * enter a fixed ring through MettreEnFile or AjouterEnvoi; BoucleEnvoiFichiers takes them out, and
 * EnvoyerFichier runs the offer, the data, the digest and the wait for an answer. The ring, the
 * count of cut sends and ResultatCourant share VerrouFichiers, while GenerationEnvoi tells the
 * sender whether its link is still current. Ending a link takes ArreterEnvoiFichiers first and
 * DetacherFileEnvoi next, so that late paths are refused and the waiting ones are freed and
 * counted.
 */
#include "envoi_fichiers.h"

#include <cstdlib>
#include <cstring>

#include "couche_fichiers.h"
#include "liaison.h"
#include "noms_fichiers.h"
#include "reception.h"
#include "sha2.h"
#include "texte.h"

ResultatEnvoi ResultatCourant;
std::atomic<uint32_t> GenerationEnvoi{0};

namespace {

// A ring of compte entries starting at debut and wrapping at the capacity. The queue owns each
// heap path until it is taken out or the queue is detached.
struct FileChemins {
    char16_t* chemins[CheminsEnFileMaximum];
    uint32_t debut, compte;
};

FileChemins* file;  // guarded by VerrouFichiers
uint32_t envoisCoupes;
// Kept apart from GenerationEnvoi, which goes back to 0 between links, so a new link gets a
// different number from a sender still winding down.
uint32_t derniereGeneration;

// Under the lock: appends a heap path, 1, or 0 when there is no queue or it is full.
int Ajouter(char16_t* chemin)
{
    if (!file || file->compte >= CheminsEnFileMaximum) return 0;
    // With debut 999 and compte 1, the new path lands in slot 0.
    file->chemins[(file->debut + file->compte++) % CheminsEnFileMaximum] = chemin;
    return 1;
}

}  // namespace

int OuvrirFileEnvoi(void)
{
    // Allocated outside the lock. When a queue is already there, nouvelle stays set and is freed
    // at the end.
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
    VerrouPrendre(&VerrouFichiers);
    int bon = Ajouter(copie);
    VerrouRendre(&VerrouFichiers);
    // Ajouter takes ownership only when it succeeds, so a refused copy is still ours to free.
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
    // Read and zeroed under one hold of the lock, so a cut send is counted in a single teardown.
    uint32_t compte = envoisCoupes + (detachee ? detachee->compte : 0);
    envoisCoupes = 0;
    VerrouRendre(&VerrouFichiers);
    if (detachee) {
        // The sender can no longer reach the detached ring, so its paths are freed without the
        // lock.
        for (uint32_t i = 0; i < detachee->compte; i++) free(detachee->chemins[(detachee->debut + i) % CheminsEnFileMaximum]);
        free(detachee);
    }
    return compte;
}

void ComposerRaisonFin(const char16_t* raison, const char16_t* fichierCoupe, uint32_t nonEnvoyes, char16_t* sortie,
                       size_t capacite)
{
    // AjouterTexte appends, so the text must start out empty.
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

uint32_t DemarrerEnvoiFichiers(void)
{
    VerrouPrendre(&VerrouFichiers);
    envoisCoupes = 0;
    ResultatCourant.attendu = ResultatCourant.arrive = 0;
    VerrouRendre(&VerrouFichiers);
    if (!OuvrirFileEnvoi()) return 0;
    // 0 means that no sender is current, so the counter steps over it when it wraps.
    if (++derniereGeneration == 0) derniereGeneration = 1;
    // Published last: from here on AjouterEnvoi accepts paths, and the queue has to exist by then.
    GenerationEnvoi.store(derniereGeneration);
    return derniereGeneration;
}

void ArreterEnvoiFichiers(void)
{
    GenerationEnvoi.store(0);
    Fichiers.Reveiller();
}

int AjouterEnvoi(char16_t* chemin)
{
    VerrouPrendre(&VerrouFichiers);
    // Tested under the lock that detaching also takes. A path let in just before
    // ArreterEnvoiFichiers is either in the queue when DetacherFileEnvoi empties it, or refused
    // for want of a queue.
    int bon = GenerationEnvoi.load() != 0 && Ajouter(chemin);
    VerrouRendre(&VerrouFichiers);
    if (bon)
        Fichiers.Reveiller();
    else
        free(chemin);
    return bon;
}

void TexteEnvoisRefuses(uint32_t k, char16_t* texte, size_t capacite)
{
    texte[0] = 0;
    AjouterNombre(texte, capacite, k);
    AjouterTexte(texte, capacite, k >= 2 ? u" fichiers ne partiront pas : trop de fichiers en attente."
                                         : u" fichier ne partira pas : trop de fichiers en attente.");
}

namespace {

enum { TailleEtat = 700, Morceau = 16384 };
const uint64_t TailleMaximum = 1ull << 31;
// The wait gives up when more than this has passed, so from 120000 ms on.
const uint32_t DelaiResultatMs = 119999;

void Entre(char16_t* t, const char16_t* avant, const char16_t* nom, const char16_t* apres)
{
    t[0] = 0;
    AjouterTexte(t, TailleEtat, avant);
    AjouterTexte(t, TailleEtat, nom);
    AjouterTexte(t, TailleEtat, apres);
}

int ResultatArrive(void)
{
    VerrouPrendre(&VerrouFichiers);
    int arrive = ResultatCourant.arrive;
    VerrouRendre(&VerrouFichiers);
    return arrive;
}

// For a positive status the remote computer's own text wins over the fixed phrases. Without one,
// statuses 1 to 4 index Suites from 0, so 2 picks the second phrase, and 5 or more gets the
// general one.
void TexteResultat(const char16_t* nom, int statut, const char16_t* t, char16_t* etat)
{
    if (statut == 0) {
        Entre(etat, u"Fichier reçu sur le bureau de la machine : ", nom, u"");
        if (t[0]) {
            AjouterTexte(etat, TailleEtat, u" (");
            AjouterTexte(etat, TailleEtat, t);
            AjouterTexte(etat, TailleEtat, u")");
        }
    } else if (statut < 0) {
        Entre(etat, u"La machine a interrompu la réception de « ", nom, u" ».");
    } else if (t[0]) {
        Entre(etat, u"« ", nom, u" » n'est pas arrivé : ");
        AjouterTexte(etat, TailleEtat, t);
    } else {
        static const char16_t* const Suites[] = {
            u" » est refusé par la machine.",
            u" » est arrivé abîmé sur la machine (empreinte fausse) : il y est effacé.",
            u" » est trop grand pour la machine.",
            u" » n'a pas pu être écrit sur la machine.",
        };
        Entre(etat, u"« ", nom, statut <= 4 ? Suites[statut - 1] : u" » n'est pas arrivé.");
    }
}

// Reads exactly n bytes; 0 on an error or an early end.
int LireTout(intptr_t f, uint8_t* tampon, size_t n)
{
    while (n) {
        // A read may give less than asked, so the loop carries on from where it stopped.
        long long lus = Fichiers.Lire(f, tampon, n);
        if (lus <= 0) return 0;
        tampon += lus;
        n -= (size_t)lus;
    }
    return 1;
}

// IssueFinie leaves its text in etat; IssueResultat sends the caller to wait for the answer;
// IssueEchec means a message could not be sent; IssueGeneration means the link ended meanwhile.
enum Issue { IssueFinie, IssueResultat, IssueEchec, IssueGeneration };

// Offer, data and end; the issue says where the file's story goes next.
Issue Transmettre(uint32_t generation, const char16_t* nom, intptr_t f, uint64_t taille, uint8_t* tampon,
                  char16_t* etat, uint32_t* tickFin)
{
    uint8_t offre[11 + 200];
    offre[0] = 12;
    offre[1] = 0;
    // The size goes least significant byte first: 40000 is 0x9C40, sent as 40 9C and six zeros.
    // The name's length follows in byte 10, then the name.
    for (int i = 0; i < 8; i++) offre[2 + i] = (uint8_t)(taille >> (8 * i));
    size_t l = NomPourOffre(nom, offre + 11);
    offre[10] = (uint8_t)l;
    // Set before the offer leaves, since the answer can arrive while Envoyer is still running.
    // Clearing arrive keeps the previous file's answer from being taken for this one.
    VerrouPrendre(&VerrouFichiers);
    ResultatCourant.attendu = 1;
    ResultatCourant.arrive = 0;
    VerrouRendre(&VerrouFichiers);
    if (GenerationEnvoi.load() != generation) return IssueGeneration;
    if (!Fichiers.Envoyer(offre, 11 + l)) return IssueEchec;
    Sha256Context empreinte;
    Sha256Init(&empreinte);
    uint64_t reste = taille;
    // These two header bytes are written once and serve every chunk, which is read in behind them.
    tampon[0] = 12;
    tampon[1] = 1;
    while (reste) {
        // The remote computer may answer early, for example with a refusal.
        if (ResultatArrive()) return IssueResultat;
        // A file of 40000 bytes goes as 16384, 16384 and 7232.
        size_t morceau = reste < Morceau ? (size_t)reste : (size_t)Morceau;
        if (!LireTout(f, tampon + 2, morceau)) {
            // An ended link comes before the read error: the send then counts as cut and no abort
            // is sent.
            if (GenerationEnvoi.load() != generation) return IssueGeneration;
            const uint8_t abandon[2] = {12, 3};
            if (!Fichiers.Envoyer(abandon, 2)) return IssueEchec;
            Entre(etat, u"« ", nom, u" » n'a pas pu être lu ici jusqu'au bout : son envoi est abandonné.");
            return IssueFinie;
        }
        Sha256Update(&empreinte, tampon + 2, (uint32_t)morceau);
        Fichiers.Ceder();
        // The link may have ended during the read or while yielding.
        if (GenerationEnvoi.load() != generation) return IssueGeneration;
        uint32_t debut = Fichiers.Tick();
        if (!Fichiers.Envoyer(tampon, morceau + 2)) return IssueEchec;
        // A chunk that took 10 ms is followed by a pause of 5 ms, one of 500 ms by the ceiling of
        // 200 ms, and one under 4 ms by none.
        uint32_t d = Fichiers.Tick() - debut;
        // Half the time the chunk took: a slow link keeps room for the screen and input.
        if (d >= 4) Fichiers.Patienter(d >= 400 ? 200 : d / 2);
        reste -= morceau;
    }
    if (ResultatArrive()) return IssueResultat;
    // An empty file skips the loop and arrives here with the digest of no bytes.
    uint8_t fin[34] = {12, 2};
    Sha256Final(&empreinte, fin + 2);
    if (GenerationEnvoi.load() != generation) return IssueGeneration;
    if (!Fichiers.Envoyer(fin, 34)) return IssueEchec;
    *tickFin = Fichiers.Tick();
    return IssueResultat;
}

}  // namespace

// Local problems end with a text and 1 before anything is sent. Once Transmettre has run, every
// outcome meets at the common end, which clears the expected result and closes the file.
int EnvoyerFichier(uint32_t generation, const char16_t* chemin, uint8_t* tampon)
{
    const char16_t* nom = chemin;
    for (const char16_t* p = chemin; *p; p++)
        if (*p == u'\\' || *p == u'/') nom = p + 1;
    char16_t etat[TailleEtat] = u"";
    intptr_t f;
    uint64_t taille;
    int ouvert = Fichiers.OuvrirLecture(chemin, &f, &taille);
    if (ouvert == FichierEstDossier) {
        Entre(etat, u"« ", nom, u" » est un dossier : seuls les fichiers s'envoient.");
        AfficherEtat(etat);
        return 1;
    }
    if (ouvert != 1) {
        Entre(etat, u"« ", nom, u" » ne s'ouvre pas ici : il n'est pas envoyé.");
        AfficherEtat(etat);
        return 1;
    }
    if (taille > TailleMaximum) {
        Fichiers.Fermer(f);
        Entre(etat, u"« ", nom, u" » est trop grand (2 Go au plus) : il n'est pas envoyé.");
        AfficherEtat(etat);
        return 1;
    }
    uint32_t tickFin = 0;
    Issue issue = Transmettre(generation, nom, f, taille, tampon, etat, &tickFin);
    if (issue == IssueResultat) {
        // After an early answer tickFin is still 0, but arrive is already set, so the first pass
        // leaves before looking at the clock.
        for (;;) {
            VerrouPrendre(&VerrouFichiers);
            int arrive = ResultatCourant.arrive, statut = ResultatCourant.statut;
            char16_t texte[201];
            memcpy(texte, ResultatCourant.texte, sizeof texte);
            VerrouRendre(&VerrouFichiers);
            if (arrive) {
                TexteResultat(nom, statut, texte, etat);
                break;
            }
            if (GenerationEnvoi.load() != generation) {
                issue = IssueGeneration;
                break;
            }
            // The unsigned subtraction stays right when the tick count wraps.
            if (Fichiers.Tick() - tickFin > DelaiResultatMs) {
                Entre(etat, u"La machine ne dit pas si elle a reçu « ", nom, u" ».");
                break;
            }
            Fichiers.AttendreReveil(500);
        }
    }
    int suite = 1;
    if (issue == IssueEchec) {
        // Posted only while this generation is current: a link already being torn down needs no
        // second end.
        if (GenerationEnvoi.load() == generation && Appels.Poster) Appels.Poster(AppFinLiaison, FinNormale, 0);
        suite = 0;
    }
    if (issue == IssueEchec || issue == IssueGeneration) CompterEnvoiCoupe();
    VerrouPrendre(&VerrouFichiers);
    ResultatCourant.attendu = ResultatCourant.arrive = 0;
    VerrouRendre(&VerrouFichiers);
    Fichiers.Fermer(f);
    AfficherEtat(etat);
    return suite;
}

void BoucleEnvoiFichiers(uint32_t generation)
{
    // One chunk plus its two header bytes. Without this memory the loop still runs and uses up
    // each path with a text.
    uint8_t* tampon = (uint8_t*)malloc(Morceau + 2);
    while (GenerationEnvoi.load() == generation) {
        char16_t* chemin = PrendreProchainChemin();
        if (!chemin) {
            // Bounded, so a retired generation is noticed within about a second even without a
            // wake.
            Fichiers.AttendreReveil(1000);
            continue;
        }
        int suite = 1;
        if (tampon)
            suite = EnvoyerFichier(generation, chemin, tampon);
        else
            AfficherEtat(u"Plus de mémoire : le fichier n'est pas envoyé.");
        free(chemin);
        if (!suite) break;
    }
    free(tampon);
}
