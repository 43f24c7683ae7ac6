/*
 * Fills the replaceable table through which callers reach files, clock, sending and the wake-up
 * event. The event is one flag under a mutex, shared by the waiting and the waking side.
 */
#include "couche_fichiers.h"

#include <chrono>
#include <condition_variable>
#include <mutex>

#include "couche_fichiers_systeme.h"
#include "liaison.h"
#include "systeme.h"

namespace {

std::mutex reveilVerrou;
std::condition_variable reveilCondition;
bool reveilLeve;

void AttendreReveilSysteme(uint32_t millisecondes)
{
    std::unique_lock<std::mutex> verrou(reveilVerrou);
    // The predicate lets a wake-up raised before the wait end it at once.
    reveilCondition.wait_for(verrou, std::chrono::milliseconds(millisecondes), [] { return reveilLeve; });
    // Cleared under the same lock, so one wake-up ends one wait.
    reveilLeve = false;
}

void ReveillerSysteme(void)
{
    {
        std::lock_guard<std::mutex> verrou(reveilVerrou);
        reveilLeve = true;
    }
    reveilCondition.notify_all();
}

const CoucheFichiers Systeme = {
    FichierCreerNouveau, FichierEcrire, FichierFermer, FichierSupprimer, FichierExistant, FichierRenommer,
    FichierOuvrirLecture, FichierLire, Tick, Patienter, EnvoyerMessage, CederAuxPetitsMessages,
    AttendreReveilSysteme, ReveillerSysteme,
};

}  // namespace

CoucheFichiers Fichiers = Systeme;

void CoucheFichiersSysteme(void)
{
    Fichiers = Systeme;
}
