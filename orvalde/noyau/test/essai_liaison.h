// What the link tests share: a fresh link state and a scratch settings file per test, a peer,
// and the fingerprint question answered as the test says. Header only: the helper library
// itself does not link GoogleTest.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "liaison.h"
#include "pair_distant.h"

class EssaiLiaison : public ::testing::Test {
protected:
    void SetUp() override
    {
        static bool verrous = false;
        if (!verrous) InitialiserVerrousLiaison();
        verrous = true;
        ReglagesNeufs();
        reponse = 0;
        questions.clear();
        derniere.clear();
        Appels = AppelsClient{};
        Appels.QuestionEmpreinte = Repondre;
        LaLiaison.pretCoche = 0;
        LaLiaison.microCoche = 0;
    }

    void TearDown() override
    {
        FermerPriseLiaison();
        OublierLiaison();
        pair.Arreter();
    }

    // Starts the peer; with connu, its fingerprint is stored for the address first.
    void DemarrerPair(const std::vector<std::string>& arguments, bool connu = true)
    {
        ASSERT_TRUE(pair.Demarrer(arguments));
        if (connu) EcrireReglage("Empreintes", Adresse().c_str(), pair.empreinte.c_str());
    }
    std::string Adresse() const { return "127.0.0.1:" + std::to_string(pair.port); }
    int Relier(const char* compte = "ana", const char* motDePasse = "secret")
    {
        return SeRelier(Adresse().c_str(), compte, motDePasse);
    }
    std::u16string Message() const { return MessageLiaison; }

    PairDistant pair;

public:
    static inline int reponse = 0;              // what the fingerprint question answers
    static inline std::vector<int> questions;   // kinds asked, in order
    static inline std::u16string derniere;      // text of the last question

    static int Repondre(int genre, const char16_t* texte)
    {
        questions.push_back(genre);
        derniere = texte;
        return reponse;
    }
};
