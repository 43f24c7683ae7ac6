#!/usr/bin/env python3
"""echo.exe under Wine with Python clients on 127.0.0.1: six TCP clients each get their own
random megabyte back while a seventh is turned away, fifty UDP senders, the empty and the
oversized datagram, and a port that does not exist; every line read byte for byte (LF ends)."""
import os
import queue
import random
import re
import socket
import subprocess
import sys
import threading
import time

ECHO = os.path.join(os.environ["QUILOR_BIN_DIR"], "echo.exe")
WINE = os.environ["QUILOR_WINE"]
env = dict(os.environ)
env.pop("http_proxy", None)
env.pop("https_proxy", None)
echecs = []


def port_libre():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


r = subprocess.run([WINE, ECHO, "70000"], capture_output=True, timeout=60, env=env)
# Read through a pipe byte for byte: LF line ends, no CR.
if r.returncode != 1 or not re.fullmatch(rb"Impossible d'ouvrir le port 70000 \(erreur \d+\)\.\n", r.stdout):
    echecs.append(f"port 70000: exit {r.returncode}, {r.stdout!r}")

port = port_libre()
serveur = subprocess.Popen([WINE, ECHO, str(port)], stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, env=env)
lignes = queue.Queue()
threading.Thread(target=lambda: [lignes.put(l.decode("ascii", "replace").removesuffix("\n")) for l in serveur.stdout],
                 daemon=True).start()
vues = []


def attendre(predicat, delai=30):
    fin = time.time() + delai
    while time.time() < fin:
        for l in vues:
            if predicat(l):
                return l
        try:
            vues.append(lignes.get(timeout=0.2))
        except queue.Empty:
            pass
    return None


try:
    pret = f"Serveur d'echo en ecoute sur le port {port} (TCP et UDP). Ctrl+C pour arreter."
    if not attendre(lambda l: l == pret):
        raise SystemExit(f"FAIL no ready line: {vues}")

    clients = []
    for i in range(6):
        c = socket.create_connection(("127.0.0.1", port), timeout=30)
        clients.append(c)
        n = c.getsockname()[1]
        if not attendre(lambda l, n=n: l == f"TCP : connexion de 127.0.0.1:{n}"):
            echecs.append(f"client {i}: no connection line")
    septieme = socket.create_connection(("127.0.0.1", port), timeout=30)
    try:
        fin = septieme.recv(10)
    except ConnectionResetError:
        fin = b""
    if fin != b"":
        echecs.append(f"seventh client got {fin!r} instead of EOF")
    septieme.close()

    resultats = {}

    def client(i, c):
        donnees = random.randbytes(1 << 20)
        recu = bytearray()

        def lire():
            while len(recu) < len(donnees):
                b = c.recv(65536)
                if not b:
                    break
                recu.extend(b)
        lecteur = threading.Thread(target=lire)
        lecteur.start()
        pos = 0
        while pos < len(donnees):
            n = random.randint(1, 20000)
            c.sendall(donnees[pos:pos + n])
            pos += n
        lecteur.join(60)
        resultats[i] = bytes(recu) == donnees

    debut = time.time()
    fils = [threading.Thread(target=client, args=(i, c)) for i, c in enumerate(clients)]
    for f in fils:
        f.start()
    for f in fils:
        f.join(60)
    duree = time.time() - debut
    if resultats != {i: True for i in range(6)}:
        echecs.append(f"TCP echo: {resultats}")
    print(f"TCP: 6 x 1 MiB echoed in {duree:.2f} s ({6 * 2 / duree:.1f} MiB/s both ways)")
    for c in clients:
        c.close()

    for i in range(50):
        with socket.socket(socket.AF_INET, socket.SOCK_DGRAM) as u:
            u.settimeout(10)
            donnees = random.randbytes(random.randint(1, 1024))
            u.sendto(donnees, ("127.0.0.1", port))
            try:
                retour = u.recvfrom(2048)[0]
            except socket.timeout:
                retour = None
            if retour != donnees:
                echecs.append(f"UDP sender {i}: {len(donnees)} bytes, got {retour and len(retour)}")
            n = u.getsockname()[1]
            if not attendre(lambda l, n=n, t=len(donnees): l == f"UDP : {t} octet(s) de 127.0.0.1:{n}"):
                echecs.append(f"UDP sender {i}: no line")
    with socket.socket(socket.AF_INET, socket.SOCK_DGRAM) as u:
        u.settimeout(2)
        u.sendto(b"x" * 1025, ("127.0.0.1", port))
        u.sendto(b"", ("127.0.0.1", port))
        try:
            retour = u.recvfrom(2048)[0]
        except socket.timeout:
            retour = None
        if retour != b"":
            echecs.append(f"empty datagram came back as {retour!r}")
        if not attendre(lambda l: l.startswith("UDP : 0 octet(s) de 127.0.0.1:")):
            echecs.append("no line for the empty datagram")
        if any("UDP : 1025" in l for l in vues):
            echecs.append("a line for the 1025-byte datagram")
finally:
    serveur.kill()
    serveur.wait()

for e in echecs:
    print("FAIL", e)
print("echo:", "fail" if echecs else "ok")
sys.exit(1 if echecs else 0)
