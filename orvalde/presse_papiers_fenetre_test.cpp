// The shared clipboard under Wine against the peer, which wraps this program (see CMakeLists):
// local text and bitmaps go out once the window is in front, within their limits; the peer's
// text and images of every header size come onto the clipboard and are not sent back; a wrong
// digest and an abort change nothing; what is received behind another window waits; a new
// image mid-send restarts and text mid-image aborts it; a 39-byte image size ends the link.
#include <gtest/gtest.h>

#include <string>

#include "essai_fenetre.h"
#include "reception.h"
#include "sha2.h"

namespace {

std::string Hex(const uint8_t* d, size_t n)
{
    static const char chiffres[] = "0123456789abcdef";
    std::string h;
    for (size_t i = 0; i < n; i++) {
        h += chiffres[d[i] >> 4];
        h += chiffres[d[i] & 15];
    }
    return h;
}

std::string EmpreinteHex(const std::string& octets)
{
    uint8_t e[32];
    Sha256((const uint8_t*)octets.data(), (uint32_t)octets.size(), e);
    return Hex(e, 32);
}

std::string Utf8(const std::u16string& t)
{
    int n = WideCharToMultiByte(CP_UTF8, 0, (const WCHAR*)t.c_str(), (int)t.size(), nullptr, 0, nullptr, nullptr);
    std::string u((size_t)n, 0);
    WideCharToMultiByte(CP_UTF8, 0, (const WCHAR*)t.c_str(), (int)t.size(), &u[0], n, nullptr, nullptr);
    return u;
}

void MettreTexte(HWND proprietaire, const std::u16string& texte)
{
    ASSERT_TRUE(OpenClipboard(proprietaire));
    EmptyClipboard();
    HGLOBAL bloc = GlobalAlloc(GMEM_MOVEABLE, (texte.size() + 1) * 2);
    memcpy(GlobalLock(bloc), texte.c_str(), (texte.size() + 1) * 2);
    GlobalUnlock(bloc);
    SetClipboardData(CF_UNICODETEXT, bloc);
    CloseClipboard();
}

void MettreBitmap(HWND proprietaire, int largeur, int hauteur)
{
    HDC ecran = GetDC(nullptr);
    HBITMAP b = CreateCompatibleBitmap(ecran, largeur, hauteur);
    HDC dc = CreateCompatibleDC(ecran);
    HGDIOBJ avant = SelectObject(dc, b);
    for (int bande = 0; bande < 8; bande++) {
        RECT r = {0, bande * hauteur / 8, largeur, (bande + 1) * hauteur / 8};
        HBRUSH pinceau = CreateSolidBrush(RGB(bande * 30, 255 - bande * 30, 90));
        FillRect(dc, &r, pinceau);
        DeleteObject(pinceau);
    }
    SelectObject(dc, avant);
    DeleteDC(dc);
    ReleaseDC(nullptr, ecran);
    ASSERT_TRUE(OpenClipboard(proprietaire));
    EmptyClipboard();
    SetClipboardData(CF_BITMAP, b);
    CloseClipboard();
}

std::u16string TexteDuPressePapiers(HWND proprietaire)
{
    std::u16string t;
    if (!OpenClipboard(proprietaire)) return t;
    HANDLE h = GetClipboardData(CF_UNICODETEXT);
    const char16_t* p = h ? (const char16_t*)GlobalLock(h) : nullptr;
    if (p) {
        t = p;
        GlobalUnlock(h);
    }
    CloseClipboard();
    return t;
}

// The digest of the first n bytes of the clipboard's DIB; empty when there is none.
std::string EmpreinteDib(HWND proprietaire, size_t n)
{
    std::string e;
    if (!OpenClipboard(proprietaire)) return e;
    HANDLE h = GetClipboardData(CF_DIB);
    const char* p = h ? (const char*)GlobalLock(h) : nullptr;
    if (p && GlobalSize(h) >= n) e = EmpreinteHex(std::string(p, n));
    if (p) GlobalUnlock(h);
    CloseClipboard();
    return e;
}

size_t Compter(const std::string& texte, const std::string& motif)
{
    size_t n = 0;
    for (size_t p = texte.find(motif); p != std::string::npos; p = texte.find(motif, p + 1)) n++;
    return n;
}

std::string Journal()
{
    return LireFichier(CheminWine(Variable("ORVALDE_JOURNAL")));
}

// Pumps until the condition holds or about ten seconds pass.
template <class Condition>
bool Attendre(Condition condition)
{
    for (int essai = 0; essai < 100; essai++) {
        if (condition()) return true;
        Pomper(100);
    }
    return condition();
}

std::string LigneTexte(const std::u16string& t)
{
    std::string u = Utf8(t);
    return "TEXTE " + std::to_string(u.size()) + " " + EmpreinteHex(u);
}

// The size and digest the peer logged for the last image it sent.
bool DerniereImageEnvoyee(const std::string& journal, size_t* taille, std::string* empreinte)
{
    size_t p = journal.rfind("IMAGE ENVOYEE ");
    if (p == std::string::npos) return false;
    char e[65] = "";
    unsigned long n = 0;
    if (sscanf(journal.c_str() + p, "IMAGE ENVOYEE %lu %64s", &n, e) != 2) return false;
    *taille = n;
    *empreinte = e;
    return true;
}

}  // namespace

TEST(PressePapiersFenetre, TextAndImagesGoBothWays)
{
    if (Variable("ORVALDE_PORT").empty()) GTEST_SKIP() << "run by the peer (orvalde_presse_papiers_pair)";
    HWND f = RelierAuPair();
    ASSERT_NE(f, nullptr);
    ASSERT_EQ(LaLiaison.options & (OptionTexte | OptionImages), OptionTexte | OptionImages);
    HWND autre = CreateWindowExW(0, L"STATIC", L"autre", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 900, 600, 200, 100,
                                 nullptr, nullptr, nullptr, nullptr);
    Pomper(700);  // the first tick takes the clipboard as it is

    // Copied while another window is in front: sent once the client is in front, once.
    SetForegroundWindow(autre);
    Pomper(200);
    const std::u16string bonjour = u"Bonjour é \U0001F600";
    MettreTexte(autre, bonjour);
    Pomper(1000);
    EXPECT_EQ(Compter(Journal(), LigneTexte(bonjour)), 0u) << "nothing while behind another window";
    SetForegroundWindow(f);
    EXPECT_TRUE(Attendre([&] { return Compter(Journal(), LigneTexte(bonjour)) == 1; }));
    Pomper(1000);
    EXPECT_EQ(Compter(Journal(), LigneTexte(bonjour)), 1u) << "and only once";

    const std::u16string limite(262144, u'a');
    MettreTexte(autre, limite);
    EXPECT_TRUE(Attendre([&] { return Compter(Journal(), "TEXTE 262144 ") == 1; })) << "262144 bytes are sent";
    MettreTexte(autre, limite + u"b");
    Pomper(1200);
    EXPECT_EQ(Compter(Journal(), "TEXTE 262145 "), 0u) << "one byte more is not";

    // The peer's text reaches the clipboard and is not sent back.
    const std::u16string distant = u"Reçu du distant ✓";
    MettreTexte(autre, u"recevoir");
    EXPECT_TRUE(Attendre([&] { return TexteDuPressePapiers(autre) == distant; }));
    Pomper(1000);
    EXPECT_EQ(Compter(Journal(), LigneTexte(distant)), 0u) << "received text is not sent back";

    // The peer's images, one per header size, arrive whole on the clipboard.
    const int entetes[] = {40, 52, 56, 108, 124};
    for (size_t i = 0; i < 5; i++) {
        std::string nom = "image" + std::to_string(entetes[i]);
        MettreTexte(autre, std::u16string(nom.begin(), nom.end()));
        size_t taille = 0;
        std::string attendue;
        EXPECT_TRUE(Attendre([&] {
            std::string j = Journal();
            return Compter(j, "IMAGE ENVOYEE") == i + 1 && DerniereImageEnvoyee(j, &taille, &attendue) &&
                   EmpreinteDib(autre, taille) == attendue;
        })) << "header " << entetes[i];
    }
    Pomper(1000);
    EXPECT_EQ(Compter(Journal(), "IMAGE TAILLE"), 0u) << "received images are not sent back";

    // A wrong digest and an abort leave the clipboard as it was.
    MettreTexte(autre, u"fausse");
    EXPECT_TRUE(Attendre([&] { return Compter(Journal(), LigneTexte(u"fausse")) == 1; }));
    Pomper(1500);
    EXPECT_EQ(TexteDuPressePapiers(autre), u"fausse");

    // Text, then an image, received while another window is in front: each arrival replaces
    // what was pending, so only the image reaches the clipboard once the client is in front.
    MettreTexte(autre, u"lesdeux");
    EXPECT_TRUE(Attendre([&] { return Compter(Journal(), LigneTexte(u"lesdeux")) == 1; }));
    SetForegroundWindow(autre);
    EXPECT_TRUE(Attendre([&] { return Compter(Journal(), "IMAGE ENVOYEE") == 6; }));
    Pomper(800);
    EXPECT_EQ(TexteDuPressePapiers(autre), u"lesdeux") << "behind another window it stays pending";
    SetForegroundWindow(f);
    size_t taille = 0;
    std::string attendue;
    EXPECT_TRUE(Attendre([&] {
        return DerniereImageEnvoyee(Journal(), &taille, &attendue) && EmpreinteDib(autre, taille) == attendue;
    }));
    EXPECT_NE(TexteDuPressePapiers(autre), u"gagnant");

    // A bitmap goes as a 32-bit DIB up to 8 MiB.
    MettreBitmap(autre, 1448, 1448);
    EXPECT_TRUE(Attendre([&] { return Compter(Journal(), "IMAGE RECUE") == 1; }));
    std::string journal = Journal();
    EXPECT_NE(journal.find("1448x1448x32"), std::string::npos) << journal.substr(journal.rfind("IMAGE"));
    EXPECT_NE(journal.find("empreinte=bonne"), std::string::npos);
    EXPECT_EQ(journal.find("empreinte=fausse"), std::string::npos);
    MettreBitmap(autre, 1449, 1448);
    Pomper(2000);
    EXPECT_EQ(Compter(Journal(), "IMAGE TAILLE"), 1u) << "1449 x 1448 is over 8 MiB: not sent";

    // The peer now reads images slowly: a new bitmap mid-send restarts with its size, and text
    // copied mid-image aborts it.
    MettreTexte(autre, u"melange");
    EXPECT_TRUE(Attendre([&] { return Compter(Journal(), LigneTexte(u"melange")) == 1; }));
    Pomper(300);
    MettreBitmap(autre, 1448, 1448);
    EXPECT_TRUE(Attendre([&] { return Compter(Journal(), "IMAGE TAILLE") == 2; }));
    MettreBitmap(autre, 1440, 1440);
    EXPECT_TRUE(Attendre([&] { return Compter(Journal(), "IMAGE TAILLE") == 3; }));
    MettreTexte(autre, u"x");
    EXPECT_TRUE(Attendre([&] { return Compter(Journal(), "IMAGE ABANDON") == 1; }));
    journal = Journal();
    EXPECT_EQ(Compter(journal, "IMAGE RECUE"), 1u) << "neither interrupted image completes";
    EXPECT_NE(journal.find("IMAGE TAILLE " + std::to_string(40 + 12 + 1440 * 1440 * 4)), std::string::npos);
    EXPECT_EQ(Compter(journal, "IMAGE FAUX"), 0u);

    RECT client;
    GetClientRect(f, &client);
    Toile toile(client.right, client.bottom);
    Capturer(f, &toile);
    EcrireBmp("orvalde-presse-papiers", toile);

    // A 39-byte image size ends the link with the clipboard-image reason.
    MettreTexte(autre, u"fin");
    EXPECT_TRUE(Attendre([&] { return LaLiaison.relie.load() == 0; }));
    EXPECT_EQ(Texte(GetDlgItem(f, IdEtat)), std::u16string(TexteFinLiaison(FinImagePresseFausse)));
    EXPECT_EQ(Compter(Journal(), "IMAGE FAUX"), 0u);
    DestroyWindow(autre);
    DestroyWindow(f);
}
