// The trainer window under Wine: controls, commands, an emission with its screenshot, the keying
// consent and, when run by the transceiver simulator (FT891_PORT set), keying through the CAT port.
#include "morse_fenetre.h"

#include <gtest/gtest.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <string>
#include <vector>

#include "cat.h"
#include "essais.h"

namespace {

// One picture serves the windows of these tests in turn. The window record keeps a bare pointer to
// it, so it must outlive them, which static storage ensures.
uint32_t image[BandeLargeur * BandeHauteur];

// Opens a trainer window for one test and closes it at the end of the scope. The record f belongs
// to the window and is freed during its destruction, so it must not be read once h is closed.
struct Fenetre {
  HWND h;
  FenetreMorse *f;
  Fenetre() {
    h = OuvrirFenetreMorse(GetModuleHandleA(nullptr), image, SW_SHOW);
    f = h ? EtatFenetreMorse(h) : nullptr;
    Pomper(100);
  }
  // WM_CLOSE is sent, not posted: the key is released, the port closed and the record freed before
  // SendMessageA returns. IsWindow covers a window that failed to open or is already gone.
  ~Fenetre() {
    if (IsWindow(h)) SendMessageA(h, WM_CLOSE, 0, 0);
    Pomper(50);
  }
  // Sent synchronously, so the handler has finished and f->etat can be checked on the next line.
  // The source travels in lParam as a control's handle would; null stands for a menu command.
  void Commande(int id, HWND source = nullptr) {
    SendMessageA(h, WM_COMMAND, MAKEWPARAM(id, 0), reinterpret_cast<LPARAM>(source));
  }
  std::string Texte(HWND c) {
    char t[400];
    GetWindowTextA(c, t, sizeof t);
    return t;
  }
};

// Answers the message boxes captioned "Morse" from another thread: records what each one asked
// and which button was the default, then presses the planned answer.
struct Repondeur {
  std::vector<int> reponses;
  std::vector<std::string> textes;
  std::vector<int> defauts;
  HANDLE fil = nullptr;
  volatile LONG arret = 0;

  // Keeps the longest text among the children of the box. The buttons carry a word or so, so what
  // remains is the message itself.
  static BOOL CALLBACK Enfant(HWND e, LPARAM p) {
    char t[1024];
    GetWindowTextA(e, t, sizeof t);
    std::string *s = reinterpret_cast<std::string *>(p);
    if (strlen(t) > s->size()) *s = t;
    return TRUE;
  }
  // Runs until the planned answers are used up or arret is set. A box beyond the plan gets no
  // answer and keeps the test blocked inside MessageBoxA.
  static DWORD WINAPI Boucle(LPVOID p) {
    Repondeur *r = static_cast<Repondeur *>(p);
    size_t suivant = 0;
    while (!r->arret && suivant < r->reponses.size()) {
      // #32770 is the system's dialog class, which message boxes use. The trainer's own window has
      // another class and a longer title, so it does not match.
      HWND boite = FindWindowA("#32770", "Morse");
      if (boite && IsWindowVisible(boite)) {
        std::string texte;
        EnumChildWindows(boite, Enfant, reinterpret_cast<LPARAM>(&texte));
        r->textes.push_back(texte);
        int defaut = 0;
        for (int id : {IDYES, IDNO, IDOK}) {
          HWND bouton = GetDlgItem(boite, id);
          // The low four bits of a button's style hold its type. The dialog gives BS_DEFPUSHBUTTON
          // to the button that Enter would press, so this reads the effect of MB_DEFBUTTON2.
          if (bouton && (GetWindowLongPtrA(bouton, GWL_STYLE) & 0x0F) == BS_DEFPUSHBUTTON) defaut = id;
        }
        r->defauts.push_back(defaut);
        // The text and default button are stored before the click is posted, so both are in the
        // vectors by the time MessageBoxA returns to the test.
        PostMessageA(boite, WM_COMMAND, MAKEWPARAM(r->reponses[suivant], BN_CLICKED), 0);
        // The box takes a moment to close. Without the wait below, the next search would find the
        // same box and spend the following answer on it.
        suivant++;
        while (IsWindow(boite) && !r->arret) Sleep(10);
      }
      Sleep(20);
    }
    return 0;
  }
  // The thread has to exist before the command is sent, since Cocher stays inside MessageBoxA
  // until somebody answers. The answers are in place before the body starts the thread.
  explicit Repondeur(std::vector<int> r) : reponses(std::move(r)) {
    fil = CreateThread(nullptr, 0, Boucle, this, 0, nullptr);
  }
  // The thread works on this object's members, so the destructor asks it to stop and waits for it
  // before they disappear.
  ~Repondeur() {
    InterlockedExchange(&arret, 1);
    WaitForSingleObject(fil, 5000);
    CloseHandle(fil);
  }
};

// BM_SETCHECK changes the mark without notifying the parent, so the command a real click would
// produce is sent by hand. It returns once the message boxes it raises have been answered.
void Cocher(Fenetre &w) {
  SendMessageA(w.f->caseManipuler, BM_SETCHECK, BST_CHECKED, 0);
  w.Commande(IdManipuler, w.f->caseManipuler);
}

// Clearing the box asks no question, so no Repondeur is needed around this call.
void Decocher(Fenetre &w) {
  SendMessageA(w.f->caseManipuler, BM_SETCHECK, BST_UNCHECKED, 0);
  w.Commande(IdManipuler, w.f->caseManipuler);
}

// The window as it is on the screen, as a BMP file beside the test.
void Capturer(HWND h, const char *nom) {
  RECT r;
  GetWindowRect(h, &r);
  int l = r.right - r.left, t = r.bottom - r.top;
  HDC ecran = GetDC(nullptr);
  HDC memoire = CreateCompatibleDC(ecran);
  BITMAPINFO bi = {};
  bi.bmiHeader.biSize = sizeof bi.bmiHeader;
  bi.bmiHeader.biWidth = l;
  // A positive height means rows stored bottom to top, which is also the order of a BMP file, so
  // the bits can be written without turning them over.
  bi.bmiHeader.biHeight = t;
  bi.bmiHeader.biPlanes = 1;
  bi.bmiHeader.biBitCount = 24;
  void *bits = nullptr;
  HBITMAP image = CreateDIBSection(ecran, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
  HGDIOBJ ancien = SelectObject(memoire, image);
  BitBlt(memoire, 0, 0, l, t, ecran, r.left, r.top, SRCCOPY);
  // GDI may batch its drawing. The flush makes sure BitBlt has reached the memory before bits is
  // read directly.
  GdiFlush();
  // BMP rows are padded to a multiple of four bytes: a width of 902 gives 2706 bytes of pixels,
  // rounded up to 2708.
  int ligne = (l * 3 + 3) & ~3;
  char chemin[MAX_PATH];
  snprintf(chemin, sizeof chemin, "%s/%s", QUILOR_BIN_DIR, nom);
  FILE *f = fopen(chemin, "wb");
  if (f) {
    BITMAPFILEHEADER fh = {};
    fh.bfType = 0x4D42;
    // At 24 bits there is no palette, so the pixels follow the two headers directly, at 14 + 40 =
    // 54 bytes.
    fh.bfOffBits = sizeof fh + sizeof bi.bmiHeader;
    fh.bfSize = fh.bfOffBits + ligne * t;
    fwrite(&fh, sizeof fh, 1, f);
    fwrite(&bi.bmiHeader, sizeof bi.bmiHeader, 1, f);
    fwrite(bits, ligne, t, f);
    fclose(f);
  }
  // A bitmap cannot be deleted properly while it is selected in a device context, so the former
  // one goes back first.
  SelectObject(memoire, ancien);
  DeleteObject(image);
  DeleteDC(memoire);
  ReleaseDC(nullptr, ecran);
}

}  // namespace

TEST(FenetreMorse, OpensWithItsControlsAndReadyStatus) {
  Fenetre w;
  ASSERT_NE(w.h, nullptr);
  char classe[16];
  GetClassNameA(w.h, classe, sizeof classe);
  EXPECT_STREQ(classe, "Morse");
  EXPECT_EQ(w.Texte(w.h), "Morse - entraînement à la télégraphie");
  EXPECT_STREQ(w.f->etat, "Prêt. Choisissez la leçon et les vitesses, puis « Démarrer ».");
  EXPECT_EQ(w.Texte(w.f->convertisseur), "CQ CQ DE QUILOR");
  EXPECT_EQ(w.Texte(static_cast<HWND>(w.f->parametres[ParamCaracteres].controle)), "20 mots/min");
  EXPECT_EQ(w.Texte(static_cast<HWND>(w.f->parametres[ParamLecon].controle)), "1");
  EXPECT_EQ(GetDlgCtrlID(w.f->caseManipuler), IdManipuler);
  RECT r;
  GetWindowRect(w.f->copie, &r);
  EXPECT_EQ(r.right - r.left, 650);
  // The "+" of "Effective" up to "Caractères" and beyond raises both.
  for (int i = 0; i < 9; i++) w.Commande(IdPlus + ParamEffective);
  EXPECT_EQ(w.Texte(static_cast<HWND>(w.f->parametres[ParamEffective].controle)), "21 mots/min");
  // The command named the effective speed alone, yet both labels have changed, because SurCommande
  // rewrites the four of them after a change.
  EXPECT_EQ(w.Texte(static_cast<HWND>(w.f->parametres[ParamCaracteres].controle)), "21 mots/min");
  w.Commande(IdMoins + ParamGroupes);
  // One step takes the groups from 10 to 5.
  EXPECT_EQ(w.f->parametres[ParamGroupes].valeur, 5);
  Capturer(w.h, "morse-repos.bmp");
}

TEST(FenetreMorse, ExerciseSendsOnLampAndTapeWithOrWithoutSoundDevice) {
  Fenetre w;
  // Nothing has been drawn yet, so envoye is empty and both replay and check must refuse.
  w.Commande(IdRejouer);
  EXPECT_STREQ(w.f->etat, "Rien à rejouer : lancez d'abord un exercice avec « Démarrer ».");
  w.Commande(IdVerifier);
  EXPECT_STREQ(w.f->etat, "Rien à vérifier : lancez d'abord un exercice avec « Démarrer ».");
  w.Commande(IdDemarrer);
  // 50 characters and the 9 spaces between the groups make 59.
  EXPECT_EQ(strlen(w.f->envoye), 59u);  // 10 groups of 5
  EXPECT_EQ(w.f->exerciceActif, 1);
  EXPECT_EQ(w.f->moteur.enCours, 1);
  EXPECT_EQ(GetFocus(), w.f->copie);
  printf("sound device: %s\n", w.f->moteur.appareil ? "opened" : "none, the emission goes on silently");
  int allume = 0;
  DWORD debut = GetTickCount();
  // The key state moves on with the window's timer, so the loop gives it time to run, up to 2.5
  // seconds.
  while (GetTickCount() - debut < 2500 && !allume) {
    Pomper(20);
    allume = w.f->moteur.etatCle;
  }
  EXPECT_EQ(allume, 1);
  Pomper(400);
  int colonnes = 0;
  for (uint8_t v : w.f->moteur.bande.bande) colonnes += v;
  EXPECT_GT(colonnes, 3);
  printf("tape redraw latency estimate: %d ms\n", w.f->moteur.bande.latence);
  Capturer(w.h, "morse-emission.bmp");
  // Copy it right: 100 %.
  SetWindowTextA(w.f->copie, w.f->envoye);
  // The copy field as source is what Enter in that field produces; it must lead to the check, not
  // to the converter.
  w.Commande(IdVerifier, w.f->copie);
  EXPECT_EQ(w.f->moteur.enCours, 0);
  EXPECT_EQ(w.f->exerciceActif, 0);
  EXPECT_NE(strstr(w.f->resultats[2], "(100 %)"), nullptr) << w.f->resultats[2];
  EXPECT_STREQ(w.f->etat, "Exercice corrigé. « Rejouer » réémet le même texte, « Démarrer » en tire un nouveau.");
  // Scored once only; replay sends it again.
  w.Commande(IdVerifier);
  // Scoring cleared exerciceActif but left envoye in place, which is why the check refuses here
  // while the replay below still works.
  EXPECT_STREQ(w.f->etat, "Rien à vérifier : lancez d'abord un exercice avec « Démarrer ».");
  w.Commande(IdRejouer);
  EXPECT_STREQ(w.f->etat, "Même texte, réémis.");
  EXPECT_EQ(w.f->moteur.enCours, 1);
  w.Commande(IdArreter);
  EXPECT_STREQ(w.f->etat, "Émission arrêtée.");
  w.Commande(IdArreter);
  EXPECT_STREQ(w.f->etat, "Aucune émission en cours.");
}

TEST(FenetreMorse, ConverterConvertsFromItsFieldAndSends) {
  Fenetre w;
  // Command 1 from the converter field converts instead of checking the copy.
  w.Commande(IdVerifier, w.f->convertisseur);
  EXPECT_STREQ(w.f->conv.lignes[0], "Texte -> Morse");
  // The text is the one the field receives at creation, so the conversion works without any
  // typing.
  EXPECT_STREQ(w.f->conv.lignes[1], "-.-. --.- / -.-. --.- / -.. . / --.- ..- .. .-.. --- .-.");
  EXPECT_STREQ(w.f->etat, "Conversion faite.");
  SetWindowTextA(w.f->convertisseur, "###");
  w.Commande(IdJouer);
  // The text is not empty, so this is not the empty-field message: the conversion went through but
  // gave nothing to send.
  EXPECT_STREQ(w.f->etat, "Rien à émettre : aucun caractère de ce texte n'a de code Morse.");
  SetWindowTextA(w.f->convertisseur, "...- .- / .-.-");
  w.Commande(IdJouer);
  // The first two signs become V and A, the bar separates the words, and .-.- matches no letter
  // and shows as #.
  EXPECT_STREQ(w.f->conv.lignes[1], "VA #");
  EXPECT_STREQ(w.f->etat, "Émission du texte du convertisseur sur le voyant et la bande.");
  EXPECT_EQ(w.f->moteur.enCours, 1);
  // The emission's end comes by itself with its message.
  DWORD debut = GetTickCount();
  while (w.f->moteur.enCours && GetTickCount() - debut < 8000) Pomper(50);
  Pomper(50);
  // The short message appears because sending from the converter clears exerciceActif; an exercise
  // would end with the invitation to type the copy.
  EXPECT_STREQ(w.f->etat, "Émission terminée.");
  SetWindowTextA(w.f->convertisseur, "");
  w.Commande(IdConvertir);
  EXPECT_STREQ(w.f->etat, "Tapez un texte (ou du Morse avec . et -) dans le champ du convertisseur.");
}

TEST(FenetreMorse, KeyingIsRefusedUnlessTheUserSaysYesAndNoIsTheDefault) {
  Fenetre w;
  Repondeur r({IDNO});
  Cocher(w);
  ASSERT_EQ(r.textes.size(), 1u);
  // rfind with position 0 can match at the start alone, so this tests that the warning opens the
  // message.
  EXPECT_EQ(r.textes[0].rfind("ATTENTION : LE POSTE VA ÉMETTRE.", 0), 0u) << r.textes[0];
  EXPECT_EQ(r.defauts[0], IDNO);
  EXPECT_EQ(SendMessageA(w.f->caseManipuler, BM_GETCHECK, 0, 0), BST_UNCHECKED);
  EXPECT_STREQ(w.f->etat, "Manipulation du poste non activée.");
  EXPECT_EQ(w.f->moteur.manipulation, 0);
  // The refusal comes before the port is opened, so no CAT link may exist.
  EXPECT_EQ(LiaisonCatActive(), nullptr);
}

TEST(FenetreMorse, PortThatCannotBeOpenedLeavesKeyingOff) {
  if (getenv("FT891_PORT")) GTEST_SKIP() << "run by the simulator";
  char ancien[64];
  GetPrivateProfileStringA("Radio", "PortCAT", "", ancien, sizeof ancien, "quilor.ini");
  // The test counts on COM14 being absent. The old setting is saved above and put back after the
  // inner block has closed the window.
  WritePrivateProfileStringA("Radio", "PortCAT", "COM14", "quilor.ini");
  {
    Fenetre w;
    Repondeur r({IDYES, IDOK});
    Cocher(w);
    ASSERT_EQ(r.textes.size(), 2u);
    EXPECT_NE(r.textes[1].find("Impossible d'ouvrir le port COM14 (voir Paramètres)."), std::string::npos)
        << r.textes[1];
    EXPECT_EQ(SendMessageA(w.f->caseManipuler, BM_GETCHECK, 0, 0), BST_UNCHECKED);
    // A port failure is reported in its own box and the status line keeps its former text.
    EXPECT_STREQ(w.f->etat, "Prêt. Choisissez la leçon et les vitesses, puis « Démarrer ».");
    EXPECT_EQ(w.f->moteur.manipulation, 0);
  }
  // A null value removes the key, so a setting that was absent becomes absent again instead of
  // empty.
  WritePrivateProfileStringA("Radio", "PortCAT", ancien[0] ? ancien : nullptr, "quilor.ini");
}

// The tests below run under the FT-891 simulator: ft891.py com N -- this program.
class PosteSimule : public ::testing::Test {
 protected:
  char ancien[64] = "";
  const char *port = nullptr;
  void SetUp() override {
    port = getenv("FT891_PORT");
    // Skipping here prevents the test body from running, but TearDown still runs; port is then
    // null and the settings stay untouched.
    if (!port) GTEST_SKIP() << "needs the FT-891 simulator";
    GetPrivateProfileStringA("Radio", "PortCAT", "", ancien, sizeof ancien, "quilor.ini");
    WritePrivateProfileStringA("Radio", "PortCAT", port, "quilor.ini");
  }
  void TearDown() override {
    if (port) WritePrivateProfileStringA("Radio", "PortCAT", ancien[0] ? ancien : nullptr, "quilor.ini");
  }
  std::string Journal() {
    const char *chemin = getenv("FT891_JOURNAL");
    // The journal's path is a Unix one, and Wine shows the Unix root as drive Z:.
    return chemin ? LireFichier(std::string("Z:") + chemin) : std::string();
  }
};

TEST_F(PosteSimule, KeyingAfterConsentNamesTheTransceiverAndReleasesThePortWhenCleared) {
  Fenetre w;
  {
    Repondeur r({IDYES});
    Cocher(w);
    EXPECT_EQ(r.textes.size(), 1u);
  }
  const char *id = getenv("FT891_ID_ATTENDU");
  std::string attendu = std::string("MANIPULATION DU POSTE ACTIVE sur ") + port;
  // The name is optional: without it the expected text has no dash, as when ActiverManipulation
  // receives no name.
  if (id && *id) attendu += std::string(" - ") + id;
  attendu += " : les émissions passent par la ligne DTR.";
  EXPECT_EQ(std::string(w.f->etat), attendu);
  EXPECT_EQ(w.f->moteur.manipulation, 1);
  EXPECT_NE(LiaisonCatActive(), nullptr);
  // The identification request in the simulator's journal proves that the command went out through
  // the port.
  EXPECT_NE(Journal().find("ID;"), std::string::npos) << Journal();
  // An emission keys the line (DTR on a pty is refused and ignored) and stops cleanly.
  w.Commande(IdDemarrer);
  DWORD debut = GetTickCount();
  while (!w.f->moteur.etatCle && GetTickCount() - debut < 2500) Pomper(10);
  EXPECT_EQ(w.f->moteur.etatCle, 1);
  while (w.f->moteur.etatCle && GetTickCount() - debut < 4000) Pomper(5);
  // Stopping after a full key-down and key-up lets the next line check that the key is left
  // released.
  w.Commande(IdArreter);
  EXPECT_EQ(w.f->moteur.etatCle, 0);
  Decocher(w);
  EXPECT_STREQ(w.f->etat, "Manipulation du poste désactivée.");
  EXPECT_EQ(w.f->moteur.manipulation, 0);
  // Clearing the box must also give the port back, not just stop the keying.
  EXPECT_EQ(LiaisonCatActive(), nullptr);
}

TEST_F(PosteSimule, SilentTransceiverAsksAgainAndNoClosesThePort) {
  if (!getenv("FT891_MUET")) GTEST_SKIP() << "for a silent transceiver";
  Fenetre w;
  {
    Repondeur r({IDYES, IDNO});
    Cocher(w);
    ASSERT_EQ(r.textes.size(), 2u);
    EXPECT_EQ(r.textes[1].rfind(std::string("Le poste ne répond pas aux commandes CAT sur ") + port + ".", 0), 0u)
        << r.textes[1];
    // The second question can put the transmitter on the air too, so its default must be No as
    // well.
    EXPECT_EQ(r.defauts[1], IDNO);
  }
  EXPECT_STREQ(w.f->etat, "Manipulation du poste non activée.");
  EXPECT_EQ(SendMessageA(w.f->caseManipuler, BM_GETCHECK, 0, 0), BST_UNCHECKED);
  // The port was already open when the second question was asked, so this checks that the refusal
  // closed it.
  EXPECT_EQ(LiaisonCatActive(), nullptr);
  {
    Repondeur r({IDYES, IDYES});
    Cocher(w);
  }
  // Accepted without a reply, keying becomes active and the status names the port alone.
  EXPECT_EQ(std::string(w.f->etat),
            std::string("MANIPULATION DU POSTE ACTIVE sur ") + port + " : les émissions passent par la ligne DTR.");
  EXPECT_EQ(w.f->moteur.manipulation, 1);
}
