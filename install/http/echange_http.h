// One HTTP(S) request whose waiting calls (connection, sending, the answer's headers, reading)
// run on a thread of its own: the calling window thread goes on handling its messages meanwhile
// and can give the request up at once. Every wait is bounded by the request's time-outs, the
// wait for the answer's headers included.
#pragma once
#include <windows.h>
#include <winhttp.h>

// Handles the messages waiting for the calling thread; 1 when the wait must end now.
typedef int (*PompeAttente)(void);

// The time-outs in ms (resolve, connect, send, receive) of WinHttpSetTimeouts.
struct DelaisHttp {
  int resolution, connexion, envoi, reception;
};

struct EchangeHttp;

// Session, connection and request (verb, path, secure flag); delais null keeps WinHTTP's own
// time-outs. Null on failure, with the error as the last error.
EchangeHttp* OuvrirEchange(const WCHAR* agent, const WCHAR* hote, unsigned port, const WCHAR* verbe,
                           const WCHAR* chemin, int securise, const DelaisHttp* delais);
// The request handle, for reading the answer's headers (null once the request was given up).
HINTERNET RequeteEchange(EchangeHttp* e);
// Sends the request (headers and body copied first) and waits for the answer's headers.
// 0 on failure with the error as the last error (a time-out is ERROR_WINHTTP_TIMEOUT); ERROR_WINHTTP_OPERATION_CANCELLED when pomper
// asked to end the wait (the request is then given up). pomper null: a plain wait.
int EnvoyerEchange(EchangeHttp* e, const WCHAR* entetes, const void* corps, DWORD longueur, PompeAttente pomper);
// Reads what has arrived of the body, at most taille bytes (16384 at most), waiting for a first
// byte; *lus 0 at the end of the body. Failures as for EnvoyerEchange.
int LireEchange(EchangeHttp* e, void* destination, DWORD taille, DWORD* lus, PompeAttente pomper);
// Closes the request; after a request given up, its thread closes it once the call it was in has
// ended (at the latest at that call's time-out).
void FermerEchange(EchangeHttp* e);

// Handles the messages waiting for the calling thread without the user's keys and clicks, except
// the clicks aimed at bouton when it is not null: a window waiting for a request is repainted
// and can be moved or closed, nothing else. 1 when the quit message came (it is posted again).
int PomperSansSaisie(HWND bouton);
