// The suggestion form under Wine against a scripted stand-in: its controls from the settings and
// the platform, the checks' boxes, the confirmation naming the host used, a failed send saved to
// a file, and the screenshot preview.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "essais.h"
#include "fenetre.h"
#include "fenetres_essai.h"
#include "programme.h"

namespace {

const char* const kTitre = "Suggestion ou problème";

void Cliquer(HWND fenetre, int id) {
  // Posted, not sent: the handler may open a modal box, and a send would not return before that
  // box is answered. Going straight to the form, it also reaches a greyed button's handler, but it
  // doesn't change a radio button or a check box.
  PostMessageA(fenetre, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), (LPARAM)GetDlgItem(fenetre, id));
}

void Ecrire(HWND fenetre, int id, const char* utf8) {
  std::u16string t = Utf16(utf8);
  SetWindowTextW(GetDlgItem(fenetre, id), reinterpret_cast<const WCHAR*>(t.c_str()));
}

std::u16string Texte(HWND fenetre, int id) { return Utf16(TexteControle(GetDlgItem(fenetre, id)).c_str()); }

// The box captioned kTitre answered with bouton; waits for it to be gone before the next press.
std::string Boite(int bouton) { return RepondreEnPompant(kTitre, bouton); }

bool BoiteOuverte(DWORD ms) {
  // Looks every 50 ms, so 1000 ms makes 20 looks; false comes only after the whole wait. #32770 is
  // the window class of message boxes.
  for (DWORD k = 0; k < ms / 50; k++) {
    HWND b = FindWindowA("#32770", kTitre);
    if (b && IsWindowVisible(b)) return true;
    Sleep(50);
  }
  return false;
}

// [Suggestion] of the prefix's quilor.ini, set for one test and emptied after it.
struct Reglages {
  // The form reads its fields when it is created, so this object must be declared before the
  // ProgrammeLance. It is then also destroyed after it.
  explicit Reglages(const char* adresse, const char* prenom = "", const char* indicatif = "") {
    Ecrire("Adresse", adresse);
    Ecrire("Prenom", prenom);
    Ecrire("Indicatif", indicatif);
  }
  // A null key removes the whole section, including the sender's fields written by the program
  // itself.
  ~Reglages() { WritePrivateProfileStringA("Suggestion", nullptr, nullptr, "quilor.ini"); }
  static void Ecrire(const char* cle, const char* valeur) {
    WritePrivateProfileStringA("Suggestion", cle, valeur, "quilor.ini");
  }
  static std::string Lire(const char* cle) {
    char v[200];
    // A missing key and an empty one both read as "", which is enough for the checks that nothing
    // was written.
    GetPrivateProfileStringA("Suggestion", cle, "", v, sizeof v, "quilor.ini");
    return v;
  }
};

struct Doublure : DoublureEssai {
  explicit Doublure(const std::string& texte) : DoublureEssai("suggestion_fenetre", texte) {}
};

// Raw 0x00RRGGBB words of one colour, as the stand-in hands them out.
std::string Pixels(int largeur, int hauteur, uint32_t couleur) {
  std::string octets(static_cast<size_t>(largeur) * hauteur * 4, '\0');
  for (size_t i = 0; i < octets.size(); i += 4) {
    // Lowest byte first, as the words lie in memory: 0x336699 becomes 99 66 33 00, the last byte
    // coming from the string's zero fill.
    octets[i] = static_cast<char>(couleur);
    octets[i + 1] = static_cast<char>(couleur >> 8);
    octets[i + 2] = static_cast<char>(couleur >> 16);
  }
  return octets;
}

std::vector<std::string> Enregistres() {
  std::vector<std::string> noms;
  WIN32_FIND_DATAA d;
  HANDLE h = FindFirstFileA("C:\\Suggestion-*", &d);
  // No matching file is an empty list, not an error.
  if (h == INVALID_HANDLE_VALUE) return noms;
  // FindFirstFileA has already delivered the first name, hence the test at the end of the loop.
  // The names come without their directory.
  do noms.push_back(std::string("C:\\") + d.cFileName);
  while (FindNextFileA(h, &d));
  FindClose(h);
  return noms;
}

void EffacerEnregistres() {
  for (const std::string& n : Enregistres()) DeleteFileA(n.c_str());
}

}  // namespace

TEST(SuggestionFenetre, FormTakesItsSettingsTheMachineAndTheCaptureAndPreviewsIt) {
  std::string pixels = Temporaire("suggestion_pixels.raw");
  // At 1280 wide the capture is not halved, so the same size must come back in the preview's
  // title.
  ASSERT_EQ(EcrireFichier(pixels, Pixels(1280, 1024, 0x336699)), 1);
  Reglages reglages("https://localhost:1/s", "Éloïse");
  Doublure doublure("QlrMachine\t=>\t1\tQLR-0042\n"
                    "info\t6\tf4abc, JN18du\n"
                    "QlrCaptureEcran\t*\t=>\t1 fichier=" + pixels + "\t1280\t1024\n");
  ProgrammeLance p("suggestion.exe", "Suggestion");
  ASSERT_TRUE(p.fenetre);
  EXPECT_EQ(TexteFenetre(p.fenetre), Utf16(kTitre));
  EXPECT_EQ(Texte(p.fenetre, 12), Utf16("Éloïse"));
  // Indicatif is empty in the settings, so the form falls back on the station's "f4abc, JN18du".
  EXPECT_EQ(Texte(p.fenetre, 14), u"F4ABC");  // the station's call sign, up to its comma
  EXPECT_EQ(IsDlgButtonChecked(p.fenetre, 10), BST_CHECKED);
  EXPECT_EQ(IsDlgButtonChecked(p.fenetre, 17), BST_CHECKED);
  EXPECT_EQ(IsDlgButtonChecked(p.fenetre, 19), BST_CHECKED);
  EXPECT_TRUE(IsWindowEnabled(GetDlgItem(p.fenetre, 19)));
  EXPECT_TRUE(IsWindowEnabled(GetDlgItem(p.fenetre, 20)));
  EXPECT_EQ(Texte(p.fenetre, 19), Utf16("Joindre la copie de l'écran (prise à l'ouverture de ce programme)"));
  // The labels all share id 0, so this one is looked for by its text among the form's children.
  bool machine = false;
  for (HWND c = GetWindow(p.fenetre, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT))
    machine |= TexteFenetre(c) == Utf16("Numéro de cette machine : QLR-0042 (tiré au hasard, il ne dit rien de vous)");
  EXPECT_TRUE(machine);
  Ecrire(p.fenetre, 16, "Le transceiver ne répond plus depuis la mise à jour.");
  Pomper(300);
  Photographier("suggestion-formulaire.bmp");

  // The preview: its title, and the picture drawn 700 x 560 at the top left of a 900 x 560 client.
  Cliquer(p.fenetre, 20);
  HWND apercu = nullptr;
  // Up to 100 looks 50 ms apart, about five seconds in all.
  for (int k = 0; k < 100 && !apercu; k++, Sleep(50)) apercu = FindWindowA("SuggestionImage", nullptr);
  ASSERT_TRUE(apercu);
  std::u16string titre = TexteFenetre(apercu);
  // Only the beginning is compared, because the title goes on with the size of the encoded PNG.
  EXPECT_EQ(titre.rfind(Utf16("Copie de l'écran qui serait jointe (1280 x 1024 points, "), 0), 0u);
  RECT cadre = {0, 0, 900, 560};
  // Turns the wanted client area into the outer size, borders and title included; the preview fits
  // its picture to the client area.
  AdjustWindowRectEx(&cadre, WS_OVERLAPPEDWINDOW, FALSE, 0);
  SetWindowPos(apercu, HWND_TOP, 0, 0, cadre.right - cadre.left, cadre.bottom - cadre.top, SWP_NOMOVE);
  Pomper(800);
  RECT client;
  GetClientRect(apercu, &client);
  EXPECT_EQ(client.right, 900);
  EXPECT_EQ(client.bottom, 560);
  POINT o = {0, 0};
  ClientToScreen(apercu, &o);
  EXPECT_EQ(PixelEcran(o.x + 10, o.y + 10), 0x336699u);
  // 1280 x 1024 in 900 x 560 is drawn 700 x 560: x = 695 is still inside the picture, x = 705 just
  // outside.
  EXPECT_EQ(PixelEcran(o.x + 695, o.y + 555), 0x336699u);
  EXPECT_EQ(PixelEcran(o.x + 705, o.y + 280), 0u);  // the rest stays black
  EXPECT_EQ(PixelEcran(o.x + 890, o.y + 10), 0u);
  Photographier("suggestion-apercu.bmp");
  PostMessageA(apercu, WM_CLOSE, 0, 0);
  Pomper(300);

  // Saved to a file with the screenshot beside it.
  EffacerEnregistres();
  // Without an address the form would first ask whether to go on, and the next box would not be
  // the saved-file one.
  Ecrire(p.fenetre, 15, "eloise@example.org");
  Cliquer(p.fenetre, 22);
  std::string enregistre = Boite(IDOK);
  EXPECT_EQ(enregistre.rfind("Enregistré : C:\\Suggestion-", 0), 0u) << enregistre;
  EXPECT_NE(enregistre.find(".txt\n(et l'image .png du même nom)\n\nEnvoyez-le à contact@quilor-os.fr."),
            std::string::npos)
      << enregistre;
  std::vector<std::string> noms = Enregistres();
  ASSERT_EQ(noms.size(), 2u);
  // The directory's order is not relied on: whichever of the two names holds .png is read.
  std::string png = LireFichier(noms[0].find(".png") != std::string::npos ? noms[0] : noms[1]);
  EXPECT_EQ(png.compare(0, 8, "\x89PNG\r\n\x1a\n"), 0);
  // Saving to a file stores the sender's fields too, not only sending.
  EXPECT_EQ(Reglages::Lire("Indicatif"), "F4ABC");
  EXPECT_EQ(Reglages::Lire("Email"), "eloise@example.org");
  EffacerEnregistres();
  DeleteFileA(pixels.c_str());
}

TEST(SuggestionFenetre, ChecksRefuseShortMessagesAndOddAddressesAndTheQuestionNamesTheHostUsed) {
  Reglages reglages("https://localhost:1/s");
  Doublure doublure("QlrMachine\t=>\t1\tQLR-0042\n");
  ProgrammeLance p("suggestion.exe", "Suggestion");
  ASSERT_TRUE(p.fenetre);
  // No capture: the box says so and stays grey, and the preview's button explains.
  EXPECT_EQ(Texte(p.fenetre, 19), Utf16("Copie de l'écran : impossible en mode texte"));
  EXPECT_FALSE(IsWindowEnabled(GetDlgItem(p.fenetre, 19)));
  EXPECT_FALSE(IsWindowEnabled(GetDlgItem(p.fenetre, 20)));
  // The button is grey, yet the posted command still reaches the form, which answers with a box.
  Cliquer(p.fenetre, 20);
  EXPECT_EQ(Boite(IDOK), "Pas de copie de l'écran (le système est en mode texte).");
  // No report from the platform.
  Cliquer(p.fenetre, 18);
  EXPECT_EQ(Boite(IDOK), "Le rapport de dépannage n'a pas pu être fait.");

  Ecrire(p.fenetre, 15, "a@b.cd");
  // Nine characters are refused and ten pass, so the two texts sit on either side of the limit.
  Ecrire(p.fenetre, 16, "123456789");
  Cliquer(p.fenetre, 21);
  EXPECT_EQ(Boite(IDOK), "Écrivez d'abord votre message (au moins quelques mots).");
  Ecrire(p.fenetre, 16, "1234567890");
  const std::string refus = "L'adresse e-mail ne semble pas juste (exemple : prenom.nom@exemple.fr).";
  // In turn: nothing before the @, two @, a space, a domain starting with a dot, a one-letter
  // ending, no dot in the domain.
  for (const char* email : {"@b.cd", "a@b@c.de", "a b@c.de", "a@.cd", "a@b.c", "a@bcd"}) {
    Ecrire(p.fenetre, 15, email);
    Cliquer(p.fenetre, 21);
    EXPECT_EQ(Boite(IDOK), refus) << email;
  }
  Ecrire(p.fenetre, 15, "a@b.cd");
  Ecrire(p.fenetre, 14, "f4abc");
  Cliquer(p.fenetre, 21);
  std::string question = Boite(IDNO);
  // The host is named without its port. The report's box is still checked, but the report could
  // not be made, so the question doesn't list it.
  EXPECT_EQ(question,
            "Voici exactement ce qui part chez QUILOR (connexion chiffrée vers localhost) :\n\n"
            "  Problème de (sans prénom) , F4ABC\n  e-mail : a@b.cd\n  message : 10 caractères\n"
            "  numéro de la machine : QLR-0042 (tiré au hasard)\n\n"
            "Rien d'autre : ni mot de passe, ni carnet de trafic, ni vos fichiers.\n\nEnvoyer ?");
  EXPECT_EQ(Reglages::Lire("Indicatif"), "");  // nothing written before the user said yes

  // An empty address asks first; No stays in the form, Yes goes on to the confirmation.
  Reglages::Ecrire("Adresse", "http://localhost:8080/s");
  Ecrire(p.fenetre, 15, "");
  Cliquer(p.fenetre, 21);
  EXPECT_EQ(Boite(IDNO), "Sans adresse e-mail, QUILOR ne pourra pas vous répondre.\n\nEnvoyer quand même ?");
  // A full second without a box shows that No ended the attempt.
  EXPECT_FALSE(BoiteOuverte(1000));
  Cliquer(p.fenetre, 21);
  Boite(IDYES);
  question = Boite(IDNO);
  EXPECT_EQ(question.rfind("Voici exactement ce qui part chez QUILOR (connexion non chiffrée vers localhost) :", 0), 0u)
      << question;
  EXPECT_NE(question.find("  e-mail : (aucune)\n"), std::string::npos) << question;
}

TEST(SuggestionFenetre, AFailedSendOffersTheFileWithTheWholeReport) {
  std::string rapport = Temporaire("suggestion_rapport.txt");
  std::string contenu;
  while (contenu.size() < 600000) contenu += "Carte son : aucune ; pilote absent ; é\r\n";
  // At over 600,000 bytes the text is longer than the program's report buffer, so the cut is
  // tested too.
  ASSERT_EQ(EcrireFichier(rapport, contenu), 1);
  Reglages reglages("https://localhost:1/s", "Jean");
  Doublure doublure("QlrMachine\t=>\t1\tQLR-0042\nQlrRapport\t=>\t0 fichier=" + rapport + "\n");
  EffacerEnregistres();
  ProgrammeLance p("suggestion.exe", "Suggestion");
  ASSERT_TRUE(p.fenetre);
  Ecrire(p.fenetre, 13, "Dupont");
  Ecrire(p.fenetre, 14, "f4abc");
  Ecrire(p.fenetre, 15, "jean@example.org");
  Ecrire(p.fenetre, 16, "La radio ne répond plus.");
  // A real click, sent to the button itself, moves the radio choice; Cliquer would only notify the
  // form.
  SendMessageA(GetDlgItem(p.fenetre, 11), BM_CLICK, 0, 0);
  Cliquer(p.fenetre, 21);
  std::string question = Boite(IDYES);
  EXPECT_EQ(question.rfind("Voici exactement ce qui part chez QUILOR (connexion chiffrée vers localhost) :\n\n"
                           "  Suggestion de Jean Dupont, F4ABC\n",
                           0),
            0u)
      << question;
  EXPECT_NE(question.find("  + le rapport de dépannage (matériel, versions, derniers messages)\n\nRien"),
            std::string::npos);
  // The send goes to port 1 of this machine, where the test counts on nothing answering.
  std::string rate = RepondreEnPompant(kTitre, IDYES);
  EXPECT_EQ(rate,
            "Le message n'est pas parti : le serveur localhost ne répond pas.\n\nVoulez-vous l'enregistrer dans un "
            "fichier (sur C:\\), pour l'envoyer vous-même à contact@quilor-os.fr ?");
  std::string enregistre = Boite(IDOK);
  // The script offers no capture, so there is neither an image line nor a second file.
  EXPECT_EQ(enregistre.find("(et l'image"), std::string::npos) << enregistre;
  std::vector<std::string> noms = Enregistres();
  ASSERT_EQ(noms.size(), 1u);
  std::string fichier = LireFichier(noms[0]);
  std::string tete = "Suggestion pour QUILOR OS - à envoyer à contact@quilor-os.fr\r\n\r\nPrénom : Jean\r\nNom : Dupont\r\n"
                     "Indicatif : F4ABC\r\nE-mail : jean@example.org\r\nMachine : QLR-0042\r\nRévision : 0\r\n\r\n"
                     "Message :\r\nLa radio ne répond plus.\r\n\r\n\r\n";
  EXPECT_EQ(fichier.substr(0, tete.size()), tete);
  // The program's buffer is 524,288 bytes, one of them for the ending NUL.
  EXPECT_EQ(fichier.size(), tete.size() + 524287);  // the report as far as the program keeps it
  EXPECT_EQ(fichier.compare(tete.size(), std::string::npos, contenu, 0, 524287), 0);
  // The sender is stored once the user says yes, before the send, so a failed send keeps it.
  EXPECT_EQ(Reglages::Lire("Indicatif"), "F4ABC");
  EXPECT_EQ(Reglages::Lire("Nom"), "Dupont");
  // The form keeps its contents.
  EXPECT_EQ(Texte(p.fenetre, 16), Utf16("La radio ne répond plus."));
  EffacerEnregistres();
  DeleteFileA(rapport.c_str());
}
