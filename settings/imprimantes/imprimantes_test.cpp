// imprimantes under Wine with the stand-in printer service: the windows in-process, the test page
// on an enhanced metafile, the console as its own process.
#include "imprimantes.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "commun.h"
#include "test/fenetre.h"

namespace {

// Both paths are shared by the tests in this process: the fixture holds the scripted answers, and
// the journal is where a test reads back which calls were made.
const std::string Fixture = Temporaire("imprimantes_test_fixture.txt");
const std::string Journal = Temporaire("imprimantes_test_journal.txt");

void Fixer(const std::string &texte) { FixerDoublure(Fixture, texte, Journal); }

// Each line gives a function, its argument, "=>", the return value and then the text handed back.
// Etiquettes has an empty state, but its TAB stays, because a printer line with fewer than six
// fields would be ignored.
const char Deux[] =
    "QlrImprimantes\t1\t=>\t1\timprimante\tBureau\tipp://192.168.1.20\tLaser\tprête\tdefaut\n"
    "QlrImprimantes\t2\t=>\t1\timprimante\tEtiquettes\tql://192.168.1.50\tQL\t\tnon\n";

TEST(FenetreImprimantes, TheSelectionIsKeptByNameAcrossAReload) {
  Fixer(std::string(Deux) + "QlrImprimantesCommande\t*\t=>\t1\tFait.\n");
  HWND f = OuvrirImprimantes(GetModuleHandleA(nullptr));
  ASSERT_NE(f, nullptr);
  Imprimantes *e = EtatImprimantes();
  EXPECT_EQ(e->imprimante, 0);  // the default
  EXPECT_TRUE(IsWindowEnabled(GetDlgItem(f, IdActualiser)));
  // Rows are 36 pixels high, so 40 pixels below the top falls in row 40 / 36 = 1, Etiquettes.
  SendMessageA(f, WM_LBUTTONDOWN, 0, MAKELPARAM(100, e->zoneImprimantes.top + 40));
  EXPECT_EQ(e->imprimante, 1);
  EXPECT_FALSE(IsWindowEnabled(GetDlgItem(f, IdActualiser)));
  // Etiquettes moves to the first place: it stays selected.
  Fixer("QlrImprimantes\t1\t=>\t1\timprimante\tEtiquettes\tql://192.168.1.50\tQL\t\tnon\n"
        "QlrImprimantes\t2\t=>\t1\timprimante\tBureau\tipp://192.168.1.20\tLaser\tprête\tdefaut\n"
        "QlrImprimantesCommande\t*\t=>\t1\tFait.\n");
  // The number of printers is unchanged; the 1 comes from the byte comparison of the old and new
  // arrays.
  EXPECT_EQ(LireImprimantes(), 1);
  // The index follows the name from 1 to 0. Keeping the old index would have sent the next command
  // to Bureau.
  EXPECT_EQ(e->imprimante, 0);
  SendMessageA(f, WM_COMMAND, IdDefaut, 0);
  // The 400 is the size of the reply buffer that ExecuterCommandeImprimante passes along.
  EXPECT_NE(LireFichier(Journal).find("QlrImprimantesCommande\tdefaut Etiquettes\t400\n"), std::string::npos);
  EXPECT_STREQ(e->etat, "Fait.");
  DestroyWindow(f);
}

struct Releve {
  std::set<COLORREF> brosses;
};
// Collects the colour of each solid brush a metafile creates, which shows what was painted without
// reading pixels. The cast is valid only after the iType check, since each record type has its own
// layout.
int CALLBACK Enregistrement(HDC, HANDLETABLE *, const ENHMETARECORD *r, int, LPARAM l) {
  if (r->iType == EMR_CREATEBRUSHINDIRECT) {
    const EMRCREATEBRUSHINDIRECT *b = reinterpret_cast<const EMRCREATEBRUSHINDIRECT *>(r);
    reinterpret_cast<Releve *>(l)->brosses.insert(b->lb.lbColor);
  }
  // A nonzero result makes the enumeration go on to the next record.
  return 1;
}

TEST(PageEssai, TheGreyRampTheBarsAndTheRulerAreDrawn) {
  // Without a file name the metafile stays in memory.
  HDC dc = CreateEnhMetaFileA(nullptr, nullptr, nullptr, nullptr);
  SYSTEMTIME h = {};
  h.wYear = 2026;
  h.wMonth = 12;
  h.wDay = 19;
  DessinerPageEssai(dc, 2480, 3508, 300, "Bureau", "Laser", h);
  HENHMETAFILE m = CloseEnhMetaFile(dc);
  Releve r;
  EnumEnhMetaFile(nullptr, m, Enregistrement, &r, nullptr);
  // The eight steps are k * 255 / 7 in whole numbers: 2 * 255 / 7 gives 72 and 3 * 255 / 7 gives
  // 109.
  for (int g : {0, 36, 72, 109, 145, 182, 218, 255}) EXPECT_TRUE(r.brosses.count(RGB(g, g, g))) << g;
  for (COLORREF c : {RGB(255, 0, 0), RGB(0, 160, 0), RGB(0, 0, 255), RGB(0, 255, 255), RGB(255, 0, 255),
                     RGB(255, 255, 0)})
    EXPECT_TRUE(r.brosses.count(c));
  DeleteEnhMetaFile(m);
  // The same page drawn on a bitmap, to look at.
  Toile t(827, 1170);
  DessinerPageEssai(t.dc, 827, 1170, 100, "Bureau", "Laser", h);
  // The last argument has to be 1 because a description was drawn; the geometry then matches the
  // page on the bitmap.
  PageEssai p = GeometrieEssai(827, 1170, 100, 1);
  EXPECT_EQ(t.Pixel(p.M, p.M), 0u);  // the outer frame
  // One dot inside the frame is still bare paper, since the text starts 3 u further in.
  EXPECT_EQ(t.Pixel(p.M + p.traitCadre + 1, p.M + p.traitCadre + 1), 0xFFFFFFu);
}

int aborts = 0;
// These functions replace the printer calls, so a failure can be placed at a chosen step. Document
// hands out job 7, Refus fails with 0 and Oui succeeds.
HDC Metafichier(const char *) { return CreateEnhMetaFileA(nullptr, nullptr, nullptr, nullptr); }
int Document(HDC, const DOCINFOA *) { return 7; }
int Refus(HDC) { return 0; }
int Oui(HDC) { return 1; }
int Abandon(HDC) {
  aborts++;
  return 1;
}

TEST(PageEssai, AFailedStartPageTakesTheDocumentBackOut) {
  // The order is create, start document, start page, end page, end document, abort. Here the start
  // of the page fails.
  DocumentGdi d = {Metafichier, Document, Refus, Oui, Oui, Abandon};
  DefinirDocumentGdi(&d);
  char erreur[EtatMessageTaille];
  EXPECT_EQ(ImprimerPageEssai("Bureau", erreur), 0);
  EXPECT_STREQ(erreur, "La page n'a pas pu être commencée.");
  // The document had been started by then, so it must be aborted exactly once.
  EXPECT_EQ(aborts, 1);
  d.debutPage = Oui;
  d.finPage = Refus;
  // DefinirDocumentGdi copies the structure, so a change to d has no effect until it is passed
  // again.
  DefinirDocumentGdi(&d);
  EXPECT_EQ(ImprimerPageEssai("Bureau", erreur), 0);
  // A page that cannot be ended also aborts the document, which brings the running total to 2.
  EXPECT_EQ(aborts, 2);
  d.finPage = Oui;
  DefinirDocumentGdi(&d);
  // On success the result is the job number that Document returned.
  EXPECT_EQ(ImprimerPageEssai("Bureau", erreur), 7) << erreur;
  // Null puts the system functions back, both for the next call and for the tests that follow.
  DefinirDocumentGdi(nullptr);
  EXPECT_EQ(ImprimerPageEssai("Nimporte", erreur), 0);  // no printer here: CreateDCA fails
  EXPECT_STREQ(erreur, "L'imprimante Nimporte n'existe pas (ou la mémoire manque).");
}

TEST(Ajout, TheManualViewSendsTheCommandAndThreePollsFollowTheSearch) {
  Fixer(std::string(Deux) +
        "QlrImprimantesCommande\treseau cherche\t=>\t1\t\n"
        "QlrImprimantesCommande\treseau etat\t=>\t1\tetat\tfinie\n"
        "QlrImprimantesCommande\treseau ligne 1\t=>\t1\ttrouvee\t1\tHP\tOJ\t192.168.1.20\tPDF\t1\tBureau\t\n"
        "QlrImprimantesCommande\tajoute Bureau ql://192.168.1.50 QL-820NWB 29mm\t=>\t1\tAjoutée.\n");
  HWND f = OuvrirImprimantes(GetModuleHandleA(nullptr));
  Imprimantes *e = EtatImprimantes();
  SendMessageA(f, WM_COMMAND, IdAjouter, 0);
  ASSERT_NE(e->ajout, nullptr);
  EXPECT_EQ(e->vueReseau, 1);
  // The search already reports "finie", so of these six polls only three still read the found
  // printers. The journal count below checks that the reading stops.
  for (int i = 0; i < 6; i++) SonderReseau();
  EXPECT_EQ(Occurrences(LireFichier(Journal), "reseau ligne 1\t420"), 3u);
  EXPECT_EQ(e->nombreTrouvees, 1);
  SendMessageA(e->ajout, WM_COMMAND, IdALaMain, 0);
  EXPECT_EQ(e->vueReseau, 0);
  SetWindowTextA(GetDlgItem(e->ajout, IdNom), "Bureau");
  // CB_SETCURSEL does not notify the parent, so the selection change is sent by hand. It comes
  // before the support is chosen, because each kind has its own list of supports.
  SendMessageA(GetDlgItem(e->ajout, IdSorte), CB_SETCURSEL, 9, 0);
  SendMessageA(e->ajout, WM_COMMAND, MAKEWPARAM(IdSorte, CBN_SELCHANGE), 0);
  SetWindowTextA(GetDlgItem(e->ajout, IdAdresse), "192.168.1.50");
  SendMessageA(GetDlgItem(e->ajout, IdSupport), CB_SETCURSEL, 1, 0);
  SendMessageA(e->ajout, WM_COMMAND, IdAjout, 0);
  EXPECT_NE(LireFichier(Journal).find("QlrImprimantesCommande\tajoute Bureau ql://192.168.1.50 QL-820NWB 29mm\t400\n"),
            std::string::npos);
  // A successful add closes the window, passes the reply to the main window's status text and
  // leaves that window enabled again.
  EXPECT_EQ(e->ajout, nullptr);
  EXPECT_STREQ(e->etat, "Ajoutée.");
  EXPECT_TRUE(IsWindowEnabled(f));
  DestroyWindow(f);
}

TEST(ChercherFamilles, TheAsciiPathAnswersAsTheLocaleDoesOnEveryLine) {
  // The lines mix plain text with control characters, hyphens, ligatures and accents, where a
  // locale comparison may differ from a byte comparison.
  const char *lignes[] = {"HP LaserJet 1020",      "hp laserjet",         "Laser\x01Jet",        "LASER-JET",
                          "Læserjet",              "Lasérjet ; é",        "xx laserjet\x7f",     "laserje",
                          "Caesar ; Cæsar",        "LaserJet\tPro",      "LA SERJET",            "12345 ; 2010"};
  for (const char *mot : {"laserjet", "LaserJet", "caesar", "ae", "2010", "é", "laser-jet"}) {
    for (const char *l : lignes) {
      size_t n = strlen(l);
      // The reference answer comes from searching the line directly with the locale comparison;
      // the catalogue walk must give the same one.
      bool lent = ContientMot(l, static_cast<int>(n), mot, ComparerLocale) != 0;
      bool rapide = !ChercherFamilles(l, n, mot, ComparerLocale).empty();
      // The walk ignores lines under five bytes, so the reference counts only from that length on.
      EXPECT_EQ(rapide, lent && n >= 5) << mot << " / " << l;
    }
  }
}

TEST(Ajout, TheCatalogueIsSearchedUnderTheLocaleAndChoosesTheKind) {
  EXPECT_TRUE(ComparerLocale("LASERJET", "laserjet", 8));
  EXPECT_FALSE(ComparerLocale("laserjex", "laserjet", 8));
  std::string catalogue = "# LaserJet en commentaire\n";
  // 62 matches are two more than the list shows, so the list limit and the reported total can be
  // told apart. The comment line above also holds the word but is not counted.
  for (int i = 0; i < 62; i++) catalogue += "HP LaserJet " + std::to_string(i) + " ; laser ; - ; PCL ; 2010 ; oui : pcl\n";
  catalogue += "Epson XP ; jet ; - ; ESC/P-R ; Wi-Fi ; 2015 ; reseau oui ; oui : usb pcl ; fin\n";
  ASSERT_TRUE(EcrireFichier("C:\\imprimantes.txt", catalogue));
  Fixer(Deux);
  HWND f = OuvrirImprimantes(GetModuleHandleA(nullptr));
  Imprimantes *e = EtatImprimantes();
  SendMessageA(f, WM_COMMAND, IdAjouter, 0);
  ASSERT_NE(e->ajout, nullptr);
  HWND mot = GetDlgItem(e->ajout, IdMot);
  SetWindowTextA(mot, "laserjet");
  ChercherCatalogue();
  EXPECT_EQ(SendMessageA(GetDlgItem(e->ajout, IdFamilles), LB_GETCOUNT, 0, 0), 60);
  char t[300];
  GetWindowTextA(GetDlgItem(e->ajout, IdResultat), t, sizeof t);
  EXPECT_STREQ(t, "62 familles trouvées (les 60 premières sont montrées) : cliquez sur la vôtre.");
  SetWindowTextA(mot, "epson");
  ChercherCatalogue();
  ASSERT_EQ(SendMessageA(GetDlgItem(e->ajout, IdFamilles), LB_GETCOUNT, 0, 0), 1);
  SendMessageA(GetDlgItem(e->ajout, IdFamilles), LB_SETCURSEL, 0, 0);
  // LB_SETCURSEL sends no notification either, so the test sends it.
  SendMessageA(e->ajout, WM_COMMAND, MAKEWPARAM(IdFamilles, LBN_SELCHANGE), 0);
  // The text after the year is "reseau oui ; oui : usb pcl", without the final "fin". The USB
  // wording prevails over the network one and gives kind 4.
  EXPECT_EQ(SendMessageA(GetDlgItem(e->ajout, IdSorte), CB_GETCURSEL, 0, 0), 4);
  DestroyWindow(f);
  DeleteFileA("C:\\imprimantes.txt");
}

// Runs the real program with its output sent to a file and returns the exit code, so the text and
// the code are checked as a console user would get them.
DWORD Console(const char *arguments, std::string *sortie) {
  std::string chemin = Temporaire("imprimantes_test_sortie.txt");
  // The TRUE makes the handle inheritable; together with the inherit flag of CreateProcessA it
  // lets the child write to the file.
  SECURITY_ATTRIBUTES sa = {sizeof sa, nullptr, TRUE};
  HANDLE h = CreateFileA(chemin.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &sa, CREATE_ALWAYS, 0, nullptr);
  std::string ligne = std::string("\"" QUILOR_BIN_DIR "/imprimantes.exe\" ") + arguments;
  STARTUPINFOA si = {};
  si.cb = sizeof si;
  si.dwFlags = STARTF_USESTDHANDLES;
  si.hStdOutput = h;
  si.hStdError = h;
  PROCESS_INFORMATION pi = {};
  // The console returns 0 or 1, so 1000 means that the process did not start.
  DWORD code = 1000;
  // The command line parameter is not const, hence the address of the string's own buffer.
  if (CreateProcessA(nullptr, &ligne[0], nullptr, nullptr, TRUE, 0, nullptr, nullptr, &si, &pi)) {
    // After ten seconds the wait gives up; a process still running then yields a code other than
    // the expected 1.
    WaitForSingleObject(pi.hProcess, 10000);
    GetExitCodeProcess(pi.hProcess, &code);
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
  }
  // Closed before the file is read, so the reader does not meet a handle still open for writing.
  CloseHandle(h);
  *sortie = LireFichier(chemin);
  return code;
}

// An image as a BMP file in the temporary folder, to be looked at.
void EcrireBmp(const Toile &t, const char *nom) {
  BITMAPFILEHEADER fh = {};
  BITMAPINFOHEADER ih = {};
  ih.biSize = sizeof ih;
  ih.biWidth = t.largeur;
  // A negative height stores the rows from top to bottom, the order in which the loop below
  // appends them. At 32 bits per pixel the rows need no padding.
  ih.biHeight = -t.hauteur;
  ih.biPlanes = 1;
  ih.biBitCount = 32;
  fh.bfType = 0x4D42;
  fh.bfOffBits = sizeof fh + sizeof ih;
  ih.biSizeImage = static_cast<DWORD>(4 * t.largeur * t.hauteur);
  fh.bfSize = fh.bfOffBits + ih.biSizeImage;
  std::string image(reinterpret_cast<char *>(&fh), sizeof fh);
  image.append(reinterpret_cast<char *>(&ih), sizeof ih);
  for (int y = 0; y < t.hauteur; y++)
    for (int x = 0; x < t.largeur; x++) {
      uint32_t p = t.Pixel(x, y);
      image.append(reinterpret_cast<char *>(&p), 4);
    }
  EcrireFichier(Temporaire(nom), image);
}

// A shown window's image, taken from the screen.
void Capturer(HWND f, const char *nom) {
  // The pixels are copied from the screen, so the window must be visible and uncovered, and
  // already painted, when this is called.
  RECT r;
  GetWindowRect(f, &r);
  Toile t(r.right - r.left, r.bottom - r.top);
  HDC ecran = GetDC(nullptr);
  BitBlt(t.dc, 0, 0, t.largeur, t.hauteur, ecran, r.left, r.top, SRCCOPY);
  ReleaseDC(nullptr, ecran);
  EcrireBmp(t, nom);
}

TEST(Ajout, BothViewsAndTheTestPageAreCapturedToBeLookedAt) {
  Fixer(std::string(Deux) +
        "QlrImprimantesCommande\treseau cherche\t=>\t1\t\n"
        "QlrImprimantesCommande\treseau etat\t=>\t1\tetat\tfinie\n"
        "QlrImprimantesCommande\treseau ligne 1\t=>\t1\ttrouvee\t1\tHP OfficeJet Pro 9010\tOfficeJet Pro 9010\t"
        "192.168.1.20\tPDF, PWG raster (d'après l'imprimante)\t1\tBureau\t\n"
        "QlrImprimantesCommande\treseau ligne 2\t=>\t1\ttrouvee\t2\tCanon\t\t192.168.1.21\tne parle aucun langage connu\t0\t\t\n");
  HWND f = OuvrirImprimantes(GetModuleHandleA(nullptr));
  Imprimantes *e = EtatImprimantes();
  SendMessageA(f, WM_COMMAND, IdAjouter, 0);
  ASSERT_NE(e->ajout, nullptr);
  SonderReseau();
  // Lets the pending messages run so that the filled list is painted before the capture.
  Pomper(100);
  Capturer(e->ajout, "imprimantes_ajout_reseau.bmp");
  SendMessageA(e->ajout, WM_COMMAND, IdALaMain, 0);
  Pomper(100);
  Capturer(e->ajout, "imprimantes_ajout_main.bmp");
  DestroyWindow(f);
  // The test page for a 300-dpi A4 area, on a bitmap.
  Toile page(2480, 3508);
  SYSTEMTIME h = {};
  GetLocalTime(&h);
  DessinerPageEssai(page.dc, 2480, 3508, 300, "Bureau", "HP OfficeJet Pro 9010", h);
  // At 300 dpi the margin is 8 * 11 = 88 dots, so this is the corner of the outer frame.
  EXPECT_EQ(page.Pixel(88, 88), 0u);
  EcrireBmp(page, "imprimantes_page_essai.bmp");
}

TEST(ConsoleImprimantes, EachRequestWithItsTextAndExitCode) {
  Fixer("");
  // The table keeps only the pointer from c_str(), so this string has to outlive it.
  static const std::string soixante = "essai " + std::string(60, 'n');
  struct Cas {
    const char *arguments, *sortie;
  } cas[] = {
      {"essai", "Aucune imprimante par defaut.\r\n"},
      {"imprimer", "imprimantes.exe essai [NOM] : imprime la page d'essai (sans NOM : sur l'imprimante par defaut)\r\n"},
      {"ESSAI Nimporte", "L'imprimante Nimporte n'existe pas (ou la mémoire manque).\r\n"},
      {soixante.c_str(), nullptr},
  };
  for (const Cas &c : cas) {
    std::string sortie;
    EXPECT_EQ(Console(c.arguments, &sortie), 1u) << c.arguments;
    // A null text marks the long name: the console keeps 39 of its 60 characters, and the message
    // shows the shortened name.
    if (c.sortie) EXPECT_EQ(sortie, c.sortie);
    else EXPECT_EQ(sortie, "L'imprimante " + std::string(39, 'n') + " n'existe pas (ou la mémoire manque).\r\n");
  }
}

}  // namespace
