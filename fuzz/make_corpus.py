#!/usr/bin/env python3
"""Writes the seed corpus of the fuzz target into corpus/ (the input format is described at
the top of hypercube_fuzz.cpp), from the program's own facts as the seed_facts tool prints
them. Run again after changing a seed or a fact; the files are checked in, and the test
fuzz_seeds fails when they are not what this writes.

Usage: make_corpus.py SEED_FACTS [--check]   (SEED_FACTS: build/test/tests/seed_facts)"""
import pathlib
import subprocess
import sys

FACTS = dict(line.split(" ", 1) for line in
             subprocess.run([sys.argv[1]], check=True, capture_output=True, text=True).stdout.splitlines())
ADAPTERS = {name: i for i, name in enumerate(FACTS["adapters"].split())}
DEFAULT_POOL = int(FACTS["default_pool"])
MAX_POOL = int(FACTS["max_pool"])
RESERVE = int(FACTS["frame_reserve"])
CGA_DRIVER, HERC_DRIVER = int(FACTS["driver_cga"]), int(FACTS["driver_hercules"])
CGA_FRAME, HERC_FRAME = int(FACTS["frame_cga"]), int(FACTS["frame_hercules"])
ESC = b"\x1b"


def ext(scan):
    """An extended key: 0, then its scan code."""
    return bytes([0, scan])


def seed(adapter, pool, keys):
    a = ADAPTERS[adapter] if isinstance(adapter, str) else adapter + 128
    raw = pool - 1
    return bytes([a, raw & 0xFF, (raw >> 8) & 0xFF, (raw >> 16) & 0xFF]) + keys


ROT = b"1q2w3e4r5t6y"
ROT_UPPER = b"QWERTY"

SEEDS = {
    # Long recordings that end by a shortage of memory, then play back and record again.
    "long_recording_cga": seed("vga", DEFAULT_POOL, b"x" + ROT * 20 + b"c" + b"x1234x" + b"c" + ESC),
    "long_recording_hercules": seed("hercules", DEFAULT_POOL, b"X" + ROT_UPPER * 16 + b"C" + b"xx" + b"c" + ESC),
    "long_recording_max_pool": seed("ega", MAX_POOL, b"x" + (ROT + b"z") * 20 + b"cvac" + ESC),
    "repeated_recordings": seed("cga", 100000, (b"x" + ROT * 2 + b"xc") * 12 + ESC),
    # Memory shortage: just room for the driver, a frame at the edge of the test, no room.
    "pool_for_one_frame": seed("cga", CGA_DRIVER + CGA_FRAME + RESERVE + 1 + CGA_FRAME, b"x123x" + b"c" + b"v1" + ESC),
    "pool_at_memory_test_edge": seed("vga", CGA_DRIVER + CGA_FRAME + RESERVE, b"x1zx" + b"v2" + b"c" + ESC),
    "pool_hercules_few_frames": seed("hercules", HERC_DRIVER + 3 * HERC_FRAME + 400, b"x" + ROT + b"cv" + b"x" + ESC),
    "pool_too_small_for_driver": seed("vga", CGA_DRIVER - 1, b"123" + ESC),
    "pool_of_one_byte": seed("hercules", 1, b"1" + ESC),
    # Adapters that cannot start, and bare driver numbers.
    "adapter_none": seed("none", DEFAULT_POOL, b"1" + ESC),
    "driver_number_5": seed(5, DEFAULT_POOL, b"1" + ESC),
    "driver_number_minus_1": seed(-1, DEFAULT_POOL, b"1" + ESC),
    # The about box in every state of the recorder, closed by plain and extended keys.
    "about_every_state": seed(
        "vga", DEFAULT_POOL,
        b"va"            # empty
        + b"xvb"         # recording, nothing stored
        + b"12vc"        # recording with frames
        + b"xvd"         # stopped with frames
        + b"cve"         # after a play back (the view is to be cleared)
        + b"xxvf"        # stopped with no frame
        + b"x1xvg"       # stopped with one frame
        + b"V" + ESC     # Escape closes the box and does not end the program
        + b"v" + ext(59)  # F1 closes it; its code goes on to the loop
        + b"v" + ext(86)  # its code "V" opens the box again
        + b"h" + ESC),
    "about_without_room": seed("cga", CGA_DRIVER + CGA_FRAME + 150, b"x1" + b"vq" + b"2x" + b"Vw" + ESC),
    "about_back_to_back": seed("hercules", DEFAULT_POOL, b"vvvvvvvv" + b"x1v2v3vx" + ESC),
    # Extended keys whose codes act as the loop's characters.
    "extended_keys": seed(
        "vga", DEFAULT_POOL,
        ext(88) + ext(81) + ext(82) + ext(73) + ext(72) + ext(80) + ext(75) + ext(77) + ext(88)
        + ext(67) + ext(59) + ext(68) + ext(133) + ext(0) + ext(47) + ext(27)),
    "other_characters": seed("vga", DEFAULT_POOL, bytes(range(1, 27)) + bytes(range(28, 256)) + ESC),
    "every_rotation_both_cases": seed("vga", DEFAULT_POOL, b"123456qwertyQWERTYz" * 3 + ESC),
    "no_escape": seed("ega", DEFAULT_POOL, b"x" + ROT * 3 + b"v"),
    "play_back_before_recording": seed("vga", DEFAULT_POOL, b"c1x2c3x4c" + ESC),
}


def main():
    out = pathlib.Path(__file__).resolve().parent / "corpus"
    if "--check" in sys.argv[2:]:
        stale = sorted(name for name, data in SEEDS.items()
                       if not (out / name).is_file() or (out / name).read_bytes() != data)
        if stale:
            sys.exit("fuzz/corpus is not what the program's facts make: " + " ".join(stale)
                     + " (fuzz/make_corpus.py SEED_FACTS writes it again)")
        return
    out.mkdir(exist_ok=True)
    for name, data in SEEDS.items():
        (out / name).write_bytes(data)


if __name__ == "__main__":
    main()
