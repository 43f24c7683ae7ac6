// Connection and hybrid handshake: the client hello (greeting, X25519 public key, ML-KEM-1024
// encapsulation key), the signed server reply, the fingerprint check, the two record keys,
// then the login and the option agreement.
#include "liaison.h"

#include <climits>
#include <cstdlib>
#include <cstring>

#include "accueil.h"
#include "bytes.h"
#include "ed25519.h"
#include "empreinte.h"
#include "hmac_hkdf.h"
#include "mlkem.h"
#include "presse_papiers.h"
#include "random.h"
#include "sha2.h"
#include "texte.h"
#include "x25519.h"

Liaison LaLiaison;
// Points to a literal or to LaLiaison.texte, so it is never freed; in the second case the next
// login overwrites the text.
const char16_t* MessageLiaison = u"";
Verrou VerrouEnvoi;
Verrou VerrouPressePapiers;
Verrou VerrouFichiers;

// Must run before the locks are first used, for example by FermerPriseLiaison.
void InitialiserVerrousLiaison(void)
{
    VerrouInitialiser(&VerrouEnvoi);
    VerrouInitialiser(&VerrouPressePapiers);
    VerrouInitialiser(&VerrouFichiers);
}

// Returns a block with one reference, owned by the caller, or null. The zeroed memory leaves the
// clipboard pointers null, which TamponsRendre relies on when it frees them.
TamponsLiaison* TamponsNouveaux(uint32_t largeur, uint32_t hauteur)
{
    TamponsLiaison* t = (TamponsLiaison*)calloc(1, sizeof(TamponsLiaison));
    if (!t) return nullptr;
    // The cast comes before the product, so that width times height is computed as a size_t.
    t->image = (uint32_t*)calloc((size_t)largeur * hauteur, 4);
    if (!t->image) {
        free(t);
        return nullptr;
    }
    t->largeur = largeur;
    t->hauteur = hauteur;
    t->references.store(1);
    return t;
}

// The caller must be sure the block is still alive, normally through a reference someone holds;
// the count alone cannot revive a freed block. Null passes through.
TamponsLiaison* TamponsPrendre(TamponsLiaison* tampons)
{
    if (tampons) tampons->references.fetch_add(1);
    return tampons;
}

void TamponsRendre(TamponsLiaison* tampons)
{
    // fetch_sub returns the count before the subtraction, so 1 means this was the last reference
    // and the memory can go.
    if (!tampons || tampons->references.fetch_sub(1) != 1) return;
    free(tampons->image);
    free(tampons->textePresse);
    free(tampons->imagePresse);
    LibererImageEntrante(tampons->imageEntrante);
    free(tampons);
}

int TailleEcranAcceptee(uint32_t largeur, uint32_t hauteur)
{
    return largeur >= 64 && largeur <= 8192 && hauteur >= 64 && hauteur <= 8192;
}

// Returns 1 only when all n bytes have arrived. On 0, delaiDepasse tells a timeout from a closed
// or broken connection, and Poignee chooses its message from it.
int RecevoirTout(void* tampon, size_t n)
{
    LaLiaison.delaiDepasse = 0;
    uint8_t* p = (uint8_t*)tampon;
    Prise prise = LaLiaison.prise.load();
    while (n > 0) {
        if (LaLiaison.echeanceActive) {
            // One deadline for the whole read: a peer trickling bytes cannot hold the window.
            int32_t reste = (int32_t)(LaLiaison.echeance - Tick());
            // The signed difference stays right when the tick counter wraps: a deadline of 0x10
            // seen at 0xFFFFFFF0 still leaves 32 ms.
            if (reste <= 0) {
                LaLiaison.delaiDepasse = 1;
                return 0;
            }
            // Each pass gives the socket only the time that is left. This shortened timeout stays
            // on the socket afterwards, so Identifier sets a new one once the login is answered.
            PriseDelaiReception(prise, (uint32_t)reste);
        }
        int r = PriseRecevoir(prise, p, n > INT_MAX ? INT_MAX : (int)n);
        if (r == 0) return 0;
        if (r < 0) {
            LaLiaison.delaiDepasse = r == PriseDelaiDepasse;
            return 0;
        }
        p += r;
        n -= (size_t)r;
    }
    return 1;
}

// The exchange hands the socket to a single caller, so two threads closing at once cannot close it
// twice. Taking VerrouEnvoi makes the swap wait for whoever holds the send lock.
void FermerPriseLiaison(void)
{
    VerrouPrendre(&VerrouEnvoi);
    Prise prise = LaLiaison.prise.exchange(PriseInvalide);
    VerrouRendre(&VerrouEnvoi);
    if (prise != PriseInvalide) PriseFermer(prise);
}

void OublierLiaison(void)
{
    TamponsLiaison* tampons = LaLiaison.tampons;
    // The shared pointer is cleared before the reference is given back. Another holder keeps the
    // buffers alive until its own TamponsRendre.
    LaLiaison.tampons = nullptr;
    TamponsRendre(tampons);
    WipeBytes(LaLiaison.cleClient, 32);
    WipeBytes(LaLiaison.cleServeur, 32);
}

// Splits "host:port" at the last colon; without a colon the port is 5959. "pc: 5960" gives "pc"
// and 5960, and characters after the digits are ignored. On a refusal hote has already been
// written but port has not.
int LireAdresse(const char* adresse, char hote[200], uint16_t* port)
{
    size_t n = strlen(adresse);
    if (n > 199) n = 199;
    memcpy(hote, adresse, n);
    hote[n] = 0;
    char* deuxPoints = strrchr(hote, ':');
    if (!deuxPoints) {
        *port = 5959;
        return 1;
    }
    *deuxPoints = 0;
    const char* p = deuxPoints + 1;
    while (*p == ' ') p++;
    int negatif = 0;
    // A sign is accepted, but a minus refuses the port whatever follows, "-0" included.
    if (*p == '+' || *p == '-') negatif = *p++ == '-';
    uint32_t valeur = 0;
    for (; *p >= '0' && *p <= '9'; p++) {
        valeur = valeur * 10 + (uint32_t)(*p - '0');
        if (valeur > 65535) break;  // saturates: no wrap to a valid port
    }
    // With no digits after the colon valeur is still 0, so "pc:" is refused and does not fall back
    // to the default port.
    if (negatif || valeur < 1 || valeur > 65535) return 0;
    *port = (uint16_t)valeur;
    return 1;
}

namespace {

const char16_t TexteCoupe[] = u"L'ordinateur distant a coupé la liaison.";

// The 0 returned here serves both as PoigneeEchec and as the failure value of Identifier and
// SeRelier.
int Echouer(const char16_t* texte)
{
    MessageLiaison = texte;
    return 0;
}

void FermerPrise(void)
{
    Prise prise = LaLiaison.prise.exchange(PriseInvalide);
    if (prise != PriseInvalide) PriseFermer(prise);
}

// A send may take only part of the data, so it repeats until everything has gone. The bytes leave
// unencrypted, which suits the hello: the record keys do not exist yet.
int EnvoyerTout(const uint8_t* donnees, size_t n)
{
    while (n > 0) {
        int r = PriseEnvoyer(LaLiaison.prise.load(), donnees, (int)n);
        if (r <= 0) return 0;
        donnees += r;
        n -= (size_t)r;
    }
    return 1;
}

// PoigneeRecommencer means the user has just confirmed a fingerprint and a new connection must
// present that same key.
enum { PoigneeEchec = 0, PoigneeFaite = 1, PoigneeRecommencer = 2 };

// One TCP connection up to the accepted fingerprint; fills H and IKM on success.
int Poignee(const char* cleHote, uint32_t ip, uint16_t port, char confirmee[TailleEmpreinte],
            uint8_t transcript[32], uint8_t ikm[64])
{
    Prise prise = PriseOuvrir();
    LaLiaison.prise.store(prise);
    if (prise == PriseInvalide || !PriseConnecter(prise, ip, port))
        return Echouer(u"Cet ordinateur ne répond pas : l'accès à distance y est-il ouvert ?");
    PriseSansAttente(prise);
    PriseDelaiReception(prise, DelaiSalutMs);

    const uint32_t tailleEk = MlKemEncapsulationKeySize(4), tailleDk = MlKemDecapsulationKeySize(4);
    static_assert(TailleSalut == 49 + 1568 && TailleReponseSalut == 1600 + 32 + 64, "hello layouts");
    // The hello is 17 bytes of greeting, 32 of X25519 key and 1568 of ML-KEM key. The reply holds
    // an X25519 key at 0, the ML-KEM ciphertext at 32, the Ed25519 key at 1600 and the signature
    // at 1632.
    uint8_t salut[TailleSalut], reponse[TailleReponseSalut];
    uint8_t secret[32], graines[64];
    uint8_t* dk = (uint8_t*)malloc(tailleDk);
    if (!dk) return Echouer(u"Mémoire insuffisante.");
    // Without random bytes there is no fallback: predictable private keys would make the whole
    // exchange readable.
    if (!RandomBytes(secret, 32) || !RandomBytes(graines, 64)) {
        WipeBytes(secret, 32);
        WipeBytes(graines, 64);
        free(dk);
        return Echouer(u"La source de hasard de cet ordinateur ne répond pas : liaison abandonnée.");
    }
    memcpy(salut, "QUILOR-DISTANT-2\n", 17);
    X25519DerivePublicKey(salut + 17, secret);
    MlKemKeyGen(4, graines, graines + 32, salut + 49, dk);
    WipeBytes(graines, 64);
    (void)tailleEk;

    LaLiaison.echeanceActive = 1;
    LaLiaison.echeance = Tick() + DelaiSalutMs;
    int recu = EnvoyerTout(salut, TailleSalut) && RecevoirTout(reponse, TailleReponseSalut);
    LaLiaison.echeanceActive = 0;
    if (!recu) {
        int delai = LaLiaison.delaiDepasse;
        WipeBytes(secret, 32);
        WipeBytes(dk, tailleDk);
        free(dk);
        if (delai)
            return Echouer(u"L'ordinateur distant accepte la liaison mais ne répond pas (rien en vingt secondes) : abandon.");
        return Echouer(u"L'ordinateur distant a coupé la liaison dès le salut.\nSon système est peut-être d'avant le double "
                       u"verrou (X25519 + ML-KEM) : mettez-le à jour.");
    }

    Sha256Context contexte;
    Sha256Init(&contexte);
    // The transcript covers the whole hello and the reply up to its signature, so a change to
    // either in transit makes the verification fail. It also goes into the record keys.
    Sha256Update(&contexte, salut, TailleSalut);
    Sha256Update(&contexte, reponse, 1632);
    Sha256Final(&contexte, transcript);
    const uint8_t* cleServeur = reponse + 1600;
    // This proves that the peer holds the key it presented, not that it is the expected computer;
    // the fingerprint decides that below.
    if (!Ed25519Verify(cleServeur, transcript, 32, reponse + 1632)) {
        WipeBytes(secret, 32);
        WipeBytes(dk, tailleDk);
        free(dk);
        return Echouer(u"La signature de l'ordinateur distant est fausse : liaison refusée.");
    }
    // The X25519 secret fills the first half of ikm and the ML-KEM secret the second. The result
    // is checked after both private keys have been wiped, so one path cleans up for both outcomes.
    int partageBon = X25519(ikm, secret, reponse);
    WipeBytes(secret, 32);
    MlKemDecaps(4, dk, reponse + 32, ikm + 32);
    WipeBytes(dk, tailleDk);
    free(dk);
    if (!partageBon) {
        WipeBytes(ikm, 64);
        return Echouer(u"Clé refusée.");
    }

    char nouvelle[TailleEmpreinte], stockee[64];
    Empreinte(cleServeur, nouvelle);
    stockee[0] = 0;
    // After a confirmation the stored value is not read: the new key is judged against what the
    // user just accepted.
    if (!confirmee[0]) LireReglage("Empreintes", cleHote, "", stockee, sizeof stockee);
    DecisionEmpreinte decision = DeciderEmpreinte(stockee, nouvelle, confirmee);
    if (decision == EmpreinteAcceptee) return PoigneeFaite;
    // From here on no path uses these secrets, since even a confirmed key leads to a new handshake
    // with new ones.
    WipeBytes(ikm, 64);
    if (decision == EmpreintePlusLaCle)
        return Echouer(u"L'ordinateur distant n'a plus la clé qui vient d'être confirmée : liaison refusée.");
    // Nothing secret has left: end this connection before asking.
    FermerPrise();
    char16_t question[1200];
    TexteQuestionEmpreinte(decision, stockee, nouvelle, question, 1200);
    if (decision == EmpreinteChangee) {
        if (Appels.QuestionEmpreinte) Appels.QuestionEmpreinte(AvertissementChange, question);
        return Echouer(u"Empreinte changée : liaison refusée.");
    }
    int genre = decision == EmpreinteMiseANiveau ? QuestionMiseANiveau : QuestionPremiere;
    // With no callback installed nobody can confirm, so an unknown key is refused.
    if (!Appels.QuestionEmpreinte || Appels.QuestionEmpreinte(genre, question) != 1)
        return Echouer(u"Empreinte non confirmée.");
    // Stored for later links, and copied into confirmee so that the next round insists on this
    // very key.
    EcrireReglage("Empreintes", cleHote, nouvelle);
    memcpy(confirmee, nouvelle, TailleEmpreinte);
    return PoigneeRecommencer;
}

// The first records: the account and password, the one answer, the agreed options.
int Identifier(const char* compte, const char* motDePasse)
{
    size_t a = strlen(compte), p = strlen(motDePasse);
    // The record keys are new, so both counters restart at 0, before the first record is sent.
    LaLiaison.compteurEnvoi = 0;
    LaLiaison.compteurReception = 0;
    // SeRelier limits the account to 63 bytes and the password to 199, so at most 3 + 63 + 199 =
    // 265 bytes are used and each length fits in its single byte.
    uint8_t identification[300];
    identification[0] = 1;
    identification[1] = (uint8_t)a;
    memcpy(identification + 2, compte, a);
    identification[2 + a] = (uint8_t)p;
    memcpy(identification + 3 + a, motDePasse, p);
    int envoye = EnvoyerMessage(identification, 3 + a + p);
    // Wiped before the result is looked at, so the password does not stay on the stack when
    // sending failed.
    WipeBytes(identification, sizeof identification);
    if (!envoye) return Echouer(TexteCoupe);

    LaLiaison.echeanceActive = 1;
    LaLiaison.echeance = Tick() + DelaiSalutMs;
    uint8_t* reponse;
    size_t n = RecevoirMessage(&reponse);
    LaLiaison.echeanceActive = 0;
    if (!n) return Echouer(TexteCoupe);
    Accueil accueil;
    LaLiaison.texte[0] = 0;
    if (!LireAccueil(reponse, n, &accueil, LaLiaison.texte, TailleTexteLiaison)) {
        free(reponse);
        return Echouer(LaLiaison.texte);
    }
    free(reponse);
    LaLiaison.largeur = accueil.largeur;
    LaLiaison.hauteur = accueil.hauteur;
    LaLiaison.options = 0;
    LaLiaison.gestion = 0;
    MoyensLocaux moyens = {LaLiaison.pretCoche, LaLiaison.microCoche,
                           Appels.ManettesPresentes ? Appels.ManettesPresentes() : 0,
                           Appels.SortiesSon ? Appels.SortiesSon() : 0u, Appels.EntreesSon ? Appels.EntreesSon() : 0u};
    // An older peer gets no options message, and options and gestion keep the 0 set above. Setting
    // the timeout to 0 replaces what the login deadline left on the socket.
    if (accueil.ancien) {
        PriseDelaiReception(LaLiaison.prise.load(), 0);
    } else {
        // The final mask keeps out anything the peer did not offer, whatever OptionsLocales
        // returns.
        uint8_t accord = OptionsLocales(moyens, accueil.offertes) & accueil.offertes;
        PriseDelaiReception(LaLiaison.prise.load(), (accueil.offertes & OptionAccuseEcran) ? DelaiAccuseMs : 0);
        LaLiaison.options = accord;
        uint8_t options[4] = {6, 0x1F, 0x00, accord};
        if (!EnvoyerMessage(options, 4)) return Echouer(TexteCoupe);
        LaLiaison.gestion = accueil.gestion;
    }
    LaLiaison.accuseEcran = (LaLiaison.options & OptionAccuseEcran) != 0;
    // The dimensions come from the peer, so they are checked before they decide the size of an
    // allocation.
    if (!TailleEcranAcceptee(LaLiaison.largeur, LaLiaison.hauteur)) return Echouer(u"Taille d'écran refusée.");
    LaLiaison.tampons = TamponsNouveaux(LaLiaison.largeur, LaLiaison.hauteur);
    if (!LaLiaison.tampons) return Echouer(u"Taille d'écran refusée.");
    return 1;
}

}  // namespace

// Returns 1 with the keys, agreed options and buffers ready in LaLiaison, or 0 with the reason in
// MessageLiaison. After a failure the socket may still be open in LaLiaison.prise, so the caller
// has to close it and call OublierLiaison.
int SeRelier(const char* adresse, const char* compte, const char* motDePasse)
{
    MessageLiaison = u"";
    char hote[200], cleHote[200];
    uint16_t port;
    uint32_t ip;
    size_t longueur = strlen(adresse);
    if (longueur > 199) longueur = 199;
    // Fingerprints are filed under the address as typed, port included, so "pc" and "pc:5959" are
    // two entries even though they reach the same port.
    memcpy(cleHote, adresse, longueur);
    cleHote[longueur] = 0;
    if (!LireAdresse(adresse, hote, &port) || !ResoudreHote(hote, &ip)) return Echouer(u"Adresse inconnue.");
    size_t a = strlen(compte), p = strlen(motDePasse);
    if (a < 1 || a > 63 || p < 1 || p > 199) return Echouer(u"Donnez le nom du compte et son mot de passe.");

    char confirmee[TailleEmpreinte] = "";
    uint8_t transcript[32], ikm[64];
    int etat;
    while ((etat = Poignee(cleHote, ip, port, confirmee, transcript, ikm)) == PoigneeRecommencer) {
    }
    if (etat != PoigneeFaite) return 0;
    // The two labels give each direction its own key from the same secrets. The lengths 21 and 22
    // leave out the terminating zero, and both ends must use the same bytes.
    HkdfSha256(transcript, 32, ikm, 64, (const uint8_t*)"QUILOR distant client", 21, LaLiaison.cleClient, 32);
    HkdfSha256(transcript, 32, ikm, 64, (const uint8_t*)"QUILOR distant serveur", 22, LaLiaison.cleServeur, 32);
    WipeBytes(ikm, 64);
    return Identifier(compte, motDePasse);
}
