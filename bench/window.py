"""The desktop window's rows of the bench: the window build of the game beside
bench/ref_window.c (the least an SDL window does at the same prompt), each
started under an X server of its own (Xvfb, no window manager) and measured
from outside by bench/window_probe.cpp through the X server. The targets are
in each row's name. bench/README.md says what each row measures."""
import os
import shutil
import statistics
import subprocess

TITLE, REF_TITLE = "Quellivax", "Quellivax reference"


class Skipped(Exception):
    """The window's rows cannot be measured here; the message says why."""


def start_display():
    """An Xvfb with room for the grid at twice its size, on a display number it
    picks itself; gives the server and its DISPLAY."""
    if shutil.which("Xvfb") is None:
        raise Skipped("no Xvfb (apt-get install xvfb)")
    read, write = os.pipe()
    server = subprocess.Popen(["Xvfb", "-displayfd", str(write), "-screen", "0", "1600x1000x24", "-nolisten", "tcp"],
                              stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                              pass_fds=(write,))
    os.close(write)
    with os.fdopen(read) as answer:
        number = answer.readline().strip()
    if not number:
        server.kill()
        raise Skipped("Xvfb did not start")
    return server, ":" + number


def probe(probe_path, env, title, program, starts=0, idle=0, keys=0, ticks=0):
    """Runs the probe on one program; gives its figures by name, as lists of numbers."""
    command = [probe_path, title, str(starts), str(idle), str(keys), str(ticks), "--", program]
    timeout = 60 + starts * 5 + idle + keys + ticks * 5
    done = subprocess.run(command, env=env, capture_output=True, text=True, timeout=timeout)
    if done.returncode != 0:
        raise RuntimeError(f"{os.path.basename(program)}: {done.stderr.strip() or 'the probe failed'}")
    figures = {}
    for line in done.stdout.splitlines():
        name, *values = line.split()
        figures[name] = [float(v) for v in values]
    return figures


def measure_window(table, settings, spread, latency_text, ratio, median_ratio):
    game = settings.window_game
    probe_path = os.path.join(settings.refs, "window_probe")
    ref = os.path.join(settings.refs, "ref_window")
    if not game or not os.access(game, os.X_OK):
        raise Skipped("no window build of the game (`make bench` builds it where SDL 2's development files are)")
    for path in (probe_path, ref):
        if not os.access(path, os.X_OK):
            raise Skipped(f"{path} is missing (`make bench` builds it where SDL 2 and XTest's headers are)")
    server, display = start_display()
    try:
        env = dict(os.environ, DISPLAY=display, SDL_AUDIODRIVER="dummy")
        env.pop("WAYLAND_DISPLAY", None)
        env.pop("XAUTHORITY", None)
        idle = settings.idle_seconds
        ticks = max(4, settings.ticks // 3)
        ours = probe(probe_path, env, TITLE, game, settings.starts, idle, settings.keys, ticks)
        theirs = probe(probe_path, env, REF_TITLE, ref, settings.starts, idle, settings.keys)
        # With no audio driver that works, the beep has no device: the program's own wake-ups.
        silent = probe(probe_path, dict(env, SDL_AUDIODRIVER="none"), TITLE, game, ticks=ticks)
    finally:
        server.terminate()
        server.wait()

    game_idle, ref_idle = ours["idle_per_s"][0], theirs["idle_per_s"][0]
    table.add("window wake-ups/s at a prompt (target <= 0.2)", f"{game_idle:.2f}",
              [("SDL, blocked in SDL_WaitEvent", f"{ref_idle:.2f}", ratio(game_idle, ref_idle))],
              game_label="window")
    quiet, loud = silent["tick_wakeups"], ours["tick_wakeups"]
    table.add("window wake-ups a tick (target <= 3)", spread(quiet), [], game_label="window, no audio device")
    table.add("window wake-ups a tick, the tone's device open", spread(loud),
              [("window, no audio device", spread(quiet), median_ratio(loud, quiet))],
              game_label="window, SDL's dummy audio")
    table.add("window ms start to first frame (target <= 100)", spread(ours["start_ms"], digits=1),
              [("SDL, the same screen in blocks", spread(theirs["start_ms"], digits=1),
                median_ratio(ours["start_ms"], theirs["start_ms"]))], game_label="window")
    table.add("window ms key to screen: med/p90/max (med <= 2)",
              latency_text(ours["key_ms"]),
              [("SDL, the cell's rectangle updated", latency_text(theirs["key_ms"]),
                median_ratio(ours["key_ms"], theirs["key_ms"]))], game_label="window")
    return statistics.median(ours["key_ms"])
