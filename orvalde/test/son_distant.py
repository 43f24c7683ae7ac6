"""The test peer's sound: SonDistant blocks it sends (type 8) and the SonMicro records it
reads (type 11), both in IMA ADPCM through the Python reference (adpcm_ima.py)."""

import math
import struct

import adpcm_ima


def blocks(spec):
    """son:RATE:CHANNELS:COUNT[:FRAMES]: COUNT SonDistant records of a 440 Hz sine, the
    encoder's state carried from block to block (20 ms each unless FRAMES says)."""
    parts = [int(v) for v in spec.split(":")]
    rate, channels, count = parts[:3]
    frames = parts[3] if len(parts) > 3 else rate // 50
    states = [[0, 0] for _ in range(channels)]
    messages = []
    for b in range(count):
        samples = []
        for f in range(frames):
            t = (b * frames + f) / rate
            v = int(12000 * math.sin(2 * math.pi * 440 * t))
            samples += [v] * channels
        block = adpcm_ima.encode_block(samples, channels, states)
        messages.append(bytes([8]) + struct.pack("<HBH", rate, channels, frames) + block)
    return messages


def microphone_line(message):
    """The journal line for a SonMicro record: its format, and whether its block decodes with
    the announced frames (the size and every header index checked)."""
    if len(message) < 6:
        return "MICRO court %d" % len(message)
    rate, channels, frames = struct.unpack_from("<HBH", message, 1)
    block = message[6:]
    good = adpcm_ima.decode_block(block, frames, channels) is not None
    return "MICRO %d %d %d %s" % (rate, channels, frames, "bon" if good else "faux")
