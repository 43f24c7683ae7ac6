// cartelin's logic without windows: the driver path of the command line and the platform's
// key=value answers turned into the report, the cards text and the driver lines.
#ifndef QUILOR_CARTELIN_LOGIQUE_H
#define QUILOR_CARTELIN_LOGIQUE_H

#include <string>
#include <vector>

enum { CheminMax = 259, RapportMax = 3000, CartesMax = 600, PilotesMax = 16, LignePiloteMax = 399 };

// Leading spaces and an opening quote skipped, at most 259 characters, cut at the next quote.
std::string CheminDepuisLigne(const char *ligne);
// "examiner " and the path (the command buffer holds "examiner ", 259 characters and the NUL).
std::string CommandeExamen(const std::string &chemin);
// The recognised lines of an examination answer, joined by CR LF, under 3000 bytes.
std::string RapportExamen(const char *reponse);
std::string TexteVerdict(int verdict);
// The state line of "etat" (r its result).
std::string TexteEtat(int r, const char *reponse);
// The cards of "cartes", separated by "   ·   ", within 600 bytes.
std::string TexteCartes(int r, const char *reponse);
// The shown lines of "liste": at most 16 lines of seven fields.
std::vector<std::string> LignesPilotes(int r, const char *reponse);
// The outcome of "installer".
std::string TexteInstallation(int r, const char *reponse);
// The outcome of "retirer N" / "reessayer N": after the first "=", cut at the first line feed.
std::string TexteIssue(const char *reponse);

#endif
