/*
 * Runs the main window: a form that opens a link, then the remote screen, then the form again when
 * the link ends. DemarrerOrvalde sets the locks and hooks before the window exists, because
 * WM_CREATE already needs them; the command line and the message loop come after. Poster turns
 * events into WM_APP messages, so ProcOrvalde handles them on the window's own thread.
 * LaLiaison.relie tells which of the two faces the window has. One window can serve several links,
 * so FermerLiaison has to undo what SeRelierDepuisFormulaire started.
 */
#include "fenetre.h"

#include <cstdio>
#include <cstring>

#include "cadre.h"
#include "cartes_son.h"
#include "demarrage.h"
#include "entree.h"
#include "entree_fenetre.h"
#include "envoi_fichiers.h"
#include "gestion_distante.h"
#include "gestion_fenetre.h"
#include "liaison.h"
#include "partage_win.h"
#include "port_com.h"
#include "port_com_win.h"
#include "presse_papiers_fenetre.h"
#include "random.h"
#include "reception.h"
#include "son.h"
#include "son_fenetre.h"
#include "stations.h"
#include "texte.h"
#include "tunnel.h"

namespace {

const WCHAR Titre[] = L"Vevuze r ivivuraz";
const WCHAR Classe[] = L"Orvalde";
// Windows uses the low four bits of a WM_SYSCOMMAND value itself, so they are zero here and masked
// off before the comparison. The value also stays below 0xF000, where the system's own commands
// begin.
const UINT SysGestion = 0x7F10;

// One row of the form, in client pixels. An id of 0 marks a label that is never looked up.
struct Controle {
    int id;
    const WCHAR* classe;
    const WCHAR* texte;
    DWORD style;
    int x, y, largeur, hauteur;
};

const DWORD Edition = WS_TABSTOP | ES_AUTOHSCROLL;
// The form, in creation (and tab) order.
const Controle Formulaire[] = {
    {0, L"STATIC", L"Prendre la main sur un ordinateur sous QUILOR OS dont l'accès à distance est ouvert.", 0, 24, 20, 700, 20},
    {0, L"STATIC", L"Adresse de l'ordinateur", 0, 24, 62, 170, 20},
    {IdAdresse, L"EDIT", L"", Edition, 200, 58, 240, 26},
    {0, L"STATIC", L"Compte", 0, 24, 98, 170, 20},
    {IdCompte, L"EDIT", L"", Edition, 200, 94, 240, 26},
    {0, L"STATIC", L"Mot de passe", 0, 24, 134, 170, 20},
    {IdMotDePasse, L"EDIT", L"", Edition | ES_PASSWORD, 200, 130, 240, 26},
    {IdPreter, L"BUTTON", L"Prêter mes ports COM et mes appareils USB", WS_TABSTOP | BS_AUTOCHECKBOX, 460, 112, 320, 24},
    {0, L"STATIC", L"à l'ordinateur distant", 0, 484, 136, 300, 20},
    {IdPartager, L"BUTTON", L"Partager un appareil...", WS_TABSTOP | BS_PUSHBUTTON, 460, 160, 200, 28},
    {IdMicro, L"BUTTON", L"Envoyer le micro de cet ordinateur", WS_TABSTOP | BS_AUTOCHECKBOX, 460, 200, 320, 24},
    {IdSeRelier, L"BUTTON", L"Se relier", WS_TABSTOP | BS_DEFPUSHBUTTON, 200, 172, 120, 32},
    {IdReveiller, L"BUTTON", L"Réveiller", WS_TABSTOP | BS_PUSHBUTTON, 330, 172, 110, 32},
    {IdGestion, L"BUTTON", L"Gestion à distance...", WS_TABSTOP | BS_PUSHBUTTON, 24, 172, 166, 32},
    {IdEtat, L"STATIC", L"", 0, 24, 240, 720, 64},
};

// Used by the window's thread. receveur is null when there is no receiver thread to wait for.
struct EtatFenetre {
    HWND fenetre;
    HANDLE receveur;
    // The title during a link. Status texts are put in front of it for a while and the
    // microphone's note is added to it for good, so it is kept apart from what the title bar
    // shows.
    WCHAR titreLiaison[600];
    int microParLigne;  // the command line ticked the microphone box: not written back
};
EtatFenetre Etat;

typedef DWORD(WINAPI* FonctionXInput)(DWORD, void*);
// Kept for the life of the process. The library is never freed, so the pointer stays valid for the
// pad thread.
FonctionXInput XInputGetStateTrouve;

// Works only once SurCreation has stored the window. From here on the bare name means this
// function and hides the struct, which is why the loop over the form uses auto.
HWND Controle(int id)
{
    return GetDlgItem(Etat.fenetre, id);
}

// Answers 1 to accept the fingerprint and 0 to refuse. A changed fingerprint leaves no choice: the
// box only informs and the answer is 0.
int QuestionEmpreinte(int genre, const char16_t* texte)
{
    const WCHAR* t = reinterpret_cast<const WCHAR*>(texte);
    if (genre == AvertissementChange) {
        MessageBoxW(Etat.fenetre, t, Titre, MB_OK | MB_ICONERROR);
        return 0;
    }
    // Only Yes accepts; a box that fails to open counts as No.
    return MessageBoxW(Etat.fenetre, t, Titre, MB_YESNO | MB_ICONQUESTION) == IDYES;
}

// Tells whether a pad library was found, not whether a pad is plugged in. A failed search is tried
// again at the next call.
int ManettesPresentes(void)
{
    if (!XInputGetStateTrouve) {
        HMODULE x = LoadLibraryW(L"xinput1_4.dll");
        if (!x) x = LoadLibraryW(L"xinput9_1_0.dll");
        if (x) XInputGetStateTrouve = (FonctionXInput)(void*)GetProcAddress(x, "XInputGetState");
    }
    return XInputGetStateTrouve != nullptr;
}

uint32_t SortiesSon(void)
{
    return waveOutGetNumDevs();
}

uint32_t EntreesSon(void)
{
    return waveInGetNumDevs();
}

// Queues the event and returns at once. On 0 nobody will receive lParam, which matters for
// AppEtat, whose text is freed by SurEtat.
int Poster(uint32_t n, uintptr_t wParam, intptr_t lParam)
{
    return PostMessageW(Etat.fenetre, WM_APP + n, (WPARAM)wParam, (LPARAM)lParam) != 0;
}

void MettreEtat(const WCHAR* texte)
{
    SetWindowTextW(Controle(IdEtat), texte);
}

void RemplirDepuisUtf8(int id, const char* utf8)
{
    WCHAR texte[201];
    // The count includes the final zero: "ana" gives 4, and the next line writes the zero at index
    // 3. A failed conversion gives 0 and an empty field.
    int n = MultiByteToWideChar(CP_UTF8, 0, utf8, -1, texte, 200);
    texte[n > 0 ? n - 1 : 0] = 0;
    SetWindowTextW(Controle(id), texte);
}

void AjouterMenuGestion(HWND fenetre)
{
    HMENU menu = GetSystemMenu(fenetre, FALSE);
    // GetMenuState answers -1 for an entry that is absent. The test is needed because this runs at
    // creation and again after each link.
    if (menu && GetMenuState(menu, SysGestion, MF_BYCOMMAND) == (UINT)-1)
        AppendMenuW(menu, MF_STRING, SysGestion, L"Gestion à distance...");
}

void MontrerFormulaire(int montrer)
{
    for (HWND enfant = GetWindow(Etat.fenetre, GW_CHILD); enfant; enfant = GetWindow(enfant, GW_HWNDNEXT))
        ShowWindow(enfant, montrer ? SW_SHOW : SW_HIDE);
}

void SurCreation(HWND fenetre)
{
    // Stored first: CreateWindowExW has not returned yet, and Controle below depends on it.
    Etat.fenetre = fenetre;
    HFONT police = (HFONT)GetStockObject(DEFAULT_GUI_FONT);
    for (const auto& c : Formulaire) {
        DWORD style = WS_CHILD | WS_VISIBLE | c.style;
        DWORD etendu = wcscmp(c.classe, L"EDIT") == 0 ? WS_EX_CLIENTEDGE : 0;
        // For a child window the menu argument carries the control's id, which GetDlgItem looks
        // for later.
        HWND h = CreateWindowExW(etendu, c.classe, c.texte, style, c.x, c.y, c.largeur, c.hauteur, fenetre,
                                 (HMENU)(INT_PTR)c.id, GetModuleHandleW(nullptr), nullptr);
        SendMessageW(h, WM_SETFONT, (WPARAM)police, FALSE);
    }
    char valeur[200];
    LireReglage("Dernier", "Adresse", "", valeur, sizeof valeur);
    RemplirDepuisUtf8(IdAdresse, valeur);
    LireReglage("Dernier", "Compte", "", valeur, sizeof valeur);
    RemplirDepuisUtf8(IdCompte, valeur);
    LireReglage("Reglages", "PartagerUSB", "non", valeur, sizeof valeur);
    // Only the first letter counts: "oui" ticks the box, and any other value, even an empty one,
    // clears it.
    SendMessageW(Controle(IdPreter), BM_SETCHECK, valeur[0] == 'o' ? BST_CHECKED : BST_UNCHECKED, 0);
    LireReglage("Reglages", "EnvoyerMicro", "non", valeur, sizeof valeur);
    SendMessageW(Controle(IdMicro), BM_SETCHECK, valeur[0] == 'o' ? BST_CHECKED : BST_UNCHECKED, 0);
    LireReglage("Reglages", "PartagerCOM", "", valeur, sizeof valeur);
    ListerPortsCom();
    VerrouPrendre(&VerrouAppareils);
    LirePartagerCom(valeur);
    VerrouRendre(&VerrouAppareils);
    AjouterMenuGestion(fenetre);
    LireCartesPretees();
    // A remembered account leaves only the password to type; otherwise the user starts at the
    // address.
    SetFocus(GetWindowTextLengthW(Controle(IdCompte)) ? Controle(IdMotDePasse) : Controle(IdAdresse));
}

// Makes the client area as large as the remote screen so that it can be drawn unscaled. When the
// window with its frame would not fit the display it is maximised, and SurPeinture scales the
// picture.
void Dimensionner(void)
{
    RECT r = {0, 0, (LONG)LaLiaison.largeur, (LONG)LaLiaison.hauteur};
    AdjustWindowRect(&r, (DWORD)GetWindowLongPtrW(Etat.fenetre, GWL_STYLE), FALSE);
    int w = r.right - r.left, h = r.bottom - r.top;
    // On a display 768 pixels high the limit is 768 - 47 = 721: a window of 720 keeps its size and
    // one of 721 is maximised. A width equal to the display still fits.
    if (w > GetSystemMetrics(SM_CXSCREEN) || h >= GetSystemMetrics(SM_CYSCREEN) - 47)
        ShowWindow(Etat.fenetre, SW_MAXIMIZE);
    else
        SetWindowPos(Etat.fenetre, nullptr, 0, 0, w, h, SWP_NOMOVE | SWP_NOZORDER);
}

DWORD WINAPI ThreadReception(LPVOID parametre)
{
    // The generation travels inside the pointer itself, so there is nothing to allocate or free.
    BoucleReception((uint32_t)(uintptr_t)parametre);
    return 0;
}

// Opens the link on the window's own thread, so the form stays frozen until SeRelier answers. On
// failure the form remains with the reason in its status line; on success the window turns into
// the remote screen and the link's threads and timer start.
void SeRelierDepuisFormulaire(void)
{
    char adresse[200], compte[200], motDePasse[600];
    TexteFenetreUtf8(Controle(IdAdresse), adresse, sizeof adresse);
    TexteFenetreUtf8(Controle(IdCompte), compte, sizeof compte);
    TexteFenetreUtf8(Controle(IdMotDePasse), motDePasse, sizeof motDePasse);
    LaLiaison.pretCoche = SendMessageW(Controle(IdPreter), BM_GETCHECK, 0, 0) == BST_CHECKED;
    EcrireReglage("Reglages", "PartagerUSB", LaLiaison.pretCoche ? "oui" : "non");
    LaLiaison.microCoche = SendMessageW(Controle(IdMicro), BM_GETCHECK, 0, 0) == BST_CHECKED;
    // A box ticked by the command line holds for this run only and must not replace the saved
    // choice.
    if (!Etat.microParLigne) EcrireReglage("Reglages", "EnvoyerMicro", LaLiaison.microCoche ? "oui" : "non");
    MettreEtat(L"Liaison en cours...");
    // Paints the status line now, as no message is handled while SeRelier runs.
    UpdateWindow(Etat.fenetre);
    int relie = SeRelier(adresse, compte, motDePasse);
    // Wiped before the result is looked at, so both outcomes clear it.
    WipeBytes(motDePasse, sizeof motDePasse);
    if (!relie) {
        FermerPriseLiaison();
        OublierLiaison();
        MettreEtat(reinterpret_cast<const WCHAR*>(MessageLiaison));
        return;
    }
    SetWindowTextW(Controle(IdMotDePasse), L"");
    EcrireReglage("Dernier", "Adresse", adresse);
    EcrireReglage("Dernier", "Compte", compte);
    // Set before the threads start: the pad thread would leave at once if it found the link down.
    LaLiaison.relie.store(1);
    // Drops an area left waiting from before, since the whole window is about to be redrawn.
    PrendreRectangleSale();
    MontrerFormulaire(0);
    InvalidateRect(Etat.fenetre, nullptr, FALSE);
    WCHAR a[201], c[201];
    if (MultiByteToWideChar(CP_UTF8, 0, adresse, -1, a, 200) <= 0) a[0] = 0;
    if (MultiByteToWideChar(CP_UTF8, 0, compte, -1, c, 200) <= 0) c[0] = 0;
    a[200] = c[200] = 0;
    _snwprintf(Etat.titreLiaison, 600, L"%ls sur %ls - %ls", c, a, Titre);
    // _snwprintf writes no final zero when the text fills the buffer.
    Etat.titreLiaison[599] = 0;
    SetWindowTextW(Etat.fenetre, Etat.titreLiaison);
    Dimensionner();
    GestionApresLiaison(adresse);
    EcrireVu(adresse);
    if (LaLiaison.gestion) {
        // The station's report; the receiver stores it.
        const uint8_t demande[2] = {14, 1};
        EnvoyerMessage(demande, 2);
    }
    if (LaLiaison.pretCoche) DemarrerTache(ThreadGuetUsbipd, nullptr);
    uint32_t generation = NouvelleGenerationReception();
    Etat.receveur = CreateThread(nullptr, 0, ThreadReception, (LPVOID)(uintptr_t)generation, 0, nullptr);
    if (LaLiaison.options & OptionMicro) DemarrerMicro();
    RemettreEntree();
    if (LaLiaison.options & OptionManettes) DemarrerManettes(Etat.fenetre, (void*)XInputGetStateTrouve);
    DebuterPressePapiers();
    // Timer 1 drives the clipboard every 300 ms, and timer 2 takes a status text out of the title.
    SetTimer(Etat.fenetre, 1, 300, nullptr);
    SetFocus(Etat.fenetre);
}

// Remote management opens with or without a link. The other commands belong to the form and are
// ignored during a link.
void SurCommande(WPARAM wParam)
{
    int id = LOWORD(wParam);
    if (id == IdGestion) {
        OuvrirGestion();
        return;
    }
    if (LaLiaison.relie.load()) return;
    // 1 is IDOK, which IsDialogMessageW sends for Enter in a window that is not a dialog.
    if (id == 1 || id == IdSeRelier) {
        SeRelierDepuisFormulaire();
    } else if (id == IdReveiller) {
        char adresse[200];
        TexteFenetreUtf8(Controle(IdAdresse), adresse, sizeof adresse);
        if (!adresse[0]) {
            MettreEtat(L"Tapez d'abord l'adresse de l'ordinateur à réveiller.");
            SetFocus(Controle(IdAdresse));
        } else {
            Reveiller(Etat.fenetre, adresse);
        }
    } else if (id == IdPartager) {
        OuvrirPartageUSB(Etat.fenetre);
    }
}

// Draws the remote picture and the black borders around it. BeginPaint and EndPaint run even
// without a link, because an area never validated would bring WM_PAINT back without end.
void SurPeinture(HWND fenetre)
{
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(fenetre, &ps);
    TamponsLiaison* tampons = LaLiaison.tampons;
    if (LaLiaison.relie.load() && tampons) {
        RECT client;
        GetClientRect(fenetre, &client);
        CadreEcran c = CadreAffichage(LaLiaison.largeur, LaLiaison.hauteur, client.right, client.bottom);
        BITMAPINFO info;
        memset(&info, 0, sizeof info);
        info.bmiHeader.biSize = 40;
        info.bmiHeader.biWidth = (LONG)LaLiaison.largeur;
        // A negative height says that the first row in memory is the top one; a positive one would
        // show the picture upside down.
        info.bmiHeader.biHeight = -(LONG)LaLiaison.hauteur;
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 32;
        info.bmiHeader.biCompression = BI_RGB;
        int w = c.droite - c.gauche, h = c.bas - c.haut;
        // At equal width the pixels are copied one to one, which keeps them exact; otherwise the
        // picture is stretched into the frame.
        if ((uint32_t)w == LaLiaison.largeur) {
            SetDIBitsToDevice(dc, c.gauche, c.haut, LaLiaison.largeur, LaLiaison.hauteur, 0, 0, 0, LaLiaison.hauteur,
                              tampons->image, &info, DIB_RGB_COLORS);
        } else {
            SetStretchBltMode(dc, HALFTONE);
            StretchDIBits(dc, c.gauche, c.haut, w, h, 0, 0, LaLiaison.largeur, LaLiaison.hauteur, tampons->image, &info,
                          DIB_RGB_COLORS, SRCCOPY);
        }
        HBRUSH noir = (HBRUSH)GetStockObject(BLACK_BRUSH);
        // Above, below, left and right of the picture. In a client area of 1280 by 800 with a
        // frame from 0, 40 to 1280, 760, the first two are bands of 1280 by 40 and the other two
        // are empty. They must be drawn here, as WM_ERASEBKGND erases nothing during a link.
        RECT bords[4] = {{0, 0, client.right, c.haut},
                         {0, c.bas, client.right, client.bottom},
                         {0, c.haut, c.gauche, c.bas},
                         {c.droite, c.haut, client.right, c.bas}};
        for (const RECT& b : bords) FillRect(dc, &b, noir);
    }
    EndPaint(fenetre, &ps);
}

// Turns the changed area from remote pixels into window pixels and asks for just that part to be
// redrawn. A left edge not below the right one means that nothing is waiting.
void SurEcranChange(void)
{
    RectangleEcran s = PrendreRectangleSale();
    if (!LaLiaison.relie.load() || s.gauche >= s.droite) return;
    RECT client;
    GetClientRect(Etat.fenetre, &client);
    CadreEcran c = CadreAffichage(LaLiaison.largeur, LaLiaison.hauteur, client.right, client.bottom);
    CadreEcran r = RectangleAInvalider(c, LaLiaison.largeur, LaLiaison.hauteur, s.gauche, s.haut, s.droite, s.bas);
    RECT a = {r.gauche, r.haut, r.droite, r.bas};
    InvalidateRect(Etat.fenetre, &a, FALSE);
}

void SurMicro(WPARAM wParam, LPARAM lParam)
{
    const char16_t* note = NoterEchecMicro(wParam, lParam);
    if (!note) return;
    size_t n = wcslen(Etat.titreLiaison);
    // Added after the n characters already there, in the room that remains: a title of 580 leaves
    // 20, and a longer note is cut.
    _snwprintf(Etat.titreLiaison + n, 600 - n, L"%ls", reinterpret_cast<const WCHAR*>(note));
    Etat.titreLiaison[599] = 0;
    SetWindowTextW(Etat.fenetre, Etat.titreLiaison);
}

// Takes ownership of the text, which must come from malloc, and frees it even when no link is up
// to show it.
void SurEtat(LPARAM lParam)
{
    WCHAR* texte = (WCHAR*)lParam;
    if (LaLiaison.relie.load() && texte) {
        WCHAR titre[1300];
        _snwprintf(titre, 1300, L"%ls — %ls", texte, Etat.titreLiaison);
        titre[1299] = 0;
        SetWindowTextW(Etat.fenetre, titre);
        // Setting timer 2 again restarts its 8 seconds, so a newer text gets its full time.
        SetTimer(Etat.fenetre, 2, 8000, nullptr);
    }
    free(texte);
}

}  // namespace

HWND FenetreOrvalde(void)
{
    return Etat.fenetre;
}

void MontrerEtatPrincipal(const WCHAR* texte)
{
    MettreEtat(texte);
}

void TexteFenetreUtf8(HWND fenetre, char* destination, int taille)
{
    WCHAR texte[200];
    // The 200 includes the final zero, hence 199 characters. Each takes at most 3 bytes in UTF-8,
    // so 199 * 3 + 1 = 598 fits the password's 600 bytes. A 200-byte field can be too small for
    // accented text and then comes out empty, not cut.
    int n = GetWindowTextW(fenetre, texte, 200);
    texte[n < 0 ? 0 : n] = 0;
    if (WideCharToMultiByte(CP_UTF8, 0, texte, -1, destination, taille, nullptr, nullptr) <= 0 && taille > 0)
        destination[0] = 0;
    // It may be a password.
    WipeBytes(texte, sizeof texte);
}

// Stops the link's work, brings back the form and shows the reason with any notes. It runs on the
// window's thread, and the keys are released before the goodbye because that still needs the
// connection.
void FermerLiaison(const WCHAR* raison)
{
    ArreterMicro();
    // No file or image sender runs yet: their steps have nothing to stop. The file queue is
    // detached under its lock before it is freed, so a late sender finds it empty.
    uint32_t nonEnvoyes = DetacherFileEnvoi();
    ArreterImagesPressePapiers();
    // The receiver got a nonzero generation at its start; clearing it comes before the wait below.
    GenerationReception.store(0);
    RelacherTouches();
    DireAdieuEtFermer();
    if (Etat.receveur) {
        // Bounded, because the window handles no message while it waits.
        WaitForSingleObject(Etat.receveur, 2000);
        CloseHandle(Etat.receveur);
        Etat.receveur = nullptr;
    }
    FermerTousEmplacements();
    AjouterMenuGestion(Etat.fenetre);
    KillTimer(Etat.fenetre, 1);
    KillTimer(Etat.fenetre, 2);
    LaLiaison.relie.store(0);
    // The receiver, if it outlived the wait, still holds the buffers and frees them as it leaves.
    OublierLiaison();
    SetWindowTextW(Etat.fenetre, Titre);
    MontrerFormulaire(1);
    static WCHAR texte[1200];
    static char16_t avecMicro[TailleTexteLiaison];
    const char16_t* raisonMicro = RaisonAvecNoteMicro(reinterpret_cast<const char16_t*>(raison), avecMicro);
    ComposerRaisonFin(raisonMicro, nullptr, nonEnvoyes, reinterpret_cast<char16_t*>(texte), 1200);
    MettreEtat(texte);
    // relie is 0 by now, so the background is really erased and the last remote picture disappears
    // behind the form.
    InvalidateRect(Etat.fenetre, nullptr, TRUE);
}

LRESULT CALLBACK ProcOrvalde(HWND fenetre, UINT message, WPARAM wParam, LPARAM lParam)
{
    // Read once, so that the cases below judge one message by the same state.
    const int relie = LaLiaison.relie.load();
    // Keys (Alt+F4 too) and the pointer go to the remote computer during a link.
    if (SurEntreeFenetre(fenetre, message, wParam, lParam)) return 0;
    switch (message) {
    case WM_CREATE:
        SurCreation(fenetre);
        return 0;
    case WM_COMMAND:
        SurCommande(wParam);
        return 0;
    case WM_SYSCOMMAND:
        if ((wParam & 0xFFF0) == SysGestion) {
            OuvrirGestion();
            return 0;
        }
        break;
    case WM_TIMER:
        if (wParam == 1 && relie) {
            SurMinuteriePressePapiers(fenetre);
            return 0;
        }
        if (wParam == 2) {
            // Windows timers repeat, so this one is stopped at its first tick; the plain link
            // title then returns.
            KillTimer(fenetre, 2);
            if (relie) SetWindowTextW(fenetre, Etat.titreLiaison);
            return 0;
        }
        break;
    case WM_PAINT:
        SurPeinture(fenetre);
        return 0;
    case WM_ERASEBKGND:
        // Claims the background as erased: SurPeinture covers the whole area, and erasing first
        // would flicker.
        if (relie) return 1;
        break;
    case WM_SIZE:
        // A new size changes the scale and the borders, so the whole picture is redrawn.
        if (relie) InvalidateRect(fenetre, nullptr, FALSE);
        break;
    case WM_CLOSE:
        // The first close only ends the link. Without one, default handling destroys the window.
        if (relie) {
            FermerLiaison(L"Liaison fermée.");
            return 0;
        }
        break;
    case WM_DESTROY:
        if (FenetreGestion()) DestroyWindow(FenetreGestion());
        FermerPriseLiaison();
        PostQuitMessage(0);
        return 0;
    case WM_APP + AppEcranChange:
        SurEcranChange();
        return 0;
    case WM_APP + AppFinLiaison:
        // An end that arrives after the user has closed the link finds relie at 0 and is dropped.
        if (relie) FermerLiaison(reinterpret_cast<const WCHAR*>(TexteFinLiaison(wParam)));
        return 0;
    case WM_APP + AppPressePapiers:
        AppliquerPressePapiers(fenetre);
        return 0;
    case WM_APP + AppMicro:
        if (relie) SurMicro(wParam, lParam);
        return 0;
    case WM_APP + AppFichierOffert:
        return 0;
    case WM_APP + AppEtat:
        SurEtat(lParam);
        return 0;
    }
    return DefWindowProcW(fenetre, message, wParam, lParam);
}

// Prepares everything SurCreation relies on before creating the window, since WM_CREATE runs
// inside CreateWindowExW and already reads the settings and takes VerrouAppareils.
HWND DemarrerOrvalde(HINSTANCE instance)
{
    ReseauDemarrer();
    char profil[260], programme[260];
    DWORD n = GetEnvironmentVariableA("USERPROFILE", profil, sizeof profil);
    DWORD m = GetModuleFileNameA(nullptr, programme, sizeof programme);
    // For a buffer that is too small GetEnvironmentVariableA returns the size needed, so 260 or
    // more means that no path was stored; 0 means missing or failed. Either way null is passed.
    CheminReglagesDepuis(n >= 1 && n <= 259 ? profil : nullptr, m >= 1 && m < 260 ? programme : nullptr, CheminReglages);
    static bool verrous = false;
    // The window can be started several times in one process, as the tests do, but the locks must
    // be initialised once.
    if (!verrous) {
        InitialiserVerrousLiaison();
        InitialiserVerrousTunnel();
        InstallerSonWindows();
        // The cards' enumeration lock too: no lock is ever made on first use.
        DemarrerCartesSon(&VerrouAppareils);
        verrous = true;
    }
    Appels.QuestionEmpreinte = QuestionEmpreinte;
    Appels.ManettesPresentes = ManettesPresentes;
    Appels.SortiesSon = SortiesSon;
    Appels.EntreesSon = EntreesSon;
    Appels.Poster = Poster;
    BrancherPortsSysteme();
    PosterGestion = PosterFenetreGestion;
    WNDCLASSW classe;
    memset(&classe, 0, sizeof classe);
    classe.lpfnWndProc = ProcOrvalde;
    classe.hInstance = instance;
    classe.hIcon = LoadIconW(instance, MAKEINTRESOURCEW(1));
    classe.hCursor = LoadCursorW(nullptr, (LPCWSTR)IDC_ARROW);
    classe.hbrBackground = (HBRUSH)(COLOR_BTNFACE + 1);
    classe.lpszClassName = Classe;
    // At a later start the class already exists and registering it again fails; the window is then
    // created from the existing one.
    RegisterClassW(&classe);
    return CreateWindowExW(0, Classe, Titre, WS_OVERLAPPEDWINDOW, 200, 80, 800, 348, nullptr, nullptr, instance, nullptr);
}

// Takes the words by position: address, account, then the microphone word, which counts only in
// third place. Fields without a word keep their remembered text.
void AppliquerLigneCommande(HWND fenetre, const char* ligne)
{
    char mots[MotsLigne][TailleMot];
    int compte = DecouperLigne(ligne, mots);
    for (int i = 0; i < compte && i < 2; i++) {
        WCHAR texte[201];
        int n = MultiByteToWideChar(CP_ACP, 0, mots[i], -1, texte, 200);
        texte[n > 0 ? n - 1 : 0] = 0;
        SetWindowTextW(GetDlgItem(fenetre, i == 0 ? IdAdresse : IdCompte), texte);
    }
    if (compte >= 1) SetFocus(GetDlgItem(fenetre, IdMotDePasse));
    if (compte >= 3 && EstMotMicro(mots[2])) {
        SendMessageW(GetDlgItem(fenetre, IdMicro), BM_SETCHECK, BST_CHECKED, 0);
        Etat.microParLigne = 1;
    }
}

int BoucleMessages(HWND fenetre)
{
    MSG m;
    // Stops at WM_QUIT, which gives 0, and also at an error, which gives -1.
    while (GetMessageW(&m, nullptr, 0, 0) > 0) {
        // Tab and Enter move through the form only without a link. During one, IsDialogMessageW
        // would swallow these keys before they could be sent to the remote computer.
        if (!LaLiaison.relie.load() && IsDialogMessageW(fenetre, &m)) continue;
        TranslateMessage(&m);
        DispatchMessageW(&m);
    }
    ReseauArreter();
    return 0;
}
