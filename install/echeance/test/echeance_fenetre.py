#!/usr/bin/env python3
"""echeance.exe under Wine with the stand-in's rendez-vous answers: no window for etat 0 or a short
answer; an urgent ready update shown (screenshot), then closed by the schedule vanishing; closing
a ready urgent window with WM_CLOSE sends "rendezvous 60"; "Redémarrer maintenant" answered No
sends nothing, answered Yes sends "rendezvous maintenant" and shows the engine's refusal."""
import os
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.environ["QUILOR_SOURCE_DIR"], "install", "essais"))
import essais  # noqa: E402

BIN = os.environ["QUILOR_BIN_DIR"]
WINE = os.environ["QUILOR_WINE"]
PHOTOS = os.path.join(os.environ["QUILOR_BUILD_DIR"], "screenshots")
echecs = []


def fermer(*arguments):
    return subprocess.run([WINE, os.path.join(BIN, "essai-fenetres.exe"), "fermer", *arguments], timeout=30).returncode


def echeance(lignes, attente=None, photo=None, action=None):
    with tempfile.TemporaryDirectory() as dossier:
        fixture, journal = os.path.join(dossier, "f.txt"), os.path.join(dossier, "journal.txt")
        open(fixture, "w", encoding="utf-8").write("".join(l + "\n" for l in lignes))
        env = dict(os.environ, QUILOR_STANDIN=fixture, QUILOR_STANDIN_LOG=journal)
        p = subprocess.Popen([WINE, os.path.join(BIN, "echeance.exe")], env=env)
        if photo:
            time.sleep(attente)
            os.makedirs(PHOTOS, exist_ok=True)
            subprocess.run(["import", "-window", "root", os.path.join(PHOTOS, photo)], timeout=30)
        if action:
            action()
        try:
            code = p.wait(40)
        except subprocess.TimeoutExpired:
            p.kill()
            p.wait()
            code = "still running"
        appels = open(journal, encoding="utf-8").read().splitlines() if os.path.exists(journal) else []
        return code, appels


for nom, reponse in [("etat 0", "rendez-vous 0 0 x -"), ("etat -1", "rendez-vous -1 0 x -"),
                     ("short answer", "rendez-vous 1 7200")]:
    code, appels = echeance([f"MajCommande\trendezvous\t=>\t1\t{reponse}"])
    if code != 0 or len([a for a in appels if a.startswith("MajCommande")]) != 1:
        echecs.append(f"{nom}: {code} {appels}")

# Ready and urgent for a few ticks, then the schedule goes: the window closes by itself.
pret = "MajCommande\trendezvous\t=>\t1\trendez-vous 1 7200 pret -urgent 2.4"
code, appels = echeance([pret] * 3 + ["MajCommande\trendezvous\t=>\t1\trendez-vous 0 0 x -"])
if code != 0 or any(a.startswith("MajCommande\trendezvous ") for a in appels):
    echecs.append(f"urgent then gone: {code} {appels}")

# Closing a ready urgent window chooses 60 minutes; the engine then drops the schedule.
code, appels = echeance([pret] * 8 + ["MajCommande\trendezvous\t=>\t1\trendez-vous 0 0 x -",
                                      "MajCommande\trendezvous 60\t=>\t1\tPrévu dans 60 minutes."],
                        2, "echeance-urgent.png", lambda: fermer("MajPrevue"))
choix = [a for a in appels if a.startswith("MajCommande\trendezvous ")]
if code != 0 or len(choix) != 1 or not choix[0].startswith("MajCommande\trendezvous 60"):
    echecs.append(f"urgent close: {code} {appels}")

# "Redémarrer maintenant": No sends nothing; Yes sends the choice, and a refusal is shown in a box.
question = ("Redémarrer l'ordinateur maintenant pour mettre en service la mise à jour ?\n\n"
            "Enregistrez d'abord votre travail dans les autres programmes.")
reponses = {}


def boite(bouton):
    """The box's text once it is on the display and settled, then its button pressed; the box is
    gone when this returns."""
    if not essais.attendre_fenetre("Mise à jour prévue"):
        return None
    time.sleep(1)
    code, texte = essais.outil("boite", "Mise à jour prévue", bouton)
    fin = time.time() + 10
    while time.time() < fin and essais.outil("existe", "#32770")[0] == 0:
        time.sleep(0.3)
    return code, texte.replace("\r\n", "\n")


def maintenant(fixture):
    def action():
        if not essais.attendre_fenetre("Mise à jour de QUILOR OS"):
            reponses["fenetre"] = "no window"
            return
        essais.outil("commande", "MajPrevue", "10")
        reponses["non"] = boite("7")
        reponses["journal_non"] = open(fixture[1], encoding="utf-8").read()
        essais.outil("commande", "MajPrevue", "10")
        reponses["oui"] = boite("6")
        reponses["refus"] = boite("1")
        # The schedule then goes: the window closes by itself.
        open(fixture[0], "w", encoding="utf-8").write("MajCommande\trendezvous\t=>\t1\trendez-vous 0 0 x -\n")
    return action


with tempfile.TemporaryDirectory() as dossier:
    fixture, journal = os.path.join(dossier, "f.txt"), os.path.join(dossier, "journal.txt")
    open(fixture, "w", encoding="utf-8").write(
        "MajCommande\trendezvous\t=>\t1\trendez-vous 1 7200 pret - 2.4\n"
        "MajCommande\trendezvous maintenant\t=>\t0\tLe redémarrage est refusé pendant une copie.\n")
    p = subprocess.Popen([WINE, os.path.join(BIN, "echeance.exe")],
                         env=dict(os.environ, QUILOR_STANDIN=fixture, QUILOR_STANDIN_LOG=journal))
    maintenant((fixture, journal))()
    code = essais.finir(p, 40)
    appels = open(journal, encoding="utf-8").read().splitlines() if os.path.exists(journal) else []
choix = [a for a in appels if a.startswith("MajCommande\trendezvous ")]
if reponses.get("non") != (0, question) or reponses.get("oui") != (0, question):
    echecs.append(f"restart question: {reponses}")
elif "rendezvous maintenant" in reponses.get("journal_non", ""):
    echecs.append("No sent the choice")
if reponses.get("refus") != (0, "Le redémarrage est refusé pendant une copie."):
    echecs.append(f"refusal box: {reponses.get('refus')}")
if code != 0 or choix != ["MajCommande\trendezvous maintenant"]:
    echecs.append(f"restart now: {code} {choix}")

print("echeance:", "fail" if echecs else "ok")
for e in echecs:
    print("FAIL", e)
sys.exit(1 if echecs else 0)
