// Self-check of the library against the published vectors of RFC 7748, RFC 8032, RFC 4231,
// RFC 5869 and RFC 8439, plus a few cases of its own, and the sealing throughput. A failed
// check is only counted; nothing is printed.
#include "selftest.h"

#include "chacha20poly1305.h"
#include "ed25519.h"
#include "hmac_hkdf.h"
#include "random.h"
#include "x25519.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <time.h>
#endif

// CheckEd25519 walks these rows in order and then keeps using what the loop left behind, so two
// positions matter: the 1023-byte message must stay last, because the tampering cases flip its
// byte 500, and row 0 supplies the wrong key for another case. A message may have at most 1024
// bytes, the size of gMessage. The hex must be lower case, since HexDigit refuses A to F and
// HexToBytes would stop there.
const Ed25519Vector kEd25519Vectors[4] = {
    {"Ed25519, message vide : cle publique, signature, verification (RFC 8032, 7.1, essai 1)",
     "9d61b19deffd5a60ba844af492ec2cc44449c5697b326919703bac031cae7f60",
     "d75a980182b10ab7d54bfed3c964073a0ee172f3daa62325af021a68f707511a", "",
     "e5564300c360ac729086e2cc806e828a84877f1eb8e5d974d873e065224901555fb8821590a33bacc61e39701cf9b46b"
     "d25bf5f0595bbe24655141438e7a100b"},
    {"Ed25519, message de 1 octet : cle publique, signature, verification (RFC 8032, 7.1, essai 2)",
     "4ccd089b28ff96da9db6c346ec114e0f5b8a319f35aba624da8cf6ed4fb8a6fb",
     "3d4017c3e843895a92b70aa74d1b7ebc9c982ccf2ec4968cc0cd55f12af4660c", "72",
     "92a009a9f0d4cab8720e820b5f642540a2b27b5416503f8fb3762223ebdb69da085ac1e43e15996e458f3613d0f11d8c"
     "387b2eaeb4302aeeb00d291612bb0c00"},
    {"Ed25519, message de 2 octets : cle publique, signature, verification (RFC 8032, 7.1, essai 3)",
     "c5aa8df43f9f837bedb7442f31dcb7b166d38535076f094b85ce3a2e0b4458f7",
     "fc51cd8e6218a1a38da47ed00230f0580816ed13ba3303ac5deb911548908025", "af82",
     "6291d657deec24024827e69c3abe01a30ce548a284743a445e3680d7db5ac3ac18ff9b538d16f290ae67f760984dc659"
     "4a7c15e9716ed28dc027beceea1ec40a"},
    {"Ed25519, message de 1023 octets : cle publique, signature, verification (RFC 8032, 7.1, essai 1024)",
     "f5e5767cf153319517630f226876b86c8160cc583bc013744c6bf255f5cc0ee5",
     "278117fc144c72340f67d0f2316e8386ceffbf2b2428c9c51fef7c597f1d426e",
     "08b8b2b733424243760fe426a4b54908632110a66c2f6591eabd3345e3e4eb98fa6e264bf09efe12ee50f8f54e9f77b1"
     "e355f6c50544e23fb1433ddf73be84d879de7c0046dc4996d9e773f4bc9efe5738829adb26c81b37c93a1b270b20329d"
     "658675fc6ea534e0810a4432826bf58c941efb65d57a338bbd2e26640f89ffbc1a858efcb8550ee3a5e1998bd177e93a"
     "7363c344fe6b199ee5d02e82d522c4feba15452f80288a821a579116ec6dad2b3b310da903401aa62100ab5d1a36553e"
     "06203b33890cc9b832f79ef80560ccb9a39ce767967ed628c6ad573cb116dbefefd75499da96bd68a8a97b928a8bbc10"
     "3b6621fcde2beca1231d206be6cd9ec7aff6f6c94fcd7204ed3455c68c83f4a41da4af2b74ef5c53f1d8ac70bdcb7ed1"
     "85ce81bd84359d44254d95629e9855a94a7c1958d1f8ada5d0532ed8a5aa3fb2d17ba70eb6248e594e1a2297acbbb39d"
     "502f1a8c6eb6f1ce22b3de1a1f40cc24554119a831a9aad6079cad88425de6bde1a9187ebb6092cf67bf2b13fd65f270"
     "88d78b7e883c8759d2c4f5c65adb7553878ad575f9fad878e80a0c9ba63bcbcc2732e69485bbc9c90bfbd62481d9089b"
     "eccf80cfe2df16a2cf65bd92dd597b0707e0917af48bbb75fed413d238f5555a7a569d80c3414a8d0859dc65a46128ba"
     "b27af87a71314f318c782b23ebfe808b82b0ce26401d2e22f04d83d1255dc51addd3b75a2b1ae0784504df543af8969b"
     "e3ea7082ff7fc9888c144da2af58429ec96031dbcad3dad9af0dcbaaaf268cb8fcffead94f3c7ca495e056a9b47acdb7"
     "51fb73e666c6c655ade8297297d07ad1ba5e43f1bca32301651339e22904cc8c42f58c30c04aafdb038dda0847dd988d"
     "cda6f3bfd15c4b4c4525004aa06eeff8ca61783aacec57fb3d1f92b0fe2fd1a85f6724517b65e614ad6808d6f6ee34df"
     "f7310fdc82aebfd904b01e1dc54b2927094b2db68d6f903b68401adebf5a7e08d78ff4ef5d63653a65040cf9bfd4aca7"
     "984a74d37145986780fc0b16ac451649de6188a7dbdf191f64b5fc5e2ab47b57f7f7276cd419c17a3ca8e1b939ae49e4"
     "88acba6b965610b5480109c8b17b80e1b7b750dfc7598d5d5011fd2dcc5600a32ef5b52a1ecc820e308aa342721aac09"
     "43bf6686b64b2579376504ccc493d97e6aed3fb0f9cd71a43dd497f01f17c0e2cb3797aa2a2f256656168e6c496afc5f"
     "b93246f6b1116398a346f1a641f3b041e989f7914f90cc2c7fff357876e506b50d334ba77c225bc307ba537152f3f161"
     "0e4eafe595f6d9d90d11faa933a15ef1369546868a7f3a45a96768d40fd9d03412c091c6315cf4fde7cb68606937380d"
     "b2eaaa707b4c4185c32eddcdd306705e4dc1ffc872eeee475a64dfac86aba41c0618983f8741c5ef68d3a101e8a3b8ca"
     "c60c905c15fc910840b94c00a0b9d0",
     "0aab4c900501b3e24d7cdf4663326a3a87df5e4843b2cbdb67cbf6e460fec350aa5371b1508f9f4528ecea23c436d94b"
     "5e8fcd4f681e30a6ac00a9704a188a03"},
};

// Inputs, salts and infos may have up to 80 bytes, the size of the buffers CheckHkdf decodes them
// into. The last number is how many bytes to expand; it must stay below 96, because the byte just
// after the output is read as well. Row 2 asks for 82 bytes, which HKDF builds from blocks of 32,
// 32 and 18.
const HkdfVector kHkdfVectors[3] = {
    {"HKDF-SHA-256, cas 1 : 42 octets tires d'un secret, avec sel et info (RFC 5869, A.1)",
     "0b0b0b0b0b0b0b0b0b0b0b0b0b0b0b0b0b0b0b0b0b0b", "000102030405060708090a0b0c", "f0f1f2f3f4f5f6f7f8f9",
     "077709362c2e32df0ddc3f0dc47bba6390b6c73bb50f9c3122ec844ad7c2b3e5",
     "3cb25f25faacd57a90434f64d0362f2a2d2d0a90cf1a5a4c5db02d56ecc4c5bf34007208d5b887185865", 42},
    {"HKDF-SHA-256, cas 2 : entrees de 80 octets, 82 octets demandes (trois blocs) (RFC 5869, A.2)",
     "000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f202122232425262728292a2b2c2d2e2f"
     "303132333435363738393a3b3c3d3e3f404142434445464748494a4b4c4d4e4f",
     "606162636465666768696a6b6c6d6e6f707172737475767778797a7b7c7d7e7f808182838485868788898a8b8c8d8e8f"
     "909192939495969798999a9b9c9d9e9fa0a1a2a3a4a5a6a7a8a9aaabacadaeaf",
     "b0b1b2b3b4b5b6b7b8b9babbbcbdbebfc0c1c2c3c4c5c6c7c8c9cacbcccdcecfd0d1d2d3d4d5d6d7d8d9dadbdcdddedf"
     "e0e1e2e3e4e5e6e7e8e9eaebecedeeeff0f1f2f3f4f5f6f7f8f9fafbfcfdfeff",
     "06a6b88c5853361a06104c9ceb35b45cef760014904671014a193f40c15fc244",
     "b11e398dc80327a1c8e7f78c596a49344f012eda2d4efad8a050cc4c19afa97c59045a99cac7827271cb41c65e590e09"
     "da3275600c2f09b8367793a9aca3db71cc30c58179ec3e87c14c01d5c1f3434f1d87",
     82},
    {"HKDF-SHA-256, cas 3 : sans sel ni info (RFC 5869, A.3)", "0b0b0b0b0b0b0b0b0b0b0b0b0b0b0b0b0b0b0b0b0b0b",
     "", "", "19ef24a32c717b167f33a91d6f648bdf96596776afdb6377ac434c1c293ccb04",
     "8da4e775a563c18f715f802a063c5a31b8a11f5c5ee1879ec3454e5f3c738d2d9d201395faa4b61a96c8", 42},
};

// These buffers are shared by the checks and the throughput run, so two calls running at once
// would overwrite each other's data. Each check fills what it reads, so no group depends on
// another having run first.
static uint8_t gMessage[1024];
static uint8_t gSalt[80];
static uint8_t gInfo[80];
static uint8_t gOutput1[96];
static uint8_t gOutput2[96];
static uint8_t gPlaintext[1280];
static uint8_t gCiphertext[1280];
static uint8_t gThroughput[4096];

// Gives -1 for anything but 0-9 and a-f, upper-case digits included; HexToBytes takes that as the
// end of the text.
static int HexDigit(char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// Decodes pairs of digits until the text ends or a pair is not hex, and returns the number of
// bytes written: "af82" gives 0xAF, 0x82 and 2. An empty text writes nothing and returns 0, and an
// odd last digit is dropped. The capacity of output is not checked, so the caller must provide
// room for half the text's length.
uint32_t HexToBytes(uint8_t* output, const char* text)
{
    uint32_t count = 0;
    // text[0] is tested first, so text[1] is never read past the terminator.
    while (text[0] && text[1]) {
        int high = HexDigit(text[0]), low = HexDigit(text[1]);
        if (high < 0 || low < 0) break;
        output[count++] = (uint8_t)(high * 16 + low);
        text += 2;
    }
    return count;
}

// Compares only as many bytes as the hex text holds, so a short text checks a prefix of a. The
// decoded text must fit the 128 bytes of expected; the longest one passed here is the 82-byte HKDF
// output.
static int Same(const uint8_t* a, const char* hex)
{
    uint8_t expected[128];
    uint32_t n = HexToBytes(expected, hex);
    for (uint32_t i = 0; i < n; i++)
        if (a[i] != expected[i]) return 0;
    return 1;
}

// Adds 1 to the count when the condition fails.
static void Check(int* failures, int ok)
{
    *failures += ok ? 0 : 1;
}

// Goes from fixed vectors to a chained run, a two-sided key agreement, an input that must be
// refused, and finally random keys, where the only expectation is that both sides agree.
static void CheckX25519(int* failures)
{
    // Each row is scalar, u coordinate, result. The second u ends in byte 0x93, whose top bit is
    // set; X25519 has to ignore that bit to reach the listed result.
    static const char* const kSingleStep[2][3] = {
        {"a546e36bf0527c9d3b16154b82465edd62144c0ac1fc5a18506a2244ba449ac4",
         "e6db6867583030db3594c1a424b15f7c726624ec26b3353b10a903a6d0ab1c4c",
         "c3da55379de9c6908e94ea4df28d084f32eccf03491c71f754b4075577a28552"},
        {"4b66e9d4d1b4673c5ad22691957d6af5c11b6421e0ea01d42ca4169e7918ba0d",
         "e5210f12786811d3f4b7959d0538ae2c31dbe7106fc03c3efc4cd549c715a493",
         "95cbde9476e8907d7aade45cb4b873f88b595a68799fa152e6f8f7647aac7957"},
    };
    uint8_t k[32], u[32], out[32];
    for (const auto& row : kSingleStep) {
        HexToBytes(k, row[0]);
        HexToBytes(u, row[1]);
        int result = X25519(out, k, u);
        Check(failures, result == 1 && Same(out, row[2]));
    }

    // Scalar and u coordinate both start as the base point, 9 in little-endian form.
    for (int i = 0; i < 32; i++) k[i] = u[i] = (uint8_t)(i == 0 ? 9 : 0);
    for (int step = 1; step <= 1000; step++) {
        X25519(out, k, u);
        // The old scalar becomes the next u and the result becomes the next scalar. u must be
        // taken from k before k is overwritten. An error in any step carries into the later ones,
        // so the value after 1000 steps tests the whole chain.
        for (int i = 0; i < 32; i++) {
            u[i] = k[i];
            k[i] = out[i];
        }
        if (step == 1)
            Check(failures, Same(k, "422c8e7a6227d7bca1350b3e2bb7279f7897b87bb6854b783c60e80311ae3079"));
    }
    Check(failures, Same(k, "684cf59ba83309552800ef566f2f4d3c1c3887c49360e3875f2eb94d99532c51"));

    uint8_t alice[32], bob[32], alicePublic[32], bobPublic[32], shared1[32], shared2[32];
    HexToBytes(alice, "77076d0a7318a57d3c16c17251b26645df4c2f87ebc0992ab177fba51db92c2a");
    HexToBytes(bob, "5dab087e624a8a4b79e17f8b83800ee66f3bb1292618b6fd1c2f8b27ff88e0eb");
    X25519DerivePublicKey(alicePublic, alice);
    X25519DerivePublicKey(bobPublic, bob);
    Check(failures, Same(alicePublic, "8520f0098930a754748b7ddcb43ef75a0dbf3a0d26381af4eba4a98eaa9b4e6a"));
    Check(failures, Same(bobPublic, "de9edb7d7b7dc1b4d35b61c2ece435373f8343c85b78674dadfc7e146f882b4f"));
    X25519(shared1, alice, bobPublic);
    X25519(shared2, bob, alicePublic);
    // The first test ties the secret to the published value, the second shows that Bob's side
    // reaches the same one.
    Check(failures, Same(shared1, "4a5d9d5ba4ce2de1728e3bf480350f25e07e21c947d19e3376f09b3c1e161742") &&
                        ConstantTimeEqual(shared1, shared2, 32));

    // A u of zero gives an all-zero shared secret whatever the scalar, and X25519 must report that
    // with 0. out starts as 0xFF so that the zeros found afterwards can only have been written by
    // the call.
    for (int i = 0; i < 32; i++) {
        out[i] = 0xFF;
        u[i] = 0;
    }
    int result = X25519(out, alice, u);
    uint8_t any = 0;
    for (int i = 0; i < 32; i++) any |= out[i];
    Check(failures, result == 0 && any == 0);

    // With fresh keys there is no listed answer, so agreement of the two sides is the test. The
    // public keys must also differ, otherwise the agreement would hold trivially.
    RandomBytes(alice, 32);
    RandomBytes(bob, 32);
    X25519DerivePublicKey(alicePublic, alice);
    X25519DerivePublicKey(bobPublic, bob);
    X25519(shared1, alice, bobPublic);
    X25519(shared2, bob, alicePublic);
    Check(failures,
          ConstantTimeEqual(shared1, shared2, 32) && !ConstantTimeEqual(alicePublic, bobPublic, 32));
}

// Each row is checked three ways: key derivation, signing and verification. After the loop one
// input at a time is altered and must be refused, and a random key and message make a last round
// trip.
static void CheckEd25519(int* failures)
{
    uint8_t seed[32], publicKey[32], expectedKey[32], signature[64], expectedSignature[64];
    uint32_t length = 0;
    for (const Ed25519Vector& row : kEd25519Vectors) {
        HexToBytes(seed, row.seed);
        HexToBytes(expectedKey, row.publicKey);
        HexToBytes(expectedSignature, row.signature);
        // length outlives the loop and still describes the last message in the cases below. For
        // row 0 it is 0, which makes that row the empty-message case.
        length = HexToBytes(gMessage, row.message);
        Ed25519DerivePublicKey(publicKey, seed);
        Check(failures, ConstantTimeEqual(publicKey, expectedKey, 32));
        int result = Ed25519Sign(signature, seed, gMessage, length);
        Check(failures, result == 1 && ConstantTimeEqual(signature, expectedSignature, 64));
        // Verification takes the key and signature from the table, not the computed ones, so a
        // signing error does not also show up as a verification error.
        Check(failures, Ed25519Verify(expectedKey, gMessage, length, expectedSignature) == 1);
    }

    // The last row is still loaded: the 1023-byte message.
    gMessage[500] ^= 0x01;
    Check(failures, Ed25519Verify(expectedKey, gMessage, length, expectedSignature) == 0);
    // The same XOR puts the byte back, so every refusal below has a single cause.
    gMessage[500] ^= 0x01;
    // Byte 5 lies in the first half of the signature, the encoded point R.
    expectedSignature[5] ^= 0x10;
    Check(failures, Ed25519Verify(expectedKey, gMessage, length, expectedSignature) == 0);
    expectedSignature[5] ^= 0x10;
    // Byte 40 lies in the second half, the scalar S. Its top byte is 0x03, so S stays below the
    // group order after the flip and must be refused by the signature equation, not by a range
    // check.
    expectedSignature[40] ^= 0x01;
    Check(failures, Ed25519Verify(expectedKey, gMessage, length, expectedSignature) == 0);
    expectedSignature[40] ^= 0x01;
    uint8_t firstKey[32];
    // A valid public key, but not the signer's.
    HexToBytes(firstKey, kEd25519Vectors[0].publicKey);
    Check(failures, Ed25519Verify(firstKey, gMessage, length, expectedSignature) == 0);
    Check(failures, Ed25519Verify(expectedKey, gMessage, length - 1, expectedSignature) == 0);
    // Accepting the restored inputs shows that the refusals above came from the changes alone.
    Check(failures, Ed25519Verify(expectedKey, gMessage, length, expectedSignature) == 1);

    RandomBytes(seed, 32);
    // This overwrites the start of the table message; from here on only the first 200 bytes of
    // gMessage matter.
    RandomBytes(gMessage, 200);
    Ed25519DerivePublicKey(publicKey, seed);
    Check(failures, Ed25519Sign(signature, seed, gMessage, 200) == 1);
    Check(failures, Ed25519Verify(publicKey, gMessage, 200, signature) == 1);
    // The last signed byte is flipped, which shows that verification reads to the end of the
    // message.
    gMessage[199] ^= 0x80;
    Check(failures, Ed25519Verify(publicKey, gMessage, 200, signature) == 0);
    // A null message with a nonzero length must be refused with 0.
    Check(failures, Ed25519Sign(signature, seed, nullptr, 5) == 0);
}

// Covers keys shorter and longer than the 64-byte SHA-256 block: 20 and 4 bytes are padded, 131
// bytes are hashed first. The last tag then serves to test ConstantTimeEqual.
static void CheckHmac(int* failures)
{
    uint8_t key[131], tag[32], copy[32];
    for (int i = 0; i < 20; i++) key[i] = 0x0b;
    HmacSha256(key, 20, (const uint8_t*)"Hi There", 8, tag);
    Check(failures, Same(tag, "b0344c61d8db38535ca8afceaf0bf12b881dc200c9833da726e9376c2e32cff7"));
    HmacSha256((const uint8_t*)"Jefe", 4, (const uint8_t*)"what do ya want for nothing?", 28, tag);
    Check(failures, Same(tag, "5bdcc146bf60754e6a042426089575c75a003f089d2739839dec58b964ec3843"));
    for (int i = 0; i < 131; i++) key[i] = 0xaa;
    static const char kLargeKeyMessage[] = "Test Using Larger Than Block-Size Key - Hash Key First";
    // The minus 1 leaves the string's terminator out of the authenticated bytes.
    HmacSha256(key, 131, (const uint8_t*)kLargeKeyMessage, sizeof kLargeKeyMessage - 1, tag);
    Check(failures, Same(tag, "60e431591ee0b67f0d8a26aacbf5b77f8e0bc6213728c5140546040f0ee37f54"));

    // The copy differs in byte 31 only. Comparing 32 bytes must see it and comparing 31 must not,
    // which pins down the exact range ConstantTimeEqual reads.
    for (int i = 0; i < 32; i++) copy[i] = tag[i];
    copy[31] ^= 0x01;
    Check(failures, ConstantTimeEqual(tag, copy, 32) == 0);
    Check(failures, ConstantTimeEqual(tag, copy, 31) == 1);
}

// Runs extract and expand for each row, then repeats both into a second buffer to show that the
// result depends on the inputs alone.
static void CheckHkdf(int* failures)
{
    uint8_t inputKey[80], prk[32], expectedPrk[32];
    for (const HkdfVector& row : kHkdfVectors) {
        uint32_t inputLength = HexToBytes(inputKey, row.inputKey);
        // Row 3 has no salt or info, so nothing is decoded and both buffers still hold row 2's
        // bytes. Its vector matches only if the zero lengths are respected.
        uint32_t saltLength = HexToBytes(gSalt, row.salt);
        uint32_t infoLength = HexToBytes(gInfo, row.info);
        HexToBytes(expectedPrk, row.prk);
        HkdfSha256Extract(gSalt, saltLength, inputKey, inputLength, prk);
        Check(failures, ConstantTimeEqual(prk, expectedPrk, 32));

        // Clearing both buffers gives the byte after the output a known value. For 42 bytes,
        // gOutput1[42] must still be 0, which catches an expand that writes whole 32-byte blocks.
        for (int i = 0; i < 96; i++) gOutput1[i] = gOutput2[i] = 0;
        int expanded = HkdfSha256Expand(prk, gInfo, infoLength, gOutput1, row.length);
        Check(failures, expanded == 1 && Same(gOutput1, row.output) && gOutput1[row.length] == 0);

        HkdfSha256Extract(gSalt, saltLength, inputKey, inputLength, prk);
        HkdfSha256Expand(prk, gInfo, infoLength, gOutput2, row.length);
        // All 96 bytes are compared, so the untouched tails count too.
        Check(failures, ConstantTimeEqual(gOutput1, gOutput2, 96));
    }
    // Expanding to zero bytes must write nothing, so the marker 0x55 has to survive.
    gOutput1[0] = 0x55;
    HkdfSha256Expand(prk, gInfo, 0, gOutput1, 0);
    Check(failures, gOutput1[0] == 0x55);
}

// Returns the number of failed checks, 0 when all passed. A failure does not stop the run, so
// later groups are still counted. The cipher and its authenticator are checked separately by
// AeadSelfTest.
int CryptoSelfTest(void)
{
    int failures = 0;
    CheckX25519(&failures);
    CheckEd25519(&failures);
    CheckHmac(&failures);
    CheckHkdf(&failures);
    return failures;
}

// Tests the parts first (one ChaCha20 block, one Poly1305 tag) and then the combined seal and
// open, so that a nonzero count can be traced upwards. Returns the number of failed checks.
int AeadSelfTest(void)
{
    int failures = 0;
    uint8_t key[32], nonce[12], block[64], tag[16];
    // This key and nonce are used again for the 1280-byte and empty-data cases further down, so
    // they must not be changed in between.
    for (int i = 0; i < 32; i++) key[i] = (uint8_t)i;
    HexToBytes(nonce, "000000090000004a00000000");
    ChaCha20Block(key, 1, nonce, block);
    Check(&failures, Same(block,
                          "10f1e7e4d13b5915500fdd1fa32071c4c7d1f4c733c068030422aa9ac3d46c4e"
                          "d2826446079faa0914c2d705d98b02a2b5129cd1de164eb9cbd083e8a2503c4e"));

    uint8_t oneTimeKey[32];
    HexToBytes(oneTimeKey, "85d6be7857556d337f4452fe42d506a80103808afb0db2fd4abff6af4149f51b");
    Poly1305State poly;
    // The state must go through Init, Update and Finish in this order. The 34 bytes make two
    // 16-byte blocks and a remainder of 2, so the short last block is covered.
    Poly1305Init(&poly, oneTimeKey);
    Poly1305Update(&poly, (const uint8_t*)"Cryptographic Forum Research Group", 34);
    Poly1305Finish(&poly, tag);
    Check(&failures, Same(tag, "a8061dc1305136c6c22b8baf0c0127a9"));

    static const char kSunscreen[] =
        "Ladies and Gentlemen of the class of '99: If I could offer you only one tip for the future, "
        "sunscreen would be it.";
    uint8_t aeadKey[32], aeadNonce[12], aad[12];
    for (int i = 0; i < 32; i++) aeadKey[i] = (uint8_t)(0x80 + i);
    HexToBytes(aeadNonce, "070000004041424344454647");
    HexToBytes(aad, "50515253c0c1c2c3c4c5c6c7");
    // 114 is the text without its terminator: one full 64-byte block and 50 bytes of a second.
    ChaCha20Poly1305Seal(aeadKey, aeadNonce, aad, 12, (const uint8_t*)kSunscreen, 114, gCiphertext, tag);
    // Only the first 16 ciphertext bytes are compared directly; the tag is computed over all 114,
    // so it vouches for the rest.
    Check(&failures, Same(gCiphertext, "d31a8d34648e60db7b86afbc53ef7ec2") &&
                         Same(tag, "1ae10b594f09e26a7e902ecbd0600691"));
    // Cleared first, so that the text found afterwards must come from the open call.
    for (int i = 0; i < 114; i++) gPlaintext[i] = 0;
    int opened = ChaCha20Poly1305Open(aeadKey, aeadNonce, aad, 12, gCiphertext, 114, tag, gPlaintext);
    Check(&failures, opened == 1 && ConstantTimeEqual(gPlaintext, (const uint8_t*)kSunscreen, 114));
    // Ciphertext, associated data and tag are each altered by one bit in turn and then restored,
    // and open must answer 0 every time.
    gCiphertext[40] ^= 0x01;
    Check(&failures,
          ChaCha20Poly1305Open(aeadKey, aeadNonce, aad, 12, gCiphertext, 114, tag, gPlaintext) == 0);
    gCiphertext[40] ^= 0x01;
    aad[3] ^= 0x80;
    Check(&failures,
          ChaCha20Poly1305Open(aeadKey, aeadNonce, aad, 12, gCiphertext, 114, tag, gPlaintext) == 0);
    aad[3] ^= 0x80;
    // The last tag byte is chosen, so a comparison that stops early would be noticed.
    tag[15] ^= 0x02;
    Check(&failures,
          ChaCha20Poly1305Open(aeadKey, aeadNonce, aad, 12, gCiphertext, 114, tag, gPlaintext) == 0);
    tag[15] ^= 0x02;

    // The bytes count from 0 to 255 five times, filling 20 cipher blocks and ending in 0xFF at
    // index 1279.
    for (int i = 0; i < 1280; i++) gPlaintext[i] = (uint8_t)i;
    ChaCha20Poly1305Seal(key, nonce, nullptr, 0, gPlaintext, 1280, gCiphertext, tag);
    // The expected start follows from the block test above: keystream 10 f1 e7 e4 XOR plaintext 00
    // 01 02 03 gives 10 f0 e5 e7. This confirms that data is encrypted from block counter 1.
    Check(&failures, Same(gCiphertext, "10f0e5e7d53e5f12") && Same(tag, "7223ea9ca249cabb5cc15440b454e300"));
    // Opens in place, with the same buffer as input and output, which Open has to support.
    opened = ChaCha20Poly1305Open(key, nonce, nullptr, 0, gCiphertext, 1280, tag, gCiphertext);
    Check(&failures, opened == 1 && gCiphertext[1279] == 0xFF);

    // Zero-length calls: the cipher gets a null input and must leave the marker 0x5A alone, and
    // the tag covers associated data only.
    gCiphertext[0] = 0x5A;
    ChaCha20Xor(key, nonce, nullptr, gCiphertext, 0);
    ChaCha20Poly1305Tag(key, nonce, (const uint8_t*)"abc", 3, gCiphertext, 0, tag);
    Check(&failures, gCiphertext[0] == 0x5A && Same(tag, "5637f2006d96b5af24013cfebdb67b19"));
    return failures;
}

// The clock has millisecond resolution, scaled to microseconds, and restarts from 0 when its
// 32-bit tick count wraps. Differences must therefore go through TickElapsedMicroseconds.
uint64_t TickMicroseconds(void)
{
#ifdef _WIN32
    // Widened before multiplying; in 32 bits the product would overflow after about 71 minutes of
    // uptime.
    return (uint64_t)GetTickCount() * 1000;
#else
    struct timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    // Cut to 32 bits so that it wraps as GetTickCount does, which the elapsed-time calculation
    // relies on. 5 s and 250999999 ns give tick 5250.
    uint32_t ticks = (uint32_t)((uint64_t)now.tv_sec * 1000 + (uint64_t)now.tv_nsec / 1000000);
    return (uint64_t)ticks * 1000;
#endif
}

// Both arguments must come from TickMicroseconds. Unsigned subtraction carries across one wrap:
// from tick 4294967290 to tick 5 is 11 ticks, so 11000 is returned. A longer span loses its whole
// wraps.
uint64_t TickElapsedMicroseconds(uint64_t start, uint64_t end)
{
    // The tick count is 32 bits and wraps after 49.7 days: subtract the ticks, then scale.
    uint32_t ticks = (uint32_t)(end / 1000) - (uint32_t)(start / 1000);
    return (uint64_t)ticks * 1000;
}

// Encrypts and authenticates 64 times 4096 bytes, that is 256 KiB, and returns KiB per second:
// 2000 microseconds give 256000000 / 2000 = 128000. The elapsed time moves in steps of 1000, so
// fast runs give coarse figures.
uint64_t AeadThroughput(void)
{
    static const uint8_t kKey[32] = {0x51, 0x55, 0x49, 0x4c, 0x4f, 0x52, 0x20, 0x4f, 0x53, 0x20, 0x64,
                                     0x65, 0x62, 0x69, 0x74, 0x20, 0x63, 0x68, 0x69, 0x66, 0x66, 0x72,
                                     0x65, 0x6d, 0x65, 0x6e, 0x74, 0x20, 0x20, 0x20, 0x20, 0x21};
    uint8_t nonce[12] = {0}, tag[16];
    uint64_t start = TickMicroseconds();
    for (int i = 0; i < 64; i++) {
        // Each round has its own nonce and encrypts the previous round's output in place; the
        // buffer's contents do not matter for the timing.
        nonce[0] = (uint8_t)i;
        ChaCha20Xor(kKey, nonce, gThroughput, gThroughput, sizeof gThroughput);
        ChaCha20Poly1305Tag(kKey, nonce, nullptr, 0, gThroughput, sizeof gThroughput, tag);
    }
    uint64_t elapsed = TickElapsedMicroseconds(start, TickMicroseconds());
    // A run that ends within the same tick measures 0; using 1 avoids dividing by zero and returns
    // 256000000, far above the 256000 of a one-tick run.
    if (elapsed == 0) elapsed = 1;
    return 256000000ull / elapsed;
}
