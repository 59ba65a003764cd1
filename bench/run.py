#!/usr/bin/env python3
"""Runs the benchmarks side by side and prints medians and ratios.

Expects a built tree (build/) and a display; bench/run.sh sees to both.
"""

import argparse
import glob
import http.server
import os
import shutil
import signal
import statistics
import subprocess
import sys
import tempfile
import threading
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
BUILD = os.path.join(ROOT, "build")
BIN = os.path.join(BUILD, "bin")
RUNS = int(os.environ.get("BENCH_RUNS", "7"))
# The first display number the bench's own virtual displays may take.
FIRST_DISPLAY = int(os.environ.get("APPSHELL_DISPLAY", "150"))
# Where the shell's runtime directory goes: in memory, as a desktop session's.
RUNTIME_BASE = "/dev/shm"
# What else ran on the machine while the start-up table was measured.
MACHINE = {}

BEACON_PAGE = b"""<!DOCTYPE html><html><head><title>bench</title></head><body><h1>bench</h1>
<script>addEventListener('load', () => fetch('/beacon?' + Date.now()));</script></body></html>"""


class Beacon:
    """A local page that reports when it has loaded."""

    def __init__(self):
        self.arrived = threading.Event()
        beacon = self

        class Handler(http.server.BaseHTTPRequestHandler):
            def do_GET(self):
                if self.path.startswith("/beacon"):
                    beacon.arrived.set()
                body = BEACON_PAGE if self.path == "/" else b""
                self.send_response(200)
                self.send_header("Content-Type", "text/html")
                self.send_header("Content-Length", str(len(body)))
                self.end_headers()
                self.wfile.write(body)

            def log_message(self, *args):
                pass

        self.server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
        threading.Thread(target=self.server.serve_forever, daemon=True).start()
        self.url = f"http://127.0.0.1:{self.server.server_port}/"


def process_tree(pid):
    children = {}
    for entry in os.listdir("/proc"):
        if entry.isdigit():
            try:
                with open(f"/proc/{entry}/stat") as stat:
                    parent = int(stat.read().rsplit(")", 1)[1].split()[1])
                children.setdefault(parent, []).append(int(entry))
            except (OSError, IndexError, ValueError):
                pass
    tree, todo = [], [pid]
    while todo:
        current = todo.pop()
        tree.append(current)
        todo.extend(children.get(current, []))
    return tree


def process_kind(pid, root):
    if pid == root:
        return "program"
    try:
        with open(f"/proc/{pid}/cmdline", "rb") as cmdline:
            arguments = cmdline.read().split(b"\0")
    except OSError:
        return "other"
    for argument in arguments:
        if argument.startswith(b"--type="):
            return argument[len(b"--type="):].decode()
    return "other"


def parent_of(pid):
    try:
        with open(f"/proc/{pid}/stat") as stat:
            return int(stat.read().rsplit(")", 1)[1].split()[1])
    except (OSError, IndexError, ValueError):
        return 0


def pss_by_kind(pid):
    """Summed PSS (MB) of the process tree, and by kind of process."""
    kinds = {}
    for member in process_tree(pid):
        try:
            with open(f"/proc/{member}/smaps_rollup") as rollup:
                for line in rollup:
                    if line.startswith("Pss:"):
                        kind = process_kind(member, pid)
                        # Pages' renderers are forked by the zygote and keep its command line.
                        if kind == "zygote" and process_kind(parent_of(member), pid) == "zygote":
                            kind = "renderer"
                        kinds[kind] = kinds.get(kind, 0) + int(line.split()[1]) / 1024
        except OSError:
            pass
    return sum(kinds.values()), kinds


def start_to_loaded(command, beacon, env):
    beacon.arrived.clear()
    started = time.monotonic()
    process = subprocess.Popen(command, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                               start_new_session=True)
    if not beacon.arrived.wait(60):
        os.killpg(process.pid, signal.SIGKILL)
        raise RuntimeError(f"no load beacon from {command[0]}")
    seconds = time.monotonic() - started
    time.sleep(1.5)  # let the page settle before measuring memory
    memory, kinds = pss_by_kind(process.pid)
    MACHINE["other engine processes"] = max(MACHINE.get("other engine processes", 0),
                                            engine_processes(set(process_tree(process.pid))))
    os.killpg(process.pid, signal.SIGTERM)
    try:
        process.wait(10)
    except subprocess.TimeoutExpired:
        os.killpg(process.pid, signal.SIGKILL)
        process.wait()
    return seconds, memory, kinds


def shell_folder(url, programs=BIN):
    """A folder holding the program of `programs` (a built bin/ folder) and an
    app.config for `url`, and the environment to start it in."""
    folder = tempfile.mkdtemp(prefix="appshell-bench-")
    shutil.copy2(os.path.join(programs, "appshell"), folder)
    os.symlink(os.path.join(programs, "libappshell-gui.so"), os.path.join(folder, "libappshell-gui.so"))
    with open(os.path.join(folder, "app.config"), "w") as config:
        config.write(f"<configuration><appSettings><url>{url}</url><appName>bench</appName>"
                     "</appSettings></configuration>")
    # A desktop session's runtime directory (/run/user/UID) is in memory; where
    # the shell keeps its instance socket and election lock matters to the
    # start, so the bench's is in memory too where the machine has /dev/shm.
    runtime = os.path.join(folder, "runtime")
    if os.path.isdir(RUNTIME_BASE):
        os.symlink(tempfile.mkdtemp(prefix="appshell-bench-runtime-", dir=RUNTIME_BASE), runtime)
        runtime = os.readlink(runtime)
    else:
        os.mkdir(runtime, 0o700)
    env = dict(os.environ, XDG_RUNTIME_DIR=runtime)
    return folder, env


def remove_shell_folder(folder):
    runtime = os.path.join(folder, "runtime")
    if os.path.islink(runtime):
        shutil.rmtree(os.readlink(runtime), ignore_errors=True)
    shutil.rmtree(folder, ignore_errors=True)


class Display:
    """A virtual display of its own, with or without a window manager."""

    def __init__(self):
        number = FIRST_DISPLAY
        while os.path.exists(f"/tmp/.X11-unix/X{number}") or os.path.exists(f"/tmp/.X{number}-lock"):
            number += 1
        self.name = f":{number}"
        self.xvfb = subprocess.Popen(["Xvfb", self.name, "-screen", "0", "1600x1000x24", "-nolisten", "tcp"],
                                     stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        for _ in range(100):
            if subprocess.run(["xdpyinfo", "-display", self.name], stdout=subprocess.DEVNULL,
                              stderr=subprocess.DEVNULL).returncode == 0:
                break
            time.sleep(0.1)
        self.wm = None

    def window_manager(self, on):
        if on and not self.wm:
            self.wm = subprocess.Popen(["openbox"], env=dict(os.environ, DISPLAY=self.name),
                                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            time.sleep(0.5)
        elif not on and self.wm:
            self.wm.terminate()
            self.wm.wait(10)
            self.wm = None

    def close(self):
        self.window_manager(False)
        self.xvfb.terminate()
        self.xvfb.wait(10)


def user_home(kind, returning_homes, key):
    """A home folder for one start: a new user's is empty and used once; a
    returning user's is shared by the runs of one program and condition."""
    if kind == "new user":
        return tempfile.mkdtemp(prefix="appshell-bench-home-")
    if key not in returning_homes:
        returning_homes[key] = tempfile.mkdtemp(prefix="appshell-bench-home-")
    return returning_homes[key]


def engine_processes(ours=()):
    """How many of the engine's helper processes of other programs run on the
    machine: they share library pages with the runs measured, which lowers
    their PSS, and they take processor time."""
    count = 0
    for entry in os.listdir("/proc"):
        if entry.isdigit() and int(entry) not in ours:
            try:
                with open(f"/proc/{entry}/cmdline", "rb") as cmdline:
                    if b"QtWebEngineProcess" in cmdline.read().split(b"\0")[0]:
                        count += 1
            except OSError:
                pass
    return count


# The floor of the start-up rows: a bare view drawn as the shell draws where no
# graphics device is present (Qt Quick's software renderer), with X11's OpenGL
# left alone as the shell leaves it (Qt's own QT_XCB_GL_INTEGRATION=none), the
# same agent's default and the same page: what a web view costs at the least.
STARTUP_FLOOR = "bare view, no OpenGL"
FLOOR_ENVIRONMENT = {"QT_QUICK_BACKEND": "software", "QT_XCB_GL_INTEGRATION": "none"}
WINDOW_MANAGER_CONDITIONS = ((False, "no window manager"), (True, "openbox"))


def startup_table(beacon, other_shells=()):
    """Start -> loaded and PSS in every condition a user meets, the shell against
    the floor, alternating; then, on the same display, the second start against a
    bare connect. Other builds of the shell ((name, bin folder) pairs) run in the
    same alternation. Returns (start-up results, second-start results)."""
    folder, shell_env = shell_folder(beacon.url)
    others = [(name, shell_folder(beacon.url, programs)) for name, programs in other_shells]
    display = Display()
    bare = os.path.join(BUILD, "bench", "bench_bare_view")
    variants = {
        "appshell": ([os.path.join(folder, "appshell")], {}),
        STARTUP_FLOOR: ([bare, "--disk-profile", beacon.url], FLOOR_ENVIRONMENT),
    }
    shell_envs = {"appshell": shell_env}
    for name, (other_folder, other_env) in others:
        variants[name] = ([os.path.join(other_folder, "appshell")], {})
        shell_envs[name] = other_env
    results, handovers = [], []
    homes = []
    MACHINE["load at start"] = os.getloadavg()[0]
    try:
        for wm, wm_name in WINDOW_MANAGER_CONDITIONS:
            display.window_manager(wm)
            for user in ("returning user", "new user"):
                load = os.getloadavg()[0]
                returning_homes = {}
                loaded = {name: [] for name in variants}
                memory = {name: [] for name in variants}
                kinds = {name: [] for name in variants}
                for run in range(RUNS + (1 if user == "returning user" else 0)):  # alternating
                    for name, (command, added) in variants.items():
                        home = user_home(user, returning_homes, name)
                        homes.append(home)
                        env = dict(shell_envs.get(name, os.environ), HOME=home, DISPLAY=display.name,
                                   **added)
                        for variable in ("XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_CONFIG_HOME"):
                            env.pop(variable, None)
                        seconds, megabytes, by_kind = start_to_loaded(command, beacon, env)
                        if user == "returning user" and run == 0:
                            continue  # the first start makes the profile the others return to
                        loaded[name].append(seconds)
                        memory[name].append(megabytes)
                        kinds[name].append(by_kind)
                results.append((f"{wm_name}, {user}", loaded, memory, kinds, load))
            handovers.append((wm_name, os.getloadavg()[0], handover_times(beacon, other_shells, display.name)))
    finally:
        MACHINE["load at end"] = os.getloadavg()[0]
        display.close()
        remove_shell_folder(folder)
        for _, (other_folder, _) in others:
            remove_shell_folder(other_folder)
        for home in set(homes):
            shutil.rmtree(home, ignore_errors=True)
    return results, handovers


def print_startup_conditions():
    print("Xvfb 1600x1000x24, software rendering (--disable-gpu), a local page; a returning user's profile "
          "was made by one earlier start in the same home; a new user starts with an empty home; "
          "maximised under openbox, 1113x655 (the shell's normal size, given to the bare view too) without "
          "a window manager")
    device = "yes" if glob.glob("/dev/dri/renderD*") else "none, so appshell draws through Qt Quick's software renderer"
    print(f"graphics render device on this machine: {device}; {os.cpu_count()} processors; load average at the "
          f"start: {MACHINE['load at start']:.2f}, at the end: {MACHINE['load at end']:.2f} (and as each condition "
          f"started, in its row); at most {MACHINE.get('other engine processes', 0)} of the engine's helper "
          f"processes of other programs ran beside a measure (they share library pages with the runs, lowering "
          f"their PSS)")


def print_startup_table(table):
    results, handovers = table
    floor = STARTUP_FLOOR
    print(f"start -> page loaded (the page's load event) and summed PSS of the process tree 1.5 s later; "
          f"{RUNS} alternating runs per condition, medians; ratio against the floor: {floor} (the bare view "
          f"drawn as the shell draws, with Qt's QT_XCB_GL_INTEGRATION=none, the same agent and page)")
    print_startup_conditions()
    kinds_shown = ["program", "renderer", "zygote", "utility", "other"]
    print("PSS by process (MB), and in brackets the part above the floor's same process")
    print(f"| {'condition':<32} | {'load':>5} | {'program':<22} | {'loaded (s)':>10} | {'ratio':>5} | {'PSS (MB)':>8} "
          f"| {'ratio':>5} | " + " | ".join(f"{kind:>15}" for kind in kinds_shown) + " |")
    print(f"|{'-' * 34}|{'-' * 7}|{'-' * 24}|{'-' * 12}|{'-' * 7}|{'-' * 10}|{'-' * 7}|"
          + "|".join("-" * 17 for _ in kinds_shown) + "|")
    for condition, loaded, memory, kinds, load in results:
        floor_kinds = {kind: median([run.get(kind, 0) for run in kinds[floor]]) for kind in kinds_shown}
        for name in loaded:
            by_kind = {kind: median([run.get(kind, 0) for run in kinds[name]]) for kind in kinds_shown}
            cells = [f"{by_kind[kind]:>7.1f} ({by_kind[kind] - floor_kinds[kind]:+5.1f})" if name != floor
                     else f"{by_kind[kind]:>15.1f}" for kind in kinds_shown]
            print(f"| {condition:<32} | {load:>5.2f} | {name:<22} | {median(loaded[name]):>10.3f} | "
                  f"{median(loaded[name]) / median(loaded[floor]):>5.2f} | {median(memory[name]):>8.1f} | "
                  f"{median(memory[name]) / median(memory[floor]):>5.2f} | " + " | ".join(cells) + " |")
    print("targets: appshell <= 1.05 x the floor, in time and PSS, in every condition")
    print()
    print_handover_rows(handovers)


def print_handover_rows(handovers):
    print(f"second start while a copy runs (a new process until it has ended, having handed over), "
          f"{RUNS * 3} alternating starts per condition, medians; ratio against the floor: a Qt Core + Network "
          f"program that connects to the running copy's socket and ends")
    print(f"| {'condition':<20} | {'load':>5} | {'figure':<36} | {'median (ms)':>11} | {'ratio':>5} | target |")
    print(f"|{'-' * 22}|{'-' * 7}|{'-' * 38}|{'-' * 13}|{'-' * 7}|--------|")
    for condition, load, times in handovers:
        for label, value, ratio, target in handover_rows(times):
            print(f"| {condition:<20} | {load:>5.2f} | {label:<36} | {value:>11.2f} | {ratio:>5.2f} | {target} |")


def handover_times(beacon, other_shells=(), display_name=None):
    """A second start while a copy runs, from its start until it has ended,
    against the floor: a Qt Core + Network program that connects to the same
    socket and ends. Alternating; for each build of the shell in turn, on the
    display given (the environment's when none)."""
    times = {}
    for name, programs in [("second start hand-over", BIN)] + list(other_shells):
        folder, shell_env = shell_folder(beacon.url, programs)
        home = tempfile.mkdtemp(prefix="appshell-bench-home-")
        shell_env = dict(shell_env, HOME=home, **({"DISPLAY": display_name} if display_name else {}))
        beacon.arrived.clear()
        running = subprocess.Popen([os.path.join(folder, "appshell")], env=shell_env, stdout=subprocess.DEVNULL,
                                   stderr=subprocess.DEVNULL, start_new_session=True)
        try:
            beacon.arrived.wait(60)
            time.sleep(1.5)  # the running copy has settled, as when a user starts it again
            socket_path = os.path.join(shell_env["XDG_RUNTIME_DIR"], "{CAF49BBB-AF40-4FDE-8757-51D5AEB5BBBF}")
            handover, floor = [], []
            for _ in range(RUNS * 3):
                handover.append(timed([os.path.join(folder, "appshell")], shell_env))
                floor.append(timed([os.path.join(BUILD, "bench", "bench_floor_connect"), socket_path], shell_env))
            times[name] = (handover, floor)
        finally:
            os.killpg(running.pid, signal.SIGTERM)
            running.wait(10)
            remove_shell_folder(folder)
            shutil.rmtree(home, ignore_errors=True)
    return times


def handover_alone(beacon, other_shells=()):
    """The second start in both window-manager conditions, on a display of its own."""
    display = Display()
    handovers = []
    try:
        for wm, wm_name in WINDOW_MANAGER_CONDITIONS:
            display.window_manager(wm)
            handovers.append((wm_name, os.getloadavg()[0], handover_times(beacon, other_shells, display.name)))
    finally:
        display.close()
    return handovers


def handover_rows(times):
    rows = []
    for name, (handover, floor) in times.items():
        rows.append((f"{name} (ms)", median(handover) * 1000, median(handover) / median(floor),
                     "<= 1.5 x floor"))
        rows.append((f"  floor: Core+Network connect (ms)", median(floor) * 1000, 1.0, ""))
    return rows


def print_rows(rows):
    print(f"{RUNS} alternating runs, medians; ratio against the baseline of each group")
    print(f"| {'figure':<42} | {'median':>10} | {'ratio':>6} | target |")
    print(f"|{'-' * 44}|{'-' * 12}|{'-' * 8}|--------|")
    for label, value, ratio, target in rows:
        ratio_text = f"{ratio:.2f}" if ratio is not None else ""
        print(f"| {label:<42} | {value:>10.2f} | {ratio_text:>6} | {target} |")


def timed(command, env):
    started = time.monotonic()
    subprocess.run(command, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, check=False)
    return time.monotonic() - started


def median(values):
    return statistics.median(values)


def run_config_bench():
    return dict(line.split() for line in subprocess.run(
        [os.path.join(BUILD, "bench", "bench_config")], capture_output=True, text=True,
        check=True).stdout.split("\n") if line)


def print_config_shapes(config):
    """Settings reads of files of one size in each shape, against the plain file of that size."""
    sizes = sorted({key.rsplit("_", 1)[1] for key in config if key.startswith("shape_us_")},
                   key=lambda size: int(size[:-2]) * (1024 if size.endswith("MB") else 1))
    shapes = []
    for key in config:
        if key.startswith("shape_us_"):
            shape = key[len("shape_us_"):].rsplit("_", 1)[0]
            if shape not in shapes:
                shapes.append(shape)
    print("settings read by shape of app.config: median of one read; ratio against the plain file of that size")
    print(f"| {'shape':<22} | {'size':>6} | {'bytes':>8} | {'outcome':<7} | {'read (us)':>10} | {'ratio':>6} "
          f"| {'peak RSS (MB)':>13} |")
    print(f"|{'-' * 24}|{'-' * 8}|{'-' * 10}|{'-' * 9}|{'-' * 12}|{'-' * 8}|{'-' * 15}|")
    for size in sizes:
        plain = float(config[f"shape_us_plain_{size}"])
        for shape in shapes:
            key = f"{shape}_{size}"
            micros = float(config[f"shape_us_{key}"])
            outcome = "read" if config[f"shape_read_{key}"] == "1" else "refused"
            peak = int(config.get(f"shape_peak_kb_{key}", "0")) / 1024
            print(f"| {shape:<22} | {size:>6} | {config[f'shape_bytes_{key}']:>8} | {outcome:<7} | {micros:>10.1f} "
                  f"| {micros / plain:>6.2f} | {peak:>13.1f} |")


def run_frames_bench():
    return dict(line.split() for line in subprocess.run(
        [os.path.join(BUILD, "bench", "bench_frames"), str(RUNS * 2)], capture_output=True, text=True,
        check=True).stdout.split("\n") if line)


def print_frames(frames):
    script_ms, plain_ms = float(frames["frames_script_ms"]), float(frames["frames_plain_ms"])
    print(f"A page with {frames['frames']} frames loading, {RUNS * 2} alternating runs, medians")
    print("| page script | loaded (ms) | ratio |")
    print("|---|---:|---:|")
    print(f"| with the legacy page script | {script_ms:.2f} | {script_ms / plain_ms:.2f} |")
    print(f"| without it (same agent) | {plain_ms:.2f} | 1.00 |")


def run_reads_bench():
    return dict(line.split() for line in subprocess.run(
        [os.path.join(BUILD, "bench", "bench_reads"), str(RUNS * 2)], capture_output=True, text=True,
        check=True).stdout.split("\n") if line)


def print_reads(reads):
    plain = float(reads["reads_plain_us"])
    print(f"A page's read of document.all, {reads['reads']} reads a run, {RUNS * 2} alternating runs, medians")
    print("| page | per read (us) | ratio |")
    print("|---|---:|---:|")
    for name, key in (("with the legacy page script", "reads_script_us"),
                      ("with it, a Dojo loader seen on the page", "reads_dojo_us"),
                      ("without it (same agent)", "reads_plain_us")):
        print(f"| {name} | {float(reads[key]):.4f} | {float(reads[key]) / plain:.2f} |")
    table_plain = float(reads["table_plain_ms"])
    print(f"A walk of a {reads['table_rows']}-row table through table.rows and row.cells, medians of the same runs")
    print("| page | per walk (ms) | ratio |")
    print("|---|---:|---:|")
    for name, key in (("with the legacy page script", "table_script_ms"), ("without it (same agent)", "table_plain_ms")):
        print(f"| {name} | {float(reads[key]):.4f} | {float(reads[key]) / table_plain:.2f} |")


def run_pages_bench():
    return dict(line.split() for line in subprocess.run(
        [os.path.join(BUILD, "bench", "bench_pages"), str(RUNS * 2)], capture_output=True, text=True,
        check=True).stdout.split("\n") if line and len(line.split()) == 2)


# (label, key, what the ratio is against, target)
PAGE_ROWS = [
    ("a page with 20 frames loading", "frames", "bare view", 1.05),
    ("a frame's contentWindow and contentDocument, 100,000 reads", "frame_reads", "bare view", 1.2),
    ("window.event read in a handler, 5,000 clicks", "event_reads", "standard code, bare view", 1.2),
    ("  the standard code in the shell", "event_reads_standard", "standard code, bare view", None),
    ("attachEvent, firing, detachEvent, 5,000 times", "event_attach", "standard code, bare view", 1.2),
    ("  the standard code in the shell", "event_attach_standard", "standard code, bare view", None),
    ("showModalDialog opened and closed by its page", "modal_dialog", "window.open/close, shell", 1.5),
    ("a 1000-row table walked through rows/cells, 20 walks", "table_walk", "bare view", 1.05),
    ("jQuery 1.12.4: build, select, style, events", "jquery_1_12", "bare view", 1.05),
    ("jQuery 1.8.3: the same", "jquery_1_8", "bare view", 1.05),
    ("YUI 2 Dom and Event", "yui2", "bare view", 1.05),
    ("Backbone 0.9.2 models, views, events", "backbone", "bare view", 1.05),
    ("SlickSpeed's selectors through jQuery 1.12.4", "slickspeed", "bare view", 1.05),
]


def print_pages(pages, load_before, load_after):
    print(f"Page work: the shell's window against a bare view with the same agent and no page script, in one "
          f"process, {RUNS * 2} alternating runs, medians; pieces timed inside the page (performance.now()), a "
          f"frames load from load() to loadFinished; Xvfb, software rendering (--disable-gpu); "
          f"{os.cpu_count()} CPUs, load average {load_before:.2f} at the start, {load_after:.2f} at the end")
    print(f"| {'work':<58} | {'shell (ms)':>10} | {'base (ms)':>9} | {'ratio':>5} | {'target':>6} | baseline |")
    print(f"|{'-' * 60}|{'-' * 12}|{'-' * 11}|{'-' * 7}|{'-' * 8}|----------|")
    for label, key, baseline, target in PAGE_ROWS:
        shell, base = float(pages[f"{key}_shell_ms"]), float(pages[f"{key}_base_ms"])
        target_text = f"<= {target:.2f}" if target else ""
        print(f"| {label:<58} | {shell:>10.2f} | {base:>9.2f} | {shell / base:>5.2f} | {target_text:>6} | {baseline} |")


def run_and_print_pages():
    load_before = os.getloadavg()[0]
    pages = run_pages_bench()
    print_pages(pages, load_before, os.getloadavg()[0])


def parse_arguments(arguments):
    parser = argparse.ArgumentParser(
        prog="bench/run.sh",
        description="Runs the shell and a bare web view side by side and prints medians and ratios: "
                    "start-up time and memory in four conditions (with and without a window manager, "
                    "returning and new user), the second start's hand-over, the login hand-off, pop-up "
                    "memory, and the settings reads. bench/run.sh builds what it needs first and "
                    "starts a virtual display when there is none.",
        epilog="Environment: BENCH_RUNS, runs per condition (default 7); APPSHELL_DISPLAY, the first "
               "display number the bench's virtual displays may take (default 150 here, 90 for the "
               "display bench/run.sh starts; the first free number from there is taken). "
               "Each run ends with the time it took ('bench time'): --startup took 197 s on 15 processors with "
               "9 runs per condition and one earlier build beside it; the full bench takes that and the "
               "other figures' time; "
               "--config took 48 s.")
    part = parser.add_mutually_exclusive_group()
    part.add_argument("--startup", action="store_true",
                      help="the start-up rows alone (start to loaded, memory, per condition, against the floor: a "
                           "bare view that loads no OpenGL), with the second start in both conditions")
    part.add_argument("--frames", action="store_true",
                      help="a page with 20 frames loading, with and without the legacy page script, alone")
    part.add_argument("--reads", action="store_true",
                      help="a page's reads of document.all and a walk of a 1000-row table, with and without the legacy page script, alone")
    part.add_argument("--pages", action="store_true",
                      help="the page work alone: 20 frames, frame reads, IE event code, the modal dialog "
                           "cycle, a table walk and library work, the shell against a bare view")
    part.add_argument("--config", action="store_true",
                      help="the settings reads by shape of app.config alone (no display, no engine)")
    part.add_argument("--handover", action="store_true",
                      help="the second start's hand-over alone, without a window manager and under openbox, "
                           "against the floor (a bare connect)")
    parser.add_argument("--shell", action="append", default=[], metavar="NAME=DIR",
                        help="also run the shell built in DIR (a bin/ folder holding appshell and "
                             "libappshell-gui.so, an earlier build say) under NAME, alternating with "
                             "the others, in the start-up table and the hand-over; may be repeated")
    options = parser.parse_args(arguments)
    options.shell = [tuple(pair.split("=", 1)) for pair in options.shell]
    for name, _ in options.shell:
        if not name:
            parser.error("--shell wants NAME=DIR")
    return options


def main():
    options = parse_arguments(sys.argv[1:])
    started = time.monotonic()
    if options.config:  # the settings reads alone: no display, no engine
        print_config_shapes(run_config_bench())
        print_elapsed(started)
        return 0
    if options.frames:
        print_frames(run_frames_bench())
        print_elapsed(started)
        return 0
    if options.reads:
        print_reads(run_reads_bench())
        print_elapsed(started)
        return 0
    if options.pages:
        run_and_print_pages()
        print_elapsed(started)
        return 0
    beacon = Beacon()
    if options.handover:
        print_handover_rows(handover_alone(beacon, options.shell))
        print_elapsed(started)
        return 0
    startup = startup_table(beacon, options.shell)
    if options.startup:
        print_startup_table(startup)
        print_elapsed(started)
        return 0
    handoff = dict(line.split() for line in subprocess.run(
        [os.path.join(BUILD, "bench", "bench_handoff"), str(RUNS * 2)], capture_output=True, text=True,
        check=True).stdout.split("\n") if line)
    config = run_config_bench()
    frames = run_frames_bench()
    reads = run_reads_bench()
    popups = {"appshell": [], "bare view": [], "appshell dialogs": [], "appshell mixed": []}
    for _ in range(3):  # alternating; the engine's own growth varies from run to run
        for variant, extra in (("appshell", []), ("bare view", ["--bare"]), ("appshell dialogs", ["--dialogs"]),
                               ("appshell mixed", ["--mixed"])):
            popups[variant].append(dict(line.split() for line in subprocess.run(
                [os.path.join(BUILD, "bench", "bench_popups")] + extra, capture_output=True, text=True,
                check=True).stdout.split("\n") if line))

    rows = []
    handoff_ms, plain_ms = float(handoff["handoff_ms"]), float(handoff["plain_ms"])
    rows.append(("login hand-off to POST on the wire (ms)", handoff_ms, handoff_ms / plain_ms,
                 f"<= plain + 10 ms (+{handoff_ms - plain_ms:.1f})"))
    rows.append(("plain navigation to GET on the wire (ms)", plain_ms, 1.0, ""))
    popup_growth = {name: median([float(run["popups_growth_kb_per_cycle"]) for run in runs])
                    for name, runs in popups.items()}
    rows.append((f"pop-up opened and closed: PSS growth per cycle (KB; {popups['appshell'][0]['popups_cycles']} cycles)",
                 popup_growth["appshell"], popup_growth["appshell"] / max(popup_growth["bare view"], 1.0),
                 "as a bare view: a closed pop-up gives its memory back"))
    rows.append(("  bare view deleting its pop-ups (KB per cycle)", popup_growth["bare view"], 1.0, ""))
    rows.append(("modal dialog opened and closed (KB per cycle)", popup_growth["appshell dialogs"],
                 popup_growth["appshell dialogs"] / max(popup_growth["bare view"], 1.0),
                 "as a bare view's pop-up: a closed dialog gives its memory back"))
    rows.append(("pop-up, modal, modeless dialog in turn (KB per cycle)", popup_growth["appshell mixed"],
                 popup_growth["appshell mixed"] / max(popup_growth["bare view"], 1.0),
                 "as a bare view's pop-up: flat over hundreds of windows"))
    rows.append(("building the login request (us)", float(config["login_build_us"]), None, "the program's share"))
    rows.append(("settings read, 1 KB (us)", float(config["config_read_us_1KB"]), None, "<= 100 us"))
    rows.append(("settings read, 1 MB (us)", float(config["config_read_us_1MB"]), None, ""))

    print_startup_table(startup)
    print()
    print_rows(rows)
    print()
    print_frames(frames)
    print()
    print_reads(reads)
    print()
    run_and_print_pages()
    print()
    print_config_shapes(config)
    print_elapsed(started)
    return 0


def print_elapsed(started):
    print(f"bench time: {time.monotonic() - started:.0f} s")


if __name__ == "__main__":
    sys.exit(main())
