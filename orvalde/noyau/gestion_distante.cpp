/*
 * Carries remote restart and shutdown along two paths, and prepares what the window shows of a
 * station. In an open link, TraiterReponseGestion stores station information, sends the reply
 * chosen by TraiterGestion and posts texts to the window. GererParLiaisonPropre instead logs in,
 * asks and reads the answers itself, without using the pending kind. The window's station address
 * is shared under a spin lock, and nothing is posted until PosterGestion is set.
 */
#include "gestion_distante.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "gestion.h"
#include "liaison.h"
#include "random.h"
#include "stations.h"
#include "texte.h"

namespace {

// A short copy under a spin lock: static, so nothing has to be created before the threads.
std::atomic_flag verrouAdresse = ATOMIC_FLAG_INIT;
char adresseGestion[200];

void Prendre(void)
{
    // Acquire pairs with the release in Rendre, so the next holder sees the whole address. The
    // lock is not recursive: taking it twice on one thread would spin forever, so hold it only for
    // a copy.
    while (verrouAdresse.test_and_set(std::memory_order_acquire)) {
    }
}

void Rendre(void) { verrouAdresse.clear(std::memory_order_release); }

const char16_t TexteRedemarre[] = u"Accepté : l'ordinateur distant redémarre (ses programmes se ferment d'abord).";
const char16_t TexteEteint[] = u"Accepté : l'ordinateur distant s'éteint (ses programmes se ferment d'abord).";

}  // namespace

int (*PosterGestion)(uint32_t n, uintptr_t wParam, intptr_t lParam) = nullptr;
uint32_t DelaiGestionTotalMs = 30000;

void DefinirAdresseGestion(const char* adresse)
{
    size_t n = adresse ? strlen(adresse) : 0;
    if (n > 199) n = 199;
    Prendre();
    memcpy(adresseGestion, adresse ? adresse : "", n);
    adresseGestion[n] = 0;
    Rendre();
}

void CopierAdresseGestion(char sortie[200])
{
    Prendre();
    // Copies the whole array, so the terminator comes along and no length has to be shared.
    memcpy(sortie, adresseGestion, 200);
    Rendre();
}

void PosterTexteGestion(const char16_t* texte)
{
    if (!texte) return;
    // 600 bytes: the window keeps at most 300 units with the terminator.
    char16_t* copie = (char16_t*)calloc(300, sizeof(char16_t));
    if (!copie) return;
    AjouterTexte(copie, 300, texte);
    // A nonzero return hands the copy to the window, which then has to free it; in the other cases
    // it is still ours and is freed here.
    if (!PosterGestion || !PosterGestion(AppTexteGestion, 0, (intptr_t)copie)) free(copie);
}

void TexteVu(uint64_t maintenant, uint64_t vu, char16_t* sortie, size_t capacite)
{
    if (!capacite) return;
    sortie[0] = 0;
    // A clock set back shows the freshest text rather than a wrapped count.
    uint64_t m = maintenant > vu ? maintenant - vu : 0;
    if (m == 0) {
        AjouterTexte(sortie, capacite, u"répondait il y a moins d'une minute");
        return;
    }
    AjouterTexte(sortie, capacite, u"répondait il y a ");
    const char16_t* unite;
    uint64_t v;
    // Units change at two hours and two days, rounding down: 119 gives "119 min", 120 gives "2 h",
    // 2879 gives "47 h" and 2880 gives "2 jours".
    if (m < 120)
        v = m, unite = u" min";
    else if (m > 2879)
        v = m / 1440, unite = u" jours";
    else
        v = m / 60, unite = u" h";
    AjouterNombre(sortie, capacite, v > 0xFFFFFFFFu ? 0xFFFFFFFFu : (uint32_t)v);
    AjouterTexte(sortie, capacite, unite);
}

int LireJournalStation(const char* adresse, char lignes[LignesJournalMax][TailleLigneJournal])
{
    char section[220];
    SectionStation(adresse, section, sizeof section);
    int n = 0;
    char cle[4] = "j0";
    for (char genre : {'j', 'l'}) {
        cle[0] = genre;
        for (int i = 1; i <= 8; i++) {
            cle[1] = (char)('0' + i);
            LireReglage(section, cle, "", lignes[n], TailleLigneJournal);
            lignes[n][TailleLigneJournal - 1] = 0;
            // An empty setting leaves n unchanged, so the next read reuses its slot and the kept
            // lines stay contiguous.
            if (lignes[n][0]) n++;
        }
    }
    // strcmp compares as unsigned bytes.
    char* p[LignesJournalMax];
    for (int i = 0; i < n; i++) p[i] = lignes[i];
    // Only the pointers are sorted. They point into lignes, so the lines pass through copie:
    // writing them straight back would overwrite some not yet moved.
    std::sort(p, p + n, [](const char* a, const char* b) { return strcmp(a, b) > 0; });
    char copie[LignesJournalMax][TailleLigneJournal];
    for (int i = 0; i < n; i++) memcpy(copie[i], p[i], TailleLigneJournal);
    memcpy(lignes, copie, (size_t)n * TailleLigneJournal);
    return n;
}

int EtiquetteJournal(const char* l, const DateLocale& aujourdhui, char etiquette[16], const char** corps)
{
    etiquette[0] = 0;
    *corps = l;
    // The length test comes first because it makes every index up to 16 readable; a line of
    // exactly 17 bytes gets a label and an empty body.
    if (strlen(l) <= 16 || l[4] != '-' || l[13] != ':') return 0;
    char jour[16];
    // The remainders hold the fields to 4, 2 and 2 digits, so the text has exactly the 10
    // characters compared below.
    snprintf(jour, sizeof jour, "%04u-%02u-%02u", aujourdhui.annee % 10000, aujourdhui.mois % 100, aujourdhui.jour % 100);
    if (!strncmp(l, jour, 10))
        snprintf(etiquette, 16, "%c%c:%c%c", l[11], l[12], l[14], l[15]);
    else
        snprintf(etiquette, 16, "%c%c.%c%c %c%c:%c%c", l[8], l[9], l[5], l[6], l[11], l[12], l[14], l[15]);
    *corps = l + 17;
    return 1;
}

void TraiterReponseGestion(const uint8_t* message, size_t n)
{
    uint8_t reponse[11];
    size_t nReponse;
    const char16_t* texte;
    ReponseGestionLue r = TraiterGestion(message, n, reponse, &nReponse, &texte);
    if (r == GestionInfos) {
        char adresse[200];
        CopierAdresseGestion(adresse);
        // TraiterGestion returns GestionInfos only for n of at least 2, so n - 2 cannot wrap. The
        // address is a private copy, so the lock is not held while storing.
        RangerInfosStation(adresse, message + 2, n - 2);
        if (PosterGestion) PosterGestion(AppInfosRangees, 0, 0);
        return;
    }
    // An ignored message leaves nReponse at 0 and texte null, so nothing is sent or posted.
    if (nReponse) EnvoyerMessage(reponse, nReponse);
    PosterTexteGestion(texte);
}

ResultatGestion GererParLiaisonPropre(const char* adresse, const char* compte, char* motDePasse, size_t tailleMotDePasse,
                                      uint8_t genre, void (*montrer)(const char16_t* texte))
{
    montrer(u"Liaison en cours...");
    int relie = SeRelier(adresse, compte, motDePasse);
    // Wiped before the result is tested, so a failed login clears the password too.
    WipeBytes(motDePasse, tailleMotDePasse);
    if (!relie) {
        FermerPriseLiaison();
        OublierLiaison();
        montrer(MessageLiaison);
        return GestionLiaisonRatee;
    }
    PriseDelaiReception(LaLiaison.prise.load(), DelaiLectureGestionMs);
    ResultatGestion resultat = GestionSansReponse;
    if (!LaLiaison.gestion) {
        montrer(u"Cet ordinateur ne connaît pas encore la gestion à distance (mettez QUILOR OS à jour), ou il l'a coupée "
                u"(« distant gestion oui »).");
        resultat = GestionInconnue;
    } else {
        const uint8_t infos[2] = {14, 1}, demande[3] = {14, 2, genre};
        // If the first send fails the second is skipped, and with envoye at 0 the loop never runs:
        // the caller gets GestionSansReponse.
        int envoye = EnvoyerMessage(infos, 2) && EnvoyerMessage(demande, 3);
        if (envoye) montrer(u"Demande envoyée...");
        const uint32_t debut = Tick();
        for (int lus = 0; envoye && lus < LecturesGestionMax && resultat == GestionSansReponse; lus++) {
            // Each read ends within 15 s, and no read runs past the whole wait.
            uint32_t passe = Tick() - debut;
            // Unsigned subtraction keeps the elapsed time right when the tick counter wraps.
            if (passe >= DelaiGestionTotalMs) break;
            uint32_t reste = DelaiGestionTotalMs - passe;
            LaLiaison.echeanceActive = 1;
            // After 20000 ms of the default 30000, reste is 10000, so this read gets 10 s instead
            // of 15.
            LaLiaison.echeance = Tick() + (reste < DelaiLectureGestionMs ? reste : (uint32_t)DelaiLectureGestionMs);
            uint8_t* m;
            size_t n = RecevoirMessage(&m);
            LaLiaison.echeanceActive = 0;
            if (!n) break;
            if (m[0] == 11 && n >= 2 && m[1] == 1) {
                RangerInfosStation(adresse, m + 2, n - 2);
            } else if (m[0] == 11 && n == 12 && m[1] == 2 && m[2] == genre) {
                // Bytes 2 to 10 go back unchanged. Confirming does not set resultat, so the loop
                // keeps reading until an acceptance or a refusal comes.
                uint8_t confirmation[11] = {14, 3};
                memcpy(confirmation + 2, m + 2, 9);
                EnvoyerMessage(confirmation, 11);
            } else if (m[0] == 11 && n == 3 && m[1] == 3) {
                montrer(genre == 1 ? TexteRedemarre : TexteEteint);
                resultat = GestionAccord;
            } else if (m[0] == 11 && n == 3 && m[1] == 4) {
                montrer(m[2] == 2   ? u"Refusé par l'ordinateur distant (confirmation trop tardive)."
                        : m[2] == 4 ? u"Refusé par l'ordinateur distant (gestion à distance coupée là-bas)."
                                    : u"Refusé par l'ordinateur distant.");
                resultat = GestionRefus;
            } else if (m[0] == 3 && (LaLiaison.options & OptionAccuseEcran)) {
                const uint8_t recu = 7;
                EnvoyerMessage(&recu, 1);
            }
            // Reached by every message with a length, including those no branch handles; they also
            // count towards LecturesGestionMax.
            free(m);
        }
        if (resultat == GestionSansReponse) montrer(u"Pas de réponse de l'ordinateur distant.");
    }
    // Every path past the login ends here, and the goodbye has to leave before the socket is
    // closed.
    const uint8_t adieu = 5;
    EnvoyerMessage(&adieu, 1);
    FermerPriseLiaison();
    OublierLiaison();
    return resultat;
}
