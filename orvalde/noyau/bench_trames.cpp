// EnvoyerMessage and RecevoirMessage over a loopback TCP pair, in MB/s of plaintext.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

#include "bytes.h"
#include "chacha20poly1305.h"
#include "liaison.h"

namespace {

// Gives two connected loopback sockets from a single thread. Port 0 lets the system pick a free
// port, which getsockname reads back; connect can finish before accept because the listen queue
// completes the handshake.
void Paire(int* a, int* b)
{
    int ecoute = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in adresse{};
    adresse.sin_family = AF_INET;
    adresse.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(ecoute, (sockaddr*)&adresse, sizeof adresse);
    socklen_t n = sizeof adresse;
    getsockname(ecoute, (sockaddr*)&adresse, &n);
    listen(ecoute, 1);
    *a = socket(AF_INET, SOCK_STREAM, 0);
    connect(*a, (sockaddr*)&adresse, sizeof adresse);
    *b = accept(ecoute, nullptr, nullptr);
    close(ecoute);
}

double Mesurer(size_t taille, bool envoi)
{
    int a, b;
    Paire(&a, &b);
    LaLiaison.prise.store((Prise)a);
    // Each run uses a fresh connection, and the source thread numbers its nonces from 0, so both
    // counters must restart with it.
    LaLiaison.compteurEnvoi = LaLiaison.compteurReception = 0;
    memset(LaLiaison.cleClient, 7, 32);
    memset(LaLiaison.cleServeur, 9, 32);
    // Rounded up past 256 MiB: 1024 messages of 262145 bytes, or 262145 of 1024.
    const size_t total = 256u << 20, compte = total / taille + 1;
    std::vector<uint8_t> message(taille, 0x5A);
    auto debut = std::chrono::steady_clock::now();
    if (envoi) {
        // Without a reader the socket buffers would fill and EnvoyerMessage would block. The
        // shutdown ends the recv loop, and joining before the clock stops counts the bytes still
        // in flight.
        std::thread puits([b] {
            std::vector<uint8_t> t(1 << 20);
            while (recv(b, t.data(), t.size(), 0) > 0) {
            }
        });
        for (size_t i = 0; i < compte; i++) EnvoyerMessage(message.data(), taille);
        shutdown(a, SHUT_WR);
        puits.join();
    } else {
        std::thread source([b, taille, compte] {
            // 20 extra bytes: a 4-byte length, also authenticated as associated data, and the
            // 16-byte tag after the ciphertext.
            std::vector<uint8_t> trame(taille + 20);
            std::vector<uint8_t> clair(taille, 0x5A);
            uint8_t cle[32];
            memset(cle, 9, 32);
            for (size_t i = 0; i < compte; i++) {
                uint8_t nonce[12];
                // The nonce is the 32-bit value 2 then the 64-bit record number, and the key
                // equals cleServeur; both must match what RecevoirMessage expects.
                Store32Le(nonce, 2);
                Store64Le(nonce + 4, i);
                Store32Le(trame.data(), (uint32_t)taille);
                ChaCha20Poly1305Seal(cle, nonce, trame.data(), 4, clair.data(), (uint32_t)taille, trame.data() + 4,
                                     trame.data() + 4 + taille);
                size_t fait = 0;
                while (fait < trame.size()) fait += (size_t)send(b, trame.data() + fait, trame.size() - fait, 0);
            }
        });
        for (size_t i = 0; i < compte; i++) {
            uint8_t* recu;
            if (RecevoirMessage(&recu) != taille) {
                printf("record %zu refused\n", i);
                exit(1);
            }
            free(recu);
        }
        source.join();
    }
    double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - debut).count();
    close(a);
    close(b);
    LaLiaison.prise.store(PriseInvalide);
    return (double)compte * taille / s / 1e6;
}

}  // namespace

int main()
{
    InitialiserVerrousLiaison();
    // The two Mesurer calls are printf arguments and may run in either order; each sets up its own
    // link state.
    for (size_t taille : {1024u, 16384u, 262145u})
        printf("%7zu bytes: EnvoyerMessage %7.1f MB/s, RecevoirMessage %7.1f MB/s\n", taille, Mesurer(taille, true),
               Mesurer(taille, false));
    return 0;
}
