// The stand-in platform library, linked at load time: its answers follow the fixture and each
// call is logged.
#include <gtest/gtest.h>

#include <windows.h>

#include <string.h>

#include <initializer_list>
#include <string>

#include "quilor.h"

namespace {

// GetTempPathA ends the folder with a backslash, so the name is appended directly.
std::string Temporaire(const char *nom) {
  char dossier[MAX_PATH];
  GetTempPathA(sizeof dossier, dossier);
  return std::string(dossier) + nom;
}

// Binary mode keeps line endings exactly as the test spells them. ASSERT_NE needs a function
// returning void, and a failure there leaves this helper but not the test that called it.
void Ecrire(const std::string &chemin, const std::string &texte) {
  FILE *f = fopen(chemin.c_str(), "wb");
  ASSERT_NE(f, nullptr);
  fwrite(texte.data(), 1, texte.size(), f);
  fclose(f);
}

// A file that can't be opened reads as empty text, so a journal that was not created compares like
// an empty one.
std::string Lire(const std::string &chemin) {
  std::string texte;
  FILE *f = fopen(chemin.c_str(), "rb");
  if (!f) return texte;
  char b[512];
  size_t n;
  while ((n = fread(b, 1, sizeof b, f)) > 0) texte.append(b, n);
  fclose(f);
  return texte;
}

// Hands the library its two files through environment variables, which works because the DLL runs
// in this same process. A test writes its fixture, makes its calls, then compares the journal
// text.
class Doublure : public ::testing::Test {
 protected:
  std::string fixture = Temporaire("quilor_test_fixture.txt");
  std::string journal = Temporaire("quilor_test_journal.txt");
  void SetUp() override {
    // A journal left by an interrupted run would break the exact comparisons, so it goes first.
    // The fixture needs no such step: Ecrire truncates it.
    DeleteFileA(journal.c_str());
    SetEnvironmentVariableA("QUILOR_STANDIN", fixture.c_str());
    SetEnvironmentVariableA("QUILOR_STANDIN_LOG", journal.c_str());
  }
  void TearDown() override {
    // A null value removes the variable, so later tests in the process do not inherit these paths.
    SetEnvironmentVariableA("QUILOR_STANDIN", nullptr);
    SetEnvironmentVariableA("QUILOR_STANDIN_LOG", nullptr);
    DeleteFileA(fixture.c_str());
    DeleteFileA(journal.c_str());
  }
};

TEST_F(Doublure, AnswersFromTheFixtureAndLogsEachCall) {
  // This fixture mixes a comment line, CRLF endings and accented text; the strings expected below
  // carry no trailing CR.
  Ecrire(fixture,
         "# essai\r\nlangue\t1\r\ntraduction\tRégler\tEinstellen\r\ninfo\t6\tF4QLR,JN18du\r\n"
         "lancer\t1\r\ncommande\tverifier\t1\tRien à faire\r\nlargeur\t9\r\n");
  EXPECT_EQ(QlrLangue(0, 0), 1);
  char sortie[2048];
  // The result is the length without the NUL: "Einstellen" has 10 bytes. An unknown text gives 0.
  EXPECT_EQ(QlrTraduit("Régler", sortie, sizeof sortie), 10);
  EXPECT_STREQ(sortie, "Einstellen");
  EXPECT_EQ(QlrTraduit("Inconnu", sortie, sizeof sortie), 0);
  EXPECT_NE(QlrInfo(QlrInfoStation, sortie, sizeof sortie), 0);
  EXPECT_STREQ(sortie, "F4QLR,JN18du");
  EXPECT_EQ(QlrInfo(QlrInfoVersion, sortie, sizeof sortie), 0);
  EXPECT_EQ(QlrLancer("scribel", "C:\\RAPPORT.TXT"), 1);
  char reponse[240];
  EXPECT_EQ(MajCommande("verifier", reponse, sizeof reponse), 1);
  EXPECT_STREQ(reponse, "Rien à faire");
  EXPECT_EQ(MajCommande("autre", reponse, sizeof reponse), 0);
  // Three characters at the fixture's width of 9 make 27; counting the five UTF-8 bytes would give
  // 45.
  EXPECT_EQ(InterfaceLargeurTexte("Été"), 27);  // characters, not bytes
  // The whole journal is compared, so the order of calls matters and failed lookups must be logged
  // too. Output buffers and their sizes do not appear for these functions.
  EXPECT_EQ(Lire(journal),
            "QlrLangue\nQlrTraduit\tRégler\nQlrTraduit\tInconnu\nQlrInfo\t6\nQlrInfo\t0\n"
            "QlrLancer\tscribel\tC:\\RAPPORT.TXT\nMajCommande\tverifier\nMajCommande\tautre\n"
            "InterfaceLargeurTexte\tÉté\n");
}

TEST_F(Doublure, WithoutFixtureNothingIsTranslated) {
  // SetUp leaves the fixture alone, so one surviving from an interrupted run has to be removed
  // here.
  DeleteFileA(fixture.c_str());
  EXPECT_EQ(QlrLangue(0, 0), 0);
  char sortie[16] = "x";
  EXPECT_EQ(QlrTraduit("Régler", sortie, sizeof sortie), 0);
  EXPECT_EQ(QlrInfo(QlrInfoStation, sortie, sizeof sortie), 0);
  // The buffer started as "x", so an empty string shows that a failed call still writes the
  // terminator.
  EXPECT_STREQ(sortie, "");
  InfoMaj info = {};
  info.taille = sizeof info;
  MajInfo(&info);
  // The size set just before comes back as 0: without a fixture, MajInfo clears that field.
  EXPECT_EQ(info.taille, 0u);
}

TEST_F(Doublure, TranslationIsCutToTheCallersBuffer) {
  Ecrire(fixture, "langue\t1\ntraduction\tRégler\tEinstellen\n");
  char sortie[5];
  // Five bytes hold four characters and the NUL. The result counts what was written, 4, and not
  // the full 10.
  EXPECT_EQ(QlrTraduit("Régler", sortie, sizeof sortie), 4);
  EXPECT_STREQ(sortie, "Eins");
}

TEST_F(Doublure, MajInfoFillsFieldsByOffset) {
  // Each line gives a byte offset in InfoMaj and its value: 4 is phase, 24 revisionEnService, 68
  // versionEnService, 148 ceQuiChange and 732 machineComptee.
  Ecrire(fixture, "maj\t4\t2\nmaj\t24\t41\nmaj\t68\t1.4.2\nmaj\t148\tCorrections\nmaj\t732\t1\n");
  InfoMaj info = {};
  info.taille = sizeof info;
  EXPECT_EQ(MajInfo(&info), 1);
  // No line covers the size field, so it keeps the caller's value; 736 is the last offset, 732,
  // plus four bytes.
  EXPECT_EQ(info.taille, 736u);
  EXPECT_EQ(info.phase, 2u);
  EXPECT_EQ(info.revisionEnService, 41u);
  EXPECT_STREQ(info.versionEnService, "1.4.2");
  EXPECT_STREQ(info.ceQuiChange, "Corrections");
  EXPECT_EQ(info.machineComptee, 1u);
}

template <class F>
F Fonction(const char *nom) {
  // GetModuleHandleA finds a DLL that is already loaded and does not load one; the direct calls in
  // this program import it at start. The step through void (*)(void) keeps GCC from warning about
  // mismatched function types.
  return reinterpret_cast<F>(reinterpret_cast<void (*)(void)>(GetProcAddress(GetModuleHandleA("quilor.dll"), nom)));
}

TEST_F(Doublure, AnswersAreKeyedByTheInputsAndLoggedWithTheBufferSizes) {
  // Fields before "=>" are matched against the inputs, with * accepting any value; after it come
  // the return value and the text. A single text output keeps its tabs, while a written \n becomes
  // a line break.
  Ecrire(fixture,
         "QlrManque\t1\t=>\t1\tprintf\tappel\t3\tvieux.exe\n"
         "QlrManque\t*\t=>\t0\n"
         "QlrPortsCommande\tpaire COM10 COM11\t=>\t1\tPaire créée.\\nCOM10 et COM11\n");
  auto manque = Fonction<QlrIndexTexteFn>("QlrManque");
  auto ports = Fonction<QlrCommandeFn>("QlrPortsCommande");
  ASSERT_NE(manque, nullptr);
  char b[170] = "x";
  EXPECT_EQ(manque(1, b, sizeof b), 1);
  EXPECT_STREQ(b, "printf\tappel\t3\tvieux.exe");
  EXPECT_EQ(manque(2, b, sizeof b), 0);
  EXPECT_STREQ(b, "");
  char r[400];
  EXPECT_EQ(ports("paire COM10 COM11", r, sizeof r), 1);
  EXPECT_STREQ(r, "Paire créée.\nCOM10 et COM11");
  // With no matching line the command returns 0, yet the call is still logged.
  EXPECT_EQ(ports("autre", r, sizeof r), 0);
  // Here the buffer's capacity follows the inputs, so 170 and 400 would expose a caller passing
  // the wrong size.
  EXPECT_EQ(Lire(journal),
            "QlrManque\t1\t170\nQlrManque\t2\t170\nQlrPortsCommande\tpaire COM10 COM11\t400\n"
            "QlrPortsCommande\tautre\t400\n");
}

TEST_F(Doublure, LinesWithTheSameInputsAnswerInTurnTheLastRepeating) {
  Ecrire(fixture, "MajAvance\t=>\t1\nMajAvance\t=>\t2\nMajAvance\t=>\t0\n");
  auto avance = Fonction<QlrSansArgumentFn>("MajAvance");
  int vus[5];
  // Five calls meet three lines, giving 1, 2, 0, 0, 0: once the last line is reached it keeps
  // answering.
  for (int &v : vus) v = avance();
  EXPECT_EQ(vus[0], 1);
  EXPECT_EQ(vus[1], 2);
  EXPECT_EQ(vus[2], 0);
  EXPECT_EQ(vus[4], 0);
  // A changed fixture starts the turns again.
  Ecrire(fixture, "MajAvance\t=>\t5\nMajAvance\t=>\t6\n");
  EXPECT_EQ(avance(), 5);
  EXPECT_EQ(avance(), 6);
}

TEST_F(Doublure, AWaitingCallAnswersWhenItsEventIsSetAndLogsItsReturn) {
  // The option after the return value names the event that the call must wait for before it
  // answers.
  Ecrire(fixture, "QlrBtConnecte\t*\t=>\t1 attendre=essai-bt\tConnecté.\n");
  // Manual reset and initially unset: the call stays blocked until SetEvent below, and the event
  // then remains set.
  HANDLE e = CreateEventA(nullptr, TRUE, FALSE, "essai-bt");
  struct Fil {
    static DWORD WINAPI Routine(LPVOID p) {
      char etat[220];
      Fonction<QlrBtAdresseFn>("QlrBtConnecte")("00:11:22:33:44:55", etat, sizeof etat);
      // Both buffers are 220 bytes, so the copy fits. The target lives on the test's stack, hence
      // the wait for the thread before it is read.
      strcpy(static_cast<char *>(p), etat);
      return 0;
    }
  };
  char vu[220] = "";
  HANDLE fil = CreateThread(nullptr, 0, Fil::Routine, vu, 0, nullptr);
  // A timeout after 300 ms is the expected result: the call is still blocked, though its inputs
  // are already in the journal.
  EXPECT_EQ(WaitForSingleObject(fil, 300), static_cast<DWORD>(WAIT_TIMEOUT));
  EXPECT_EQ(Lire(journal), "QlrBtConnecte\t00:11:22:33:44:55\t220\n");
  SetEvent(e);
  EXPECT_EQ(WaitForSingleObject(fil, 5000), static_cast<DWORD>(WAIT_OBJECT_0));
  EXPECT_STREQ(vu, "Connecté.");
  // A waiting call logs twice: its inputs on entry, then the same inputs with "=>" and the return
  // value once it is released.
  EXPECT_EQ(Lire(journal), "QlrBtConnecte\t00:11:22:33:44:55\t220\nQlrBtConnecte\t00:11:22:33:44:55\t220\t=>\t1\n");
  CloseHandle(fil);
  CloseHandle(e);
}

TEST_F(Doublure, AnAnswerCanFillItsBufferWithoutANul) {
  Ecrire(fixture, "QlrWifiEtat\t=>\t2 sansnul\tConnecté à Maison\n");
  char b[8];
  memset(b, '#', sizeof b);
  // The buffer is declared as 4 bytes of the real 8. "Conn" takes all four with no NUL, and the
  // fifth byte, still '#', shows that nothing went past the limit. The string is built with a
  // length because no terminator exists.
  EXPECT_EQ(Fonction<QlrTexteFn>("QlrWifiEtat")(b, 4), 2);
  EXPECT_EQ(std::string(b, 5), "Conn#");
}

TEST_F(Doublure, SeveralOutputsTakeTheAnswersPiecesInOrder) {
  // With several outputs, tabs separate the pieces, which go to text and number outputs in
  // parameter order.
  Ecrire(fixture,
         "QlrWifiReseau\t0\t=>\t2\tMaison\t-48\t6\n"
         "QlrBtAppareil\t0\t=>\t3\tCasque\t00:11:22:33:44:55\taudio\n"
         "QlrEcran\t0\t=>\t1\t0\t0\t1280\t1024\tÉcran 1\n"
         "QlrEcran\t256\t=>\t1\t1920\t1080\tDELL U2412M\n");
  char nom[33];
  int dbm = 0, canal = 0;
  EXPECT_EQ(Fonction<QlrWifiReseauFn>("QlrWifiReseau")(0, nom, sizeof nom, &dbm, &canal), 2);
  EXPECT_STREQ(nom, "Maison");
  EXPECT_EQ(dbm, -48);
  EXPECT_EQ(canal, 6);
  // No line matches index 1, and this function then answers -1 where others answer 0.
  EXPECT_EQ(Fonction<QlrWifiReseauFn>("QlrWifiReseau")(1, nom, sizeof nom, &dbm, &canal), -1);
  char n[64], a[18], g[40];
  EXPECT_EQ(Fonction<QlrBtAppareilFn>("QlrBtAppareil")(0, n, 64, a, 18, g, 40), 3);
  EXPECT_STREQ(a, "00:11:22:33:44:55");
  EXPECT_STREQ(g, "audio");
  int rect[4];
  char e[40];
  EXPECT_EQ(Fonction<QlrEcranFn>("QlrEcran")(0, rect, e, sizeof e), 1);
  EXPECT_EQ(rect[2], 1280);
  EXPECT_STREQ(e, "Écran 1");
  // The line for 256 has two numbers before the name instead of four, so rect[0] and rect[1] take
  // 1920 and 1080 and the name is the third piece.
  EXPECT_EQ(Fonction<QlrEcranFn>("QlrEcran")(256, rect, e, 20), 1);
  EXPECT_EQ(rect[1], 1080);
  EXPECT_STREQ(e, "DELL U2412M");
  EXPECT_NE(Lire(journal).find("QlrBtAppareil\t0\t64\t18\t40\n"), std::string::npos);
}

TEST_F(Doublure, RecordsAreWrittenByteByByteAtTheirOffsets) {
  // Each piece is offset=value, and the offset decides how wide the write is: one byte at 3, two
  // at 4, four at 20, text at 24.
  Ecrire(fixture,
         "PareFeuRegle\t1\t=>\t1\t0=1\t1=0\t3=6\t4=1000\t6=2000\t12=192.168.1.0\t16=24\t20=7\t24=web.exe\t48=une note\n"
         "PareFeuInfo\t=>\t1\t4=1\t28=3\t136=9\n"
         "MajInfo\t=>\t1\t4=2\t52=3000000000\t68=2.1\n");
  unsigned char r[80];
  // The 0xEE filling makes bytes that no piece covers recognisable afterwards.
  memset(r, 0xEE, sizeof r);
  EXPECT_EQ(PareFeuRegle(1, r), 1);
  // Numbers are little-endian: 1000 is 0x03E8, stored as E8 03, and 2000 is 0x07D0, stored as D0
  // 07. The address takes one byte per part, and the gaps at 2, 8 to 11 and 17 to 19 keep 0xEE.
  const unsigned char attendu[] = {1, 0, 0xEE, 6, 0xE8, 3, 0xD0, 7, 0xEE, 0xEE, 0xEE, 0xEE, 192, 168, 1, 0, 24,
                                   0xEE, 0xEE, 0xEE, 7, 0, 0, 0, 'w'};
  EXPECT_EQ(memcmp(r, attendu, sizeof attendu), 0);
  EXPECT_STREQ(reinterpret_cast<char *>(r + 24), "web.exe");
  EXPECT_STREQ(reinterpret_cast<char *>(r + 48), "une note");
  EXPECT_EQ(PareFeuRegle(2, r), 0);
  // The first byte holds the record's size, 140, which the journal shows as this call's input.
  unsigned char e[140] = {140};
  EXPECT_EQ(PareFeuInfo(e), 1);
  EXPECT_EQ(e[4], 1);
  EXPECT_EQ(e[28], 3);
  EXPECT_EQ(e[136], 9);
  InfoMaj info = {};
  info.taille = sizeof info;
  EXPECT_EQ(MajInfo(&info), 1);
  EXPECT_EQ(info.taille, 736u);
  // 3000000000 is above 2147483647, so the value has to be read as unsigned.
  EXPECT_EQ(info.octetsFaits, 3000000000u);
  EXPECT_NE(Lire(journal).find("PareFeuRegle\t1\nPareFeuRegle\t2\nPareFeuInfo\t140\nMajInfo\n"), std::string::npos);
}

// Looked up by name, as the installation programs bind them.
template <typename F>
F Chercher(const char *nom) {
  return reinterpret_cast<F>(reinterpret_cast<void *>(GetProcAddress(GetModuleHandleA("quilor.dll"), nom)));
}

TEST_F(Doublure, InstallerFunctionsFillEachBufferAndLogTheirInputs) {
  Ecrire(fixture,
         "QlrVerifier\tprog.exe\t=>\t2\tGetA\\nGetB\taide.dll|b.dll\n"
         "QlrDezipper\tC:\\a.zip\t*\t=>\t1\tfait\n"
         "QlrInstallation\t2\t0\t=>\t500\tcopie\n");
  QlrVerifierFn verifier = Chercher<QlrVerifierFn>("QlrVerifier");
  QlrDezipperFn dezipper = Chercher<QlrDezipperFn>("QlrDezipper");
  QlrInstallationFn installation = Chercher<QlrInstallationFn>("QlrInstallation");
  // A missing export gives a null pointer; stopping here prevents a call through it.
  ASSERT_TRUE(verifier && dezipper && installation);
  char manque[64], fichiers[64];
  EXPECT_EQ(verifier("prog.exe", manque, sizeof manque, fichiers, sizeof fichiers), 2);
  EXPECT_STREQ(manque, "GetA\nGetB");
  EXPECT_STREQ(fichiers, "aide.dll|b.dll");
  // An unlisted program gives -10, and the buffer filled by the previous call is emptied.
  EXPECT_EQ(verifier("autre.exe", manque, sizeof manque, fichiers, sizeof fichiers), -10);
  EXPECT_STREQ(fichiers, "");
  char message[300];
  EXPECT_EQ(dezipper("C:\\a.zip", "C:\\Programmes\\a", message, sizeof message), 1);
  EXPECT_STREQ(message, "fait");
  char texte[2048];
  EXPECT_EQ(installation(2, 0, texte, sizeof texte), 500);
  EXPECT_STREQ(texte, "copie");
  // These exports are checked for presence and not called, so they leave no trace in the journal.
  for (const char *f : {"QlrVersion", "QlrDisqueTravail", "QlrNomAffiche", "QlrDesinstaller"})
    EXPECT_NE(GetProcAddress(GetModuleHandleA("quilor.dll"), f), nullptr) << f;
  EXPECT_NE(Lire(journal).find("QlrVerifier\tprog.exe\t64\t64\nQlrVerifier\tautre.exe\t64\t64\n"
                               "QlrDezipper\tC:\\a.zip\tC:\\Programmes\\a\t300\nQlrInstallation\t2\t0\t2048\n"),
            std::string::npos);
}

}  // namespace
