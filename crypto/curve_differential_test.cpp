// X25519 and Ed25519 against values made by an independent implementation (OpenSSL through
// the Python `cryptography` package, test/curve_reference.py): random scalars and points,
// non-canonical u-coordinates, messages across the SHA-512 block boundaries.
#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "bytes_hex.h"
#include "ed25519.h"
#include "x25519.h"

namespace {

// Splits each line at white space and keeps those whose first word is kind. That word stays in
// row[0], so the data starts at row[1].
std::vector<std::vector<std::string>> LoadRows(const char* kind)
{
    std::vector<std::vector<std::string>> rows;
    FILE* file = fopen(QUILOR_TEST_DIR "/test/curve_vectors.txt", "r");
    // An empty result makes the row count checks fail, so a missing vector file cannot pass as a
    // test without cases.
    if (!file) return rows;
    static char line[4096];
    while (fgets(line, sizeof line, file)) {
        std::istringstream words(line);
        std::vector<std::string> row;
        std::string word;
        while (words >> word) row.push_back(word);
        if (!row.empty() && row[0] == kind) rows.push_back(row);
    }
    fclose(file);
    return rows;
}

TEST(CurveDifferential, X25519AgreesWithAnIndependentImplementation)
{
    auto rows = LoadRows("x25519");
    // ASSERT stops the test here; with EXPECT an empty list would go on to skip the loop.
    ASSERT_EQ(rows.size(), 48u);
    for (const auto& row : rows) {
        // The columns are scalar, u-coordinate and expected result.
        std::vector<uint8_t> scalar = Hex(row[1].c_str()), u = Hex(row[2].c_str());
        uint8_t out[32];
        EXPECT_EQ(X25519(out, scalar.data(), u.data()), 1) << row[2];
        EXPECT_EQ(ToHex(out, 32), row[3]) << row[2];
    }
}

TEST(CurveDifferential, Ed25519AgreesWithAnIndependentImplementation)
{
    auto rows = LoadRows("ed25519");
    ASSERT_EQ(rows.size(), 48u);
    for (const auto& row : rows) {
        std::vector<uint8_t> seed = Hex(row[1].c_str());
        // An empty message would vanish when the line is split, so the vectors write it as "-".
        std::vector<uint8_t> message = row[2] == "-" ? std::vector<uint8_t>() : Hex(row[2].c_str());
        uint8_t publicKey[32], signature[64];
        Ed25519DerivePublicKey(publicKey, seed.data());
        EXPECT_EQ(ToHex(publicKey, 32), row[3]);
        EXPECT_EQ(Ed25519Sign(signature, seed.data(), message.data(), (uint32_t)message.size()), 1);
        // Signing uses no random input, so the signature can be compared byte for byte.
        EXPECT_EQ(ToHex(signature, 64), row[4]) << message.size() << " bytes";
        EXPECT_EQ(Ed25519Verify(publicKey, message.data(), (uint32_t)message.size(), signature), 1);
    }
}

}  // namespace
