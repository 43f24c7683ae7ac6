// Files both ways under Wine against the test peer, which wraps this program (see CMakeLists):
// the peer's files answered in the question box and stored under the profile's Downloads with
// the peer's digest, hostile names kept inside it, a link cut mid-file; the client's dropped
// files reaching the peer with equal digests, and the local refusals.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <shlobj.h>

#include "essai_fenetre.h"
#include "essais.h"
#include "fenetre.h"
#include "fichiers_fenetre.h"
#include "liaison.h"
#include "reception.h"
#include "sha2.h"

namespace {

// Two lowercase digits per byte, so "a.t" gives "612e74". The loop variable is unsigned because a
// plain char above 0x7F could be sign-extended and print as "ffffffe2". The tests compare names
// and texts in this form with the journal's words, where a blank inside a name would otherwise
// split it.
std::string Hex(const std::string& octets)
{
    std::string h;
    char b[3];
    for (unsigned char c : octets) {
        snprintf(b, sizeof b, "%02x", c);
        h += b;
    }
    return h;
}

// Length -1 converts up to and including the terminator, so u can be returned as a C string. A
// failed conversion, which includes a result longer than 4096 bytes, gives an empty string.
std::string Utf8(const WCHAR* t)
{
    char u[4096];
    if (WideCharToMultiByte(CP_UTF8, 0, t, -1, u, sizeof u, nullptr, nullptr) <= 0) return "";
    return u;
}

// Reads the whole file into memory and gives its SHA-256 as 64 lowercase digits, the form of the
// digests in the journal. The length is narrowed to 32 bits, so files must stay below 4 GiB.
std::string EmpreinteFichier(const std::string& chemin)
{
    std::string d = LireFichier(chemin);
    uint8_t e[32];
    Sha256((const uint8_t*)d.data(), (uint32_t)d.size(), e);
    return Hex(std::string((const char*)e, 32));
}

// The journal's lines that start with the connection and word, split at blanks.
std::vector<std::vector<std::string>> Lignes(const std::string& mot)
{
    // The journal is read again on each call, so a loop that polls this function sees lines as the
    // peer adds them. Word 0 is skipped, word 1 is compared and the result starts at word 2: "1
    // FICHIER ENVOYE 61" asked for "FICHIER" gives {"ENVOYE", "61"}.
    std::vector<std::vector<std::string>> lignes;
    std::string j = LireFichier(CheminWine(Variable("ORVALDE_JOURNAL")));
    size_t debut = 0;
    while (debut < j.size()) {
        size_t fin = j.find('\n', debut);
        // A last line without its newline ends at the end of the text; debut then becomes j.size()
        // + 1 and the outer loop stops.
        if (fin == std::string::npos) fin = j.size();
        std::vector<std::string> mots;
        size_t i = debut;
        while (i < fin) {
            size_t k = j.find(' ', i);
            // The search for a blank runs over the whole journal and can land in a later line, so
            // the word is cut at this line's end.
            if (k == std::string::npos || k > fin) k = fin;
            mots.push_back(j.substr(i, k - i));
            i = k + 1;
        }
        // More than two words are required, so a returned line has at least one word and callers
        // may read l[0] without a check. Later words need their own size check where the peer may
        // leave them out.
        if (mots.size() > 2 && mots[1] == mot) lignes.push_back(std::vector<std::string>(mots.begin() + 2, mots.end()));
        debut = fin + 1;
    }
    return lignes;
}

// Answers every question box of the window from another thread: No for the names in refus,
// Yes for the rest; keeps each text and whether No was the default button.
struct Repondeur {
    // Matched as a substring of the box's whole text. The answering thread reads it without the
    // lock, so it must be filled before Demarrer.
    std::vector<std::string> refus;
    std::vector<std::string> textes;
    // Starts true and falls to false at the first question whose No button is not the default;
    // boxes without a Yes button leave it as it is.
    bool nonParDefaut = true;
    bool fin = false;
    // Guards textes, which the answering thread extends while a test may be reading it.
    std::mutex verrou;
    std::thread fil;

    // The box is modal: the thread that pumps the window's messages stays inside DispatchMessageW
    // until it is answered. The answer therefore has to come from a second thread, which looks for
    // the box every 50 ms.
    void Demarrer()
    {
        fil = std::thread([this] {
            while (!fin) {
                HWND b = FindWindowA("#32770", "Vevuze r ivivuraz");
                if (!b) {
                    Sleep(50);
                    continue;
                }
                Sleep(100);
                char t[2048] = "";
                // The control with id 0xFFFF carries the message text. It is read through the ANSI
                // call, so tests that compare accented texts need the process code page to match
                // the encoding of their literals.
                GetWindowTextA(GetDlgItem(b, 0xFFFF), t, sizeof t);
                int bouton = IDYES;
                for (const std::string& r : refus)
                    if (strstr(t, r.c_str())) bouton = IDNO;
                // A box without a Yes button is a notice, such as the one for an offer that has no
                // folder to go to, and is closed with OK whatever refus holds.
                if (GetDlgItem(b, IDYES)) {
                    LONG_PTR style = GetWindowLongPtrA(GetDlgItem(b, IDNO), GWL_STYLE);
                    // The low four bits of a button's style hold its type, so the other style bits
                    // are masked off before the comparison.
                    if ((style & 0x0F) != BS_DEFPUSHBUTTON) nonParDefaut = false;
                } else {
                    bouton = IDOK;
                }
                {
                    // The text is kept before the answer is posted, so a test that sees the effect
                    // of an answer also finds its text here. The first box is also captured to a
                    // bitmap at this point, while it is still on the screen.
                    std::lock_guard<std::mutex> l(verrou);
                    if (textes.empty()) {
                        Toile ecran(GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN));
                        Capturer(nullptr, &ecran);
                        EcrireBmp("orvalde-fichier-offert", ecran);
                    }
                    textes.push_back(t);
                }
                // WM_COMMAND with a button's id acts like a click on it. It is posted so that this
                // thread goes straight on to the wait below, which lasts at most 20 seconds (400
                // times 50 ms).
                PostMessageA(b, WM_COMMAND, bouton, 0);
                // A loaded machine can take seconds to close the box: never answer it twice.
                for (int k = 0; k < 400 && IsWindow(b) && !fin; k++) Sleep(50);
            }
        });
    }
    // Runs on an early return from a failed ASSERT too. The flag ends both loops of the thread,
    // and the join must come before the members go: destroying a std::thread that is still
    // joinable ends the process. If Demarrer was not called there is nothing to join.
    ~Repondeur()
    {
        fin = true;
        if (fil.joinable()) fil.join();
    }
};

// Pumps like Pomper, keeping every status text the window is given.
void PomperEtats(DWORD ms, std::vector<std::u16string>* etats)
{
    // The unsigned difference stays right when the tick count wraps to zero. ms is a minimum: a
    // modal box opened by a dispatched message holds the loop until it closes.
    DWORD debut = GetTickCount();
    while (GetTickCount() - debut < ms) {
        MSG m;
        while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) {
            // The text is copied before the dispatch, because the pointer may no longer be good
            // once the window has handled the message. Messages that a modal box's own loop takes
            // from the queue do not pass here. A null etats pumps without keeping anything.
            if (m.message == WM_APP + AppEtat && m.lParam && etats)
                etats->push_back(reinterpret_cast<const char16_t*>(m.lParam));
            TranslateMessage(&m);
            DispatchMessageW(&m);
        }
        Sleep(10);
    }
}

// Filled by Relier. telechargements is set even when the folder itself is not created.
struct Profil {
    std::string dossier, telechargements;
};

// A fresh profile with its Downloads folder, the window, and a link to the peer whose
// fingerprint is already known.
HWND Relier(Profil* p, bool telechargements = true)
{
    // The order matters: the old folder is emptied first, since a leftover "b (3).txt" would
    // change the numbered names the tests expect. USERPROFILE is set before the window starts, so
    // that it works in this folder. The fingerprint is stored under the same address string as the
    // one typed in the window, before the login command.
    p->dossier = Temporaire("orvalde-fichiers");
    p->telechargements = p->dossier + "\\Downloads";
    std::string commande = "cmd /c rmdir /s /q \"" + p->dossier + "\" >nul 2>nul";
    system(commande.c_str());
    CreateDirectoryA(p->dossier.c_str(), nullptr);
    if (telechargements) CreateDirectoryA(p->telechargements.c_str(), nullptr);
    SetEnvironmentVariableA("USERPROFILE", p->dossier.c_str());
    HWND f = DemarrerOrvalde(GetModuleHandleW(nullptr));
    ShowWindow(f, SW_SHOW);
    std::string adresse = "127.0.0.1:" + Variable("ORVALDE_PORT");
    EcrireReglage("Empreintes", adresse.c_str(), Variable("ORVALDE_EMPREINTE").c_str());
    SetWindowTextA(GetDlgItem(f, IdAdresse), adresse.c_str());
    SetWindowTextA(GetDlgItem(f, IdCompte), "ana");
    SetWindowTextA(GetDlgItem(f, IdMotDePasse), "secret");
    // Sent, not posted: the handler has returned before Relier does, and callers check
    // LaLiaison.relie at once without pumping.
    SendMessageW(f, WM_COMMAND, IdSeRelier, 0);
    return f;
}

// True for folders as well as files. A path whose attributes can't be read counts as absent.
bool Existe(const std::string& chemin)
{
    return GetFileAttributesA(chemin.c_str()) != INVALID_FILE_ATTRIBUTES;
}

// A file of the given size; past its data the system may leave it sparse.
void Creer(const std::string& chemin, uint64_t taille, const std::string& debut = "")
{
    // Writes debut, then moves the end of the file to taille, so 2 GiB files need no 2 GiB of
    // writes. A taille smaller than debut would cut it short.
    HANDLE h = CreateFileA(chemin.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    DWORD n;
    WriteFile(h, debut.data(), (DWORD)debut.size(), &n, nullptr);
    LARGE_INTEGER t;
    t.QuadPart = (LONGLONG)taille;
    SetFilePointerEx(h, t, nullptr, FILE_BEGIN);
    SetEndOfFile(h);
    CloseHandle(h);
}

// A drop of these paths as the shell makes it.
HDROP Depot(const std::vector<std::string>& chemins)
{
    // The list is the paths one after the other, each with its terminator, then one more zero to
    // end it. "C:\a" and "C:\b" take 5 + 5 + 1 = 11 characters. A path that does not fit in 1024
    // characters converts to 0 and adds nothing.
    std::vector<WCHAR> liste;
    for (const std::string& c : chemins) {
        WCHAR w[1024];
        int n = MultiByteToWideChar(CP_UTF8, 0, c.c_str(), -1, w, 1024);
        liste.insert(liste.end(), w, w + n);
    }
    liste.push_back(0);
    // GHND zeroes the block, which leaves the drop point and the remaining header field at 0.
    // pFiles is the offset from the header to the list. The handle is not freed here: it travels
    // in wParam and belongs to whoever handles WM_DROPFILES.
    HGLOBAL g = GlobalAlloc(GHND, sizeof(DROPFILES) + liste.size() * sizeof(WCHAR));
    DROPFILES* d = (DROPFILES*)GlobalLock(g);
    d->pFiles = sizeof(DROPFILES);
    d->fWide = TRUE;
    memcpy((char*)d + sizeof(DROPFILES), liste.data(), liste.size() * sizeof(WCHAR));
    GlobalUnlock(g);
    return (HDROP)g;
}

// Compares whole texts, so a status with one more line or blank does not count.
bool Contient(const std::vector<std::u16string>& etats, const std::u16string& t)
{
    for (const auto& e : etats)
        if (e == t) return true;
    return false;
}

}  // namespace

// The peer leads: it offers its files in turn and then cuts the link, while the test pumps and
// Repondeur answers. The checks come after the cut, when the folder, the journal and the kept
// texts no longer change.
TEST(FichiersFenetre, PeersFilesArriveWithTheirDigestAndCleanedNamesInsideDownloads)
{
    if (Variable("ORVALDE_PORT").empty()) GTEST_SKIP() << "run by the peer (orvalde_fichiers_recus)";
    Profil p;
    Repondeur r;
    r.refus = {"refuse.txt", "limite.bin"};
    r.Demarrer();
    HWND f = Relier(&p);
    ASSERT_EQ(LaLiaison.relie.load(), 1);
    // Made before the first pumping, so both names are taken when the question about the peer's
    // b.txt is handled; its file must then go to "b (3).txt".
    Creer(p.telechargements + "\\b.txt", 1, "1");
    Creer(p.telechargements + "\\b (2).txt", 1, "2");
    std::vector<std::u16string> etats;
    bool partielVu = false;
    for (int essai = 0; essai < 1200 && LaLiaison.relie.load(); essai++) {
        PomperEtats(100, &etats);
        // Latched, because the .partiel name exists only during the arrival and one look is taken
        // about every 100 ms.
        partielVu = partielVu || Existe(p.telechargements + "\\b (3).txt.partiel");
    }
    ASSERT_EQ(LaLiaison.relie.load(), 0) << "the peer cuts the link at the end";
    // Name offered, then name expected on disk. CON is a reserved device name and gets an
    // underscore, while COM10 is not reserved and stays. "..." leaves nothing usable and becomes
    // "fichier", the path parts are dropped, and the right-to-left override, which would disguise
    // the .exe ending on display, becomes an underscore.
    struct Attendu {
        std::string offert, stocke;
    } attendus[] = {
        {"a.txt", "a.txt"},           {"CON.txt", "_CON.txt"},        {"...", "fichier"},
        {"COM10.txt", "COM10.txt"},   {"..\\..\\x.txt", "x.txt"},     {"x\xE2\x80\xAEtxt.exe", "x_txt.exe"},
        {"b.txt", "b (3).txt"},
    };
    auto envoyes = Lignes("FICHIER");
    for (const Attendu& a : attendus) {
        bool vu = false;
        // An ENVOYE line holds the offered name in hex at index 1 and the digest of what the peer
        // sent at index 3, which the stored file must reproduce.
        for (const auto& l : envoyes)
            if (l.size() >= 4 && l[0] == "ENVOYE" && l[1] == Hex(a.offert)) {
                vu = true;
                EXPECT_EQ(EmpreinteFichier(p.telechargements + "\\" + a.stocke), l[3]) << a.stocke;
            }
        EXPECT_TRUE(vu) << a.offert;
    }
    EXPECT_TRUE(partielVu) << "b (3).txt arrived by way of its .partiel file";
    EXPECT_EQ(LireFichier(p.telechargements + "\\b.txt"), "1") << "never replaced";
    // Followed literally from Downloads, "..\..\x.txt" would land one level above the profile;
    // both that level and the profile itself are checked.
    EXPECT_FALSE(Existe(p.dossier + "\\x.txt"));
    EXPECT_FALSE(Existe(p.dossier + "\\..\\x.txt"));
    EXPECT_FALSE(Existe(p.telechargements + "\\refuse.txt")) << "answered No";
    EXPECT_FALSE(Existe(p.telechargements + "\\faux.bin")) << "a wrong digest is deleted";
    EXPECT_FALSE(Existe(p.telechargements + "\\abandon.bin.partiel"));
    EXPECT_FALSE(Existe(p.telechargements + "\\coupe.bin.partiel")) << "the cut file is deleted";
    EXPECT_FALSE(Existe(p.telechargements + "\\limite.bin.partiel"));

    bool resultatA = false, resultatFaux = false;
    // A RESULTAT line is the name in hex, the status, then the text in hex. Status 0 goes with a
    // stored file and 2 with a wrong digest.
    for (const auto& l : Lignes("RESULTAT")) {
        if (l[0] == Hex("a.txt") && l.size() >= 3)
            resultatA = l[1] == "0" && l[2] == Hex("Enregistré dans Téléchargements : a.txt");
        if (l[0] == Hex("faux.bin") && l.size() >= 2) resultatFaux = l[1] == "2";
    }
    EXPECT_TRUE(resultatA);
    EXPECT_TRUE(resultatFaux);
    bool refuseNon = false;
    for (const auto& l : Lignes("REPONSE"))
        if (l[0] == Hex("refuse.txt")) refuseNon = l[1] == "refuse";
    EXPECT_TRUE(refuseNon);
    std::string journal = LireFichier(CheminWine(Variable("ORVALDE_JOURNAL")));
    EXPECT_NE(journal.find("RECU 12 29 0c0403" + Hex("Trop grand")), std::string::npos)
        << "2^31 + 1 refused with status 3 without asking";

    EXPECT_TRUE(r.nonParDefaut) << "No is the default button";
    bool limiteDemande = false, question = false;
    {
        // Repondeur's thread still runs until r is destroyed, so the lock is needed even though
        // the link is over.
        std::lock_guard<std::mutex> l(r.verrou);
        for (const std::string& t : r.textes) {
            if (t.find("limite.bin » (2,0 Go)") != std::string::npos) limiteDemande = true;
            if (t == "La machine vous envoie « a.txt » (68,4 Ko).\n\nL'enregistrer dans Téléchargements ?") question = true;
        }
    }
    EXPECT_TRUE(limiteDemande) << "exactly 2^31 is asked about";
    EXPECT_TRUE(question);
    EXPECT_TRUE(Contient(etats, u"La machine a renoncé à envoyer « abandon.bin »."));
    EXPECT_TRUE(Contient(etats, u"« faux.bin » est arrivé abîmé (empreinte fausse) : il est effacé."));
    WCHAR etat[1200];
    GetWindowTextW(GetDlgItem(f, IdEtat), etat, 1200);
    EXPECT_EQ(Utf8(etat), "La liaison est finie.\nLe fichier « coupe.bin » arrivait encore : ce qui en était arrivé est effacé.");
    DestroyWindow(f);
}

// One drop mixes files that the peer answers with two that are refused locally, the folder and
// trop.bin. The menu entry's dialog then sends two more files over the same link, and closing must
// take the entry away.
TEST(FichiersFenetre, DroppedFilesReachThePeerWithEqualDigestsAndLocalProblemsAreSaid)
{
    if (Variable("ORVALDE_PORT").empty()) GTEST_SKIP() << "run by the peer (orvalde_fichiers_envoyes)";
    Profil p;
    HWND f = Relier(&p);
    ASSERT_EQ(LaLiaison.relie.load(), 1);
    HMENU menu = GetSystemMenu(f, FALSE);
    // GetMenuState gives (UINT)-1 for an entry that does not exist; the same value is expected
    // after the link.
    EXPECT_NE(GetMenuState(menu, SysEnvoyerFichier, MF_BYCOMMAND), (UINT)-1) << "the entry during a link";
    std::string d = p.dossier + "\\envoi";
    CreateDirectoryA(d.c_str(), nullptr);
    std::string contenu;
    // i * 31 alone would repeat every 256 bytes. Adding i >> 8 shifts each block by one: byte 0 is
    // 0 and byte 256 is 7937 mod 256 = 1. A lost or swapped block therefore changes the digest.
    for (int i = 0; i < 100000; i++) contenu += (char)(i * 31 + (i >> 8));
    EcrireFichier(d + "\\envoi.bin", contenu);
    // 197 + 4 = 201 bytes, one over the 200 sent. The peer must see 196 letters and ".txt", while
    // the local status text keeps the full name.
    std::string longNom = std::string(197, 'a') + ".txt";
    EcrireFichier(d + "\\" + longNom, "long");
    CreateDirectoryA((d + "\\dossier").c_str(), nullptr);
    // Both sides of the limit: 2147483648 bytes is still offered, one byte more is refused without
    // reaching the peer.
    Creer(d + "\\grand.bin", 1ull << 31);
    Creer(d + "\\trop.bin", (1ull << 31) + 1);
    EcrireFichier(d + "\\cinq.txt", "cinq");
    // The order of the paths matters, since the peer's replies go by turn: envoi.bin is stored,
    // the long name is too big, grand.bin is interrupted and cinq.txt arrives damaged. With the
    // two local refusals this makes the six texts awaited below.
    PostMessageW(f, WM_DROPFILES,
                 (WPARAM)Depot({d + "\\envoi.bin", d + "\\" + longNom, d + "\\dossier", d + "\\grand.bin", d + "\\trop.bin",
                                d + "\\cinq.txt"}),
                 0);
    std::vector<std::u16string> etats;
    for (int essai = 0; essai < 300 && etats.size() < 6; essai++) PomperEtats(100, &etats);
    // The peer's results in turn: 0 with control characters, 3, 2, then 1 and 4 for the dialog's.
    EXPECT_TRUE(Contient(etats, u"Fichier reçu sur le bureau de la machine : envoi.bin (ok  )")) << "control characters blanked";
    EXPECT_TRUE(Contient(etats, u"« " + std::u16string(197, u'a') + u".txt » est trop grand pour la machine."));
    EXPECT_TRUE(Contient(etats, u"« cinq.txt » est arrivé abîmé sur la machine (empreinte fausse) : il y est effacé."));
    EXPECT_TRUE(Contient(etats, u"« dossier » est un dossier : seuls les fichiers s'envoient."));
    EXPECT_TRUE(Contient(etats, u"La machine a interrompu la réception de « grand.bin »."));
    EXPECT_TRUE(Contient(etats, u"« trop.bin » est trop grand (2 Go au plus) : il n'est pas envoyé."));
    bool envoi = false, court = false;
    for (const auto& l : Lignes("FICHIER")) {
        if (l[0] == "RECU" && l[1] == Hex("envoi.bin")) envoi = l[2] == "100000" && l[3] == EmpreinteFichier(d + "\\envoi.bin");
        if (l[0] == "RECU" && l[1] == Hex(std::string(196, 'a') + ".txt")) court = true;
    }
    EXPECT_TRUE(envoi) << "equal SHA-256";
    EXPECT_TRUE(court) << "a 201-byte name is cut to 200 keeping its extension";
    bool refusGrand = false;
    for (const auto& l : Lignes("FICHIER"))
        if (l[0] == "REFUSE" && l[1] == Hex("grand.bin")) refusGrand = l[2] == "2147483648";
    EXPECT_TRUE(refusGrand) << "exactly 2^31 is offered";

    // The menu entry's dialog with two files of one folder.
    EcrireFichier(d + "\\un.txt", "un");
    EcrireFichier(d + "\\deux.txt", "deux");
    // The folder first, then the two names in it; a dialog left open is cancelled, never waited for.
    std::thread dialogue([d] {
        // The dialog is modal and holds the test's thread, so this one drives it. It looks for up
        // to 10 seconds and gives up quietly if no dialog appears; the checks on the status texts
        // then fail.
        HWND b = nullptr;
        for (int essai = 0; essai < 200 && !b; essai++) {
            Sleep(50);
            b = FindWindowW(L"#32770", L"Envoyer un fichier à l'ordinateur distant");
        }
        if (!b) return;
        Sleep(500);
        // Accepting a folder's path makes the dialog go into that folder and stay open. The second
        // pass gives the two names, each in quotes, which is how the dialog takes several files.
        for (const std::string& t : {d, std::string("\"un.txt\" \"deux.txt\"")}) {
            SendMessageA(GetDlgItem(b, 0x47C) ? GetDlgItem(b, 0x47C) : GetDlgItem(b, 0x480), WM_SETTEXT, 0,
                         (LPARAM)t.c_str());
            PostMessageW(b, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), (LPARAM)GetDlgItem(b, IDOK));
            Sleep(1000);
        }
        for (int k = 0; k < 50 && IsWindow(b); k++) Sleep(100);
        // Without this the test's thread would stay inside the dialog and never reach the join.
        if (IsWindow(b)) PostMessageW(b, WM_COMMAND, IDCANCEL, 0);
    });
    // Emptied before the entry is chosen, so that the count of two below stands for the dialog's
    // files and not for the six earlier texts.
    etats.clear();
    PostMessageW(f, WM_SYSCOMMAND, SysEnvoyerFichier, 0);
    for (int essai = 0; essai < 200 && etats.size() < 2; essai++) PomperEtats(100, &etats);
    dialogue.join();
    EXPECT_TRUE(Contient(etats, u"« un.txt » est refusé par la machine."));
    EXPECT_TRUE(Contient(etats, u"« deux.txt » n'est pas arrivé : disque plein"));

    // Closing during a link ends the link but leaves the window up: its menu is still read below,
    // and DestroyWindow removes it.
    SendMessageW(f, WM_CLOSE, 0, 0);
    PomperEtats(300, nullptr);
    EXPECT_EQ(LaLiaison.relie.load(), 0);
    EXPECT_EQ(GetMenuState(GetSystemMenu(f, FALSE), SysEnvoyerFichier, MF_BYCOMMAND), (UINT)-1) << "gone after the link";
    DeleteFileA((d + "\\grand.bin").c_str());
    DeleteFileA((d + "\\trop.bin").c_str());
    DestroyWindow(f);
}

// The box is deliberately left unanswered, so Repondeur, which answers at once, is not used. The
// Yes comes after the link has ended and must neither create a file nor replace the status text.
TEST(FichiersFenetre, SecondOfferDuringTheQuestionEndsTheLinkAndTheLateAnswerDoesNothing)
{
    if (Variable("ORVALDE_PORT").empty()) GTEST_SKIP() << "run by the peer (orvalde_fichiers_double)";
    Profil p;
    HWND f = Relier(&p);
    ASSERT_EQ(LaLiaison.relie.load(), 1);
    // The box stays up while the second offer arrives and the link ends under it.
    std::thread reponse([] {
        // Waits up to 20 seconds for the link to drop, then 300 ms more, before answering.
        // Meanwhile the test's thread is held in the box's own loop, so a single PomperEtats(100)
        // can last that long.
        for (int essai = 0; essai < 400 && LaLiaison.relie.load(); essai++) Sleep(50);
        Sleep(300);
        Repondre("Vevuze r ivivuraz", IDYES);
    });
    for (int essai = 0; essai < 200 && LaLiaison.relie.load(); essai++) PomperEtats(100, nullptr);
    PomperEtats(1000, nullptr);
    reponse.join();
    PomperEtats(300, nullptr);
    WCHAR etat[1200];
    GetWindowTextW(GetDlgItem(f, IdEtat), etat, 1200);
    EXPECT_EQ(Utf8(etat), "L'ordinateur distant a envoyé un message de fichier faux : la liaison est coupée.");
    WIN32_FIND_DATAA trouve;
    HANDLE h = FindFirstFileA((p.telechargements + "\\*.*").c_str(), &trouve);
    int fichiers = 0;
    if (h != INVALID_HANDLE_VALUE) {
        do {
            // Folders are left out, which drops "." and "..". A leftover .partiel file would be
            // counted too.
            fichiers += !(trouve.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY);
        } while (FindNextFileA(h, &trouve));
        FindClose(h);
    }
    EXPECT_EQ(fichiers, 0) << "nothing created by the late yes";
    DestroyWindow(f);
}

// One file is on its way and 1000 wait, which is the queue's limit. The drops of three and of one
// are then refused in full and do not enter the final count: 1000 + 1 = 1001.
TEST(FichiersFenetre, FullQueueRefusesWithThePluralTextAndTeardownCountsWhatDidNotGo)
{
    if (Variable("ORVALDE_PORT").empty()) GTEST_SKIP() << "run by the peer (orvalde_fichiers_file)";
    Profil p;
    HWND f = Relier(&p);
    ASSERT_EQ(LaLiaison.relie.load(), 1);
    std::string chemin = p.dossier + "\\attente.txt";
    EcrireFichier(chemin, "attente");
    // The peer never answers: the first file waits for its result while the queue fills.
    PostMessageW(f, WM_DROPFILES, (WPARAM)Depot({chemin}), 0);
    // The sender must have taken the first file out of the queue before the 1000 are dropped.
    // Otherwise it would hold one of the places, one of the 1000 would be refused and the final
    // count would be 1000.
    for (int essai = 0; essai < 100 && Lignes("FICHIER").empty(); essai++) PomperEtats(100, nullptr);
    ASSERT_EQ(Lignes("FICHIER").size(), 1u);
    // The same path 1000 times: duplicates are not merged, each takes its own place.
    PostMessageW(f, WM_DROPFILES, (WPARAM)Depot(std::vector<std::string>(1000, chemin)), 0);
    PomperEtats(500, nullptr);
    std::vector<std::u16string> etats;
    PostMessageW(f, WM_DROPFILES, (WPARAM)Depot({chemin, chemin, chemin}), 0);
    PomperEtats(500, &etats);
    EXPECT_TRUE(Contient(etats, u"3 fichiers ne partiront pas : trop de fichiers en attente."));
    PostMessageW(f, WM_DROPFILES, (WPARAM)Depot({chemin}), 0);
    PomperEtats(500, &etats);
    EXPECT_TRUE(Contient(etats, u"1 fichier ne partira pas : trop de fichiers en attente."));
    SendMessageW(f, WM_CLOSE, 0, 0);
    PomperEtats(300, nullptr);
    WCHAR etat[1200];
    GetWindowTextW(GetDlgItem(f, IdEtat), etat, 1200);
    EXPECT_EQ(Utf8(etat), "Liaison fermée.\n1001 fichiers n'ont pas été envoyés en entier.");
    DestroyWindow(f);
}

// Two offers on one link: the first finds a profile without Downloads, the second finds no profile
// folder at all.
TEST(FichiersFenetre, WithoutDownloadsTheProfileTakesTheFileAndWithoutAProfileTheOfferIsRefused)
{
    if (Variable("ORVALDE_PORT").empty()) GTEST_SKIP() << "run by the peer (orvalde_fichiers_dossiers)";
    Profil p;
    Repondeur r;
    r.Demarrer();
    HWND f = Relier(&p, false);
    ASSERT_EQ(LaLiaison.relie.load(), 1);
    for (int essai = 0; essai < 200 && !Existe(p.dossier + "\\profil.txt"); essai++) PomperEtats(100, nullptr);
    EXPECT_TRUE(Existe(p.dossier + "\\profil.txt"));
    // Changed only once profil.txt exists, so the first offer is settled under the real folder.
    // The running window must notice the change, which means the folder is looked up for each
    // offer and not once at the start.
    SetEnvironmentVariableA("USERPROFILE", (p.dossier + "\\absent").c_str());
    for (int essai = 0; essai < 200 && Lignes("REPONSE").size() < 2; essai++) PomperEtats(100, nullptr);
    auto reponses = Lignes("REPONSE");
    // Stops the test here if an answer is missing, since reponses[1] is read next.
    ASSERT_EQ(reponses.size(), 2u);
    EXPECT_EQ(reponses[1][1], "refuse");
    bool resultat = false;
    for (const auto& l : Lignes("RESULTAT"))
        if (l[0] == Hex("profil.txt") && l.size() >= 3)
            resultat = l[1] == "0" && l[2] == Hex("Enregistré dans le dossier de l'utilisateur : profil.txt");
    EXPECT_TRUE(resultat);
    {
        std::lock_guard<std::mutex> l(r.verrou);
        // The second text belongs to a notice, which Repondeur closes with OK. If this check
        // fails, the return releases the lock before r is destroyed and its thread joined.
        ASSERT_EQ(r.textes.size(), 2u);
        EXPECT_EQ(r.textes[0], "La machine vous envoie « profil.txt » (10 octets).\n\nL'enregistrer dans votre dossier (« " +
                                   p.dossier + " ») ?");
        EXPECT_EQ(r.textes[1], "La machine vous envoie « aucun.txt » (10 octets), mais cet ordinateur n'a pas de dossier "
                               "où l'enregistrer : il est refusé.");
    }
    SendMessageW(f, WM_CLOSE, 0, 0);
    PomperEtats(300, nullptr);
    DestroyWindow(f);
}

// Not a test: the 64 MiB file each way, for the figures (run by hand, see the closing note).
TEST(FichiersFenetre, SixtyFourMebibytesEachWay)
{
    // Needs its own variable besides the peer's, so the ordinary runs skip it.
    if (Variable("ORVALDE_GROS").empty()) GTEST_SKIP() << "a measured run, not a test";
    Profil p;
    Repondeur r;
    r.Demarrer();
    HWND f = Relier(&p);
    ASSERT_EQ(LaLiaison.relie.load(), 1);
    std::string gros = p.dossier + "\\gros.bin";
    Creer(gros, 64ull << 20, std::string(4096, 'g'));
    std::vector<std::u16string> etats;
    // The peer's file comes first and is awaited under its final name, for at least 120 seconds if
    // it does not arrive; the client's file is dropped after that, so the two transfers do not
    // share the link.
    for (int essai = 0; essai < 1200 && !Existe(p.telechargements + "\\pair.bin"); essai++) PomperEtats(100, &etats);
    PostMessageW(f, WM_DROPFILES, (WPARAM)Depot({gros}), 0);
    for (int essai = 0; essai < 1200 && Lignes("FICHIER").size() < 2; essai++) PomperEtats(100, &etats);
    // The last word is printed when the line has it. Nothing is checked here beyond the link
    // itself.
    for (const auto& l : Lignes("FICHIER")) printf("FICHIER %s %s %s\n", l[0].c_str(), l[1].c_str(), l.size() > 4 ? l[4].c_str() : "");
    for (const auto& l : Lignes("RESULTAT")) printf("RESULTAT %s %s\n", l[0].c_str(), l.size() > 3 ? l[3].c_str() : "");
    SendMessageW(f, WM_CLOSE, 0, 0);
    PomperEtats(300, nullptr);
    DeleteFileA(gros.c_str());
    DeleteFileA((p.telechargements + "\\pair.bin").c_str());
    DestroyWindow(f);
}
