/*
 * Lends local sound devices to the remote computer as USB audio cards. ApparierCartesSon and
 * AppliquerPartagerSon fill the CartesSon table from the device names and from the sharing text;
 * BrancherCarteSon then attaches a lent card to a slot, and UrbCarteSon answers its control
 * requests or queues its audio packets in the card's flux. DetacherCarteSon frees the slot and
 * asks the card to stop. These steps share one lock, supplied through InitialiserVerrousCartes,
 * and replies leave through the TunnelSon callbacks.
 */
#include "carte_son.h"

#include <cstdio>
#include <cstring>
#include <initializer_list>

#include "flux_son.h"
#include "texte.h"

// Entries keep their place: the index gives the bus number, and DemarrerThreadCarte is handed a
// pointer into the array. A card that leaves keeps its entry until NouvelleCarteSon reuses it.
CarteSon CartesSon[CartesSonMax];
int NombreCartesSon = 0;
// Borrowed, not owned. While it is null Prendre and Rendre do nothing, and BrancherCarteSon
// refuses to attach a card.
Verrou* VerrouAppareilsCartes = nullptr;
Verrou VerrouEnumerationSon;
TunnelCartes TunnelSon;
uint32_t SonTampons = 3;
std::atomic<uint32_t> DemandeListeSon{0};

namespace {

void Prendre(void)
{
    if (VerrouAppareilsCartes) VerrouPrendre(VerrouAppareilsCartes);
}

void Rendre(void)
{
    if (VerrouAppareilsCartes) VerrouRendre(VerrouAppareilsCartes);
}

size_t Longueur(const char16_t* t)
{
    size_t n = 0;
    while (t[n]) n++;
    return n;
}

bool Egaux(const char16_t* a, const char16_t* b)
{
    while (*a && *a == *b) a++, b++;
    return *a == *b;
}

void CopierNom(char16_t* destination, const char16_t* source)
{
    size_t n = 0;
    for (; source && source[n] && n < NomCarteMax; n++) destination[n] = source[n];
    destination[n] = 0;
}

// One ASCII character for each code from 192 to 255: é is 233, so index 41, which is 'e'.
const char LettresLatin1[] = "AAAAAAACEEEEIIIIDNOOOOOxOUUUUYTsaaaaaaaceeeeiiiidnooooo/ouuuuyty";

// Makes the ASCII label that ChaineCarteSon sends, from the playback name or, without one, the
// recording name. At most 30 characters of the core are kept, and trailing spaces go before the
// suffix is added.
void FaireLibelle(CarteSon* c)
{
    const char16_t* source = c->lecture[0] ? c->lecture : c->enregistrement;
    const char16_t* noyau;
    size_t n = NoyauNom(source, &noyau);
    size_t k = 0;
    for (size_t i = 0; i < n && k < 30; i++) {
        char16_t u = noyau[i];
        c->libelle[k++] = u >= 32 && u <= 126 ? (char)u : u >= 192 && u <= 255 ? LettresLatin1[u - 192] : '_';
    }
    while (k > 0 && c->libelle[k - 1] == ' ') k--;
    snprintf(c->libelle + k, LibelleCarteMax - k, "%s", c->lecture[0] ? " (pret)" : " (micro)");
}

CarteSon* CarteDeNoms(const char16_t* lecture, const char16_t* enregistrement)
{
    for (int i = 0; i < NombreCartesSon; i++)
        if (Egaux(CartesSon[i].lecture, lecture) && Egaux(CartesSon[i].enregistrement, enregistrement)) return &CartesSon[i];
    return nullptr;
}

// Returns null when the table is full. A new entry is neither present nor lent yet, so the caller
// must set one of the two before the next call, or NouvelleCarteSon would hand out the same entry
// again.
CarteSon* CarteDeNomsOuNouvelle(const char16_t* lecture, const char16_t* enregistrement)
{
    CarteSon* c = CarteDeNoms(lecture, enregistrement);
    if (c) return c;
    c = NouvelleCarteSon();
    if (c) RemplirCarteSon(c, lecture, enregistrement);
    return c;
}

// -1 marks a card with no slot, so a negative emplacement must match nothing; otherwise it would
// find the first unattached card.
CarteSon* CarteDeEmplacement(int emplacement)
{
    for (int i = 0; i < NombreCartesSon; i++)
        if (CartesSon[i].emplacement == emplacement && emplacement >= 0) return &CartesSon[i];
    return nullptr;
}

uint16_t Le16(const uint8_t* p) { return (uint16_t)(p[0] | p[1] << 8); }

// ConfigurationCarteSon copies ranges of these bytes by offset (28 and 90), so a change of length
// or order here has to be carried there too.
const uint8_t Configuration[] = {
    0x09, 0x02, 0xC2, 0x00, 0x03, 0x01, 0x00, 0x80, 0x32,              // configuration
    0x09, 0x04, 0x00, 0x00, 0x00, 0x01, 0x01, 0x00, 0x00,              // interface 0, audio control
    0x0A, 0x24, 0x01, 0x00, 0x01, 0x48, 0x00, 0x02, 0x01, 0x02,        // AC header
    0x0C, 0x24, 0x02, 0x01, 0x01, 0x01, 0x00, 0x02, 0x03, 0x00, 0x00, 0x00,  // input terminal 1
    0x0A, 0x24, 0x06, 0x02, 0x01, 0x01, 0x01, 0x00, 0x00, 0x00,        // feature unit 2
    0x09, 0x24, 0x03, 0x03, 0x01, 0x03, 0x00, 0x02, 0x00,              // output terminal 3
    0x0C, 0x24, 0x02, 0x04, 0x03, 0x06, 0x00, 0x02, 0x03, 0x00, 0x00, 0x00,  // input terminal 4
    0x0A, 0x24, 0x06, 0x05, 0x04, 0x01, 0x01, 0x00, 0x00, 0x00,        // feature unit 5
    0x09, 0x24, 0x03, 0x06, 0x01, 0x01, 0x00, 0x05, 0x00,              // output terminal 6
    0x09, 0x04, 0x01, 0x00, 0x00, 0x01, 0x02, 0x00, 0x00,              // interface 1 alt 0
    0x09, 0x04, 0x01, 0x01, 0x01, 0x01, 0x02, 0x00, 0x00,              // interface 1 alt 1
    0x07, 0x24, 0x01, 0x01, 0x01, 0x01, 0x00,                          // AS general
    0x0B, 0x24, 0x02, 0x01, 0x02, 0x02, 0x10, 0x01, 0x80, 0xBB, 0x00,  // format type I, 48000 Hz
    0x09, 0x05, 0x01, 0x09, 0xC4, 0x00, 0x01, 0x00, 0x00,              // endpoint 0x01
    0x07, 0x25, 0x01, 0x01, 0x00, 0x00, 0x00,                          // CS endpoint
    0x09, 0x04, 0x02, 0x00, 0x00, 0x01, 0x02, 0x00, 0x00,              // interface 2 alt 0
    0x09, 0x04, 0x02, 0x01, 0x01, 0x01, 0x02, 0x00, 0x00,              // interface 2 alt 1
    0x07, 0x24, 0x01, 0x06, 0x01, 0x01, 0x00,                          // AS general
    0x0B, 0x24, 0x02, 0x01, 0x02, 0x02, 0x10, 0x01, 0x80, 0xBB, 0x00,  // format type I
    0x09, 0x05, 0x82, 0x05, 0xC4, 0x00, 0x01, 0x00, 0x00,              // endpoint 0x82
    0x07, 0x25, 0x01, 0x01, 0x00, 0x00, 0x00,                          // CS endpoint
};
static_assert(sizeof Configuration == TailleConfigurationComplete, "194 bytes");

}  // namespace

const uint8_t DescripteurAppareilSon[TailleDescripteurAppareil] = {0x12, 0x01, 0x10, 0x01, 0x00, 0x00, 0x00, 0x40, 0x09,
                                                                   0x12, 0x02, 0x0C, 0x00, 0x01, 0x01, 0x02, 0x03, 0x01};

void InitialiserVerrousCartes(Verrou* verrouAppareils)
{
    VerrouAppareilsCartes = verrouAppareils;
    VerrouInitialiser(&VerrouEnumerationSon);
}

// Looks for a reusable entry before growing the table. The test on flux matters because
// DetacherCarteSon clears the slot but leaves flux in place. A reused entry comes back with its
// old content, so RemplirCarteSon must follow.
CarteSon* NouvelleCarteSon(void)
{
    for (int i = 0; i < NombreCartesSon; i++) {
        CarteSon& c = CartesSon[i];
        if (!c.present && !c.prete && c.emplacement < 0 && !c.flux) return &c;
    }
    if (NombreCartesSon >= CartesSonMax) return nullptr;
    CarteSon* c = &CartesSon[NombreCartesSon++];
    memset(c, 0, sizeof *c);
    c->emplacement = -1;
    return c;
}

// Wipes the entry first, so the names must not point into it and no flux may hang from it. The bus
// follows from the index: entry 2 gets BusPremiereCarte + 2.
void RemplirCarteSon(CarteSon* c, const char16_t* lecture, const char16_t* enregistrement)
{
    memset(c, 0, sizeof *c);
    CopierNom(c->lecture, lecture);
    CopierNom(c->enregistrement, enregistrement);
    c->emplacement = -1;
    c->bus = BusPremiereCarte + (uint32_t)(c - CartesSon);
    FaireLibelle(c);
}

// Decides whether a playback and a recording name belong to the same card. Equal cores match.
// Otherwise the shorter must be a prefix of the longer, have more than 5 units, and come from a
// name of at least 31 units not ending in ')': a 7-unit core from a 20-unit name is refused even
// as a perfect prefix.
bool NomsApparies(const char16_t* p, const char16_t* r)
{
    const char16_t *cp, *cr;
    size_t lp = NoyauNom(p, &cp), lr = NoyauNom(r, &cr);
    size_t court = lp < lr ? lp : lr;
    for (size_t i = 0; i < court; i++)
        if (cp[i] != cr[i]) return false;
    if (lp == lr) return true;
    // A name the system cut at 31 units: its core is a prefix of the other's.
    const char16_t* proprietaire = lp < lr ? p : r;
    size_t n = Longueur(proprietaire);
    return court > 5 && n > 30 && proprietaire[n - 1] != u')';
}

// Pairs each playback name with the first free recording name that fits, then turns leftover
// recording names into cards of their own. The pairs are built before the lock is taken; under it,
// present is cleared everywhere and set again for the pairs found, so vanished devices drop out
// while lent ones keep their entry. Returns the number of list lines.
int ApparierCartesSon(const char16_t (*sorties)[NomCarteMax + 1], int nSorties, const char16_t (*entrees)[NomCarteMax + 1],
                      int nEntrees)
{
    struct Paire {
        const char16_t *lecture, *enregistrement;
    } paires[2 * NomsSonMax];
    int nPaires = 0;
    bool prise[NomsSonMax] = {};
    if (nSorties > NomsSonMax) nSorties = NomsSonMax;
    if (nEntrees > NomsSonMax) nEntrees = NomsSonMax;
    for (int i = 0; i < nSorties; i++) {
        if (!sorties[i][0]) continue;
        const char16_t* r = u"";
        for (int j = 0; j < nEntrees; j++)
            if (!prise[j] && entrees[j][0] && NomsApparies(sorties[i], entrees[j])) {
                prise[j] = true;
                r = entrees[j];
                break;
            }
        paires[nPaires++] = {sorties[i], r};
    }
    for (int j = 0; j < nEntrees; j++)
        if (!prise[j] && entrees[j][0]) paires[nPaires++] = {u"", entrees[j]};
    Prendre();
    for (int i = 0; i < NombreCartesSon; i++) CartesSon[i].present = 0;
    for (int k = 0; k < nPaires; k++) {
        CarteSon* c = CarteDeNomsOuNouvelle(paires[k].lecture, paires[k].enregistrement);
        if (c) c->present = 1;
    }
    Rendre();
    return ElementListeSon(-1, nullptr, nullptr);
}

// Lending is reset and rebuilt from the text. A card named there but not plugged in gets an entry
// too, which ApparierCartesSon finds again by its names.
void AppliquerPartagerSon(const char* texte)
{
    Prendre();
    for (int i = 0; i < NombreCartesSon; i++) CartesSon[i].prete = 0;
    LirePartagerSon(
        texte,
        [](void*, const char16_t* lecture, const char16_t* enregistrement) {
            CarteSon* c = CarteDeNomsOuNouvelle(lecture, enregistrement);
            if (c) c->prete = 1;
        },
        nullptr);
    Rendre();
}

// Writes each lent card as S:, the playback name, |E:, the recording name and a semicolon; a
// missing name leaves its place empty. Writing stops at the first card for which
// PlaceCartePartagee bytes are not left.
void EcrirePartagerSon(char* texte, size_t capacite)
{
    if (!capacite) return;
    texte[0] = 0;
    Prendre();
    for (int i = 0; i < NombreCartesSon; i++) {
        const CarteSon& c = CartesSon[i];
        if (!c.prete) continue;
        size_t n = strlen(texte);
        // The Part's room for one more card: the text plus 328 bytes stays within 8192.
        if (n + PlaceCartePartagee > PartagerSonMax || n + PlaceCartePartagee > capacite) break;
        char carte[PlaceCartePartagee + 8] = "S:";
        EchapperNom(c.lecture, carte, sizeof carte);
        strcat(carte, "|E:");
        EchapperNom(c.enregistrement, carte, sizeof carte);
        strcat(carte, ";");
        strcat(texte, carte);
    }
    Rendre();
}

// Numbers the lines of the list: a card present or lent takes one line, and a second one when
// dernier.enMarche is set. With two lines for the first card and one for the next, 2 finds the
// second card, and -1 matches nothing and returns the count, 3. A number past the end returns 0
// and leaves the outputs untouched.
int ElementListeSon(int numero, CarteSon** carte, int* genre)
{
    int k = 0;
    for (int i = 0; i < NombreCartesSon; i++) {
        CarteSon& c = CartesSon[i];
        if (!c.present && !c.prete) continue;
        for (int ligne = 0; ligne < (c.dernier.enMarche ? 2 : 1); ligne++, k++) {
            if (k == numero) {
                if (carte) *carte = &c;
                if (genre) *genre = ligne;
                return 1;
            }
        }
    }
    return numero < 0 ? k : 0;
}

// Starts t afresh, so it needs room for at least the terminator. The wording is feminine for
// lecture and masculine for enregistrement, hence the paired texts. A status outside the listed
// ones falls to the last text.
void TexteStatutSon(uint8_t statut, uint32_t code, uint8_t autreNom, bool enregistrement, char16_t* t, size_t capacite)
{
    t[0] = 0;
    switch (statut) {
    case SonPasDemande:
        AjouterTexte(t, capacite, enregistrement ? u"pas demandé par l'ordinateur distant" : u"pas demandée par l'ordinateur distant");
        break;
    case SonOuvert: AjouterTexte(t, capacite, enregistrement ? u"ouvert" : u"ouverte"); break;
    case SonRefuse: {
        AjouterTexte(t, capacite, enregistrement ? u"REFUSÉ par le système" : u"REFUSÉE par le système");
        AjouterTexte(t, capacite, u" (code ");
        AjouterNombre(t, capacite, code);
        AjouterTexte(t, capacite, code == 4 ? u" : déjà pris" : code == 6 ? u" : pas de pilote" : code == 7 ? u" : mémoire"
                                  : code == 32 ? u" : format refusé" : u"");
        AjouterTexte(t, capacite, u")");
        break;
    }
    case SonIntrouvable: AjouterTexte(t, capacite, u"INTROUVABLE (plus de périphérique de ce nom)"); break;
    case SonEnPanne: AjouterTexte(t, capacite, u"EN PANNE (ne rendait plus rien)"); break;
    default:
        AjouterTexte(t, capacite, enregistrement ? u"EMBALLÉ (rendait tout sans le prendre)" : u"EMBALLÉE (rendait tout sans le jouer)");
        break;
    }
    if (autreNom) AjouterTexte(t, capacite, u" ; le système lui donnait un AUTRE NOM");
}

// Does more than give a text: on a card's own line it toggles prete, so each call changes the
// lending. The other line only reports the last loan. A number that is not in the list gives an
// empty text and changes nothing.
void TexteCarteSon(int numero, char16_t* t, size_t capacite)
{
    if (!capacite) return;
    t[0] = 0;
    Prendre();
    CarteSon* c = nullptr;
    int genre = LigneCarte;
    if (!ElementListeSon(numero, &c, &genre) || !c) {
        Rendre();
        return;
    }
    if (genre == LigneCarte) {
        c->prete = !c->prete;
        if (!c->prete) {
            AjouterTexte(t, capacite, u"Cette carte son n'est plus prêtée.");
        } else {
            AjouterTexte(t, capacite, u"Carte son prêtée.\n\nLecture : ");
            AjouterTexte(t, capacite, c->lecture[0] ? c->lecture : u"aucune (ce qui est joué là-bas se perd)");
            AjouterTexte(t, capacite, u"\nEnregistrement : ");
            AjouterTexte(t, capacite, c->enregistrement[0] ? c->enregistrement : u"aucun");
            AjouterTexte(t, capacite,
                         u"\n\nAvec la case « Prêter mes ports COM et mes appareils USB » cochée, l'ordinateur distant la verra "
                         u"comme une carte son de plus, dès la liaison. Rien n'est à installer ici. Pendant toute la liaison, ses "
                         u"périphériques restent ouverts ici (témoin de micro allumé).");
        }
    } else {
        const DernierPret& d = c->dernier;
        char16_t statut[160];
        AjouterTexte(t, capacite, u"Dernier prêt de cette carte son.\n");
        if (c->lecture[0]) {
            TexteStatutSon(d.statutLecture, d.codeLecture, d.autreNomLecture, false, statut, 160);
            AjouterTexte(t, capacite, u"\nLecture : ");
            AjouterTexte(t, capacite, statut);
            AjouterTexte(t, capacite, u". Ouverte ");
            AjouterNombre(t, capacite, d.ouverturesLecture);
            AjouterTexte(t, capacite, u" fois, ");
            AjouterNombre(t, capacite, d.pannesLecture);
            AjouterTexte(t, capacite, u" panne(s) ; ");
            AjouterNombre(t, capacite, d.tamponsGardes);
            AjouterTexte(t, capacite, u" tampons de 10 ms en file, tous rendus ensemble ");
            AjouterNombre(t, capacite, d.tousRendus);
            AjouterTexte(t, capacite, u" fois.\n");
        }
        if (c->enregistrement[0]) {
            TexteStatutSon(d.statutEnregistrement, d.codeEnregistrement, d.autreNomEnregistrement, true, statut, 160);
            AjouterTexte(t, capacite, u"\nEnregistrement : ");
            AjouterTexte(t, capacite, statut);
            AjouterTexte(t, capacite, u". Ouvert ");
            AjouterNombre(t, capacite, d.ouverturesEnregistrement);
            AjouterTexte(t, capacite, u" fois, ");
            AjouterNombre(t, capacite, d.pannesEnregistrement);
            AjouterTexte(t, capacite, u" panne(s).\n");
        }
        if (d.fermeturesRefusees) {
            AjouterTexte(t, capacite, u"\n");
            AjouterNombre(t, capacite, d.fermeturesRefusees);
            AjouterTexte(t, capacite, u" fermeture(s) refusée(s) par le système.\n");
        }
    }
    Rendre();
}

// The output needs TailleConfigurationComplete bytes. With recording the full 194 are copied;
// without, 27 + 31 + 52 = 110 are assembled, the 0x6E announced in Tete.
size_t ConfigurationCarteSon(const CarteSon* c, uint8_t* sortie)
{
    if (c->enregistrement[0]) {
        memcpy(sortie, Configuration, sizeof Configuration);
        return sizeof Configuration;
    }
    // Without recording: two interfaces, the AC header for one streaming interface, and
    // neither the recording terminals nor interface 2.
    static const uint8_t Tete[] = {0x09, 0x02, 0x6E, 0x00, 0x02, 0x01, 0x00, 0x80, 0x32,
                                   0x09, 0x04, 0x00, 0x00, 0x00, 0x01, 0x01, 0x00, 0x00,
                                   0x09, 0x24, 0x01, 0x00, 0x01, 0x28, 0x00, 0x01, 0x01};
    size_t n = 0;
    memcpy(sortie, Tete, sizeof Tete);
    n += sizeof Tete;
    memcpy(sortie + n, Configuration + 28, 31);  // terminal 1, unit 2, terminal 3
    n += 31;
    memcpy(sortie + n, Configuration + 90, 52);  // interface 1 and its endpoint
    n += 52;
    return n;
}

// Builds a USB string descriptor: total length, type 3, then each character in two bytes, so
// QUILOR takes 2 + 12 = 14. The zero high byte relies on ASCII text, which FaireLibelle ensures
// for libelle. Index 0 gives the language list, and an index above 3 returns 0.
size_t ChaineCarteSon(const CarteSon* c, int index, uint8_t* sortie)
{
    char texte[64];
    switch (index) {
    case 0:
        sortie[0] = 4, sortie[1] = 3, sortie[2] = 0x09, sortie[3] = 0x04;
        return 4;
    case 1: snprintf(texte, sizeof texte, "QUILOR"); break;
    case 2: snprintf(texte, sizeof texte, "%s", c->libelle); break;
    case 3: snprintf(texte, sizeof texte, "9-%u", (unsigned)c->bus); break;
    default: return 0;
    }
    size_t n = strlen(texte);
    if (n > 62) n = 62;
    sortie[0] = (uint8_t)(2 + 2 * n);
    sortie[1] = 3;
    for (size_t i = 0; i < n; i++) sortie[2 + 2 * i] = (uint8_t)texte[i], sortie[3 + 2 * i] = 0;
    return 2 + 2 * n;
}

int FicheCarteSon(FicheUsb* f, const CarteSon* c)
{
    memset(f, 0, sizeof *f);
    snprintf(f->chemin, sizeof f->chemin, "/quilor/bureau-a-distance/son%u", (unsigned)c->bus);
    snprintf(f->busId, sizeof f->busId, "9-%u", (unsigned)c->bus);
    f->busNum = 9;
    f->devNum = c->bus;
    f->vitesse = 2;
    f->idVendor = 0x1209;
    f->idProduct = 0x0C02;
    f->bcdDevice = 0x0100;
    f->configuration = 1;
    f->nConfigurations = 1;
    f->nInterfaces = c->enregistrement[0] ? 3 : 2;
    return f->nInterfaces;
}

// Answers one control request from its 8-byte setup packet; UrbCarteSon calls it under the lock,
// and c->flux must be set. Returns 0 for a request it does not accept, leaving the outputs alone,
// and UrbCarteSon then answers UrbBloque. Accepted reads are gathered in tampon first, so that one
// place can cut them to the requested length.
int RequeteCarteSon(CarteSon* c, const uint8_t s[8], const uint8_t* donnees, uint32_t nDonnees, uint8_t reponse[256],
                    uint32_t* nReponse)
{
    FluxCarteSon* f = c->flux;
    const uint8_t type = s[0], requete = s[1];
    const uint16_t valeur = Le16(s + 2), index = Le16(s + 4), longueur = Le16(s + 6);
    const bool micro = c->enregistrement[0] != 0;
    uint32_t n = 0;
    bool accepte = false;
    uint8_t tampon[TailleConfigurationComplete];
    if (type == 0x00 && (requete == 5 || requete == 9)) {
        accepte = true;
    } else if (type == 0x01 && requete == 11) {
        // Interface 0 has no alternate but 0; interfaces 1 and 2 have 0 and 1, and 2 exists only
        // with a recording device.
        if (index == 0 && valeur == 0) {
            accepte = true;
        } else if (index == 1 && valeur <= 1) {
            ChangerAlternanceLecture(c, (uint8_t)valeur);
            accepte = true;
        } else if (index == 2 && valeur <= 1 && micro) {
            ChangerAlternanceEnregistrement(c, (uint8_t)valeur);
            accepte = true;
        }
    } else if (type == 0x02 && requete == 1) {
        accepte = true;
    } else if ((type == 0x80 || type == 0x81 || type == 0x82) && requete == 0) {
        tampon[0] = tampon[1] = 0;
        n = 2, accepte = true;
    } else if (type == 0x80 && requete == 6) {
        // The high byte is the descriptor type and the low byte its index: 0x0302 asks for string
        // 2, the label.
        const int genre = valeur >> 8, numero = valeur & 0xFF;
        if (genre == 1 && numero == 0) {
            memcpy(tampon, DescripteurAppareilSon, TailleDescripteurAppareil);
            n = TailleDescripteurAppareil, accepte = true;
        } else if (genre == 2 && numero == 0) {
            n = (uint32_t)ConfigurationCarteSon(c, tampon), accepte = true;
        } else if (genre == 3 && numero <= 3) {
            n = (uint32_t)ChaineCarteSon(c, numero, tampon), accepte = true;
        }
    } else if (type == 0x80 && requete == 8) {
        tampon[0] = 1;
        n = 1, accepte = true;
    } else if (type == 0x81 && requete == 0x0A) {
        if (index == 0 || index == 1 || (index == 2 && micro)) {
            tampon[0] = index == 0 ? 0 : index == 1 ? f->altLecture : f->altEnregistrement;
            n = 1, accepte = true;
        }
    } else if ((type == 0x21 && requete == 0x01) || (type == 0xA1 && requete == 0x81)) {
        // The high byte of index is the feature unit, 2 for playback and 5 for recording. muet
        // refers to the flux field itself, so a write takes effect there, and values other than 0
        // and 1 are refused.
        if (valeur == 0x0100 && (index == 0x0200 || (index == 0x0500 && micro))) {
            uint8_t& muet = index == 0x0200 ? f->muetLecture : f->muetEnregistrement;
            if (type == 0xA1) {
                tampon[0] = muet;
                n = 1, accepte = true;
            } else if (longueur && nDonnees && donnees[0] <= 1) {
                muet = donnees[0];
                accepte = true;
            }
        }
    } else if ((type == 0x22 && requete == 0x01) || (type == 0xA2 && requete == 0x81)) {
        if (valeur == 0x0100 && (index == 0x01 || (index == 0x82 && micro))) {
            if (type == 0xA2) {
                tampon[0] = 0x80, tampon[1] = 0xBB, tampon[2] = 0;
                n = 3, accepte = true;
            } else if (nDonnees >= 3 && longueur >= 3) {
                accepte = (donnees[0] | donnees[1] << 8 | donnees[2] << 16) == 48000;
            }
        }
    }
    if (!accepte) return 0;
    if (type & 0x80) {
        // A host may ask for just the first 9 bytes of the configuration to learn its length; it
        // then gets 9, not 194.
        if (n > longueur) n = longueur;
        memcpy(reponse, tampon, n);
        *nReponse = n;
    } else {
        *nReponse = longueur;
    }
    return 1;
}

// Attaches the lent card with this bus to a slot. A card that has a slot, or still has the flux of
// an earlier loan, is refused. flux and arret are set before the thread starts, because it
// receives c, and a failed start takes flux back. The import reply is built under the lock but
// sent after its release.
int BrancherCarteSon(int emplacement, uint32_t bus)
{
    if (!VerrouAppareilsCartes) return 0;
    Prendre();
    CarteSon* c = nullptr;
    for (int i = 0; i < NombreCartesSon; i++)
        if (CartesSon[i].bus == bus) c = &CartesSon[i];
    if (!c || !c->prete || c->emplacement >= 0 || c->flux) {
        Rendre();
        return 0;
    }
    uint64_t maintenant = TunnelSon.Maintenant ? TunnelSon.Maintenant() : 0;
    FluxCarteSon* f = NouveauFluxCarteSon(maintenant);
    if (!f) {
        Rendre();
        return 0;
    }
    c->flux = f;
    c->arret = 0;
    CopierDernierPret(c);
    if (!TunnelSon.DemarrerThreadCarte || !TunnelSon.DemarrerThreadCarte(c)) {
        c->flux = nullptr;
        LibererFluxCarteSon(f);
        Rendre();
        return 0;
    }
    c->emplacement = emplacement;
    uint8_t reponse[TailleRepImportRefus + TailleFicheUsb];
    EcrireRepImport(reponse, 0);
    FicheUsb fiche;
    FicheCarteSon(&fiche, c);
    EcrireFicheUsb(fiche, reponse + TailleRepImportRefus);
    Rendre();
    if (TunnelSon.RepondreImport) TunnelSon.RepondreImport(emplacement, reponse, sizeof reponse);
    return 1;
}

// Frees the slot at once, so later packets for it find no card, and sets arret as the request to
// stop. flux is left in place, which keeps BrancherCarteSon and NouvelleCarteSon off this entry as
// long as it is set.
void DetacherCarteSon(int emplacement)
{
    Prendre();
    CarteSon* c = CarteDeEmplacement(emplacement);
    if (c) {
        c->arret = 1;
        c->emplacement = -1;
    }
    Rendre();
}

// Handles one message for an attached card with the lock held, TunnelSon replies included. Returns
// 0 when there is no such card, the endpoint is above 15 or the packet sizes do not add up; a
// request refused with UrbBloque still returns 1.
int UrbCarteSon(int emplacement, const EnteteUrb& e, const uint8_t* charge, uint32_t nCharge)
{
    if (e.endpoint > 15) return 0;
    Prendre();
    CarteSon* c = CarteDeEmplacement(emplacement);
    if (!c || !c->flux) {
        Rendre();
        return 0;
    }
    FluxCarteSon* f = c->flux;
    const bool iso = e.nPaquets != PasIsochrone && e.nPaquets != 0;
    const bool entree = e.direction == 1;
    int garde = 1;
    if (e.commande == CmdUnlink) {
        bool trouve = false;
        for (UrbSon* file : {f->sortie, f->entree}) {
            // A reference to the queue's own counter, so that n-- shortens the queue; memmove
            // keeps the remaining requests in order.
            uint32_t& n = file == f->sortie ? f->nSortie : f->nEntree;
            for (uint32_t i = 0; i < n; i++)
                if (file[i].seqnum == e.drapeaux) {
                    memmove(&file[i], &file[i + 1], (n - i - 1) * sizeof(UrbSon));
                    n--;
                    trouve = true;
                    break;
                }
        }
        if (TunnelSon.RepondreUnlink) TunnelSon.RepondreUnlink(emplacement, e.seqnum, trouve ? UrbDelie : 0);
    } else if (!iso && e.endpoint != 0) {
        if (TunnelSon.RepondreUrb) TunnelSon.RepondreUrb(emplacement, e.seqnum, UrbBloque, nullptr, 0);
    } else if (!iso) {
        uint8_t reponse[256];
        uint32_t n = 0;
        int bon = RequeteCarteSon(c, e.setup, entree ? nullptr : charge, entree ? 0 : nCharge, reponse, &n);
        if (TunnelSon.RepondreUrb)
            TunnelSon.RepondreUrb(emplacement, e.seqnum, bon ? 0 : UrbBloque, bon && entree ? reponse : nullptr, bon ? n : 0);
    } else {
        uint64_t maintenant = TunnelSon.Maintenant ? TunnelSon.Maintenant() : 0;
        // Outgoing samples come first in charge, then the packet descriptors; an incoming request
        // carries descriptors only. Testing donnees > nCharge before the subtraction keeps it from
        // wrapping, and the limit on nPaquets also bounds the paquets array.
        uint32_t donnees = entree ? 0 : e.longueur;
        if (e.nPaquets > PaquetsUrbMax || donnees > nCharge || nCharge - donnees < e.nPaquets * TailleDescripteurIso) {
            garde = 0;
        } else if (!entree && e.endpoint == 1 && f->altLecture == 1 && f->nSortie < UrbsFileMax) {
            AjouterUrbSortie(c, e, charge, nCharge, maintenant);
        } else if (entree && e.endpoint == 2 && c->enregistrement[0] && f->altEnregistrement == 1 && f->nEntree < UrbsFileMax) {
            AjouterUrbEntree(c, e, charge, nCharge, maintenant);
        } else {
            // An alternate setting other than 1, a full queue or a wrong endpoint ends here: each
            // packet goes back with UrbBloque and a real length of 0.
            DescripteurIso paquets[PaquetsUrbMax];
            for (uint32_t i = 0; i < e.nPaquets; i++) {
                LireDescripteurIso(charge + donnees + i * TailleDescripteurIso, &paquets[i]);
                paquets[i].longueurReelle = 0;
                paquets[i].statut = UrbBloque;
            }
            if (TunnelSon.RepondreUrbIso)
                TunnelSon.RepondreUrbIso(emplacement, e.seqnum, UrbBloque, paquets, e.nPaquets, nullptr, 0);
        }
    }
    Rendre();
    return garde;
}
