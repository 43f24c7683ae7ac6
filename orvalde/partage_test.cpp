// The lending dialog with the usbipd stand-in on PATH, and a link whose peer imports a lent
// pty COM port and a device of a canned usbipd. The peer (see CMakeLists) maps the pty as a
// Wine COM port and names it in ORVALDE_PTY_COM; without it those tests are skipped.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "cartes_son.h"
#include "essai_cartes_son.h"
#include "essai_fenetre.h"
#include "essais.h"
#include "fenetre.h"
#include "liaison.h"
#include "partage_win.h"
#include "port_com.h"
#include "tunnel.h"

namespace {

// The dialog and its message boxes share this caption. The helper tells them apart by window
// class: "PartageUSB" for the dialog, "#32770" for a box.
const char Legende[] = "Partager un appareil";

// Gives an empty string when the conversion fails, which includes a text that needs more than 4096
// bytes with its terminator.
std::string Utf8(const WCHAR* t)
{
    char u[4096];
    if (WideCharToMultiByte(CP_UTF8, 0, t, -1, u, sizeof u, nullptr, nullptr) <= 0) return "";
    return u;
}

std::string Dossier(std::string chemin)
{
    for (char& c : chemin)
        if (c == '/') c = '\\';
    return chemin;
}

// These constants are initialized from top to bottom, and Journal is built from Scratch, so their
// order matters.
const std::string Outils = Dossier(std::string(QUILOR_BIN_DIR) + "/usbipd");
const std::string Scratch = Temporaire("orvalde-partage");
const std::string Journal = Scratch + "\\usbipd.journal";

// What "usbipd list" prints, awkward lines included: a hub port, a bus id with a letter, one
// too long, a shared line that is also attached, the persisted section, no final newline.
const char Liste[] =
    "Connected:\r\n"
    "BUSID  VID:PID    DEVICE                                   STATE\r\n"
    "1-1    046d:c52b  Logitech USB Input Device                Not shared\r\n"
    "1-3.2  1234:5678  Hub port device                          Not shared\r\n"
    "1-4a   1234:5679  Lettered device                          Not shared\r\n"
    "1234567890-1234 1234:567a  Long bus id                     Not shared\r\n"
    "1-2    0bda:8153  Realtek USB GbE Family Controller        Shared\r\n"
    "2-4\t0781:5583  Ultra Fit  Shared  Attached - 127.0.0.1\r\n"
    "\r\n"
    "Persisted:\r\n"
    "GUID                                  DEVICE\r\n"
    "1-9    0000:0000  Persisted one                            Not shared";

// Each test starts from its own settings, a fresh tool output and no journal. The environment is
// set before the client starts, and the tool inherits it as a child process. A test that needs
// another PATH, exit code or delay must set it after this call, which resets all three.
HWND Demarrer(const std::string& reglages = "")
{
    CreateDirectoryA(Scratch.c_str(), nullptr);
    std::string profil = Scratch + "\\profil";
    CreateDirectoryA(profil.c_str(), nullptr);
    EcrireFichier(profil + "\\orvalde.ini", reglages);
    SetEnvironmentVariableA("USERPROFILE", profil.c_str());
    EcrireFichier(Scratch + "\\liste.txt", Liste);
    SetEnvironmentVariableA("QUILOR_USBIPD_LISTE", (Scratch + "\\liste.txt").c_str());
    SetEnvironmentVariableA("QUILOR_USBIPD_JOURNAL", Journal.c_str());
    // Null removes the variable, so an exit code or delay set by an earlier test does not carry
    // over.
    SetEnvironmentVariableA("QUILOR_USBIPD_CODE", nullptr);
    SetEnvironmentVariableA("QUILOR_USBIPD_ATTENTE", nullptr);
    DeleteFileA(Journal.c_str());
    SetEnvironmentVariableA("PATH", (Outils + ";C:\\windows\\system32;C:\\windows").c_str());
    HWND f = DemarrerOrvalde(GetModuleHandleW(nullptr));
    ShowWindow(f, SW_SHOW);
    UpdateWindow(f);
    Pomper(200);
    return f;
}

std::string Reglages()
{
    return LireFichier(Scratch + "\\profil\\orvalde.ini");
}

// Copies the whole window, frame and title bar included, which is why it takes GetWindowDC and the
// size from GetWindowRect.
void Capture(HWND fenetre, const char* nom)
{
    RECT r;
    GetWindowRect(fenetre, &r);
    Toile toile(r.right - r.left, r.bottom - r.top);
    HDC dc = GetWindowDC(fenetre);
    BitBlt(toile.dc, 0, 0, toile.largeur, toile.hauteur, dc, 0, 0, SRCCOPY);
    ReleaseDC(fenetre, dc);
    EcrireBmp(nom, toile);
}

// The dialog's picture is taken on its own thread, inside the modal loop: a message hook
// sees the thread message the helper posts.
const UINT Photographier = WM_APP + 77;
// The helper thread writes the window and the name before it posts the message, and the hook reads
// them on the main thread. photoPrise then tells the helper that the picture is done.
HWND aPhotographier;
const char* nomPhoto;
HANDLE photoPrise;
// A message posted to a thread has no window, so the dialog's modal loop would dispatch it to
// nobody; the hook sees it as it is retrieved. The PM_REMOVE test avoids a second picture when the
// loop peeks at the message before removing it.
LRESULT CALLBACK Crochet(int code, WPARAM wParam, LPARAM lParam)
{
    MSG* m = (MSG*)lParam;
    if (code == HC_ACTION && wParam == PM_REMOVE && !m->hwnd && m->message == Photographier) {
        // Repaints the window and its children at once, so the copy does not catch a part that is
        // still waiting to be drawn.
        RedrawWindow(aPhotographier, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN | RDW_UPDATENOW);
        Capture(aPhotographier, nomPhoto);
        SetEvent(photoPrise);
    }
    return CallNextHookEx(nullptr, code, wParam, lParam);
}

// What the helper thread saw. vue stays false when no dialog appeared, and lignes is then empty.
struct Ouverture {
    std::vector<std::string> lignes;
    bool vue = false;
    std::string boite;  // text of the box that followed, if any
};

// Opens the dialog from the main window; the helper thread reads the list, lets agir act on
// the dialog, then answers the box that follows (if any) with OK.
Ouverture Ouvrir(HWND principale, void (*agir)(HWND dialogue, const Ouverture&), const char* capture = nullptr)
{
    Ouverture o;
    DWORD principal = GetCurrentThreadId();
    HHOOK crochet = capture ? SetWindowsHookExW(WH_GETMESSAGE, Crochet, nullptr, principal) : nullptr;
    // An auto-reset event, created once and kept for later captures: each successful wait clears
    // it for the next picture.
    if (!photoPrise) photoPrise = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    // The command sent below does not return while the dialog is open, so another thread has to
    // drive it. The helper alone writes o until join, and the main thread reads it after that, so
    // no lock is needed.
    std::thread aide([&o, agir, capture, principal] {
        HWND d = nullptr;
        // 400 tries 50 ms apart wait at least 20 s, enough for a tool that is given up on after 10
        // s.
        for (int essai = 0; essai < 400 && !d; essai++) {
            HWND v = FindWindowW(L"PartageUSB", L"Partager un appareil");
            if (v && IsWindowVisible(v)) d = v;
            HWND b = FindWindowA("#32770", Legende);
            // A box without a dialog means there was nothing to list. It must be answered here, or
            // the main thread would stay in it.
            if (!d && b) {
                o.boite = Repondre(Legende, IDOK);
                return;
            }
            if (!d) Sleep(50);
        }
        if (!d) return;
        // Leaves the dialog a moment to settle before its list is read.
        Sleep(200);
        o.vue = true;
        // In this dialog 17 is the list, 18 the button that chooses and 19 the one that cancels.
        HWND liste = GetDlgItem(d, 17);
        int n = (int)SendMessageW(liste, LB_GETCOUNT, 0, 0);
        for (int i = 0; i < n; i++) {
            WCHAR t[512] = L"";
            // A text of 500 characters or more would risk overrunning the 512-character buffer, so
            // it is not fetched. Its line is still added, empty, to keep the indexes equal to
            // those of the list box.
            if (SendMessageW(liste, LB_GETTEXTLEN, i, 0) < 500) SendMessageW(liste, LB_GETTEXT, i, (LPARAM)t);
            o.lignes.push_back(Utf8(t));
        }
        if (capture) {
            aPhotographier = d;
            nomPhoto = capture;
            PostThreadMessageW(principal, Photographier, 0, 0);
            // The wait is bounded, so a picture that is never taken delays the test by 5 s and
            // does not hang it.
            WaitForSingleObject(photoPrise, 5000);
        }
        agir(d, o);
        // Up to 30 s for a box, or for the dialog to close without one. The box is looked for
        // first, since it can appear while the dialog still exists.
        for (int essai = 0; essai < 600; essai++) {
            if (FindWindowA("#32770", Legende)) {
                Sleep(200);
                o.boite = Repondre(Legende, IDOK);
                return;
            }
            if (!IsWindow(d)) {
                // A box may still be on its way after the dialog went.
                for (int k = 0; k < 10 && !FindWindowA("#32770", Legende); k++) Sleep(50);
                if (FindWindowA("#32770", Legende)) o.boite = Repondre(Legende, IDOK);
                return;
            }
            Sleep(50);
        }
    });
    // The window belongs to this thread, so its procedure runs directly, and the call returns once
    // the dialog and its boxes are closed.
    SendMessageW(principale, WM_COMMAND, IdPartager, 0);
    aide.join();
    if (crochet) UnhookWindowsHookEx(crochet);
    Pomper(100);
    return o;
}

// Compares the start of the line and gives the first match, so "1-1" would also find a line for
// "1-12" if one came earlier.
int Indice(const Ouverture& o, const std::string& debut)
{
    for (size_t i = 0; i < o.lignes.size(); i++)
        if (o.lignes[i].compare(0, debut.size(), debut) == 0) return (int)i;
    return -1;
}

// The selection is sent, so it is in place before the command arrives. The command is posted,
// because its handler may open a box that the calling thread itself has to answer; a send would
// block it for good.
void Choisir(HWND d, int i)
{
    SendMessageW(GetDlgItem(d, 17), LB_SETCURSEL, (WPARAM)i, 0);
    PostMessageW(d, WM_COMMAND, 18, 0);
}

std::string Ports()
{
    return Variable("ORVALDE_PTY_COM");
}

TEST(Partage, ListFollowsTheToolsOutputAfterThePorts)
{
    HWND f = Demarrer();
    Ouverture o = Ouvrir(f, [](HWND d, const Ouverture&) { PostMessageW(d, WM_COMMAND, 19, 0); }, "orvalde-partage");
    ASSERT_TRUE(o.vue);
    ASSERT_GE(o.lignes.size(), 3u);
    // Of the eight device lines in Liste, three remain: the dotted, lettered and overlong bus ids
    // and the persisted entry are gone. "2-4" keeps the "  Shared" inside its description, because
    // "  Attached" comes later.
    std::vector<std::string> usb(o.lignes.end() - 3, o.lignes.end());
    EXPECT_EQ(usb, (std::vector<std::string>{
                       "1-1   046d:c52b  Logitech USB Input Device",
                       "1-2   0bda:8153  Realtek USB GbE Family Controller — PARTAGÉ (le choisir le reprend)",
                       "2-4   0781:5583  Ultra Fit  Shared — PARTAGÉ (le choisir le reprend)",
                   }));
    // Written as i + 3 < size because the size is unsigned.
    for (size_t i = 0; i + 3 < o.lignes.size(); i++)
        EXPECT_NE(o.lignes[i].find("   port COM de cet ordinateur"), std::string::npos) << "ports come first";
    EXPECT_TRUE(o.boite.empty());
    std::string journal = LireFichier(Journal);
    EXPECT_NE(journal.find(Outils + "\\usbipd.exe list\n"), std::string::npos) << journal;
    // The first and the last "list" in the journal are the same one, so the tool ran a single time
    // for this dialog.
    EXPECT_EQ(journal.find("list"), journal.rfind("list")) << "asked once";
    DestroyWindow(f);
}

TEST(Partage, EscapeCancelAndTheCloseBoxChangeNothing)
{
    HWND f = Demarrer("[Reglages]\r\nPartagerCOM=\r\n");
    // Three ways out: Escape typed in the list, the cancel button and the title bar's close box.
    // The lambdas capture nothing, so they convert to the plain function pointers that Ouvrir
    // takes.
    void (*fermetures[])(HWND, const Ouverture&) = {
        [](HWND d, const Ouverture&) {
            // The key goes to the list, where the focus would be, and not to the dialog, so the
            // test also covers the step from the control to the dialog.
            PostMessageW(GetDlgItem(d, 17), WM_KEYDOWN, VK_ESCAPE, 0);
            PostMessageW(GetDlgItem(d, 17), WM_KEYUP, VK_ESCAPE, 0);
        },
        [](HWND d, const Ouverture&) { PostMessageW(d, WM_COMMAND, 19, 0); },
        [](HWND d, const Ouverture&) { PostMessageW(d, WM_SYSCOMMAND, SC_CLOSE, 0); },
    };
    std::string avant = Reglages();
    for (auto fermer : fermetures) {
        Ouverture o = Ouvrir(f, fermer);
        EXPECT_TRUE(o.vue);
        EXPECT_TRUE(o.boite.empty()) << o.boite;
        EXPECT_TRUE(IsWindowEnabled(f)) << "the main window is enabled again";
        EXPECT_FALSE(FindWindowW(L"PartageUSB", nullptr)) << "the dialog is gone";
    }
    // Neither the settings file nor the journal may show a change: same text as before, and no
    // "bind", which would also match "unbind".
    EXPECT_EQ(Reglages(), avant);
    std::string journal = LireFichier(Journal);
    EXPECT_EQ(journal.find("bind"), std::string::npos) << journal;
    DestroyWindow(f);
}

TEST(Partage, DoubleClickChoosesAndTheToolsExitCodeIsShown)
{
    HWND f = Demarrer();
    // Makes the tool report failure. The box must then quote the device's description and this
    // code.
    SetEnvironmentVariableA("QUILOR_USBIPD_CODE", "1");
    Ouverture o = Ouvrir(f, [](HWND d, const Ouverture& o) {
        HWND liste = GetDlgItem(d, 17);
        SendMessageW(liste, LB_SETCURSEL, (WPARAM)Indice(o, "1-1"), 0);
        // The notification that a list box sends its parent on a double click, posted so that the
        // helper stays free to answer the box.
        PostMessageW(d, WM_COMMAND, MAKEWPARAM(17, LBN_DBLCLK), (LPARAM)liste);
    });
    EXPECT_EQ(o.boite, "usbipd n'a pas pu partager « 046d:c52b  Logitech USB Input Device » (code 1).");
    std::string journal = LireFichier(Journal);
    EXPECT_NE(journal.find("usbipd.exe bind --busid 1-1"), std::string::npos) << journal;
    SetEnvironmentVariableA("QUILOR_USBIPD_CODE", "0");
    // "1-2" is already shared, so the same action now runs unbind in place of bind, and the tool
    // succeeds.
    o = Ouvrir(f, [](HWND d, const Ouverture& o) { Choisir(d, Indice(o, "1-2")); });
    EXPECT_EQ(o.boite, "« 0bda:8153  Realtek USB GbE Family Controller » n'est plus partagé : il reste à cet ordinateur.");
    EXPECT_NE(LireFichier(Journal).find("usbipd.exe unbind --busid 1-2"), std::string::npos);
    DestroyWindow(f);
}

TEST(Partage, ToolGoneBeforeTheBindGivesTheAdministratorWarning)
{
    HWND f = Demarrer();
    // The tool lists, then disappears: the elevated start fails as a refused prompt would.
    std::string copie = Scratch + "\\outil";
    CreateDirectoryA(copie.c_str(), nullptr);
    CopyFileA((Outils + "\\usbipd.exe").c_str(), (copie + "\\usbipd.exe").c_str(), FALSE);
    // The copy is the one usbipd on this PATH, so deleting it leaves no other to fall back on.
    SetEnvironmentVariableA("PATH", (copie + ";C:\\windows\\system32").c_str());
    // Static, because the lambda must stay free of captures to become a function pointer.
    static std::string efface;
    efface = copie + "\\usbipd.exe";
    Ouverture o = Ouvrir(f, [](HWND d, const Ouverture& o) {
        // The list is already on screen here, so the tool has done its first job and is missing
        // only for the bind.
        DeleteFileA(efface.c_str());
        Choisir(d, Indice(o, "1-1"));
    });
    EXPECT_EQ(o.boite, "Le partage n'a pas été fait (droits d'administrateur refusés ?).");
    RemoveDirectoryA(copie.c_str());
    DestroyWindow(f);
}

TEST(Partage, StalledToolGivesWhatItWroteAfter10Seconds)
{
    HWND f = Demarrer();
    // The tool waits 20 s, twice what the client allows it.
    SetEnvironmentVariableA("QUILOR_USBIPD_ATTENTE", "20000");
    DWORD debut = GetTickCount();
    Ouverture o = Ouvrir(f, [](HWND d, const Ouverture&) { PostMessageW(d, WM_COMMAND, 19, 0); });
    DWORD duree = GetTickCount() - debut;
    EXPECT_TRUE(o.vue);
    // The lower bound shows that the client did wait, with half a second of margin. The upper
    // bound lies below the tool's own 20 s, so the client cannot have waited for it to end.
    EXPECT_GE(duree, 9500u);
    EXPECT_LT(duree, 19000u);
    EXPECT_GE(Indice(o, "1-1"), 0) << "the output written before the stall is used";
    DestroyWindow(f);
}

TEST(Partage, ToolInTheCurrentOrProgramFolderNeverRuns)
{
    HWND f = Demarrer();
    // One copy goes in the current folder and one beside the test program, two places where
    // Windows looks by itself when a program is started by bare name. PATH also offers "." and
    // "outil", both relative, so no absolute folder leads to either copy.
    std::string courant = Scratch + "\\courant";
    CreateDirectoryA(courant.c_str(), nullptr);
    CopyFileA((Outils + "\\usbipd.exe").c_str(), (courant + "\\usbipd.exe").c_str(), FALSE);
    char programme[MAX_PATH];
    GetModuleFileNameA(nullptr, programme, MAX_PATH);
    std::string dossierProgramme = programme;
    dossierProgramme = dossierProgramme.substr(0, dossierProgramme.find_last_of("\\/")) + "\\usbipd.exe";
    CopyFileA((Outils + "\\usbipd.exe").c_str(), dossierProgramme.c_str(), FALSE);
    char avant[MAX_PATH];
    GetCurrentDirectoryA(MAX_PATH, avant);
    SetCurrentDirectoryA(courant.c_str());
    SetEnvironmentVariableA("PATH", ".;outil;C:\\windows\\system32");
    Ouverture o = Ouvrir(f, [](HWND d, const Ouverture&) { PostMessageW(d, WM_COMMAND, 19, 0); });
    // The old folder is restored first, since Windows does not remove a folder that is a process's
    // current one.
    SetCurrentDirectoryA(avant);
    DeleteFileA(dossierProgramme.c_str());
    DeleteFileA((courant + "\\usbipd.exe").c_str());
    RemoveDirectoryA(courant.c_str());
    // Demarrer deleted the journal, so an empty read means that nothing wrote to it since.
    EXPECT_EQ(LireFichier(Journal), "") << "no usbipd ran";
    EXPECT_EQ(Indice(o, "1-1"), -1);
    DestroyWindow(f);
}

TEST(Partage, NothingToLendShowsTheInformationBox)
{
    HWND f = Demarrer();
    // The count is copied under the lock and tested after it is released, because GTEST_SKIP
    // returns from the function and would leave the lock held.
    VerrouPrendre(&VerrouAppareils);
    int ports = NombrePortsCom;
    VerrouRendre(&VerrouAppareils);
    if (ports) GTEST_SKIP() << "this prefix announces COM ports";
    SetEnvironmentVariableA("PATH", "C:\\windows\\system32");
    // No dialog is expected, so the action is empty. The helper finds the box directly and answers
    // it.
    Ouverture o = Ouvrir(f, [](HWND, const Ouverture&) {});
    EXPECT_FALSE(o.vue);
    EXPECT_EQ(o.boite,
              "Cet ordinateur n'a ni port COM ni carte son à prêter, et pas de service USB/IP pour ses autres appareils "
              "USB.\n\nLes ports COM (prise USB d'un poste, adaptateur série) et les cartes son se prêtent sans rien "
              "installer : branchez l'appareil, puis revenez ici.");
    DestroyWindow(f);
}

TEST(Partage, LentPortIsTakenBackThenLentAgain)
{
    if (Ports().empty()) GTEST_SKIP() << "run by the peer with a pty COM port";
    HWND f = Demarrer();
    // Round 0 lends the port, round 1 takes it back and round 2 lends it again. The list is read
    // before the choice, so each round shows the state the previous one left: the "PRÊTÉ" mark
    // appears in round 1 alone.
    for (int tour = 0; tour < 3; tour++) {
        static bool prete;
        prete = tour % 2 == 1;
        Ouverture o = Ouvrir(f, [](HWND d, const Ouverture& o) {
            // If COM9 is missing, the first line is chosen so that the dialog still closes, and
            // the assertion below then reports the failure.
            int i = Indice(o, "COM9   port COM de cet ordinateur");
            Choisir(d, i < 0 ? 0 : i);
        });
        int i = Indice(o, "COM9   port COM de cet ordinateur");
        ASSERT_GE(i, 0);
        EXPECT_EQ(o.lignes[i], std::string("COM9   port COM de cet ordinateur") +
                                   (prete ? " — PRÊTÉ (le choisir le reprend)" : ""));
        if (prete) {
            EXPECT_EQ(o.boite, "COM9 n'est plus prêté.");
            EXPECT_EQ(Reglages().find("PartagerCOM=COM9"), std::string::npos);
        } else {
            EXPECT_EQ(o.boite, "COM9 est prêté. Avec la case « Prêter mes ports COM et mes appareils USB » cochée, "
                               "l'ordinateur distant le verra comme un port COM de plus, dès la liaison. Rien n'est à "
                               "installer ici.");
            EXPECT_NE(Reglages().find("PartagerCOM=COM9"), std::string::npos) << Reglages();
        }
    }
    DestroyWindow(f);
}

// A link to the peer with lending ticked and these lent devices; the peer acts, ends the link,
// and its journal must hold every line of ORVALDE_ATTENDU and no failure.
void PreterAuPair(const std::string& pretes)
{
    std::string adresse = "127.0.0.1:" + Variable("ORVALDE_PORT");
    // pretes must end with a line break, since the next key follows it directly. The fingerprint
    // is stored under the same address text that is typed into the window below.
    HWND f = Demarrer("[Reglages]\r\n" + pretes + "PartagerUSB=oui\r\n[Empreintes]\r\n" + adresse + "=" +
                      Variable("ORVALDE_EMPREINTE") + "\r\n");
    // Set after the client has started and before the link opens, so imports of real devices go to
    // the peer's usbipd.
    PortUsbipd = (uint16_t)atoi(Variable("ORVALDE_USBIPD_PORT").c_str());
    ASSERT_EQ(SendMessageW(GetDlgItem(f, IdPreter), BM_GETCHECK, 0, 0), BST_CHECKED);
    SetWindowTextA(GetDlgItem(f, IdAdresse), adresse.c_str());
    SetWindowTextA(GetDlgItem(f, IdCompte), "ana");
    SetWindowTextA(GetDlgItem(f, IdMotDePasse), "secret");
    // Sent and not posted, so the link has been tried by the time relie is read on the next line.
    SendMessageW(f, WM_COMMAND, IdSeRelier, 0);
    ASSERT_EQ(LaLiaison.relie.load(), 1);
    EXPECT_TRUE(LaLiaison.options & OptionTunnel);
    // Waits for the peer to end the link, at least 60 s if it never does, while the window's
    // messages keep being handled.
    for (int essai = 0; essai < 600 && LaLiaison.relie.load(); essai++) Pomper(100);
    EXPECT_EQ(LaLiaison.relie.load(), 0) << "the peer ends the link after its actions";
    // The peer gives a Unix path, which Wine shows under its Z: drive.
    std::string journal = LireFichier(Dossier(Variable("ORVALDE_JOURNAL")).insert(0, "Z:"));
    // Checked before the search for "ECHEC", which an empty or missing journal would otherwise
    // pass.
    ASSERT_NE(journal.find("CONNEXION"), std::string::npos) << "the peer keeps a journal";
    EXPECT_EQ(journal.find("ECHEC"), std::string::npos) << journal;
    // The lines the peer's actions must log, separated by "|".
    std::string attendu = Variable("ORVALDE_ATTENDU") + "|";
    // The "|" added above closes the last line too: "A|B|" yields "A" then "B", and an empty piece
    // is skipped. Inside the loop f is a position in the text and hides the window handle of the
    // same name.
    for (size_t d = 0, f; (f = attendu.find('|', d)) != std::string::npos; d = f + 1) {
        std::string ligne = attendu.substr(d, f - d);
        if (ligne.empty()) continue;
        // The newline in the search keeps an expected line from matching just the beginning of a
        // longer one.
        EXPECT_NE(journal.find(ligne + "\n"), std::string::npos) << ligne;
    }
    for (const auto& e : Emplacements) EXPECT_EQ(e.generation.load(), 0u) << "every slot freed with the link";
    DestroyWindow(f);
}

TEST(PretCom, PeerImportsALentPtyPortAndRelaysADeviceOfUsbipd)
{
    if (Variable("ORVALDE_PORT").empty() || Ports().empty()) GTEST_SKIP() << "run by the peer (orvalde_pret_com)";
    PreterAuPair("PartagerCOM=COM8\r\n");
}

// Wine has no sound device: the seam's pair is lent, the peer imports it as "9-101" and drives
// both streams, which the card keeps in time with silence.
TEST(PretSon, PeerImportsTheLentCardAndItsStreamsRunWithoutADevice)
{
    if (Variable("ORVALDE_PORT").empty() || Variable("ORVALDE_USBIPD_PORT").empty())
        GTEST_SKIP() << "run by the peer (orvalde_pret_son)";
    // Replaced before the client starts, so the pair named in the settings below is there when the
    // sound devices are listed.
    EnumererAppareilsSon = PaireSansAppareil;
    PreterAuPair("PartagerSON=S:Haut-parleurs (Carte Wine)|E:Microphone (Carte Wine);\r\n");
    ASSERT_GE(NombreCartesSon, 1);
    const CarteSon& carte = CartesSon[0];
    // The card's thread may finish a little after the link, so its stream gets at least 2 s to go
    // away.
    for (int i = 0; i < 200 && carte.flux; i++) Sleep(10);
    EXPECT_EQ(carte.flux, nullptr) << "the card thread ended with the slot";
    EXPECT_EQ(carte.emplacement, -1);
    // dernier is read after the stream has gone: it keeps the last state, in which the card was
    // running although neither direction ever opened a device.
    EXPECT_EQ(carte.dernier.enMarche, 1);
    EXPECT_EQ(carte.dernier.statutLecture, 3) << "no device of that name";
    EXPECT_EQ(carte.dernier.statutEnregistrement, 3);
    EXPECT_EQ(carte.dernier.ouverturesLecture + carte.dernier.ouverturesEnregistrement, 0u);
}

}  // namespace
