/* The serial port of the process behind the CAT link (Win32 communications functions). */
#include "cat.h"

#include <windows.h>
#include <stdio.h>
#include <string.h>

// INVALID_HANDLE_VALUE means closed. The callbacks below use this handle directly and ignore their
// context.
static HANDLE portCat = INVALID_HANDLE_VALUE;

// Empties the input buffer and ends any pending read; output still being sent is left alone.
static void ViderPort(void *) { PurgeComm(portCat, PURGE_RXCLEAR | PURGE_RXABORT); }

static int EcrirePort(void *, const char *octets, int longueur) {
  DWORD ecrits = 0;
  return WriteFile(portCat, octets, (DWORD)longueur, &ecrits, nullptr) ? 1 : 0;
}

static int LireOctetPort(void *, char *octet) {
  DWORD lus = 0;
  // A read that times out still succeeds, with zero bytes; only a real failure gives -1.
  if (!ReadFile(portCat, octet, 1, &lus, nullptr)) return -1;
  return lus == 1 ? 1 : 0;
}

static int LigneDtrPort(void *, int levee) {
  return EscapeCommFunction(portCat, levee ? SETDTR : CLRDTR) ? 1 : 0;
}

static const LiaisonCat liaisonPort = { nullptr, ViderPort, EcrirePort, LireOctetPort, LigneDtrPort };

void LireReglagesCat(char *port, int *vitesse) {
  // With no path in its name, the file is looked up in the Windows directory, not beside the
  // program.
  GetPrivateProfileStringA("Radio", "PortCAT", "COM1", port, CatLongueurPort, "quilor.ini");
  *vitesse = (int)GetPrivateProfileIntA("Radio", "VitesseCAT", CatVitesseDefaut, "quilor.ini");
}

int OuvrirPortCat(const char *port, int vitesse, int delaiLectureMs, int effacerLignes) {
  // The port is opened without sharing, so opening the same one again would fail while it is still
  // held. If the new port cannot be opened, the process is left with no link.
  FermerPortCat();
  // Ports above COM9 open only through the device namespace; it serves the others as well.
  char chemin[CatLongueurPort + 8];
  // A name already starting with two backslashes is taken as a full device path.
  if (strncmp(port, "\\\\", 2) == 0)
    snprintf(chemin, sizeof chemin, "%s", port);
  else
    snprintf(chemin, sizeof chemin, "\\\\.\\%s", port);
  HANDLE h = CreateFileA(chemin, GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  if (h == INVALID_HANDLE_VALUE) return 0;

  DCB dcb;
  memset(&dcb, 0, sizeof dcb);
  dcb.DCBlength = sizeof dcb;
  dcb.BaudRate = (DWORD)vitesse;
  dcb.ByteSize = 8;
  dcb.Parity = NOPARITY;
  dcb.StopBits = TWOSTOPBITS;
  SetCommState(h, &dcb);

  COMMTIMEOUTS delais;
  memset(&delais, 0, sizeof delais);
  // The other time-outs stay at zero, so each one-byte read waits at most this long; a silent port
  // with 200 costs 200 ms.
  delais.ReadTotalTimeoutConstant = (DWORD)delaiLectureMs;
  SetCommTimeouts(h, &delais);

  if (effacerLignes) {
    EscapeCommFunction(h, CLRDTR);
    EscapeCommFunction(h, CLRRTS);
  }
  // The handle is set before the link, because the callbacks read it.
  portCat = h;
  DefinirLiaisonCat(&liaisonPort);
  return 1;
}

void FermerPortCat(void) {
  if (portCat == INVALID_HANDLE_VALUE) return;
  // A link set by someone else through DefinirLiaisonCat is left in place.
  if (LiaisonCatActive() == &liaisonPort) DefinirLiaisonCat(nullptr);
  CloseHandle(portCat);
  portCat = INVALID_HANDLE_VALUE;
}
