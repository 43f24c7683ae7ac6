/*
 * Carries the sockets, settings file, clock and locks of systeme.h on BSD and POSIX calls. A Prise
 * is a file descriptor widened to an integer, which the socket functions narrow back to int. The
 * settings have no cache: LireReglage scans the file afresh at each call, and EcrireReglage
 * rebuilds its whole text with one key changed, then renames it over the old one. Both hold the
 * same mutex around their file access, so threads of this process do not overwrite each other's
 * changes.
 */
#include "systeme.h"

#include <arpa/inet.h>
#include <cerrno>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <pthread.h>
#include <sys/socket.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>

char CheminReglages[272] = "orvalde.ini";

int ReseauDemarrer(void) { return 1; }
void ReseauArreter(void) {}

int ResoudreHote(const char* hote, uint32_t* adresse)
{
    in_addr a;
    if (inet_aton(hote, &a)) {
        *adresse = a.s_addr;
        return 1;
    }
    if (!*hote) return 0;
    hostent* h = gethostbyname(hote);
    if (!h || h->h_addrtype != AF_INET || !h->h_addr_list[0]) return 0;
    // h_addr_list already holds network order, which PriseConnecter stores without conversion; the
    // copy is needed as the next lookup may reuse the hostent.
    memcpy(adresse, h->h_addr_list[0], 4);
    return 1;
}

Prise PriseOuvrir(void)
{
    int s = socket(AF_INET, SOCK_STREAM, 0);
    return s < 0 ? PriseInvalide : (Prise)s;
}

int PriseConnecter(Prise prise, uint32_t adresse, uint16_t port)
{
    sockaddr_in a;
    memset(&a, 0, sizeof a);
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = adresse;
    a.sin_port = htons(port);
    return connect((int)prise, (sockaddr*)&a, sizeof a) == 0;
}

void PriseSansAttente(Prise prise)
{
    int un = 1;
    setsockopt((int)prise, IPPROTO_TCP, TCP_NODELAY, &un, sizeof un);
}

void PriseDelaiReception(Prise prise, uint32_t millisecondes)
{
    timeval t;
    t.tv_sec = millisecondes / 1000;
    // 1500 ms become 1 s and 500000 µs; 0 gives a zero timeval, which means no time-out.
    t.tv_usec = (millisecondes % 1000) * 1000;
    setsockopt((int)prise, SOL_SOCKET, SO_RCVTIMEO, &t, sizeof t);
}

int PriseEnvoyer(Prise prise, const void* donnees, int n)
{
    // Without MSG_NOSIGNAL, sending to a peer that has closed would raise SIGPIPE, which ends the
    // process by default.
    return (int)send((int)prise, donnees, (size_t)n, MSG_NOSIGNAL);
}

int PriseRecevoir(Prise prise, void* tampon, int n)
{
    ssize_t r;
    do r = recv((int)prise, tampon, (size_t)n, 0);
    while (r < 0 && errno == EINTR);
    if (r < 0) return (errno == EAGAIN || errno == EWOULDBLOCK) ? PriseDelaiDepasse : -1;
    return (int)r;
}

void PriseFermer(Prise prise)
{
    // close alone does not wake a thread blocked in recv on Linux.
    shutdown((int)prise, SHUT_RDWR);
    // Last, because the number may be given to a new descriptor as soon as it is closed.
    close((int)prise);
}

// A small INI file in the manner of the profile functions: sections and keys compare
// without case, a missing file reads as defaults, a write rewrites the whole file.
namespace {

pthread_mutex_t verrouFichier = PTHREAD_MUTEX_INITIALIZER;

bool MemeNom(const std::string& a, const char* b)
{
    return strcasecmp(a.c_str(), b) == 0;
}

std::string Elaguer(const std::string& s)
{
    size_t d = s.find_first_not_of(" \t\r");
    if (d == std::string::npos) return "";
    size_t f = s.find_last_not_of(" \t\r");
    return s.substr(d, f - d + 1);
}

std::string LireFichier()
{
    std::string contenu;
    FILE* f = fopen(CheminReglages, "rb");
    if (!f) return contenu;
    char bloc[4096];
    size_t n;
    while ((n = fread(bloc, 1, sizeof bloc, f)) > 0) contenu.append(bloc, n);
    fclose(f);
    return contenu;
}

}  // namespace

void LireReglage(const char* section, const char* cle, const char* defaut, char* sortie, size_t taille)
{
    if (!taille) return;
    pthread_mutex_lock(&verrouFichier);
    std::string contenu = LireFichier();
    pthread_mutex_unlock(&verrouFichier);
    std::string valeur = defaut ? defaut : "";
    bool dedans = false;
    size_t debut = 0;
    while (debut < contenu.size()) {
        size_t fin = contenu.find('\n', debut);
        if (fin == std::string::npos) fin = contenu.size();
        std::string ligne = Elaguer(contenu.substr(debut, fin - debut));
        debut = fin + 1;
        if (!ligne.empty() && ligne[0] == '[') {
            size_t ferme = ligne.find(']');
            // "[Gestion pc]" has its ] at 11, so 10 characters are taken from 1. A header without
            // ] matches no section, and the keys under it are passed over.
            dedans = ferme != std::string::npos && MemeNom(Elaguer(ligne.substr(1, ferme - 1)), section);
        } else if (dedans) {
            size_t egal = ligne.find('=');
            if (egal != std::string::npos && MemeNom(Elaguer(ligne.substr(0, egal)), cle)) {
                valeur = Elaguer(ligne.substr(egal + 1));
                break;
            }
        }
    }
    size_t n = valeur.size() < taille - 1 ? valeur.size() : taille - 1;
    memcpy(sortie, valeur.data(), n);
    sortie[n] = 0;
}

int EcrireReglage(const char* section, const char* cle, const char* valeur)
{
    pthread_mutex_lock(&verrouFichier);
    std::string contenu = LireFichier(), resultat;
    bool dedans = false, fait = false, sectionVue = false;
    size_t debut = 0;
    while (debut < contenu.size()) {
        size_t fin = contenu.find('\n', debut);
        if (fin == std::string::npos) fin = contenu.size();
        std::string brute = contenu.substr(debut, fin - debut), ligne = Elaguer(brute);
        debut = fin + 1;
        if (!ligne.empty() && ligne[0] == '[') {
            // Next header reached with the key not found: the new line goes in here, at the end of
            // its section. fait is set even for a deletion, which then has nothing left to look
            // for.
            if (dedans && !fait) {
                if (valeur) resultat += std::string(cle) + "=" + valeur + "\r\n";
                fait = true;
            }
            size_t ferme = ligne.find(']');
            dedans = ferme != std::string::npos && MemeNom(Elaguer(ligne.substr(1, ferme - 1)), section);
            sectionVue = sectionVue || dedans;
        } else if (dedans && !fait) {
            size_t egal = ligne.find('=');
            if (egal != std::string::npos && MemeNom(Elaguer(ligne.substr(0, egal)), cle)) {
                if (valeur) resultat += std::string(cle) + "=" + valeur + "\r\n";
                fait = true;
                // Skips the copy below, so the old line is replaced, or dropped when valeur is
                // null.
                continue;
            }
        }
        if (!ligne.empty()) resultat += Elaguer(brute) + "\r\n";
    }
    // Still open only when the section is missing or is the last in the file; in the second case
    // the key joins it without a new header.
    if (!fait && valeur) {
        if (!sectionVue) resultat += std::string("[") + section + "]\r\n";
        resultat += std::string(cle) + "=" + valeur + "\r\n";
    }
    // Written aside and renamed, so that a failed write leaves the settings as they were.
    std::string provisoire = std::string(CheminReglages) + ".nouveau";
    FILE* f = fopen(provisoire.c_str(), "wb");
    int bon = 0;
    if (f) {
        bon = fwrite(resultat.data(), 1, resultat.size(), f) == resultat.size();
        // fclose comes first in the test so that the file is closed even after a short fwrite; it
        // also flushes, and can fail on a full disk.
        bon = (fclose(f) == 0) && bon;
        bon = bon && rename(provisoire.c_str(), CheminReglages) == 0;
        if (!bon) remove(provisoire.c_str());
    }
    pthread_mutex_unlock(&verrouFichier);
    return bon;
}

uint32_t Tick(void)
{
    timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    // The count wraps to 0 after about 49.7 days, so compare two ticks by unsigned subtraction.
    return (uint32_t)((uint64_t)t.tv_sec * 1000u + (uint64_t)t.tv_nsec / 1000000u);
}

void Patienter(uint32_t millisecondes)
{
    if (!millisecondes) {
        sched_yield();
        return;
    }
    timespec t;
    t.tv_sec = millisecondes / 1000;
    t.tv_nsec = (long)(millisecondes % 1000) * 1000000L;
    nanosleep(&t, nullptr);
}

static_assert(sizeof(pthread_mutex_t) <= sizeof(Verrou), "the lock's storage holds a mutex");

// Default attributes give a mutex that is not recursive on Linux: a thread that takes it twice
// waits for itself.
void VerrouInitialiser(Verrou* verrou)
{
    pthread_mutex_init((pthread_mutex_t*)verrou->octets, nullptr);
}

void VerrouDetruire(Verrou* verrou)
{
    pthread_mutex_destroy((pthread_mutex_t*)verrou->octets);
}

void VerrouPrendre(Verrou* verrou)
{
    pthread_mutex_lock((pthread_mutex_t*)verrou->octets);
}

void VerrouRendre(Verrou* verrou)
{
    pthread_mutex_unlock((pthread_mutex_t*)verrou->octets);
}
