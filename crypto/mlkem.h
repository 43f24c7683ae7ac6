// ML-KEM of FIPS 203 (the final standard) for ML-KEM-512, -768 and -1024, chosen by k = 2, 3, 4.
// Coefficients are always canonical residues 0..3328: no lazy reduction, no Montgomery form.
#pragma once
#include <cstdint>

struct MlKemParameterSet {
    int k;
    int eta1;  // 3 for k = 2, else 2
    int du;    // 11 for k = 4, else 10
    int dv;    // 5 for k = 4, else 4
};

struct MlKemPolynomial {
    uint16_t c[256];
};

enum { MlKemSharedSecretSize = 32 };

// 0 for k outside 2..4, with nothing written; else 1.
int MlKemKeyGen(int k, const uint8_t d[32], const uint8_t z[32], uint8_t* encapsulationKey,
                uint8_t* decapsulationKey);
// Also 0 for a key failing the modulus check, with nothing written.
int MlKemEncaps(int k, const uint8_t* encapsulationKey, const uint8_t m[32], uint8_t* ciphertext,
                uint8_t sharedSecret[32]);
// Always 1 for a valid k: an altered ciphertext yields the implicit-rejection secret.
int MlKemDecaps(int k, const uint8_t* decapsulationKey, const uint8_t* ciphertext, uint8_t sharedSecret[32]);

uint32_t MlKemEncapsulationKeySize(int k);
uint32_t MlKemDecapsulationKeySize(int k);
uint32_t MlKemCiphertextSize(int k);  // 0 for k outside 2..4
int MlKemCheckEncapsulationKey(int k, const uint8_t* encapsulationKey);
int MlKemCheckDecapsulationKey(int k, const uint8_t* decapsulationKey);

// The zeta and gamma tables of FIPS 203 appendix A, built on first use (thread-safe).
struct MlKemTables {
    uint16_t zetas[128];
    uint16_t gammas[128];
};
const MlKemTables& MlKemTablesInit();

void KPkeKeyGen(const MlKemParameterSet* params, const uint8_t d[32], uint8_t* encapsulationKey,
                uint8_t* decapsulationKeyPke);
void KPkeEncrypt(const MlKemParameterSet* params, const uint8_t* encapsulationKey, const uint8_t m[32],
                 const uint8_t r[32], uint8_t* ciphertext);
void Ntt(MlKemPolynomial* f);
void NttInverse(MlKemPolynomial* f);
void MultiplyNttsAccumulate(MlKemPolynomial* accumulator, const MlKemPolynomial* f, const MlKemPolynomial* g);
void ByteEncode(const MlKemPolynomial* f, int d, uint8_t* out);
void ByteDecode(const uint8_t* in, int d, MlKemPolynomial* f);
void SampleNtt(const uint8_t rho[32], uint8_t byte32, uint8_t byte33, MlKemPolynomial* out);
void SamplePolyCbd(const uint8_t seed[32], uint8_t n, int eta, MlKemPolynomial* out);
