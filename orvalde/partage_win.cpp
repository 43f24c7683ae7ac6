/*
 * Gathers what this computer can lend into one list, lets the user pick a row in a modal window,
 * and lends or takes back what was picked. OuvrirPartageUSB fills a Contenu, Remplir turns it into
 * rows in a fixed order, and the row number that Choisir returns is mapped back by subtracting the
 * counts in that same order. The window procedure and the modal loop talk only through the global
 * Choix. COM ports are toggled in memory and saved as a setting, sound lines go to a callback, and
 * USB devices go through an elevated run of usbipd.
 */
#include "partage_win.h"

#include <shellapi.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "port_com.h"
#include "port_com_win.h"
#include "systeme.h"
#include "tunnel.h"
#include "usbipd_liste.h"

int (*ListerLignesSon)(WCHAR (*lignes)[TailleLigneSon], int max);
void (*ChoisirLigneSon)(int ligne, WCHAR* texte, int taille);

namespace {

const WCHAR Legende[] = L"Partager un appareil";
const WCHAR ClassePartage[] = L"PartageUSB";
const int IdListe = 17, IdChoisir = 18, IdAnnuler = 19;
const DWORD AttenteListeMs = 10000, AttenteLiaisonMs = 30000;

// Written by ProcPartageUSB and polled by the loop in Choisir. fini ends the loop; choix is a row
// number, or -1 for a cancel or for no selected row, since LB_ERR is -1 too.
struct EtatPartage {
    int choix;
    int fini;
};
EtatPartage Choix;

// What the dialog lists, in its order.
struct Contenu {
    ListeUsbipd usbipd;
    // 1 once the tool has started, even if it listed nothing; the dialog then opens although there
    // may be no rows.
    int usbipdLance;
    // Indices into PortsCom, not copies of the entries.
    int ports[PortsComMax], nPorts;
    WCHAR (*son)[TailleLigneSon];
    int nSon;
};

// Appends s to d, which must already be terminated, and cuts silently at the end of the buffer.
// taille counts WCHARs with the terminator: with taille 8 and 6 characters present, one more is
// copied and the 0 lands at index 7.
void Ajouter(WCHAR* d, size_t taille, const WCHAR* s)
{
    size_t n = wcslen(d);
    while (*s && n + 1 < taille) d[n++] = *s++;
    d[n] = 0;
}

void AjouterCodePage(WCHAR* d, size_t taille, const char* s, UINT page)
{
    WCHAR w[300];
    int n = MultiByteToWideChar(page, 0, s, -1, w, 300);
    // With length -1 the count includes the terminator, hence n - 1. A failed conversion, such as
    // text too long for w, returns 0 and appends nothing.
    w[n > 0 ? n - 1 : 0] = 0;
    Ajouter(d, taille, w);
}

// "usbipd list" through a pipe; its output, at most 32767 bytes, in sortie. 0 when it could
// not run.
int LancerListe(const WCHAR* outil, char* sortie, size_t* n)
{
    *n = 0;
    SECURITY_ATTRIBUTES sa = {sizeof sa, nullptr, TRUE};
    HANDLE lecture, ecriture;
    if (!CreatePipe(&lecture, &ecriture, &sa, 0)) return 0;
    // The child inherits every inheritable handle, so the read end is withdrawn and stays with
    // this process alone.
    SetHandleInformation(lecture, HANDLE_FLAG_INHERIT, 0);
    // Quoted because the path may contain spaces, and built in an array because CreateProcessW may
    // write to its command line.
    WCHAR ligne[MAX_PATH + 16] = L"\"";
    Ajouter(ligne, MAX_PATH + 16, outil);
    Ajouter(ligne, MAX_PATH + 16, L"\" list");
    STARTUPINFOW si;
    memset(&si, 0, sizeof si);
    si.cb = sizeof si;
    si.dwFlags = STARTF_USESTDHANDLES;
    si.hStdOutput = si.hStdError = ecriture;
    si.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    PROCESS_INFORMATION p;
    memset(&p, 0, sizeof p);
    BOOL lance = CreateProcessW(outil, ligne, nullptr, nullptr, TRUE, CREATE_NO_WINDOW, nullptr, nullptr, &si, &p);
    // This process must drop its own write end: as long as it is open, the pipe never looks broken
    // and the loop below would run its full 10 s after the tool has exited.
    CloseHandle(ecriture);
    if (!lance) {
        CloseHandle(lecture);
        return 0;
    }
    // A stalled tool gets 10 s; what it wrote by then is used.
    DWORD debut = GetTickCount();
    // The unsigned difference stays right when GetTickCount wraps to 0.
    while (*n < SortieUsbipdMax && GetTickCount() - debut < AttenteListeMs) {
        DWORD dispo = 0;
        // Peeking first keeps ReadFile from blocking on a silent tool, which would defeat the time
        // limit. The peek fails once the pipe is empty and its writer gone, the normal way out.
        if (!PeekNamedPipe(lecture, nullptr, 0, nullptr, &dispo, nullptr)) break;
        if (!dispo) {
            Sleep(10);
            continue;
        }
        DWORD lus = 0, voulu = (DWORD)(SortieUsbipdMax - *n);
        if (!ReadFile(lecture, sortie + *n, dispo < voulu ? dispo : voulu, &lus, nullptr) || !lus) break;
        *n += lus;
    }
    DWORD ecoule = GetTickCount() - debut;
    // Only the rest of the 10 s is spent here: output that ended after 3000 ms leaves 7000 ms. The
    // exit code is not looked at, so 1 means started, not succeeded.
    WaitForSingleObject(p.hProcess, ecoule < AttenteListeMs ? AttenteListeMs - ecoule : 0);
    CloseHandle(p.hProcess);
    CloseHandle(p.hThread);
    CloseHandle(lecture);
    return 1;
}

// The row order is a contract with OuvrirPartageUSB: ports, sound lines, free devices, shared
// devices. The list box has no LBS_SORT, which would break it, and each entry must add exactly one
// row.
void Remplir(HWND liste, const Contenu& c)
{
    WCHAR ligne[TailleLigneSon];
    for (int i = 0; i < c.nPorts; i++) {
        const PortCom& p = PortsCom[c.ports[i]];
        ligne[0] = 0;
        AjouterCodePage(ligne, TailleLigneSon, p.nom, CP_ACP);
        Ajouter(ligne, TailleLigneSon, L"   port COM de cet ordinateur");
        if (p.prete) Ajouter(ligne, TailleLigneSon, L" — PRÊTÉ (le choisir le reprend)");
        SendMessageW(liste, LB_ADDSTRING, 0, (LPARAM)ligne);
    }
    for (int i = 0; i < c.nSon; i++) SendMessageW(liste, LB_ADDSTRING, 0, (LPARAM)c.son[i]);
    for (int passe = 0; passe < 2; passe++) {
        const PeripheriqueUsbipd* d = passe ? c.usbipd.partages : c.usbipd.libres;
        int n = passe ? c.usbipd.nPartages : c.usbipd.nLibres;
        for (int i = 0; i < n; i++) {
            ligne[0] = 0;
            AjouterCodePage(ligne, TailleLigneSon, d[i].busId, CP_ACP);
            Ajouter(ligne, TailleLigneSon, L"   ");
            // The description is decoded with the OEM code page, as in Partager, so the list and
            // the result box show the same text.
            AjouterCodePage(ligne, TailleLigneSon, d[i].description, CP_OEMCP);
            if (passe) Ajouter(ligne, TailleLigneSon, L" — PARTAGÉ (le choisir le reprend)");
            SendMessageW(liste, LB_ADDSTRING, 0, (LPARAM)ligne);
        }
    }
    // A row is selected from the start, so the button works without a click. On an empty list this
    // fails and the button gives -1, the same as a cancel.
    SendMessageW(liste, LB_SETCURSEL, 0, 0);
}

// The id travels in the menu parameter, as for any child window; WM_COMMAND and GetDlgItem find
// the control by it.
HWND Enfant(HWND parent, const WCHAR* classe, const WCHAR* texte, DWORD style, DWORD etendu, int id, int x, int y,
            int l, int h)
{
    HWND e = CreateWindowExW(etendu, classe, texte, WS_CHILD | WS_VISIBLE | style, x, y, l, h, parent,
                             (HMENU)(INT_PTR)id, GetModuleHandleW(nullptr), nullptr);
    SendMessageW(e, WM_SETFONT, (WPARAM)GetStockObject(DEFAULT_GUI_FONT), FALSE);
    return e;
}

// The dialog and its modal loop; the choice, or -1.
int Choisir(HWND principale, const Contenu& c)
{
    WNDCLASSW classe;
    memset(&classe, 0, sizeof classe);
    classe.lpfnWndProc = ProcPartageUSB;
    classe.hInstance = GetModuleHandleW(nullptr);
    classe.hCursor = LoadCursorW(nullptr, (LPCWSTR)IDC_ARROW);
    classe.hbrBackground = (HBRUSH)(COLOR_BTNFACE + 1);
    classe.lpszClassName = ClassePartage;
    RegisterClassW(&classe);  // fails harmlessly at a later opening
    HWND d = CreateWindowExW(0, ClassePartage, Legende, WS_POPUP | WS_CAPTION | WS_BORDER | WS_SYSMENU | DS_MODALFRAME,
                             200, 160, 560, 360, principale, nullptr, GetModuleHandleW(nullptr), nullptr);
    if (!d) return -1;
    Enfant(d, L"STATIC",
           L"Choisissez l'appareil à prêter à l'ordinateur distant (ou un appareil déjà prêté, pour le reprendre). "
           L"Prêté et emprunté, un port COM ou un appareil USB n'est plus utilisable sur cet ordinateur.",
           0, 0, 0, 16, 12, 520, 54);
    HWND liste = Enfant(d, L"LISTBOX", L"", WS_VSCROLL | WS_TABSTOP | LBS_NOTIFY, WS_EX_CLIENTEDGE, IdListe, 16, 70,
                        520, 200);
    Enfant(d, L"BUTTON", L"Choisir", WS_TABSTOP | BS_DEFPUSHBUTTON, 0, IdChoisir, 300, 282, 110, 30);
    Enfant(d, L"BUTTON", L"Annuler", WS_TABSTOP | BS_PUSHBUTTON, 0, IdAnnuler, 424, 282, 110, 30);
    Remplir(liste, c);
    ShowWindow(d, SW_SHOW);
    // Disabling the owner is what makes the window modal, and keeps a second opening from
    // overwriting the shared Choix.
    EnableWindow(principale, FALSE);
    SetFocus(liste);
    // Choix still holds the previous opening's result; with fini left at 1 the loop would end at
    // once.
    Choix.choix = -1;
    Choix.fini = 0;
    while (!Choix.fini) {
        MSG m;
        BOOL r = GetMessageW(&m, nullptr, 0, 0);
        if (r <= 0) {
            // A WM_QUIT taken by this inner loop is posted again, or the main loop would never see
            // it.
            if (r == 0) PostQuitMessage((int)m.wParam);
            break;
        }
        // Handles Tab and turns Esc into an IDCANCEL command. What it has processed must not be
        // dispatched a second time.
        if (IsDialogMessageW(d, &m)) continue;
        TranslateMessage(&m);
        DispatchMessageW(&m);
    }
    // Enabled before the dialog is destroyed: with its owner still disabled, Windows would
    // activate some other window.
    EnableWindow(principale, TRUE);
    DestroyWindow(d);
    SetForegroundWindow(principale);
    return Choix.choix;
}

void Informer(HWND principale, const WCHAR* texte, UINT icone)
{
    MessageBoxW(principale, texte, Legende, MB_OK | icone);
}

void BasculerPort(HWND principale, int index)
{
    char valeur[200];
    WCHAR nom[16], texte[600];
    VerrouPrendre(&VerrouAppareils);
    PortCom& p = PortsCom[index];
    p.prete = !p.prete;
    // The flag and the name are copied under the lock, because the message box below comes after
    // its release.
    int prete = p.prete;
    MultiByteToWideChar(CP_ACP, 0, p.nom, -1, nom, 16);
    // Composed after the flip and under the same lock, so that the saved setting includes the new
    // state.
    ComposerPartagerCom(valeur, sizeof valeur);
    VerrouRendre(&VerrouAppareils);
    EcrireReglage("Reglages", "PartagerCOM", valeur);
    texte[0] = 0;
    Ajouter(texte, 600, nom);
    Ajouter(texte, 600, prete ? L" est prêté. Avec la case « Prêter mes ports COM et mes appareils USB » cochée, "
                                L"l'ordinateur distant le verra comme un port COM de plus, dès la liaison. "
                                L"Rien n'est à installer ici."
                              : L" n'est plus prêté.");
    Informer(principale, texte, MB_ICONINFORMATION);
}

void Partager(HWND principale, const WCHAR* outil, const PeripheriqueUsbipd& d, int lier)
{
    // The bus id goes unquoted into an elevated command line, so one that BusIdSur rejects ends
    // the call without a message.
    if (!BusIdSur(d.busId)) return;
    WCHAR parametres[64] = L"", description[200];
    Ajouter(parametres, 64, lier ? L"bind --busid " : L"unbind --busid ");
    AjouterCodePage(parametres, 64, d.busId, CP_ACP);
    int n = MultiByteToWideChar(CP_OEMCP, 0, d.description, -1, description, 200);
    description[n > 0 ? n - 1 : 0] = 0;
    SHELLEXECUTEINFOW e;
    memset(&e, 0, sizeof e);
    e.cbSize = sizeof e;
    // Asks for the process handle, needed for the wait and the exit code; this function must then
    // close it.
    e.fMask = SEE_MASK_NOCLOSEPROCESS;
    e.hwnd = principale;
    // Requests elevation; if the user declines, ShellExecuteExW fails and the warning below is
    // shown.
    e.lpVerb = L"runas";
    e.lpFile = outil;
    e.lpParameters = parametres;
    e.nShow = SW_HIDE;
    if (!ShellExecuteExW(&e) || !e.hProcess) {
        Informer(principale, L"Le partage n'a pas été fait (droits d'administrateur refusés ?).", MB_ICONWARNING);
        return;
    }
    WaitForSingleObject(e.hProcess, AttenteLiaisonMs);
    // Any code but 0 is shown as a failure. A tool still running after 30 s yields STILL_ACTIVE,
    // so the box then gives code 259.
    DWORD code = 1;
    if (!GetExitCodeProcess(e.hProcess, &code)) code = 1;
    CloseHandle(e.hProcess);
    WCHAR texte[600];
    if (code == 0)
        _snwprintf(texte, 600,
                   lier ? L"« %ls » est partagé. L'ordinateur distant l'importera tout seul, maintenant et à chaque "
                          L"fois qu'il sera branché ici."
                        : L"« %ls » n'est plus partagé : il reste à cet ordinateur.",
                   description);
    else
        _snwprintf(texte, 600,
                   lier ? L"usbipd n'a pas pu partager « %ls » (code %lu)." : L"usbipd n'a pas pu reprendre « %ls » (code %lu).",
                   description, (unsigned long)code);
    // _snwprintf writes no terminator when the text fills the buffer.
    texte[599] = 0;
    Informer(principale, texte, code == 0 ? MB_ICONINFORMATION : MB_ICONWARNING);
}

}  // namespace

int TrouverUsbipd(WCHAR chemin[MAX_PATH])
{
    DWORD n = GetEnvironmentVariableW(L"PATH", nullptr, 0);
    if (!n) return 0;
    WCHAR* path = (WCHAR*)malloc(n * sizeof(WCHAR));
    if (!path) return 0;
    int trouve = 0;
    // On success the count excludes the terminator and is below n. If PATH grew since the first
    // call, the needed size comes back instead and the search is skipped.
    if (GetEnvironmentVariableW(L"PATH", path, n) < n) {
        size_t position = 0;
        char16_t dossier[MAX_PATH];
        const char16_t* p = reinterpret_cast<const char16_t*>(path);
        // The 12 WCHARs held back are for a backslash, the ten characters of usbipd.exe and the
        // terminator. The first folder that holds the file wins.
        while (!trouve && DossierPathSuivant(p, &position, dossier, MAX_PATH - 12)) {
            WCHAR* d = reinterpret_cast<WCHAR*>(dossier);
            size_t l = wcslen(d);
            wcscpy(chemin, d);
            if (l && chemin[l - 1] != L'\\' && chemin[l - 1] != L'/') wcscat(chemin, L"\\");
            wcscat(chemin, L"usbipd.exe");
            DWORD a = GetFileAttributesW(chemin);
            // A folder named usbipd.exe does not count.
            trouve = a != INVALID_FILE_ATTRIBUTES && !(a & FILE_ATTRIBUTE_DIRECTORY);
        }
    }
    free(path);
    if (!trouve) chemin[0] = 0;
    return trouve;
}

LRESULT CALLBACK ProcPartageUSB(HWND fenetre, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_COMMAND:
        if (LOWORD(wParam) == IDCANCEL || LOWORD(wParam) == IdAnnuler) {
            Choix.choix = -1;
            Choix.fini = 1;
            return 0;
        }
        if (LOWORD(wParam) == IdChoisir || (LOWORD(wParam) == IdListe && HIWORD(wParam) == LBN_DBLCLK)) {
            Choix.choix = (int)SendMessageW(GetDlgItem(fenetre, IdListe), LB_GETCURSEL, 0, 0);
            Choix.fini = 1;
            return 0;
        }
        break;
    // Not passed to DefWindowProcW, which would destroy the window while Choisir is still using
    // it.
    case WM_CLOSE:
        Choix.choix = -1;
        Choix.fini = 1;
        return 0;
    }
    return DefWindowProcW(fenetre, message, wParam, lParam);
}

void OuvrirPartageUSB(HWND principale)
{
    static Contenu c;
    static WCHAR son[LignesSonMax][TailleLigneSon];
    // c is static, so without this an earlier opening's devices would stay listed when the tool is
    // gone or does not start.
    memset(&c.usbipd, 0, sizeof c.usbipd);
    WCHAR outil[MAX_PATH];
    c.usbipdLance = 0;
    if (TrouverUsbipd(outil)) {
        static char sortie[SortieUsbipdMax + 1];
        size_t n;
        c.usbipdLance = LancerListe(outil, sortie, &n);
        if (c.usbipdLance) LireListeUsbipd(sortie, n, &c.usbipd);
    }
    // Called before the lock is taken here, because it takes VerrouAppareils itself.
    ListerPortsCom();
    VerrouPrendre(&VerrouAppareils);
    c.nPorts = 0;
    for (int i = 0; i < NombrePortsCom; i++) c.ports[c.nPorts++] = i;
    VerrouRendre(&VerrouAppareils);
    c.son = son;
    c.nSon = ListerLignesSon ? ListerLignesSon(son, LignesSonMax) : 0;
    if (!c.usbipdLance && !c.nPorts && !c.nSon) {
        Informer(principale,
                 L"Cet ordinateur n'a ni port COM ni carte son à prêter, et pas de service USB/IP pour ses autres "
                 L"appareils USB.\n\nLes ports COM (prise USB d'un poste, adaptateur série) et les cartes son se "
                 L"prêtent sans rien installer : branchez l'appareil, puis revenez ici.",
                 MB_ICONINFORMATION);
        return;
    }
    int r = Choisir(principale, c);
    if (r < 0) return;
    // Undoes Remplir's order. With 2 ports and 1 sound line, row 4 becomes 2, then 1, which is
    // libres[1].
    if (r < c.nPorts) {
        BasculerPort(principale, c.ports[r]);
        return;
    }
    r -= c.nPorts;
    if (r < c.nSon) {
        WCHAR texte[1200] = L"";
        ChoisirLigneSon(r, texte, 1200);
        if (texte[0]) Informer(principale, texte, MB_ICONINFORMATION);
        return;
    }
    r -= c.nSon;
    // A free device is bound, a shared one unbound. outil is set whenever either branch is
    // reached, since both lists are empty unless the tool was found and run.
    if (r < c.usbipd.nLibres) Partager(principale, outil, c.usbipd.libres[r], 1);
    else if (r - c.usbipd.nLibres < c.usbipd.nPartages) Partager(principale, outil, c.usbipd.partages[r - c.usbipd.nLibres], 0);
}
