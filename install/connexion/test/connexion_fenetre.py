#!/usr/bin/env python3
"""connexion.exe under Wine: a negative QlrReseau answer ends each reading (index 3 is the last
asked, refresh after refresh), and a first value "aucune" gives the no-card verdict (screenshot)."""
import os
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.environ["QUILOR_SOURCE_DIR"], "install", "essais"))
import essais  # noqa: E402

echecs = []
dossier = tempfile.mkdtemp()
fixture, journal = os.path.join(dossier, "f.txt"), os.path.join(dossier, "journal.txt")
open(fixture, "w", encoding="utf-8").write(
    "QlrReseau\t1\t=>\t1\tCarte\\taucune carte en service\nQlrReseau\t2\t=>\t1\tsans tabulation\n"
    "QlrReseau\t3\t=>\t-1\nQlrReseau\t4\t=>\t1\tJamais\\tlu\n")
p = essais.lancer("connexion", env=essais.environnement(QUILOR_STANDIN=fixture, QUILOR_STANDIN_LOG=journal))


def indices():
    if not os.path.exists(journal):
        return []
    return [l.split("\t")[1] for l in open(journal, encoding="utf-8").read().splitlines() if l.startswith("QlrReseau")]


# The window reads again every 2 s: wait for it, then for a second reading (a loaded machine is slow).
if not essais.attendre_fenetre("État du réseau"):
    echecs.append("no window")
fin = time.time() + 30
while indices().count("3") < 2 and time.time() < fin:
    time.sleep(0.3)
essais.photo("connexion-aucune.png", 1)
essais.outil("commande", "EtatReseau", "12")
if essais.finir(p) != 0:
    echecs.append("Fermer did not end the program with 0")
appels = indices()
if not appels or "4" in appels or appels.count("3") < 2:
    echecs.append(f"QlrReseau indices asked: {appels}")
for e in echecs:
    print("FAIL", e)
print("connexion:", "fail" if echecs else "ok")
sys.exit(1 if echecs else 0)
