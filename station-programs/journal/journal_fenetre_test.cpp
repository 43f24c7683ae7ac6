// The traffic log window under Wine, driven through its fields, keys, buttons and boxes.
#include "essai_fenetre.h"

namespace {

// Two good records after a header. The second is the later one, so it becomes index 1 and row 0 of
// the list. It has a band but no FREQ, which the Cabrillo test relies on, and only it has a
// locator.
const char *const DeuxContacts =
    "entete <EOH>\r\n"
    "<CALL:5>F4ABC <QSO_DATE:8>20240501 <TIME_ON:6>100000 <BAND:3>20m <FREQ:6>14.074 <MODE:3>FT8 "
    "<RST_SENT:3>-10 <RST_RCVD:3>-05 <NAME:4>Jean <EOR>\r\n"
    "<CALL:5>F4ABC <QSO_DATE:8>20240603 <TIME_ON:6>110000 <BAND:3>40m <MODE:2>CW <RST_SENT:3>599 "
    "<RST_RCVD:3>579 <GRIDSQUARE:6>JO62qm <EOR>\r\n";

// Today's date as YYYYMMDD in UTC, the form and time zone in which a new contact is stored, so it
// can be compared directly with a QSO_DATE field.
std::string Aujourdhui() {
  SYSTEMTIME st;
  GetSystemTime(&st);
  char t[16];
  snprintf(t, sizeof t, "%04d%02d%02d", st.wYear, st.wMonth, st.wDay);
  return t;
}

using Fenetre = FenetreEssai;

// Run as the second process of a test (QUILOR_TENIR names a file): holds the file open without
// sharing until it is ended.
const int TenuParUnAutre = [] {
  char chemin[MAX_PATH];
  // This initialiser runs before main in every process of the program. Without the variable the
  // call returns 0 and the tests run as usual; with it, the process takes the helper's path
  // instead.
  if (!GetEnvironmentVariableA("QUILOR_TENIR", chemin, sizeof chemin)) return 0;
  // Share mode 0 makes any other attempt to open the file for reading or writing fail for as long
  // as this handle lives. The handle is never closed here: it goes when the process is ended.
  HANDLE f = CreateFileA(chemin, GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  char evenement[64];
  if (!GetEnvironmentVariableA("QUILOR_TENIR_PRET", evenement, sizeof evenement)) return 0;
  HANDLE pret = OpenEventA(EVENT_MODIFY_STATE, FALSE, evenement);
  // The event is set only once the file is really held. If the open failed, the parent's wait
  // times out and its tenu_ stays false, so a test cannot pass without the lock.
  if (pret && f != INVALID_HANDLE_VALUE) SetEvent(pret);
  // Never returns, so the helper process does not reach main and runs no tests of its own.
  Sleep(INFINITE);
  return 1;
}();

// Another process holding a file open without sharing for the life of the object.
class FichierTenu {
 public:
  // Starts this same program a second time as the holder and returns once that process has
  // signalled that it has the file, or after 20 seconds. The name and the event pass through
  // environment variables, which the child inherits.
  explicit FichierTenu(const char *nom) {
    char chemin[MAX_PATH], programme[MAX_PATH];
    GetFullPathNameA(nom, sizeof chemin, chemin, nullptr);
    GetModuleFileNameA(nullptr, programme, sizeof programme);
    char evenement[64];
    // The process id in the name keeps two test runs going at the same time from signalling each
    // other's event.
    snprintf(evenement, sizeof evenement, "journal-essai-tenu-%lu", GetCurrentProcessId());
    // Created before the child starts, because the child only opens an existing event. It is
    // manual-reset and starts unset, so a signal given before the wait begins is not lost.
    HANDLE pret = CreateEventA(nullptr, TRUE, FALSE, evenement);
    SetEnvironmentVariableA("QUILOR_TENIR", chemin);
    SetEnvironmentVariableA("QUILOR_TENIR_PRET", evenement);
    STARTUPINFOA si = {};
    si.cb = sizeof si;
    char ligne[MAX_PATH + 2];
    // The quotes keep a program path with spaces as one argument. The two extra bytes of the
    // buffer are for them: MAX_PATH already counts the closing zero.
    snprintf(ligne, sizeof ligne, "\"%s\"", programme);
    if (CreateProcessA(programme, ligne, nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi_))
      tenu_ = WaitForSingleObject(pret, 20000) == WAIT_OBJECT_0;
    // Both variables are removed as soon as the child has its copy, otherwise any later process
    // started from here with this environment would also turn into a holder.
    SetEnvironmentVariableA("QUILOR_TENIR", nullptr);
    SetEnvironmentVariableA("QUILOR_TENIR_PRET", nullptr);
    CloseHandle(pret);
  }
  ~FichierTenu() {
    // A null process handle means CreateProcessA failed, and there is nothing to end or close.
    if (!pi_.hProcess) return;
    TerminateProcess(pi_.hProcess, 0);
    // TerminateProcess only requests the end. Waiting for it ensures that the child's file handle
    // is closed before the test reads the file again.
    WaitForSingleObject(pi_.hProcess, 10000);
    CloseHandle(pi_.hProcess);
    CloseHandle(pi_.hThread);
  }
  // True only when the child reported that it holds the file; the test asserts this before relying
  // on the lock.
  bool tenu_ = false;

 private:
  PROCESS_INFORMATION pi_ = {};
};

// ADIF text of that many distinct contacts, one second apart on the same day: number 3661 is
// F43661 at 010101. Times rise with the number, so after sorting contact i is at index i and the
// last one is the newest. The declared call length of 6 holds up to 9999, and the hour stays below
// 24 up to 86399.
std::string JournalDe(int contacts) {
  std::string texte = "<EOH>";
  for (int i = 0; i < contacts; i++) {
    char ligne[96];
    snprintf(ligne, sizeof ligne, "<CALL:6>F4%04d <QSO_DATE:8>20240501 <TIME_ON:6>%02d%02d%02d <EOR>\r\n", i,
             i / 3600, i / 60 % 60, i % 60);
    texte += ligne;
  }
  return texte;
}

// One text serves both the oversized file and the one held by another process: the window does not
// tell these two causes apart.
const char *const BoiteIllisible =
    "Le fichier journal.adi existe mais ne peut pas être lu (trop grand, illisible ou ouvert par un autre "
    "programme).\n\nLe fichier est laissé tel quel. Ajouter, modifier, supprimer et importer sont refusés ; la "
    "consultation, la recherche et l'export Cabrillo restent possibles.";
const char *const EtatIllisible = "journal.adi illisible : laissé tel quel, journal en lecture seule.";
const char *const FinLectureSeule =
    "\n\nLe fichier est laissé tel quel. Ajouter, modifier, supprimer et importer sont refusés ; la consultation, "
    "la recherche et l'export Cabrillo restent possibles.";
// A record whose field length runs past the end of the file, between two good ones.
const std::string Endommage = "<CALL:6>F4DAMG <NAME:999>Hans <EOR>\r\n<CALL:6>F49999 <QSO_DATE:8>20240502 "
                              "<TIME_ON:6>100000 <EOR>\r\n";

// A journal.adi that exists but could not be read whole is never replaced in that run: one box
// says why, and every change is refused on the status line.
TEST_F(Fenetre, ALogThatCannotBeReadAtStartIsNeverOverwritten) {
  // Three valid records followed by 8388608 blanks. The text exceeds the limit by its size alone,
  // and the expected count of 0 shows that the file is refused whole, not read up to the limit.
  std::string grand = JournalDe(3) + std::string(AdifTailleMax, ' ');
  struct Cas { const char *nom; std::string texte; bool tenir; std::string boite; const char *etat; int nombre; };
  // Each case gives the file, whether another process holds it, the box at start, the status line
  // of every refused change, and the contacts still shown. A file too long for the log keeps its
  // first 4000; a damaged one keeps those before the damage, so 2 or 0.
  const Cas cas[] = {
    {"over 8 MiB", grand, false, BoiteIllisible, EtatIllisible, 0},
    {"held by another program", DeuxContacts, true, BoiteIllisible, EtatIllisible, 0},
    {"4100 contacts", JournalDe(4100), false,
     "Le fichier journal.adi contient plus de 4000 contacts, plus que le journal n'en prend : seuls les 4000 "
     "premiers sont affichés.\n\nLe fichier est laissé tel quel. Ajouter, modifier, supprimer et importer sont "
     "refusés ; la consultation, la recherche et l'export Cabrillo restent possibles.",
     "journal.adi a plus de 4000 contacts : laissé tel quel, lecture seule.", JournalCapacite},
    {"a field length past the end", JournalDe(2) + Endommage, false,
     std::string("Le fichier journal.adi est endommagé après le contact 2 : la suite ne peut pas être lue et n'est "
                 "pas affichée.") + FinLectureSeule,
     "journal.adi endommagé après le contact 2 : lecture seule.", 2},
    {"damaged in its first record", "<EOH>" + Endommage, false,
     std::string("Le fichier journal.adi est endommagé dès le premier contact : aucun contact ne peut en être lu.") +
         FinLectureSeule,
     "journal.adi endommagé dès le premier contact : lecture seule.", 0},
  };
  for (const Cas &c : cas) {
    SCOPED_TRACE(c.nom);
    ASSERT_TRUE(EcrireFichier("journal.adi", c.texte));
    // The import needs a readable file here, so that its refusal can only come from the lock on
    // the log and not from a missing file.
    ASSERT_TRUE(EcrireFichier("exemple.adi", DeuxContacts));
    {
      // Released at the end of this block, before the final comparison reads journal.adi; the
      // exclusive hold would make that read fail.
      std::unique_ptr<FichierTenu> tenu(c.tenir ? new FichierTenu("journal.adi") : nullptr);
      if (tenu) {
        ASSERT_TRUE(tenu->tenu_);
      }
      {
        // The responder has to exist before the window starts, because the box opens during the
        // start and blocks it until answered.
        Repondeur r(IDOK);
        Demarrer();
        EXPECT_EQ(r.Attendre(), c.boite);
        EXPECT_EQ(r.Titre(), "Vezezar uz idavor");
      }
      EXPECT_EQ(w_->journal.nombre, c.nombre);
      Taper(IdIndicatif, "DL1AB");
      // Lets the window's timer deal with the typed call first, so its own message about the call
      // cannot replace the refusal checked below.
      Pomper(400);
      Entree(IdIndicatif);
      EXPECT_STREQ(w_->etat, c.etat);
      // The status is emptied before each command, so the same text found afterwards must have
      // been written by that command and not left by the previous one.
      AfficherEtatJournalEssai("");
      Cliquer(34);
      EXPECT_STREQ(w_->etat, c.etat);
      // With no contact read, there is no row to click, so changing, deleting and exporting are
      // tried only on a log that shows something.
      if (c.nombre > 0) {
        SendMessageA(h_, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(100, 250));
        // The click falls in row 0, the newest contact, which is the last index: 3999 for the
        // 4100-contact file, 1 for the file damaged after two.
        ASSERT_EQ(w_->journal.selection, c.nombre - 1);
        Taper(IdNom, "Paul");
        AfficherEtatJournalEssai("");
        Cliquer(30);
        EXPECT_STREQ(w_->etat, c.etat);
        AfficherEtatJournalEssai("");
        Cliquer(31);
        EXPECT_STREQ(w_->etat, c.etat);
        Repondeur r(IDOK);
        Cliquer(35);  // the export still works
        EXPECT_EQ(r.Attendre(), std::to_string(c.nombre) + " contact(s) exporté(s) dans le fichier journal.cbr.");
      }
      EXPECT_EQ(w_->journal.nombre, c.nombre);
      Fermer();
    }
    // The file must be the same byte for byte after every refused change. Comparing inside
    // EXPECT_TRUE keeps a failure from printing more than 8 MiB of text.
    EXPECT_TRUE(Journal() == c.texte);
  }
}

// A temporary file left by an earlier failed save does not block the next save; one that cannot
// be removed is named in the box.
TEST_F(Fenetre, ALeftoverTemporaryFileIsReplacedOrNamed) {
  ASSERT_TRUE(EcrireFichier("journal.adi.tmp", "reste"));
  SetFileAttributesA("journal.adi.tmp", FILE_ATTRIBUTE_READONLY);
  Demarrer();
  Taper(IdIndicatif, "F4ABC");
  Pomper(400);
  {
    Repondeur r(IDOK);
    Entree(IdIndicatif);
    // An empty answer means that no box appeared: the read-only leftover was replaced without a
    // question.
    EXPECT_EQ(r.Attendre(), "");
  }
  EXPECT_STREQ(w_->etat, "F4ABC ajouté (20m, FT8).");
  EXPECT_NE(Journal().find("<CALL:5>F4ABC "), std::string::npos);
  EXPECT_EQ(GetFileAttributesA("journal.adi.tmp"), INVALID_FILE_ATTRIBUTES);

  std::string avant = Journal();
  // A directory of that name can be neither opened for writing nor deleted as a file, so the save
  // fails at its first step.
  ASSERT_TRUE(CreateDirectoryA("journal.adi.tmp", nullptr));
  Taper(IdIndicatif, "DL1AB");
  Pomper(400);
  {
    Repondeur r(IDOK);
    Entree(IdIndicatif);
    EXPECT_EQ(r.Attendre(), "Impossible d'écrire journal.adi.tmp, le fichier temporaire de journal.adi.\n"
                            "Supprimez-le ou fermez le programme qui le tient ouvert, puis recommencez.");
  }
  EXPECT_STREQ(w_->etat, "Erreur d'écriture.");
  // The failed save does not take back the contact: the log in memory has 2, while the file keeps
  // the text it had after the first one.
  EXPECT_EQ(w_->journal.nombre, 2);
  EXPECT_EQ(Journal(), avant);
  RemoveDirectoryA("journal.adi.tmp");
}

// Follows typed text into the file: the call is trimmed and upper-cased, the decimal comma becomes
// a point, and Zoé is written Zoe, so NAME counts 3 bytes. The band comes from 14.074, while the
// mode and both reports are the form's starting values.
TEST_F(Fenetre, EnterInTheCallFieldAddsTheContactWithTheStationAndWritesTheLog) {
  Demarrer();
  EXPECT_EQ(GetFocus(), Champ(IdIndicatif));
  Taper(IdIndicatif, "  f4xyz/p ");
  Taper(IdFrequence, "14,074");
  Taper(IdNom, "Zoé");
  Entree(IdIndicatif);
  std::string j = Journal();
  EXPECT_NE(j.find("<CALL:7>F4XYZ/P <QSO_DATE:8>" + Aujourdhui() + " <TIME_ON:6>"), std::string::npos) << j;
  EXPECT_NE(j.find("<BAND:3>20m <FREQ:6>14.074 <MODE:3>FT8 <RST_SENT:3>-10 <RST_RCVD:3>-10 <NAME:3>Zoe "
                   "<STATION_CALLSIGN:5>F4QLR <MY_GRIDSQUARE:6>JN18du <EOR>\r\n"),
            std::string::npos)
      << j;
  // Searching backwards from position 0 can only match at the very start, so this checks that the
  // file begins with this header.
  EXPECT_EQ(j.rfind("Vezezar uz idavor QUILOR OS\r\n<ADIF_VER:5>3.1.4 <CREATED_TIMESTAMP:15>", 0), 0u);
  EXPECT_STREQ(w_->etat, "F4XYZ/P ajouté (20m, FT8).");
  EXPECT_EQ(Texte(IdIndicatif), "");
  EXPECT_EQ(Texte(IdNom), "");
  EXPECT_EQ(Texte(IdFrequence), "14,074");  // kept for the next contact
  EXPECT_EQ(GetFocus(), Champ(IdIndicatif));

  // Enter in another field of the form, then the button, with the mode chosen in its list.
  Taper(IdIndicatif, "DL1AB");
  // Without a frequency the band list decides: the record gets BAND 20m and no FREQ field at all.
  Taper(IdFrequence, "");
  ChoisirListe(IdMode, 1);  // CW: both reports take 599
  EXPECT_EQ(Texte(IdRstEnvoye), "599");
  EXPECT_EQ(Texte(IdRstRecu), "599");
  Taper(IdCommentaire, "qrp");
  Entree(IdCommentaire);
  Taper(IdIndicatif, "G4AAA");
  Taper(IdLocator, "io91");
  Cliquer(1);
  EXPECT_EQ(w_->journal.nombre, 3);
  j = Journal();
  EXPECT_NE(j.find("<CALL:5>DL1AB "), std::string::npos);
  EXPECT_NE(j.find("<BAND:3>20m <MODE:2>CW <RST_SENT:3>599 <RST_RCVD:3>599 <COMMENT:3>qrp "), std::string::npos) << j;
  EXPECT_NE(j.find("<GRIDSQUARE:4>IO91 "), std::string::npos);
}

// Enter adds a contact only from a field of the contact form. The search field, a button and a
// list must leave the log empty and the file unwritten; the import field starts the import
// instead.
TEST_F(Fenetre, EnterInTheSearchFieldAddsNothingAndInTheImportFieldImports) {
  ASSERT_TRUE(EcrireFichier("exemple.adi", DeuxContacts));
  Demarrer();
  Taper(IdIndicatif, "F4XYZ");
  Pomper(400);  // let the timer tell the new call first: a box's own loop would run it later
  Entree(IdRecherche);
  Entree(30);       // on the "Modifier" button
  Entree(IdBande);  // on a list
  EXPECT_EQ(w_->journal.nombre, 0);
  EXPECT_EQ(Journal(), "");
  {
    Repondeur r(IDOK);
    Entree(IdImport);
    EXPECT_EQ(r.Attendre(), "Import de exemple.adi terminé.\n\n2 contact(s) ajouté(s)\n0 ignoré(s) (incomplets ou "
                            "déjà présents)");
    EXPECT_EQ(r.Titre(), "Vezezar uz idavor");
  }
  EXPECT_STREQ(w_->etat, "Import de exemple.adi : 2 contact(s) ajouté(s), 0 ignoré(s).");
  EXPECT_NE(Journal().find("<CALL:5>F4ABC <QSO_DATE:8>20240603 <TIME_ON:6>110000 <BAND:3>40m <MODE:2>CW "),
            std::string::npos);
  {
    Repondeur r(IDOK);
    // The same file a second time: both records match contacts already in the log, so nothing is
    // added and both count as ignored.
    Cliquer(34);
    EXPECT_NE(r.Attendre().find("0 contact(s) ajouté(s)\n2 ignoré(s)"), std::string::npos);
  }
  EXPECT_EQ(w_->journal.nombre, 2);
  struct Cas { const char *nom; const char *message; };
  // The first name differs from the log's only in case and must still be recognised as the log
  // itself. The other two are a blank name and a missing file; each refusal puts the focus back in
  // the import field.
  const Cas cas[] = {
    {"JOURNAL.ADI", "journal.adi est le journal lui-même : choisissez un autre fichier."},
    {"  ", "Tapez le nom du fichier ADIF à importer dans le champ en bas de la fenêtre\n(par exemple : exemple.adi)."},
    {"absent.adi", "Fichier introuvable ou illisible : absent.adi"},
  };
  for (const Cas &c : cas) {
    Taper(IdImport, c.nom);
    Repondeur r(IDOK);
    Entree(IdImport);
    EXPECT_EQ(r.Attendre(), c.message);
    EXPECT_EQ(GetFocus(), Champ(IdImport)) << c.nom;
  }
  EXPECT_EQ(w_->journal.nombre, 2);
}

// What an import says matches what it did to the log.
TEST_F(Fenetre, AnImportTellsWhatItAddedAndWhy) {
  // No BAND field and a decimal comma: the band 80m has to be worked out from 3,700, and the
  // frequency is written back as 3.700.
  const std::string un = "<CALL:5>F4ABC <QSO_DATE:8>20240501 <TIME_ON:6>100000 <FREQ:5>3,700 <MODE:2>CW <EOR>\r\n";
  struct Cas { const char *nom; std::string fichier; int ajoutes, ignores; const char *trouve; };
  // The repeated record is checked against the log as it grows, so one goes in and two are
  // ignored. In the third case BAND:7 swallows "cw  <rs", which names no band, and 14.074 gives
  // 20m. In the last, 29 February 2025 and 31 April do not exist, but 29 February 2024 does.
  const Cas cas[] = {
    {"byte-order mark, no header", "\xEF\xBB\xBF" + un, 1, 0, "<BAND:3>80m <FREQ:5>3.700 <MODE:2>CW <EOR>"},
    {"one record three times", un + un + un, 1, 2, "<CALL:5>F4ABC "},
    {"a band that is no band", "<CALL:4>G4XY <QSO_DATE:8>20240502 <TIME_ON:4>0930 <BAND:7>cw  <rs <FREQ:6>14.074 "
                               "<EOR>", 1, 0, "<CALL:4>G4XY <QSO_DATE:8>20240502 <TIME_ON:6>093000 <BAND:3>20m "},
    {"impossible dates", "<CALL:4>G4XY <QSO_DATE:8>20250229 <TIME_ON:4>0930 <EOR><CALL:4>G4XY <QSO_DATE:8>20240431 "
                         "<TIME_ON:4>0930 <EOR><CALL:4>G4XY <QSO_DATE:8>20240229 <TIME_ON:4>0930 <EOR>", 1, 2,
     "<QSO_DATE:8>20240229 "},
  };
  for (const Cas &c : cas) {
    SCOPED_TRACE(c.nom);
    // Each case starts from an empty log; contacts from the previous one could otherwise count as
    // duplicates.
    DeleteFileA("journal.adi");
    ASSERT_TRUE(EcrireFichier("exemple.adi", c.fichier));
    Demarrer();
    char attendu[400];
    snprintf(attendu, sizeof attendu, "Import de exemple.adi terminé.\n\n%d contact(s) ajouté(s)\n%d ignoré(s) "
             "(incomplets ou déjà présents)", c.ajoutes, c.ignores);
    {
      Repondeur r(IDOK);
      Cliquer(34);
      EXPECT_EQ(r.Attendre(), attendu);
    }
    snprintf(attendu, sizeof attendu, "Import de exemple.adi : %d contact(s) ajouté(s), %d ignoré(s).", c.ajoutes,
             c.ignores);
    EXPECT_STREQ(w_->etat, attendu);
    EXPECT_EQ(w_->journal.nombre, c.ajoutes);
    EXPECT_NE(Journal().find(c.trouve), std::string::npos) << Journal();
    Fermer();
  }

  // A full log says so, not that the rest were incomplete.
  ASSERT_TRUE(EcrireFichier("journal.adi", JournalDe(JournalCapacite - 1)));
  // One place is left of the 4000: the first record takes it, and the second is counted as ignored
  // because the log is full.
  ASSERT_TRUE(EcrireFichier("exemple.adi", DeuxContacts));
  Demarrer();
  {
    Repondeur r(IDOK);
    Cliquer(34);
    EXPECT_EQ(r.Attendre(), "Import de exemple.adi terminé.\n\n1 contact(s) ajouté(s)\n1 ignoré(s)\n\nLe journal est "
                            "plein (4000 contacts). Exportez-le puis supprimez d'anciens contacts.");
  }
  EXPECT_STREQ(w_->etat, "Journal plein : import de exemple.adi arrêté, 1 contact(s) ajouté(s).");
  EXPECT_EQ(w_->journal.nombre, JournalCapacite);
}

// A duplicate has the same day, call, band and mode; the case of the typed call does not matter.
// No leaves both the log and the form as they were, Yes adds a second contact.
TEST_F(Fenetre, ADuplicateOfTodayAsksAndNoKeepsTheLog) {
  Demarrer();
  Taper(IdIndicatif, "F4ABC");
  Entree(IdIndicatif);
  ASSERT_EQ(w_->journal.nombre, 1);
  // Taken from the stored contact, since the box must show the time of the earlier one: 093015
  // gives 09:30.
  std::string heure = w_->journal.contacts[0].heure;
  Taper(IdIndicatif, "f4abc");
  {
    Repondeur r(IDNO);
    Entree(IdIndicatif);
    EXPECT_EQ(r.Attendre(), "Doublon : F4ABC est déjà dans le journal aujourd'hui\nsur 20m en FT8 (à " +
                                heure.substr(0, 2) + ":" + heure.substr(2, 2) +
                                " UTC).\n\nAjouter quand même ce contact ?");
  }
  EXPECT_STREQ(w_->etat, "Contact non ajouté (doublon).");
  EXPECT_EQ(w_->journal.nombre, 1);
  EXPECT_EQ(Texte(IdIndicatif), "f4abc");
  {
    Repondeur r(IDYES);
    Entree(IdIndicatif);
    EXPECT_NE(r.Attendre(), "");
  }
  EXPECT_EQ(w_->journal.nombre, 2);
  std::string j = Journal();
  // The first and last places found differ, so the file holds the call at least twice.
  EXPECT_NE(j.find("<CALL:5>F4ABC "), j.rfind("<CALL:5>F4ABC "));
  // Another band is no duplicate.
  Taper(IdIndicatif, "F4ABC");
  Taper(IdFrequence, "7.074");
  // The responder is there in case a box opens; the empty text proves that 7.074, being on 40m,
  // raised no duplicate question.
  Repondeur r(IDYES);
  Entree(IdIndicatif);
  EXPECT_EQ(r.Attendre(), "");
  EXPECT_EQ(w_->journal.nombre, 3);
}

TEST_F(Fenetre, AFaultyFormShowsOneWarningAndFocusesTheField) {
  Demarrer();
  struct Cas { const char *indicatif, *frequence, *envoye; int mode; const char *message; int champ; };
  // Each case has one fault: a call of two characters, 27.5 MHz outside every band, and a
  // two-digit report where CW needs three digits.
  const Cas cas[] = {
    {"F4", "", "-10", 2,
     "Indicatif invalide : il faut 3 à 13 caractères, avec au moins une lettre et un chiffre\n(exemples : F4ABC, "
     "DL1XYZ, HB9ABC/P).", IdIndicatif},
    {"F4ABC", "27.5", "-10", 2,
     "Cette fréquence n'est dans aucune bande amateur (Région 1).\nCorrigez-la, ou videz le champ et choisissez la "
     "bande.", IdFrequence},
    {"F4ABC", "", "59", 1, "RST envoyé invalide pour le mode CW.\nAttendu : trois chiffres, par exemple 599.",
     IdRstEnvoye},
  };
  for (const Cas &c : cas) {
    Taper(IdIndicatif, c.indicatif);
    Taper(IdFrequence, c.frequence);
    // CB_SETCURSEL does not notify the window, so the reports are not reset to those of the mode
    // and the ones typed next are what the check sees.
    SendMessageA(Champ(IdMode), CB_SETCURSEL, (WPARAM)c.mode, 0);
    Taper(IdRstEnvoye, c.envoye);
    Taper(IdRstRecu, "599");
    Repondeur r(IDOK);
    Cliquer(1);
    EXPECT_EQ(r.Attendre(), c.message);
    EXPECT_EQ(GetFocus(), Champ(c.champ)) << c.indicatif;
  }
  EXPECT_EQ(w_->journal.nombre, 0);
  EXPECT_EQ(Journal(), "");
}

// Typing has no effect at once: the window's timer reads the fields, so each change is followed by
// 400 ms of message handling before its result is checked.
TEST_F(Fenetre, TheTimerFollowsTheFrequencyTheCallAndTheSearch) {
  ASSERT_TRUE(EcrireFichier("journal.adi", DeuxContacts));
  Demarrer();
  ASSERT_EQ(w_->journal.nombre, 2);
  Taper(IdFrequence, "7.074");
  Pomper(400);
  EXPECT_EQ(Liste(IdBande), 3);  // 40m
  // 7.074 is not on 20m, so choosing that band clears the field. Below, 14074, typed in kHz, lies
  // within 20m and survives the same choice.
  ChoisirListe(IdBande, 5);     // 20m: the frequency is dropped
  EXPECT_EQ(Texte(IdFrequence), "");
  Taper(IdFrequence, "14074");
  Pomper(400);
  ChoisirListe(IdBande, 5);
  EXPECT_EQ(Texte(IdFrequence), "14074");

  Taper(IdIndicatif, "f4abc");
  Pomper(400);
  EXPECT_STREQ(w_->etat, "F4ABC : déjà 2 contacts, le dernier le 03.06.2024 sur 40m en CW.");
  Taper(IdIndicatif, "ZZ9ZZ");
  Pomper(400);
  EXPECT_STREQ(w_->etat, "Nouvel indicatif.");

  Taper(IdRecherche, "zz");
  Pomper(400);
  EXPECT_EQ(w_->journal.nombreVisibles, 0);
  EXPECT_STREQ(w_->journal.filtre, "zz");
  // The search ignores case and finds its text inside a call: ABC matches both F4ABC contacts,
  // whereas zz matched none.
  Taper(IdRecherche, "ABC");
  Pomper(400);
  EXPECT_EQ(w_->journal.nombreVisibles, 2);
}

TEST_F(Fenetre, AClickSelectsAContactToChangeAndDeleteRemovesIt) {
  ASSERT_TRUE(EcrireFichier("journal.adi", DeuxContacts));
  Demarrer();
  // Selecting fills the form from the contact. Modifier then writes the form back but keeps the
  // stored date and time, so the changed record is still that of 20240603 at 110000.
  SendMessageA(h_, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(100, 250));  // row 0: the newest
  ASSERT_EQ(w_->journal.selection, 1);
  EXPECT_EQ(Texte(IdIndicatif), "F4ABC");
  EXPECT_EQ(Texte(IdRstEnvoye), "599");
  EXPECT_EQ(Texte(IdLocator), "JO62qm");
  EXPECT_EQ(Liste(IdMode), 1);
  EXPECT_EQ(Liste(IdBande), 3);
  EXPECT_STREQ(w_->etat, "Contact choisi : corrigez les champs puis « Modifier ».");
  Taper(IdNom, "Paul");
  Cliquer(30);
  EXPECT_STREQ(w_->etat, "F4ABC modifié.");
  EXPECT_NE(Journal().find("<CALL:5>F4ABC <QSO_DATE:8>20240603 <TIME_ON:6>110000 <BAND:3>40m <MODE:2>CW "
                           "<RST_SENT:3>599 <RST_RCVD:3>579 <NAME:4>Paul "),
            std::string::npos);

  // Keys reach the window when no field has the focus.
  SetFocus(h_);
  // The list shows the newest first, so Down goes to an older contact and the index falls from 1
  // to 0.
  SendMessageA(h_, WM_KEYDOWN, VK_DOWN, 0);
  EXPECT_EQ(w_->journal.selection, 0);
  {
    Repondeur r(IDNO);
    SendMessageA(h_, WM_KEYDOWN, VK_DELETE, 0);
    EXPECT_EQ(r.Attendre(), "Supprimer le contact avec F4ABC du 01.05.2024 à 10:00 UTC ?");
  }
  EXPECT_EQ(w_->journal.nombre, 2);
  {
    Repondeur r(IDYES);
    Cliquer(31);
    EXPECT_NE(r.Attendre(), "");
  }
  EXPECT_EQ(w_->journal.nombre, 1);
  EXPECT_STREQ(w_->etat, "F4ABC supprimé.");
  EXPECT_EQ(Journal().find("20240501"), std::string::npos);
  // No contact is selected after a deletion, so Modifier must ask for a click instead of changing
  // whichever contact took that index.
  EXPECT_EQ(w_->journal.selection, -1);
  Repondeur r(IDOK);
  Cliquer(30);
  EXPECT_EQ(r.Attendre(), "Cliquez d'abord sur le contact à modifier dans la liste.");
}

// An imported contact whose band and mode the lists do not offer keeps them through a change of
// another field; changing the band list gives the new band.
TEST_F(Fenetre, ChangingAnImportedContactKeepsTheBandAndModeTheListsDoNotOffer) {
  ASSERT_TRUE(EcrireFichier("journal.adi", "<CALL:5>G4XYZ <QSO_DATE:8>20240501 <TIME_ON:6>100000 <BAND:4>13cm "
                                           "<FREQ:8>2400.100 <MODE:5>PSK31 <RST_SENT:3>599 <RST_RCVD:3>579 <EOR>\r\n"));
  Demarrer();
  SendMessageA(h_, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(100, 250));
  ASSERT_EQ(w_->journal.selection, 0);
  // Neither list can show 13cm or PSK31, so they stay on 20m and FT8. What they show must not be
  // saved; the contact's own band and mode are kept aside for Modifier.
  EXPECT_EQ(Liste(IdBande), 5);  // the lists stay as they were
  EXPECT_EQ(Liste(IdMode), 2);
  Taper(IdNom, "Peter");
  // Gives the timer a chance to act on the frequency the form shows; it must not disturb the kept
  // band.
  Pomper(400);
  Cliquer(30);
  EXPECT_STREQ(w_->etat, "G4XYZ modifié.");
  EXPECT_NE(Journal().find("<CALL:5>G4XYZ <QSO_DATE:8>20240501 <TIME_ON:6>100000 <BAND:4>13cm <FREQ:8>2400.100 "
                           "<MODE:5>PSK31 <RST_SENT:3>599 <RST_RCVD:3>579 <NAME:5>Peter <EOR>"),
            std::string::npos)
      << Journal();

  // Choosing a band gives up the kept band together with its frequency, but PSK31 stays, since the
  // mode list was not touched.
  ChoisirListe(IdBande, 3);  // 40m: the frequency of 13cm is dropped
  EXPECT_EQ(Texte(IdFrequence), "");
  Cliquer(30);
  EXPECT_NE(Journal().find("<TIME_ON:6>100000 <BAND:3>40m <MODE:5>PSK31 <RST_SENT:3>599 <RST_RCVD:3>579 "
                           "<NAME:5>Peter <EOR>"),
            std::string::npos)
      << Journal();
}

// 23cm typed in MHz is taken, and the frequency a chosen contact shows reads back for "Modifier".
TEST_F(Fenetre, A23cmFrequencyInMhzIsAddedAndTheContactChangedAgain) {
  Demarrer();
  Taper(IdIndicatif, "F4ABC");
  Taper(IdFrequence, "1296.2");
  Pomper(400);
  EXPECT_EQ(Liste(IdBande), 14);
  {
    Repondeur r(IDOK);
    Entree(IdIndicatif);
    EXPECT_EQ(r.Attendre(), "");
  }
  EXPECT_STREQ(w_->etat, "F4ABC ajouté (23cm, FT8).");
  SendMessageA(h_, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(100, 250));
  ASSERT_EQ(w_->journal.selection, 0);
  // The field shows the stored form, with three decimals, and Modifier must accept that text again
  // without a box.
  EXPECT_EQ(Texte(IdFrequence), "1296.200");
  Taper(IdNom, "Hans");
  Pomper(400);
  {
    Repondeur r(IDOK);
    Cliquer(30);
    EXPECT_EQ(r.Attendre(), "");
  }
  EXPECT_STREQ(w_->etat, "F4ABC modifié.");
  EXPECT_NE(Journal().find("<BAND:4>23cm <FREQ:8>1296.200 <MODE:3>FT8 "), std::string::npos) << Journal();
  EXPECT_NE(Journal().find("<NAME:4>Hans "), std::string::npos) << Journal();
}

// A click in the list (or its scroll bar) takes the focus from the fields, so the list's keys act.
TEST_F(Fenetre, AfterAClickInTheListItsKeysMoveAndDelete) {
  ASSERT_TRUE(EcrireFichier("journal.adi", JournalDe(3)));
  Demarrer();
  ASSERT_EQ(GetFocus(), Champ(IdIndicatif));
  SendMessageA(h_, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(100, 250));  // row 0: the newest
  ASSERT_EQ(w_->journal.selection, 2);
  EXPECT_EQ(GetFocus(), h_);
  // Sent to whichever window has the focus, as a real key would be, so this fails if the click
  // left the focus in a field.
  SendMessageA(GetFocus(), WM_KEYDOWN, VK_DOWN, 0);
  EXPECT_EQ(w_->journal.selection, 1);
  SendMessageA(GetFocus(), WM_KEYDOWN, VK_END, 0);
  EXPECT_EQ(w_->journal.selection, 0);
  EXPECT_EQ(Texte(IdIndicatif), "F40000");
  {
    Repondeur r(IDYES);
    SendMessageA(GetFocus(), WM_KEYDOWN, VK_DELETE, 0);
    EXPECT_EQ(r.Attendre(), "Supprimer le contact avec F40000 du 01.05.2024 à 00:00 UTC ?");
  }
  EXPECT_EQ(w_->journal.nombre, 2);
  EXPECT_EQ(Journal().find("F40000"), std::string::npos);

  SetFocus(Champ(IdNom));
  // Three contacts need no scrolling, yet a click on the bar still takes the focus from the field.
  SendMessageA(h_, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(920, 300));  // the scroll bar
  EXPECT_EQ(GetFocus(), h_);
}

TEST_F(Fenetre, TheCabrilloExportWritesTheFileAndTellsTheCount) {
  Demarrer();
  {
    Repondeur r(IDOK);
    Cliquer(35);
    EXPECT_EQ(r.Attendre(), "Le journal est vide : rien à exporter.");
  }
  ASSERT_TRUE(EcrireFichier("exemple.adi", DeuxContacts));
  {
    Repondeur r(IDOK);
    Cliquer(34);
    r.Attendre();
  }
  Repondeur r(IDOK);
  Cliquer(35);
  EXPECT_EQ(r.Attendre(), "2 contact(s) exporté(s) dans le fichier journal.cbr.");
  EXPECT_EQ(r.Titre(), "Export Cabrillo");
  EXPECT_STREQ(w_->etat, "2 contact(s) exporté(s) dans le fichier journal.cbr.");
  std::string cbr = LireFichier("journal.cbr");
  EXPECT_NE(cbr.find("CALLSIGN: F4QLR\r\nGRID-LOCATOR: JN18du\r\n"), std::string::npos);
  // The contact has no frequency, so 40m gives 7000. The time loses its seconds and both locators
  // are cut to four characters, then padded to six, which leaves two blanks before the line end.
  EXPECT_NE(cbr.find("QSO:  7000 CW 2024-06-03 1100 F4QLR         599 JN18   F4ABC         579 JO62  \r\n"),
            std::string::npos)
      << cbr;
}

TEST_F(Fenetre, ALogThatCannotBeWrittenKeepsTheContactsAndSaysSo) {
  // The temporary file can be written but not put in place of a directory. The contact must stay
  // in memory, and the temporary file must be gone afterwards.
  CreateDirectoryA("journal.adi", nullptr);  // nothing can replace it
  Demarrer();
  Taper(IdIndicatif, "F4ABC");
  Pomper(400);
  {
    Repondeur r(IDOK);
    Entree(IdIndicatif);
    EXPECT_EQ(r.Attendre(), "Impossible d'écrire journal.adi.");
  }
  EXPECT_STREQ(w_->etat, "Erreur d'écriture.");
  EXPECT_EQ(w_->journal.nombre, 1);
  EXPECT_EQ(GetFileAttributesA("journal.adi.tmp"), INVALID_FILE_ATTRIBUTES);
}

// Exactly 4000 contacts is a full log, not one too large: it opens without a box or lock, and only
// the next contact is refused, with the file unchanged.
TEST_F(Fenetre, AFullLogRefusesTheNextContact) {
  std::string plein = JournalDe(JournalCapacite);
  ASSERT_TRUE(EcrireFichier("journal.adi", plein));
  Demarrer();
  ASSERT_EQ(w_->journal.nombre, JournalCapacite);
  Taper(IdIndicatif, "DL1AB");
  Repondeur r(IDOK);
  Entree(IdIndicatif);
  EXPECT_EQ(r.Attendre(), "Le journal est plein (4000 contacts). Exportez-le puis supprimez d'anciens contacts.");
  EXPECT_EQ(w_->journal.nombre, JournalCapacite);
  EXPECT_EQ(Journal(), plein);
}

TEST_F(Fenetre, APortThatCannotBeOpenedIsToldOnTheStatusLine) {
  Demarrer();  // quilor.ini names COM98, which nothing maps
  Cliquer(33);
  EXPECT_STREQ(w_->etat, "Impossible d'ouvrir le port COM98 (voir Paramètres).");
  // A failed opening must leave no active link behind.
  EXPECT_EQ(LiaisonCatActive(), nullptr);
}

}  // namespace
