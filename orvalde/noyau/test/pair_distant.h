// Starts the Python test peer (orvalde/test/pair_distant.py) on 127.0.0.1 and reads its journal.
// Linux only: the peer is a host process.
#pragma once

#include <string>
#include <vector>

class PairDistant {
public:
    // Arguments after the script's name; the journal goes to a file of its own.
    bool Demarrer(const std::vector<std::string>& arguments);
    void Arreter();
    ~PairDistant() { Arreter(); }
    std::vector<std::string> Journal() const;
    // Journal lines that start with the connection index and the given word.
    std::vector<std::string> Lignes(const std::string& mot) const;
    int Connexions() const { return (int)Lignes("CONNEXION").size(); }
    // Waits until the journal holds a line containing the text (or the time runs out).
    bool AttendreLigne(const std::string& texte, int millisecondes = 10000) const;

    int port = 0;
    std::string empreinte;
    std::string journal;

private:
    int pid_ = -1;
    int entree_ = -1;
};

// A scratch orvalde.ini for one test, set as the settings path.
std::string ReglagesNeufs(const std::string& contenu = "");
