// Stand-in of the platform library for tests: its answers come from a fixture file (see quilor.h)
// read at each call, and each call received is appended to a log, so a test steers and watches it.
#include <windows.h>

#include <stdlib.h>
#include <string.h>

#include <string>
#include <vector>

#include "quilor.h"

namespace {

// Size of the buffers for keys and answers in the plain lookups; what is longer is cut to 4095
// characters and a terminator.
const int LigneMax = 4096;

// True for a non-empty value that fits with its terminator. When the buffer is too small Windows
// returns the size needed, which the second test refuses; a variable set to nothing counts as
// absent.
bool Variable(const char *nom, char *valeur, DWORD taille) {
  DWORD n = GetEnvironmentVariableA(nom, valeur, taille);
  return n > 0 && n < taille;
}

// The whole fixture as one heap text (free it), or null when there is none.
char *LireFixture(void) {
  // The 16 extra characters leave room for the suffix: a path of at most 259 characters, plus 11,
  // plus the terminator.
  char chemin[MAX_PATH + 16];
  // The variable wins. Without it the fixture lies beside the running program: C:\x\essai.exe
  // reads C:\x\essai.quilor.txt.
  if (!Variable("QUILOR_STANDIN", chemin, MAX_PATH)) {
    DWORD n = GetModuleFileNameA(nullptr, chemin, MAX_PATH);
    if (n == 0 || n >= MAX_PATH) return nullptr;
    char *point = strrchr(chemin, '.');
    char *barre = strrchr(chemin, '\\');
    // A dot counts as an extension's when it comes after the last backslash, so C:\v1.2\essai
    // keeps its folder name whole.
    if (point && (!barre || point > barre)) *point = 0;
    strcat(chemin, ".quilor.txt");
  }
  // FILE_SHARE_DELETE: a test may replace the fixture by a rename while a call reads it.
  HANDLE f = CreateFileA(chemin, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                         OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (f == INVALID_HANDLE_VALUE) return nullptr;
  DWORD taille = GetFileSize(f, nullptr);
  char *texte = taille == INVALID_FILE_SIZE ? nullptr : static_cast<char *>(malloc(taille + 1));
  DWORD lu = 0;
  // A failed read gives an empty text rather than null, which the callers treat as a fixture
  // without lines.
  if (texte && !ReadFile(f, texte, taille, &lu, nullptr)) lu = 0;
  CloseHandle(f);
  if (texte) texte[lu] = 0;
  return texte;
}

// The fixture's lines, without their line ends and without comments.
std::vector<std::string> LignesFixture(void) {
  std::vector<std::string> lignes;
  char *fixture = LireFixture();
  if (!fixture) return lignes;
  // The text is cut in place at its line feeds. A last line without one is kept, an empty line
  // inside the text becomes an empty string, and a final line feed adds no line.
  for (char *ligne = fixture; ligne && *ligne;) {
    char *fin = strchr(ligne, '\n');
    if (fin) *fin = 0;
    size_t l = strlen(ligne);
    // Lets a fixture saved with CR LF line ends give the same lines as one with LF.
    if (l > 0 && ligne[l - 1] == '\r') ligne[--l] = 0;
    if (ligne[0] != '#') lignes.emplace_back(ligne);
    ligne = fin ? fin + 1 : nullptr;
  }
  free(fixture);
  return lignes;
}

// Finds the first line whose leading fields equal cle (TAB-separated) and copies what follows
// them (after one TAB) into reste. 1 when found.
int Chercher(const char *cle, char *reste, int taille) {
  size_t n = strlen(cle);
  for (const std::string &ligne : LignesFixture()) {
    // The key must end where a field ends: "info TAB 1" does not match a line starting "info TAB
    // 12". Reading ligne[n] stays within the string, since n characters have just matched and
    // c_str ends with a null.
    if (strncmp(ligne.c_str(), cle, n) == 0 && (ligne[n] == '\t' || ligne[n] == 0)) {
      // A line made of the key alone is found with an empty rest. lstrcpynA cuts the rest to
      // taille - 1 characters and terminates it.
      if (taille > 0) lstrcpynA(reste, ligne[n] ? ligne.c_str() + n + 1 : "", taille);
      return 1;
    }
  }
  return 0;
}

// defaut applies when the line is missing; a line with the key and no number gives 0.
int Nombre(const char *cle, int defaut) {
  char valeur[64];
  return Chercher(cle, valeur, sizeof valeur) ? atoi(valeur) : defaut;
}

// One line to the log in one write: worker threads of the programs call the library too.
void EcrireJournal(const std::string &ligne) {
  char chemin[MAX_PATH];
  // Without the variable nothing is logged, and a log that cannot be opened is passed over so that
  // the call still gets its answer.
  if (!Variable("QUILOR_STANDIN_LOG", chemin, sizeof chemin)) return;
  HANDLE f = CreateFileA(chemin, FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_ALWAYS,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
  if (f == INVALID_HANDLE_VALUE) return;
  // The line feed is joined on before the write. Two writes would let another thread's line land
  // between the text and its end.
  std::string texte = ligne + "\n";
  DWORD ecrit;
  WriteFile(f, texte.data(), static_cast<DWORD>(texte.size()), &ecrit, nullptr);
  CloseHandle(f);
}

// A null argument leaves its field out of the line, whereas Appel::Texte writes "(null)".
void Journal(const char *fonction, const char *a, const char *b) {
  std::string ligne = fonction;
  if (a) ligne += std::string("\t") + a;
  if (b) ligne += std::string("\t") + b;
  EcrireJournal(ligne);
}

// Returns the number of characters copied, without the terminator: "bonjour" into 4 bytes gives
// "bon" and 3. Without a usable buffer nothing is written and the result is 0.
int Copier(const char *texte, char *sortie, int taille) {
  if (!sortie || taille <= 0) return 0;
  int n = static_cast<int>(strlen(texte));
  if (n >= taille) n = taille - 1;
  memcpy(sortie, texte, static_cast<size_t>(n));
  sortie[n] = 0;
  return n;
}

// The value is narrowed to int, so a uint32_t of 4294967295 is written "-1", in the log as well as
// in the inputs that fixture lines are matched against.
std::string Decimal(long long valeur) {
  char tampon[32];
  wsprintfA(tampon, "%d", static_cast<int>(valeur));
  return tampon;
}

// Empty pieces are kept, and an empty text gives one empty piece. ChercherReponse relies on this
// when it reads the first element without testing the size.
std::vector<std::string> Couper(const std::string &texte, char separateur) {
  std::vector<std::string> morceaux;
  size_t debut = 0;
  for (;;) {
    size_t fin = texte.find(separateur, debut);
    morceaux.push_back(texte.substr(debut, fin == std::string::npos ? std::string::npos : fin - debut));
    if (fin == std::string::npos) return morceaux;
    debut = fin + 1;
  }
}

std::string Deseschapper(const std::string &texte) {
  std::string r;
  for (size_t i = 0; i < texte.size(); i++) {
    if (texte[i] == '\\' && i + 1 < texte.size()) {
      char c = texte[i + 1];
      if (c == 'n' || c == 't' || c == 'r' || c == '\\') {
        r += c == 'n' ? '\n' : c == 't' ? '\t' : c == 'r' ? '\r' : '\\';
        i++;
        continue;
      }
    }
    r += texte[i];
  }
  return r;
}

// ---- Answers keyed by the function and its inputs ----

// Calls counted per line group, so that several lines with the same inputs answer in turn.
CRITICAL_SECTION verrou;
// groupes and appels run in parallel: a line key and the number of calls it has answered. They and
// fixtureVue are read and changed under verrou.
std::vector<std::string> groupes;
std::vector<int> appels;
// The fixture text the counts belong to; when it differs from what was just read, the counts start
// again from zero.
std::string fixtureVue;

// What one line of the form KEY TAB => TAB RESULT OPTIONS TAB PIECES gives. The options are
// separated by spaces and the pieces by TABs.
struct Reponse {
  bool trouvee = false;
  long resultat = 0;
  // Lets a text that fills its buffer go without a terminator, to try callers on such an answer.
  bool sansNul = false;
  bool demarrer = false;
  // A number of milliseconds, or the name of an event to wait for.
  std::string attente;
  std::string fichier;  // "fichier=CHEMIN": the answer's bytes come from that file
  std::vector<std::string> morceaux;  // the answer's TAB-separated pieces, escapes kept
  std::string texte;                  // the whole answer, escapes kept
};

// The first line whose key matches the call picks the group; the lines with exactly the same key
// text then answer in turn, and the last one repeats. With two such lines, three calls get the
// first, the second and the second again. A line with "*" placed above a more precise one
// therefore hides it.
Reponse ChercherReponse(const char *fonction, const std::vector<std::string> &entrees) {
  Reponse r;
  std::vector<std::string> lignes = LignesFixture();
  std::string toutes;
  for (const std::string &l : lignes) toutes += l + "\n";
  const std::string *choisie = nullptr;
  std::string groupe;
  std::vector<const std::string *> memes;
  for (const std::string &ligne : lignes) {
    size_t fleche = ligne.find("\t=>\t");
    // A line may stop right after the arrow; it then answers 0 with no text.
    if (fleche == std::string::npos && ligne.size() >= 3 && ligne.compare(ligne.size() - 3, 3, "\t=>") == 0)
      fleche = ligne.size() - 3;
    if (fleche == std::string::npos) continue;
    std::string cle = ligne.substr(0, fleche);
    if (!choisie) {
      std::vector<std::string> champs = Couper(cle, '\t');
      // A line may name fewer inputs than the call has: those left out match whatever was passed.
      // More fields than inputs is no match.
      if (champs[0] != fonction || champs.size() - 1 > entrees.size()) continue;
      bool egal = true;
      for (size_t i = 1; i < champs.size() && egal; i++) egal = champs[i] == "*" || champs[i] == entrees[i - 1];
      if (!egal) continue;
      choisie = &ligne;
      groupe = cle;
    }
    // The loop goes on past the chosen line to gather the rest of its group. The pointers stay
    // valid because lignes is not changed after it is read.
    if (cle == groupe) memes.push_back(&ligne);
  }
  if (!choisie) return r;

  EnterCriticalSection(&verrou);
  // Compared without comment lines, so editing a comment leaves the counts as they are, while a
  // change to another line restarts all the groups.
  if (toutes != fixtureVue) {
    fixtureVue = toutes;
    groupes.clear();
    appels.clear();
  }
  size_t g = 0;
  while (g < groupes.size() && groupes[g] != groupe) g++;
  if (g == groupes.size()) {
    groupes.push_back(groupe);
    appels.push_back(0);
  }
  // Read and raised in one step under the lock, so two threads calling at once get different
  // ranks.
  int rang = appels[g]++;
  LeaveCriticalSection(&verrou);
  if (rang >= static_cast<int>(memes.size())) rang = static_cast<int>(memes.size()) - 1;

  const std::string &ligne = *memes[static_cast<size_t>(rang)];
  // 4 is the length of the arrow with its two TABs. When the line stops after the arrow, apres is
  // one past its size and substr would throw, hence the test.
  size_t apres = groupe.size() + 4;
  std::string suite = apres <= ligne.size() ? ligne.substr(apres) : "";
  // The first TAB parts the result and its options from the pieces: "1 sansnul attendre=200 TAB
  // texte" gives 1, two options and one piece.
  size_t tab = suite.find('\t');
  std::string tete = suite.substr(0, tab);
  r.texte = tab == std::string::npos ? "" : suite.substr(tab + 1);
  r.morceaux = Couper(r.texte, '\t');
  // Cut at spaces, so an event name or a file path given as an option cannot contain one.
  std::vector<std::string> options = Couper(tete, ' ');
  r.resultat = strtol(options[0].c_str(), nullptr, 10);
  // An option that is not recognised is passed over without a trace.
  for (size_t i = 1; i < options.size(); i++) {
    if (options[i] == "sansnul") r.sansNul = true;
    else if (options[i] == "demarrer") r.demarrer = true;
    else if (options[i].compare(0, 9, "attendre=") == 0) r.attente = options[i].substr(9);
    else if (options[i].compare(0, 8, "fichier=") == 0) r.fichier = options[i].substr(8);
  }
  r.trouvee = true;
  return r;
}

void Attendre(const std::string &attente) {
  if (attente.empty()) return;
  // A first character that is a digit means milliseconds, so an event's name must not start with
  // one.
  if (attente[0] >= '0' && attente[0] <= '9') {
    Sleep(static_cast<DWORD>(strtoul(attente.c_str(), nullptr, 10)));
    return;
  }
  DWORD debut = GetTickCount();
  // The unsigned difference stays right when the tick counter wraps. The event is looked for every
  // 10 ms because the test may create it after the call has begun; when it does not appear, the
  // call goes on and answers.
  while (GetTickCount() - debut < 20000) {
    HANDLE e = OpenEventA(SYNCHRONIZE, FALSE, attente.c_str());
    if (e) {
      DWORD reste = 20000 - (GetTickCount() - debut);
      WaitForSingleObject(e, reste);
      CloseHandle(e);
      return;
    }
    Sleep(10);
  }
}

// Cuts the text to the buffer: "abcd" into 4 bytes gives "abc" and a terminator, or with sansNul
// the four letters and none. With sansNul a shorter text is still terminated.
void RemplirTexte(char *sortie, int taille, const std::string &texte, bool sansNul) {
  if (!sortie || taille <= 0) return;
  size_t n = texte.size();
  if (sansNul) {
    if (n > static_cast<size_t>(taille)) n = static_cast<size_t>(taille);
    memcpy(sortie, texte.data(), n);
    if (n < static_cast<size_t>(taille)) sortie[n] = 0;
  } else {
    if (n >= static_cast<size_t>(taille)) n = static_cast<size_t>(taille) - 1;
    memcpy(sortie, texte.data(), n);
    sortie[n] = 0;
  }
}

// An output of a function: a text buffer, or an int the caller points to.
struct Sortie {
  // Null for an int output, and also when the caller passed no buffer. Such an output still uses
  // up its piece, so the ones after it keep their places.
  char *texte;
  int taille;
  int *entier;
};

// A record's fields, written byte by byte: 'n' a little-endian number of its width, 't' a text
// of its width, 'a' four address bytes written "a.b.c.d".
struct Champ {
  int decalage, largeur;
  char genre;
};

// Offsets follow the memory layout of InfoMaj, so a change to that structure needs the same change
// here. The last field ends at 732 + 4 = 736, the size given in GabaritInfoMaj.
const Champ ChampsInfoMaj[] = {
    {0, 4, 'n'},    {4, 4, 'n'},     {8, 4, 'n'},     {12, 4, 'n'},    {16, 4, 'n'},    {20, 4, 'n'},
    {24, 4, 'n'},   {28, 4, 'n'},    {32, 4, 'n'},    {36, 4, 'n'},    {40, 4, 'n'},    {44, 4, 'n'},
    {48, 4, 'n'},   {52, 4, 'n'},    {56, 4, 'n'},    {60, 4, 'n'},    {64, 4, 'n'},    {68, 32, 't'},
    {100, 32, 't'}, {132, 16, 't'},  {148, 204, 't'}, {352, 128, 't'}, {480, 240, 't'}, {720, 4, 'n'},
    {724, 4, 'n'},  {728, 4, 'n'},   {732, 4, 'n'}};
// The address at 12 covers the one-byte fields at 13 to 15. When a line names both, the piece
// written later wins on the shared bytes. The last field ends at 48 + 32 = 80.
const Champ ChampsRegle[] = {{0, 1, 'n'},  {1, 1, 'n'},  {2, 1, 'n'},  {3, 1, 'n'},  {4, 2, 'n'},
                             {6, 2, 'n'},  {8, 2, 'n'},  {10, 2, 'n'}, {12, 4, 'a'}, {13, 1, 'n'},
                             {14, 1, 'n'}, {15, 1, 'n'}, {16, 1, 'n'}, {20, 4, 'n'}, {24, 24, 't'},
                             {48, 32, 't'}};

// With champs null the record is taken as a plain run of 32-bit numbers, and taille then bounds
// the offsets that are accepted.
struct Gabarit {
  int taille;
  const Champ *champs;
  int nombre;
};
const Gabarit GabaritInfoMaj = {736, ChampsInfoMaj, sizeof ChampsInfoMaj / sizeof ChampsInfoMaj[0]};
const Gabarit GabaritRegle = {80, ChampsRegle, sizeof ChampsRegle / sizeof ChampsRegle[0]};
// EtatFiltrage: 35 numbers of 32 bits, checked by offset below.
const Gabarit GabaritEtatFiltrage = {140, nullptr, 0};

// Writes one OFFSET=VALEUR piece into a record. 1 when it named a field.
int EcrireChamp(unsigned char *octets, const Gabarit &g, const std::string &morceau, bool sansNul) {
  // Split at the first equals sign, so the value may contain others.
  size_t egal = morceau.find('=');
  if (egal == std::string::npos) return 0;
  // atoi stops at the equals sign: "68=texte" gives 68.
  int decalage = atoi(morceau.c_str());
  std::string valeur = Deseschapper(morceau.substr(egal + 1));
  // The form used for a template without a table; one with a table replaces it below.
  Champ c = {decalage, 4, 'n'};
  bool connu = false;
  if (g.champs) {
    for (int i = 0; i < g.nombre; i++)
      if (g.champs[i].decalage == decalage) {
        c = g.champs[i];
        connu = true;
      }
  } else {
    // For the 140 bytes of GabaritEtatFiltrage this accepts 0, 4, 8 and so on up to 136; 138 is
    // not a multiple of 4, and 140 would end past the record.
    connu = decalage >= 0 && decalage % 4 == 0 && decalage + 4 <= g.taille;
  }
  if (!connu) return 0;
  if (c.genre == 't') {
    // Cleared over the full width first, so no bytes of an earlier text stay behind a shorter one.
    memset(octets + c.decalage, 0, static_cast<size_t>(c.largeur));
    RemplirTexte(reinterpret_cast<char *>(octets + c.decalage), c.largeur, valeur, sansNul);
  } else if (c.genre == 'a') {
    // Parts left out are written as 0: "10.1" gives 10.1.0.0.
    std::vector<std::string> p = Couper(valeur, '.');
    for (int i = 0; i < 4; i++) octets[c.decalage + i] = static_cast<unsigned char>(i < static_cast<int>(p.size()) ? atoi(p[static_cast<size_t>(i)].c_str()) : 0);
  } else {
    unsigned long long v = static_cast<unsigned long long>(strtoll(valeur.c_str(), nullptr, 10));
    // Lowest byte first: 258 in a field of 2 bytes is written 2 then 1. Bits beyond the width are
    // dropped, and a negative number keeps its two's complement form.
    for (int i = 0; i < c.largeur; i++) octets[c.decalage + i] = static_cast<unsigned char>(v >> (8 * i));
  }
  return 1;
}

// One call of a function: logged with its inputs and the sizes of its answer buffers, answered
// from the fixture. The outputs are emptied first; without a matching line they stay empty and
// the call answers defaut.
struct Appel {
  const char *fonction;
  // Logged, and compared in this order with the fields of a fixture line.
  std::vector<std::string> entrees;
  // Logged after the inputs but not used to find the answer.
  std::vector<int> tailles;
  // In the order the outputs were added, which is the order of the answer's pieces.
  std::vector<Sortie> sorties;
  unsigned char *enregistrement = nullptr;
  const Gabarit *gabarit = nullptr;
  bool journalSansTailles = false;
  // Kept after Faire, so that a caller can tell a missing line from a result of 0 and read the
  // options it handles itself.
  Reponse reponse;

  Appel(const char *f) : fonction(f) {}
  // A null text is logged and matched as "(null)", which tells it apart from an empty one.
  Appel &Texte(const char *t) {
    entrees.push_back(t ? t : "(null)");
    return *this;
  }
  Appel &Entier(long long n) {
    entrees.push_back(Decimal(n));
    return *this;
  }
  // The pointer is kept and filled in Faire, so the buffer must still be there at that moment.
  Appel &Tampon(char *t, int taille) {
    tailles.push_back(taille);
    sorties.push_back({t, taille, nullptr});
    return *this;
  }
  Appel &Pointe(int *n) {
    sorties.push_back({nullptr, 0, n});
    return *this;
  }
  // Fields are written from OFFSET=VALEUR pieces. Unlike the text and int outputs, the record is
  // not emptied first: what no piece names keeps the caller's bytes.
  Appel &Enregistrement(void *e, const Gabarit &g) {
    enregistrement = static_cast<unsigned char *>(e);
    gabarit = &g;
    return *this;
  }

  std::string Ligne() const {
    std::string ligne = fonction;
    for (const std::string &e : entrees) ligne += "\t" + e;
    if (!journalSansTailles)
      for (int t : tailles) ligne += "\t" + Decimal(t);
    return ligne;
  }

  // The call is logged before the answer is looked up and before any wait, so a test can see that
  // it has begun while it is still held. Then the outputs are emptied, the line is found, the wait
  // is served and the pieces are spread over the outputs in order.
  int Faire(int defaut) {
    EcrireJournal(Ligne());
    for (const Sortie &s : sorties) {
      if (s.texte && s.taille > 0) s.texte[0] = 0;
      if (s.entier) *s.entier = 0;
    }
    // The fixture is read before the wait, so a change made to it during the wait does not affect
    // this answer.
    reponse = ChercherReponse(fonction, entrees);
    if (!reponse.trouvee) return defaut;
    Attendre(reponse.attente);
    // The number of outputs stands for no text output at all.
    size_t dernierTexte = sorties.size();
    for (size_t i = 0; i < sorties.size(); i++)
      if (sorties[i].texte) dernierTexte = i;
    for (size_t i = 0; i < sorties.size(); i++) {
      const Sortie &s = sorties[i];
      // An output without a piece gets an empty text, or 0 for an int.
      std::string morceau = i < reponse.morceaux.size() ? reponse.morceaux[i] : "";
      if (s.entier) {
        *s.entier = atoi(morceau.c_str());
      } else if (i == dernierTexte && i + 1 == sorties.size()) {
        // A text that is the last output takes the remaining pieces with their TABs put back: for
        // one buffer, "a TAB b" arrives whole, so a tabbed row needs no escapes.
        std::string reste;
        for (size_t k = i; k < reponse.morceaux.size(); k++) reste += (k > i ? "\t" : "") + reponse.morceaux[k];
        RemplirTexte(s.texte, s.taille, Deseschapper(reste), reponse.sansNul);
      } else {
        // A text with other outputs after it takes one piece, so a TAB inside it has to be written
        // as \t.
        RemplirTexte(s.texte, s.taille, Deseschapper(morceau), reponse.sansNul);
      }
    }
    // With a record the pieces are fields to write; one that names no known offset is ignored.
    if (enregistrement && !reponse.texte.empty())
      for (const std::string &m : reponse.morceaux) EcrireChamp(enregistrement, *gabarit, m, reponse.sansNul);
    int r = static_cast<int>(reponse.resultat);
    // A second line for calls that waited, so the log shows when the answer was released and with
    // what result.
    if (!reponse.attente.empty()) EcrireJournal(Ligne() + "\t=>\t" + Decimal(r));
    return r;
  }
};

// Up to taille bytes of the file into sortie: the count read, or -1 when it cannot be opened.
long long LireOctets(const std::string &chemin, void *sortie, long long taille) {
  HANDLE f = CreateFileA(chemin.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                         nullptr);
  if (f == INVALID_HANDLE_VALUE) return -1;
  long long fait = 0;
  unsigned char *o = static_cast<unsigned char *>(sortie);
  // A null buffer reads nothing and gives 0, which still tells an existing file from a missing
  // one.
  while (o && fait < taille) {
    // Reads at most 1 MiB at a time, which keeps the size within a DWORD whatever taille is.
    DWORD bloc = taille - fait > (1 << 20) ? (1 << 20) : static_cast<DWORD>(taille - fait), lu = 0;
    // The end of the file or a failed read ends the loop, and the count reached so far is
    // returned.
    if (!ReadFile(f, o + fait, bloc, &lu, nullptr) || lu == 0) break;
    fait += lu;
  }
  CloseHandle(f);
  return fait;
}

// Reads byte by byte, so the address need not be aligned. The top byte is cast before its shift,
// because a value of 128 or more moved by 24 does not fit a signed int.
uint32_t Lire32(const void *p) {
  const unsigned char *o = static_cast<const unsigned char *>(p);
  return o[0] | (o[1] << 8) | (o[2] << 16) | (static_cast<uint32_t>(o[3]) << 24);
}

// QlrLancer's "demarrer": the program from the caller's folder, with its arguments.
int Demarrer(const char *programme, const char *arguments) {
  char dossier[MAX_PATH];
  DWORD n = GetModuleFileNameA(nullptr, dossier, MAX_PATH);
  if (n == 0 || n >= MAX_PATH) return 0;
  char *barre = strrchr(dossier, '\\');
  // Cuts after the last backslash and keeps it, so the program's name can be joined on directly.
  if (barre) barre[1] = 0;
  std::string chemin = std::string(dossier) + programme;
  // The quotes keep a path with spaces as one argument.
  std::string ligne = "\"" + chemin + "\" " + (arguments ? arguments : "");
  STARTUPINFOA si = {};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi = {};
  // CreateProcessA takes a command line it may write to, so the text goes through a buffer of its
  // own with a terminator.
  std::vector<char> tampon(ligne.begin(), ligne.end());
  tampon.push_back(0);
  if (!CreateProcessA(chemin.c_str(), tampon.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi))
    return 0;
  // Closing the handles leaves the started program running; nobody waits for it here.
  CloseHandle(pi.hThread);
  CloseHandle(pi.hProcess);
  return 1;
}

}  // namespace

extern "C" {

// The two arguments are neither logged nor matched; the "langue" line answers, or 0 without it.
int QLR_CC QlrLangue(int, int) {
  Journal("QlrLangue", nullptr, nullptr);
  return Nombre("langue", 0);
}

// Answers from a line "traduction TAB francais TAB text" and returns the length copied. Without
// one the result is 0 and sortie is left as it was. The text is copied as written, with no escapes
// turned.
int QLR_CC QlrTraduit(const char *francais, char *sortie, int taille) {
  Journal("QlrTraduit", francais, nullptr);
  if (!francais) return 0;
  char cle[LigneMax], traduction[LigneMax];
  lstrcpynA(cle, "traduction\t", sizeof cle);
  // The bound leaves room for the terminator, so a very long text is cut and then looked up in its
  // cut form.
  strncat(cle, francais, sizeof cle - strlen(cle) - 1);
  if (!Chercher(cle, traduction, sizeof traduction)) return 0;
  return Copier(traduction, sortie, taille);
}

// Tries a keyed line such as "QlrInfo TAB 3 TAB => TAB 1 TAB texte" first, then the plain "info
// TAB 3 TAB texte", which answers 1. A keyed line that answers 0 still wins over the plain one.
int QLR_CC QlrInfo(int quoi, char *sortie, int taille) {
  Appel a("QlrInfo");
  a.Entier(quoi).Tampon(sortie, taille).journalSansTailles = true;
  int r = a.Faire(0);
  if (a.reponse.trouvee) return r;
  char cle[32], reponse[LigneMax];
  wsprintfA(cle, "info\t%d", quoi);
  if (!Chercher(cle, reponse, sizeof reponse)) return 0;
  Copier(reponse, sortie, taille);
  return 1;
}

// Null arguments are logged and matched as empty texts. Without a keyed line, the "lancer" line
// gives one result for whatever program is named.
int QLR_CC QlrLancer(const char *programme, const char *arguments) {
  Appel a("QlrLancer");
  a.Texte(programme ? programme : "").Texte(arguments ? arguments : "");
  int r = a.Faire(0);
  if (!a.reponse.trouvee) return Nombre("lancer", 0);
  // The line's result is returned when the program really started; otherwise the call answers 0.
  if (a.reponse.demarrer && programme) return Demarrer(programme, arguments) ? r : 0;
  return r;
}

int QLR_CC MajInfo(InfoMaj *info) {
  Appel a("MajInfo");
  a.Enregistrement(info, GabaritInfoMaj).journalSansTailles = true;
  // Without a record the call is still logged and a keyed line can still give its result.
  if (!info) return a.Faire(0);
  int r = a.Faire(0);
  if (a.reponse.trouvee) return r;
  // The fields of the plain "maj" lines.
  int champs = 0;
  unsigned char *octets = reinterpret_cast<unsigned char *>(info);
  // A plain line "maj TAB 68 TAB texte" is turned into the piece "68=texte" and written like a
  // keyed one; lines that name no known field do not count.
  for (const std::string &ligne : LignesFixture()) {
    if (ligne.compare(0, 4, "maj\t") != 0) continue;
    size_t tab = ligne.find('\t', 4);
    if (tab == std::string::npos) continue;
    int decalage = atoi(ligne.c_str() + 4);
    // The first four bytes cannot be set from a plain line.
    if (decalage < 4) continue;
    champs += EcrireChamp(octets, GabaritInfoMaj, Decimal(decalage) + "=" + ligne.substr(tab + 1), false);
  }
  // Set to the structure's size once a field was written, and to 0 with a result of 0 when none
  // was.
  info->taille = champs ? sizeof *info : 0;
  return champs ? 1 : 0;
}

// After a keyed line, tries the plain form "commande TAB command TAB result TAB text". When
// neither exists the reply is emptied and the result is 0.
int QLR_CC MajCommande(const char *commande, char *reponse, int taille) {
  Appel a("MajCommande");
  a.Texte(commande ? commande : "").Tampon(reponse, taille).journalSansTailles = true;
  int r = a.Faire(0);
  if (a.reponse.trouvee) return r;
  char cle[LigneMax], trouve[LigneMax];
  lstrcpynA(cle, "commande\t", sizeof cle);
  strncat(cle, commande ? commande : "", sizeof cle - strlen(cle) - 1);
  if (!Chercher(cle, trouve, sizeof trouve)) {
    Copier("", reponse, taille);
    return 0;
  }
  // Chercher leaves "1 TAB texte" in trouve: the reply begins after the TAB, and atoi below stops
  // at it. Without a TAB the reply is empty.
  char *texte = strchr(trouve, '\t');
  Copier(texte ? texte + 1 : "", reponse, taille);
  return atoi(trouve);
}

// A fixed width per character, 8 unless the "largeur" line says otherwise, gives a layout that
// does not depend on fonts: "été" is 5 bytes but 3 characters, so 24.
int QLR_CC InterfaceLargeurTexte(const char *texte) {
  Journal("InterfaceLargeurTexte", texte ? texte : "", nullptr);
  int caracteres = 0;
  // Bytes of the form 10xxxxxx continue a UTF-8 character and are not counted. A null text gives
  // 0.
  for (const unsigned char *p = reinterpret_cast<const unsigned char *>(texte); p && *p; p++)
    if ((*p & 0xC0) != 0x80) caracteres++;
  return caracteres * Nombre("largeur", 8);
}

// ---- Settings, consent, missing functions ----

int QLR_CC QlrLuminosite(int valeur) { return Appel("QlrLuminosite").Entier(valeur).Faire(-1); }
int QLR_CC QlrComptes(void) { return Appel("QlrComptes").Faire(0); }
int QLR_CC QlrActualiser(void) { return Appel("QlrActualiser").Faire(0); }
int QLR_CC QlrManque(int n, char *sortie, int taille) {
  return Appel("QlrManque").Entier(n).Tampon(sortie, taille).Faire(0);
}
int QLR_CC QlrManquesEfface(void) { return Appel("QlrManquesEfface").Faire(0); }
int QLR_CC QlrReleve(const char *question, char *sortie, int taille) {
  return Appel("QlrReleve").Texte(question).Tampon(sortie, taille).Faire(0);
}

// ---- Updates ----

int QLR_CC MajAvance(void) { return Appel("MajAvance").Faire(0); }
int QLR_CC MajDisque(int n, char *sortie, int taille) {
  return Appel("MajDisque").Entier(n).Tampon(sortie, taille).Faire(0);
}
int QLR_CC MajHistorique(int n, char *sortie, int taille) {
  return Appel("MajHistorique").Entier(n).Tampon(sortie, taille).Faire(0);
}

// ---- Firewall ----

int QLR_CC PareFeuInfo(void *etat) {
  Appel a("PareFeuInfo");
  // The first 32 bits of the record are read before the answer is written and serve as the input,
  // so the caller must have filled them.
  a.Entier(etat ? Lire32(etat) : 0);
  if (etat) a.Enregistrement(etat, GabaritEtatFiltrage);
  return a.Faire(0);
}
int QLR_CC PareFeuRegle(int n, void *regle) {
  Appel a("PareFeuRegle");
  a.Entier(n);
  // Without a record the call is still logged and answered with the line's result alone.
  if (regle) a.Enregistrement(regle, GabaritRegle);
  return a.Faire(0);
}
int QLR_CC PareFeuCommande(const char *commande, char *reponse, int taille) {
  return Appel("PareFeuCommande").Texte(commande).Tampon(reponse, taille).Faire(0);
}
int QLR_CC PareFeuJournal(int n, char *ligne, int taille) {
  return Appel("PareFeuJournal").Entier(n).Tampon(ligne, taille).Faire(0);
}

// ---- Wi-Fi ----

int QLR_CC QlrWifiEtat(char *texte, int taille) { return Appel("QlrWifiEtat").Tampon(texte, taille).Faire(0); }
int QLR_CC QlrWifiCherche(void) { return Appel("QlrWifiCherche").Faire(0); }
int QLR_CC QlrWifiReseau(int i, char *nom, int taille, int *dbm, int *canal) {
  // Pieces: name, dBm, channel.
  Appel a("QlrWifiReseau");
  // The name is not the last output, so it takes one piece: "Maison TAB -60 TAB 6" gives the name,
  // -60 and 6. A null dbm or canal skips its piece.
  a.Entier(i).Tampon(nom, taille).Pointe(dbm).Pointe(canal);
  return a.Faire(-1);
}
int QLR_CC QlrWifiConnecte(const char *reseau, const char *motDePasse, char *etat, int taille) {
  return Appel("QlrWifiConnecte").Texte(reseau).Texte(motDePasse).Tampon(etat, taille).Faire(0);
}
int QLR_CC QlrWifiDeconnecte(void) { return Appel("QlrWifiDeconnecte").Faire(0); }
int QLR_CC QlrWifiRadioEssai(const char *port) { return Appel("QlrWifiRadioEssai").Texte(port).Faire(0); }

// ---- Network-card drivers ----

int QLR_CC QlrPilote(const char *commande, char *reponse, int taille) {
  return Appel("QlrPilote").Texte(commande).Tampon(reponse, taille).Faire(0);
}

// ---- Bluetooth ----

int QLR_CC QlrBtEtat(char *texte, int taille) { return Appel("QlrBtEtat").Tampon(texte, taille).Faire(0); }
int QLR_CC QlrBtAppareil(int i, char *nom, int tailleNom, char *adresse, int tailleAdresse, char *genre,
                         int tailleGenre) {
  // Pieces: name, address, kind.
  return Appel("QlrBtAppareil")
      .Entier(i)
      .Tampon(nom, tailleNom)
      .Tampon(adresse, tailleAdresse)
      .Tampon(genre, tailleGenre)
      .Faire(-1);
}
int QLR_CC QlrBtCherche(void) { return Appel("QlrBtCherche").Faire(0); }
int QLR_CC QlrBtConnecte(const char *adresse, char *etat, int taille) {
  return Appel("QlrBtConnecte").Texte(adresse).Tampon(etat, taille).Faire(0);
}
int QLR_CC QlrBtInternet(const char *adresse, char *etat, int taille) {
  return Appel("QlrBtInternet").Texte(adresse).Tampon(etat, taille).Faire(0);
}
// oublier is part of the key, so a fixture can answer the two cases differently.
int QLR_CC QlrBtCoupe(const char *adresse, int oublier, char *etat, int taille) {
  return Appel("QlrBtCoupe").Texte(adresse).Entier(oublier).Tampon(etat, taille).Faire(0);
}
int QLR_CC QlrBtQuestion(char *texte, int taille) { return Appel("QlrBtQuestion").Tampon(texte, taille).Faire(0); }
int QLR_CC QlrBtReponse(int oui) { return Appel("QlrBtReponse").Entier(oui).Faire(0); }

// ---- Serial ports, printers ----

int QLR_CC QlrPorts(int n, char *ligne, int taille) {
  return Appel("QlrPorts").Entier(n).Tampon(ligne, taille).Faire(0);
}
int QLR_CC QlrPortsCommande(const char *commande, char *reponse, int taille) {
  return Appel("QlrPortsCommande").Texte(commande).Tampon(reponse, taille).Faire(0);
}
int QLR_CC QlrImprimantes(int n, char *ligne, int taille) {
  return Appel("QlrImprimantes").Entier(n).Tampon(ligne, taille).Faire(0);
}
int QLR_CC QlrImprimantesCommande(const char *commande, char *reponse, int taille) {
  return Appel("QlrImprimantesCommande").Texte(commande).Tampon(reponse, taille).Faire(0);
}

// ---- Sound ----

int QLR_CC QlrVolume(int valeur) { return Appel("QlrVolume").Entier(valeur).Faire(100); }
int QLR_CC QlrSon(int n, char *ligne, int taille) { return Appel("QlrSon").Entier(n).Tampon(ligne, taille).Faire(0); }
int QLR_CC QlrSonEcoute(char *entree, char *sortie, int taille) {
  // Pieces: input id, output id; both buffers have the one size.
  Appel a("QlrSonEcoute");
  a.Tampon(entree, taille).Tampon(sortie, taille);
  // Both calls to Tampon recorded the same size; dropping one makes the log show it once. The two
  // outputs themselves stay.
  a.tailles.pop_back();
  return a.Faire(0);
}
int QLR_CC QlrSonCommande(const char *commande, char *reponse, int taille) {
  return Appel("QlrSonCommande").Texte(commande).Tampon(reponse, taille).Faire(0);
}

// ---- Displays ----

int QLR_CC QlrEcran(int i, int *rect, char *nom, int taille) {
  // Pieces: the four ints of the rectangle (i < 256) or the two of the native size, then the name.
  Appel a("QlrEcran");
  a.Entier(i);
  int entiers = i >= 256 ? 2 : 4;
  // With rect null the ints are added as empty outputs, so the name keeps its place: the fifth
  // piece, or the third when i is 256 or more.
  for (int k = 0; k < entiers; k++) a.Pointe(rect ? rect + k : nullptr);
  a.Tampon(nom, taille);
  return a.Faire(0);
}
int QLR_CC QlrEcransMode(int mode) { return Appel("QlrEcransMode").Entier(mode).Faire(1); }

// ---- Files, shortcuts and the recycle bin (the stand-in touches no file) ----

int QLR_CC QlrOrigine(const char *nom) { return Appel("QlrOrigine").Texte(nom).Faire(0); }
int QLR_CC QlrCorbeilleJette(const char *chemin) { return Appel("QlrCorbeilleJette").Texte(chemin).Faire(0); }
int QLR_CC QlrEfface(const char *chemin) { return Appel("QlrEfface").Texte(chemin).Faire(0); }
int QLR_CC QlrRaccourci(const char *nom, int reserve) {
  return Appel("QlrRaccourci").Texte(nom).Entier(reserve).Faire(0);
}
int QLR_CC QlrCorbeille(int n, char *ligne, int taille) {
  return Appel("QlrCorbeille").Entier(n).Tampon(ligne, taille).Faire(0);
}
// The drive letter is logged and matched as its character.
int QLR_CC QlrCorbeilleRestaure(int lettre, uint32_t numero) {
  // Turns the code into a text of one character, so that 67 is logged and matched as "C".
  char l[2] = {static_cast<char>(lettre), 0};
  return Appel("QlrCorbeilleRestaure").Texte(l).Entier(numero).Faire(0);
}
int QLR_CC QlrCorbeilleDetruit(int lettre, uint32_t numero) {
  char l[2] = {static_cast<char>(lettre), 0};
  return Appel("QlrCorbeilleDetruit").Texte(l).Entier(numero).Faire(0);
}
int QLR_CC QlrCorbeilleVide(void) { return Appel("QlrCorbeilleVide").Faire(0); }

// ---- Tasks, measures and devices ----

int QLR_CC QlrTache(int n, char *ligne, int taille) {
  return Appel("QlrTache").Entier(n).Tampon(ligne, taille).Faire(0);
}
int QLR_CC QlrTacheDetail(uint32_t pid, char *ligne, int taille) {
  return Appel("QlrTacheDetail").Entier(pid).Tampon(ligne, taille).Faire(0);
}
int QLR_CC QlrTacheFin(uint32_t pid) { return Appel("QlrTacheFin").Entier(pid).Faire(0); }
// The two counters are filled through atoi, so a fixture must keep them within the range of an
// int.
int QLR_CC QlrDebit(uint32_t *recus, uint32_t *envoyes) {
  return Appel("QlrDebit").Pointe(reinterpret_cast<int *>(recus)).Pointe(reinterpret_cast<int *>(envoyes)).Faire(0);
}
// Pieces: the tick counter first, then one idle counter per core; the result is the core count.
int QLR_CC QlrCoeurs(uint32_t *inactif, int nombre, uint32_t *tops) {
  Appel a("QlrCoeurs");
  a.Pointe(reinterpret_cast<int *>(tops));
  // Adds one output per core asked for, up to 64. With nombre 4 the answer uses five pieces, the
  // tick counter and four idle counters; those missing are set to 0.
  for (int i = 0; i < nombre && i < 64; i++) a.Pointe(reinterpret_cast<int *>(inactif + i));
  return a.Faire(0);
}
int QLR_CC QlrMateriel(int n, char *ligne, int taille) {
  return Appel("QlrMateriel").Entier(n).Tampon(ligne, taille).Faire(0);
}

// ---- Installation and support programs ----

int QLR_CC QlrReseau(int index, char *texte, int taille) {
  return Appel("QlrReseau").Entier(index).Tampon(texte, taille).Faire(0);
}
int QLR_CC QlrMachine(char *texte, int taille) { return Appel("QlrMachine").Tampon(texte, taille).Faire(0); }
// With "fichier=", the report is that file's bytes (as many as fit) and the answer their count.
int QLR_CC QlrRapport(char *rapport, int taille) {
  Appel a("QlrRapport");
  // Runs first, so the call is logged, any wait is served and the buffer is emptied even when a
  // file then supplies the content.
  int r = a.Tampon(rapport, taille).Faire(0);
  if (a.reponse.fichier.empty() || !rapport || taille <= 0) return r;
  long long n = LireOctets(a.reponse.fichier, rapport, taille);
  // A file that cannot be opened gives 0 in place of the line's own result.
  if (n < 0) return 0;
  // A terminator is added when there is room; a file of taille bytes or more fills the buffer
  // without one, so the caller must use the count.
  if (n < taille) rapport[n] = 0;
  return static_cast<int>(n);
}

// Pieces: width, height. With "fichier=", a call with a buffer gets that file's raw 0x00RRGGBB
// words (top-down), as many as the count asks.
int QLR_CC QlrCaptureEcran(uint32_t *pixels, int nombre, int *largeur, int *hauteur) {
  Appel a("QlrCaptureEcran");
  // The two sizes come from the pieces even when pixels is null, so a caller can ask for them
  // first and then call again with a buffer.
  int r = a.Entier(nombre).Pointe(largeur).Pointe(hauteur).Faire(0);
  // 4 bytes for each pixel asked for, computed in 64 bits so a large count does not overflow. The
  // result stays the line's own, whatever the file gives.
  if (!a.reponse.fichier.empty() && pixels && nombre > 0)
    LireOctets(a.reponse.fichier, pixels, 4LL * nombre);
  return r;
}

// ---- The program installer and the system installer (the stand-in touches no file or key) ----

// Pieces: the missing functions (LF as "\n"), then the file-list answer.
int QLR_CC QlrVerifier(const char *programme, char *manquantes, int tailleManquantes, char *fichiers,
                       int tailleFichiers) {
  // The first text takes one piece and the last takes the rest. Without a matching line the call
  // answers -10 and both buffers are emptied.
  return Appel("QlrVerifier").Texte(programme).Tampon(manquantes, tailleManquantes).Tampon(fichiers, tailleFichiers)
      .Faire(-10);
}
int QLR_CC QlrVersion(void) { return Appel("QlrVersion").Faire(0); }
int QLR_CC QlrDisqueTravail(void) { return Appel("QlrDisqueTravail").Faire(0); }
int QLR_CC QlrNomAffiche(const char *programme, char *nom, int taille) {
  return Appel("QlrNomAffiche").Texte(programme).Tampon(nom, taille).Faire(0);
}
int QLR_CC QlrDesinstaller(const char *cle) { return Appel("QlrDesinstaller").Texte(cle).Faire(0); }
int QLR_CC QlrDezipper(const char *archive, const char *dossier, char *message, int taille) {
  return Appel("QlrDezipper").Texte(archive).Texte(dossier).Tampon(message, taille).Faire(0);
}
// Both numbers belong to the key, so a line that gives the operation alone answers for any
// argument.
int QLR_CC QlrInstallation(int operation, int argument, char *texte, int taille) {
  return Appel("QlrInstallation").Entier(operation).Entier(argument).Tampon(texte, taille).Faire(0);
}

BOOL WINAPI DllMain(HINSTANCE, DWORD raison, LPVOID) {
  // A test makes the platform library "absent": the load then fails as if it were missing.
  char absent[8];
  // Returning FALSE on process attach makes the load fail. The value must fit the buffer, so 1 to
  // 7 characters other than "0" count as absent.
  if (raison == DLL_PROCESS_ATTACH && Variable("QUILOR_STANDIN_ABSENT", absent, sizeof absent) &&
      strcmp(absent, "0") != 0)
    return FALSE;
  // Done once, when the library enters the process, since ChercherReponse takes this lock on a
  // call that finds a line.
  if (raison == DLL_PROCESS_ATTACH) InitializeCriticalSection(&verrou);
  return TRUE;
}

}  // extern "C"
