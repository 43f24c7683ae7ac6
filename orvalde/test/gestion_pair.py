"""Remote management answers of the test peer (used by pair_distant.py).

--reponse-gestion chooses how the peer answers a restart or shutdown request {14, 2, kind}:
    accepte     challenge {11, 2, kind, c0..c7, x}, then {11, 3, kind} for the right confirmation
    tardif      challenge, then {11, 4, 2} (confirmation too late)
    coupee      {11, 4, 4} at once (remote management switched off)
    autre       a challenge for the other kind
    court       an 11-byte {11, 2, ...}, which the client must ignore
    silence     nothing
    bavard:S    a record the client drops every S seconds, never an answer
    non         no challenge after a confirmation is checked: the confirmation is only logged
{14, 1} is answered with the station information text of --infos-gestion (\\n separates lines).
Every answer and confirmation check is logged: GESTION DEFI, GESTION CONFIRMATION BONNE/FAUSSE.
"""

import os
import threading
import time

INFOS = ("station=PC-SALON\nip=192.168.1.20\ncarte=Intel I219-V\nreveil=oui\nsysteme=QUILOR OS 3.2\n"
         "revision=14\nveille=oui\nmac=A8:A1:59:0F:3E:7D\njournal=2026-12-19 09:15 allumé par le bouton\n"
         "journal=2026-12-18 22:40 mis en veille")


def arguments(parser):
    parser.add_argument("--reponse-gestion", default="accepte")
    parser.add_argument("--infos-gestion", default=INFOS)


def _chatter(session, period):
    try:
        while True:
            time.sleep(period)
            session.send_record(b"\x0b\x09")
    except OSError:
        pass


def repondre(session, message):
    """Called by the peer's reader for every client record."""
    if len(message) < 2 or message[0] != 14:
        return
    mode = session.peer.management_answers
    if message[1] == 1:
        infos = session.peer.management_infos.replace("\\n", "\n").encode("utf-8")
        session.send_record(b"\x0b\x01" + infos)
        session.log("GESTION INFOS")
    elif message[1] == 2 and len(message) == 3:
        kind = message[2]
        session.log("GESTION DEMANDE %d" % kind)
        if mode == "coupee":
            session.send_record(bytes([11, 4, 4]))
        elif mode == "silence":
            pass
        elif mode.startswith("bavard:"):
            threading.Thread(target=_chatter, args=(session, float(mode[7:])), daemon=True).start()
        elif mode == "court":
            session.send_record(bytes([11, 2, kind]) + os.urandom(8))
        else:
            challenge = os.urandom(8)
            session.challenge = (kind, challenge)
            sent_kind = 3 - kind if mode == "autre" else kind
            session.send_record(bytes([11, 2, sent_kind]) + challenge + b"\x00")
            session.log("GESTION DEFI %d %s" % (sent_kind, challenge.hex()))
    elif message[1] == 3 and len(message) == 11:
        expected = getattr(session, "challenge", None)
        good = expected is not None and bytes(message[2:]) == bytes([expected[0]]) + expected[1]
        session.log("GESTION CONFIRMATION %s" % ("BONNE" if good else "FAUSSE"))
        if mode == "accepte" and good:
            session.send_record(bytes([11, 3, expected[0]]))
        elif mode == "tardif":
            session.send_record(bytes([11, 4, 2]))
    elif message[1] == 4:
        session.log("GESTION SANS CONFIRMATION")
