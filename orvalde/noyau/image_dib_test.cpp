/*
 * Builds bitmap headers field by field and checks the size that ValiderImageDib computes from
 * them, or its refusal. Accepted headers are tried with exactly the bytes they need and again with
 * one byte less. Further tests cover a header cut short and the largest dimensions.
 */
#include "image_dib.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// The cases fill this by position, so the order of the fields matters: header size, width, height,
// planes, depth, compression, colours.
struct Entete {
    uint32_t taille = 40;
    int32_t largeur = 3, hauteur = 2;
    uint16_t plans = 1, bits = 24;
    uint32_t compression = 0, couleurs = 0;
};

// The buffer is at least as long as the declared header, and what is not written stays zero.
// Pixels are left at zero because only the header is examined.
std::vector<uint8_t> Dib(const Entete& e, size_t disponible)
{
    std::vector<uint8_t> d(disponible > e.taille ? disponible : e.taille);
    // Writes the n low bytes of v at offset o, lowest byte first, whatever the byte order of the
    // machine.
    auto ecrire = [&](size_t o, uint32_t v, int n) {
        for (int i = 0; i < n; ++i)
            d[o + i] = static_cast<uint8_t>(v >> (8 * i));
    };
    ecrire(0, e.taille, 4);
    ecrire(4, static_cast<uint32_t>(e.largeur), 4);
    ecrire(8, static_cast<uint32_t>(e.hauteur), 4);
    ecrire(12, e.plans, 2);
    ecrire(14, e.bits, 2);
    ecrire(16, e.compression, 4);
    ecrire(32, e.couleurs, 4);
    return d;
}

}  // namespace

TEST(ValiderImageDib, HeaderCases)
{
    struct {
        const char* nom;
        Entete e;
        size_t attendu;  // with exactly that many bytes available (or 4096 when 0 is expected)
    } cas[] = {
        {"24 bits, rows padded to 4", {40, 3, 2, 1, 24, 0, 0}, 40 + 12 * 2},
        {"top-down height", {40, 3, -2, 1, 24, 0, 0}, 40 + 12 * 2},
        {"32 bits bit fields, 40-byte header: 12 mask bytes", {40, 2, 2, 1, 32, 3, 0}, 40 + 12 + 16},
        {"32 bits bit fields, 124-byte header: masks inside", {124, 2, 2, 1, 32, 3, 0}, 124 + 16},
        {"16 bits bit fields, 56-byte header", {56, 1, 1, 1, 16, 3, 0}, 56 + 4},
        {"1 bit, full table", {40, 9, 1, 1, 1, 0, 0}, 40 + 8 + 4},
        {"4 bits, 3 colours", {40, 1, 1, 1, 4, 0, 3}, 40 + 12 + 4},
        {"8 bits, 256 colours", {108, 1, 1, 1, 8, 0, 256}, 108 + 1024 + 4},
        {"24 bits, 300 colours counts 1024", {52, 1, 1, 1, 24, 0, 300}, 52 + 1024 + 4},
        {"largest side", {40, 16384, 1, 1, 32, 0, 0}, 40 + 65536},
        {"8 bits, 257 colours", {40, 1, 1, 1, 8, 0, 257}, 0},
        {"8 bits RLE", {40, 4, 4, 1, 8, 1, 0}, 0},
        {"4 bits RLE", {40, 4, 4, 1, 4, 2, 0}, 0},
        {"24 bits bit fields", {40, 1, 1, 1, 24, 3, 0}, 0},
        {"JPEG", {40, 4, 4, 1, 0, 4, 0}, 0},
        {"PNG", {40, 4, 4, 1, 0, 5, 0}, 0},
        {"32 bits, compression 6", {124, 1, 1, 1, 32, 6, 0}, 0},
        {"depth 0", {40, 1, 1, 1, 0, 0, 0}, 0},
        {"depth 2", {40, 1, 1, 1, 2, 0, 0}, 0},
        {"header 64", {64, 1, 1, 1, 24, 0, 0}, 0},
        {"header 12", {12, 1, 1, 1, 24, 0, 0}, 0},
        {"width 0", {40, 0, 1, 1, 24, 0, 0}, 0},
        {"width 16385", {40, 16385, 1, 1, 24, 0, 0}, 0},
        {"negative width", {40, -1, 1, 1, 24, 0, 0}, 0},
        {"height 0", {40, 1, 0, 1, 24, 0, 0}, 0},
        {"height -16385", {40, 1, -16385, 1, 24, 0, 0}, 0},
        {"height minimum", {40, 1, INT32_MIN, 1, 24, 0, 0}, 0},
        {"two planes", {40, 1, 1, 2, 24, 0, 0}, 0},
    };
    for (auto& c : cas) {
        // A refused case is offered 4096 bytes, so for the small images the refusal comes from the
        // header fields and not from a lack of room.
        size_t disponible = c.attendu ? c.attendu : 4096;
        std::vector<uint8_t> d = Dib(c.e, disponible);
        EXPECT_EQ(ValiderImageDib(d.data(), disponible), c.attendu) << c.nom;
        if (c.attendu) {
            EXPECT_EQ(ValiderImageDib(d.data(), disponible - 1), 0u) << c.nom << ": one byte short";
        }
    }
}

TEST(ValiderImageDib, NeedsTheWholeHeaderAvailable)
{
    // The image needs 124 + 4 = 128 bytes. With 100 the size field can be read but the header does
    // not fit; below 40 not even that field is looked at.
    std::vector<uint8_t> d = Dib({124, 1, 1, 1, 32, 0, 0}, 200);
    EXPECT_EQ(ValiderImageDib(d.data(), 128), 128u);
    EXPECT_EQ(ValiderImageDib(d.data(), 100), 0u) << "header larger than what is available";
    EXPECT_EQ(ValiderImageDib(d.data(), 39), 0u);
    EXPECT_EQ(ValiderImageDib(d.data(), 0), 0u);
}

TEST(ValiderImageDib, LargestImageIsComputedWithoutOverflow)
{
    // 16384 x 16384 at 32 bits is 1 GiB of pixels: larger than any buffer offered here.
    std::vector<uint8_t> d = Dib({40, 16384, -16384, 1, 32, 0, 0}, 64);
    // A row is 16384 * 4 = 65536 bytes, and 16384 rows make 1073741824. Claiming SIZE_MAX over a
    // 64-byte buffer works because the function reads header fields within the first 40 bytes and
    // never touches the pixels.
    EXPECT_EQ(ValiderImageDib(d.data(), SIZE_MAX), 40u + 1073741824u);
    EXPECT_EQ(ValiderImageDib(d.data(), 8388608), 0u);
}
