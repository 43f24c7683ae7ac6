/*
 * Receives one file at a time from the remote computer and takes in its verdict on a file sent to
 * it. An offer waits in ReceptionCourante until RepondreOffre accepts it and creates a partial
 * file; data then goes to disk and into a running SHA-256, and the end message checks the digest
 * and renames the file. The states go from EtatRepos to EtatOffert to EtatReception and back, with
 * EtatEchec after a write error. ReceptionCourante and ResultatCourant are used here under
 * VerrouFichiers; replies, notices and status texts go out after it is released.
 */
#include "reception_fichiers.h"

#include <cstring>

#include "couche_fichiers.h"
#include "envoi_fichiers.h"
#include "liaison.h"
#include "noms_fichiers.h"
#include "reception.h"
#include "texte.h"

ReceptionFichier ReceptionCourante;

namespace {

const uint64_t TailleMaximum = 1ull << 31;
const uint32_t DelaiExpirationMs = 150000;
// Shorter than the expiry: an answer at 120000 ms is too late, yet an unanswered offer stays
// EtatOffert, and a second offer ends the link until more than 150000 ms have passed.
const uint32_t DelaiReponseMs = 119999;
enum { TailleEtat = 700 };

// A reply after the lock is left: {12, sub-type, ...}.
struct Reponse {
    uint8_t octets[3 + 200];
    size_t n;
};

void Resultat(Reponse* r, uint8_t statut, const char16_t* texte)
{
    r->octets[0] = 12;
    r->octets[1] = 4;
    r->octets[2] = statut;
    r->n = 3 + VersUtf8(texte, r->octets + 3, 200);
}

void Court(Reponse* r, uint8_t sousType)
{
    r->octets[0] = 12;
    r->octets[1] = sousType;
    r->n = 2;
}

void Entre(char16_t* t, const char16_t* avant, const char16_t* nom, const char16_t* apres)
{
    t[0] = 0;
    AjouterTexte(t, TailleEtat, avant);
    AjouterTexte(t, TailleEtat, nom);
    AjouterTexte(t, TailleEtat, apres);
}

void SupprimerPartiel(ReceptionFichier& r)
{
    // ouvert tells whether there is a partial file, so a second call does nothing. The file is
    // closed before it is deleted.
    if (!r.ouvert) return;
    Fichiers.Fermer(r.fichier);
    r.ouvert = 0;
    Fichiers.Supprimer(r.cheminPartiel);
}

uint64_t Lire64(const uint8_t* p)
{
    uint64_t v = 0;
    // Least significant byte first: 00 01 followed by six zeros reads as 256.
    for (int i = 7; i >= 0; i--) v = (v << 8) | p[i];
    return v;
}

const char16_t* NomFinal(const char16_t* chemin)
{
    const char16_t* nom = chemin;
    for (const char16_t* p = chemin; *p; p++)
        if (*p == u'\\' || *p == u'/') nom = p + 1;
    return nom;
}

// Under the lock. FinFichierFaux, or ReceptionContinue with what to say and send.
int Offre(const uint8_t* m, size_t n, char16_t* etat, Reponse* reponse, uint32_t* offert)
{
    ReceptionFichier& r = ReceptionCourante;
    // Eleven fixed bytes (type, sub-type, eight of size, name length), then the name: a 5-byte
    // name needs n = 16.
    if (n < 11 || m[10] < 1 || m[10] > 200 || n != 11u + m[10]) return FinFichierFaux;
    if (r.etat == EtatOffert && Fichiers.Tick() - r.tickOffre > DelaiExpirationMs) r.etat = EtatRepos;
    if (r.etat == EtatOffert || r.etat == EtatReception) return FinFichierFaux;
    SupprimerPartiel(r);
    r.taille = Lire64(m + 2);
    NomDepuisOffre(m + 11, m[10], r.nom);
    r.recus = 0;
    // Exactly 2147483648 bytes is still accepted. Too large a file is not a protocol fault: the
    // reply carries status 3 and the link goes on.
    if (r.taille > TailleMaximum) {
        r.etat = EtatRepos;
        Entre(etat, u"La machine voulait envoyer « ", r.nom, u" » : plus de 2 Go, refusé.");
        Resultat(reponse, 3, u"Trop grand : 2 Go au plus.");
        return ReceptionContinue;
    }
    r.etat = EtatOffert;
    r.tickOffre = Fichiers.Tick();
    // 0 is skipped because TraiterFichier reads offert 0 as no offer to announce. The number lets
    // an answer to an old offer be told from one to the current offer.
    if (++r.numero == 0) r.numero = 1;
    *offert = r.numero;
    return ReceptionContinue;
}

int Donnees(const uint8_t* m, size_t n, char16_t* etat, Reponse* reponse)
{
    ReceptionFichier& r = ReceptionCourante;
    // TraiterFichier has checked n >= 2, so this cannot wrap.
    size_t longueur = n - 2;
    if (longueur < 1 || longueur > 16384) return FinFichierFaux;
    // Chunks already on their way when the write failed are swallowed, not treated as a fault.
    if (r.etat == EtatEchec) return ReceptionContinue;
    if (r.etat != EtatReception || !r.ouvert) return FinFichierFaux;
    // Keeps recus <= taille, so the subtraction cannot wrap; with 100 bytes announced and 60
    // received, a chunk of 41 ends the link.
    if (longueur > r.taille - r.recus) return FinFichierFaux;
    if (Fichiers.Ecrire(r.fichier, m + 2, longueur) != longueur) {
        SupprimerPartiel(r);
        r.etat = EtatEchec;
        Entre(etat, u"« ", r.nom, u" » n'a pas pu être écrit ici (disque plein ?) : il est effacé.");
        Resultat(reponse, 4, u"Erreur d'écriture sur l'ordinateur qui reçoit : le fichier est effacé.");
        return ReceptionContinue;
    }
    Sha256Update(&r.empreinte, m + 2, (uint32_t)longueur);
    r.recus += longueur;
    return ReceptionContinue;
}

int Fin(const uint8_t* m, size_t n, char16_t* etat, Reponse* reponse)
{
    ReceptionFichier& r = ReceptionCourante;
    if (n != 34) return FinFichierFaux;
    if (r.etat == EtatEchec) {
        r.etat = EtatRepos;
        return ReceptionContinue;
    }
    // An empty file gets here with no data message: 0 of 0 bytes received.
    if (r.etat != EtatReception || r.recus != r.taille || !r.ouvert) return FinFichierFaux;
    uint8_t empreinte[32];
    Sha256Final(&r.empreinte, empreinte);
    Fichiers.Fermer(r.fichier);
    r.ouvert = 0;
    r.etat = EtatRepos;
    if (memcmp(empreinte, m + 2, 32) != 0) {
        Fichiers.Supprimer(r.cheminPartiel);
        Entre(etat, u"« ", r.nom, u" » est arrivé abîmé (empreinte fausse) : il est effacé.");
        Resultat(reponse, 2, u"Empreinte fausse : le fichier reçu est effacé.");
        return ReceptionContinue;
    }
    // The name was free when the offer was accepted but may have been taken since. Each retry
    // moves to the next number, up to 999, and keeps the same partial file.
    int range = Fichiers.Renommer(r.cheminPartiel, r.cheminFinal);
    while (range == FichierExiste && r.numeroLibre < 999) {
        NomLibre(r.dossier, r.nomCourt, ++r.numeroLibre, r.cheminFinal);
        range = Fichiers.Renommer(r.cheminPartiel, r.cheminFinal);
    }
    if (range != 1) {
        Fichiers.Supprimer(r.cheminPartiel);
        Entre(etat, u"« ", r.nom, u" » n'a pas pu être rangé ici : il est effacé.");
        Resultat(reponse, 4, u"Erreur d'écriture : le fichier n'a pas pu prendre son nom.");
        return ReceptionContinue;
    }
    Entre(etat, u"Fichier reçu de la machine : ", r.cheminFinal, u"");
    char16_t texte[262] = u"";
    AjouterTexte(texte, 262, r.genreDossier == DossierTelechargements ? u"Enregistré dans Téléchargements : "
                                                                       : u"Enregistré dans le dossier de l'utilisateur : ");
    // Just the name goes to the remote computer; the full path is shown locally.
    AjouterTexte(texte, 262, NomFinal(r.cheminFinal));
    Resultat(reponse, 0, texte);
    return ReceptionContinue;
}

int Abandon(size_t n, char16_t* etat)
{
    ReceptionFichier& r = ReceptionCourante;
    if (n != 2) return FinFichierFaux;
    // With no reception under way, the message is about a file being sent from here: a sender
    // awaiting its result is woken with status -1.
    if (r.etat == EtatRepos) {
        ResultatEnvoi& e = ResultatCourant;
        if (e.attendu) {
            e.statut = -1;
            e.texte[0] = 0;
            e.arrive = 1;
            Fichiers.Reveiller();
        }
    } else {
        if (r.etat != EtatEchec) Entre(etat, u"La machine a renoncé à envoyer « ", r.nom, u" ».");
        SupprimerPartiel(r);
    }
    r.etat = EtatRepos;
    return ReceptionContinue;
}

int ResultatRecu(const uint8_t* m, size_t n)
{
    if (n < 3 || n - 3 > 200) return FinFichierFaux;
    ResultatEnvoi& e = ResultatCourant;
    if (!e.attendu) return ReceptionContinue;
    size_t k = DepuisUtf8(m + 3, n - 3, e.texte);
    // Control characters, line breaks among them, become spaces, so the remote text stays on one
    // line.
    for (size_t i = 0; i < k; i++)
        if (e.texte[i] < 0x20) e.texte[i] = u' ';
    e.texte[k] = 0;
    e.statut = m[2];
    e.arrive = 1;
    Fichiers.Reveiller();
    return ReceptionContinue;
}

int EnvoyerReponse(const Reponse& r)
{
    if (!r.n) return 1;
    if (Fichiers.Envoyer(r.octets, r.n)) return 1;
    return 0;
}

}  // namespace

int TraiterFichier(const uint8_t* m, size_t n)
{
    if (n < 2) return FinFichierFaux;
    char16_t etat[TailleEtat] = u"";
    Reponse reponse;
    reponse.n = 0;
    uint32_t offert = 0;
    int resultat;
    VerrouPrendre(&VerrouFichiers);
    switch (m[1]) {
    case 0: resultat = Offre(m, n, etat, &reponse, &offert); break;
    case 1: resultat = Donnees(m, n, etat, &reponse); break;
    case 2: resultat = Fin(m, n, etat, &reponse); break;
    case 3: resultat = Abandon(n, etat); break;
    case 4: resultat = ResultatRecu(m, n); break;
    default: resultat = FinFichierFaux; break;
    }
    // The lock is released before showing, posting and sending, so a slow send does not hold up
    // those who need it.
    VerrouRendre(&VerrouFichiers);
    if (resultat != ReceptionContinue) return resultat;
    AfficherEtat(etat);
    if (offert && Appels.Poster) Appels.Poster(AppFichierOffert, offert, 0);
    return EnvoyerReponse(reponse) ? ReceptionContinue : FinNormale;
}

int LireOffre(uint32_t numero, char16_t nom[202], uint64_t* taille)
{
    VerrouPrendre(&VerrouFichiers);
    const ReceptionFichier& r = ReceptionCourante;
    int attend = LaLiaison.relie.load() && r.etat == EtatOffert && r.numero == numero;
    if (attend) {
        memcpy(nom, r.nom, sizeof r.nom);
        *taille = r.taille;
    }
    VerrouRendre(&VerrouFichiers);
    return attend;
}

void RefuserOffreSansDossier(uint32_t numero)
{
    VerrouPrendre(&VerrouFichiers);
    ReceptionFichier& r = ReceptionCourante;
    int refuse = r.etat == EtatOffert && r.numero == numero;
    if (refuse) r.etat = EtatRepos;
    VerrouRendre(&VerrouFichiers);
    const uint8_t refus[2] = {12, 3};
    if (refuse && !Fichiers.Envoyer(refus, 2) && Appels.Poster) Appels.Poster(AppFinLiaison, FinNormale, 0);
}

int RepondreOffre(uint32_t numero, int oui, const char16_t* dossier, int genre)
{
    Reponse reponse;
    // The refusal {12, 3} is the default for a declined, late or failed acceptance; success
    // replaces it with {12, 5}.
    Court(&reponse, 3);
    int issue;
    VerrouPrendre(&VerrouFichiers);
    ReceptionFichier& r = ReceptionCourante;
    const int relie = LaLiaison.relie.load();
    if (!relie || r.etat != EtatOffert || r.numero != numero) {
        VerrouRendre(&VerrouFichiers);
        if (oui && relie) AfficherEtat(u"Trop tard : la machine a renoncé à cet envoi.");
        return OffreOubliee;
    }
    if (!oui) {
        issue = OffreRefusee;
    } else if (Fichiers.Tick() - r.tickOffre > DelaiReponseMs) {
        issue = OffreTropTard;
    } else {
        issue = OffreNonCreee;
        r.dossier[0] = 0;
        AjouterTexte(r.dossier, 260, dossier);
        r.genreDossier = genre;
        size_t longueur = LongueurTexte(r.dossier);
        // Folder and name share 243 characters: a folder of 223 leaves 20 and goes on, one of 224
        // leaves 19 and ends as OffreNonCreee.
        size_t place = longueur < 243 ? 243 - longueur : 0;
        if (place > 19) {
            RaccourcirNom(r.nom, place, r.nomCourt);
            NettoyerNomFichier(r.nomCourt);
            for (uint32_t k = 1; k <= 999; k++) {
                NomLibre(r.dossier, r.nomCourt, k, r.cheminFinal);
                r.cheminPartiel[0] = 0;
                AjouterTexte(r.cheminPartiel, 260, r.cheminFinal);
                AjouterTexte(r.cheminPartiel, 260, u".partiel");
                // Both names must be free: an existing final or partial file moves on to the next
                // k. Any other creation failure stops the search, and 999 taken names leave
                // OffreNonCreee.
                if (Fichiers.Existe(r.cheminFinal)) continue;
                int cree = Fichiers.CreerNouveau(r.cheminPartiel, &r.fichier);
                if (cree == FichierExiste) continue;
                if (cree == 1) {
                    r.ouvert = 1;
                    r.numeroLibre = k;
                    // State and digest are ready before {12, 5} is sent, so the first data message
                    // finds them set.
                    r.etat = EtatReception;
                    r.recus = 0;
                    Sha256Init(&r.empreinte);
                    Court(&reponse, 5);
                    issue = OffreAcceptee;
                }
                break;
            }
        }
    }
    if (issue != OffreAcceptee) r.etat = EtatRepos;
    VerrouRendre(&VerrouFichiers);
    if (!EnvoyerReponse(reponse) && Appels.Poster) Appels.Poster(AppFinLiaison, FinNormale, 0);
    if (issue == OffreTropTard) AfficherEtat(u"Trop tard : la machine n'attend la réponse que deux minutes.");
    return issue;
}

int FermerReceptionFichier(char16_t nom[202])
{
    VerrouPrendre(&VerrouFichiers);
    ReceptionFichier& r = ReceptionCourante;
    // Read before SupprimerPartiel clears it; nom is filled only when a partial file was open.
    int coupe = r.ouvert;
    if (coupe) memcpy(nom, r.nom, sizeof r.nom);
    SupprimerPartiel(r);
    r.etat = EtatRepos;
    VerrouRendre(&VerrouFichiers);
    return coupe;
}
