/*
 * Connects lent sound cards to the Windows waveOut and waveIn devices. DemarrerCartesSon must run
 * first: it sets up the locks and installs the hooks through which the tunnel and the dialog reach
 * this code. Each card thread then repeats PasseCarteSon, which gets at the devices through the
 * AppareilsWave table, where an open device travels as a uintptr_t pointing to a heap block.
 * Completion is polled from header flags, since the devices are opened without a callback.
 * Enumeration goes through a replaceable function pointer, and both the dialog and a short-lived
 * refresher thread trigger it.
 */
#include "cartes_son.h"

#include <windows.h>

#include <atomic>
#include <cstdlib>
#include <cstring>

#include "flux_son.h"
#include "liaison.h"
#include "partage_win.h"
#include "texte.h"

namespace {

// Devices whose capabilities cannot be read or whose name is empty are skipped, so a position in
// these lists is not a wave device id. Each copy reads sizeof(NomSon) bytes from szPname, so
// NomSon must not be longer than that field.
void EnumererWave(NomSon sorties[NomsSonMax], int* nSorties, NomSon entrees[NomsSonMax], int* nEntrees)
{
    *nSorties = *nEntrees = 0;
    UINT n = waveOutGetNumDevs();
    for (UINT i = 0; i < n && *nSorties < NomsSonMax; i++) {
        WAVEOUTCAPSW caps;
        if (waveOutGetDevCapsW(i, &caps, sizeof caps) || !caps.szPname[0]) continue;
        memcpy(sorties[(*nSorties)++], caps.szPname, sizeof(NomSon));
    }
    n = waveInGetNumDevs();
    for (UINT i = 0; i < n && *nEntrees < NomsSonMax; i++) {
        WAVEINCAPSW caps;
        if (waveInGetDevCapsW(i, &caps, sizeof caps) || !caps.szPname[0]) continue;
        memcpy(entrees[(*nEntrees)++], caps.szPname, sizeof(NomSon));
    }
}

bool MemeNom(const WCHAR* a, const char16_t* b) { return !lstrcmpW(a, reinterpret_cast<const WCHAR*>(b)); }

// The fields depend on each other: 2 channels of 16 bits make 4 bytes per frame, and 48000 frames
// of 4 bytes make 192000 bytes per second.
const WAVEFORMATEX Format = {WAVE_FORMAT_PCM, 2, 48000, 192000, 4, 16, 0};

// The system keeps pointers to the headers while they are queued, so the block must not move or be
// freed before the device is closed. n counts the prepared headers, the ones closing has to
// unprepare.
struct BlocSortie {
    HWAVEOUT h;
    WAVEHDR tetes[TamponsSortie];
    int n;
};
struct BlocEntree {
    HWAVEIN h;
    WAVEHDR tetes[TamponsEntree];
    int n;
};

int FermerSortieBloc(BlocSortie* b)
{
    // The reset comes first because a header still in the queue cannot be unprepared. In the lines
    // below, "&& bon" follows the call, so every step runs even after an earlier one failed.
    bool bon = waveOutReset(b->h) == MMSYSERR_NOERROR;
    for (int i = 0; i < b->n; i++) bon = waveOutUnprepareHeader(b->h, &b->tetes[i], sizeof(WAVEHDR)) == MMSYSERR_NOERROR && bon;
    bon = waveOutClose(b->h) == MMSYSERR_NOERROR && bon;
    // Refused: the system may still use the headers, which stay allocated.
    if (bon) free(b);
    return bon;
}

// Returns 1 once the device is closed and b freed; on 0 the block stays allocated, as for
// playback.
int FermerEntreeBloc(BlocEntree* b)
{
    bool bon = waveInReset(b->h) == MMSYSERR_NOERROR;
    for (int i = 0; i < b->n; i++) bon = waveInUnprepareHeader(b->h, &b->tetes[i], sizeof(WAVEHDR)) == MMSYSERR_NOERROR && bon;
    bon = waveInClose(b->h) == MMSYSERR_NOERROR && bon;
    if (bon) free(b);
    return bon;
}

// The headers point straight into tampons, so these buffers must outlive the device, and n must
// not exceed TamponsSortie. A missing name gives SonIntrouvable and leaves code untouched;
// SonRefuse comes with the system's error in code.
int OuvrirLectureWave(const char16_t* nom, uint8_t (*tampons)[OctetsTampon], int n, uintptr_t* appareil, uint32_t* code,
                      uint8_t* autreNom)
{
    // WAVE_MAPPER doubles as "not found yet", so the first device with the name wins and the
    // default device is never opened in its place.
    UINT id = WAVE_MAPPER, total = waveOutGetNumDevs();
    for (UINT i = 0; i < total && id == WAVE_MAPPER; i++) {
        WAVEOUTCAPSW caps;
        if (!waveOutGetDevCapsW(i, &caps, sizeof caps) && MemeNom(caps.szPname, nom)) id = i;
    }
    if (id == WAVE_MAPPER) return SonIntrouvable;
    BlocSortie* b = (BlocSortie*)calloc(1, sizeof(BlocSortie));
    if (!b) return *code = MMSYSERR_NOMEM, SonRefuse;
    MMRESULT r = waveOutOpen(&b->h, id, &Format, 0, 0, CALLBACK_NULL);
    if (r) {
        free(b);
        return *code = r, SonRefuse;
    }
    for (int i = 0; i < n; i++) {
        b->tetes[i].lpData = (LPSTR)tampons[i];
        b->tetes[i].dwBufferLength = OctetsTampon;
        if ((r = waveOutPrepareHeader(b->h, &b->tetes[i], sizeof(WAVEHDR)))) {
            // If preparing header 2 fails, n is still 2, so only headers 0 and 1 are unprepared.
            FermerSortieBloc(b);
            return *code = r, SonRefuse;
        }
        b->n = i + 1;
    }
    // An id is only a position and may shift between the search and the open, so the name is read
    // back from the open handle. If either query fails, autreNom is 0.
    UINT derriere;
    WAVEOUTCAPSW caps;
    *autreNom = !waveOutGetID(b->h, &derriere) && !waveOutGetDevCapsW(derriere, &caps, sizeof caps) && !MemeNom(caps.szPname, nom);
    *appareil = (uintptr_t)b;
    return SonOuvert;
}

int EcrireLectureWave(uintptr_t a, int i)
{
    BlocSortie* b = (BlocSortie*)a;
    return waveOutWrite(b->h, &b->tetes[i], sizeof(WAVEHDR)) == MMSYSERR_NOERROR;
}

// A header that was never written lacks WHDR_DONE too, so 0 does not prove that the buffer is
// queued.
int LectureRendueWave(uintptr_t a, int i) { return (((BlocSortie*)a)->tetes[i].dwFlags & WHDR_DONE) != 0; }
int FermerLectureWave(uintptr_t a) { return FermerSortieBloc((BlocSortie*)a); }

// Unlike playback, all n buffers are already queued and recording has started when this returns
// SonOuvert.
int OuvrirEnregistrementWave(const char16_t* nom, uint8_t (*tampons)[OctetsTampon], int n, uintptr_t* appareil, uint32_t* code,
                             uint8_t* autreNom)
{
    UINT id = WAVE_MAPPER, total = waveInGetNumDevs();
    for (UINT i = 0; i < total && id == WAVE_MAPPER; i++) {
        WAVEINCAPSW caps;
        if (!waveInGetDevCapsW(i, &caps, sizeof caps) && MemeNom(caps.szPname, nom)) id = i;
    }
    if (id == WAVE_MAPPER) return SonIntrouvable;
    BlocEntree* b = (BlocEntree*)calloc(1, sizeof(BlocEntree));
    if (!b) return *code = MMSYSERR_NOMEM, SonRefuse;
    MMRESULT r = waveInOpen(&b->h, id, &Format, 0, 0, CALLBACK_NULL);
    if (r) {
        free(b);
        return *code = r, SonRefuse;
    }
    for (int i = 0; i < n && !r; i++) {
        b->tetes[i].lpData = (LPSTR)tampons[i];
        b->tetes[i].dwBufferLength = OctetsTampon;
        r = waveInPrepareHeader(b->h, &b->tetes[i], sizeof(WAVEHDR));
        // n is raised before the buffer is queued, so a refused waveInAddBuffer still gets this
        // header unprepared by FermerEntreeBloc.
        if (!r) b->n = i + 1, r = waveInAddBuffer(b->h, &b->tetes[i], sizeof(WAVEHDR));
    }
    if (!r) r = waveInStart(b->h);
    if (r) {
        FermerEntreeBloc(b);
        return *code = r, SonRefuse;
    }
    UINT derriere;
    WAVEINCAPSW caps;
    *autreNom = !waveInGetID(b->h, &derriere) && !waveInGetDevCapsW(derriere, &caps, sizeof caps) && !MemeNom(caps.szPname, nom);
    *appareil = (uintptr_t)b;
    return SonOuvert;
}

// Returns -1 while the buffer is pending, otherwise the bytes recorded, which may be fewer than
// OctetsTampon.
int32_t EnregistrementRenduWave(uintptr_t a, int i)
{
    const WAVEHDR& t = ((BlocEntree*)a)->tetes[i];
    return (t.dwFlags & WHDR_DONE) ? (int32_t)t.dwBytesRecorded : -1;
}

int RendreEnregistrementWave(uintptr_t a, int i)
{
    BlocEntree* b = (BlocEntree*)a;
    // Without this, EnregistrementRenduWave could report the previous recording again. After a
    // refused requeue the flag stays clear, so the return value is the only sign of failure.
    b->tetes[i].dwFlags &= ~(DWORD)WHDR_DONE;
    return waveInAddBuffer(b->h, &b->tetes[i], sizeof(WAVEHDR)) == MMSYSERR_NOERROR;
}

int FermerEnregistrementWave(uintptr_t a) { return FermerEntreeBloc((BlocEntree*)a); }

DWORD WINAPI ThreadCarteSon(LPVOID parametre)
{
    CarteSon* carte = (CarteSon*)parametre;
    FluxCarteSon* flux = carte->flux;
    // Raises the timer resolution so that Sleep(1) lasts about a millisecond; the timeEndPeriod
    // below must match it.
    timeBeginPeriod(1);
    SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_HIGHEST);
    while (!carte->arret)
        if (!PasseCarteSon(carte, &AppareilsWave, HorlogeMicro())) Sleep(1);
    // The final pass must come before the stream is freed. The thread owns that release, so
    // nothing else may free the stream while it runs.
    PasseFinale(carte, &AppareilsWave);
    timeEndPeriod(1);
    LibererFluxCarteSon(flux);
    return 0;
}

int DemarrerThreadCarte(CarteSon* carte)
{
    HANDLE t = CreateThread(nullptr, 0, ThreadCarteSon, carte, 0, nullptr);
    if (!t) return 0;
    // Closing the handle does not stop the thread, but nobody can wait on it afterwards; it is
    // stopped through carte->arret.
    CloseHandle(t);
    return 1;
}

// 1 from the moment a refresher is claimed until it ends.
std::atomic<int> listeEnCours{0};

DWORD WINAPI ThreadListeSon(LPVOID)
{
    DWORD derniere = 0;
    bool faite = false;
    for (;;) {
        // Loaded before the tick count is read, so the unsigned difference cannot go below zero
        // and look like an expired request. The subtraction also survives the counter's wrap: from
        // 0xFFFFFF00 to 0x100 is 512 ms.
        uint32_t demande = DemandeListeSon.load();
        if (!LaLiaison.relie.load() || !demande || GetTickCount() - demande >= 15000) break;
        // The first turn lists at once; later ones wait about ten seconds, while the end
        // conditions are checked every half second.
        if (!faite || GetTickCount() - derniere > 9999) {
            ListerCartesSon();
            derniere = GetTickCount();
            faite = true;
        }
        Sleep(500);
    }
    listeEnCours.store(0);
    return 0;
}

// Indexed by status, so the order is fixed: 3 is INTROUVABLE. Both tables must stay in step,
// differing only in French gender.
const char16_t* const MotsLecture[6] = {u"pas demandée", u"bonne", u"REFUSÉE", u"INTROUVABLE", u"EN PANNE", u"EMBALLÉE"};
const char16_t* const MotsEnregistrement[6] = {u"pas demandé", u"bon", u"REFUSÉ", u"INTROUVABLE", u"EN PANNE", u"EMBALLÉ"};

// The dialog's card lines, built under the device lock.
int ListerLignesCartes(WCHAR (*lignes)[TailleLigneSon], int max)
{
    // Done before the device lock is taken, so that lock is not held here during the device
    // queries.
    ListerCartesSon();
    VerrouPrendre(VerrouAppareilsCartes);
    // Index -1 with null outputs asks for the number of lines.
    int n = ElementListeSon(-1, nullptr, nullptr);
    if (n > max) n = max;
    for (int i = 0; i < n; i++) {
        char16_t* t = reinterpret_cast<char16_t*>(lignes[i]);
        t[0] = 0;
        CarteSon* c;
        int genre;
        // A line that cannot be fetched stays as an empty string but still counts in n.
        if (!ElementListeSon(i, &c, &genre)) continue;
        const bool lecture = c->lecture[0] != 0, enregistrement = c->enregistrement[0] != 0;
        if (genre == LigneCarte) {
            AjouterTexte(t, TailleLigneSon, u"Son   ");
            AjouterTexte(t, TailleLigneSon, lecture ? c->lecture : c->enregistrement);
            AjouterTexte(t, TailleLigneSon, lecture && enregistrement ? u" + enregistrement"
                                            : lecture                 ? u" (lecture seule)"
                                                                      : u" (enregistrement seul)");
            if (!c->present) AjouterTexte(t, TailleLigneSon, u" — absente");
            if (c->prete) AjouterTexte(t, TailleLigneSon, u" — PRÊTÉE");
        } else {
            AjouterTexte(t, TailleLigneSon, u"        dernier prêt : ");
            if (lecture) {
                AjouterTexte(t, TailleLigneSon, u"lecture ");
                AjouterTexte(t, TailleLigneSon, MotsLecture[c->dernier.statutLecture % 6]);
            }
            if (lecture && enregistrement) AjouterTexte(t, TailleLigneSon, u" ; ");
            if (enregistrement) {
                AjouterTexte(t, TailleLigneSon, u"enregistrement ");
                AjouterTexte(t, TailleLigneSon, MotsEnregistrement[c->dernier.statutEnregistrement % 6]);
            }
            AjouterTexte(t, TailleLigneSon, u"   (la choisir : détail)");
        }
    }
    VerrouRendre(VerrouAppareilsCartes);
    return n;
}

void ChoisirLigneCarte(int ligne, WCHAR* texte, int taille)
{
    // This must precede EcrirePartagerSon, because choosing a card line changes what is lent and
    // the setting has to record the new state.
    TexteCarteSon(ligne, reinterpret_cast<char16_t*>(texte), (size_t)taille);
    static char valeur[PartagerSonMax];
    EcrirePartagerSon(valeur, sizeof valeur);
    EcrireReglage("Reglages", "PartagerSON", valeur);
}

}  // namespace

// Filled by position. Several entries share one function type, such as RendreEnregistrementWave
// and EnregistrementRenduWave, so the compiler would not notice a swap.
const AppareilsSon AppareilsWave = {OuvrirLectureWave,        EcrireLectureWave,       LectureRendueWave,
                                    FermerLectureWave,        OuvrirEnregistrementWave, RendreEnregistrementWave,
                                    EnregistrementRenduWave, FermerEnregistrementWave};

void (*EnumererAppareilsSon)(NomSon sorties[NomsSonMax], int* nSorties, NomSon entrees[NomsSonMax], int* nEntrees) = EnumererWave;

uint64_t HorlogeMicro(void)
{
    static LARGE_INTEGER frequence = {};
    static bool lue = false;
    if (!lue) {
        if (!QueryPerformanceFrequency(&frequence)) frequence.QuadPart = 0;
        lue = true;
    }
    LARGE_INTEGER c;
    if (frequence.QuadPart <= 0 || !QueryPerformanceCounter(&c)) return (uint64_t)GetTickCount() * 1000;
    // At 10 MHz, v = 25000003 gives 2 s plus a remainder of 5000003, hence 2000000 + 500000
    // microseconds. Multiplying v directly would overflow after about 21 days.
    uint64_t f = (uint64_t)frequence.QuadPart, v = (uint64_t)c.QuadPart;
    // Whole seconds, then the remainder scaled: exact, and no overflow.
    return v / f * 1000000 + v % f * 1000000 / f;
}

void DemarrerCartesSon(Verrou* verrouAppareils)
{
    InitialiserVerrousCartes(verrouAppareils);
    char valeur[16];
    LireReglage("Reglages", "SonTampons", "3", valeur, sizeof valeur);
    long n = strtol(valeur, nullptr, 10);
    // Kept between 3 and 8: "12" gives 8, while text that is not a number parses as 0 and gives 3.
    // The test is made on the signed value, so a negative one also gives 3.
    SonTampons = n < 3 ? 3 : n > 8 ? 8 : (uint32_t)n;
    TunnelSon.DemarrerThreadCarte = DemarrerThreadCarte;
    TunnelSon.Maintenant = HorlogeMicro;
    DemarrerListeSon = DemarrerThreadListeSon;
    BrancherCartesAuTunnel();
    ListerLignesSon = ListerLignesCartes;
    ChoisirLigneSon = ChoisirLigneCarte;
}

int ListerCartesSon(void)
{
    VerrouPrendre(&VerrouEnumerationSon);
    // Static and shared by all callers, so the lock is held until the pairing has finished reading
    // them.
    static NomSon sorties[NomsSonMax], entrees[NomsSonMax];
    int nSorties = 0, nEntrees = 0;
    EnumererAppareilsSon(sorties, &nSorties, entrees, &nEntrees);
    int n = ApparierCartesSon(sorties, nSorties, entrees, nEntrees);
    VerrouRendre(&VerrouEnumerationSon);
    return n;
}

void LireCartesPretees(void)
{
    static char texte[PartagerSonMax];
    LireReglage("Reglages", "PartagerSON", "", texte, sizeof texte);
    AppliquerPartagerSon(texte);
    ListerCartesSon();
}

void DemarrerThreadListeSon(void)
{
    // The exchange tests and claims in one step, so two simultaneous callers cannot both start a
    // thread. If creation fails, the flag is released and a later call can try again.
    if (listeEnCours.exchange(1)) return;
    HANDLE t = CreateThread(nullptr, 0, ThreadListeSon, nullptr, 0, nullptr);
    if (t)
        CloseHandle(t);
    else
        listeEnCours.store(0);
}
