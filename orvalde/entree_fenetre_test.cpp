// Keys and the pointer posted to the main window during a link reach the peer byte for byte;
// Alt+F4 goes to the remote computer and the window stays. Run by the peer (see CMakeLists).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "essai_fenetre.h"

namespace {

// Each expected line appears in the journal, in this order (stray real pointer moves may
// come between them).
bool DansLOrdre(const std::string& journal, const std::vector<std::string>& lignes, std::string* manque)
{
    size_t p = 0;
    for (const std::string& l : lignes) {
        size_t q = journal.find("0 " + l + "\n", p);
        if (q == std::string::npos) {
            *manque = l;
            return false;
        }
        p = q + l.size();
    }
    return true;
}

}  // namespace

TEST(EntreeFenetre, KeysAndPointerReachThePeerAndAltF4KeepsTheWindow)
{
    if (Variable("ORVALDE_PORT").empty()) GTEST_SKIP() << "run by the peer (orvalde_entree_pair)";
    SetCursorPos(1, 1);  // the real pointer stays off the window
    HWND f = RelierAuPair();
    ASSERT_NE(f, nullptr);
    EXPECT_TRUE(LaLiaison.options & OptionManettes) << "Wine's xinput1_4.dll is found";
    SetForegroundWindow(f);
    Pomper(200);
    struct {
        UINT message;
        WPARAM w;
        LPARAM l;
    } postes[] = {
        {WM_KEYDOWN, 'A', 0x001E0001},
        {WM_KEYUP, 'A', (LPARAM)0xC01E0001u},
        {WM_SYSKEYDOWN, VK_MENU, 0x20380001},
        {WM_SYSKEYDOWN, VK_F4, 0x203E0001},
        {WM_SYSKEYUP, VK_F4, (LPARAM)0xE03E0001u},
        {WM_SYSKEYUP, VK_MENU, (LPARAM)0xC0380001u},
        {WM_KEYDOWN, VK_CONTROL, 0x011D0001},  // right Ctrl: extended
        {WM_KEYUP, VK_CONTROL, (LPARAM)0xC11D0001u},
        {WM_KEYDOWN, 0, 0x00000001},           // scan code 0: nothing
        {WM_MOUSEMOVE, 0, MAKELPARAM(100, 200)},
        {WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(101, 201)},
        {WM_LBUTTONUP, 0, MAKELPARAM(101, 201)},
        {WM_RBUTTONDOWN, MK_RBUTTON, MAKELPARAM(639, 479)},
        {WM_RBUTTONUP, 0, MAKELPARAM(639, 479)},
        {WM_KEYDOWN, VK_SHIFT, 0x002A0001},
    };
    for (auto& p : postes) {
        PostMessageW(f, p.message, p.w, p.l);
        Pomper(30);
    }
    POINT ecran = {50, 60};
    ClientToScreen(f, &ecran);
    PostMessageW(f, WM_MOUSEWHEEL, MAKEWPARAM(0, 120), MAKELPARAM(ecran.x, ecran.y));
    Pomper(30);
    PostMessageW(f, WM_MOUSEWHEEL, MAKEWPARAM(0, (WORD)-120), MAKELPARAM(ecran.x, ecran.y));
    Pomper(30);
    SendMessageW(f, WM_KILLFOCUS, 0, 0);  // Shift still held: released remotely
    Pomper(300);
    EXPECT_TRUE(IsWindow(f)) << "Alt+F4 went to the remote computer";
    EXPECT_EQ(LaLiaison.relie.load(), 1);
    RECT client;
    GetClientRect(f, &client);
    Toile toile(client.right, client.bottom);
    Capturer(f, &toile);
    EcrireBmp("orvalde-entree", toile);

    SendMessageW(f, WM_CLOSE, 0, 0);
    EXPECT_TRUE(IsWindow(f));
    std::string journal = JournalPair("RECU 5 1 05");
    std::string manque;
    EXPECT_TRUE(DansLOrdre(journal,
                           {"RECU 2 4 021e0000", "TOUCHE 1e 0 0", "TOUCHE 1e 0 1", "TOUCHE 38 0 0", "TOUCHE 3e 0 0",
                            "TOUCHE 3e 0 1", "TOUCHE 38 0 1", "RECU 2 4 021d0100", "TOUCHE 1d 1 0", "TOUCHE 1d 1 1",
                            "RECU 3 7 036400c8000000", "SOURIS 100 200 0 0", "SOURIS 101 201 1 0",
                            "SOURIS 101 201 0 0", "SOURIS 639 479 2 0", "SOURIS 639 479 0 0", "TOUCHE 2a 0 0",
                            "SOURIS 50 60 0 -1", "SOURIS 50 60 0 1", "TOUCHE 2a 0 1", "RECU 5 1 05"},
                           &manque))
        << "missing or out of order: " << manque << "\n" << journal;
    EXPECT_EQ(journal.find("TOUCHE 00"), std::string::npos);
    EXPECT_EQ(journal.find("MANETTE"), std::string::npos) << "Wine reads every pad as absent";
    EXPECT_EQ(journal.find("FAUX"), std::string::npos);
    SendMessageW(f, WM_CLOSE, 0, 0);
    EXPECT_FALSE(IsWindow(f));
}
