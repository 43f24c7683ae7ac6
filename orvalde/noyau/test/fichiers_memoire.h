// An in-memory file layer with a clock of its own, for the file-transfer tests and the fuzz
// target: files by path, faults on demand, every sent message kept.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

struct FichiersMemoire {
    std::map<std::u16string, std::vector<uint8_t>> fichiers;
    std::set<std::u16string> dossiers;
    std::set<std::u16string> creations;     // every path ever created
    std::vector<std::vector<uint8_t>> envoyes;
    uint32_t maintenant = 1000;
    size_t ecritureMaximum = SIZE_MAX;      // bytes one write takes before it falls short
    bool creationImpossible = false;
    bool renommageImpossible = false;
    int envoisAvantEchec = -1;              // sends that succeed before every send fails
    int lectureEchoueA = -1;                // the read index that fails
    uint32_t dureeEnvoi = 0;                // ms each send takes
    std::map<std::u16string, uint64_t> taillesFeintes;  // sizes a file claims without its data
    std::function<void()> pendantAttente;                // at each wait for the wake-up event
    // Called after each successful send, e.g. to answer as the remote computer would.
    std::function<void(const std::vector<uint8_t>&)> apresEnvoi;

    // Puts this layer in place of the system's; the destructor puts the system's back.
    void Installer();
    ~FichiersMemoire();
    int Ouverts() const;
};
