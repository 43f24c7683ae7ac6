// The main window under Wine against the test peer, which wraps this program (see CMakeLists):
// the real fingerprint question answered Yes, the link's picture compared pixel by pixel with
// the peer's, the close box ending the link, then the program. Screenshots go to the build's
// screenshots folder. Without the peer's variables only the form is checked.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "essai_fenetre.h"
#include "accueil.h"
#include "fenetre.h"
#include "liaison.h"
#include "reception.h"

namespace {

// Reads a binary PPM into 0x00RRGGBB values, the layout Toile::Pixel is compared with. The result
// is empty when the file is missing or too short. A missing file leaves *w and *h untouched, so
// the caller must set them before the first call. The maximum is only stepped over: samples are
// taken as one byte each.
std::vector<uint32_t> LirePpm(const std::string& chemin, int* w, int* h)
{
    std::ifstream f(chemin, std::ios::binary);
    std::string magie;
    int maximum;
    f >> magie >> *w >> *h >> maximum;
    // Exactly one whitespace byte separates the header from the pixels; left in place, it would
    // shift every colour by one byte.
    f.get();
    std::vector<uint32_t> p((size_t)*w * *h);
    for (uint32_t& v : p) {
        unsigned char rgb[3];
        f.read((char*)rgb, 3);
        // The bytes 12 34 56 (hex) become 0x00123456.
        v = ((uint32_t)rgb[0] << 16) | (rgb[1] << 8) | rgb[2];
    }
    return f ? p : std::vector<uint32_t>();
}

// Filled by the answering thread and read by the test only after join, so it needs no lock. It
// must outlive that thread, which keeps a pointer to it.
struct Boite {
    std::string texte;
    bool vue = false;
};

// Answers the first box captioned like the window with the given button, after a screenshot.
std::thread Repondre(Boite* boite, int bouton)
{
    // A second thread is needed because the test's own thread is inside SendMessageW until the box
    // is closed. The 400 tries, 50 ms apart, give up after about 20 seconds and leave vue false.
    return std::thread([boite, bouton] {
        for (int essai = 0; essai < 400; essai++) {
            // The main window has the same caption, so the dialog class #32770 is what tells the
            // box from it.
            HWND b = FindWindowW(L"#32770", L"Vevuze r ivivuraz");
            if (b) {
                // Gives the box time to draw itself before the screenshot.
                Sleep(300);
                WCHAR t[2048] = L"";
                GetWindowTextW(GetDlgItem(b, 0xFFFF), t, 2048);
                char u[4096];
                WideCharToMultiByte(CP_UTF8, 0, t, -1, u, sizeof u, nullptr, nullptr);
                boite->texte = u;
                boite->vue = true;
                Toile ecran(GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN));
                Capturer(nullptr, &ecran);
                EcrireBmp("orvalde-question", ecran);
                // A posted WM_COMMAND with the button's id acts as a click, and the thread can end
                // without waiting for the box to close.
                PostMessageW(b, WM_COMMAND, bouton, 0);
                return;
            }
            Sleep(50);
        }
    });
}

}  // namespace

// Needs no peer. The steps build on one another: the second command line overwrites the address
// left by the first, and the wake-up then asks about "salle".
TEST(Fenetre, FormAndCommandLine)
{
    HWND f = Demarrer();
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(Texte(f), u"Vevuze r ivivuraz");
    int ids[] = {IdAdresse, IdCompte, IdMotDePasse, IdPreter, IdPartager, IdMicro, IdSeRelier, IdReveiller, IdGestion, IdEtat};
    for (int id : ids) EXPECT_NE(GetDlgItem(f, id), nullptr) << id;
    // Ten controls have an id and five are plain labels with id 0, which makes the 15 rows of the
    // form's table.
    int enfants = 0;
    for (HWND e = GetWindow(f, GW_CHILD); e; e = GetWindow(e, GW_HWNDNEXT)) enfants++;
    EXPECT_EQ(enfants, 15);
    RECT r;
    GetWindowRect(GetDlgItem(f, IdAdresse), &r);
    // GetWindowRect answers in screen coordinates; the two corners are mapped to the client area,
    // where the form's table places the address field at 200, 58.
    MapWindowPoints(nullptr, f, (POINT*)&r, 2);
    EXPECT_EQ(r.left, 200);
    EXPECT_EQ(r.top, 58);
    EXPECT_EQ(GetFocus(), GetDlgItem(f, IdAdresse)) << "no remembered account: the address has the focus";
    AppliquerLigneCommande(f, "MICRO");
    EXPECT_EQ(Texte(GetDlgItem(f, IdAdresse)), u"MICRO") << "a lone word is the address";
    EXPECT_EQ(SendMessageW(GetDlgItem(f, IdMicro), BM_GETCHECK, 0, 0), BST_UNCHECKED);
    // Only a third word can tick the microphone. The quotes are stripped from the address, and the
    // focus goes to the password, the one field the line does not give.
    AppliquerLigneCommande(f, "\"salle\" ana MICRO");
    EXPECT_EQ(Texte(GetDlgItem(f, IdAdresse)), u"salle");
    EXPECT_EQ(Texte(GetDlgItem(f, IdCompte)), u"ana");
    EXPECT_EQ(SendMessageW(GetDlgItem(f, IdMicro), BM_GETCHECK, 0, 0), BST_CHECKED);
    EXPECT_EQ(GetFocus(), GetDlgItem(f, IdMotDePasse));
    std::string reveil;
    // Started before the command is sent, since SendMessageW returns only when the wake-up has
    // been handled, its box included.
    std::thread repondeur([&] { reveil = Repondre("Réveiller", IDOK, 8000); });
    SendMessageW(f, WM_COMMAND, IdReveiller, 0);
    repondeur.join();
    EXPECT_EQ(reveil.rfind("L'adresse matérielle (MAC) de la carte réseau", 0), 0u) << "nothing known of salle: " << reveil;
    // With no address the command stops at the status line and asks nothing, so no answering
    // thread is started.
    SetWindowTextW(GetDlgItem(f, IdAdresse), L"");
    SendMessageW(f, WM_COMMAND, IdReveiller, 0);
    EXPECT_EQ(Texte(GetDlgItem(f, IdEtat)), u"Tapez d'abord l'adresse de l'ordinateur à réveiller.");
    RECT client;
    GetClientRect(f, &client);
    Toile toile(client.right, client.bottom);
    Capturer(f, &toile);
    EcrireBmp("orvalde-formulaire", toile);
    DestroyWindow(f);
}

// Follows one link from the form to the end of the program. No fingerprint is stored beforehand,
// so the question must appear; the picture is then compared, and two closes follow, the first for
// the link and the second for the window.
TEST(Fenetre, LinkShowsThePeersPictureAndCloseEndsIt)
{
    std::string port = Variable("ORVALDE_PORT"), image = Variable("ORVALDE_IMAGE");
    if (port.empty()) GTEST_SKIP() << "run by the peer (orvalde_fenetre_pair)";
    HWND f = Demarrer();
    std::string adresse = "127.0.0.1:" + port;
    SetWindowTextA(GetDlgItem(f, IdAdresse), adresse.c_str());
    SetWindowTextA(GetDlgItem(f, IdCompte), "ana");
    SetWindowTextA(GetDlgItem(f, IdMotDePasse), "secret");
    Boite boite;
    // Must be running before the link is asked for: the question blocks this thread inside
    // SendMessageW.
    std::thread repondeur = Repondre(&boite, IDYES);
    SendMessageW(f, WM_COMMAND, IdSeRelier, 0);
    repondeur.join();
    ASSERT_TRUE(boite.vue);
    EXPECT_NE(boite.texte.find("Première liaison avec cet ordinateur."), std::string::npos);
    EXPECT_NE(boite.texte.find(Variable("ORVALDE_EMPREINTE")), std::string::npos);
    ASSERT_EQ(LaLiaison.relie.load(), 1) << std::string(Texte(GetDlgItem(f, IdEtat)).begin(), Texte(GetDlgItem(f, IdEtat)).end());
    EXPECT_EQ(Texte(f), u"ana sur " + std::u16string(adresse.begin(), adresse.end()) + u" - Vevuze r ivivuraz");
    EXPECT_FALSE(IsWindowVisible(GetDlgItem(f, IdSeRelier))) << "the form hides during a link";
    // Bits 3 to 5 depend on Wine's devices: agreed is what is local among the 0xFF offered.
    MoyensLocaux moyens = {LaLiaison.pretCoche, LaLiaison.microCoche, Appels.ManettesPresentes(), Appels.SortiesSon(),
                           Appels.EntreesSon()};
    EXPECT_EQ(LaLiaison.options, OptionsLocales(moyens, 0xFF));

    AfficherEtat(u"Fichier reçu");
    // The status text reaches the title through the window's messages, so they are pumped before
    // looking. The title keeps it for 8 seconds, well beyond this wait.
    Pomper(200);
    EXPECT_EQ(Texte(f), u"Fichier reçu — " + Texte(f).substr(Texte(f).find(u"ana sur "))) << "a status text in the title";
    EXPECT_NE(Texte(f).find(u"ana sur "), std::u16string::npos);

    int w = 0, h = 0;
    std::vector<uint32_t> attendu;
    RECT client;
    bool pareil = false;
    // Up to 150 turns of 200 ms, about 30 seconds. The file is read again each turn, as it may not
    // be complete yet. When the remote screen is larger than the display the sizes never agree, so
    // all the turns are used up and the other branch below does the checking.
    for (int essai = 0; essai < 150 && !pareil; essai++) {
        Pomper(200);
        attendu = LirePpm(CheminWine(image), &w, &h);
        GetClientRect(f, &client);
        if (attendu.empty() || client.right != w || client.bottom != h) continue;
        Toile toile(w, h);
        Capturer(f, &toile);
        pareil = true;
        for (int y = 0; y < h && pareil; y++)
            for (int x = 0; x < w && pareil; x++) pareil = toile.Pixel(x, y) == attendu[(size_t)y * w + x];
        // One screenshot is enough: the matching picture, or the last try to show what differed.
        if (pareil || essai == 149) EcrireBmp("orvalde-liaison", toile);
    }
    if (w == 640) {
        EXPECT_EQ(client.right, 640) << "the window fits the remote screen exactly";
        EXPECT_EQ(client.bottom, 480);
        EXPECT_TRUE(pareil) << "the client area equals the peer's picture";
    } else {
        EXPECT_TRUE(IsZoomed(f)) << "a screen larger than the display maximises";
        Pomper(1500);
        GetClientRect(f, &client);
        Toile toile(client.right, client.bottom);
        Capturer(f, &toile);
        EcrireBmp("orvalde-grand", toile);
        // The middle column is used because a black band at the left or right side could not cover
        // it.
        EXPECT_EQ(toile.Pixel(client.right / 2, 0), 0u) << "black band above";
        EXPECT_NE(toile.Pixel(client.right / 2, client.bottom / 2), 0u) << "the scaled picture in the middle";
    }

    // SendMessageW returns once FermerLiaison is through, including its wait of up to two seconds
    // for the receiver.
    SendMessageW(f, WM_CLOSE, 0, 0);
    Pomper(300);
    EXPECT_TRUE(IsWindow(f));
    EXPECT_EQ(LaLiaison.relie.load(), 0);
    EXPECT_EQ(Texte(GetDlgItem(f, IdEtat)), u"Liaison fermée.");
    EXPECT_TRUE(IsWindowVisible(GetDlgItem(f, IdSeRelier)));
    EXPECT_EQ(Texte(f), u"Vevuze r ivivuraz");
    std::string journal = LireFichier(CheminWine(Variable("ORVALDE_JOURNAL")));
    EXPECT_NE(journal.find("RECU 5 1"), std::string::npos) << "Adieu reached the peer";
    GetClientRect(f, &client);
    Toile apres(client.right, client.bottom);
    Capturer(f, &apres);
    EcrireBmp("orvalde-apres", apres);
    SendMessageW(f, WM_CLOSE, 0, 0);
    EXPECT_FALSE(IsWindow(f)) << "a second close ends the program";
}

// The peer ends the link here, so the closing goes through the posted end-of-link message and not
// through WM_CLOSE.
TEST(Fenetre, PeerEndingTheLinkShowsWhy)
{
    std::string port = Variable("ORVALDE_PORT");
    if (port.empty()) GTEST_SKIP() << "run by the peer (orvalde_fenetre_fin)";
    HWND f = Demarrer();
    std::string adresse = "127.0.0.1:" + port;
    // Stored after Demarrer, which sets up the scratch profile, and before the link is asked for;
    // otherwise the question would block with nobody to answer it.
    EcrireReglage("Empreintes", adresse.c_str(), Variable("ORVALDE_EMPREINTE").c_str());
    SetWindowTextA(GetDlgItem(f, IdAdresse), adresse.c_str());
    SetWindowTextA(GetDlgItem(f, IdCompte), "ana");
    SetWindowTextA(GetDlgItem(f, IdMotDePasse), "secret");
    SendMessageW(f, WM_COMMAND, IdSeRelier, 0);
    ASSERT_EQ(LaLiaison.relie.load(), 1) << "a pre-seeded fingerprint asks nothing";
    // Waits up to about 10 seconds. The messages must be pumped, because the window procedure is
    // what closes the link when the posted end arrives.
    for (int essai = 0; essai < 100 && LaLiaison.relie.load(); essai++) Pomper(100);
    EXPECT_EQ(LaLiaison.relie.load(), 0);
    EXPECT_EQ(Texte(GetDlgItem(f, IdEtat)), u"La liaison est finie.");
    EXPECT_TRUE(IsWindow(f));
    DestroyWindow(f);
}

// Wine may count sound devices or not, and its waveOut and waveIn may open or fail: whatever
// it does, the peer's sound and a ticked microphone leave the link up, and a microphone that
// fails is noted once in the title and again in the final text. The test counts one device of
// each kind, so both options are agreed and the real waveform calls run.
TEST(Fenetre, SoundWithoutDevicesKeepsTheLink)
{
    std::string port = Variable("ORVALDE_PORT");
    if (port.empty()) GTEST_SKIP() << "run by the peer (orvalde_fenetre_son)";
    HWND f = Demarrer();
    printf("Wine counts %u sound outputs and %u inputs\n", Appels.SortiesSon(), Appels.EntreesSon());
    // Replaced after Demarrer, because DemarrerOrvalde sets these hooks again at every start, and
    // before the link, where the options are agreed.
    Appels.SortiesSon = []() -> uint32_t { return 1; };
    Appels.EntreesSon = []() -> uint32_t { return 1; };
    std::string adresse = "127.0.0.1:" + port;
    EcrireReglage("Empreintes", adresse.c_str(), Variable("ORVALDE_EMPREINTE").c_str());
    SetWindowTextA(GetDlgItem(f, IdAdresse), adresse.c_str());
    SetWindowTextA(GetDlgItem(f, IdCompte), "ana");
    SetWindowTextA(GetDlgItem(f, IdMotDePasse), "secret");
    SendMessageW(GetDlgItem(f, IdMicro), BM_SETCHECK, BST_CHECKED, 0);
    SendMessageW(f, WM_COMMAND, IdSeRelier, 0);
    ASSERT_EQ(LaLiaison.relie.load(), 1);
    ASSERT_EQ(LaLiaison.options & (OptionSon | OptionMicro), OptionSon | OptionMicro);
    std::string chemin = CheminWine(Variable("ORVALDE_JOURNAL"));
    // Up to about 10 seconds for the peer to note that its sound has been sent.
    for (int essai = 0; essai < 100 && LireFichier(chemin).find("SON ENVOYE 8000") == std::string::npos; essai++)
        Pomper(100);
    ASSERT_NE(LireFichier(chemin).find("SON ENVOYE 8000"), std::string::npos);
    // Leaves the microphone time either to deliver records or to report that it cannot open.
    Pomper(2000);
    EXPECT_EQ(LaLiaison.relie.load(), 1) << "the link goes on after the peer's sound";
    const std::u16string note = u" — sans micro : celui de cet ordinateur ne s'ouvre pas";
    Toile ecran(GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN));
    Capturer(nullptr, &ecran);
    EcrireBmp("orvalde-son", ecran);
    std::u16string titre = Texte(f);
    size_t notes = 0;
    // Searching again from p + 1 counts each copy of the note, so a note added twice is noticed.
    for (size_t p = titre.find(note); p != std::u16string::npos; p = titre.find(note, p + 1)) notes++;
    std::string journal = LireFichier(chemin);
    bool micro = journal.find("MICRO ") != std::string::npos;
    printf("microphone: %s\n", micro ? "records reached the peer" : notes ? "did not open" : "silent");
    // An open microphone gives 0 + 1 and a failed one 1 + 0. Silence gives 0 and a repeated note
    // 2, and both fail.
    EXPECT_EQ(notes + (micro ? 1 : 0), 1u) << "noted once, or it runs";
    EXPECT_EQ(journal.find("MICRO 48000 1 960 faux"), std::string::npos);
    SendMessageW(f, WM_CLOSE, 0, 0);
    Pomper(300);
    std::u16string etat = Texte(GetDlgItem(f, IdEtat));
    // The first 15 characters are the plain closing text; the microphone's sentence may follow it.
    EXPECT_EQ(etat.substr(0, 15), u"Liaison fermée.");
    if (notes) {
        EXPECT_EQ(etat, u"Liaison fermée.\nLe micro de cet ordinateur ne s'est pas ouvert : la liaison s'est faite sans lui.");
    }
    EXPECT_NE(LireFichier(chemin).find("RECU 5 1"), std::string::npos) << "Adieu reached the peer";
    DestroyWindow(f);
}
