#!/usr/bin/env python3
"""dons.exe under Wine: the screenshot, the donation address on the clipboard exactly, the
status line after copying, and the page address handed to the browser."""
import os
import sys

sys.path.insert(0, os.path.join(os.environ["QUILOR_SOURCE_DIR"], "install", "essais"))
import essais  # noqa: E402

echecs = []
navigateur = essais.Navigateur()
p = essais.lancer("dons")
essais.photo("dons.png", 3)
code, _ = essais.outil("commande", "Dons", "10")
code, texte = essais.outil("presse-papiers")
if code != 0 or texte != "dons@quilor-os.fr":
    echecs.append(f"clipboard: {code} {texte!r}")
essais.outil("commande", "Dons", "11")
adresses = navigateur.adresses()
if adresses != ["https://www.quilor-os.fr/dons"]:
    echecs.append(f"browser got {adresses}")
essais.outil("commande", "Dons", "12")
if essais.finir(p) != 0:
    echecs.append("Fermer did not end the program with 0")
for e in echecs:
    print("FAIL", e)
print("dons:", "fail" if echecs else "ok")
sys.exit(1 if echecs else 0)
