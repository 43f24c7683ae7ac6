// suggestion: sends a suggestion or a problem report, with the troubleshooting report and the
// screenshot taken at start. "--essai [ADRESSE]" sends a fixed report without a window.
#include <windows.h>

#include <shellapi.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "adresses.h"
#include "commun.h"
#include "envoi.h"
#include "fenetres.h"
#include "fiche.h"
#include "png.h"

namespace {

// Counts the ending NUL, so at most 524,287 bytes of report are kept.
constexpr int kTailleRapport = 524288;
constexpr const char* kTitre = "Suggestion ou problème";

// The window test addresses the controls by these numbers, so a change here must be made there
// too.
enum {
  IdProbleme = 10,
  IdSuggestion = 11,
  IdPrenom = 12,
  IdNom = 13,
  IdIndicatif = 14,
  IdEmail = 15,
  IdMessage = 16,
  IdJoindreRapport = 17,
  IdVoirRapport = 18,
  IdJoindreCapture = 19,
  IdVoirCapture = 20,
  IdEnvoyer = 21,
  IdEnregistrer = 22,
  IdFermer = 23
};

// The state shared by the window procedures and the test mode. pixels is null without a capture;
// png can be null while pixels is set, when only the encoding failed, and then the picture can be
// previewed but not attached. The buffers live until the process ends.
struct Programme {
  char* rapport;  // taken on first need, kept
  int longueurRapport;
  uint32_t* pixels;
  int largeur, hauteur;
  unsigned char* png;
  uint32_t taillePng;
  char machine[32];
  // Empty unless "--essai" was given an address; when set it wins over the settings.
  char adresseForcee[200];
  HFONT normale, titre;
  HWND fenetre, statut;
};
// Static storage starts zeroed, and the code relies on it: null pointers, empty strings and a zero
// length all mean "not there".
Programme g;

// Pixel buffer, its capacity in pixels, then width and height as outputs.
typedef int(QLR_CC* CaptureFn)(uint32_t*, int, int*, int*);

void PrendreCapture() {
  CaptureFn capture = reinterpret_cast<CaptureFn>(reinterpret_cast<void*>(FonctionQuilor("QlrCaptureEcran")));
  if (!capture) return;
  int l = 0, h = 0;
  // A first call without a buffer asks for the size only. If it sets nothing, the zeros stay and
  // are refused below.
  capture(nullptr, 0, &l, &h);
  size_t octets = 0;
  // The bound also keeps l * h within an int for the second call: at most 67,108,864 pixels.
  if (!TailleCaptureAcceptable(l, h, &octets)) return;
  uint32_t* pixels = static_cast<uint32_t*>(std::malloc(octets));
  if (!pixels) return;
  if (capture(pixels, l * h, &l, &h) != 1) {
    std::free(pixels);
    return;
  }
  // Done in place before encoding, so the preview and the PNG show the same picture: 3840 x 2160
  // becomes 1920 x 1080.
  ReduireCapture(pixels, &l, &h);
  g.pixels = pixels;
  g.largeur = l;
  g.hauteur = h;
  // A failed encoding keeps the pixels for the preview; the null png is what stops the image from
  // being attached.
  if (!EncoderPng(pixels, l, h, &g.png, &g.taillePng)) g.png = nullptr;
}

// The status line, painted at once (the slow steps run inside the window procedure).
void Statut(const char* texte) {
  // Does nothing in test mode, before the form has its status line, or after the form is
  // destroyed.
  if (!g.statut) return;
  DefinirTexte(g.statut, texte);
  UpdateWindow(g.statut);
}

// Makes the report once and returns 1 when there is one. After a failure the length stays 0, so
// the next call tries again in the same buffer.
int PreparerRapport() {
  if (g.longueurRapport > 0) return 1;
  if (!g.rapport) g.rapport = static_cast<char*>(std::malloc(kTailleRapport));
  if (!g.rapport) return 0;
  Statut("Préparation du rapport de dépannage...");
  typedef int(QLR_CC * RapportFn)(char*, int);
  RapportFn f = reinterpret_cast<RapportFn>(reinterpret_cast<void*>(FonctionQuilor("QlrRapport")));
  int n = f ? f(g.rapport, kTailleRapport) : 0;
  // Zero or less means no report; a result filling the buffer or more is cut to leave room for the
  // NUL: 600,000 becomes 524,287.
  g.longueurRapport = n <= 0 ? 0 : n >= kTailleRapport ? kTailleRapport - 1 : n;
  // SurVoirRapport may hand the buffer to a message box, which needs the ending NUL.
  g.rapport[g.longueurRapport] = 0;
  Statut("");
  return g.longueurRapport > 0;
}

unsigned RevisionEnService() {
  InfoMaj info;
  QuilorMajInfo(&info);
  // A zero taille counts as no information, and the revision is then given as 0.
  return info.taille ? info.revisionEnService : 0;
}

// Read at each call, so a changed setting takes effect without a restart. The built-in address
// serves when the key is missing.
void AdresseEnvoi(char* adresse, int taille) {
  GetPrivateProfileStringA("Suggestion", "Adresse", kAdresseSuggestion, adresse, taille, "quilor.ini");
  if (g.adresseForcee[0]) std::snprintf(adresse, taille, "%s", g.adresseForcee);
}

// Sends the form as a list of named parts and returns EnvoyerParties' result. The parts only point
// at the text, the report and the PNG, so all of these must stay in place until the call returns.
int Envoyer(const FicheSuggestion& fiche, char* numero, char* raison, PompeAttente pomper) {
  char adresse[200];
  AdresseEnvoi(adresse, sizeof adresse);
  char revision[16], version[64] = "";
  std::snprintf(revision, sizeof revision, "%u", RevisionEnService());
  QuilorInfo(0, version, sizeof version);
  // Nine text fields, the report and the capture: 11 at most. A new field needs a larger array.
  PartieFormulaire parties[11];
  int n = 0;
  // Appends one text part; n is captured by reference, so the attachments below continue the same
  // count.
  auto texte = [&](const char* nom, const char* valeur) {
    parties[n++] = PartieFormulaire{nom, nullptr, nullptr, valeur, std::strlen(valeur)};
  };
  texte("type", fiche.type);
  texte("prenom", fiche.prenom);
  texte("nom", fiche.nom);
  texte("indicatif", fiche.indicatif);
  texte("email", fiche.email);
  texte("message", fiche.message);
  texte("machine", g.machine);
  texte("revision", revision);
  texte("version", version);
  if (fiche.joindreRapport && g.longueurRapport > 0)
    parties[n++] = PartieFormulaire{"rapport", "rapport.txt", "text/plain; charset=utf-8", g.rapport,
                                    static_cast<size_t>(g.longueurRapport)};
  // Relies on the callers setting joindreCapture only when g.png exists; both VerifierFiche and
  // ModeEssai do.
  if (fiche.joindreCapture) parties[n++] = PartieFormulaire{"capture", "ecran.png", "image/png", g.png, g.taillePng};
  return EnvoyerParties(adresse, parties, n, numero, raison, pomper);
}

// Writes the form as a text file at the root of C: and, when asked, the PNG beside it under the
// same base name. chemin must hold 120 bytes and receives the text file's path; 0 means that file
// could not be opened.
int EnregistrerSuggestion(const FicheSuggestion& fiche, char* chemin) {
  SYSTEMTIME t;
  GetLocalTime(&t);
  char base[80], nom[100];
  std::snprintf(base, sizeof base, "C:\\Suggestion-%04u%02u%02u-%02u%02u", t.wYear, t.wMonth, t.wDay, t.wHour, t.wMinute);
  std::snprintf(nom, sizeof nom, "%s.txt", base);
  // Binary mode, since the texts already carry their \r\n and text mode would add a second \r.
  FILE* f = std::fopen(nom, "wb");
  if (!f) return 0;
  std::fprintf(f, "%s pour QUILOR OS - à envoyer à %s\r\n\r\n", std::strcmp(fiche.type, "suggestion") ? "Problème" : "Suggestion",
               kAdresseContact);
  std::fprintf(f, "Prénom : %s\r\nNom : %s\r\nIndicatif : %s\r\nE-mail : %s\r\nMachine : %s\r\nRévision : %u\r\n\r\nMessage :\r\n%s\r\n",
               fiche.prenom, fiche.nom, fiche.indicatif, fiche.email, g.machine, RevisionEnService(), fiche.message);
  if (fiche.joindreRapport && g.longueurRapport > 0) {
    // Blank lines set the report apart from the message, which ends with its own line break.
    std::fputs("\r\n\r\n", f);
    std::fwrite(g.rapport, 1, static_cast<size_t>(g.longueurRapport), f);
  }
  std::fclose(f);
  // Copied before nom is reused for the image's name.
  std::snprintf(chemin, 120, "%s", nom);
  if (fiche.joindreCapture) {
    std::snprintf(nom, sizeof nom, "%s.png", base);
    FILE* p = std::fopen(nom, "wb");
    if (p) {
      std::fwrite(g.png, 1, g.taillePng, p);
      std::fclose(p);
    }
  }
  return 1;
}

// Sends a fixed report without any window or question, then leaves one result line in a file. The
// exit code is 0 when sent and 3 when not.
int ModeEssai() {
  static FicheSuggestion fiche;
  std::snprintf(fiche.type, sizeof fiche.type, "probleme");
  std::snprintf(fiche.prenom, sizeof fiche.prenom, "Essai");
  std::snprintf(fiche.nom, sizeof fiche.nom, "Automatique");
  std::snprintf(fiche.indicatif, sizeof fiche.indicatif, "F4ESS");
  std::snprintf(fiche.email, sizeof fiche.email, "essai@example.org");
  std::snprintf(fiche.message, sizeof fiche.message,
                "Message d'essai automatique : la souris USB ne répond plus après la mise en veille.");
  // The return value, 1 or 0, serves directly as the flag, so a missing report is simply left out.
  fiche.joindreRapport = PreparerRapport();
  fiche.joindreCapture = g.png != nullptr;
  char numero[64], raison[240], chemin[120] = "";
  // There is no window to keep alive, hence no pump.
  int envoye = Envoyer(fiche, numero, raison, nullptr);
  // A failed send falls back on the file, as the form offers to do; "rate" in the result line says
  // that the file failed too.
  if (!envoye && !EnregistrerSuggestion(fiche, chemin)) std::snprintf(chemin, sizeof chemin, "rate");
  FILE* f = std::fopen("C:\\suggestion-essai.txt", "wb");
  if (f) {
    std::fprintf(f, "SUGGESTION %s numero=[%s] raison=[%s] rapport=%d capture=%d png=%u machine=%s fichier=[%s]\r\n",
                 envoye ? "ENVOYEE" : "PAS-ENVOYEE", envoye ? numero : "", envoye ? "" : raison, fiche.joindreRapport,
                 fiche.joindreCapture, g.taillePng, g.machine, envoye ? "" : chemin);
    std::fclose(f);
  }
  return envoye ? 0 : 3;
}

// ---- The form ----

int Boite(const char* texte, UINT genre) { return MessageBoxA(g.fenetre, Traduire(texte), Traduire(kTitre), genre); }

// Like CreerFenetrePolice, but sunken edit fields and always the normal font.
HWND CreerEnfant(HWND parent, const char* classe, const char* texte, DWORD style, int x, int y, int largeur,
                 int hauteur, int id) {
  // For a child window the menu argument carries the control's id.
  HWND c = CreerFenetre(std::strcmp(classe, "EDIT") == 0 ? WS_EX_CLIENTEDGE : 0, classe, texte,
                        style | WS_CHILD | WS_VISIBLE, x, y, largeur, hauteur, parent,
                        reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), nullptr);
  SendMessageA(c, WM_SETFONT, reinterpret_cast<WPARAM>(g.normale), 0);
  return c;
}

void LireIni(const char* cle, char* valeur) {
  // The caller's buffer must hold 100 bytes.
  GetPrivateProfileStringA("Suggestion", cle, "", valeur, 100, "quilor.ini");
}

// The call sign of [Suggestion], else the station's as the platform knows it.
void IndicatifDepart(char* indicatif) {
  LireIni("Indicatif", indicatif);
  if (indicatif[0]) return;
  char station[120];
  // The platform's text for a station not yet set up must not end up in the field as a call sign.
  if (!QuilorInfo(6, station, sizeof station) || !station[0] || std::strstr(station, "non réglé")) return;
  // Cuts at the first comma: "f4abc, JN18du" leaves "f4abc". Without a comma strcspn gives the
  // length, and the NUL is written over itself.
  station[std::strcspn(station, ",")] = 0;
  std::snprintf(indicatif, 100, "%s", station);
}

// Builds the form during WM_CREATE, with the stored sender already filled in. The controls are
// created in the order in which the Tab key visits them.
void SurCreation(HWND f) {
  // Set here because CreateWindowExA has not returned yet, while the boxes, the focus and the
  // status line work through g.
  g.fenetre = f;
  // The fonts come before the first control, since CreerEnfant sends g.normale to each one.
  g.normale = PoliceSegoe(13, 400);
  g.titre = PoliceSegoe(17, 600);
  char prenom[100], nom[100], indicatif[100], email[100], machine[200];
  LireIni("Prenom", prenom);
  LireIni("Nom", nom);
  IndicatifDepart(indicatif);
  LireIni("Email", email);
  HWND titre = CreerEnfant(f, "STATIC", "Une idée, ou quelque chose qui ne marche pas ?", 0, 20, 14, 640, 24, 0);
  SendMessageA(titre, WM_SETFONT, reinterpret_cast<WPARAM>(g.titre), 0);
  CreerEnfant(f, "STATIC",
              "Votre message part chez QUILOR (Elvon), qui pourra vous répondre, vous dépanner ou corriger le système "
              "pour tout le monde.",
              0, 20, 40, 660, 36, 0);
  // WS_GROUP opens the radio group; checking one of the two buttons clears the other.
  CreerEnfant(f, "BUTTON", "Un problème", BS_AUTORADIOBUTTON | WS_GROUP | WS_TABSTOP, 20, 82, 140, 22, IdProbleme);
  CreerEnfant(f, "BUTTON", "Une suggestion", BS_AUTORADIOBUTTON, 170, 82, 160, 22, IdSuggestion);
  CheckDlgButton(f, IdProbleme, BST_CHECKED);
  CreerEnfant(f, "STATIC", "Prénom", 0, 20, 118, 80, 20, 0);
  CreerEnfant(f, "EDIT", prenom, ES_AUTOHSCROLL | WS_TABSTOP, 100, 114, 230, 26, IdPrenom);
  CreerEnfant(f, "STATIC", "Nom", 0, 350, 118, 70, 20, 0);
  CreerEnfant(f, "EDIT", nom, ES_AUTOHSCROLL | WS_TABSTOP, 430, 114, 250, 26, IdNom);
  CreerEnfant(f, "STATIC", "Indicatif", 0, 20, 152, 80, 20, 0);
  CreerEnfant(f, "EDIT", indicatif, ES_UPPERCASE | ES_AUTOHSCROLL | WS_TABSTOP, 100, 148, 230, 26, IdIndicatif);
  CreerEnfant(f, "STATIC", "E-mail", 0, 350, 152, 70, 20, 0);
  CreerEnfant(f, "EDIT", email, ES_AUTOHSCROLL | WS_TABSTOP, 430, 148, 250, 26, IdEmail);
  CreerEnfant(f, "STATIC",
              "Votre message (que se passe-t-il, avec quel logiciel ou quel appareil, depuis quand ?)", 0, 20, 186, 660,
              20, 0);
  // ES_WANTRETURN makes Enter start a new line in the message instead of pressing the default
  // button, Envoyer.
  HWND message = CreerEnfant(f, "EDIT", "", ES_MULTILINE | ES_AUTOVSCROLL | ES_WANTRETURN | WS_VSCROLL | WS_TABSTOP,
                             20, 208, 660, 190, IdMessage);
  // Limits what the user types or pastes.
  SendMessageA(message, EM_LIMITTEXT, 7900, 0);
  CreerEnfant(f, "BUTTON", "Joindre le rapport de dépannage (matériel, versions ; rien de privé)",
              BS_AUTOCHECKBOX | WS_TABSTOP, 20, 410, 520, 22, IdJoindreRapport);
  CheckDlgButton(f, IdJoindreRapport, BST_CHECKED);
  CreerEnfant(f, "BUTTON", "Voir...", WS_TABSTOP, 580, 406, 100, 28, IdVoirRapport);
  HWND capture = CreerEnfant(f, "BUTTON",
                             g.pixels ? "Joindre la copie de l'écran (prise à l'ouverture de ce programme)"
                                      : "Copie de l'écran : impossible en mode texte",
                             BS_AUTOCHECKBOX | WS_TABSTOP, 20, 442, 540, 22, IdJoindreCapture);
  // The two buttons follow different conditions: attaching needs the PNG, viewing needs only the
  // pixels.
  CheckDlgButton(f, IdJoindreCapture, g.png ? BST_CHECKED : BST_UNCHECKED);
  EnableWindow(capture, g.png != nullptr);
  HWND voir = CreerEnfant(f, "BUTTON", "Voir...", WS_TABSTOP, 580, 438, 100, 28, IdVoirCapture);
  EnableWindow(voir, g.pixels != nullptr);
  // The translated sentence is the format itself, so each translation must keep its single %s.
  std::snprintf(machine, sizeof machine, Traduire("Numéro de cette machine : %s (tiré au hasard, il ne dit rien de vous)"),
                g.machine[0] ? g.machine : Traduire("(inconnu)"));
  CreerEnfant(f, "STATIC", machine, 0, 20, 476, 660, 20, 0);
  g.statut = CreerEnfant(f, "STATIC", "", 0, 20, 500, 660, 36, 0);
  CreerEnfant(f, "BUTTON", "Envoyer", BS_DEFPUSHBUTTON | WS_TABSTOP, 20, 544, 150, 32, IdEnvoyer);
  CreerEnfant(f, "BUTTON", "Enregistrer dans un fichier", WS_TABSTOP, 180, 544, 230, 32, IdEnregistrer);
  CreerEnfant(f, "BUTTON", "Fermer", WS_TABSTOP, 580, 544, 100, 32, IdFermer);
}

void Focaliser(int id) { SetFocus(GetDlgItem(g.fenetre, id)); }

// Reads the controls into fiche and checks them, for sending and for saving alike. On a refusal it
// explains, puts the focus on the field concerned and returns 0.
int VerifierFiche(FicheSuggestion& fiche) {
  HWND f = g.fenetre;
  // Anything but the suggestion button counts as a problem, so type is always one of the two
  // words.
  std::snprintf(fiche.type, sizeof fiche.type, "%s", IsDlgButtonChecked(f, IdSuggestion) ? "suggestion" : "probleme");
  GetDlgItemTextA(f, IdPrenom, fiche.prenom, sizeof fiche.prenom);
  GetDlgItemTextA(f, IdNom, fiche.nom, sizeof fiche.nom);
  GetDlgItemTextA(f, IdIndicatif, fiche.indicatif, sizeof fiche.indicatif);
  GetDlgItemTextA(f, IdEmail, fiche.email, sizeof fiche.email);
  GetDlgItemTextA(f, IdMessage, fiche.message, sizeof fiche.message);
  // The field's upper-case style acts on typing; this also covers text put there by other means.
  CharUpperA(fiche.indicatif);
  fiche.joindreRapport = IsDlgButtonChecked(f, IdJoindreRapport) == BST_CHECKED;
  // The test on g.png keeps the rule that joindreCapture implies an existing PNG.
  fiche.joindreCapture = IsDlgButtonChecked(f, IdJoindreCapture) == BST_CHECKED && g.png;
  if (!MessageSuffisant(fiche.message)) {
    Boite("Écrivez d'abord votre message (au moins quelques mots).", MB_OK | MB_ICONINFORMATION);
    Focaliser(IdMessage);
    return 0;
  }
  // A missing address is only questioned, while one that is filled in must look plausible.
  if (!fiche.email[0]) {
    if (Boite("Sans adresse e-mail, QUILOR ne pourra pas vous répondre.\n\nEnvoyer quand même ?",
              MB_YESNO | MB_ICONQUESTION) != IDYES) {
      Focaliser(IdEmail);
      return 0;
    }
  } else if (!EmailPlausible(fiche.email)) {
    char t[200];
    // The example address stays outside the translated pieces, so translations can't alter it.
    std::snprintf(t, sizeof t, "%s%s%s", Traduire("L'adresse e-mail ne semble pas juste (exemple : "),
                  "prenom.nom@exemple.fr", Traduire(")."));
    MessageBoxA(f, t, Traduire(kTitre), MB_OK | MB_ICONWARNING);
    Focaliser(IdEmail);
    return 0;
  }
  // Last because it can be slow. A report that can't be made doesn't block the form; it is
  // dropped, and the confirmation no longer mentions it.
  if (fiche.joindreRapport && !PreparerRapport()) fiche.joindreRapport = 0;
  return 1;
}

// SurCreation reads these four keys back at the next start. The message is not kept.
void EnregistrerExpediteur(const FicheSuggestion& fiche) {
  WritePrivateProfileStringA("Suggestion", "Prenom", fiche.prenom, "quilor.ini");
  WritePrivateProfileStringA("Suggestion", "Nom", fiche.nom, "quilor.ini");
  WritePrivateProfileStringA("Suggestion", "Indicatif", fiche.indicatif, "quilor.ini");
  WritePrivateProfileStringA("Suggestion", "Email", fiche.email, "quilor.ini");
}

// The saved-file box and status line, or the warning when the file could not be written.
void Enregistrer(const FicheSuggestion& fiche) {
  char chemin[120];
  if (!EnregistrerSuggestion(fiche, chemin)) {
    Boite("Le fichier n'a pas pu être écrit.", MB_OK | MB_ICONWARNING);
    return;
  }
  char t[600];
  int n = std::snprintf(t, sizeof t, Traduire("Enregistré : %s%s\n\nEnvoyez-le à "), chemin,
                        fiche.joindreCapture ? Traduire("\n(et l'image .png du même nom)") : "");
  // snprintf returns the length it wanted, which can exceed the buffer; the test keeps t + n
  // inside t before the contact address is added.
  if (n > 0 && static_cast<size_t>(n) < sizeof t) std::snprintf(t + n, sizeof t - n, "%s.", kAdresseContact);
  Statut(t);
  MessageBoxA(g.fenetre, t, Traduire(kTitre), MB_OK | MB_ICONINFORMATION);
}

// While the form is sent the window is repainted and can be closed, which ends the sending.
int PomperEnvoi() { return PomperSansSaisie(nullptr); }

// Check, confirm, store the sender, send, then report the result. Nothing is written or sent
// before the user answers Yes.
void SurEnvoyer() {
  static FicheSuggestion fiche;
  if (!VerifierFiche(fiche)) return;
  char adresse[200], confirmation[1200];
  // The same lookup as in Envoyer, so the question names the host that the send will use.
  AdresseEnvoi(adresse, sizeof adresse);
  AdresseServeur a;
  if (!DecouperAdresse(adresse, &a)) {
    // The send will refuse it; the question still names what was set.
    std::snprintf(a.hote, sizeof a.hote, "%s", adresse);
    a.securise = 0;
  }
  TexteConfirmation(fiche, a, g.machine, Traduire, confirmation, sizeof confirmation);
  if (MessageBoxA(g.fenetre, confirmation, Traduire(kTitre), MB_YESNO | MB_ICONQUESTION) != IDYES) return;
  // Before the send, so that the sender is remembered even if the server can't be reached.
  EnregistrerExpediteur(fiche);
  Statut("Envoi en cours...");
  HCURSOR avant = SetCursor(LoadCursor(nullptr, IDC_WAIT));
  char numero[64], raison[240] = "";
  int envoye = Envoyer(fiche, numero, raison, PomperEnvoi);
  SetCursor(avant);
  if (!IsWindow(g.fenetre)) return;  // closed while the form was being sent
  char t[700];
  if (envoye) {
    std::snprintf(t, sizeof t, Traduire("Merci ! Votre message est bien arrivé chez QUILOR%s%s.%s"),
                  numero[0] ? Traduire(" (numéro ") : "", numero, numero[0] ? ")" : "");
    Statut(t);
    MessageBoxA(g.fenetre, t, Traduire(kTitre), MB_OK | MB_ICONINFORMATION);
    // Only a successful send clears the message, and the sender's fields stay; after a failure
    // everything remains for another try.
    SetDlgItemTextA(g.fenetre, IdMessage, "");
    return;
  }
  Statut("Pas envoyé.");
  int n = std::snprintf(t, sizeof t,
                        Traduire("Le message n'est pas parti : %s.\n\nVoulez-vous l'enregistrer dans un fichier (sur "
                                 "C:\\), pour l'envoyer vous-même à "),
                        raison);
  // Same guard as in Enregistrer: the address is added only if the first part fitted.
  if (n > 0 && static_cast<size_t>(n) < sizeof t) std::snprintf(t + n, sizeof t - n, "%s%s", kAdresseContact, Traduire(" ?"));
  if (MessageBoxA(g.fenetre, t, Traduire(kTitre), MB_YESNO | MB_ICONWARNING) == IDYES) Enregistrer(fiche);
}

void SurEnregistrer() {
  static FicheSuggestion fiche;
  if (!VerifierFiche(fiche)) return;
  EnregistrerExpediteur(fiche);
  Enregistrer(fiche);
}

void SurVoirRapport() {
  if (!PreparerRapport()) {
    Boite("Le rapport de dépannage n'a pas pu être fait.", MB_OK | MB_ICONWARNING);
    return;
  }
  // ShellExecuteA returns a value above 32 on success; otherwise the copy in memory is shown in a
  // plain box.
  INT_PTR r = reinterpret_cast<INT_PTR>(ShellExecuteA(g.fenetre, "open", "scribel.exe", "C:\\RAPPORT.TXT", nullptr,
                                                      SW_SHOWNORMAL));
  if (r <= 32) MessageBoxA(g.fenetre, g.rapport, Traduire("Rapport de dépannage"), MB_OK);
}

// ---- The preview ----

LRESULT CALLBACK FenetreApercu(HWND f, UINT message, WPARAM w, LPARAM l) {
  // Closing is left to the default procedure, which destroys the preview alone; no quit message is
  // posted, so the form goes on.
  if (message != WM_PAINT) return DefWindowProcA(f, message, w, l);
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(f, &ps);
  RECT client;
  GetClientRect(f, &client);
  int largeur, hauteur;
  TailleApercu(g.largeur, g.hauteur, client.right, client.bottom, &largeur, &hauteur);
  BITMAPINFO bi{};
  bi.bmiHeader.biSize = sizeof bi.bmiHeader;
  bi.bmiHeader.biWidth = g.largeur;
  // A negative height tells GDI that the rows run from top to bottom, as the capture stores them;
  // a positive one would show the picture upside down.
  bi.bmiHeader.biHeight = -g.hauteur;
  bi.bmiHeader.biPlanes = 1;
  // 32 bits without compression match the 0x00RRGGBB words, and no colour table is needed.
  bi.bmiHeader.biBitCount = 32;
  bi.bmiHeader.biCompression = BI_RGB;
  SetStretchBltMode(dc, HALFTONE);
  // HALFTONE stretching needs the brush origin set again after the mode is chosen, or the brush
  // may be misaligned.
  SetBrushOrgEx(dc, 0, 0, nullptr);
  StretchDIBits(dc, 0, 0, largeur, hauteur, 0, 0, g.largeur, g.hauteur, g.pixels, &bi, DIB_RGB_COLORS, SRCCOPY);
  EndPaint(f, &ps);
  return 0;
}

void OuvrirApercu() {
  // A class can be registered only once per process. If registration fails this stays false, and
  // the next click tries again.
  static bool enregistree = false;
  HINSTANCE instance = GetModuleHandleA(nullptr);
  if (!enregistree) {
    HBRUSH noir = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
    // A resized preview is fitted again, not left half old.
    enregistree = EnregistrerClasseProgramme(instance, "SuggestionImage", FenetreApercu, noir, CS_HREDRAW | CS_VREDRAW);
  }
  char titre[200];
  // The size is rounded up to whole Ko: 1 byte gives 1, 1024 give 1, 1025 give 2.
  std::snprintf(titre, sizeof titre, Traduire("Copie de l'écran qui serait jointe (%d x %d points, %u Ko)"), g.largeur,
                g.hauteur, (g.taillePng + 1023) / 1024);
  // Owned by the form, so it stays above it and is destroyed with it. 900 x 560 is the outer size;
  // the client area is a little smaller.
  CreateWindowExA(0, "SuggestionImage", titre, WS_OVERLAPPEDWINDOW | WS_VISIBLE, CW_USEDEFAULT, CW_USEDEFAULT, 900, 560,
                  g.fenetre, nullptr, instance, nullptr);
}

void SurCommande(HWND f, int id) {
  switch (id) {
    // Escape arrives as IDCANCEL through the usual dialog keyboard handling, and closes the form
    // like the Fermer button.
    case IDCANCEL:
    case IdFermer:
      DestroyWindow(f);
      break;
    case IdVoirRapport:
      SurVoirRapport();
      break;
    case IdVoirCapture:
      // The button is grey without pixels, but the command can still be posted, and FenetreApercu
      // draws from g.pixels without testing it.
      if (g.pixels)
        OuvrirApercu();
      else
        Boite("Pas de copie de l'écran (le système est en mode texte).", MB_OK | MB_ICONINFORMATION);
      break;
    case IdEnvoyer:
      SurEnvoyer();
      break;
    case IdEnregistrer:
      SurEnregistrer();
      break;
  }
}

LRESULT CALLBACK FenetreSuggestion(HWND f, UINT message, WPARAM w, LPARAM l) {
  switch (message) {
    case WM_CREATE:
      SurCreation(f);
      return 0;
    case WM_COMMAND:
      SurCommande(f, LOWORD(w));
      return 0;
    case WM_DESTROY:
      // The form may be closed while a send is still running inside SurEnvoyer; from here on
      // Statut does nothing.
      g.statut = nullptr;
      PostQuitMessage(0);
      return 0;
  }
  return DefWindowProcA(f, message, w, l);
}

int ModeFiche(HINSTANCE instance, int affichage) {
  // Exit code 1 means that the class or the window could not be created.
  if (!EnregistrerClasseProgramme(instance, "Suggestion", FenetreSuggestion)) return 1;
  HWND f = CreateWindowExA(0, "Suggestion", Traduire(kTitre), WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX, CW_USEDEFAULT,
                           CW_USEDEFAULT, 716, 630, nullptr, nullptr, instance, nullptr);
  if (!f) return 1;
  // A show value of 0 would hide the window, so it is replaced by the normal one.
  ShowWindow(f, affichage ? affichage : SW_SHOWNORMAL);
  UpdateWindow(f);
  // After the window is shown, so the user can start typing the message at once.
  Focaliser(IdMessage);
  return BoucleDialogue(f);
}

}  // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR ligne, int affichage) {
  Sleep(300);
  // Before any window of this program exists, so the form never covers what the user wants to
  // show.
  PrendreCapture();
  typedef int(QLR_CC * MachineFn)(char*, int);
  MachineFn machine = reinterpret_cast<MachineFn>(reinterpret_cast<void*>(FonctionQuilor("QlrMachine")));
  // Without the platform's function, or when it returns 0, the number stays empty and the form
  // shows "(inconnu)".
  if (!machine || !machine(g.machine, sizeof g.machine)) g.machine[0] = 0;
  // Ends the text even if the function filled all 32 bytes.
  g.machine[sizeof g.machine - 1] = 0;
  if (std::strncmp(ligne, "--essai", 7) == 0) {
    // "--essai" alone keeps the address from the settings; after a space, the rest of the line
    // replaces it, leading spaces skipped.
    if (ligne[7] == ' ') {
      const char* p = ligne + 7;
      while (*p == ' ') p++;
      std::snprintf(g.adresseForcee, sizeof g.adresseForcee, "%s", p);
    }
    return ModeEssai();
  }
  return ModeFiche(instance, affichage);
}
