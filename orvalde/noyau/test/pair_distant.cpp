#include "pair_distant.h"

#ifdef _WIN32
#include <process.h>
#else
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <thread>

#include "systeme.h"

namespace {

// The process number and a running counter keep names apart, as in /tmp/orvalde-1234-1.journal,
// between test programs and within one.
std::string Provisoire(const char* suffixe)
{
    static int numero = 0;
    const char* dossier = getenv("TMPDIR");
    std::ostringstream nom;
    nom << (dossier ? dossier : "/tmp") << "/orvalde-" << (long)getpid() << "-" << ++numero << suffixe;
    return nom.str();
}

}  // namespace

#ifndef _WIN32
bool PairDistant::Demarrer(const std::vector<std::string>& arguments)
{
    journal = Provisoire(".journal");
    remove(journal.c_str());
    int versPair[2], depuisPair[2];
    if (pipe(versPair) || pipe(depuisPair)) return false;
    std::string script = std::string(QUILOR_SOURCE_DIR) + "/orvalde/test/pair_distant.py";
    std::vector<std::string> mots = {"python3", script, "--journal", journal};
    mots.insert(mots.end(), arguments.begin(), arguments.end());
    pid_ = fork();
    if (pid_ == 0) {
        dup2(versPair[0], 0);
        dup2(depuisPair[1], 1);
        // If the child kept the write end of its own input, it could not see that input end when
        // the parent closes its side.
        close(versPair[1]);
        close(depuisPair[0]);
        std::vector<char*> argv;
        for (std::string& m : mots) argv.push_back(&m[0]);
        argv.push_back(nullptr);
        execvp("python3", argv.data());
        // Reached only when execvp fails; _exit skips the parent's exit handlers and buffered
        // output, which the child has copies of.
        _exit(127);
    }
    close(versPair[0]);
    // While the parent held this end too, fgets would block for good if the child died without
    // printing its lines.
    close(depuisPair[1]);
    entree_ = versPair[1];
    FILE* sortie = fdopen(depuisPair[0], "r");
    char ligne[256];
    while (sortie && fgets(ligne, sizeof ligne, sortie)) {
        if (!strncmp(ligne, "PORT ", 5)) port = atoi(ligne + 5);
        if (!strncmp(ligne, "EMPREINTE ", 10)) {
            empreinte.assign(ligne + 10, strcspn(ligne + 10, "\r\n"));
            // The fingerprint line ends the reading, so the port line has to come before it.
            break;
        }
    }
    if (sortie) fclose(sortie);
    return port > 0 && empreinte.size() == 39;
}

void PairDistant::Arreter()
{
    // Covers a peer that never started and a second call from the destructor; kill with -1 would
    // signal every process it may reach.
    if (pid_ <= 0) return;
    close(entree_);
    kill(pid_, SIGTERM);
    waitpid(pid_, nullptr, 0);
    pid_ = -1;
}
#else
bool PairDistant::Demarrer(const std::vector<std::string>&)
{
    return false;
}

void PairDistant::Arreter() {}
#endif

std::vector<std::string> PairDistant::Journal() const
{
    std::vector<std::string> lignes;
    std::ifstream f(journal);
    std::string l;
    while (std::getline(f, l)) lignes.push_back(l);
    return lignes;
}

std::vector<std::string> PairDistant::Lignes(const std::string& mot) const
{
    std::vector<std::string> choisies;
    for (const std::string& l : Journal()) {
        size_t blanc = l.find(' ');
        // Only the start of the text is compared: "0 CONNEXION" matches CONNEXION, and so would a
        // longer word that begins with it.
        if (blanc != std::string::npos && l.compare(blanc + 1, mot.size(), mot) == 0) choisies.push_back(l);
    }
    return choisies;
}

bool PairDistant::AttendreLigne(const std::string& texte, int millisecondes) const
{
    // Counts the pauses, not the time spent reading: 10000 allows 500 readings, and 0 allows none.
    for (int t = 0; t < millisecondes; t += 20) {
        for (const std::string& l : Journal())
            if (l.find(texte) != std::string::npos) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
}

std::string ReglagesNeufs(const std::string& contenu)
{
    std::string chemin = Provisoire(".ini");
    // The temporary stream closes at the end of this statement, so the contents are written out
    // before the path is set.
    std::ofstream(chemin) << contenu;
    snprintf(CheminReglages, sizeof CheminReglages, "%s", chemin.c_str());
    return chemin;
}
