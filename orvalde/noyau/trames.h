// The encrypted record layer: every message of a link is one record, sealed under the send
// lock (small ones in its fixed buffer) and opened by the one reader of the socket.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

enum { MessageMaximum = 262145, TrameMaximum = 400000 };

// 1 when the whole record went out; any thread.
int EnvoyerMessage(const uint8_t* message, size_t n);
// A record sent by a thread that already holds the send lock.
int EnvoyerMessageVerrouTenu(const uint8_t* message, size_t n);
// The opened plaintext in a heap buffer of exactly n bytes that the caller frees; 0 on failure.
size_t RecevoirMessage(uint8_t** message);

// The count of threads waiting for the send lock; bulk senders give way to small messages.
extern std::atomic<int32_t> AttenteEnvoi;
void CederAuxPetitsMessages(void);

// Teardown's goodbye: under the send lock, Adieu while the link is up, then the socket closed
// (which ends the receiver's blocked read).
void DireAdieuEtFermer(void);
