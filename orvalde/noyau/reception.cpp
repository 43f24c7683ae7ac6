/*
 * Runs the receiving end of a link: BoucleReception takes records one by one and hands each to
 * TraiterMessage, which dispatches on the first byte and answers whether to go on or why to stop.
 * Changed screen areas are merged into one dirty rectangle that is taken and emptied under the
 * clipboard lock. The loop lives as long as its generation number is the current one, so the
 * number must be drawn from NouvelleGenerationReception before it starts.
 */
#include "reception.h"

#include <cstdlib>
#include <cstring>

#include "gestion_distante.h"
#include "presse_papiers.h"
#include "reception_fichiers.h"
#include "son.h"
#include "texte.h"
#include "tunnel.h"

namespace {

RectangleEcran rectangleSale = {0, 0, 0, 0};
uint32_t derniereGeneration;

}  // namespace

std::atomic<uint32_t> GenerationReception{0};

uint32_t NouvelleGenerationReception(void)
{
    // 0 is the value that means no receiver, so the wrap after 0xFFFFFFFF goes to 1.
    if (++derniereGeneration == 0) derniereGeneration = 1;
    GenerationReception.store(derniereGeneration);
    return derniereGeneration;
}

const char16_t* TexteFinLiaison(uintptr_t raison)
{
    switch (raison) {
    case FinNormale: return u"La liaison est finie.";
    case FinSonFaux: return u"L'ordinateur distant a envoyé un son faux : la liaison est coupée.";
    case FinFichierFaux: return u"L'ordinateur distant a envoyé un message de fichier faux : la liaison est coupée.";
    case FinImagePresseFausse:
        return u"L'ordinateur distant a envoyé une image de presse-papiers fausse : la liaison est coupée.";
    default: return u"L'ordinateur distant a envoyé une image fausse : la liaison est coupée.";
    }
}

void AgrandirRectangleSale(const RectangleEcran& r)
{
    VerrouPrendre(&VerrouPressePapiers);
    RectangleEcran& s = rectangleSale;
    // Empty means gauche >= droite; then r is copied, since a union with the zero rectangle would
    // stretch to the origin. Otherwise spans 10..20 and 15..30 give 10..30.
    if (s.gauche >= s.droite) {
        s = r;
    } else {
        if (r.gauche < s.gauche) s.gauche = r.gauche;
        if (r.haut < s.haut) s.haut = r.haut;
        if (r.droite > s.droite) s.droite = r.droite;
        if (r.bas > s.bas) s.bas = r.bas;
    }
    VerrouRendre(&VerrouPressePapiers);
}

RectangleEcran PrendreRectangleSale(void)
{
    VerrouPrendre(&VerrouPressePapiers);
    RectangleEcran r = rectangleSale;
    rectangleSale = {0, 0, 0, 0};
    VerrouRendre(&VerrouPressePapiers);
    return r;
}

int TraiterMessage(const uint8_t* message, size_t n, TamponsLiaison* tampons)
{
    const uint8_t options = LaLiaison.options;
    // message[0] is read unchecked, so n must be at least 1; BoucleReception stops on 0. Types are
    // per direction: an incoming 7 is tunnel data, while the 7 sent below acknowledges a screen.
    switch (message[0]) {
    case 3: {
        RectangleEcran r;
        if (!tampons || !DecoderEcran(message, n, tampons->image, tampons->largeur, tampons->hauteur, &r))
            return FinImageFausse;
        // Done before the test for an empty rectangle, so a record that changes nothing is
        // acknowledged too.
        if (options & OptionAccuseEcran) {
            const uint8_t recu = 7;
            if (!EnvoyerMessage(&recu, 1)) return FinNormale;
        }
        if (r.gauche < r.droite) {
            AgrandirRectangleSale(r);
            if (Appels.Poster) Appels.Poster(AppEcranChange, 0, 0);
        }
        return ReceptionContinue;
    }
    case 4:
        return FinNormale;
    case 5:
        return RecevoirTextePresse(message, n, tampons);
    case 7:
        RecevoirTunnel(message, n);
        return ReceptionContinue;
    case 8:
        return (options & OptionSon) ? RecevoirSonDistant(message, n) : ReceptionContinue;
    case 9:
        return (options & OptionFichiers) ? TraiterFichier(message, n) : ReceptionContinue;
    case 10:
        return RecevoirImagePresse(message, n, tampons);
    case 11:
        TraiterReponseGestion(message, n);
        return ReceptionContinue;
    default:
        return ReceptionContinue;
    }
}

int BoucleReception(uint32_t generation)
{
    TamponsLiaison* tampons = TamponsPrendre(LaLiaison.tampons);
    DemarrerSonDistant();
    LaLiaison.dernierRecu.store(Tick());
    int raison = FinNormale;
    while (GenerationReception.load() == generation) {
        uint8_t* message;
        size_t n = RecevoirMessage(&message);
        // With no record to handle the loop ends while raison is still FinNormale.
        if (!n) break;
        LaLiaison.dernierRecu.store(Tick());
        LaLiaison.accuseEcran = (LaLiaison.options & OptionAccuseEcran) != 0;
        int r = TraiterMessage(message, n, tampons);
        // The record belongs to this loop and is freed before the result is examined, so both ways
        // out release it.
        free(message);
        if (r != ReceptionContinue) {
            raison = r;
            break;
        }
    }
    FermerSortieSon(&SortieSonDistant);
    // Lent devices end with the link; their threads see their generations gone.
    FermerTousEmplacements();
    if (Appels.Poster && GenerationReception.load() == generation) Appels.Poster(AppFinLiaison, (uintptr_t)raison, 0);
    // The last holder frees the frame buffer: teardown may already have let go.
    TamponsRendre(tampons);
    return raison;
}
