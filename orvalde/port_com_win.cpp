// The real serial ports behind the lent COM ports, and the list the system announces.
#include "port_com_win.h"

#include <cstdio>
#include <cstring>

#include "port_com.h"

namespace {

void* Ouvrir(const char* nom)
{
    char chemin[32];
    // The device prefix is required for COM10 and above and also works for the lower numbers.
    snprintf(chemin, sizeof chemin, "\\\\.\\%s", nom);
    // Share mode 0 makes the open exclusive: it fails while another program holds the port.
    HANDLE h = CreateFileA(chemin, GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    // The failure value is -1, not null, so it is translated for callers that test the pointer.
    return h == INVALID_HANDLE_VALUE ? nullptr : (void*)h;
}

void Fermer(void* h)
{
    CloseHandle((HANDLE)h);
}

int Ecrire(void* h, const uint8_t* octets, uint32_t n, uint32_t* ecrits)
{
    DWORD e = 0;
    BOOL bon = WriteFile((HANDLE)h, octets, n, &e, nullptr);
    *ecrits = e;
    return bon != 0;
}

// With the timeouts set by Preparer, 1 with *lus at 0 means that no byte was waiting, not an
// error.
int Lire(void* h, uint8_t* octets, uint32_t n, uint32_t* lus)
{
    DWORD l = 0;
    BOOL bon = ReadFile((HANDLE)h, octets, n, &l, nullptr);
    *lus = l;
    return bon != 0;
}

int EtatModem(void* h, uint32_t* etat)
{
    DWORD e = 0;
    BOOL bon = GetCommModemStatus((HANDLE)h, &e);
    *etat = e;
    return bon != 0;
}

int Fonction(void* h, int fonction)
{
    return EscapeCommFunction((HANDLE)h, (DWORD)fonction) != 0;
}

int Coupure(void* h, int active)
{
    return (active ? SetCommBreak((HANDLE)h) : ClearCommBreak((HANDLE)h)) != 0;
}

// The bit-field word follows BaudRate in the DCB.
const size_t DrapeauxDcb = offsetof(DCB, BaudRate) + sizeof(DWORD);

int LireDcb(void* h, ReglageDcb* r)
{
    DCB d;
    memset(&d, 0, sizeof d);
    d.DCBlength = sizeof d;
    if (!GetCommState((HANDLE)h, &d)) return 0;
    r->debit = d.BaudRate;
    r->bits = d.ByteSize;
    r->parite = d.Parity;
    r->arrets = d.StopBits;
    r->xon = d.XonChar;
    r->xoff = d.XoffChar;
    // Bit-fields have no address, so the whole word is copied from offset 8, after DCBlength and
    // BaudRate.
    memcpy(&r->drapeaux, (const char*)&d + DrapeauxDcb, 4);
    return 1;
}

int EcrireDcb(void* h, const ReglageDcb* r)
{
    DCB d;
    memset(&d, 0, sizeof d);
    d.DCBlength = sizeof d;
    // Starts from the current state so that the fields ReglageDcb does not carry, such as XonLim
    // and XoffLim, keep their values.
    if (!GetCommState((HANDLE)h, &d)) return 0;
    d.BaudRate = r->debit;
    d.ByteSize = r->bits;
    d.Parity = r->parite;
    d.StopBits = r->arrets;
    d.XonChar = r->xon;
    d.XoffChar = r->xoff;
    memcpy((char*)&d + DrapeauxDcb, &r->drapeaux, 4);
    return SetCommState((HANDLE)h, &d) != 0;
}

int Preparer(void* h)
{
    COMMTIMEOUTS t;
    memset(&t, 0, sizeof t);
    // MAXDWORD with both read totals at 0 makes ReadFile return at once with whatever is buffered.
    t.ReadIntervalTimeout = MAXDWORD;
    // Milliseconds per byte, on top of the constant: a 100-byte write gets 2 * 100 + 500 = 700 ms.
    t.WriteTotalTimeoutMultiplier = 2;
    t.WriteTotalTimeoutConstant = 500;
    int bon = SetCommTimeouts((HANDLE)h, &t) != 0;
    // The purge runs even if the timeouts were refused, but both must succeed for a 1.
    return PurgeComm((HANDLE)h, PURGE_TXCLEAR | PURGE_RXCLEAR) && bon;
}

int Connu(const char* nom)
{
    char cible[512];
    return QueryDosDeviceA(nom, cible, sizeof cible) != 0;
}

// Wraps after about 49.7 days, so compare times by unsigned 32-bit difference.
uint32_t Horloge(void)
{
    return GetTickCount();
}

}  // namespace

void BrancherPortsSysteme(void)
{
    // Filled by position: the order must follow the members of AccesPort.
    AccesPortCom = AccesPort{Ouvrir, Fermer, Ecrire, Lire, EtatModem, Fonction, Coupure, LireDcb, EcrireDcb,
                             Preparer, Connu, Horloge};
}

void ListerPortsCom(void)
{
    VerrouPrendre(&VerrouAppareils);
    HKEY cle;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, "HARDWARE\\DEVICEMAP\\SERIALCOMM", 0, KEY_READ, &cle) == ERROR_SUCCESS) {
        for (DWORD i = 0; i < 64; i++) {
            char nom[129], donnees[32];
            // One byte of each buffer is held back for a terminator. A value that does not fit
            // returns an error and is skipped, without ending the enumeration.
            DWORD nNom = 128, nDonnees = 31, type = 0;
            LONG r = RegEnumValueA(cle, i, nom, &nNom, nullptr, &type, (BYTE*)donnees, &nDonnees);
            if (r == ERROR_NO_MORE_ITEMS) break;
            if (r != ERROR_SUCCESS || type != REG_SZ) continue;
            // Registry strings may be stored without their terminator.
            donnees[nDonnees < 31 ? nDonnees : 31] = 0;
            InscrirePortCom(donnees);
        }
        RegCloseKey(cle);
    }
    // A port already found above is passed to InscrirePortCom again here.
    for (int i = 1; i <= 32; i++) {
        char nom[8];
        snprintf(nom, sizeof nom, "COM%d", i);
        if (Connu(nom)) InscrirePortCom(nom);
    }
    VerrouRendre(&VerrouAppareils);
}
