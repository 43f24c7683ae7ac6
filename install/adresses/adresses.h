// The maker's hosts and addresses used by the installation and support programs.
#pragma once

// The program catalogue's host; [Installer] HoteCatalogue of quilor.ini replaces it.
constexpr const char* kHoteCatalogue = "logiciels.quilor-os.fr";
constexpr const char* kPageMisesAJour = "https://www.quilor-os.fr/mises-a-jour";
// The suggestion endpoint (default of [Suggestion] Adresse).
constexpr const char* kAdresseSuggestion = "https://www.quilor-os.fr/quilor-os/api/suggestion.php";
constexpr const char* kAdresseContact = "contact@quilor-os.fr";
constexpr const char* kAdresseDon = "dons@quilor-os.fr";
constexpr const char* kPageDons = "https://www.quilor-os.fr/dons";
// The maker's web site, named by the what's-new link.
constexpr const char* kHoteSite = "www.quilor-os.fr";
// The host the platform sends the anonymous technical reports to, named by their confirmation.
constexpr const char* kHoteRapports = "rapports.quilor-os.fr";
