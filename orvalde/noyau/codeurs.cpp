#include "codeurs.h"

#include <cstring>
#include <utility>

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

// The writer's state while a tile is coded, kept in locals: the output's byte stores may alias
// anything reached through a pointer, so a writer or contexts behind one would be reloaded after
// each of them. Whole machine words leave at once.
typedef size_t Mot;  // 64 bits on 64-bit targets, 32 on 32-bit ones
const int BitsMot = (int)(8 * sizeof(Mot));

// Bytes past the capacity are counted but not written: the output overflowed when the count
// passes it.
size_t OctetsAuBord(uint8_t* sortie, size_t capacite, size_t position, Mot mot, int octets)
{
    for (int k = octets - 1; k >= 0; k--, position++)
        if (position < capacite) sortie[position] = (uint8_t)(mot >> (8 * k));
    return position;
}

struct Flux {
    uint8_t* sortie;
    size_t capacite, position;  // position: the bytes of the stream so far, even past the capacity
    Mot accumulateur;
    int bits;  // pending bits at the low end of the accumulator, fewer than BitsMot

    void Plein(Mot mot)
    {
        if (position + sizeof(Mot) <= capacite)
            for (int k = 0; k < (int)sizeof(Mot); k++) sortie[position + k] = (uint8_t)(mot >> (BitsMot - 8 - 8 * k));
        else
            OctetsAuBord(sortie, capacite, position, mot, (int)sizeof(Mot));
        position += sizeof(Mot);
    }

    // valeur below 2^n, n below BitsMot.
    void Ecrire(Mot valeur, int n)
    {
        if (bits + n < BitsMot) {
            accumulateur = accumulateur << n | valeur;
            bits += n;
            return;
        }
        const int reste = bits + n - BitsMot;  // bits is at least 1 here
        Plein(accumulateur << (BitsMot - bits) | valeur >> reste);
        accumulateur = valeur;
        bits = reste;
    }

    // Pads the last byte with 0 bits; the bytes written, or 0 when the output overflowed.
    size_t Terminer()
    {
        if (bits & 7) Ecrire(0, 8 - (bits & 7));
        position = OctetsAuBord(sortie, capacite, position, accumulateur, bits / 8);
        bits = 0;
        return position <= capacite ? position : 0;
    }
};

Flux FluxVide(uint8_t* sortie, size_t capacite)
{
    return Flux{sortie, capacite, 0, 0, 0};
}

Flux FluxDe(const EcrivainBits* e)
{
    return Flux{e->sortie, e->capacite, e->position + (size_t)(e->deborde != 0), (Mot)e->accumulateur, e->bits};
}

// Back to the public writer, which keeps fewer than 32 bits pending and its position within the
// capacity.
void Rendre(Flux f, EcrivainBits* e)
{
    if (f.bits >= 32) {
        f.bits -= 32;
        const uint32_t haut = (uint32_t)(f.accumulateur >> f.bits);
        if (f.position + 4 <= f.capacite)
            Store32Be(f.sortie + f.position, haut);
        else
            OctetsAuBord(f.sortie, f.capacite, f.position, haut, 4);
        f.position += 4;
    }
    e->sortie = f.sortie;
    e->capacite = f.capacite;
    e->position = f.position <= f.capacite ? f.position : f.capacite;
    e->accumulateur = f.accumulateur;
    e->bits = f.bits;
    e->deborde = f.position > f.capacite;
}

struct Code {
    uint32_t valeur;
    int n;  // 1..31
};

// The quotient m = valeur >> k as m ones and a zero, then the low k bits, the value less m << k:
// together ((2^(m + 1) - 2 - m) << k) + valeur. From m = 16 on, 16 ones alone (the escape) and the
// value in bitsEchappement bits.
struct Unaires {
    uint32_t u[16];  // 2^(m + 1) - 2 - m
    constexpr Unaires() : u()
    {
        for (uint32_t m = 0; m < 16; m++) u[m] = (2u << m) - 2 - m;
    }
};
constexpr Unaires unaires;

inline Code Rice(uint32_t valeur, int k, int bitsEchappement)
{
    const uint32_t m = valeur >> k;
    if (m < 16) return {(unaires.u[m] << k) + valeur, (int)m + 1 + k};
    return {(0xFFFFu << bitsEchappement) | (valeur & ((1u << bitsEchappement) - 1)), 16 + bitsEchappement};
}

inline int ParametreCanal(Compact c)
{
    return ParametreSansPerte(c >> 16, c & 0xFFFF);
}

inline int ParametreDct(Compact c)
{
    return ParametreRice(c >> 16, c & 0xFFFF);
}

inline void Ecrire(Flux* f, Code c)
{
    f->Ecrire(c.valeur, c.n);
}

// Two codes in one write where the word holds them both.
inline void EcrireDeux(Flux* f, Code a, Code b)
{
    if (BitsMot == 64)
        f->Ecrire((Mot)a.valeur << b.n | b.valeur, a.n + b.n);
    else {
        Ecrire(f, a);
        Ecrire(f, b);
    }
}

// Codes two by two, held as one where the word holds them both.
struct Symboles {
    enum { ParPaire = BitsMot == 64 ? 1 : 2 };
    Mot valeurs[64 * ParPaire];
    uint8_t longueurs[64 * ParPaire];
    int nombre = 0;

    void Ajouter(Code a, Code b)
    {
        if (ParPaire == 1) {
            valeurs[nombre] = (Mot)a.valeur << b.n | b.valeur;
            longueurs[nombre++] = (uint8_t)(a.n + b.n);
        } else {
            valeurs[nombre] = a.valeur;
            longueurs[nombre++] = (uint8_t)a.n;
            valeurs[nombre] = b.valeur;
            longueurs[nombre++] = (uint8_t)b.n;
        }
    }
};

}  // namespace

void EcrireBits(EcrivainBits* ecrivain, uint32_t valeur, int n)
{
    Flux f = FluxDe(ecrivain);
    f.Ecrire(valeur & ((1u << n) - 1), n);
    Rendre(f, ecrivain);
}

size_t EcrivainTerminer(EcrivainBits* ecrivain)
{
    Flux f = FluxDe(ecrivain);
    size_t n = f.Terminer();
    Rendre(f, ecrivain);
    return n;
}

void CoderRice(EcrivainBits* ecrivain, ContexteRice* contexte, uint32_t valeur)
{
    Flux f = FluxDe(ecrivain);
    Ecrire(&f, Rice(valeur, ParametreRice(contexte), 14));
    MettreAJourRice(contexte, valeur);
    Rendre(f, ecrivain);
}

namespace {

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

}  // namespace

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

namespace {

inline void Garder(const uint8_t* canal, int i, PredictionMed p, uint8_t* classes, uint8_t* residus)
{
    const int r = (canal[i] - p.valeur) & 255;
    classes[i] = (uint8_t)p.classe;
    residus[i] = (uint8_t)(r <= 127 ? 2 * r : 511 - 2 * r);
}

inline uint8_t Ecart(uint8_t x, uint8_t y)
{
    return (uint8_t)(x > y ? x - y : y - x);
}

inline uint8_t Plafond25(uint8_t x)
{
    return x < 25 ? x : 25;
}

// Garder(PredicteurMed(a, b, c)) in 8-bit lanes, sixteen to a vector: the residual needs the
// prediction only modulo 256, and the class thresholds see the same when each gradient term
// stops at 25.
inline void GarderMed(uint8_t x, uint8_t a, uint8_t b, uint8_t c, uint8_t* classe, uint8_t* residu)
{
    const uint8_t grand = a > b ? a : b, petit = a < b ? a : b;
    const uint8_t prediction = c >= grand ? petit : c <= petit ? grand : (uint8_t)(a + b - c);
    const uint8_t d = (uint8_t)(Plafond25(Ecart(c, a)) + Plafond25(Ecart(c, b)));
    *classe = (uint8_t)((d >= 3) + (d > 8) + (d > 24));
    const uint8_t r = (uint8_t)(x - prediction), double_ = (uint8_t)(2 * r);
    *residu = r < 128 ? double_ : (uint8_t)(255 - double_);  // 511 - 2r from r = 128 on
}

// PredireLigne for a whole channel: the rows after the first run as one loop, long enough to
// vectorise well, and their first pixels are put right after.
void Predire(const uint8_t* canal, int largeur, int hauteur, uint8_t* classes, uint8_t* residus)
{
    PredireLigne(canal, 0, largeur, classes, residus);
    for (int i = largeur + 1; i < largeur * hauteur; i++)
        GarderMed(canal[i], canal[i - 1], canal[i - largeur], canal[i - largeur - 1], &classes[i], &residus[i]);
    for (int i = largeur, y = 1; y < hauteur; i += largeur, y++)
        Garder(canal, i, PredireVoisins(canal, i, 0, y, largeur), classes, residus);
}

}  // namespace

size_t CoderSansPerte(const uint32_t* tuile, int largeur, int hauteur, uint8_t* sortie, size_t capacite)
{
    if (largeur < 1 || largeur > 64 || hauteur < 1 || hauteur > 64) return 0;
    Compact contextes[3][4];
    for (auto& canal : contextes)
        for (Compact& c : canal) c = Compacter({4, 1});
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
    for (int k = 0; k < 3; k++) Predire(canaux[k], largeur, hauteur, classes[k], residus[k]);
    Flux f = FluxVide(sortie, capacite);
    for (int i = 0; i < total; i++) {
        Code c[3];
        for (int k = 0; k < 3; k++) {
            Compact* contexte = &contextes[k][classes[k][i]];
            const uint32_t r = residus[k][i];
            c[k] = Rice(r, ParametreCanal(*contexte), 8);
            MettreAJourCompact(contexte, r);
        }
        // A pixel's three codes in one write when they fit, as they mostly do.
        if (BitsMot == 64 && c[0].n + c[1].n + c[2].n < 64)
            f.Ecrire(((Mot)c[0].valeur << c[1].n | c[1].valeur) << c[2].n | c[2].valeur, c[0].n + c[1].n + c[2].n);
        else {
            EcrireDeux(&f, c[0], c[1]);
            Ecrire(&f, c[2]);
        }
    }
    return f.Terminer();
}

namespace {


// The coefficients in zigzag order, one fixed move each.
template <size_t... U>
inline void Rassembler(const int16_t coefficients[64], int16_t ordonnes[64], std::index_sequence<U...>)
{
    ((ordonnes[U] = coefficients[OrdreZigzag[U]]), ...);
}

// The quantiser of one table in zigzag order: the reciprocal R = (4q + 65536) / 8q (at most
// 8192) and the largest magnitude.
struct Quantifieur {
    uint16_t reciproque[64];
    int16_t plafond[64];
};

struct TablesDct {
    int qualite;  // 0: nothing cached yet
    Quantifieur quantifieur[2];
};
TablesDct tablesDct;

const TablesDct& TablesPour(int qualite)
{
    if (tablesDct.qualite != qualite) {
        for (int chroma = 0; chroma < 2; chroma++) {
            uint16_t table[64], plafond[64];
            TableQuantification(qualite, chroma, table);
            PlafondsQuantification(table, plafond);
            Quantifieur& quantifieur = tablesDct.quantifieur[chroma];
            for (int u = 0; u < 64; u++) {
                const uint32_t q = table[OrdreZigzag[u]];
                quantifieur.reciproque[u] = (uint16_t)((4 * q + 65536) / (8 * q));
                quantifieur.plafond[u] = (int16_t)plafond[OrdreZigzag[u]];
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

// The sums of T[n][x] e[x] of one 8-point transform, before their rounding. T's rows are
// symmetric about the middle for n even and antisymmetric for n odd, and the even ones again
// within their halves, so sums and differences of the inputs take most products away with the
// same integer results. Inputs within 2896 keep every sum and difference in 16 bits, and 16-bit
// products vectorise well.
inline void Dct8(const int16_t e[8], int32_t s[8])
{
    const int16_t s0 = (int16_t)(e[0] + e[7]), s1 = (int16_t)(e[1] + e[6]), s2 = (int16_t)(e[2] + e[5]),
                  s3 = (int16_t)(e[3] + e[4]);
    const int16_t d0 = (int16_t)(e[0] - e[7]), d1 = (int16_t)(e[1] - e[6]), d2 = (int16_t)(e[2] - e[5]),
                  d3 = (int16_t)(e[3] - e[4]);
    const int16_t ss0 = (int16_t)(s0 + s3), ss1 = (int16_t)(s1 + s2), sd0 = (int16_t)(s0 - s3),
                  sd1 = (int16_t)(s1 - s2);
    s[0] = 2896 * (int16_t)(ss0 + ss1);
    s[4] = 2896 * (int16_t)(ss0 - ss1);
    s[2] = 3784 * sd0 + 1567 * sd1;
    s[6] = 1567 * sd0 - 3784 * sd1;
    s[1] = 4017 * d0 + 3406 * d1 + 2276 * d2 + 799 * d3;
    s[3] = 3406 * d0 - 799 * d1 - 4017 * d2 - 2276 * d3;
    s[5] = 2276 * d0 - 4017 * d1 + 799 * d2 + 3406 * d3;
    s[7] = 799 * d0 - 2276 * d1 + 3406 * d2 - 4017 * d3;
}

// Eight transforms side by side, transform i taking its inputs j at PasI i + PasJ j and
// putting its outputs in their place, rounded and shifted: along the rows, then down the columns.
template <int PasI, int PasJ, int Decalage>
inline void PasseDct(const int16_t entree[64], int16_t sortie[64])
{
    for (int i = 0; i < 8; i++) {
        int16_t e[8];
        int32_t s[8];
        for (int j = 0; j < 8; j++) e[j] = entree[PasI * i + PasJ * j];
        Dct8(e, s);
        for (int n = 0; n < 8; n++) sortie[PasI * i + PasJ * n] = (int16_t)((s[n] + (1 << (Decalage - 1))) >> Decalage);
    }
}

// |c| R rounded to 16 bits fewer, within the bound, with the sign of c.
inline int16_t Quantifier(int16_t c, uint16_t reciproque, int16_t plafond)
{
    const int16_t signe = (int16_t)(c >> 15);  // 0 or -1
    const uint16_t absolu = (uint16_t)((c ^ signe) - signe);
    // (P + 32768) >> 16 for P = |c| R, from the halves of P: the upper one and the rounding bit.
    const uint32_t produit = (uint32_t)absolu * reciproque;
    const int16_t magnitude = (int16_t)((uint16_t)(produit >> 16) + ((uint16_t)produit >> 15));
    const int16_t borne = magnitude < plafond ? magnitude : plafond;
    return (int16_t)((borne ^ signe) - signe);
}

// The forward DCT of one block of samples minus 128, quantised, in zigzag order. Each pass runs
// its eight transforms side by side so that the compiler can vectorise them. With samples within
// 128 a first-pass value is within 2896 and a coefficient within 8190: it and R fit in 16 bits,
// and so does their product's upper half.
void DctQuantifier(const int16_t bloc[64], const Quantifieur& quantifieur, int16_t zigzag[64])
{
    int16_t lignes[64], coefficients[64];
    PasseDct<8, 1, 10>(bloc, lignes);
    PasseDct<1, 8, 13>(lignes, coefficients);
    int16_t ordonnes[64];
    Rassembler(coefficients, ordonnes, std::make_index_sequence<64>());
    for (int u = 0; u < 64; u++) zigzag[u] = Quantifier(ordonnes[u], quantifieur.reciproque[u], quantifieur.plafond[u]);
}

// The DC of a block of one value e: with every difference zero, each pass leaves only 2896 x 8 e.
inline int16_t DcUniforme(int16_t e)
{
    const int32_t ligne = (2896 * 8 * e + 512) >> 10;
    return (int16_t)((2896 * 8 * ligne + 4096) >> 13);
}

// The AC values of a block that are not zero: bit u set for z[u], and how many. Their flags are
// gathered eight at a time by a product whose partial products never overlap, and counted by
// another that adds the bytes.
struct NonNuls {
    uint64_t masque;
    uint32_t nombre;
};

inline NonNuls TrouverNonNuls(const int16_t z[64])
{
    uint8_t drapeaux[64];
    for (int u = 0; u < 64; u++) drapeaux[u] = z[u] != 0;
    drapeaux[0] = 0;
    uint64_t masque = 0, octets = 0;
    for (int g = 0; g < 8; g++) {
        const uint64_t huit = Load64Le(drapeaux + 8 * g);
        masque |= (huit * 0x0102040810204080ull >> 56) << (8 * g);
        octets += huit;  // each byte at most 8
    }
    return {masque, (uint32_t)(octets * 0x0101010101010101ull >> 56)};
}

inline Code CodeDct(Compact* contexte, uint32_t valeur)
{
    const Code c = Rice(valeur, ParametreDct(*contexte), 14);
    MettreAJourCompact(contexte, valeur);
    return c;
}

// The size of a DCT value, sign folded in: 2d for d >= 0, -2d - 1 below.
inline uint32_t Replie(int32_t d)
{
    return d >= 0 ? 2u * (uint32_t)d : 2u * (uint32_t)(-d) - 1;
}

// The context classes of a run starting at u and of a level at position u.
struct ClassesDct {
    uint8_t course[64], niveau[64];
    constexpr ClassesDct() : course(), niveau()
    {
        for (int u = 0; u < 64; u++) {
            course[u] = (uint8_t)((u > 2) + (u > 9));
            niveau[u] = (uint8_t)((u > 2) + (u > 5) + (u > 14));
        }
    }
};
constexpr ClassesDct classes;

// One plane of samples minus 128 in 8 x 8 blocks, in the decoder's order; the plane runs on to
// whole blocks.
void CoderPlan(Flux* flux, const int16_t* plan, int blocsLargeur, int blocsHauteur, const Quantifieur& quantifieur,
               ContextesPlan* contextesPlan)
{
    Flux f = *flux;
    struct {
        Compact dc, nombre, course[3], niveau[4];
    } contextes = {Compacter(contextesPlan->dc), Compacter(contextesPlan->nombre), {}, {}};
    for (int k = 0; k < 3; k++) contextes.course[k] = Compacter(contextesPlan->course[k]);
    for (int k = 0; k < 4; k++) contextes.niveau[k] = Compacter(contextesPlan->niveau[k]);
    int32_t dcPrecedent = 0;
    for (int by = 0; by < blocsHauteur; by++) {
        for (int bx = 0; bx < blocsLargeur; bx++) {
            int16_t bloc[64], zigzag[64];
            for (int y = 0; y < 8; y++) memcpy(bloc + 8 * y, plan + 64 * (8 * by + y) + 8 * bx, 8 * sizeof(int16_t));
            // Flat blocks, common on screens, have only their DC.
            int16_t ecart = 0;
            for (int i = 0; i < 64; i++) ecart |= (int16_t)(bloc[i] ^ bloc[0]);
            NonNuls nonNuls = {0, 0};
            if (ecart) {
                DctQuantifier(bloc, quantifieur, zigzag);
                nonNuls = TrouverNonNuls(zigzag);
            } else
                zigzag[0] = Quantifier(DcUniforme(bloc[0]), quantifieur.reciproque[0], quantifieur.plafond[0]);
            const Code dc = CodeDct(&contextes.dc, Replie(zigzag[0] - dcPrecedent));
            dcPrecedent = zigzag[0];
            uint64_t masque = nonNuls.masque;
            // The block's codes first, then their bits: the two loops keep fewer values at hand.
            Symboles symboles;
            symboles.Ajouter(dc, CodeDct(&contextes.nombre, nonNuls.nombre));
            int u = 1;
            while (masque) {
                const int position = __builtin_ctzll(masque);
                masque &= masque - 1;
                const int32_t valeur = zigzag[position];
                const Code course = CodeDct(&contextes.course[classes.course[u]], (uint32_t)(position - u));
                const Code niveau =
                    CodeDct(&contextes.niveau[classes.niveau[position]], (uint32_t)(valeur < 0 ? -valeur : valeur) - 1);
                // The sign follows the level.
                symboles.Ajouter(course, Code{niveau.valeur << 1 | (valeur < 0), niveau.n + 1});
                u = position + 1;
            }
            for (int i = 0; i < symboles.nombre; i++) f.Ecrire(symboles.valeurs[i], symboles.longueurs[i]);
        }
    }
    *flux = f;
    contextesPlan->dc = Deplier(contextes.dc);
    contextesPlan->nombre = Deplier(contextes.nombre);
    for (int k = 0; k < 3; k++) contextesPlan->course[k] = Deplier(contextes.course[k]);
    for (int k = 0; k < 4; k++) contextesPlan->niveau[k] = Deplier(contextes.niveau[k]);
}

const uint32_t ArrondiChroma = 128 * 262144 + 131071;

// One 4:2:0 chroma sample minus 128 from the sums over its 2 x 2 square; the weighted sum is
// never below -ArrondiChroma.
inline void ChromaCarre(uint32_t p0, uint32_t p1, uint32_t p2, uint32_t p3, int16_t* cb, int16_t* cr)
{
    const uint16_t sr = (uint16_t)(((p0 >> 16) & 255) + ((p1 >> 16) & 255) + ((p2 >> 16) & 255) + ((p3 >> 16) & 255));
    const uint16_t sg = (uint16_t)(((p0 >> 8) & 255) + ((p1 >> 8) & 255) + ((p2 >> 8) & 255) + ((p3 >> 8) & 255));
    const uint16_t sb = (uint16_t)((p0 & 255) + (p1 & 255) + (p2 & 255) + (p3 & 255));
    *cb = (int16_t)((int32_t)((((uint32_t)sb << 15) + ArrondiChroma - sr * 11059u - sg * 21709u) >> 18) - 128);
    *cr = (int16_t)((int32_t)((((uint32_t)sr << 15) + ArrondiChroma - sg * 27439u - sb * 5329u) >> 18) - 128);
}

// Repeats the last column and row out to whole blocks.
void Prolonger(int16_t* plan, int largeur, int hauteur)
{
    const int largeurBlocs = (largeur + 7) & ~7, hauteurBlocs = (hauteur + 7) & ~7;
    if (largeurBlocs > largeur)
        for (int y = 0; y < hauteur; y++)
            for (int x = largeur; x < largeurBlocs; x++) plan[64 * y + x] = plan[64 * y + largeur - 1];
    for (int y = hauteur; y < hauteurBlocs; y++) memcpy(plan + 64 * y, plan + 64 * (hauteur - 1), largeurBlocs * sizeof(int16_t));
}

}  // namespace

size_t CoderDct(const uint32_t* tuile, int largeur, int hauteur, int qualiteOctet, uint8_t* sortie, size_t capacite)
{
    if (largeur < 1 || largeur > 64 || hauteur < 1 || hauteur > 64 || qualiteOctet < 1 || qualiteOctet > 200 ||
        capacite == 0)
        return 0;
    const int sousEchantillon = qualiteOctet <= 100;
    const TablesDct& tables = TablesPour(sousEchantillon ? qualiteOctet : qualiteOctet - 100);
    // Samples minus 128. Row by row, in loops the compiler can vectorise: the constants and the
    // 8-bit components fit 16-bit products.
    int16_t planY[64 * 64], planCb[64 * 64], planCr[64 * 64];
    for (int y = 0; y < hauteur; y++) {
        const uint32_t* ligne = tuile + y * largeur;
        uint16_t r[64], g[64], b[64];
        for (int x = 0; x < largeur; x++) {
            r[x] = (uint16_t)((ligne[x] >> 16) & 255);
            g[x] = (uint16_t)((ligne[x] >> 8) & 255);
            b[x] = (uint16_t)(ligne[x] & 255);
        }
        for (int x = 0; x < largeur; x++)
            planY[64 * y + x] = (int16_t)((int32_t)((r[x] * 19595u + g[x] * 38470u + b[x] * 7471u + 32768u) >> 16) - 128);
        // (131072 b - 44236 r - 86836 g + ArrondiChroma) >> 18 and the same for Cr, with quarter
        // factors that fit in 16 bits and a shift of 16: the low 2 bits of ArrondiChroma, dropped
        // with the quarter, never carry past the 16 bits shifted out. The sums never fall below 0.
        if (!sousEchantillon)
            for (int x = 0; x < largeur; x++) {
                const uint32_t cb = b[x] * 32768u + (ArrondiChroma >> 2) - r[x] * 11059u - g[x] * 21709u;
                const uint32_t cr = r[x] * 32768u + (ArrondiChroma >> 2) - g[x] * 27439u - b[x] * 5329u;
                planCb[64 * y + x] = (int16_t)((int32_t)(cb >> 16) - 128);
                planCr[64 * y + x] = (int16_t)((int32_t)(cr >> 16) - 128);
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
    Prolonger(planY, largeur, hauteur);
    Prolonger(planCb, largeurChroma, hauteurChroma);
    Prolonger(planCr, largeurChroma, hauteurChroma);
    ContextesPlan luminance, chrominance;
    InitialiserContextesDct(&luminance, 0);
    InitialiserContextesDct(&chrominance, 1);
    sortie[0] = (uint8_t)qualiteOctet;
    Flux f = FluxVide(sortie + 1, capacite - 1);
    const int bl = (largeur + 7) / 8, bh = (hauteur + 7) / 8, blc = (largeurChroma + 7) / 8, bhc = (hauteurChroma + 7) / 8;
    CoderPlan(&f, planY, bl, bh, tables.quantifieur[0], &luminance);
    CoderPlan(&f, planCb, blc, bhc, tables.quantifieur[1], &chrominance);
    CoderPlan(&f, planCr, blc, bhc, tables.quantifieur[1], &chrominance);
    size_t n = f.Terminer();
    // An empty bit stream cannot happen: every block codes its DC and count.
    return n ? n + 1 : 0;
}
