"""The test peer's reading of the client's input messages, one journal line each:
    TOUCHE <scan hex> <extended> <released>
    SOURIS <x> <y> <buttons> <wheel>
    MANETTE <index> <12 state bytes hex>      or  MANETTE <index> PARTIE
A message of one of these types with a wrong length is logged as "<NAME> FAUX <length>".
"""

import struct


def decrire(message):
    kind, n = message[0], len(message)
    if kind == 2:
        if n != 4:
            return "TOUCHE FAUX %d" % n
        return "TOUCHE %02x %d %d" % (message[1], message[2], message[3])
    if kind == 3:
        if n != 7:
            return "SOURIS FAUX %d" % n
        x, y, buttons, wheel = struct.unpack("<HHBb", message[1:])
        return "SOURIS %d %d %d %d" % (x, y, buttons, wheel)
    if kind == 10:
        if n == 2 and message[1] & 0x80:
            return "MANETTE %d PARTIE" % (message[1] & 0x7F)
        if n != 14 or message[1] > 3:
            return "MANETTE FAUX %d" % n
        return "MANETTE %d %s" % (message[1], message[2:].hex())
    return None
