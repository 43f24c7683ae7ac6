// Known hosts: the fingerprint of a server key and what to do with it.
#pragma once

#include <cstddef>
#include <cstdint>

enum { TailleEmpreinte = 40 };

// First 16 bytes of SHA-256 of the key, as 8 dash-joined groups of 4 upper-case hex digits.
void Empreinte(const uint8_t cleServeur[32], char sortie[TailleEmpreinte]);

enum DecisionEmpreinte {
    EmpreinteAcceptee,
    EmpreintePlusLaCle,     // differs from the one confirmed in this call
    EmpreinteMiseANiveau,   // the older 19-character form, same start
    EmpreinteChangee,
    EmpreintePremiere,
};
// confirmee: the fingerprint confirmed earlier in this call, or empty.
DecisionEmpreinte DeciderEmpreinte(const char* stockee, const char* nouvelle, const char* confirmee);

// The question or warning text for a decision that asks the user, into capacity units.
void TexteQuestionEmpreinte(DecisionEmpreinte decision, const char* stockee, const char* nouvelle,
                            char16_t* sortie, size_t capacite);
