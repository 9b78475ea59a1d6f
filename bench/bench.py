#!/usr/bin/env python3
"""Measures the game in pseudo-terminals (80x25 unless said, TERM=xterm-256color)
beside small reference programs that draw the same screens, and prints one table:
each measure, the game's figure, the references' figures and the ratio game /
reference. Nothing here passes or fails; a measure that cannot be taken ends the
run with an error after the table. bench/README.md says what each row measures.

Usage: bench/bench.py --game build-bench/quellivax --refs build-bench/bench [--quick]
       [--before OTHER-BUILD] [--ticks N] [--idle-seconds S] [--presses N] [--keys N]
       [--starts N] [--pace-seconds S] [--flood-seconds S]
"""
import argparse
import bisect
import fcntl
import os
import platform
import pty
import random
import re
import select
import shutil
import signal
import statistics
import struct
import subprocess
import sys
import tempfile
import termios
import threading
import time

import window

BEL = rb"\x07"
SPEED_PROMPT = rb"INPUT SPEED \(1-5\)[^?]*\?"
START_PROMPT = rb"ENTER S TO START OR Q TO QUIT\.[^?]*\?"
REPAIR_PROMPT = rb"ENTER R TO REPLACE BROKEN PART[^?]*\?"
GAME_OVER = rb"GAME OVER"
BEEP_SECONDS = 0.25  # a tick's beep blocks this long before its one-second wait
EURO = "€".encode()  # no code page 437 character: decodes to no key
FOCUS_IN = b"\x1b[I"  # a focus report: decodes to no key
FOCUS_REPORTS = b"\x1b[I\x1b[O"  # focus in and out, whole: decode to no key
GAME_SIZES = ((80, 25), (200, 60), (1000, 1000))  # the whole games' terminals
FLOOD_RATE = 10e6  # bytes per second offered to the terminal in the flood


class BenchError(Exception):
    """A measure could not be taken."""


class Session:
    """One program in a pseudo-terminal of its own. A thread reads everything the
    program writes and keeps the time each chunk arrived."""

    def __init__(self, label, argv, columns=80, rows=25):
        self.label = label
        env = {k: v for k, v in os.environ.items() if k not in ("LINES", "COLUMNS")}
        env["TERM"] = "xterm-256color"
        self.started = time.monotonic()
        pid, fd = pty.fork()
        if pid == 0:
            try:
                # The size is set before the program starts, so its first look sees it.
                fcntl.ioctl(1, termios.TIOCSWINSZ, struct.pack("HHHH", rows, columns, 0, 0))
                os.execve(argv[0], argv, env)
            finally:
                os._exit(127)
        self.pid, self.fd = pid, fd
        # Writes never block the bench: a flooded terminal takes what it can.
        fcntl.fcntl(fd, fcntl.F_SETFL, fcntl.fcntl(fd, fcntl.F_GETFL) | os.O_NONBLOCK)
        self.data = bytearray()
        self.chunk_ends = []  # offset just past each chunk read
        self.chunk_times = []  # when it arrived
        self.cursor = 0  # where the next expect() starts looking
        self.ended = False
        self.peak_rss_kb = None
        self.changed = threading.Condition()
        self.reader = threading.Thread(target=self._read, daemon=True)
        self.reader.start()

    def _read(self):
        while True:
            try:
                select.select([self.fd], [], [])
                chunk = os.read(self.fd, 65536)
            except BlockingIOError:
                continue
            except OSError:  # EIO once the program has gone
                chunk = b""
            now = time.monotonic()
            with self.changed:
                if not chunk:
                    self.ended = True
                    self.changed.notify_all()
                    return
                self.data += chunk
                self.chunk_ends.append(len(self.data))
                self.chunk_times.append(now)
                self.changed.notify_all()

    def expect(self, pattern, timeout, since=None):
        """Waits for `pattern` (a regular expression) in the output from `since`
        (default: the cursor); moves the cursor past it; returns the match."""
        regex = re.compile(pattern)
        start = self.cursor if since is None else since
        deadline = time.monotonic() + timeout
        with self.changed:
            while True:
                match = regex.search(self.data, start)
                if match:
                    self.cursor = match.end()
                    return match
                if self.ended:
                    raise BenchError(f"{self.label} ended before showing {regex.pattern.decode()}")
                left = deadline - time.monotonic()
                if left <= 0:
                    tail = bytes(self.data[-160:])
                    raise BenchError(f"{self.label} showed no {regex.pattern.decode()} within {timeout} s; "
                                     f"its last bytes: {tail!r}")
                self.changed.wait(left)

    def skip_to_end(self):
        with self.changed:
            self.cursor = len(self.data)

    def arrival(self, offset):
        """When the byte before `offset` arrived."""
        with self.changed:
            return self.chunk_times[bisect.bisect_left(self.chunk_ends, offset)]

    def send(self, data):
        """Writes to the program's terminal; returns the output offset and the time
        of the write."""
        with self.changed:
            mark = len(self.data)
        sent = time.monotonic()
        view = memoryview(data)
        while view:
            view = view[self.write_some(view, 5):]
        return mark, sent

    def write_some(self, data, timeout):
        """Writes what the terminal takes of `data` within `timeout` seconds; returns
        the count."""
        try:
            return os.write(self.fd, data)
        except BlockingIOError:
            if not select.select([], [self.fd], [], timeout)[1]:
                raise BenchError(f"{self.label}: its terminal took no input for {timeout} s") from None
            return 0

    def first_byte_after(self, mark, sent, timeout):
        """Seconds from `sent` to the first output after offset `mark` that arrived after it."""
        deadline = time.monotonic() + timeout
        with self.changed:
            while True:
                index = bisect.bisect_right(self.chunk_ends, mark)
                for end_time in self.chunk_times[index:]:
                    if end_time >= sent:
                        return end_time - sent
                if self.ended:
                    raise BenchError(f"{self.label} ended before answering a key")
                left = deadline - time.monotonic()
                if left <= 0:
                    raise BenchError(f"{self.label}: no answer to a key within {timeout} s")
                self.changed.wait(left)

    def count_between(self, pattern, begin, end):
        """Matches of `pattern` in the chunks that arrived from `begin` to `end`."""
        with self.changed:
            first = bisect.bisect_left(self.chunk_times, begin)
            last = bisect.bisect_right(self.chunk_times, end)
            start = self.chunk_ends[first - 1] if first > 0 else 0
            stop = self.chunk_ends[last - 1] if last > 0 else 0
            return len(re.findall(pattern, bytes(self.data[start:stop])))

    def cpu_ns(self):
        """On-CPU nanoseconds of all the program's threads, from the scheduler."""
        total = 0
        for task in os.listdir(f"/proc/{self.pid}/task"):
            try:
                with open(f"/proc/{self.pid}/task/{task}/schedstat") as f:
                    total += int(f.read().split()[0])
            except FileNotFoundError:  # a thread that has just ended
                pass
        return total

    def wakeups(self):
        """Voluntary context switches of all the program's threads: each is a
        wake-up after the program waited."""
        total = 0
        for task in os.listdir(f"/proc/{self.pid}/task"):
            try:
                with open(f"/proc/{self.pid}/task/{task}/status") as f:
                    for line in f:
                        if line.startswith("voluntary_ctxt_switches:"):
                            total += int(line.split()[1])
            except FileNotFoundError:  # a thread that has just ended
                pass
        return total

    def read_peak_rss_kb(self):
        with open(f"/proc/{self.pid}/status") as f:
            for line in f:
                if line.startswith("VmHWM:"):
                    return int(line.split()[1])
        raise BenchError(f"{self.label}: no VmHWM in /proc/{self.pid}/status")

    def close(self):
        """Notes the peak RSS, then ends the program."""
        if self.pid is None:
            return
        try:
            self.peak_rss_kb = self.read_peak_rss_kb()
        except (OSError, BenchError):
            pass
        for sig in (signal.SIGTERM, signal.SIGKILL):
            try:
                os.kill(self.pid, sig)
            except ProcessLookupError:
                pass
            if self._reaped_within(2):
                break
        self.reader.join(2)
        os.close(self.fd)
        self.pid = None

    def _reaped_within(self, seconds):
        deadline = time.monotonic() + seconds
        while time.monotonic() < deadline:
            try:
                if os.waitpid(self.pid, os.WNOHANG) != (0, 0):
                    return True
            except ChildProcessError:
                return True
            time.sleep(0.01)
        return False


class Programs:
    """The game and the references, and every session started, for the peak RSS
    row and for ending them all."""

    def __init__(self, game, refs, before=None):
        self.game, self.refs, self.before = game, refs, before
        self.sessions = []
        self.lock = threading.Lock()

    def start(self, kind, *args, columns=80, rows=25, role=None):
        """Starts the game (kind "game"), the other build of it (kind "before"), a
        reference of this folder or a program by its path; `role` names what the
        session stands for in the peak RSS row (default: the program and its
        first argument)."""
        if kind == "game":
            path = self.game
        elif kind == "before":
            path = self.before
        elif os.path.isabs(kind):
            path = kind
        else:
            path = os.path.join(self.refs, kind)
        session = Session(" ".join([kind, *args]), [path, *args], columns, rows)
        session.role = role or " ".join([kind, *args[:1]])
        with self.lock:
            self.sessions.append(session)
        return session

    def close_all(self):
        for session in self.sessions:
            session.close()


def together(*calls):
    """Runs the calls at the same time, each in a thread; returns their results and
    raises the first error."""
    results, errors = [None] * len(calls), []

    def run(index, call):
        try:
            results[index] = call()
        except BaseException as error:  # noqa: B036 (passed on below)
            errors.append(error)

    threads = [threading.Thread(target=run, args=(i, c)) for i, c in enumerate(calls)]
    for thread in threads:
        thread.start()
    for thread in threads:
        thread.join()
    if errors:
        raise errors[0]
    return results


def start_factory(session, speed):
    """Answers the speed request and the start request, as a player would."""
    session.expect(SPEED_PROMPT, 10)
    session.send(speed + b"\r")
    session.expect(START_PROMPT, 10)
    session.send(b"s\r")


def ms_per_minute(cpu_ns, seconds):
    return cpu_ns / 1e6 * 60 / seconds


# --- the measures ---------------------------------------------------------------------


def ticks_bytes_and_cpu(session, ticks):
    """Bytes of each of `ticks` production ticks at speed 1 (a tick's bytes end at the
    bell of its beep), the CPU those ticks took, in ms per running minute, and the
    program's wake-ups per tick."""
    start_factory(session, b"1")
    previous = session.expect(BEL, 10).end()  # the first tick's bell
    cpu_before, wakeups_before, time_before = session.cpu_ns(), session.wakeups(), time.monotonic()
    sizes = []
    for _ in range(ticks):
        end = session.expect(BEL, 10).end()
        sizes.append(end - previous)
        previous = end
    cpu, wakeups = session.cpu_ns() - cpu_before, session.wakeups() - wakeups_before
    return sizes, ms_per_minute(cpu, time.monotonic() - time_before), wakeups / ticks


def idle_cpu(sessions, seconds):
    """CPU per idle minute and wake-ups per second of programs waiting for a key,
    over the same `seconds` for all of them: the game and the references at their
    first prompt, other programs once they have drawn their first screen."""
    for session in sessions:
        session.expect(SPEED_PROMPT if session.role.split()[0] in ("game", "before", "ref_prompt") else rb".", 10)
    time.sleep(1.0)  # past the first look for a key, and the first screen drawn
    before = [(session.cpu_ns(), session.wakeups(), time.monotonic()) for session in sessions]
    time.sleep(seconds)
    after = [(session.cpu_ns(), session.wakeups(), time.monotonic()) for session in sessions]
    return [(ms_per_minute(a[0] - b[0], a[2] - b[2]), (a[1] - b[1]) / (a[2] - b[2])) for a, b in zip(after, before)]


def whole_game(session):
    """A whole game of 60 minutes at speed 1, from the first screen to the final
    one, answered as a player would (a breakdown is repaired and the factory started
    again): its CPU ms, its wake-ups and the bytes it wrote."""
    session.expect(SPEED_PROMPT, 10)
    cpu_before, wakeups_before = session.cpu_ns(), session.wakeups()
    answers = {SPEED_PROMPT: b"1\r", START_PROMPT: b"s\r", REPAIR_PROMPT: b"r\r"}
    asked = re.compile(b"|".join([SPEED_PROMPT, START_PROMPT, REPAIR_PROMPT, GAME_OVER]))
    session.send(b"1\r")
    while True:
        found = session.expect(asked, 300).group()
        if found.startswith(GAME_OVER):
            break
        session.send(next(answer for prompt, answer in answers.items() if re.fullmatch(prompt, found)))
    session.expect(rb"\?", 10)
    return session.cpu_ns() - cpu_before, session.wakeups() - wakeups_before, len(session.data)


def repair_frames(programs, kind, *args):
    """Bytes of the banner frames 2 to 41. The game gets there in real time: speed 5,
    started, until a robot breaks down; a game won before any breakdown is played
    again. The references show the repair prompt at once."""
    for _ in range(3):
        session = programs.start(kind, *args)
        if kind == "game":
            start_factory(session, b"5")
            found = session.expect(REPAIR_PROMPT + b"|" + GAME_OVER, 120)
            if found.group().startswith(GAME_OVER):
                session.close()
                continue
        else:
            session.expect(REPAIR_PROMPT, 10)
        previous, _ = session.send(b"r\r")
        sizes = []
        for _ in range(41):
            end = session.expect(BEL, 30, since=previous).end()
            sizes.append(end - previous)
            previous = end
        session.close()
        return sizes[1:]
    raise BenchError("the game was won three times before any breakdown")


def wait_latencies(sessions, presses):
    """Key to the first byte of the answering frame, for a key pressed during a
    tick's one-second wait: at points spread from 10 to 900 ms into the wait, clear of
    the beep before it and of the rest after its last test. The sessions take turns."""
    for session in sessions:
        start_factory(session, b"1")
    delays = [0.010 + 0.890 * i / max(presses - 1, 1) for i in range(presses)]
    random.Random(1).shuffle(delays)
    found = {session.label: [] for session in sessions}
    for delay in delays:
        for session in sessions:
            session.skip_to_end()
            bel = session.expect(BEL, 5).end()
            wait_start = session.arrival(bel) + BEEP_SECONDS
            time.sleep(max(0.0, wait_start + delay - time.monotonic()))
            mark, sent = session.send(b"x")
            found[session.label].append(session.first_byte_after(mark, sent, 5) * 1000)
    return [found[session.label] for session in sessions]


def editor_latencies(sessions, keys):
    """Key to its echo, for a printable key at the first prompt, pressed at random
    points of the program's looks for a key. The sessions take turns."""
    for session in sessions:
        session.expect(SPEED_PROMPT, 10)
    pause = random.Random(2)
    found = [[] for _ in sessions]
    for _ in range(keys):
        for index, session in enumerate(sessions):
            time.sleep(pause.uniform(0.03, 0.08))
            mark, sent = session.send(b"x")
            found[index].append(session.first_byte_after(mark, sent, 2) * 1000)
    return found


def first_frame_times(programs, commands, starts):
    """Process start to the end of the first screen (through the "?" of its prompt),
    for each program in turn, `starts` times."""
    found = [[] for _ in commands]
    for _ in range(starts):
        for index, command in enumerate(commands):
            session = programs.start(*command)
            end = session.expect(SPEED_PROMPT, 10).end()
            found[index].append((session.arrival(end) - session.started) * 1000)
            session.close()
    return found


def write_noise(session, chunk, interval, rate, stop):
    """Until `stop` is set, writes `chunk` every `interval` seconds, or else the
    endless repetition of `chunk` at up to `rate` bytes per second; returns the
    bytes the terminal took and the seconds it took them in."""
    written, began = 0, time.monotonic()
    doubled = memoryview(chunk * 2)
    try:
        while not stop.is_set():
            if rate:
                offset = written % len(chunk)  # a partly taken chunk goes on where it stopped
                try:
                    written += os.write(session.fd, doubled[offset : offset + len(chunk)])
                except BlockingIOError:  # full: the program has not read it yet
                    select.select([], [session.fd], [], 0.01)
                due = began + written / rate
            else:
                session.send(chunk)
                written += len(chunk)
                due = began + written / len(chunk) * interval
            time.sleep(max(0.0, due - time.monotonic()))
    except (OSError, BenchError):
        pass  # the program has ended
    return written, time.monotonic() - began


def count_ticks(session, seconds, chunk=None, interval=None, rate=None):
    """Ticks at speed 1 in `seconds`, with noise written meanwhile if asked. Returns
    the ticks, whether the game left the ticking (a breakdown or the end of the
    game) before the time was up, its peak RSS, and the bytes per second of noise
    its terminal took."""
    start_factory(session, b"1")
    session.expect(BEL, 10)
    stop = threading.Event()
    noise = {}
    if chunk:
        writer = threading.Thread(
            target=lambda: noise.update(result=write_noise(session, chunk, interval, rate, stop)), daemon=True
        )
        writer.start()
    begin = time.monotonic()
    time.sleep(seconds)
    end = time.monotonic()
    stop.set()
    ticks = session.count_between(BEL, begin, end)
    left = session.count_between(rb"ENTER R TO REPLACE|GAME OVER", begin, end) > 0
    peak = session.read_peak_rss_kb()
    if not chunk:
        return ticks, left, peak, 0.0
    writer.join(5)
    if "result" not in noise:
        raise BenchError(f"{session.label}: the noise did not stop")
    session.close()  # not used again; a flooded game would go on taking CPU
    written, took = noise["result"]
    return ticks, left, peak, written / took


def tick_pace_noise(programs, seconds):
    """Ticks in `seconds` with no input, with "€" every 5 ms and with a focus report
    every 5 ms, all at the same time."""
    quiet = programs.start("game")
    euro, focus = (programs.start("game", role="game with noise") for _ in range(2))
    return together(
        lambda: count_ticks(quiet, seconds),
        lambda: count_ticks(euro, seconds, EURO, 0.005),
        lambda: count_ticks(focus, seconds, FOCUS_IN, 0.005),
    )


def tick_pace_flood(programs, seconds, rate=FLOOD_RATE):
    """Ticks and peak RSS under a flood of "€" and under one of whole focus reports,
    each at `rate` bytes per second, beside a quiet game in the same seconds."""
    quiet = programs.start("game")
    euro, focus = (programs.start("game", role="game flooded") for _ in range(2))
    return together(
        lambda: count_ticks(quiet, seconds),
        lambda: count_ticks(euro, seconds, EURO * (65535 // len(EURO)), rate=rate),
        lambda: count_ticks(focus, seconds, FOCUS_REPORTS * (65535 // len(FOCUS_REPORTS)), rate=rate),
    )


def syscalls_per_tick(session, ticks):
    """System calls of all the program's threads per production tick at speed 1,
    from the write of one tick's bell to the write of the bell `ticks` ticks later,
    as strace (attached to the running program) logs them."""
    start_factory(session, b"1")
    session.expect(BEL, 10)
    with tempfile.NamedTemporaryFile("r", prefix="bench-strace-") as log:
        tracer = subprocess.Popen(["strace", "-f", "-qq", "-s", "256", "-o", log.name, "-p", str(session.pid)],
                                  stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
        try:
            # Attached by the next bell but one; then the ticks and one more.
            for _ in range(ticks + 3):
                session.expect(BEL, 10)
        finally:
            tracer.send_signal(signal.SIGINT)
            _, errors = tracer.communicate(timeout=10)
        calls = []
        for line in log:
            # A call that blocked is logged in two parts; signals and exits are no calls.
            call = line.split(None, 1)[1] if " " in line else ""
            if call.startswith(("<...", "---", "+++")) or not call:
                continue
            calls.append(call)
    bells = [index for index, call in enumerate(calls) if call.startswith("write(") and "\\7" in call]
    if len(bells) < ticks + 1:
        detail = errors.decode(errors="replace").strip()[:120] or f"{len(bells)} bells in its log"
        raise BenchError(f"{session.label}: strace saw no {ticks} ticks ({detail})")
    return (bells[ticks] - bells[0]) / ticks


# --- the table ------------------------------------------------------------------------


class Table:
    """Rows of a measure: the game's figure first, then each reference's figure with
    the ratio game / reference."""

    WIDTHS = (48, 32, 20)

    def __init__(self):
        self.blocks = []  # (measure, [(program, figure, ratio or None)])
        self.failures = []

    def add(self, measure, game, refs, game_label="game"):
        self.blocks.append((measure, [(game_label, game, None)] + list(refs)))

    def failed(self, measure, error):
        self.blocks.append((measure, [("FAILED", str(error)[:200], None)]))
        self.failures.append((measure, error))

    def print(self):
        m, p, f = self.WIDTHS
        print(f"{'measure':<{m}}{'program':<{p}}{'figure':>{f}}  game/ref")
        print("-" * (m + p + f + 10))
        for measure, lines in self.blocks:
            for index, (program, figure, ratio) in enumerate(lines):
                first = measure if index == 0 else ""
                ratio_text = "" if ratio is None else "(ref 0)" if ratio == float("inf") else f"{ratio:8.2f}"
                print(f"{first:<{m}}{program:<{p}}{figure:>{f}}  {ratio_text}".rstrip())


def ratio(game, ref):
    return game / ref if ref else float("inf")


def spread(values, digits=0):
    """The median, then the least and the largest value."""
    fmt = f"{{:.{digits}f}}"
    return f"{fmt.format(statistics.median(values))} ({fmt.format(min(values))}-{fmt.format(max(values))})"


def percentile(values, fraction):
    ordered = sorted(values)
    return ordered[min(len(ordered) - 1, round(fraction * (len(ordered) - 1)))]


def latency_text(values):
    return f"{statistics.median(values):.1f} / {percentile(values, 0.9):.1f} / {max(values):.1f}"


def median_ratio(game, ref):
    return ratio(statistics.median(game), statistics.median(ref))


def machine():
    model = "unknown CPU"
    with open("/proc/cpuinfo") as f:
        for line in f:
            if line.startswith("model name"):
                model = line.split(":", 1)[1].strip()
                break
    return f"nproc {os.cpu_count()}, Linux {platform.release()}, {model}"


def compiler(game):
    """The compiler the game was built with, from its CMake cache."""
    cache = os.path.join(os.path.dirname(os.path.abspath(game)), "CMakeCache.txt")
    try:
        with open(cache) as f:
            path = next(line.split("=", 1)[1].strip() for line in f if line.startswith("CMAKE_CXX_COMPILER:"))
        return subprocess.run([path, "--version"], capture_output=True, text=True).stdout.splitlines()[0]
    except (OSError, StopIteration, IndexError):
        return "an unknown compiler"


# --- the run --------------------------------------------------------------------------

DRAWERS = ["ncurses clear()", "ncurses erase()", "printf"]


# Other programs idle in a terminal, as the game idles at a prompt: their
# paths (when installed) and arguments without a configuration of the user's.
IDLE_EDITORS = (("vim idle", "vim", ("-u", "NONE", "-i", "NONE", "-n")), ("nano idle", "nano", ("--ignorercfiles",)))


def measure_steady(programs, table, settings):
    """Ticks, idle prompts, repair animations and whole games, all at once: none of
    them waits on another, and the machine's noise falls on all of them alike."""
    before = programs.before is not None
    tick_sessions = [programs.start("game")]
    if before:
        tick_sessions.append(programs.start("before", role="game before"))
    tick_sessions += [
        programs.start("ref_curses", "clear", "ticks"),
        programs.start("ref_curses", "erase", "ticks"),
        programs.start("ref_printf", "ticks"),
    ]
    editors = [(label, shutil.which(name), args) for label, name, args in IDLE_EDITORS]
    idle_sessions = [
        programs.start("game"),
        programs.start("game", columns=1024, rows=1024, role="game at 1024x1024"),
        programs.start("ref_prompt", "25"),
        programs.start("ref_prompt", "50"),
        programs.start("ref_prompt", "block"),
    ]
    idle_sessions += [programs.start(path, *args, role=label) for label, path, args in editors if path]
    if before:
        idle_sessions.append(programs.start("before", role="game before"))
    games = [programs.start("game", columns=c, rows=r, role=f"game at {c}x{r}") for c, r in settings.game_sizes]
    if before and settings.game_sizes:
        games.append(programs.start("before", role="game before"))
    repairers = [("game",), ("ref_curses", "clear", "repair"), ("ref_curses", "erase", "repair"),
                 ("ref_printf", "repair")]
    calls = [lambda s=s: ticks_bytes_and_cpu(s, settings.ticks) for s in tick_sessions]
    calls.append(lambda: idle_cpu(idle_sessions, settings.idle_seconds))
    calls += [lambda r=r: repair_frames(programs, *r) for r in repairers]
    calls += [lambda g=g: whole_game(g) for g in games]
    results = together(*calls)
    for session in tick_sessions + idle_sessions + games:
        session.close()  # the 1024x1024 game alone would take a third of a CPU
    ticks = results[:len(tick_sessions)]
    idle = results[len(tick_sessions)]
    frames = results[len(tick_sessions) + 1:len(tick_sessions) + 1 + len(repairers)]
    whole = results[len(tick_sessions) + 1 + len(repairers):]
    ticks_before = ticks.pop(1) if before else None
    idle_before = idle.pop() if before else None
    whole_before = whole.pop() if before and settings.game_sizes else None

    sizes = [sizes for sizes, _, _ in ticks]
    table.add("bytes per tick: median (min-max)", spread(sizes[0]),
              [(name, spread(s), median_ratio(sizes[0], s)) for name, s in zip(DRAWERS, sizes[1:])])
    table.add("bytes per repair frame 2-41: median / max", f"{statistics.median(frames[0]):.0f} / {max(frames[0])}",
              [(name, f"{statistics.median(f):.0f} / {max(f)}", median_ratio(frames[0], f))
               for name, f in zip(DRAWERS, frames[1:])])

    (game, game_wakes), (game_big, _), (poll25, wakes25), (poll50, _), (block, block_wakes) = idle[:5]
    was = [("game before", idle_before)] if before else []
    refs = [(name, f"{w:.2f}", ratio(game_wakes, w)) for name, (_, w) in was]
    refs += [(label, f"{w:.2f}", ratio(game_wakes, w))
             for (label, _, _), (_, w) in zip([e for e in editors if e[1]], idle[5:])]
    refs += [(f"{label} (not installed)", "-", None) for label, path, _ in editors if not path]
    refs += [("C, blocked in poll", f"{block_wakes:.2f}", ratio(game_wakes, block_wakes)),
             ("C, poll every 25 ms", f"{wakes25:.2f}", ratio(game_wakes, wakes25))]
    table.add("wake-ups per second at a prompt", f"{game_wakes:.2f}", refs)
    table.add("CPU ms per idle minute at a prompt", f"{game:.2f}",
              [(name, f"{cpu:.1f}", ratio(game, cpu)) for name, (cpu, _) in was] +
              [("C, poll every 25 ms", f"{poll25:.1f}", ratio(game, poll25)),
               ("C, poll every 50 ms", f"{poll50:.1f}", ratio(game, poll50)),
               ("C, blocked in poll", f"{block:.2f}", ratio(game, block))])

    running = [(cpu, wakes) for _, cpu, wakes in ticks]
    was = [("game before", ticks_before[1:])] if before else []
    table.add("wake-ups per tick while the factory runs", f"{running[0][1]:.1f}",
              [(name, f"{w:.1f}", ratio(running[0][1], w)) for name, (_, w) in was] +
              [(name + ", same ticks", f"{w:.1f}", ratio(running[0][1], w))
               for name, (_, w) in zip(DRAWERS, running[1:])])
    table.add("CPU ms per running minute", f"{running[0][0]:.1f}",
              [(name, f"{cpu:.1f}", ratio(running[0][0], cpu)) for name, (cpu, _) in was] +
              [("C, waking every 50 ms", f"{poll50:.1f}", ratio(running[0][0], poll50))] +
              [(name + ", same ticks", f"{cpu:.1f}", ratio(running[0][0], cpu))
               for name, (cpu, _) in zip(DRAWERS, running[1:])])
    table.add("CPU ms per idle minute at 1024x1024", f"{game_big:.1f}",
              [("game at 80x25", f"{game:.1f}", ratio(game_big, game))], game_label="game at 1024x1024")

    # The largest terminal first, each smaller one beside it; the build before
    # beside the game at 80x25.
    labels = [f"game at {c}x{r}" for c, r in settings.game_sizes]
    for index, (what, scale, digits) in enumerate((("CPU ms", 1e6, 0), ("wake-ups", 1, 0), ("bytes", 1, 0))):
        if not whole:
            break
        figures = [w[index] / scale for w in whole]
        largest = len(figures) - 1
        refs = [(labels[i], f"{figures[i]:.{digits}f}", ratio(figures[largest], figures[i]))
                for i in reversed(range(largest))]
        if whole_before:
            was = whole_before[index] / scale
            refs.append(("game before, at 80x25 (80x25/it)", f"{was:.{digits}f}", ratio(figures[0], was)))
        table.add(f"whole 60-minute game at speed 1: {what}", f"{figures[largest]:.{digits}f}", refs,
                  game_label=labels[largest])


def measure_latency(programs, table, settings):
    """Key-to-screen times, taken alone: nothing else of the bench runs meanwhile."""
    tickers = [programs.start("game"), programs.start("ref_curses", "erase", "ticks"),
               programs.start("ref_printf", "ticks")]
    game, curses, printf = wait_latencies(tickers, settings.presses)
    for session in tickers:
        session.close()
    table.add("ms key to screen in a wait: median/p90/max", latency_text(game),
              [("ncurses erase(), getch timeout", latency_text(curses), median_ratio(game, curses)),
               ("printf, poll with a timeout", latency_text(printf), median_ratio(game, printf))])
    prompts = [programs.start("game"), programs.start("ref_prompt", "25"), programs.start("ref_prompt", "block")]
    game, poll25, block = editor_latencies(prompts, settings.keys)
    for session in prompts:
        session.close()
    table.add("ms key to echo at a prompt: median/p90/max", latency_text(game),
              [("C, poll every 25 ms", latency_text(poll25), median_ratio(game, poll25)),
               ("C, blocked in poll", latency_text(block), median_ratio(game, block))])
    game, cxx, c = first_frame_times(programs, [("game",), ("ref_first_screen",), ("ref_prompt", "block")],
                                     settings.starts)
    table.add("ms start to first full frame: median (min-max)", spread(game, digits=1),
              [("C++ iostreams, same screen", spread(cxx, digits=1), median_ratio(game, cxx)),
               ("C printf, same screen", spread(c, digits=1), median_ratio(game, c))])


def measure_syscalls(programs, table, settings):
    """System calls per tick, the game and the tick references at once, each under strace."""
    kinds = [("game",)] + ([("before",)] if programs.before else []) + [
        ("ref_curses", "clear", "ticks"), ("ref_curses", "erase", "ticks"), ("ref_printf", "ticks")]
    sessions = [programs.start(*kind, role="traced " + " ".join(kind)) for kind in kinds]
    counts = together(*[lambda s=s: syscalls_per_tick(s, settings.ticks) for s in sessions])
    for session in sessions:
        session.close()
    game = counts.pop(0)
    was = [("game before", counts.pop(0))] if programs.before else []
    table.add("system calls per tick while the factory runs", f"{game:.1f}",
              [(name, f"{n:.1f}", ratio(game, n)) for name, n in was] +
              [(name + ", same ticks", f"{n:.1f}", ratio(game, n)) for name, n in zip(DRAWERS, counts)])


def measure_input_noise(programs, table, settings):
    """The tick pace under input that gives no key, and under a flood of it."""

    def ticks_text(ticks, left):
        return f"{ticks}{' (left ticking)' if left else ''}"

    quiet, euro, focus = tick_pace_noise(programs, settings.pace_seconds)
    seconds = f"{settings.pace_seconds:g} s"
    for label, noisy in (('"€" every 5 ms', euro), ("ESC [ I every 5 ms", focus)):
        table.add(f"ticks in {seconds} at speed 1, noise / none", ticks_text(*noisy[:2]),
                  [("game, no input", ticks_text(*quiet[:2]), ratio(noisy[0], quiet[0]))],
                  game_label=f"game, {label}")
    quiet, *floods = tick_pace_flood(programs, settings.flood_seconds)
    seconds = settings.flood_seconds
    for what, flooded in zip(('"€"', "focus reports"), floods):
        label = f"game, {what} ({flooded[3] / 1e6:.1f} MB/s taken)"
        table.add(f"ticks/s in {seconds:g} s, {FLOOD_RATE / 1e6:g} MB/s of noise offered",
                  f"{flooded[0] / seconds:.2f}",
                  [("game, no input", f"{quiet[0] / seconds:.2f}", ratio(flooded[0], quiet[0]))], game_label=label)
        table.add("peak RSS KiB under the flood", f"{flooded[2]}",
                  [("game, no input", f"{quiet[2]}", ratio(flooded[2], quiet[2]))], game_label=label)


def measure_peak_rss(programs, table, settings):
    """The largest VmHWM of each program over the run."""
    programs.close_all()
    peaks = {}
    for session in programs.sessions:
        if session.peak_rss_kb is not None:
            peaks[session.role] = max(peaks.get(session.role, 0), session.peak_rss_kb)
    if "game" not in peaks:
        raise BenchError("no peak RSS of the game was read")
    names = {"ref_curses clear": "ncurses clear()", "ref_curses erase": "ncurses erase()",
             "ref_printf ticks": "printf", "ref_printf repair": "printf", "ref_prompt 25": "C, poll",
             "ref_prompt 50": "C, poll", "ref_prompt block": "C, poll", "ref_first_screen": "C++ iostreams"}
    refs = {}
    for role, peak in peaks.items():
        if role in names:
            refs[names[role]] = max(refs.get(names[role], 0), peak)
    table.add("peak RSS KiB (VmHWM) over the run", f"{peaks['game']}",
              [(name, f"{peak}", ratio(peaks["game"], peak)) for name, peak in refs.items()])
    if "game at 1024x1024" in peaks:
        big = peaks["game at 1024x1024"]
        table.add("peak RSS KiB at 1024x1024", f"{big}", [("game at 80x25", f"{peaks['game']}",
                                                          ratio(big, peaks["game"]))],
                  game_label="game at 1024x1024")


def settings_from(argv):
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--game", required=True, help="the game's binary (a Release build)")
    parser.add_argument("--refs", required=True, help="the folder of the built reference programs")
    parser.add_argument("--quick", action="store_true", help="short durations, for trying the bench")
    parser.add_argument("--ticks", type=int, help="ticks whose bytes and CPU are measured (30)")
    parser.add_argument("--idle-seconds", type=float, help="idle CPU window, scaled to a minute (40)")
    parser.add_argument("--presses", type=int, help="keys pressed during waits, per program (12)")
    parser.add_argument("--keys", type=int, help="keys typed at a prompt, per program (30)")
    parser.add_argument("--starts", type=int, help="starts timed to the first full frame, per program (15)")
    parser.add_argument("--pace-seconds", type=float, help="tick pace window with and without noise (15)")
    parser.add_argument("--flood-seconds", type=float, help="tick pace window under the flood (8)")
    parser.add_argument("--before", help="another build of the game (main's, say), measured beside it")
    parser.add_argument("--window-game", help="the desktop window's build of the game (bench/window.py)")
    settings = parser.parse_args(argv)
    # A whole game takes its 60 minutes whatever the durations: not in a quick run.
    settings.game_sizes = () if settings.quick else GAME_SIZES
    defaults = dict(ticks=30, idle_seconds=40, presses=12, keys=30, starts=15, pace_seconds=15, flood_seconds=8)
    quick = dict(ticks=8, idle_seconds=5, presses=5, keys=10, starts=5, pace_seconds=5, flood_seconds=3)
    for name, value in (quick if settings.quick else defaults).items():
        if getattr(settings, name) is None:
            setattr(settings, name, value)
    return settings


def main(argv):
    settings = settings_from(argv)
    refs = ("ref_curses", "ref_printf", "ref_prompt", "ref_first_screen")
    for path in [settings.game] + [os.path.join(settings.refs, r) for r in refs]:
        if not os.access(path, os.X_OK):
            sys.exit(f"bench: {path} is missing; `make bench` builds it")
    if settings.before and not os.access(settings.before, os.X_OK):
        sys.exit(f"bench: {settings.before} is missing")
    programs = Programs(settings.game, settings.refs, settings.before)
    table = Table()
    began = time.monotonic()
    steps = [("ticks, repair frames, CPU", measure_steady), ("latencies", measure_latency),
             ("system calls", measure_syscalls), ("input noise", measure_input_noise), ("peak RSS", measure_peak_rss)]
    try:
        # The window's rows, on a display of their own (bench/window.py).
        steps.append(("window", lambda p, t, s: window.measure_window(t, s, spread, latency_text, ratio,
                                                                       median_ratio)))
        for title, step in steps:
            print(f"bench: {title}...", file=sys.stderr, flush=True)
            try:
                step(programs, table, settings)
            except BenchError as error:
                table.failed(title, error)
            except window.Skipped as why:
                print(f"bench: the window's rows are skipped: {why}", file=sys.stderr, flush=True)
            except (RuntimeError, subprocess.TimeoutExpired) as error:
                table.failed(title, error)
    finally:
        programs.close_all()
    print(f"Quellivax bench ({time.monotonic() - began:.0f} s): {machine()}; game: {compiler(settings.game)}")
    print(f"{settings.ticks} ticks, {settings.idle_seconds:g} s idle, {settings.presses} presses in waits, "
          f"{settings.keys} keys at a prompt, {settings.starts} starts, {settings.pace_seconds:g} s pace, "
          f"{settings.flood_seconds:g} s flood")
    print()
    table.print()
    for measure, error in table.failures:
        print(f"bench: could not measure {measure}: {error}", file=sys.stderr)
    return 1 if table.failures else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
