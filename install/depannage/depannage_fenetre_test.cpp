// depannage under Wine against a scripted stand-in: the report window and its layout, the one
// send window and its sending dialogue, the consent question, and the test mode's result file.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "essais.h"
#include "fenetre.h"
#include "fenetres_essai.h"
#include "programme.h"

namespace {

const char* const kRapports = "Rapports techniques anonymes";

// Posted rather than sent, so the test is not blocked while the program handles the click, which
// may open a modal question.
void Cliquer(HWND fenetre, int id) {
  PostMessageA(fenetre, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), (LPARAM)GetDlgItem(fenetre, id));
}

// The texts of a window's children, one per line.
std::string TextesEnfants(HWND f) {
  std::string t;
  for (HWND c = GetWindow(f, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) t += TexteControle(c) + "\n";
  return t;
}

// Looks every 50 ms, up to 100 times, so about five seconds; null means that no visible window of
// the class appeared.
HWND Attendre(const char* classe) {
  for (int k = 0; k < 100; k++) {
    HWND f = FindWindowA(classe, nullptr);
    if (f && IsWindowVisible(f)) return f;
    Sleep(50);
  }
  return nullptr;
}

int Compter(const char* classe) {
  int n = 0;
  // Giving the window just found as the starting point makes each search go on after it.
  for (HWND f = FindWindowExA(nullptr, nullptr, classe, nullptr); f; f = FindWindowExA(nullptr, f, classe, nullptr)) n++;
  return n;
}

// A child's place in its parent's client area.
RECT Place(HWND parent, int id) {
  RECT r;
  GetWindowRect(GetDlgItem(parent, id), &r);
  // A RECT is two points in a row, so one call converts both corners from screen coordinates.
  MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&r), 2);
  return r;
}

// SetWindowPos wants the outer size, so the frame is added to the wanted client size first. The
// pumping afterwards leaves time for the new layout.
void TailleClient(HWND f, int largeur, int hauteur) {
  RECT r = {0, 0, largeur, hauteur};
  AdjustWindowRectEx(&r, GetWindowLongA(f, GWL_STYLE), FALSE, GetWindowLongA(f, GWL_EXSTYLE));
  SetWindowPos(f, nullptr, 0, 0, r.right - r.left, r.bottom - r.top, SWP_NOMOVE | SWP_NOZORDER);
  Pomper(500);
}

// An empty result can mean a clipboard that would not open, one without Unicode text, or a text
// too long for the buffer.
std::string PressePapiers() {
  std::string t;
  if (!OpenClipboard(nullptr)) return t;
  HANDLE h = GetClipboardData(CF_UNICODETEXT);
  if (h) {
    const WCHAR* w = static_cast<const WCHAR*>(GlobalLock(h));
    static char u[100000];
    int m = WideCharToMultiByte(CP_UTF8, 0, w, -1, u, sizeof u, nullptr, nullptr);
    // With a length of -1 the converted count includes the final NUL, which is left out here.
    if (m > 0) t.assign(u, static_cast<size_t>(m - 1));
    GlobalUnlock(h);
  }
  CloseClipboard();
  return t;
}

struct Doublure : DoublureEssai {
  explicit Doublure(const std::string& texte) : DoublureEssai("depannage_fenetre", texte) {}
};

// The doubled backslashes put the characters \r\n in the script; the send window is expected to
// show them as real line breaks.
const char* const kAnonyme = "QlrReleve\trapport\t=>\t40\trevision=43\\r\\nprocesseur=Intel Core i5\\r\\n\n";

}  // namespace

// Follows one user through the report window: reading, copying, resizing, viewing what is sent,
// then sending. The steps share one running program, so each starts from the state the previous
// one left.
TEST(DepannageFenetre, ReportWindowShowsCopiesAndLaysOutTheReportAndOpensOneSendWindow) {
  std::string rapport = Temporaire("depannage_rapport.txt"), contenu;
  // Stops at the first size of at least 3000 bytes, which the status line below is expected to
  // show as 3 Ko.
  for (int i = 0; contenu.size() < 3000; i++) contenu += "Périphérique " + std::to_string(i) + " : pilote présent\r\n";
  ASSERT_EQ(EcrireFichier(rapport, contenu), 1);
  Doublure d("QlrRapport\t=>\t0 fichier=" + rapport + "\nQlrReleve\taccord\t=>\t-1\n" + kAnonyme);
  ProgrammeLance p("depannage.exe", "Depannage");
  ASSERT_TRUE(p.fenetre);
  Pomper(500);  // the report is made once the window is on the screen
  EXPECT_EQ(TexteControle(p.fenetre), "Dépannage - rapport de la machine");
  HWND vue = GetDlgItem(p.fenetre, 10);
  EXPECT_EQ(TexteControle(vue), contenu);
  std::string enfants = TextesEnfants(p.fenetre);
  EXPECT_NE(enfants.find("Rapport écrit dans C:\\RAPPORT.TXT (3 Ko). Il n'est pas envoyé : vous pouvez le lire, le "
                         "copier, puis le joindre à « Suggestion ou problème »."),
            std::string::npos)
      << enfants;
  Photographier("depannage-rapport.bmp");

  Cliquer(p.fenetre, 12);
  Pomper(300);
  EXPECT_EQ(PressePapiers(), contenu);
  EXPECT_NE(TextesEnfants(p.fenetre).find("Le rapport est copié : vous pouvez le coller dans un message (Ctrl+V)."),
            std::string::npos);
  // Copying must leave the view's text unchanged.
  EXPECT_EQ(TexteControle(vue), contenu);

  // Narrower than 1,060: the two left buttons one row higher, the view shorter by as much.
  TailleClient(p.fenetre, 1100, 560);
  RECT large = Place(p.fenetre, 15), vueLarge = Place(p.fenetre, 10), fermer = Place(p.fenetre, 14);
  // At 1100 by 560 the left buttons sit at 560 - 42 = 518, on the same row as the others, and the
  // view is 460 high.
  EXPECT_EQ(large.top, 560 - 42);
  EXPECT_EQ(vueLarge.bottom - vueLarge.top, 560 - 100);
  EXPECT_EQ(fermer.left, 1100 - 132);
  TailleClient(p.fenetre, 1000, 560);
  RECT etroit = Place(p.fenetre, 15), vueEtroite = Place(p.fenetre, 10), envoyer = Place(p.fenetre, 16);
  // At a width of 1000 the left pair rises to 480 and the view shrinks to 422.
  EXPECT_EQ(etroit.top, 560 - 38 - 42);
  EXPECT_EQ(envoyer.top, 560 - 38 - 42);
  EXPECT_EQ(envoyer.left, 200);
  EXPECT_EQ(vueEtroite.bottom - vueEtroite.top, 560 - 38 - 100);
  // Fermer keeps its place on the bottom row at 518.
  EXPECT_EQ(Place(p.fenetre, 14).top, 560 - 42);

  // "Voir ce qui est envoyé" twice: one send window, brought forward.
  Cliquer(p.fenetre, 15);
  HWND envoi = Attendre("DepannageEnvoi");
  ASSERT_TRUE(envoi);
  Cliquer(p.fenetre, 15);
  // Leaves a second window the time to appear, so that a count of one means something.
  Pomper(1000);
  EXPECT_EQ(Compter("DepannageEnvoi"), 1);
  EXPECT_EQ(TexteControle(GetDlgItem(envoi, 30)), "revision=43\r\nprocesseur=Intel Core i5\r\n");
  Photographier("depannage-envoi.bmp");
  PostMessageA(envoi, WM_COMMAND, 32, 0);
  EXPECT_TRUE(AttendreQue([] { return Compter("DepannageEnvoi") == 0; }));

  // "Envoyer le journal maintenant" asks at once; the sending is polled until it arrives.
  d.Changer(std::string("QlrRapport\t=>\t0 fichier=") + rapport + "\nQlrReleve\taccord\t=>\t-1\n" + kAnonyme +
            "QlrReleve\tetat\t=>\t0\nQlrReleve\tetat\t=>\t1\tEnvoi...\nQlrReleve\tetat\t=>\t1\tEnvoi...\n"
            "QlrReleve\tetat\t=>\t2\tReçu.\n");
  Cliquer(p.fenetre, 16);
  std::string question = RepondreEnPompant(kRapports, IDYES);
  // The last sentence belongs to an automatic sending that is not accepted: the script answers -1
  // for accord.
  EXPECT_EQ(question,
            "Envoyer ce rapport à QUILOR maintenant (connexion chiffrée vers rapports.quilor-os.fr) ?\n\nIl part tel que "
            "vous le voyez : rien d'autre, ni votre nom, ni votre indicatif, ni vos fichiers, ni votre adresse IP.\n\n"
            "L'envoi automatique reste coupé : seul ce rapport part.");
  EXPECT_EQ(RepondreEnPompant(kRapports, IDOK), "Merci ! Le rapport est bien arrivé chez QUILOR.");
  std::string appels = d.Appels();
  EXPECT_NE(appels.find("QlrReleve\tenvoie\t0\n"), std::string::npos) << appels;
  // Agreeing to send this one report must not be recorded as consent to automatic sending.
  EXPECT_EQ(appels.find("accord oui"), std::string::npos);
  DeleteFileA(rapport.c_str());
}

TEST(DepannageFenetre, ReportWindowWithoutTheLibrarySaysSo) {
  Doublure d("");
  // Set before the launch, since a process receives its environment when it is created.
  SetEnvironmentVariableA("QUILOR_STANDIN_ABSENT", "1");
  ProgrammeLance p("depannage.exe", "Depannage");
  ASSERT_TRUE(p.fenetre);
  Pomper(500);
  EXPECT_EQ(TexteControle(GetDlgItem(p.fenetre, 10)),
            "Le rapport n'a pas pu être fait.\r\n\r\nCe programme a besoin de QUILOR OS (sous un autre système, il ne "
            "sait rien de la machine).");
  // The line breaks that TextesEnfants adds on both sides make this match a control's whole text,
  // not a part of one.
  EXPECT_NE(TextesEnfants(p.fenetre).find("\nAucun rapport.\n"), std::string::npos);
}

TEST(DepannageFenetre, SendWindowAloneKeepsItsButtonGreyWhileSendingAndShowsTheRefusal) {
  Doublure d(std::string("QlrReleve\taccord\t=>\t1\n") + kAnonyme + "QlrReleve\tetat\t=>\t0\n");
  // With --voir the send window opens by itself, without the report window.
  ProgrammeLance p("depannage.exe", "DepannageEnvoi", nullptr, "--voir");
  ASSERT_TRUE(p.fenetre);
  EXPECT_EQ(TexteControle(p.fenetre), "Rapports techniques anonymes - ce qui est envoyé");
  // The two spaces at the end separate the consent text from the sending message, which is still
  // empty; the refusal appears after them later on.
  EXPECT_NE(TextesEnfants(p.fenetre).find(
                "Envoi automatique : accepté (Paramètres, page « Ce qui manque », pour changer d'avis).  \n"),
            std::string::npos)
      << TextesEnfants(p.fenetre);
  // The script ends on state 1, so the sending stays in progress until the next change of script.
  d.Changer(std::string("QlrReleve\taccord\t=>\t1\n") + kAnonyme +
            "QlrReleve\tetat\t=>\t0\nQlrReleve\tetat\t=>\t1\tEnvoi...\n");
  Cliquer(p.fenetre, 31);
  std::string question = RepondreEnPompant(kRapports, IDYES);
  EXPECT_EQ(question.rfind("Envoyer ce rapport à QUILOR maintenant", 0), 0u) << question;
  // Here consent is 1, so the sentence about automatic sending staying off has to be absent.
  EXPECT_EQ(question.find("reste coupé"), std::string::npos) << question;
  HWND bouton = GetDlgItem(p.fenetre, 31);
  EXPECT_TRUE(AttendreQue([bouton] { return !IsWindowEnabled(bouton); }));
  Pomper(1000);
  EXPECT_FALSE(IsWindowEnabled(bouton));  // still sending
  // #32770 is the window class of standard dialogues, message boxes included: none may appear
  // while the sending goes on.
  EXPECT_EQ(FindWindowA("#32770", kRapports), nullptr);
  // State 3 ends the sending: the server's message is shown and the button can be used again.
  d.Changer(std::string("QlrReleve\taccord\t=>\t1\n") + kAnonyme +
            "QlrReleve\tetat\t=>\t3\tLe serveur a refusé le rapport.\n");
  EXPECT_EQ(RepondreEnPompant(kRapports, IDOK), "Le serveur a refusé le rapport.");
  EXPECT_TRUE(AttendreQue([bouton] { return IsWindowEnabled(bouton) != 0; }));
  EXPECT_NE(TextesEnfants(p.fenetre).find("pour changer d'avis).  Le serveur a refusé le rapport.\n"), std::string::npos);
  // Its window is the program's: closing it ends the program.
  PostMessageA(p.fenetre, WM_COMMAND, 32, 0);
  EXPECT_EQ(p.CodeDeSortie(10000), 0u);
}

TEST(DepannageFenetre, ConsentQuestionRecordsTheAnswerOnlyThroughItsButtons) {
  {
    Doublure d("QlrReleve\taccord\t=>\t-1\n");
    ProgrammeLance p("depannage.exe", "DepannageQuestion", nullptr, "--question");
    ASSERT_TRUE(p.fenetre);
    // Without a system menu the title bar has no close button, which leaves the answer to the
    // window's own buttons.
    EXPECT_EQ(GetWindowLongA(p.fenetre, GWL_STYLE) & WS_SYSMENU, 0);
    Photographier("depannage-question.bmp");
    Cliquer(p.fenetre, 40);
    EXPECT_EQ(p.CodeDeSortie(10000), 0u);
    EXPECT_NE(d.Appels().find("QlrReleve\taccord oui\t0\n"), std::string::npos) << d.Appels();
  }
  {
    Doublure d("QlrReleve\taccord\t=>\t-1\n");
    ProgrammeLance p("depannage.exe", "DepannageQuestion", nullptr, "--question");
    ASSERT_TRUE(p.fenetre);
    // Closing by message instead of a button ends the program without recording an answer.
    PostMessageA(p.fenetre, WM_CLOSE, 0, 0);
    EXPECT_EQ(p.CodeDeSortie(10000), 0u);
    // These prefixes cover "accord oui" and "accord non" but not the plain "accord" query, which
    // the program may make.
    EXPECT_EQ(d.Appels().find("accord o"), std::string::npos);
    EXPECT_EQ(d.Appels().find("accord n"), std::string::npos);
  }
  {
    Doublure d("QlrReleve\taccord\t=>\t-1\n");
    ProgrammeLance p("depannage.exe", "DepannageQuestion", nullptr, "--question");
    ASSERT_TRUE(p.fenetre);
    // The refusing button carries IDCANCEL, and unlike WM_CLOSE it does record "non".
    Cliquer(p.fenetre, IDCANCEL);
    EXPECT_EQ(p.CodeDeSortie(10000), 0u);
    EXPECT_NE(d.Appels().find("QlrReleve\taccord non\t0\n"), std::string::npos);
  }
  // Once the answer is known, refused or accepted, the program ends by itself and records nothing
  // new.
  for (const char* accord : {"0", "1"}) {
    Doublure d(std::string("QlrReleve\taccord\t=>\t") + accord + "\n");
    ProgrammeLance p("depannage.exe", nullptr, nullptr, "--question");
    EXPECT_EQ(p.CodeDeSortie(10000), 0u) << accord;
    EXPECT_EQ(d.Appels().find("accord o"), std::string::npos);
    EXPECT_EQ(d.Appels().find("accord n"), std::string::npos);
  }
}

// Covers a report received, one refused and a missing library. The exit code is 0 only for the
// first and 3 for the others; without the library the numbers stay at 0 and the message is empty.
TEST(DepannageFenetre, TestModeWritesItsResultLine) {
  struct Cas {
    const char* fixture;
    bool absente;
    DWORD code;
    const char* ligne;
  } cas[] = {
      {"QlrReleve\taccord\t=>\t0\nQlrReleve\trapport\t=>\t812\tx\nQlrReleve\tetat\t=>\t1\tEnvoi...\n"
       "QlrReleve\tetat\t=>\t1\tEnvoi...\nQlrReleve\tetat\t=>\t2\tReçu.\n",
       false, 0, "DEPANNAGE-ENVOI RECU etat=2 rapport=812 accord=0 message=[Reçu.]\r\n"},
      {"QlrReleve\taccord\t=>\t1\nQlrReleve\trapport\t=>\t812\tx\nQlrReleve\tetat\t=>\t3\tpas de réseau\n", false, 3,
       "DEPANNAGE-ENVOI RATE etat=3 rapport=812 accord=1 message=[pas de réseau]\r\n"},
      {"", true, 3, "DEPANNAGE-ENVOI RATE etat=0 rapport=0 accord=0 message=[]\r\n"},
  };
  for (const Cas& c : cas) {
    // Removes the previous result, so that an old file cannot pass for this run's.
    DeleteFileA("C:\\depannage-essai.txt");
    Doublure d(c.fixture);
    if (c.absente) SetEnvironmentVariableA("QUILOR_STANDIN_ABSENT", "1");
    ProgrammeLance p("depannage.exe", nullptr, nullptr, "--essai-envoi");
    EXPECT_EQ(p.CodeDeSortie(20000), c.code) << c.ligne;
    EXPECT_EQ(LireFichier("C:\\depannage-essai.txt"), c.ligne);
    if (!c.absente) {
      std::string appels = d.Appels();
      // The report has to be asked for before the sending starts.
      EXPECT_LT(appels.find("QlrReleve\trapport\t65536\n"), appels.find("QlrReleve\tenvoie\t0\n")) << appels;
    }
  }
  DeleteFileA("C:\\depannage-essai.txt");
}
