#!/usr/bin/env python3
"""echeance.exe under Wine with the stand-in's rendez-vous answers: no window for etat 0 or a short
answer; an urgent ready update shown (screenshot), then closed by the schedule vanishing; closing
a ready urgent window with WM_CLOSE sends "rendezvous 60"."""
import os
import subprocess
import sys
import tempfile
import time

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

print("echeance:", "fail" if echecs else "ok")
for e in echecs:
    print("FAIL", e)
sys.exit(1 if echecs else 0)
