/*
 * Checks the ADPCM block coder and decoder, from block sizes to full round trips. A block is one
 * three-byte header per channel, made of a little-endian 16-bit predictor and a step index,
 * followed by four-bit codes packed low nibble first. AdpcmCoder both reads and updates the
 * EtatAdpcm passed to it, so successive blocks share a state, while AdpcmDecoder starts from the
 * headers alone.
 */
#include "adpcm.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "test/adpcm_reference.h"

TEST(AdpcmTaille, GivesTheBlockSizeOrZero)
{
    // The sizes follow 3 * canaux + (trames * canaux + 1) / 2: 3 mono frames give 3 + 2 = 5, 4096
    // stereo frames give 6 + 4096 = 4102. Zero frames, more than 4096, or 0 or 3 channels give 0.
    struct {
        uint32_t trames, canaux;
        size_t taille;
    } cas[] = {{1, 1, 4}, {2, 1, 4}, {3, 1, 5}, {1, 2, 7}, {4096, 2, 4102}, {4096, 1, 2051},
               {960, 1, 483}, {0, 1, 0}, {4097, 1, 0}, {10, 3, 0}, {10, 0, 0}};
    for (auto& c : cas)
        EXPECT_EQ(AdpcmTaille(c.trames, c.canaux), c.taille) << c.trames << " x " << c.canaux;
}

TEST(AdpcmCoder, ThreeMonoFramesUseTwoCodeBytesAndLeaveTheLastHighNibbleZero)
{
    int16_t echantillons[3] = {1000, -1000, 3000};
    EtatAdpcm etat;
    uint8_t bloc[8];
    // The 0xFF fill makes both checks below meaningful: an unused nibble left alone would read 15,
    // and byte 5 shows a write past the five-byte block.
    memset(bloc, 0xFF, sizeof bloc);
    ASSERT_EQ(AdpcmCoder(echantillons, 3, 1, &etat, bloc, sizeof bloc), 5u);
    EXPECT_EQ(bloc[4] >> 4, 0);
    EXPECT_EQ(bloc[5], 0xFF) << "nothing written past the block";
}

TEST(AdpcmCoder, OneStereoFrameIsTwoHeadersAndOneByteLeftLowRightHigh)
{
    int16_t echantillons[2] = {-20000, 20000};
    EtatAdpcm etats[2];
    etats[0].predicteur = 100;
    etats[0].index = 30;
    etats[1].predicteur = -2;
    etats[1].index = 88;
    uint8_t bloc[7];
    ASSERT_EQ(AdpcmCoder(echantillons, 1, 2, etats, bloc, 7), 7u);
    EXPECT_EQ(bloc[0] | (bloc[1] << 8), 100);
    EXPECT_EQ(bloc[2], 30);
    // -2 is 0xFFFE in 16-bit two's complement, stored low byte first.
    EXPECT_EQ(bloc[3] | (bloc[4] << 8), 0xFFFE);
    EXPECT_EQ(bloc[5], 88);
    EXPECT_EQ(bloc[6] & 8, 8) << "left goes down: low nibble";
    EXPECT_EQ(bloc[6] & 0x80, 0) << "right goes up: high nibble";
    uint8_t petit[6];
    EXPECT_EQ(AdpcmCoder(echantillons, 1, 2, etats, petit, 6), 0u) << "capacity below the block";
}

TEST(AdpcmCoder, ClampsAStoredStateBeforeWritingTheHeader)
{
    int16_t echantillon = 0;
    EtatAdpcm etat;
    etat.predicteur = 90000;
    etat.index = -4;
    uint8_t bloc[4];
    ASSERT_EQ(AdpcmCoder(&echantillon, 1, 1, &etat, bloc, 4), 4u);
    EXPECT_EQ(bloc[0] | (bloc[1] << 8), 32767);
    EXPECT_EQ(bloc[2], 0);
}

TEST(AdpcmDecoder, FollowsTheEncodersPredictorTrack)
{
    std::vector<int16_t> entree(2 * 700);
    for (size_t i = 0; i < entree.size(); ++i)
        entree[i] = static_cast<int16_t>((i * 7919) % 65536 - 32768);
    EtatAdpcm etats[2];
    std::vector<uint8_t> bloc(AdpcmTaille(700, 2));
    ASSERT_EQ(AdpcmCoder(entree.data(), 700, 2, etats, bloc.data(), bloc.size()), bloc.size());
    // Re-run the encoder's steps from the header: each decoded sample is its predictor.
    int32_t p[2] = {0, 0}, x[2] = {0, 0};
    std::vector<int16_t> sortie(entree.size());
    ASSERT_EQ(AdpcmDecoder(bloc.data(), bloc.size(), 700, 2, sortie.data()), 1);
    for (size_t k = 0; k < sortie.size(); ++k) {
        // Codes start after two three-byte headers and alternate left, right: sample 5 is in byte
        // 6 + 2 = 8, high nibble, right channel.
        uint8_t code = (bloc[6 + k / 2] >> (4 * (k % 2))) & 15;
        PasAdpcm(p[k % 2], x[k % 2], code);
        ASSERT_EQ(sortie[k], p[k % 2]) << k;
    }
    EXPECT_EQ(etats[0].predicteur, p[0]);
    EXPECT_EQ(etats[1].index, x[1]);
}

TEST(AdpcmDecoder, RefusesAHeaderIndexAbove88AndBadSizes)
{
    int16_t echantillons[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    EtatAdpcm etats[2];
    uint8_t bloc[10];
    ASSERT_EQ(AdpcmCoder(echantillons, 4, 2, etats, bloc, sizeof bloc), 10u);
    int16_t sortie[8];
    EXPECT_EQ(AdpcmDecoder(bloc, 10, 4, 2, sortie), 1);
    bloc[5] = 89;  // the second channel's header
    EXPECT_EQ(AdpcmDecoder(bloc, 10, 4, 2, sortie), 0);
    bloc[5] = 255;
    EXPECT_EQ(AdpcmDecoder(bloc, 10, 4, 2, sortie), 0);
    // 88 is the highest index taken; putting it here leaves the size, frame count and channel
    // count as the sole causes of the refusals that follow.
    bloc[5] = 88;
    EXPECT_EQ(AdpcmDecoder(bloc, 10, 4, 2, sortie), 1);
    EXPECT_EQ(AdpcmDecoder(bloc, 9, 4, 2, sortie), 0) << "size other than the block's";
    EXPECT_EQ(AdpcmDecoder(bloc, 10, 0, 2, sortie), 0);
    EXPECT_EQ(AdpcmDecoder(bloc, 10, 4, 3, sortie), 0);
}

// Blocks and samples equal the independent Python reference's, from the same start state,
// with the state carried from block to block.
TEST(AdpcmCodec, MatchesTheReference)
{
    for (const CasReference& cas : CasAdpcmReference()) {
        EtatAdpcm etats[2];
        for (int c = 0; c < 2; ++c) {
            etats[c].predicteur = cas.predicteur[c];
            etats[c].index = cas.index[c];
        }
        for (size_t b = 0; b < cas.blocs.size(); ++b) {
            const BlocReference& ref = cas.blocs[b];
            uint32_t trames = static_cast<uint32_t>(ref.echantillons.size() / cas.canaux);
            // Four spare bytes let an overlong block come back whole and fail the comparison,
            // instead of being refused for capacity.
            std::vector<uint8_t> bloc(ref.bloc.size() + 4);
            size_t n = AdpcmCoder(ref.echantillons.data(), trames, cas.canaux, etats, bloc.data(), bloc.size());
            bloc.resize(n);
            EXPECT_EQ(bloc, ref.bloc) << cas.nom << " block " << b;
            std::vector<int16_t> sortie(ref.echantillons.size());
            // Decoding the reference's block, not the one just coded, keeps an encoder fault from
            // hiding or causing a decoder failure.
            ASSERT_EQ(AdpcmDecoder(ref.bloc.data(), ref.bloc.size(), trames, cas.canaux, sortie.data()), 1);
            EXPECT_EQ(sortie, ref.decodes) << cas.nom << " block " << b;
        }
    }
}
