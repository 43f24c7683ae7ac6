#include "codeurs.h"

#include <cstring>

#include "bytes.h"

void EcrivainInitialiser(EcrivainBits* ecrivain, uint8_t* sortie, size_t capacite)
{
    ecrivain->sortie = sortie;
    ecrivain->capacite = capacite;
    ecrivain->position = 0;
    ecrivain->accumulateur = 0;
    ecrivain->bits = 0;
    ecrivain->deborde = 0;
}

namespace {

// One byte of the pending bits, from their top; past the capacity it is lost and the output overflows.
inline void EcrireOctet(EcrivainBits* e)
{
    e->bits -= 8;
    if (e->position < e->capacite)
        e->sortie[e->position++] = (uint8_t)(e->accumulateur >> e->bits);
    else
        e->deborde = 1;
}

inline void Ecrire(EcrivainBits* e, uint32_t valeur, int n)
{
    e->accumulateur = (e->accumulateur << n) | (valeur & ((1u << n) - 1));
    e->bits += n;
    if (e->bits < 32) return;
    if (e->capacite - e->position >= 4) {
        e->bits -= 32;
        Store32Be(e->sortie + e->position, (uint32_t)(e->accumulateur >> e->bits));
        e->position += 4;
        return;
    }
    while (e->bits >= 8) EcrireOctet(e);
}

}  // namespace

void EcrireBits(EcrivainBits* ecrivain, uint32_t valeur, int n)
{
    Ecrire(ecrivain, valeur, n);
}

size_t EcrivainTerminer(EcrivainBits* ecrivain)
{
    if (ecrivain->bits & 7) EcrireBits(ecrivain, 0, 8 - (ecrivain->bits & 7));
    while (ecrivain->bits >= 8) EcrireOctet(ecrivain);
    return ecrivain->deborde ? 0 : ecrivain->position;
}

namespace {

// The quotient m = valeur >> k as m ones and a zero, then the low k bits; from m = 16 on, 16 ones
// alone (the escape) and the value in bitsEchappement bits. One write of at most 30 bits.
inline void EcrireRice(EcrivainBits* ecrivain, uint32_t valeur, int k, int bitsEchappement)
{
    uint32_t m = valeur >> k;
    if (m < 16)
        Ecrire(ecrivain, ((((1u << m) - 1) << 1) << k) | (valeur & ((1u << k) - 1)), (int)m + 1 + k);
    else
        Ecrire(ecrivain, (0xFFFFu << bitsEchappement) | (valeur & ((1u << bitsEchappement) - 1)),
                   16 + bitsEchappement);
}

inline uint32_t Couleur(uint32_t p)
{
    return p & 0xFFFFFF;
}

inline uint32_t Hachage(uint32_t p0, uint32_t p1)
{
    return ((Couleur(p0) * 0x9E3779B1u) ^ (Couleur(p1) * 0x85EBCA77u)) >> 20;
}

struct Sortie {
    uint8_t* donnees;
    size_t capacite, position;
    bool Place(size_t n) const { return capacite - position >= n; }
    void Octet(uint32_t v) { donnees[position++] = (uint8_t)v; }
    void Mot(uint32_t v)
    {
        Octet(v & 255);
        Octet(v >> 8);
    }
};

bool EcrireLitteraux(Sortie* s, const uint32_t* tuile, size_t debut, size_t fin)
{
    while (debut < fin) {
        size_t n = fin - debut > 64 ? 64 : fin - debut;
        if (!s->Place(1 + 3 * n)) return false;
        s->Octet((uint32_t)(n - 1));
        for (size_t k = 0; k < n; k++) {
            uint32_t p = tuile[debut + k];
            s->Octet(p >> 16);
            s->Octet(p >> 8);
            s->Octet(p);
        }
        debut += n;
    }
    return true;
}

// CoderRice, inlined into the DCT planes.
inline void ValeurRice(EcrivainBits* ecrivain, ContexteRice* contexte, uint32_t valeur)
{
    int k = ParametreRice(contexte);
    EcrireRice(ecrivain, valeur, k, 14);
    MettreAJourRice(contexte, valeur);
}

}  // namespace

void CoderRice(EcrivainBits* ecrivain, ContexteRice* contexte, uint32_t valeur)
{
    ValeurRice(ecrivain, contexte, valeur);
}

size_t CoderCopies(const uint32_t* tuile, int largeur, int hauteur, uint8_t* sortie, size_t capacite)
{
    if (largeur < 1 || largeur > 64 || hauteur < 1 || hauteur > 64) return 0;
    const size_t total = (size_t)largeur * hauteur, w = (size_t)largeur;
    uint16_t table[4096];
    memset(table, 0, sizeof table);
    Sortie s = {sortie, capacite, 0};
    size_t b = 0, litteraux = 0;
    while (b < total) {
        uint32_t precedent = b ? Couleur(tuile[b - 1]) : 0;
        size_t repetition = 0, dessus = 0, copie = 0, distance = 0;
        while (b + repetition < total && Couleur(tuile[b + repetition]) == precedent) repetition++;
        if (b >= w)
            while (b + dessus < total && Couleur(tuile[b + dessus]) == Couleur(tuile[b + dessus - w])) dessus++;
        if (b + 1 < total) {
            uint32_t h = Hachage(tuile[b], tuile[b + 1]);
            size_t candidat = table[h];
            table[h] = (uint16_t)(b + 1);
            if (candidat) {
                size_t source = candidat - 1;
                while (b + copie < total && Couleur(tuile[source + copie]) == Couleur(tuile[b + copie])) copie++;
                distance = b - source;
            }
        }
        int genre;
        size_t compte;
        if (copie > 1 && copie > repetition && copie > dessus) {
            genre = 3;
            compte = copie;
        } else if (repetition && repetition >= dessus) {
            genre = 1;
            compte = repetition;
        } else if (dessus > repetition) {
            genre = 2;
            compte = dessus;
        } else {
            b++;  // joins the pending literals
            continue;
        }
        if (!EcrireLitteraux(&s, tuile, litteraux, b)) return 0;
        size_t e = genre == 3 ? compte - 2 : compte - 1;
        if (!s.Place(1 + (e > 62 ? 2 : 0) + (genre == 3 ? 2 : 0))) return 0;
        s.Octet((uint32_t)(genre << 6) | (uint32_t)(e > 62 ? 63 : e));
        if (e > 62) s.Mot((uint32_t)compte);
        if (genre == 3) s.Mot((uint32_t)distance);
        for (size_t q = b + 1; q < b + compte && q + 1 < total; q++)
            table[Hachage(tuile[q], tuile[q + 1])] = (uint16_t)(q + 1);
        b += compte;
        litteraux = b;
    }
    if (!EcrireLitteraux(&s, tuile, litteraux, total)) return 0;
    return s.position;
}

size_t CoderSansPerte(const uint32_t* tuile, int largeur, int hauteur, uint8_t* sortie, size_t capacite)
{
    if (largeur < 1 || largeur > 64 || hauteur < 1 || hauteur > 64) return 0;
    ContexteRice contextes[3][4];
    for (auto& canal : contextes)
        for (ContexteRice& c : canal) c = {4, 1};
    // Every prediction first, in loops that vectorise; then only the contexts and the bits
    // run pixel by pixel.
    uint8_t canaux[3][64 * 64], classes[3][64 * 64], residus[3][64 * 64];
    const int total = largeur * hauteur;
    for (int i = 0; i < total; i++) {
        int r = (tuile[i] >> 16) & 255, g = (tuile[i] >> 8) & 255, bleu = tuile[i] & 255;
        canaux[0][i] = (uint8_t)g;
        canaux[1][i] = (uint8_t)((r - g + 128) & 255);
        canaux[2][i] = (uint8_t)((bleu - g + 128) & 255);
    }
    for (int k = 0; k < 3; k++)
        for (int y = 0; y < hauteur; y++) PredireLigne(canaux[k], y, largeur, classes[k], residus[k]);
    EcrivainBits ecrivain;
    EcrivainInitialiser(&ecrivain, sortie, capacite);
    for (int i = 0; i < total; i++)
        for (int k = 0; k < 3; k++) {
            ContexteRice* contexte = &contextes[k][classes[k][i]];
            uint32_t f = residus[k][i];
            EcrireRice(&ecrivain, f, ParametreSansPerte(contexte), 8);
            MettreAJourRice(contexte, f);
        }
    return EcrivainTerminer(&ecrivain);
}

namespace {

struct TablesDct {
    int qualite;  // 0: nothing cached yet
    uint16_t table[2][64], plafond[2][64];
    uint32_t reciproque[2][64];
};
TablesDct tablesDct;

const TablesDct& TablesPour(int qualite)
{
    if (tablesDct.qualite != qualite) {
        for (int chroma = 0; chroma < 2; chroma++) {
            TableQuantification(qualite, chroma, tablesDct.table[chroma]);
            PlafondsQuantification(tablesDct.table[chroma], tablesDct.plafond[chroma]);
            for (int i = 0; i < 64; i++) {
                uint32_t q = tablesDct.table[chroma][i];
                tablesDct.reciproque[chroma][i] = (4 * q + 65536) / (8 * q);
            }
        }
        tablesDct.qualite = qualite;
    }
    return tablesDct;
}

inline int Min(int a, int b)
{
    return a < b ? a : b;
}

// TableDct in 16 bits, as it is and with x first (for the forward rows): samples and first-pass
// values fit in 16 bits too, and 16-bit products vectorise well.
struct TablesDct16 {
    int16_t t[8][8], transposee[8][8];
    constexpr TablesDct16() : t(), transposee()
    {
        for (int x = 0; x < 8; x++)
            for (int n = 0; n < 8; n++) {
                t[n][x] = (int16_t)TableDct[n][x];
                transposee[x][n] = (int16_t)TableDct[n][x];
            }
    }
};
constexpr TablesDct16 dct16;

// The forward DCT of one block of samples minus 128, quantised. Rows and columns run across
// eight values at a time so that the compiler can vectorise them. With samples within 128 every
// sum fits in 32 bits and a first-pass value within 2710 in 16 bits; |c| x R fits in 32 bits
// (|c| below 7200, R at most 8192).
void DctQuantifier(const int16_t bloc[64], const uint32_t reciproque[64], const uint16_t plafond[64],
                   int32_t quantifie[64])
{
    int16_t lignes[64];
    for (int y = 0; y < 8; y++) {
        int32_t somme[8];
        for (int n = 0; n < 8; n++) somme[n] = 512;
        for (int x = 0; x < 8; x++)
            for (int n = 0; n < 8; n++) somme[n] += bloc[8 * y + x] * dct16.transposee[x][n];
        for (int n = 0; n < 8; n++) lignes[8 * y + n] = (int16_t)(somme[n] >> 10);
    }
    int32_t coefficients[64];
    for (int v = 0; v < 8; v++) {
        int32_t somme[8];
        for (int n = 0; n < 8; n++) somme[n] = 4096;
        for (int y = 0; y < 8; y++)
            for (int n = 0; n < 8; n++) somme[n] += lignes[8 * y + n] * dct16.t[v][y];
        for (int n = 0; n < 8; n++) coefficients[8 * v + n] = somme[n] >> 13;
    }
    for (int i = 0; i < 64; i++) {
        const int32_t c = coefficients[i], signe = c >> 31;  // 0 or -1
        int32_t magnitude = (int32_t)(((uint32_t)((c ^ signe) - signe) * reciproque[i] + 32768) >> 16);
        magnitude = magnitude < plafond[i] ? magnitude : plafond[i];
        quantifie[i] = (magnitude ^ signe) - signe;
    }
}

// One plane of 8 x 8 blocks in the decoder's order; blocks past the edge repeat the last row
// and column.
void CoderPlan(EcrivainBits* ecrivain, const uint8_t* plan, int pas, int largeurPlan, int hauteurPlan,
               const uint32_t reciproque[64], const uint16_t plafond[64], ContextesPlan* contextes)
{
    int32_t dcPrecedent = 0;
    for (int by = 0; by < (hauteurPlan + 7) / 8; by++) {
        for (int bx = 0; bx < (largeurPlan + 7) / 8; bx++) {
            int16_t bloc[64];
            int32_t quantifie[64];
            for (int y = 0; y < 8; y++) {
                const uint8_t* ligne = plan + Min(by * 8 + y, hauteurPlan - 1) * pas;
                if (bx * 8 + 8 <= largeurPlan)
                    for (int x = 0; x < 8; x++) bloc[8 * y + x] = (int16_t)(ligne[bx * 8 + x] - 128);
                else
                    for (int x = 0; x < 8; x++) bloc[8 * y + x] = (int16_t)(ligne[Min(bx * 8 + x, largeurPlan - 1)] - 128);
            }
            DctQuantifier(bloc, reciproque, plafond, quantifie);
            int32_t d = quantifie[0] - dcPrecedent;
            dcPrecedent = quantifie[0];
            ValeurRice(ecrivain, &contextes->dc, d >= 0 ? 2u * (uint32_t)d : 2u * (uint32_t)(-d) - 1);
            // The AC coefficients in zigzag order, and the positions of the non-zero ones.
            int32_t zigzag[64];
            uint8_t positions[64];
            uint32_t nombre = 0;
            for (int u = 1; u < 64; u++) {
                zigzag[u] = quantifie[OrdreZigzag[u]];
                positions[nombre] = (uint8_t)u;
                nombre += zigzag[u] != 0;
            }
            ValeurRice(ecrivain, &contextes->nombre, nombre);
            int u = 1;
            for (uint32_t j = 0; j < nombre; j++) {
                int position = positions[j];
                int32_t valeur = zigzag[position];
                int classeCourse = u <= 2 ? 0 : u <= 9 ? 1 : 2;
                ValeurRice(ecrivain, &contextes->course[classeCourse], (uint32_t)(position - u));
                int classeNiveau = position <= 2 ? 0 : position <= 5 ? 1 : position <= 14 ? 2 : 3;
                ValeurRice(ecrivain, &contextes->niveau[classeNiveau], (uint32_t)(valeur < 0 ? -valeur : valeur) - 1);
                Ecrire(ecrivain, valeur < 0, 1);
                u = position + 1;
            }
        }
    }
}

const int32_t ArrondiChroma = 128 * 262144 + 131071;

// One 4:2:0 chroma sample from the sums over its 2 x 2 square.
inline void ChromaCarre(uint32_t p0, uint32_t p1, uint32_t p2, uint32_t p3, uint8_t* cb, uint8_t* cr)
{
    int32_t sr = (int32_t)(((p0 >> 16) & 255) + ((p1 >> 16) & 255) + ((p2 >> 16) & 255) + ((p3 >> 16) & 255));
    int32_t sg = (int32_t)(((p0 >> 8) & 255) + ((p1 >> 8) & 255) + ((p2 >> 8) & 255) + ((p3 >> 8) & 255));
    int32_t sb = (int32_t)((p0 & 255) + (p1 & 255) + (p2 & 255) + (p3 & 255));
    *cb = (uint8_t)((32768 * sb - 11059 * sr - 21709 * sg + ArrondiChroma) >> 18);
    *cr = (uint8_t)((32768 * sr - 27439 * sg - 5329 * sb + ArrondiChroma) >> 18);
}

}  // namespace

size_t CoderDct(const uint32_t* tuile, int largeur, int hauteur, int qualiteOctet, uint8_t* sortie, size_t capacite)
{
    if (largeur < 1 || largeur > 64 || hauteur < 1 || hauteur > 64 || qualiteOctet < 1 || qualiteOctet > 200 ||
        capacite == 0)
        return 0;
    const int sousEchantillon = qualiteOctet <= 100;
    const TablesDct& tables = TablesPour(sousEchantillon ? qualiteOctet : qualiteOctet - 100);
    uint8_t planY[64 * 64], planCb[64 * 64], planCr[64 * 64];
    // Row by row, in loops the compiler can vectorise.
    for (int y = 0; y < hauteur; y++) {
        const uint32_t* ligne = tuile + y * largeur;
        for (int x = 0; x < largeur; x++) {
            int32_t r = (ligne[x] >> 16) & 255, g = (ligne[x] >> 8) & 255, b = ligne[x] & 255;
            planY[64 * y + x] = (uint8_t)((19595 * r + 38470 * g + 7471 * b + 32768) >> 16);
        }
        if (!sousEchantillon)
            for (int x = 0; x < largeur; x++) {
                int32_t r = (ligne[x] >> 16) & 255, g = (ligne[x] >> 8) & 255, b = ligne[x] & 255;
                planCb[64 * y + x] = (uint8_t)((131072 * b - 44236 * r - 86836 * g + ArrondiChroma) >> 18);
                planCr[64 * y + x] = (uint8_t)((131072 * r - 109756 * g - 21316 * b + ArrondiChroma) >> 18);
            }
    }
    const int largeurChroma = sousEchantillon ? (largeur + 1) / 2 : largeur;
    const int hauteurChroma = sousEchantillon ? (hauteur + 1) / 2 : hauteur;
    if (sousEchantillon)
        for (int cy = 0; cy < hauteurChroma; cy++) {
            const uint32_t* haut = tuile + 2 * cy * largeur;
            const uint32_t* bas = tuile + Min(2 * cy + 1, hauteur - 1) * largeur;
            for (int cx = 0; cx < largeur / 2; cx++)
                ChromaCarre(haut[2 * cx], haut[2 * cx + 1], bas[2 * cx], bas[2 * cx + 1], &planCb[64 * cy + cx],
                            &planCr[64 * cy + cx]);
            if (largeur & 1) {
                int x = largeur - 1;
                ChromaCarre(haut[x], haut[x], bas[x], bas[x], &planCb[64 * cy + x / 2], &planCr[64 * cy + x / 2]);
            }
        }
    ContextesPlan luminance, chrominance;
    InitialiserContextesDct(&luminance, 0);
    InitialiserContextesDct(&chrominance, 1);
    sortie[0] = (uint8_t)qualiteOctet;
    EcrivainBits ecrivain;
    EcrivainInitialiser(&ecrivain, sortie + 1, capacite - 1);
    CoderPlan(&ecrivain, planY, 64, largeur, hauteur, tables.reciproque[0], tables.plafond[0], &luminance);
    CoderPlan(&ecrivain, planCb, 64, largeurChroma, hauteurChroma, tables.reciproque[1], tables.plafond[1], &chrominance);
    CoderPlan(&ecrivain, planCr, 64, largeurChroma, hauteurChroma, tables.reciproque[1], tables.plafond[1], &chrominance);
    size_t n = EcrivainTerminer(&ecrivain);
    // An empty bit stream cannot happen: every block codes its DC and count.
    return n ? n + 1 : 0;
}
