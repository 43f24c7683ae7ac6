/*
 * Shows one station in the remote management window and acts on it, painting from the global G,
 * the link's state and the station's stored settings. Opening copies the address into G and
 * advances the probe generation; creation then builds the fonts and the field and starts a probe
 * thread carrying that generation. Posted WM_APP messages bring probe states and texts back and
 * ask for a repaint. Clicks lead to waking, the desktop, restart or shutdown, and status texts go
 * to this window, or to the main one when it is closed.
 */
#include "gestion_fenetre.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "fenetre.h"
#include "gestion.h"
#include "gestion_distante.h"
#include "liaison.h"
#include "random.h"
#include "reveil.h"
#include "sonde.h"
#include "stations.h"

namespace {

const WCHAR ClasseGestion[] = L"GestionDistante";
const WCHAR TitreGestion[] = L"Gestion à distance";
const int IdMac = 42;

// The last name is the number of fonts and sizes the array in G; new fonts go before it.
enum { PoliceTitre, PoliceBandeau, PoliceForte, PoliceNormale, PolicePetite, Polices };

// fenetre is atomic because other threads post through it, and it is null while the window is
// closed. survol and presse hold a button number from 1 to 4, or 0 for none. sonde is the last
// accepted probe state. adresse outlives the window.
struct EtatGestion {
    std::atomic<HWND> fenetre{nullptr};
    HWND mac;
    char adresse[200];
    int sonde;
    WCHAR statut[300];
    int survol, presse;
    HFONT polices[Polices];
} G;

// Client-area pixels. The order is shared with Legendes and with the switch in Agir, where the
// number is the index plus 1.
const RECT Boutons[4] = {{48, 404, 158, 442}, {170, 404, 342, 442}, {354, 404, 488, 442}, {500, 404, 608, 442}};
const WCHAR* const Legendes[4] = {L"Réveiller", L"Vevuze r ivivuraz", L"Redémarrer", L"Éteindre"};

// Colours here are written 0xRRGGBB, while a COLORREF keeps red in its low byte: 0x2563EB becomes
// 0xEB6325.
COLORREF Rvb(uint32_t c) { return RGB((c >> 16) & 0xFF, (c >> 8) & 0xFF, c & 0xFF); }

void VersUtf16(const char* utf8, WCHAR* sortie, int taille)
{
    int n = MultiByteToWideChar(CP_UTF8, 0, utf8, -1, sortie, taille);
    // A text too long for the buffer makes the conversion fail, so the output ends up empty, not
    // cut short.
    if (n <= 0) sortie[0] = 0;
    sortie[taille - 1] = 0;
}

// The station's value of a key as UTF-16; empty when absent or not UTF-8.
void Cle(const char* cle, WCHAR* sortie, size_t taille)
{
    LireCleStation(G.adresse, cle, reinterpret_cast<char16_t*>(sortie), taille);
}

void Statut(const WCHAR* texte)
{
    HWND f = G.fenetre.load();
    if (f) {
        lstrcpynW(G.statut, texte, 300);
        InvalidateRect(f, nullptr, FALSE);
        // Painted at once, not at the next WM_PAINT: during a restart over its own connection this
        // thread is busy and handles no messages, yet each step should show.
        UpdateWindow(f);
    } else {
        MontrerEtatPrincipal(texte);
    }
}

void MontrerStatut(const char16_t* texte) { Statut(reinterpret_cast<const WCHAR*>(texte)); }

int BoutonSous(int x, int y)
{
    for (int i = 0; i < 4; i++) {
        POINT p = {x, y};
        // PtInRect leaves out the right and bottom edges: x = 157 is in the first button, x = 158
        // is not.
        if (PtInRect(&Boutons[i], p)) return i + 1;
    }
    return 0;
}

HFONT Police(int taille, int graisse)
{
    // A negative height asks for the size of the characters themselves, without the font's
    // internal leading.
    return CreateFontW(-taille, 0, 0, 0, graisse, FALSE, FALSE, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS,
                       CLEARTYPE_QUALITY, DEFAULT_PITCH, L"Segoe UI");
}

void Carte(HDC dc, int g, int h, int d, int b, int coin, uint32_t fond, uint32_t bord)
{
    HBRUSH pinceau = CreateSolidBrush(Rvb(fond));
    HPEN plume = CreatePen(PS_SOLID, 1, Rvb(bord));
    HGDIOBJ p0 = SelectObject(dc, pinceau), p1 = SelectObject(dc, plume);
    // coin is the full width and height of the corner ellipse, so 10 on a 10-pixel square gives a
    // round dot and 32 on a 32-pixel strip gives a pill.
    RoundRect(dc, g, h, d, b, coin, coin);
    // A pen or brush must not be deleted while selected, so the old ones go back first.
    SelectObject(dc, p0);
    SelectObject(dc, p1);
    DeleteObject(pinceau);
    DeleteObject(plume);
}

void Ecrire(HDC dc, int x, int y, int police, uint32_t couleur, const WCHAR* texte)
{
    // The font stays selected afterwards; code that then draws by other means must choose its own,
    // and PeindreGestion puts the first one back at the end.
    SelectObject(dc, G.polices[police]);
    SetTextColor(dc, Rvb(couleur));
    TextOutW(dc, x, y, texte, lstrlenW(texte));
}

int Largeur(HDC dc, int police, const WCHAR* texte)
{
    // Measures with the font the text will be drawn in; another one would misplace the badge and
    // the right-aligned text.
    SelectObject(dc, G.polices[police]);
    SIZE s = {0, 0};
    GetTextExtentPoint32W(dc, texte, lstrlenW(texte), &s);
    return s.cx;
}

// Card C: the station's journal, newest first.
void PeindreJournal(HDC dc)
{
    Carte(dc, 644, 88, 956, 660, 22, 0xFFFFFF, 0xDEE2E9);
    Ecrire(dc, 668, 106, PoliceBandeau, 0x111827, L"Journal");
    char lignes[LignesJournalMax][TailleLigneJournal];
    int n = LireJournalStation(G.adresse, lignes);
    if (!n) {
        Ecrire(dc, 668, 150, PolicePetite, 0x6B7280, L"(rien encore : il se remplit à chaque liaison)");
        return;
    }
    SYSTEMTIME t;
    GetLocalTime(&t);
    const DateLocale aujourdhui = {t.wYear, t.wMonth, t.wDay, t.wHour, t.wMinute};
    int y = 150;
    // An entry that would start below 619 ends the list, so on a full card the oldest lines are
    // the ones left out.
    for (int k = 0; k < n && y <= 619; k++) {
        char etiquette[16];
        const char* corps;
        if (EtiquetteJournal(lignes[k], aujourdhui, etiquette, &corps)) {
            WCHAR e[16];
            VersUtf16(etiquette, e, 16);
            Ecrire(dc, 668, y, PoliceForte, 0x2563EB, e);
        }
        WCHAR texte[TailleLigneJournal];
        // The body is drawn with or without a label; an undated line simply leaves the left column
        // empty.
        VersUtf16(corps, texte, TailleLigneJournal);
        SelectObject(dc, G.polices[PolicePetite]);
        SetTextColor(dc, Rvb(0x374151));
        RECT r = {772, y, 940, y + 46};
        int hauteur = DrawTextW(dc, texte, -1, &r, DT_WORDBREAK | DT_NOPREFIX | DT_EDITCONTROL);
        // DrawTextW reports the height of the whole text even when the rectangle cuts it, so the
        // advance is capped at the 46 pixels visible.
        if (hauteur > 46) hauteur = 46;
        // The floor keeps short entries evenly spaced. For the first, a height of 14 gives 150 +
        // 14 + 14 = 178, raised to 180; a full 46 gives 210 and stands.
        int suivant = y + hauteur + 14, plancher = 180 + 30 * k;
        y = suivant > plancher ? suivant : plancher;
    }
}

// The page and its dark band: the title and who the link is with.
void PeindreBandeau(HDC dc, const RECT& client, int relie)
{
    HBRUSH fond = CreateSolidBrush(Rvb(0xF2F4F7)), bande = CreateSolidBrush(Rvb(0x0B1A33));
    FillRect(dc, &client, fond);
    RECT r = {0, 0, client.right, 64};
    FillRect(dc, &r, bande);
    DeleteObject(fond);
    DeleteObject(bande);
    // Set once for the whole picture, so text does not paint a box behind itself; this is why the
    // band must be painted before the cards.
    SetBkMode(dc, TRANSPARENT);
    Ecrire(dc, 28, 14, PoliceTitre, 0xFFFFFF, L"QUILOR");
    Ecrire(dc, 160, 20, PoliceBandeau, 0xFFFFFF, L"Gestion à distance");
    WCHAR relieA[120] = L"pas relié";
    if (relie) {
        char compte[80];
        TexteFenetreUtf8(GetDlgItem(FenetreOrvalde(), IdCompte), compte, sizeof compte);
        WCHAR c[80];
        VersUtf16(compte, c, 80);
        _snwprintf(relieA, 120, L"relié : %ls", c);
        // _snwprintf writes no terminator when the text is cut, so the last slot is always set by
        // hand. The same holds for the other buffers below.
        relieA[119] = 0;
    }
    // Right-aligned by measuring first: the text ends 28 pixels from the edge, at 952 in a
    // 980-pixel client area.
    Ecrire(dc, client.right - 28 - Largeur(dc, PoliceNormale, relieA), 23, PoliceNormale, 0xB0BACC, relieA);
}

// Card A: the station, what the probe saw, what is known of it, the four buttons and the status.
void PeindreStation(HDC dc, int relie)
{
    Carte(dc, 24, 88, 624, 478, 22, 0xFFFFFF, 0xDEE2E9);
    WCHAR valeur[400], texte[500];
    Cle("station", valeur, 400);
    // A station that has not reported a name is shown by the address typed for it.
    if (!valeur[0]) VersUtf16(G.adresse, valeur, 400);
    _snwprintf(texte, 500, L"Station %ls", valeur);
    texte[499] = 0;
    Ecrire(dc, 48, 106, PoliceBandeau, 0x111827, texte);

    struct Pastille {
        const WCHAR* texte;
        uint32_t point, fond, encre;
    } pastilles[4] = {
        {L"Regarde...", 0x9CA3AF, 0xEBEDF1, 0x4B5563},
        {relie ? L"Allumé, relié" : L"Allumé", 0x16A34A, 0xDCFCE7, 0x15803D},
        {L"Éteint ou en veille", 0xD97706, 0xFFEDCC, 0xA16207},
        {L"Allumé, accès fermé", 0x2563EB, 0xDBEAFE, 0x1D4ED8},
    };
    // The table follows the probe's state numbers; a value outside 0 to 3 shows as still looking
    // instead of reading past the table.
    const Pastille& p = pastilles[G.sonde >= 0 && G.sonde <= 3 ? G.sonde : 0];
    int w = Largeur(dc, PoliceForte, p.texte);
    // The text starts at 80 and the badge ends at 96 + w, a 16-pixel margin. With w = 100 the
    // badge runs from 48 to 196, and the last-seen text starts at 216.
    Carte(dc, 48, 148, 96 + w, 180, 32, p.fond, p.fond);
    Carte(dc, 62, 159, 72, 169, 10, p.point, p.point);
    Ecrire(dc, 80, 154, PoliceForte, p.encre, p.texte);

    char section[220], vu[32];
    SectionStation(G.adresse, section, sizeof section);
    LireReglage(section, "vu", "", vu, sizeof vu);
    // When the station was last seen is of interest only while it is not known to be on.
    if (vu[0] && G.sonde != SondeAllumee) {
        char16_t t[80];
        TexteVu(MinutesDepuis1601(), strtoull(vu, nullptr, 10), t, 80);
        Ecrire(dc, w + 116, 156, PoliceNormale, 0x6B7280, reinterpret_cast<const WCHAR*>(t));
    }

    const WCHAR* etiquettes[5] = {L"Adresse sur le réseau", L"Carte réseau", L"Adresse matérielle", L"Système", L"Sécurité"};
    for (int i = 0; i < 5; i++) {
        // Rows are 38 pixels apart. Row 2 falls at 202 + 76 = 278, beside the edit field created
        // at y = 274; moving one means moving the other.
        int y = 202 + 38 * i;
        Ecrire(dc, 48, y, PoliceNormale, 0x6B7280, etiquettes[i]);
        // Emptied for each row, so row 2 draws only its label and leaves the value to the edit
        // field.
        texte[0] = 0;
        if (i == 0) {
            Cle("ip", texte, 500);
            if (!texte[0]) VersUtf16(G.adresse, texte, 500);
        } else if (i == 1) {
            Cle("carte", valeur, 400);
            if (!valeur[0]) {
                lstrcpyW(texte, L"pas encore connue (reliez-vous une fois)");
            } else {
                WCHAR reveil[16];
                Cle("reveil", reveil, 16);
                // An unknown or absent value adds nothing, so the card name stands alone.
                const WCHAR* suite = !lstrcmpW(reveil, L"oui")   ? L", réveil par le réseau permis"
                                     : !lstrcmpW(reveil, L"non") ? L", réveil coupé (réglage)"
                                     : !lstrcmpW(reveil, L"sans") ? L", sans réveil par le réseau"
                                                                  : L"";
                _snwprintf(texte, 500, L"%ls%ls", valeur, suite);
            }
        } else if (i == 3) {
            Cle("systeme", valeur, 400);
            if (!valeur[0]) {
                lstrcpyW(texte, L"pas encore connu");
            } else {
                WCHAR revision[64];
                Cle("revision", revision, 64);
                // A revision of 0 is treated like an absent one and not shown.
                if (revision[0] && lstrcmpW(revision, L"0"))
                    _snwprintf(texte, 500, L"%ls, révision %ls", valeur, revision);
                else
                    lstrcpynW(texte, valeur, 500);
            }
        } else if (i == 4) {
            lstrcpyW(texte, L"double verrou : X25519 + ML-KEM-1024");
        }
        texte[499] = 0;
        if (texte[0]) Ecrire(dc, 250, y, PoliceForte, 0x111827, texte);
    }

    SelectObject(dc, G.polices[PoliceForte]);
    for (int i = 0; i < 4; i++) {
        const RECT& b = Boutons[i];
        int n = i + 1;
        uint32_t remplissage, bord, encre;
        if (i == 0) {
            // Pressed is tested before hovered because the pointer is normally over the button
            // while it is held down.
            remplissage = G.presse == n ? 0x1D4ED8 : G.survol == n ? 0x3B82F6 : 0x2563EB;
            bord = remplissage;
            encre = 0xFFFFFF;
        } else {
            remplissage = G.presse == n ? 0xE5E7EB : G.survol == n ? 0xF3F4F6 : 0xFFFFFF;
            bord = 0xD1D5DB;
            encre = 0x111827;
        }
        Carte(dc, b.left, b.top, b.right, b.bottom, 14, remplissage, bord);
        SelectObject(dc, G.polices[PoliceForte]);
        SetTextColor(dc, Rvb(encre));
        RECT l = b;
        DrawTextW(dc, Legendes[i], -1, &l, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    }
    SelectObject(dc, G.polices[PolicePetite]);
    SetTextColor(dc, Rvb(0x4B5563));
    RECT s = {48, 452, 608, 474};
    DrawTextW(dc, G.statut, -1, &s, DT_SINGLELINE | DT_END_ELLIPSIS | DT_NOPREFIX);
}

// Card B: how it works.
void PeindreAide(HDC dc)
{
    Carte(dc, 24, 498, 624, 660, 22, 0xFFFFFF, 0xDEE2E9);
    Ecrire(dc, 48, 514, PoliceForte, 0x111827, L"Comment ça marche");
    SelectObject(dc, G.polices[PolicePetite]);
    SetTextColor(dc, Rvb(0x4B5563));
    RECT c = {48, 542, 604, 654};
    DrawTextW(dc,
              L"« Réveiller » envoie le signal de réveil (Wake-on-LAN) à la carte réseau du PC : il démarre, même éteint, "
              L"si sa carte réseau et son BIOS le permettent.\nRedémarrer, Éteindre : compte et mot de passe, empreinte "
              L"vérifiée, puis confirmation.\nHors de la maison : plus tard, par le tunnel chiffré ; jamais de porte ouverte "
              L"sur Internet.",
              -1, &c, DT_WORDBREAK | DT_NOPREFIX);
}

void Peindre(HDC dc, const RECT& client)
{
    // Read once per painting, so the band and the badge cannot disagree if the link changes in
    // between.
    const int relie = LaLiaison.relie.load();
    PeindreBandeau(dc, client, relie);
    PeindreStation(dc, relie);
    PeindreAide(dc);
    PeindreJournal(dc);
}

void RechargerMac(void)
{
    WCHAR mac[64];
    Cle("mac", mac, 64);
    // Without a stored address the field is left alone, so what the user is typing is not blanked.
    if (mac[0] && G.mac) SetWindowTextW(G.mac, mac);
}

DWORD WINAPI ThreadSondeStation(LPVOID parametre)
{
    char adresse[200];
    // The thread works on its own copy, since the window's thread may change G.adresse while the
    // probe runs.
    CopierAdresseGestion(adresse);
    BoucleSonde((uint32_t)(uintptr_t)parametre, adresse);
    return 0;
}

void PremierPlan(HWND f)
{
    // Bringing a minimized window to the foreground does not restore it, so that is done first.
    if (IsIconic(f)) ShowWindow(f, SW_RESTORE);
    SetForegroundWindow(f);
}

void VersBureau(void)
{
    HWND principale = FenetreOrvalde();
    if (LaLiaison.relie.load()) {
        PremierPlan(principale);
        return;
    }
    char motDePasse[600];
    TexteFenetreUtf8(GetDlgItem(principale, IdMotDePasse), motDePasse, sizeof motDePasse);
    int vide = !motDePasse[0];
    // The password was read only to learn whether one is typed, so the copy is wiped before either
    // path goes on.
    WipeBytes(motDePasse, sizeof motDePasse);
    if (!vide) {
        PremierPlan(principale);
        // Posted, not sent: connecting starts after this click's handler has returned.
        PostMessageW(principale, WM_COMMAND, IdSeRelier, 0);
        return;
    }
    MessageBoxW(G.fenetre.load(), L"Tapez le mot de passe du compte dans la fenêtre « Vevuze r ivivuraz », puis « Se relier ».",
                TitreGestion, MB_OK | MB_ICONINFORMATION);
    PremierPlan(principale);
    SetFocus(GetDlgItem(principale, IdMotDePasse));
}

void Agir(HWND f, int bouton)
{
    switch (bouton) {
    case 1: Reveiller(f, G.adresse); break;
    case 2: VersBureau(); break;
    case 3: RedemarrerOuEteindre(GenreRedemarrer); break;
    case 4: RedemarrerOuEteindre(GenreEteindre); break;
    }
}

LRESULT CALLBACK ProcGestionDistante(HWND f, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_CREATE: {
        // Stored before CreateWindowExW returns to OuvrirGestion, so posts and status texts
        // already find the window during creation.
        G.fenetre.store(f);
        // The fonts come before the child controls, which are given two of them just below.
        G.polices[PoliceTitre] = Police(28, FW_BOLD);
        G.polices[PoliceBandeau] = Police(21, FW_SEMIBOLD);
        G.polices[PoliceForte] = Police(16, FW_SEMIBOLD);
        G.polices[PoliceNormale] = Police(16, FW_NORMAL);
        G.polices[PolicePetite] = Police(14, FW_NORMAL);
        WCHAR mac[64];
        Cle("mac", mac, 64);
        G.mac = CreateWindowExW(WS_EX_CLIENTEDGE, L"EDIT", mac, WS_CHILD | WS_VISIBLE | WS_TABSTOP | ES_AUTOHSCROLL, 250, 274,
                                200, 26, f, (HMENU)(INT_PTR)IdMac, GetModuleHandleW(nullptr), nullptr);
        SendMessageW(G.mac, WM_SETFONT, (WPARAM)G.polices[PoliceForte], FALSE);
        HWND note = CreateWindowExW(0, L"STATIC", L"(retenue seule)", WS_CHILD | WS_VISIBLE, 462, 278, 150, 20, f, nullptr,
                                    GetModuleHandleW(nullptr), nullptr);
        SendMessageW(note, WM_SETFONT, (WPARAM)G.polices[PolicePetite], FALSE);
        G.statut[0] = 0;
        // The request goes out only over a live link whose other end knows the management
        // messages.
        if (LaLiaison.relie.load() && LaLiaison.gestion) {
            const uint8_t demande[2] = {14, 1};
            EnvoyerMessage(demande, 2);
        }
        // The thread carries the generation it was born with, which marks its answers. Closing the
        // handle does not stop it; it only means nobody waits for it.
        HANDLE t = CreateThread(nullptr, 0, ThreadSondeStation, (LPVOID)(uintptr_t)GenerationSonde.load(), 0, nullptr);
        if (t) CloseHandle(t);
        return 0;
    }
    case WM_DESTROY:
        // Advancing the generation makes the old probe's messages stale, even for a window opened
        // right afterwards.
        GenerationSonde.fetch_add(1);
        G.fenetre.store(nullptr);
        for (HFONT& p : G.polices) {
            DeleteObject(p);
            p = nullptr;
        }
        // Reveiller reads the field only when this is set, so it must not outlive the window.
        G.mac = nullptr;
        return 0;
    case WM_CLOSE:
        DestroyWindow(f);
        return 0;
    case WM_ERASEBKGND:
        // Claims the background is already erased: the painting covers the whole client area, and
        // an erase before it would flicker.
        return 1;
    case WM_CTLCOLORSTATIC:
        SetBkColor((HDC)wParam, RGB(255, 255, 255));
        SetTextColor((HDC)wParam, Rvb(0x6B7280));
        SelectObject((HDC)wParam, G.polices[PolicePetite]);
        // A stock brush belongs to the system, so returning one for each message leaves nothing to
        // free.
        return (LRESULT)GetStockObject(WHITE_BRUSH);
    case WM_MOUSEMOVE: {
        // The casts keep the sign: during a capture the pointer can be left of the window, and -5
        // would otherwise read as 65531.
        int b = BoutonSous((short)LOWORD(lParam), (short)HIWORD(lParam));
        if (b != G.survol) {
            G.survol = b;
            InvalidateRect(f, nullptr, FALSE);
        }
        return 0;
    }
    case WM_LBUTTONDOWN:
        G.presse = BoutonSous((short)LOWORD(lParam), (short)HIWORD(lParam));
        if (G.presse) {
            // The capture brings the release here even when it happens outside the window; without
            // it the button could stay pressed.
            SetCapture(f);
            InvalidateRect(f, nullptr, FALSE);
        }
        return 0;
    case WM_LBUTTONUP:
        if (G.presse) {
            int b = G.presse;
            ReleaseCapture();
            // Cleared before the action runs, because the action may open a box that keeps
            // handling messages, and the button would be painted as pressed behind it.
            G.presse = 0;
            InvalidateRect(f, nullptr, FALSE);
            // The release must fall on the button that was pressed, so sliding off it cancels the
            // click.
            if (BoutonSous((short)LOWORD(lParam), (short)HIWORD(lParam)) == b) Agir(f, b);
        }
        return 0;
    case WM_APP + AppSonde:
        // lParam carries the sender's generation. An unchanged state is skipped too, which spares
        // a repaint at each probe.
        if ((uint32_t)lParam == GenerationSonde.load() && (int)wParam != G.sonde) {
            G.sonde = (int)wParam;
            InvalidateRect(f, nullptr, FALSE);
        }
        return 0;
    case WM_APP + AppTexteGestion:
        if (lParam) {
            lstrcpynW(G.statut, (const WCHAR*)lParam, 300);
            // The posted text is a heap block that this handler owns on arrival; it is copied,
            // then freed.
            free((void*)lParam);
            InvalidateRect(f, nullptr, FALSE);
        }
        return 0;
    case WM_APP + AppInfosRangees:
        RechargerMac();
        InvalidateRect(f, nullptr, FALSE);
        return 0;
    case WM_PAINT: {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(f, &ps);
        PeindreGestion(f, dc);
        EndPaint(f, &ps);
        return 0;
    }
    }
    return DefWindowProcW(f, message, wParam, lParam);
}

}  // namespace

void PeindreGestion(HWND f, HDC dc)
{
    RECT client;
    GetClientRect(f, &client);
    // Drawn off screen, then copied: the window paints everything itself.
    HDC memoire = CreateCompatibleDC(dc);
    // Made from the target DC: a new memory DC holds a monochrome bitmap, and one made from it
    // would have no colours.
    HBITMAP image = CreateCompatibleBitmap(dc, client.right, client.bottom);
    HGDIOBJ avant = SelectObject(memoire, image);
    HGDIOBJ police = GetCurrentObject(memoire, OBJ_FONT);
    Peindre(memoire, client);
    // Painting leaves one of G's fonts selected, so the original goes back before the DC is
    // deleted.
    SelectObject(memoire, police);
    BitBlt(dc, 0, 0, client.right, client.bottom, memoire, 0, 0, SRCCOPY);
    SelectObject(memoire, avant);
    DeleteObject(image);
    DeleteDC(memoire);
}

HWND FenetreGestion(void) { return G.fenetre.load(); }

int PosterFenetreGestion(uint32_t n, uintptr_t wParam, intptr_t lParam)
{
    HWND f = G.fenetre.load();
    // Zero means nothing was queued, so the handler that frees a posted text will not run for it.
    return f && PostMessageW(f, WM_APP + n, (WPARAM)wParam, (LPARAM)lParam);
}

void OuvrirGestion(void)
{
    HWND principale = FenetreOrvalde();
    char adresse[200];
    TexteFenetreUtf8(GetDlgItem(principale, IdAdresse), adresse, sizeof adresse);
    if (!adresse[0]) {
        MessageBoxW(principale, L"Tapez d'abord l'adresse de l'ordinateur.", TitreGestion, MB_OK | MB_ICONINFORMATION);
        SetFocus(GetDlgItem(principale, IdAdresse));
        return;
    }
    HWND f = G.fenetre.load();
    // The texts are compared as typed: the same machine by name and by number counts as two
    // stations.
    if (f && !strcmp(adresse, G.adresse)) {
        PremierPlan(f);
        return;
    }
    // DestroyWindow runs WM_DESTROY before returning, so the old window has cleared its part of G
    // before the new values go in.
    if (f) DestroyWindow(f);
    static bool inscrite = false;
    if (!inscrite) {
        WNDCLASSW classe;
        memset(&classe, 0, sizeof classe);
        classe.lpfnWndProc = ProcGestionDistante;
        classe.hInstance = GetModuleHandleW(nullptr);
        classe.hIcon = LoadIconW(classe.hInstance, MAKEINTRESOURCEW(1));
        classe.hCursor = LoadCursorW(nullptr, (LPCWSTR)IDC_ARROW);
        classe.lpszClassName = ClasseGestion;
        // A failed registration leaves the flag false, so the next opening tries again.
        inscrite = RegisterClassW(&classe) != 0;
    }
    memcpy(G.adresse, adresse, sizeof G.adresse);
    // Must come before the window is created, since the probe thread started in WM_CREATE copies
    // this address.
    DefinirAdresseGestion(adresse);
    G.sonde = SondeRegarde;
    G.survol = G.presse = 0;
    GenerationSonde.fetch_add(1);
    // Skips 0 when the counter wraps: 0xFFFFFFFF plus 1 gives 0, which becomes 1.
    if (GenerationSonde.load() == 0) GenerationSonde.store(1);
    WCHAR a[200], titre[260];
    VersUtf16(adresse, a, 200);
    _snwprintf(titre, 260, L"Gestion à distance - %ls", a);
    titre[259] = 0;
    const DWORD style = WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;
    // The layout is in 96-dpi pixels: the program does not declare itself DPI-aware, so on a
    // denser screen the system scales the whole window, text and pictures alike.
    RECT r = {0, 0, 980, 680};
    // Grows the rectangle by the caption and borders, so the client area itself is the 980 by 680
    // the layout counts on.
    AdjustWindowRect(&r, style, FALSE);
    f = CreateWindowExW(0, ClasseGestion, titre, style, 160, 60, r.right - r.left, r.bottom - r.top, nullptr, nullptr,
                        GetModuleHandleW(nullptr), nullptr);
    if (!f) return;
    ShowWindow(f, SW_SHOW);
    UpdateWindow(f);
}

void GestionApresLiaison(const char* adresse)
{
    HWND f = G.fenetre.load();
    // The window is compared and destroyed before G.adresse changes, as the address it shows is
    // held there.
    if (f && strcmp(adresse, G.adresse)) DestroyWindow(f);
    size_t n = strlen(adresse);
    // At most 199 bytes are kept, leaving room for the terminator in the 200-byte field.
    if (n > 199) n = 199;
    memcpy(G.adresse, adresse, n);
    G.adresse[n] = 0;
    DefinirAdresseGestion(G.adresse);
}

void Reveiller(HWND proprietaire, const char* adresse)
{
    char section[220];
    SectionStation(adresse, section, sizeof section);
    uint8_t mac[6];
    HWND f = G.fenetre.load();
    char tape[64] = "";
    // The field counts only when the window shows the very station being woken; otherwise the
    // stored address is used.
    if (f && !strcmp(adresse, G.adresse) && G.mac) {
        WCHAR t[64];
        GetWindowTextW(G.mac, t, 64);
        // A failed conversion counts as nothing typed and falls back on the stored address.
        if (WideCharToMultiByte(CP_UTF8, 0, t, -1, tape, sizeof tape, nullptr, nullptr) <= 0) tape[0] = 0;
    }
    if (tape[0]) {
        if (!LireAdresseMac(tape, mac)) {
            MessageBoxW(proprietaire,
                        L"L'adresse matérielle tapée n'est pas juste.\nElle s'écrit en six paires de chiffres et de lettres A "
                        L"à F,\npar exemple A8:A1:59:0F:3E:7D.",
                        L"Réveiller", MB_OK | MB_ICONWARNING);
            return;
        }
        // Stored as typed once it has been read correctly, and before sending, so it is remembered
        // even if the signal cannot leave.
        EcrireReglage(section, "mac", tape);
    } else {
        char retenue[64];
        LireReglage(section, "mac", "", retenue, sizeof retenue);
        // A stored value that cannot be read as an address gets the same answer as none at all.
        if (!retenue[0] || !LireAdresseMac(retenue, mac)) {
            MessageBoxW(proprietaire,
                        L"L'adresse matérielle (MAC) de la carte réseau de cet ordinateur n'est pas encore connue.\n\nReliez-"
                        L"vous une fois pendant qu'il est allumé : elle est alors retenue.\nOu tapez-la dans la page « Gestion "
                        L"à distance » (commande « reveil » sur lui :\nelle l'affiche).",
                        L"Réveiller", MB_OK | MB_ICONINFORMATION);
            return;
        }
    }
    // On failure the function stops here, so the journal records only signals that were sent.
    if (!EnvoyerReveil(adresse, mac)) {
        MessageBoxW(proprietaire, L"Le signal de réveil n'a pas pu partir (pas de réseau ?).", L"Réveiller",
                    MB_OK | MB_ICONWARNING);
        return;
    }
    SYSTEMTIME t;
    GetLocalTime(&t);
    char evenement[200];
    TexteReveilEnvoye(mac, evenement, sizeof evenement);
    DecalerJournalLocal(section, DateLocale{t.wYear, t.wMonth, t.wDay, t.wHour, t.wMinute}, evenement);
    WCHAR texte[200];
    _snwprintf(texte, 200, L"Signal de réveil envoyé à %02X:%02X:%02X:%02X:%02X:%02X. Un PC met souvent 20 à 60 secondes à démarrer.",
               mac[0], mac[1], mac[2], mac[3], mac[4], mac[5]);
    texte[199] = 0;
    Statut(texte);
}

void RedemarrerOuEteindre(int genre)
{
    HWND f = G.fenetre.load();
    // Only the off state stops here; a station still being looked for or with its access closed
    // goes on to the question.
    if (G.sonde == SondeEteinte) {
        MessageBoxW(f, L"Cet ordinateur ne répond pas : il est déjà éteint, ou hors du réseau.", TitreGestion,
                    MB_OK | MB_ICONINFORMATION);
        return;
    }
    WCHAR a[200], question[1200];
    VersUtf16(G.adresse, a, 200);
    _snwprintf(question, 1200,
               L"%ls l'ordinateur %ls ?\n\nSes programmes reçoivent l'ordre de se fermer, comme depuis son menu Démarrer.\n"
               L"S'il en reste qui attendent une réponse une minute plus tard, ils sont arrêtés :\nce qui n'y est pas "
               L"enregistré serait perdu.%ls",
               genre == GenreRedemarrer ? L"Redémarrer" : L"Éteindre", a,
               genre == GenreEteindre ? L"\n\nPour le rallumer ensuite : « Réveiller » (si sa carte réseau et son BIOS le permettent)."
                                      : L"");
    question[1199] = 0;
    // No is the default button, so Enter pressed by habit neither restarts nor shuts down the
    // station.
    if (MessageBoxW(f, question, TitreGestion, MB_YESNO | MB_ICONWARNING | MB_DEFBUTTON2) != IDYES) return;
    // Read after the question because the link can come or go while the box is open. A linked
    // station gets the request over the link, with no password needed.
    if (LaLiaison.relie.load()) {
        if (LaLiaison.gestion) {
            uint8_t demande[3];
            DemanderGestion((uint8_t)genre, demande);
            EnvoyerMessage(demande, 3);
            Statut(L"Demande envoyée...");
        } else {
            Statut(L"Cet ordinateur ne connaît pas encore la gestion à distance (mettez QUILOR OS à jour).");
        }
        return;
    }
    HWND principale = FenetreOrvalde();
    char adresse[200], compte[200], motDePasse[600];
    TexteFenetreUtf8(GetDlgItem(principale, IdMotDePasse), motDePasse, sizeof motDePasse);
    if (!motDePasse[0]) {
        MessageBoxW(f,
                    L"Tapez d'abord le compte et le mot de passe de cet ordinateur dans la fenêtre « Vevuze r ivivuraz »,\n"
                    L"puis recommencez ici. Le mot de passe n'est jamais retenu.",
                    TitreGestion, MB_OK | MB_ICONINFORMATION);
        PremierPlan(principale);
        SetFocus(GetDlgItem(principale, IdMotDePasse));
        return;
    }
    // The call below runs on this thread and returns only when it is over, hence the wait cursor.
    HCURSOR avant = SetCursor(LoadCursorW(nullptr, (LPCWSTR)IDC_WAIT));
    memcpy(adresse, G.adresse, sizeof adresse);
    TexteFenetreUtf8(GetDlgItem(principale, IdCompte), compte, sizeof compte);
    GererParLiaisonPropre(adresse, compte, motDePasse, sizeof motDePasse, (uint8_t)genre, MontrerStatut);
    // Wiped whatever the outcome, as the only copy made here; the main window's field keeps its
    // text.
    WipeBytes(motDePasse, sizeof motDePasse);
    SetCursor(avant);
    // The exchange may have stored a new report for the station, so the cards are drawn again if
    // the window is still there.
    if (G.fenetre.load()) InvalidateRect(G.fenetre.load(), nullptr, FALSE);
}
