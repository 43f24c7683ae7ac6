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
// After Remplir at least this many bits wait in the accumulator.
const int BitsApresRemplir = BitsMot - 7;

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

// As many whole bytes as fit. Away from the end one word is or-ed in below the unread bits: the
// bits it leaves past the count are the stream's own, and the next load puts the same ones
// there again. Past the end of the data the bytes are zeros.
inline void Remplir(LecteurBits& l)
{
    if (l.position <= l.longueur && l.longueur - l.position >= sizeof(size_t)) {
        l.accumulateur |= ChargerMot(l.donnees + l.position) >> l.bits;
        l.position += (size_t)((BitsMot - 1 - l.bits) >> 3);
        l.bits |= BitsMot - 8;  // bits + 8 x the bytes taken
        return;
    }
    for (; l.bits <= BitsMot - 8; l.bits += 8, l.position++)
        if (l.position < l.longueur) l.accumulateur |= (size_t)l.donnees[l.position] << (BitsMot - 8 - l.bits);
}

inline void Avancer(LecteurBits& l, int n)
{
    l.accumulateur <<= n;
    l.bits -= n;
}

// Bits read so far, zeros past the end included.
inline uint64_t BitsLus(const LecteurBits& l)
{
    return 8 * (uint64_t)l.position - (uint64_t)l.bits;
}

inline bool SousCourant(const LecteurBits& l)
{
    return BitsLus(l) > 8 * (uint64_t)l.longueur;
}

// n 1..BitsApresRemplir bits.
inline uint32_t Prendre(LecteurBits& l, int n)
{
    if (l.bits < n) Remplir(l);
    uint32_t v = (uint32_t)(l.accumulateur >> (BitsMot - n));
    Avancer(l, n);
    return v;
}

// One Golomb-Rice value with parameter k, followed by suite more bits (a sign) returned below
// it: ones up to a zero as the quotient m, then k bits; after 16 ones (no zero) the value is the
// next bitsEchappement bits. A 64-bit word holds the longest code (31 bits) after one refill.
inline uint32_t LireRice(LecteurBits& l, int k, int bitsEchappement, int suite = 0)
{
    if (l.bits < 31) Remplir(l);
    // At most 16 ones are counted: in the copy the seventeenth bit counts as a 0.
    const int uns = ZerosDeTete(~l.accumulateur | ((size_t)1 << (BitsMot - 17)));
    if (uns < 16) {
        Avancer(l, uns + 1);
        if (BitsMot < 64 && l.bits < k + suite) Remplir(l);
        const int n = k + suite;
        uint32_t bas = (uint32_t)((l.accumulateur >> 1) >> (BitsMot - 1 - n));  // 0 for n = 0
        Avancer(l, n);
        return ((uint32_t)uns << n) | bas;
    }
    Avancer(l, 16);
    return Prendre(l, bitsEchappement + suite);
}

inline int FiniProprement(const LecteurBits& l)
{
    // What is left after the bits read must be the zero pad of the last byte.
    const uint64_t total = 8 * (uint64_t)l.longueur, lus = BitsLus(l);
    if (lus > total || total - lus >= 8) return 0;
    const uint64_t reste = total - lus;
    return reste == 0 || (l.donnees[l.longueur - 1] & ((1u << reste) - 1)) == 0;
}

}  // namespace

uint32_t LireBits(LecteurBits* lecteur, int n)
{
    uint32_t v = n ? Prendre(*lecteur, n) : 0;
    if (SousCourant(*lecteur)) lecteur->sousCourant = 1;
    return v;
}

int LecteurFiniProprement(const LecteurBits* lecteur)
{
    return !lecteur->sousCourant && FiniProprement(*lecteur);
}

namespace {

inline uint32_t Pixel(uint32_t r, uint32_t g, uint32_t b)
{
    return (r << 16) | (g << 8) | b;
}

// A context with the parameter of its next value, worked out at each update: the next read of
// the context comes a few values later, so that work is off the path of the reads.
struct ContexteLu {
    Compact an;
    uint32_t k;
};

template <int (*Parametre)(uint32_t, uint32_t)>
inline void Lire(ContexteLu* c, const ContexteRice& depart)
{
    c->an = Compacter(depart);
    c->k = (uint32_t)Parametre(depart.A, depart.N);
}

template <int (*Parametre)(uint32_t, uint32_t)>
inline void Compter(ContexteLu* c, uint32_t valeur)
{
    MettreAJourCompact(&c->an, valeur);
    c->k = (uint32_t)Parametre(c->an >> 16, c->an & 0xFFFF);
}

}  // namespace

uint32_t DecoderRice(LecteurBits* lecteur, ContexteRice* contexte)
{
    uint32_t valeur = LireRice(*lecteur, ParametreRice(contexte), 14);
    MettreAJourRice(contexte, valeur);
    if (SousCourant(*lecteur)) lecteur->sousCourant = 1;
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

namespace {

// One value of a lossless channel: its context from the prediction's class, the residual read
// and added; 0 when the value is above 255.
inline bool ValeurSansPerte(LecteurBits& lecteur, ContexteLu* contextes, PredictionMed p, int* valeur)
{
    ContexteLu* c = &contextes[p.classe];
    uint32_t f = LireRice(lecteur, (int)c->k, 8);
    if (f > 255) return false;
    Compter<ParametreSansPerte>(c, f);
    int residu = (int)(f >> 1) ^ -(int)(f & 1);  // f / 2, or -(f + 1) / 2 for odd f
    *valeur = (p.valeur + residu) & 255;
    return true;
}

}  // namespace

int DecoderSansPerte(const uint8_t* donnees, size_t longueur, int largeur, int hauteur, uint32_t* tuile)
{
    if (largeur < 1 || largeur > 64 || hauteur < 1 || hauteur > 64) return 0;
    ContexteLu contextes[3][4];
    for (auto& canal : contextes)
        for (ContexteLu& c : canal) Lire<ParametreSansPerte>(&c, ContexteRice{4, 1});
    // Two rows of the transformed channels, the one above and the one being decoded: each
    // channel apart, and the three packed in a word to compare whole pixels.
    uint8_t lignes[2][3][64];
    uint32_t paquets[2][64];
    LecteurBits lecteur;
    LecteurInitialiser(&lecteur, donnees, longueur);
    for (int y = 0; y < hauteur; y++) {
        const uint8_t(*dessus)[64] = lignes[(y + 1) & 1];
        uint8_t(*ligne)[64] = lignes[y & 1];
        const uint32_t* paquetsDessus = paquets[(y + 1) & 1];
        uint32_t* paquetsLigne = paquets[y & 1];
        uint32_t* sortie = tuile + y * largeur;
        int v[3];
        auto garder = [&](int x) {
            for (int k = 0; k < 3; k++) ligne[k][x] = (uint8_t)v[k];
            paquetsLigne[x] = (uint32_t)v[0] | (uint32_t)v[1] << 8 | (uint32_t)v[2] << 16;
            sortie[x] = Pixel((uint32_t)((v[0] + v[1] - 128) & 255), (uint32_t)v[0], (uint32_t)((v[0] + v[2] - 128) & 255));
        };
        // A row's first pixel predicts from the one above it (128 for the tile's first), the
        // rest of the first row from the left: class 0 both.
        for (int k = 0; k < 3; k++)
            if (!ValeurSansPerte(lecteur, contextes[k], PredictionMed{y ? dessus[k][0] : 128, 0}, &v[k])) return 0;
        garder(0);
        if (y == 0) {
            for (int x = 1; x < largeur; x++) {
                for (int k = 0; k < 3; k++)
                    if (!ValeurSansPerte(lecteur, contextes[k], PredictionMed{v[k], 0}, &v[k])) return 0;
                garder(x);
            }
            continue;
        }
        for (int x = 1; x < largeur; x++) {
            // Flat screen: left, above and above-left alike predict the left pixel in class 0;
            // when the three class-0 parameters are 0, three 0 bits are three zero residuals.
            // A context at parameter 0 stays there on a zero (N >= A holds through the update).
            const uint32_t gauche = paquetsLigne[x - 1];
            if (gauche == paquetsDessus[x] && gauche == paquetsDessus[x - 1] &&
                (contextes[0][0].k | contextes[1][0].k | contextes[2][0].k) == 0) {
                if (lecteur.bits < 3) Remplir(lecteur);
                if ((lecteur.accumulateur >> (BitsMot - 3)) == 0) {
                    Avancer(lecteur, 3);
                    for (auto& canal : contextes) MettreAJourCompact(&canal[0].an, 0);
                    paquetsLigne[x] = gauche;
                    ligne[0][x] = (uint8_t)v[0];
                    ligne[1][x] = (uint8_t)v[1];
                    ligne[2][x] = (uint8_t)v[2];
                    sortie[x] = sortie[x - 1];
                    continue;
                }
            }
            // Channel by channel in plain scalars: spread over vector lanes, three predictions
            // cost more than they do one after the other.
            if (!ValeurSansPerte(lecteur, contextes[0], PredicteurMed(v[0], dessus[0][x], dessus[0][x - 1]), &v[0]) ||
                !ValeurSansPerte(lecteur, contextes[1], PredicteurMed(v[1], dessus[1][x], dessus[1][x - 1]), &v[1]) ||
                !ValeurSansPerte(lecteur, contextes[2], PredicteurMed(v[2], dessus[2][x], dessus[2][x - 1]), &v[2]))
                return 0;
            garder(x);
        }
    }
    return FiniProprement(lecteur);
}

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
// The second pass, for the eight columns at once: sum + 32768 over the rows up to lignes.
// T[v][7 - y] is T[v][y] for even v and -T[v][y] for odd v, so rows y and 7 - y share their
// products: the same sums from half the multiplications.
template <class Valeur, class Facteur>
void Colonnes(const Valeur* t, const Facteur (*table)[8], int lignes, int32_t somme[64])
{
    for (int y = 0; y < 4; y++) {
        int32_t pair[8], impair[8];
        for (int x = 0; x < 8; x++) {
            pair[x] = 32768;
            impair[x] = 0;
        }
        for (int v = 0; v < lignes; v += 2)
            for (int x = 0; x < 8; x++) pair[x] += t[8 * v + x] * table[v][y];
        for (int v = 1; v < lignes; v += 2)
            for (int x = 0; x < 8; x++) impair[x] += t[8 * v + x] * table[v][y];
        for (int x = 0; x < 8; x++) {
            somme[8 * y + x] = pair[x] + impair[x];
            somme[8 * (7 - y) + x] = pair[x] - impair[x];
        }
    }
}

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
    // First-pass values mostly fit in 16 bits, and then so do the products' factors.
    int32_t ampleur = 0;
    for (int i = 0; i < 64; i++) ampleur |= tmp[i] ^ (tmp[i] >> 31);
    if (ampleur < 32768) {
        int16_t t16[64];
        for (int i = 0; i < 64; i++) t16[i] = (int16_t)tmp[i];
        Colonnes(t16, dct16.t, lignes, somme);
    } else {
        Colonnes(tmp, TableDct, lignes, somme);
    }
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

// The contexts of one plane as ContexteLu.
struct ContextesPlanLu {
    ContexteLu dc, nombre, course[3], niveau[4];
};

void LireContextes(ContextesPlanLu* lu, int chroma)
{
    ContextesPlan c;
    InitialiserContextesDct(&c, chroma);
    Lire<ParametreRice>(&lu->dc, c.dc);
    Lire<ParametreRice>(&lu->nombre, c.nombre);
    for (int k = 0; k < 3; k++) Lire<ParametreRice>(&lu->course[k], c.course[k]);
    for (int k = 0; k < 4; k++) Lire<ParametreRice>(&lu->niveau[k], c.niveau[k]);
}

// DecoderRice on a ContexteLu, with suite more bits below the value.
inline uint32_t ValeurRice(LecteurBits& lecteur, ContexteLu* contexte, int suite = 0)
{
    uint32_t lu = LireRice(lecteur, (int)contexte->k, 14, suite);
    Compter<ParametreRice>(contexte, lu >> suite);
    return lu;
}

// One plane of blocks; 0 on any bound or underrun. The reader and the contexts are worked on in
// locals: the blocks' byte stores could otherwise be taken for stores into them.
int DecoderPlan(LecteurBits* lecteurPlan, const uint16_t table[64], const uint16_t plafonds[64],
                ContextesPlanLu* contextesPlan, int largeurPlan, int hauteurPlan, uint8_t* plan, int pas)
{
    LecteurBits lecteur = *lecteurPlan;
    ContextesPlanLu contextes = *contextesPlan;
    int32_t dc = 0;
    const int32_t dcMaximum = plafonds[0];
    for (int by = 0; by < (hauteurPlan + 7) / 8; by++) {
        for (int bx = 0; bx < (largeurPlan + 7) / 8; bx++) {
            int16_t coefficients[64] = {0};
            uint32_t v = ValeurRice(lecteur, &contextes.dc);
            int64_t difference = (v & 1) ? -(int64_t)((v + 1) / 2) : (int64_t)(v / 2);
            int64_t nouveau = dc + difference;
            if (nouveau > dcMaximum || nouveau < -dcMaximum) return 0;
            dc = (int32_t)nouveau;
            coefficients[0] = (int16_t)(table[0] * dc);
            uint32_t n = ValeurRice(lecteur, &contextes.nombre);
            if (n > 63) return 0;
            uint32_t u = 1;
            for (uint32_t j = 0; j < n; j++) {
                // Classes as sums of comparisons: branches on them would be guessed wrong.
                int classeCourse = (u > 2) + (u > 9);
                uint32_t r = ValeurRice(lecteur, &contextes.course[classeCourse]);
                if (r > 64 - u - (n - j)) return 0;
                u += r;
                int classeNiveau = (u > 2) + (u > 5) + (u > 14);
                // The level and its sign bit in one read.
                uint32_t lu = ValeurRice(lecteur, &contextes.niveau[classeNiveau], 1);
                uint32_t m = lu >> 1;
                int z = OrdreZigzag[u];
                if (m + 1 > plafonds[z]) return 0;
                int32_t valeur = table[z] * (int32_t)(m + 1);
                coefficients[z] = (int16_t)(lu & 1 ? -valeur : valeur);
                u += 1;
            }
            if (SousCourant(lecteur)) return 0;
            Idct(coefficients, plan + by * 8 * pas + bx * 8, pas);
        }
    }
    *lecteurPlan = lecteur;
    *contextesPlan = contextes;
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
    ContextesPlanLu luminance, chrominance;
    LireContextes(&luminance, 0);
    LireContextes(&chrominance, 1);
    LecteurBits lecteur;
    LecteurInitialiser(&lecteur, donnees + 1, longueur - 1);
    if (!DecoderPlan(&lecteur, tables[0], plafonds[0], &luminance, largeur, hauteur, planY, 64) ||
        !DecoderPlan(&lecteur, tables[1], plafonds[1], &chrominance, largeurChroma, hauteurChroma, planCb, pasChroma) ||
        !DecoderPlan(&lecteur, tables[1], plafonds[1], &chrominance, largeurChroma, hauteurChroma, planCr, pasChroma) ||
        !FiniProprement(lecteur))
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
