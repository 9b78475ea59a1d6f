#!/usr/bin/env python3
"""Runs the game in an 80x25 pseudo-terminal and measures what the terminal
platform costs: bytes written per production tick, CPU time per idle minute
at a prompt, and the time from a key press during a tick to the status screen.

Usage: bench/terminal_bench.py <path to the quellivax binary> [idle seconds]
"""
import fcntl
import os
import pty
import select
import statistics
import struct
import sys
import termios
import time

BEL = b"\x07"


def spawn(binary):
    pid, fd = pty.fork()
    if pid == 0:
        os.environ["TERM"] = "xterm-256color"
        os.execv(binary, [binary])
    fcntl.ioctl(fd, termios.TIOCSWINSZ, struct.pack("HHHH", 25, 80, 0, 0))
    return pid, fd


pending = b""  # read from the terminal but not looked at yet


def read_until(fd, needle, timeout):
    """Reads through the end of `needle`; returns (those bytes, seconds taken)."""
    global pending
    start = time.monotonic()
    while needle not in pending:
        left = timeout - (time.monotonic() - start)
        if left <= 0:
            raise TimeoutError(f"no {needle!r} within {timeout} s; got {pending[-200:]!r}")
        ready, _, _ = select.select([fd], [], [], left)
        if ready:
            pending += os.read(fd, 65536)
    end = pending.index(needle) + len(needle)
    data, pending = pending[:end], pending[end:]
    return data, time.monotonic() - start


def cpu_seconds(pid):
    with open(f"/proc/{pid}/stat") as f:
        fields = f.read().rsplit(")", 1)[1].split()
    ticks = os.sysconf("SC_CLK_TCK")
    return (int(fields[11]) + int(fields[12])) / ticks


def start_factory(fd):
    read_until(fd, b"INPUT SPEED", 5)
    os.write(fd, b"1\r")
    read_until(fd, b"ENTER S", 5)
    os.write(fd, b"s\r")


def main():
    global pending
    binary = sys.argv[1]
    idle_seconds = float(sys.argv[2]) if len(sys.argv) > 2 else 10.0
    pid, fd = spawn(binary)
    try:
        first, _ = read_until(fd, b"INPUT SPEED", 5)
        print(f"first screen: {len(first)} bytes")

        # Idle at the speed prompt: the editor looks for a key every 25 ms.
        time.sleep(0.5)
        before = cpu_seconds(pid)
        time.sleep(idle_seconds)
        used = cpu_seconds(pid) - before
        print(f"CPU at an idle prompt: {used:.3f} s in {idle_seconds:.0f} s "
              f"= {used * 60 / idle_seconds:.3f} s per idle minute")

        # Ticks at speed 1: each one beeps, so the bell ends each tick's bytes.
        os.write(fd, b"1\r")
        read_until(fd, b"ENTER S", 5)
        os.write(fd, b"s\r")
        sizes = []
        read_until(fd, BEL, 5)  # the first tick's frame ends at its bell
        for _ in range(8):
            data, _ = read_until(fd, BEL, 5)
            sizes.append(len(data))
        print(f"bytes per tick (8 ticks): median {statistics.median(sizes):.0f}, "
              f"min {min(sizes)}, max {max(sizes)}")

        # A key during a tick: s, then the status screen's "STOPPED".
        latencies = []
        for round_number in range(6):
            read_until(fd, BEL, 5)
            time.sleep(0.1 + 0.13 * round_number)  # at different points of the second
            pending = b""
            os.write(fd, b"s")
            _, taken = read_until(fd, b"STOPPED", 5)
            latencies.append(taken * 1000)
            start_factory(fd)
        print(f"key during a tick to the status screen: median {statistics.median(latencies):.1f} ms, "
              f"max {max(latencies):.1f} ms ({len(latencies)} presses)")
    finally:
        os.kill(pid, 15)
        os.waitpid(pid, 0)


if __name__ == "__main__":
    main()
