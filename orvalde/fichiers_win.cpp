/*
 * Sends and receives files on the window's side: a worker thread runs the send loop, dropped or
 * picked paths become heap strings handed to the send queue, and an incoming offer becomes a
 * yes/no box. Starting obtains a generation, creates the thread, then adds the menu entry and the
 * drop target. Paths are queued only while the link is up and its options carry the file bit. On
 * stopping, the thread is waited for before the queue is detached; the menu and drop target are
 * undone by a separate call.
 */
#include "fichiers_fenetre.h"

#include <commdlg.h>
#include <shellapi.h>

#include <cstdlib>
#include <cstring>

#include "envoi_fichiers.h"
#include "liaison.h"
#include "noms_fichiers.h"
#include "reception.h"
#include "reception_fichiers.h"
#include "texte.h"

namespace {

const WCHAR Titre[] = L"Vevuze r ivivuraz";

// expediteur is null while no send thread is held; menuAjoute is set once the menu and drop target
// have something to undo.
struct EtatFichiers {
    HANDLE expediteur;
    int menuAjoute;
};
EtatFichiers Etat;

const char16_t* U(const WCHAR* t)
{
    return reinterpret_cast<const char16_t*>(t);
}

DWORD WINAPI ThreadEnvoiFichiers(LPVOID parametre)
{
    // 1 ms sleeps for the pacing between chunks.
    timeBeginPeriod(1);
    // The generation travels inside the pointer value itself, so there is no block to allocate,
    // share or free.
    BoucleEnvoiFichiers((uint32_t)(uintptr_t)parametre);
    timeEndPeriod(1);
    return 0;
}

int FichiersPermis(void)
{
    return LaLiaison.relie.load() && (LaLiaison.options & OptionFichiers);
}

void NoterRefus(uint32_t refus)
{
    if (!refus) return;
    char16_t texte[120];
    TexteEnvoisRefuses(refus, texte, 120);
    AfficherEtat(texte);
}

int EstDossier(const WCHAR* chemin)
{
    // The failure value has every bit set, directory bit included, so it must be ruled out before
    // the mask is tested.
    DWORD a = GetFileAttributesW(chemin);
    return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY);
}

// Downloads in the profile (2), else the profile itself (1), else none (0).
int ChoisirDossier(WCHAR dossier[260], WCHAR profil[260])
{
    DWORD n = GetEnvironmentVariableW(L"USERPROFILE", profil, 260);
    // On success n excludes the terminator; if the buffer is too small it is the size needed,
    // above 260. The 247 limit leaves room for the suffix: 247 + 1 + 9 + terminator = 258. dossier
    // is not filled on this path.
    if (n < 1 || n > 247) {
        profil[0] = 0;
        return DossierAucun;
    }
    dossier[0] = 0;
    AjouterTexte((char16_t*)dossier, 260, U(profil));
    if (profil[n - 1] != L'\\') AjouterTexte((char16_t*)dossier, 260, u"\\");
    AjouterTexte((char16_t*)dossier, 260, u"Downloads");
    if (EstDossier(dossier)) return DossierTelechargements;
    if (EstDossier(profil)) {
        memcpy(dossier, profil, 260 * sizeof(WCHAR));
        return DossierUtilisateur;
    }
    return DossierAucun;
}

}  // namespace

void DemarrerFichiers(HWND fenetre)
{
    uint32_t generation = DemarrerEnvoiFichiers();
    if (!generation) return;
    Etat.expediteur = CreateThread(nullptr, 0, ThreadEnvoiFichiers, (LPVOID)(uintptr_t)generation, 0, nullptr);
    if (!Etat.expediteur) {
        // Without a thread the queue is undone in the usual order: stop, then detach.
        ArreterEnvoiFichiers();
        DetacherFileEnvoi();
        return;
    }
    HMENU menu = GetSystemMenu(fenetre, FALSE);
    // The window keeps its altered system menu between links, so the flag stops a second start
    // from adding the entries twice.
    if (menu && !Etat.menuAjoute) {
        AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
        AppendMenuW(menu, MF_STRING, SysEnvoyerFichier, L"Envoyer un fichier...");
    }
    DragAcceptFiles(fenetre, TRUE);
    Etat.menuAjoute = 1;
}

void SurDepotFichiers(HDROP depot)
{
    uint32_t refus = 0;
    UINT compte = DragQueryFileW(depot, 0xFFFFFFFF, nullptr, 0);
    // The link is tested again before each file because it can drop midway; files left over are
    // not counted as refusals.
    for (UINT i = 0; i < compte && FichiersPermis(); i++) {
        // With a null buffer the call returns the length without the terminator, hence the n + 1
        // below.
        UINT n = DragQueryFileW(depot, i, nullptr, 0);
        WCHAR* chemin = (WCHAR*)malloc((n + 1) * sizeof(WCHAR));
        if (!chemin) break;
        DragQueryFileW(depot, i, chemin, n + 1);
        chemin[n] = 0;
        // The block is handed over here: nothing below frees or reads it. A zero result counts as
        // one refusal.
        refus += !AjouterEnvoi((char16_t*)chemin);
    }
    DragFinish(depot);
    NoterRefus(refus);
}

void ChoisirFichiers(HWND fenetre)
{
    const DWORD Taille = 32768;
    // The zeroed buffer starts as an empty string, so the dialog opens with no file name filled
    // in.
    WCHAR* tampon = (WCHAR*)calloc(Taille, sizeof(WCHAR));
    if (!tampon) return;
    OPENFILENAMEW o;
    memset(&o, 0, sizeof o);
    o.lStructSize = sizeof o;
    o.hwndOwner = fenetre;
    o.lpstrFile = tampon;
    o.nMaxFile = Taille;
    o.lpstrTitle = L"Envoyer un fichier à l'ordinateur distant";
    o.Flags = OFN_EXPLORER | OFN_ALLOWMULTISELECT | OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST | OFN_HIDEREADONLY |
              OFN_NOCHANGEDIR;
    uint32_t refus = 0;
    // The dialog can stay open for long, so the link is checked after it closes.
    if (GetOpenFileNameW(&o) && FichiersPermis()) {
        size_t d = wcslen(tampon);
        // One file gives "C:\a\b.txt" and two nulls, so nom is empty; several give "C:\a", a null,
        // then each name.
        const WCHAR* nom = tampon + d + 1;
        if (!*nom) {
            WCHAR* chemin = (WCHAR*)malloc((d + 1) * sizeof(WCHAR));
            if (chemin) {
                memcpy(chemin, tampon, (d + 1) * sizeof(WCHAR));
                refus += !AjouterEnvoi((char16_t*)chemin);
            }
        }
        // Several files: the folder, then each name.
        for (; *nom; nom += wcslen(nom) + 1) {
            size_t n = wcslen(nom);
            // A root such as "C:\" already ends in a backslash. For "C:\a" and "b.txt" the block
            // holds 4 + 1 + 5 + 1 = 11 characters.
            int separateur = d > 0 && tampon[d - 1] != L'\\';
            WCHAR* chemin = (WCHAR*)malloc((d + separateur + n + 1) * sizeof(WCHAR));
            if (!chemin) break;
            memcpy(chemin, tampon, d * sizeof(WCHAR));
            if (separateur) chemin[d] = L'\\';
            memcpy(chemin + d + separateur, nom, (n + 1) * sizeof(WCHAR));
            refus += !AjouterEnvoi((char16_t*)chemin);
        }
    }
    free(tampon);
    NoterRefus(refus);
}

void ProposerReception(HWND fenetre, uint32_t numero)
{
    char16_t nom[202];
    uint64_t taille;
    if (!LireOffre(numero, nom, &taille)) return;
    WCHAR dossier[260], profil[260];
    int genre = ChoisirDossier(dossier, profil);
    char16_t tailleTexte[40];
    TexteTaille(taille, tailleTexte, 40);
    char16_t question[960] = u"";
    AjouterTexte(question, 960, u"La machine vous envoie « ");
    AjouterTexte(question, 960, nom);
    AjouterTexte(question, 960, u" » (");
    AjouterTexte(question, 960, tailleTexte);
    if (genre == DossierAucun) {
        AjouterTexte(question, 960, u"), mais cet ordinateur n'a pas de dossier où l'enregistrer : il est refusé.");
        MessageBoxW(fenetre, (const WCHAR*)question, Titre, MB_OK | MB_ICONWARNING);
        RefuserOffreSansDossier(numero);
        return;
    }
    if (genre == DossierTelechargements) {
        AjouterTexte(question, 960, u").\n\nL'enregistrer dans Téléchargements ?");
    } else {
        AjouterTexte(question, 960, u").\n\nL'enregistrer dans votre dossier (« ");
        AjouterTexte(question, 960, U(profil));
        AjouterTexte(question, 960, u" ») ?");
    }
    // No is the default button, so a stray Enter does not accept the file.
    int oui = MessageBoxW(fenetre, (const WCHAR*)question, Titre, MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2) == IDYES;
    if (RepondreOffre(numero, oui, U(dossier), genre) != OffreNonCreee) return;
    char16_t echec[700] = u"« ";
    AjouterTexte(echec, 700, nom);
    AjouterTexte(echec, 700, u" » n'a pas pu être créé dans « ");
    AjouterTexte(echec, 700, U(dossier));
    AjouterTexte(echec, 700, u" » : il est refusé.");
    MessageBoxW(fenetre, (const WCHAR*)echec, Titre, MB_OK | MB_ICONWARNING);
}

uint32_t ArreterEnvoiFenetre(void)
{
    ArreterEnvoiFichiers();
    if (Etat.expediteur) {
        if (WaitForSingleObject(Etat.expediteur, 2000) == WAIT_TIMEOUT) {
            // Blocked in a send: the closed socket makes it fail.
            Prise prise = LaLiaison.prise.exchange(PriseInvalide);
            if (prise != PriseInvalide) PriseFermer(prise);
            WaitForSingleObject(Etat.expediteur, 5000);
        }
        CloseHandle(Etat.expediteur);
        Etat.expediteur = nullptr;
    }
    return DetacherFileEnvoi();
}

int FermerFichiersFenetre(HWND fenetre, WCHAR nom[202])
{
    int coupe = FermerReceptionFichier((char16_t*)nom);
    if (Etat.menuAjoute) {
        // TRUE puts the standard system menu back, which drops both added entries at once.
        GetSystemMenu(fenetre, TRUE);
        DragAcceptFiles(fenetre, FALSE);
        Etat.menuAjoute = 0;
    }
    return coupe;
}
