#include "ecran.h"

#include <cstring>

#include "bytes.h"

void LecteurInitialiser(LecteurBits* lecteur, const uint8_t* donnees, size_t longueur)
{
    lecteur->donnees = donnees;
    lecteur->longueur = longueur;
    lecteur->position = 0;
    lecteur->accumulateur = 0;
    lecteur->bits = 0;
    lecteur->sousCourant = 0;
}

namespace {

const int BitsMot = 8 * (int)sizeof(size_t);

// A whole word of the data, most significant byte first.
inline size_t ChargerMot(const uint8_t* p)
{
    if constexpr (sizeof(size_t) == 8)
        return (size_t)Load64Be(p);
    else
        return (size_t)Load32Be(p);
}

inline int ZerosDeTete(unsigned long long v)
{
    return __builtin_clzll(v);
}
inline int ZerosDeTete(unsigned long v)
{
    return __builtin_clzl(v);
}
inline int ZerosDeTete(unsigned int v)
{
    return __builtin_clz(v);
}

// As many whole bytes as fit in the word: one load of a word away from the end of the data.
inline void Remplir(LecteurBits* l)
{
    int octets = (BitsMot - 1 - l->bits) >> 3;
    if (l->longueur - l->position >= sizeof(size_t)) {
        if (octets == 0) return;
        size_t mot = ChargerMot(l->donnees + l->position);
        l->accumulateur = (l->accumulateur << (8 * octets)) | (mot >> (BitsMot - 8 * octets));
        l->position += (size_t)octets;
        l->bits += 8 * octets;
        return;
    }
    for (; octets > 0 && l->position < l->longueur; octets--) {
        l->accumulateur = (l->accumulateur << 8) | l->donnees[l->position++];
        l->bits += 8;
    }
}

// n 0..16 bits; past the end of the data they are 0 and the read underruns.
inline uint32_t Prendre(LecteurBits* l, int n)
{
    if (l->bits < n) {
        Remplir(l);
        if (l->bits < n) {
            l->sousCourant = 1;
            l->accumulateur <<= n - l->bits;
            l->bits = n;
        }
    }
    l->bits -= n;
    return (uint32_t)(l->accumulateur >> l->bits) & ((1u << n) - 1);
}

// One Golomb-Rice value with parameter k: ones up to a zero as the quotient m, then k bits; after
// 16 ones (no zero) the value is the next bitsEchappement bits.
inline uint32_t LireRice(LecteurBits* l, int k, int bitsEchappement)
{
    // A 64-bit word then holds the longest code (30 bits), a 32-bit one at least 24 bits.
    if (l->bits < (BitsMot == 64 ? 30 : 24)) Remplir(l);
    // 16 ones or a zero within them decide the quotient; the bits after it come through Prendre.
    if (l->bits >= 17) {
        size_t haut = l->accumulateur << (BitsMot - l->bits);
        int uns = ZerosDeTete(~haut);  // the shifted-in low bits are 0, so ~haut is not
        if (uns < 16) {
            l->bits -= uns + 1;
            return ((uint32_t)uns << k) | Prendre(l, k);
        }
        l->bits -= 16;
        return Prendre(l, bitsEchappement);
    }
    uint32_t m = 0;
    while (m < 16 && Prendre(l, 1)) m++;
    return m < 16 ? (m << k) | Prendre(l, k) : Prendre(l, bitsEchappement);
}

}  // namespace

uint32_t LireBits(LecteurBits* lecteur, int n)
{
    return Prendre(lecteur, n);
}

int LecteurFiniProprement(const LecteurBits* lecteur)
{
    if (lecteur->sousCourant) return 0;
    // What is left after the bits read must be the zero pad of the last byte.
    uint64_t reste = 8 * (uint64_t)(lecteur->longueur - lecteur->position) + (uint64_t)lecteur->bits;
    if (reste >= 8) return 0;
    return reste == 0 || (lecteur->donnees[lecteur->longueur - 1] & ((1u << reste) - 1)) == 0;
}

namespace {

inline uint32_t Pixel(uint32_t r, uint32_t g, uint32_t b)
{
    return (r << 16) | (g << 8) | b;
}

// DecoderRice, inlined into the DCT planes.
inline uint32_t ValeurRice(LecteurBits* lecteur, ContexteRice* contexte)
{
    int k = ParametreRice(contexte);
    uint32_t valeur = LireRice(lecteur, k, 14);
    MettreAJourRice(contexte, valeur);
    return valeur;
}

}  // namespace

uint32_t DecoderRice(LecteurBits* lecteur, ContexteRice* contexte)
{
    return ValeurRice(lecteur, contexte);
}

int DecoderCopies(const uint8_t* donnees, size_t longueur, int largeur, int hauteur, uint32_t* tuile)
{
    if (largeur < 1 || largeur > 64 || hauteur < 1 || hauteur > 64) return 0;
    const size_t total = (size_t)largeur * hauteur;
    size_t i = 0, p = 0;
    while (p < longueur) {
        uint8_t entete = donnees[p++];
        uint32_t genre = entete >> 6, e = entete & 63, compte;
        if (genre == 0) {
            compte = e + 1;
            if (compte > total - i || 3 * (size_t)compte > longueur - p) return 0;
            for (uint32_t k = 0; k < compte; k++, p += 3) tuile[i++] = Pixel(donnees[p], donnees[p + 1], donnees[p + 2]);
            continue;
        }
        compte = genre == 3 ? e + 2 : e + 1;
        if (e == 63) {
            if (longueur - p < 2) return 0;
            compte = Load16Le(donnees + p);
            p += 2;
            if (compte < 1) return 0;
        }
        if (compte > total - i) return 0;
        if (genre == 1) {
            uint32_t precedent = i ? tuile[i - 1] : 0;
            for (uint32_t k = 0; k < compte; k++) tuile[i++] = precedent;
        } else if (genre == 2) {
            if (i < (size_t)largeur) return 0;
            for (uint32_t k = 0; k < compte; k++, i++) tuile[i] = tuile[i - largeur];
        } else {
            if (longueur - p < 2) return 0;
            uint32_t d = Load16Le(donnees + p);
            p += 2;
            if (d < 1 || d > i) return 0;
            // Forward, one pixel at a time: a count above d repeats a pattern.
            for (uint32_t k = 0; k < compte; k++, i++) tuile[i] = tuile[i - d];
        }
    }
    return i == total;
}

int DecoderSansPerte(const uint8_t* donnees, size_t longueur, int largeur, int hauteur, uint32_t* tuile)
{
    if (largeur < 1 || largeur > 64 || hauteur < 1 || hauteur > 64) return 0;
    ContexteRice contextes[3][4];
    for (auto& canal : contextes)
        for (ContexteRice& c : canal) c = {4, 1};
    // Transformed channels of the tile, to find the neighbours.
    uint8_t canaux[3][64 * 64];
    LecteurBits lecteur;
    LecteurInitialiser(&lecteur, donnees, longueur);
    int valeurs[3] = {0, 0, 0};
    for (int y = 0; y < hauteur; y++) {
        for (int x = 0; x < largeur; x++) {
            int i = y * largeur + x;
            for (int k = 0; k < 3; k++) {
                // Inside the tile the left neighbour is the value just decoded, kept at hand
                // rather than read back from where it was stored.
                PredictionMed prediction =
                    x && y ? PredicteurMed(valeurs[k], canaux[k][i - largeur], canaux[k][i - largeur - 1])
                           : PredireVoisins(canaux[k], i, x, y, largeur);
                ContexteRice* contexte = &contextes[k][prediction.classe];
                int rice = ParametreSansPerte(contexte);
                uint32_t f = LireRice(&lecteur, rice, 8);
                if (lecteur.sousCourant || f > 255) return 0;
                int residu = (int)(f >> 1) ^ -(int)(f & 1);  // f / 2, or -(f + 1) / 2 for odd f
                valeurs[k] = (prediction.valeur + residu) & 255;
                canaux[k][i] = (uint8_t)valeurs[k];
                MettreAJourRice(contexte, f);
            }
            int g = valeurs[0];
            tuile[i] = Pixel((uint32_t)((g + valeurs[1] - 128) & 255), (uint32_t)g, (uint32_t)((g + valeurs[2] - 128) & 255));
        }
    }
    return LecteurFiniProprement(&lecteur);
}

const uint8_t OrdreZigzag[64] = {
    0,  1,  8,  16, 9,  2,  3,  10, 17, 24, 32, 25, 18, 11, 4,  5,  12, 19, 26, 33, 40, 48,
    41, 34, 27, 20, 13, 6,  7,  14, 21, 28, 35, 42, 49, 56, 57, 50, 43, 36, 29, 22, 15, 23,
    30, 37, 44, 51, 58, 59, 52, 45, 38, 31, 39, 46, 53, 60, 61, 54, 47, 55, 62, 63,
};

namespace {

// ITU-T T.81 Annex K, tables K.1 (luminance) and K.2 (chrominance), natural order.
const uint8_t TableK[2][64] = {
    {16, 11, 10, 16, 24,  40,  51,  61,  12, 12, 14, 19, 26,  58,  60,  55,  14, 13, 16, 24, 40, 57,
     69, 56, 14, 17, 22,  29,  51,  87,  80, 62, 18, 22, 37,  56,  68,  109, 103, 77, 24, 35, 55, 64,
     81, 104, 113, 92, 49, 64, 78, 87, 103, 121, 120, 101, 72, 92, 95, 98, 112, 100, 103, 99},
    {17, 18, 24, 47, 99, 99, 99, 99, 18, 21, 26, 66, 99, 99, 99, 99, 24, 26, 56, 99, 99, 99,
     99, 99, 47, 66, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99,
     99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99},
};

}  // namespace


void InitialiserContextesDct(ContextesPlan* c, int chroma)
{
    static const uint16_t depart[2][9] = {{32, 12, 2, 4, 8, 12, 6, 3, 2}, {16, 4, 2, 4, 8, 6, 3, 2, 2}};
    const uint16_t* d = depart[chroma];
    c->dc = {d[0], 2};
    c->nombre = {d[1], 2};
    for (int k = 0; k < 3; k++) c->course[k] = {d[2 + k], 2};
    for (int k = 0; k < 4; k++) c->niveau[k] = {d[5 + k], 2};
}

namespace {

// TableDct in 16 bits for the first pass: coefficients fit in 16 bits too, and 16-bit products
// vectorise well.
struct TableDct16 {
    int16_t t[8][8];
    constexpr TableDct16() : t()
    {
        for (int n = 0; n < 8; n++)
            for (int x = 0; x < 8; x++) t[n][x] = (int16_t)TableDct[n][x];
    }
};
constexpr TableDct16 dct16;

// With every coefficient within 2560, a first-pass value is within 2560 x 21641 / 1024 (21641 the
// largest sum of |T| down a column) and every sum below fits in 32 bits. The loops run across
// the eight values of a row so that the compiler can vectorise them; a row with only its DC,
// and the rows after the last non-zero one, take the short forms the same sums reduce to.
void Idct(const int16_t coefficients[64], uint8_t* sortie, int pas)
{
    int32_t tmp[64];
    int lignes = 0;  // coefficient rows up to the last non-zero one
    for (int v = 0; v < 8; v++) {
        const int16_t* ligne = coefficients + 8 * v;
        int32_t* t = tmp + 8 * v;
        int32_t ac = 0;
        for (int n = 1; n < 8; n++) ac |= ligne[n];
        if (!ac) {
            if (ligne[0]) lignes = v + 1;
            const int32_t dc = (ligne[0] * 2896 + 512) >> 10;
            for (int x = 0; x < 8; x++) t[x] = dc;
            continue;
        }
        lignes = v + 1;
        int32_t somme[8];
        for (int x = 0; x < 8; x++) somme[x] = 512;
        for (int n = 0; n < 8; n++)
            for (int x = 0; x < 8; x++) somme[x] += ligne[n] * dct16.t[n][x];
        for (int x = 0; x < 8; x++) t[x] = somme[x] >> 10;
    }
    if (lignes <= 1) {
        // Only row 0 (or none) non-zero: every output row is the same.
        uint8_t ligne[8];
        for (int x = 0; x < 8; x++) {
            int32_t p = ((tmp[x] * 2896 + 32768) >> 16) + 128;
            ligne[x] = (uint8_t)(p < 0 ? 0 : p > 255 ? 255 : p);
        }
        for (int y = 0; y < 8; y++) memcpy(sortie + y * pas, ligne, 8);
        return;
    }
    int32_t somme[64];
    for (int i = 0; i < 64; i++) somme[i] = 32768;
    for (int y = 0; y < 8; y++)
        for (int v = 0; v < lignes; v++)
            for (int x = 0; x < 8; x++) somme[8 * y + x] += tmp[8 * v + x] * TableDct[v][y];
    uint8_t pixels[64];
    for (int i = 0; i < 64; i++) {
        int32_t p = (somme[i] >> 16) + 128;
        pixels[i] = (uint8_t)(p < 0 ? 0 : p > 255 ? 255 : p);
    }
    for (int y = 0; y < 8; y++) memcpy(sortie + y * pas, pixels + 8 * y, 8);
}

}  // namespace

void IdctBloc(const int32_t coefficients[64], uint8_t* sortie, int pas)
{
    int16_t c[64];
    for (int i = 0; i < 64; i++) c[i] = (int16_t)coefficients[i];
    Idct(c, sortie, pas);
}

namespace {

// One plane of blocks; 0 on any bound or underrun.
int DecoderPlan(LecteurBits* lecteur, const uint16_t table[64], const uint16_t plafonds[64], ContextesPlan* contextes,
                int largeurPlan, int hauteurPlan, uint8_t* plan, int pas)
{
    int32_t dc = 0;
    const int32_t dcMaximum = plafonds[0];
    for (int by = 0; by < (hauteurPlan + 7) / 8; by++) {
        for (int bx = 0; bx < (largeurPlan + 7) / 8; bx++) {
            int16_t coefficients[64] = {0};
            uint32_t v = ValeurRice(lecteur, &contextes->dc);
            int64_t difference = (v & 1) ? -(int64_t)((v + 1) / 2) : (int64_t)(v / 2);
            int64_t nouveau = dc + difference;
            if (nouveau > dcMaximum || nouveau < -dcMaximum) return 0;
            dc = (int32_t)nouveau;
            coefficients[0] = (int16_t)(table[0] * dc);
            uint32_t n = ValeurRice(lecteur, &contextes->nombre);
            if (n > 63) return 0;
            uint32_t u = 1;
            for (uint32_t j = 0; j < n; j++) {
                int classeCourse = u <= 2 ? 0 : u <= 9 ? 1 : 2;
                uint32_t r = ValeurRice(lecteur, &contextes->course[classeCourse]);
                if (r > 64 - u - (n - j)) return 0;
                u += r;
                int classeNiveau = u <= 2 ? 0 : u <= 5 ? 1 : u <= 14 ? 2 : 3;
                uint32_t m = ValeurRice(lecteur, &contextes->niveau[classeNiveau]);
                int z = OrdreZigzag[u];
                if (m + 1 > plafonds[z]) return 0;
                int32_t valeur = table[z] * (int32_t)(m + 1);
                coefficients[z] = (int16_t)(Prendre(lecteur, 1) ? -valeur : valeur);
                u += 1;
            }
            if (lecteur->sousCourant) return 0;
            Idct(coefficients, plan + by * 8 * pas + bx * 8, pas);
        }
    }
    return 1;
}

}  // namespace

void TableQuantification(int qualite, int chroma, uint16_t table[64])
{
    int s = qualite < 50 ? 5000 / qualite : 200 - 2 * qualite;
    for (int i = 0; i < 64; i++) {
        int v = (s * TableK[chroma][i] + 50) / 100;
        table[i] = (uint16_t)(v < 1 ? 1 : v > 255 ? 255 : v);
    }
}

namespace {

// 2560 / q for every entry q 1..255, worked out by the compiler.
struct Quotients2560 {
    uint16_t q[256];
    constexpr Quotients2560() : q()
    {
        for (int i = 1; i < 256; i++) q[i] = (uint16_t)(2560 / i);
    }
};
constexpr Quotients2560 quotients2560;

}  // namespace

void PlafondsQuantification(const uint16_t table[64], uint16_t plafonds[64])
{
    for (int i = 0; i < 64; i++) plafonds[i] = quotients2560.q[table[i]];
}

namespace {

// One row of 4:2:0 chroma brought to full width: 9 near + 3 horizontal + 3 vertical + 1 diagonal
// over 16 is (3 V[c] + V[neighbour c] + 8) >> 4 with V = 3 near row + 1 neighbour row.
void SurechantillonnerLigne(const uint8_t* proche, const uint8_t* voisine, int largeurChroma, uint8_t sortie[64])
{
    int32_t v[34];
    for (int c = 0; c < largeurChroma; c++) v[c + 1] = 3 * proche[c] + voisine[c];
    v[0] = v[1];  // the same column at both edges
    v[largeurChroma + 1] = v[largeurChroma];
    for (int c = 0; c < largeurChroma; c++) {
        sortie[2 * c] = (uint8_t)((3 * v[c + 1] + v[c] + 8) >> 4);
        sortie[2 * c + 1] = (uint8_t)((3 * v[c + 1] + v[c + 2] + 8) >> 4);
    }
}

// The factors above 32767 split as 91881 = 65536 + 26345, 46802 = 65536 - 18734 and
// 116130 = 131072 - 14942: the same sums, from 16-bit products that vectorise well.
void ConvertirLigne(const uint8_t* y, const uint8_t* cb, const uint8_t* cr, int largeur, uint32_t* sortie)
{
    for (int x = 0; x < largeur; x++) {
        const int16_t b = (int16_t)(cb[x] - 128), r = (int16_t)(cr[x] - 128);
        const int32_t l = y[x];
        int32_t rouge = l + ((r * 65536 + r * (int16_t)26345 + 32768) >> 16);
        int32_t vert = l + ((32768 - b * (int16_t)22554 - r * 65536 + r * (int16_t)18734) >> 16);
        int32_t bleu = l + ((b * 131072 - b * (int16_t)14942 + 32768) >> 16);
        rouge = rouge < 0 ? 0 : rouge > 255 ? 255 : rouge;
        vert = vert < 0 ? 0 : vert > 255 ? 255 : vert;
        bleu = bleu < 0 ? 0 : bleu > 255 ? 255 : bleu;
        sortie[x] = (uint32_t)rouge << 16 | (uint32_t)vert << 8 | (uint32_t)bleu;
    }
}

}  // namespace

int DecoderDct(const uint8_t* donnees, size_t longueur, int largeur, int hauteur, uint32_t* tuile)
{
    if (largeur < 1 || largeur > 64 || hauteur < 1 || hauteur > 64 || longueur < 2) return 0;
    int qualiteOctet = donnees[0];
    if (qualiteOctet < 1 || qualiteOctet > 200) return 0;
    const int sousEchantillon = qualiteOctet <= 100;
    const int qualite = sousEchantillon ? qualiteOctet : qualiteOctet - 100;
    uint16_t tables[2][64], plafonds[2][64];
    for (int chroma = 0; chroma < 2; chroma++) {
        TableQuantification(qualite, chroma, tables[chroma]);
        PlafondsQuantification(tables[chroma], plafonds[chroma]);
    }
    const int pasChroma = sousEchantillon ? 32 : 64;
    const int largeurChroma = sousEchantillon ? (largeur + 1) / 2 : largeur;
    const int hauteurChroma = sousEchantillon ? (hauteur + 1) / 2 : hauteur;
    // Blocks may pass the tile's edge but stay inside these planes.
    uint8_t planY[64 * 64], planCb[64 * 64], planCr[64 * 64];
    ContextesPlan luminance, chrominance;
    InitialiserContextesDct(&luminance, 0);
    InitialiserContextesDct(&chrominance, 1);
    LecteurBits lecteur;
    LecteurInitialiser(&lecteur, donnees + 1, longueur - 1);
    if (!DecoderPlan(&lecteur, tables[0], plafonds[0], &luminance, largeur, hauteur, planY, 64) ||
        !DecoderPlan(&lecteur, tables[1], plafonds[1], &chrominance, largeurChroma, hauteurChroma, planCb, pasChroma) ||
        !DecoderPlan(&lecteur, tables[1], plafonds[1], &chrominance, largeurChroma, hauteurChroma, planCr, pasChroma) ||
        !LecteurFiniProprement(&lecteur))
        return 0;
    for (int y = 0; y < hauteur; y++) {
        const uint8_t *cb, *cr;
        uint8_t cbLigne[64], crLigne[64];
        if (sousEchantillon) {
            int cy = y / 2;
            int vy = (y & 1) ? (cy + 1 < hauteurChroma ? cy + 1 : cy) : (cy > 0 ? cy - 1 : cy);
            SurechantillonnerLigne(planCb + cy * 32, planCb + vy * 32, largeurChroma, cbLigne);
            SurechantillonnerLigne(planCr + cy * 32, planCr + vy * 32, largeurChroma, crLigne);
            cb = cbLigne;
            cr = crLigne;
        } else {
            cb = planCb + y * 64;
            cr = planCr + y * 64;
        }
        ConvertirLigne(planY + y * 64, cb, cr, largeur, tuile + y * largeur);
    }
    return 1;
}

namespace {

int DecoderBrut(const uint8_t* d, size_t longueur, int largeur, int hauteur, uint32_t* tuile)
{
    size_t total = (size_t)largeur * hauteur;
    if (longueur != 3 * total) return 0;
    for (size_t i = 0; i < total; i++, d += 3) tuile[i] = Pixel(d[0], d[1], d[2]);
    return 1;
}

int DecoderPlages(const uint8_t* d, size_t longueur, int largeur, int hauteur, uint32_t* tuile)
{
    size_t total = (size_t)largeur * hauteur, i = 0;
    if (longueur == 0 || longueur % 4) return 0;
    for (size_t p = 0; p < longueur; p += 4) {
        uint32_t compte = d[p];
        if (compte < 1 || compte > total - i) return 0;
        uint32_t couleur = Pixel(d[p + 1], d[p + 2], d[p + 3]);
        for (uint32_t k = 0; k < compte; k++) tuile[i++] = couleur;
    }
    return i == total;
}

}  // namespace

int DecoderEcran(const uint8_t* message, size_t longueur, uint32_t* image, uint32_t largeurEcran,
                 uint32_t hauteurEcran, RectangleEcran* rectangle)
{
    rectangle->gauche = (int32_t)largeurEcran;
    rectangle->haut = (int32_t)hauteurEcran;
    rectangle->droite = 0;
    rectangle->bas = 0;
    if (longueur < 3) return 0;
    uint32_t tuiles = Load16Le(message + 1);
    size_t p = 3;
    uint32_t tuile[CoteTuile * CoteTuile];
    for (uint32_t t = 0; t < tuiles; t++) {
        if (longueur - p < 13) return 0;
        const uint8_t* entete = message + p;
        uint32_t x = Load16Le(entete), y = Load16Le(entete + 2);
        uint32_t largeur = Load16Le(entete + 4), hauteur = Load16Le(entete + 6);
        uint32_t codage = entete[8], taille = Load32Le(entete + 9);
        p += 13;
        // Against what remains, never as p + taille: no wrap on 32 bits.
        if (taille > longueur - p) return 0;
        if (largeur < 1 || largeur > 64 || hauteur < 1 || hauteur > 64) return 0;
        if (x >= largeurEcran || y >= hauteurEcran || largeur > largeurEcran - x || hauteur > hauteurEcran - y) return 0;
        const uint8_t* donnees = message + p;
        int bon;
        switch (codage) {
        case 0: bon = DecoderBrut(donnees, taille, (int)largeur, (int)hauteur, tuile); break;
        case 1: bon = DecoderPlages(donnees, taille, (int)largeur, (int)hauteur, tuile); break;
        case 2: bon = DecoderCopies(donnees, taille, (int)largeur, (int)hauteur, tuile); break;
        case 3: bon = DecoderSansPerte(donnees, taille, (int)largeur, (int)hauteur, tuile); break;
        case 4: bon = DecoderDct(donnees, taille, (int)largeur, (int)hauteur, tuile); break;
        default: bon = 0;
        }
        if (!bon) return 0;
        p += taille;
        for (uint32_t j = 0; j < hauteur; j++)
            memcpy(image + (size_t)(y + j) * largeurEcran + x, tuile + j * largeur, largeur * 4);
        if ((int32_t)x < rectangle->gauche) rectangle->gauche = (int32_t)x;
        if ((int32_t)y < rectangle->haut) rectangle->haut = (int32_t)y;
        if ((int32_t)(x + largeur) > rectangle->droite) rectangle->droite = (int32_t)(x + largeur);
        if ((int32_t)(y + hauteur) > rectangle->bas) rectangle->bas = (int32_t)(y + hauteur);
    }
    return p == longueur;
}
