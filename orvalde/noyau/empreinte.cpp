/*
 * Derives a printable fingerprint from a server key, decides how it compares with the one stored
 * and the one confirmed earlier, and writes the matching French question or warning. The three
 * steps pass plain terminated strings along: the text of the first is the nouvelle of the second,
 * and the decision of the second selects the text of the third. Nothing is kept between calls.
 */
#include "empreinte.h"

#include <cstdio>
#include <cstring>

#include "sha2.h"
#include "texte.h"

void Empreinte(const uint8_t cleServeur[32], char sortie[TailleEmpreinte])
{
    uint8_t condense[32];
    Sha256(cleServeur, 32, condense);
    // strcat looks for the terminator, so the string has to be empty before the first group.
    sortie[0] = 0;
    for (int g = 0; g < 8; g++) {
        // A group needs at most 6 bytes: dash, four digits, terminator. The whole is 8 x 4 digits
        // + 7 dashes + 1 = 40, exactly TailleEmpreinte.
        char groupe[8];
        snprintf(groupe, sizeof groupe, "%s%02X%02X", g ? "-" : "", condense[2 * g], condense[2 * g + 1]);
        strcat(sortie, groupe);
    }
}

DecisionEmpreinte DeciderEmpreinte(const char* stockee, const char* nouvelle, const char* confirmee)
{
    // Once a fingerprint has been confirmed in this call it alone decides, and the stored one is
    // not looked at.
    if (confirmee[0]) return strcmp(confirmee, nouvelle) == 0 ? EmpreinteAcceptee : EmpreintePlusLaCle;
    if (strcmp(stockee, nouvelle) == 0) return EmpreinteAcceptee;
    // 19 characters are four groups and three dashes. The dash required at position 19 makes the
    // old form end on a group boundary of the new one. This test must precede the next, which
    // would report the shorter form as a change.
    if (strlen(stockee) == 19 && strncmp(stockee, nouvelle, 19) == 0 && nouvelle[19] == '-')
        return EmpreinteMiseANiveau;
    if (stockee[0]) return EmpreinteChangee;
    return EmpreintePremiere;
}

void TexteQuestionEmpreinte(DecisionEmpreinte decision, const char* stockee, const char* nouvelle,
                            char16_t* sortie, size_t capacite)
{
    static const char16_t comparez[] =
        u"Comparez-la, en entier, à celle qu'il affiche lui-même :\nmenu Démarrer, clic sur le compte en bas "
        u"à gauche,\nbouton « Accès à distance » (ou la commande « distant »).\n";
    // The pieces below are appended, so the text starts empty; it stays empty for decisions that
    // ask nothing. capacite must be at least 1.
    sortie[0] = 0;
    if (decision == EmpreinteMiseANiveau) {
        AjouterTexte(sortie, capacite, u"Cet ordinateur est déjà connu, mais sous l'ancienne empreinte, plus courte :\n\n    ");
        AjouterAscii(sortie, capacite, stockee);
        AjouterTexte(sortie, capacite, u"\n\nLe début de son empreinte d'aujourd'hui est bien le même.\nL'empreinte complète "
                                       u"est deux fois plus longue, donc plus sûre :\n\n    ");
        AjouterAscii(sortie, capacite, nouvelle);
        AjouterTexte(sortie, capacite, u"\n\n");
        AjouterTexte(sortie, capacite, comparez);
        AjouterTexte(sortie, capacite, u"\nEst-ce bien la même ?");
    } else if (decision == EmpreinteChangee) {
        AjouterTexte(sortie, capacite, u"ATTENTION : l'empreinte de cet ordinateur a changé.\n\nAvant : ");
        AjouterAscii(sortie, capacite, stockee);
        AjouterTexte(sortie, capacite, u"\nMaintenant : ");
        AjouterAscii(sortie, capacite, nouvelle);
        AjouterTexte(sortie, capacite, u"\n\nSoit le système y a été réinstallé,\nsoit quelqu'un se fait passer pour lui.\n"
                                       u"La liaison est refusée, le mot de passe n'est pas parti.\n\n(Pour l'accepter de "
                                       u"nouveau, effacez la ligne de cette adresse\ndans orvalde.ini.)");
    } else if (decision == EmpreintePremiere) {
        AjouterTexte(sortie, capacite, u"Première liaison avec cet ordinateur.\n\nSon empreinte :  ");
        AjouterAscii(sortie, capacite, nouvelle);
        AjouterTexte(sortie, capacite, u"\n\n");
        AjouterTexte(sortie, capacite, comparez);
        AjouterTexte(sortie, capacite, u"(Un système d'avant n'en affiche que les quatre premiers groupes.)\n\nEst-ce bien la même ?");
    }
}
