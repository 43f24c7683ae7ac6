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

uint32_t LireBits(LecteurBits* lecteur, int n)
{
    if (n == 0) return 0;
    while (lecteur->bits < n) {
        uint32_t octet = 0;
        if (lecteur->position < lecteur->longueur)
            octet = lecteur->donnees[lecteur->position++];
        else
            lecteur->sousCourant = 1;  // only loaded because the read needs it
        lecteur->accumulateur = (lecteur->accumulateur << 8) | octet;
        lecteur->bits += 8;
    }
    lecteur->bits -= n;
    return (lecteur->accumulateur >> lecteur->bits) & ((1u << n) - 1);
}

int LecteurFiniProprement(const LecteurBits* lecteur)
{
    if (lecteur->sousCourant || lecteur->position != lecteur->longueur || lecteur->bits >= 8) return 0;
    return (lecteur->accumulateur & ((1u << lecteur->bits) - 1)) == 0;
}

namespace {

// Ones counted up to a zero (consumed), at most 16 (then no zero is read). Whole runs of ones
// are taken from the accumulator at once; bytes load exactly as a bit-by-bit read would.
uint32_t LireUnaire(LecteurBits* lecteur)
{
    uint32_t m = 0;
    while (m < 16) {
        if (lecteur->bits == 0) {
            uint32_t octet = 0;
            if (lecteur->position < lecteur->longueur)
                octet = lecteur->donnees[lecteur->position++];
            else
                lecteur->sousCourant = 1;
            lecteur->accumulateur = (lecteur->accumulateur << 8) | octet;
            lecteur->bits = 8;
        }
        const uint32_t dispo = (uint32_t)lecteur->bits;  // 1..24
        const uint32_t haut = lecteur->accumulateur << (32 - dispo);
        const uint32_t uns = (uint32_t)__builtin_clz(~haut);  // at most dispo: the shifted-in bits are 0
        if (m + uns >= 16) {
            lecteur->bits -= (int)(16 - m);
            return 16;
        }
        if (uns < dispo) {
            lecteur->bits -= (int)(uns + 1);
            return m + uns;
        }
        lecteur->bits = 0;
        m += uns;
    }
    return m;
}

inline uint32_t Pixel(uint32_t r, uint32_t g, uint32_t b)
{
    return (r << 16) | (g << 8) | b;
}

inline int Borner(int v)
{
    return v < 0 ? 0 : v > 255 ? 255 : v;
}

}  // namespace

uint32_t DecoderRice(LecteurBits* lecteur, ContexteRice* contexte)
{
    int k = ParametreRice(contexte);
    uint32_t m = LireUnaire(lecteur);
    uint32_t valeur = m < 16 ? (m << k) | LireBits(lecteur, k) : LireBits(lecteur, 14);
    MettreAJourRice(contexte, valeur);
    return valeur;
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
    for (int y = 0; y < hauteur; y++) {
        for (int x = 0; x < largeur; x++) {
            int i = y * largeur + x;
            int valeurs[3];
            for (int k = 0; k < 3; k++) {
                PredictionMed prediction = PredireVoisins(canaux[k], i, x, y, largeur);
                ContexteRice* contexte = &contextes[k][prediction.classe];
                int rice = ParametreSansPerte(contexte);
                uint32_t m = LireUnaire(&lecteur);
                uint32_t f = m < 16 ? (m << rice) | LireBits(&lecteur, rice) : LireBits(&lecteur, 8);
                if (lecteur.sousCourant || f > 255) return 0;
                int residu = (f & 1) ? -(int)((f + 1) / 2) : (int)(f / 2);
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

const int32_t TableDct[8][8] = {
    {2896, 2896, 2896, 2896, 2896, 2896, 2896, 2896},
    {4017, 3406, 2276, 799, -799, -2276, -3406, -4017},
    {3784, 1567, -1567, -3784, -3784, -1567, 1567, 3784},
    {3406, -799, -4017, -2276, 2276, 4017, 799, -3406},
    {2896, -2896, -2896, 2896, 2896, -2896, -2896, 2896},
    {2276, -4017, 799, 3406, -3406, -799, 4017, -2276},
    {1567, -3784, 3784, -1567, -1567, 3784, -3784, 1567},
    {799, -2276, 3406, -4017, 4017, -3406, 2276, -799},
};

void InitialiserContextesDct(ContextesPlan* c, int chroma)
{
    static const uint16_t depart[2][9] = {{32, 12, 2, 4, 8, 12, 6, 3, 2}, {16, 4, 2, 4, 8, 6, 3, 2, 2}};
    const uint16_t* d = depart[chroma];
    c->dc = {d[0], 2};
    c->nombre = {d[1], 2};
    for (int k = 0; k < 3; k++) c->course[k] = {d[2 + k], 2};
    for (int k = 0; k < 4; k++) c->niveau[k] = {d[5 + k], 2};
}

void IdctBloc(const int32_t coefficients[64], uint8_t* sortie, int pas)
{
    int32_t tmp[64];
    for (int v = 0; v < 8; v++) {
        const int32_t* ligne = coefficients + 8 * v;
        for (int x = 0; x < 8; x++) {
            int32_t somme = 0;
            for (int n = 0; n < 8; n++) somme += ligne[n] * TableDct[n][x];
            tmp[8 * v + x] = (somme + 512) >> 10;
        }
    }
    for (int x = 0; x < 8; x++) {
        for (int y = 0; y < 8; y++) {
            int64_t somme = 0;
            for (int v = 0; v < 8; v++) somme += (int64_t)tmp[8 * v + x] * TableDct[v][y];
            sortie[y * pas + x] = (uint8_t)Borner((int)((somme + 32768) >> 16) + 128);
        }
    }
}

namespace {

// One plane of blocks; 0 on any bound or underrun.
int DecoderPlan(LecteurBits* lecteur, const uint16_t table[64], ContextesPlan* contextes, int largeurPlan,
                int hauteurPlan, uint8_t* plan, int pas)
{
    int32_t dc = 0;
    const int32_t dcMaximum = 2560 / table[0];
    for (int by = 0; by < (hauteurPlan + 7) / 8; by++) {
        for (int bx = 0; bx < (largeurPlan + 7) / 8; bx++) {
            int32_t coefficients[64] = {0};
            uint32_t v = DecoderRice(lecteur, &contextes->dc);
            int64_t difference = (v & 1) ? -(int64_t)((v + 1) / 2) : (int64_t)(v / 2);
            int64_t nouveau = dc + difference;
            if (nouveau > dcMaximum || nouveau < -dcMaximum) return 0;
            dc = (int32_t)nouveau;
            coefficients[0] = table[0] * dc;
            uint32_t n = DecoderRice(lecteur, &contextes->nombre);
            if (n > 63) return 0;
            uint32_t u = 1;
            for (uint32_t j = 0; j < n; j++) {
                int classeCourse = u <= 2 ? 0 : u <= 9 ? 1 : 2;
                uint32_t r = DecoderRice(lecteur, &contextes->course[classeCourse]);
                if (r > 64 - u - (n - j)) return 0;
                u += r;
                int classeNiveau = u <= 2 ? 0 : u <= 5 ? 1 : u <= 14 ? 2 : 3;
                uint32_t m = DecoderRice(lecteur, &contextes->niveau[classeNiveau]);
                int z = OrdreZigzag[u];
                if (m + 1 > (uint32_t)(2560 / table[z])) return 0;
                int32_t valeur = table[z] * (int32_t)(m + 1);
                coefficients[z] = LireBits(lecteur, 1) ? -valeur : valeur;
                u += 1;
            }
            if (lecteur->sousCourant) return 0;
            IdctBloc(coefficients, plan + by * 8 * pas + bx * 8, pas);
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

int DecoderDct(const uint8_t* donnees, size_t longueur, int largeur, int hauteur, uint32_t* tuile)
{
    if (largeur < 1 || largeur > 64 || hauteur < 1 || hauteur > 64 || longueur < 2) return 0;
    int qualiteOctet = donnees[0];
    if (qualiteOctet < 1 || qualiteOctet > 200) return 0;
    const int sousEchantillon = qualiteOctet <= 100;
    const int qualite = sousEchantillon ? qualiteOctet : qualiteOctet - 100;
    uint16_t tables[2][64];
    TableQuantification(qualite, 0, tables[0]);
    TableQuantification(qualite, 1, tables[1]);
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
    if (!DecoderPlan(&lecteur, tables[0], &luminance, largeur, hauteur, planY, 64) ||
        !DecoderPlan(&lecteur, tables[1], &chrominance, largeurChroma, hauteurChroma, planCb, pasChroma) ||
        !DecoderPlan(&lecteur, tables[1], &chrominance, largeurChroma, hauteurChroma, planCr, pasChroma) ||
        !LecteurFiniProprement(&lecteur))
        return 0;
    for (int y = 0; y < hauteur; y++) {
        for (int x = 0; x < largeur; x++) {
            int cb, cr;
            if (sousEchantillon) {
                int cx = x / 2, cy = y / 2;
                int hx = (x & 1) ? (cx + 1 < largeurChroma ? cx + 1 : cx) : (cx > 0 ? cx - 1 : cx);
                int vy = (y & 1) ? (cy + 1 < hauteurChroma ? cy + 1 : cy) : (cy > 0 ? cy - 1 : cy);
                cb = (9 * planCb[cy * 32 + cx] + 3 * planCb[cy * 32 + hx] + 3 * planCb[vy * 32 + cx] + planCb[vy * 32 + hx] + 8) >> 4;
                cr = (9 * planCr[cy * 32 + cx] + 3 * planCr[cy * 32 + hx] + 3 * planCr[vy * 32 + cx] + planCr[vy * 32 + hx] + 8) >> 4;
            } else {
                cb = planCb[y * 64 + x];
                cr = planCr[y * 64 + x];
            }
            int l = planY[y * 64 + x];
            cb -= 128;
            cr -= 128;
            int r = l + ((cr * 91881 + 32768) >> 16);
            int g = l + ((32768 - cb * 22554 - cr * 46802) >> 16);
            int b = l + ((cb * 116130 + 32768) >> 16);
            tuile[y * largeur + x] = Pixel((uint32_t)Borner(r), (uint32_t)Borner(g), (uint32_t)Borner(b));
        }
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
