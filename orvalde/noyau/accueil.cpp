/*
 * Turns the answer to a login into either a filled Accueil or a message for the user, and works
 * out which option bits this side can use. LireAccueil branches on the first byte: refusals build
 * their text piece by piece and return 0, while a welcome fills the fields and returns 1.
 * OptionsLocales then combines offered bits, such as those left in offertes, with the local
 * devices and checkboxes.
 */
#include "accueil.h"

#include "bytes.h"
#include "liaison.h"
#include "texte.h"

namespace {

void AjouterDuree(char16_t* texte, size_t capacite, uint32_t secondes)
{
    // Minutes round up so the wait is not understated: 119 stays in seconds, 120 gives 2 minutes
    // and 121 gives 3. "1 minutes" can't occur.
    if (secondes > 119) {
        AjouterNombre(texte, capacite, (secondes + 59) / 60);
        AjouterTexte(texte, capacite, u" minutes");
    } else {
        AjouterNombre(texte, capacite, secondes);
        AjouterTexte(texte, capacite, u" secondes");
    }
}

}  // namespace

// texte needs room for at least one character, since it is emptied before anything else. accueil
// is written only when the result is 1.
int LireAccueil(const uint8_t* reponse, size_t n, Accueil* accueil, char16_t* texte, size_t capacite)
{
    texte[0] = 0;
    // An empty answer becomes type 0, which no branch accepts, so it ends as unexpected.
    uint8_t type = n ? reponse[0] : 0;
    if (type == 2) {
        uint32_t blocage = n >= 4 ? Load16Le(reponse + 2) : 0;
        if (blocage == 0) {
            AjouterTexte(texte, capacite, u"Nom de compte ou mot de passe refusé (encore ");
            AjouterNombre(texte, capacite, n >= 2 ? reponse[1] : 0);
            AjouterTexte(texte, capacite, u" essai(s) sur cette liaison).");
        } else {
            AjouterTexte(texte, capacite, u"Nom de compte ou mot de passe refusé. Trop de refus depuis cette adresse :\n"
                                          u"l'ordinateur distant n'écoutera une nouvelle demande d'ici que dans ");
            AjouterDuree(texte, capacite, blocage);
            AjouterTexte(texte, capacite, u".");
        }
        return 0;
    }
    if (type == 6 && n >= 4) {
        uint32_t secondes = Load16Le(reponse + 2);
        if (reponse[1] == 1) {
            AjouterTexte(texte, capacite, u"Quelqu'un est déjà relié à cet ordinateur : il ne sert qu'un correspondant "
                                          u"à la fois.\n(Votre mot de passe n'a pas été regardé.)");
        } else if (reponse[1] == 2) {
            AjouterTexte(texte, capacite, u"Trop de refus depuis cette adresse : l'ordinateur distant n'écoute plus de "
                                          u"demande d'ici\navant ");
            AjouterDuree(texte, capacite, secondes);
            AjouterTexte(texte, capacite, u". (Votre mot de passe n'a pas été regardé.)");
        } else {
            AjouterTexte(texte, capacite, u"L'ordinateur distant a refusé trop de demandes venues de partout : pour "
                                          u"l'instant il n'écoute\nque les adresses d'où quelqu'un est déjà entré. "
                                          u"Réessayez dans ");
            AjouterDuree(texte, capacite, secondes);
            AjouterTexte(texte, capacite, u".");
        }
        return 0;
    }
    // A type 6 answer under 4 bytes also lands here. A welcome needs 5 bytes because the height
    // takes bytes 3 and 4.
    if (type != 1 || n < 5) {
        AjouterTexte(texte, capacite, u"Réponse inattendue.");
        return 0;
    }
    accueil->largeur = Load16Le(reponse + 1);
    accueil->hauteur = Load16Le(reponse + 3);
    accueil->ancien = n < 8;
    accueil->offertes = n >= 8 ? reponse[7] : 0;
    accueil->gestion = n >= 9 ? (reponse[8] & 1) : 0;
    return 1;
}

uint8_t OptionsLocales(const MoyensLocaux& moyens, uint8_t offertes)
{
    uint8_t locales = OptionAccuseEcran | OptionTexte | OptionFichiers;
    if (moyens.pretCoche) locales |= OptionTunnel;
    if (moyens.manettes) locales |= OptionManettes;
    if (moyens.sorties > 0) locales |= OptionSon;
    if (moyens.microCoche && moyens.entrees > 0) locales |= OptionMicro;
    // The one bit that depends on the server's offer; the others may be set even if the server did
    // not offer them.
    if (offertes & OptionTexte) locales |= OptionImages;
    return locales;
}
