"""File transfer for the test peer, both ways.

The client's files (type 12) are received, checked with SHA-256 and answered with a result
chosen by --resultat (status:hex of the UTF-8 text, control characters allowed; a comma list
is taken in turn, one entry per file); offers of
--refus-des bytes or more are refused at once with an abort, without their data; with
--sans-resultat no result is sent. The journal
gets, for each:
    FICHIER RECU <name hex> <size> <sha256 hex> <MB/s>
    FICHIER REFUSE <name hex> <size>
The peer's own files go by the actions
    fichier:<name hex>:<size>[:mode]   offer, then on the client's accept data and end
    offre:<name hex>:<size>            offer only (no data follows, whatever the answer)
with mode lent (a 3 s pause halfway), coupe (the link closed halfway), abandon (an abort
halfway) or faux (a wrong digest). Their content is a SHA-256 counter stream of the name; the
journal gets
    FICHIER ENVOYE <name hex> <size> <sha256 hex>
    REPONSE <name hex> accepte|refuse|aucune
    RESULTAT <name hex> <status> <text hex> <MB/s>
"""

import hashlib
import queue
import struct
import threading
import time

MORCEAU = 16384


def arguments(parser):
    parser.add_argument("--resultat", default="0:",
                        help="status:hex text of the result for the client's files, a comma list taken in turn")
    parser.add_argument("--refus-des", type=int, default=1 << 30, help="offers this large are refused at once")
    parser.add_argument("--sans-resultat", action="store_true", help="the client's files get no result")


class Reglages:
    def __init__(self, args):
        self.resultats = []
        for r in args.resultat.split(","):
            status, _, text = r.partition(":")
            self.resultats.append((int(status), bytes.fromhex(text)))
        self.fichiers = 0
        self.refus = args.refus_des
        self.muet = args.sans_resultat


def contenu(nom, taille):
    """The bytes of a file the peer sends, made block by block."""
    graine = hashlib.sha256(nom).digest()
    i = 0
    fait = 0
    while fait < taille:
        bloc = hashlib.sha256(graine + struct.pack("<Q", i)).digest() * 512
        bloc = bloc[:min(len(bloc), taille - fait)]
        yield bloc
        fait += len(bloc)
        i += 1


class Etat:
    """What one connection holds of files: the client's file being received, the answers to ours."""

    def __init__(self):
        self.verrou = threading.Lock()
        self.recu = None
        self.reponses = queue.Queue()


def etat(session):
    if not hasattr(session, "fichiers"):
        session.fichiers = Etat()
    return session.fichiers


def envoyer(session, message):
    with etat(session).verrou:
        session.send_record(message)


def recu(session, message):
    """Every record opened from the client; type 12 is handled here."""
    if len(message) < 2 or message[0] != 12:
        return
    e = etat(session)
    sous = message[1]
    if sous == 0:
        (taille,) = struct.unpack("<Q", message[2:10])
        nom = message[11:11 + message[10]]
        if taille >= session.peer.fichiers.refus:
            session.log("FICHIER REFUSE %s %d" % (nom.hex(), taille))
            envoyer(session, b"\x09\x03")
            return
        e.recu = {"nom": nom, "taille": taille, "n": 0, "sha": hashlib.sha256(), "debut": time.time()}
    elif sous == 1 and e.recu:
        e.recu["sha"].update(message[2:])
        e.recu["n"] += len(message) - 2
    elif sous == 2 and e.recu:
        r = e.recu
        e.recu = None
        duree = max(time.time() - r["debut"], 1e-6)
        empreinte = r["sha"].digest()
        session.log("FICHIER RECU %s %d %s %.1f" % (r["nom"].hex(), r["n"], empreinte.hex(), r["n"] / duree / 1e6))
        reglages = session.peer.fichiers
        status, text = reglages.resultats[reglages.fichiers % len(reglages.resultats)]
        reglages.fichiers += 1
        if empreinte != message[2:34] or r["n"] != r["taille"]:
            status = 2
        if reglages.muet:
            return
        envoyer(session, bytes([9, 4, status]) + text)
    elif sous == 3 and e.recu:
        e.recu = None
    elif sous in (3, 4, 5):
        e.reponses.put(message)


def attendre_reponse(session, secondes):
    try:
        return etat(session).reponses.get(timeout=secondes)
    except queue.Empty:
        return None


def offrir(session, nom, taille):
    envoyer(session, b"\x09\x00" + struct.pack("<Q", taille) + bytes([len(nom)]) + nom)
    r = attendre_reponse(session, 150)
    reponse = {None: "aucune", 3: "refuse", 4: "resultat", 5: "accepte"}.get(r and r[1], "autre")
    session.log("REPONSE %s %s" % (nom.hex(), reponse))
    return reponse == "accepte"


def action(session, texte):
    """True when the action was a file action."""
    parties = texte.split(":")
    if parties[0] not in ("fichier", "offre"):
        return False
    nom = bytes.fromhex(parties[1])
    taille = int(parties[2])
    mode = parties[3] if len(parties) > 3 else ""
    if parties[0] == "offre":
        # The answer (refusal, result or accept) is taken here, so the next offer waits for its own.
        session.log("OFFRE %s %d" % (nom.hex(), taille))
        offrir(session, nom, taille)
        return True
    if not offrir(session, nom, taille):
        return True
    sha = hashlib.sha256()
    envoye = 0
    debut = time.time()
    en_attente = b""
    for bloc in contenu(nom, taille):
        en_attente += bloc
        while len(en_attente) >= MORCEAU or (en_attente and envoye + len(en_attente) == taille):
            morceau, en_attente = en_attente[:MORCEAU], en_attente[MORCEAU:]
            if mode and envoye < taille // 2 <= envoye + len(morceau):
                if mode == "coupe":
                    session.log("COUPE %s" % nom.hex())
                    session.sock.shutdown(2)
                    return True
                if mode == "abandon":
                    envoyer(session, b"\x09\x03")
                    session.log("ABANDON %s" % nom.hex())
                    return True
                if mode == "lent":
                    time.sleep(3)
            envoyer(session, b"\x09\x01" + morceau)
            sha.update(morceau)
            envoye += len(morceau)
    empreinte = sha.digest()
    session.log("FICHIER ENVOYE %s %d %s" % (nom.hex(), taille, empreinte.hex()))
    if mode == "faux":
        empreinte = bytes([empreinte[0] ^ 1]) + empreinte[1:]
    envoyer(session, b"\x09\x02" + empreinte)
    r = attendre_reponse(session, 60)
    duree = max(time.time() - debut, 1e-6)
    if r is None or r[1] != 4:
        session.log("RESULTAT %s aucun" % nom.hex())
    else:
        session.log("RESULTAT %s %d %s %.1f" % (nom.hex(), r[2], r[3:].hex(), taille / duree / 1e6))
    return True
