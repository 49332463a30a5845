#!/usr/bin/env python3
"""Sets our programs beside their peers on like work and prints one line per comparison.

Every contender is a whole program, measured by its CPU time (user + system, from wait4), its
wall time and its peak resident memory. A program that works in more than one process (the
preview parses in one of its own) counts the CPU time of all of them and the sum of their peaks,
as if they were reached at once: pages both processes map are counted in each. The runs are
interleaved: each round runs every contender once, so that a machine that gets busier or quieter
meanwhile touches all of them alike; a first round that is not counted fills the page cache.
Each figure is the median of the counted rounds, with the minimum beside it (the peak memory is
the largest), and the load average is sampled before every round: on a busy machine every
figure grows, the ratios much less.

The rows run on two sets of messages shaped apart (bench/peers/make_message.py and
make_second_shape.py), printed side by side, so that no ratio holds for one generator's habits
only. Like work means the same bytes decoded: `parse` of a message whose attachments carry no
Content-ID only lists them, so it is set beside GMime parsing only (headers, file names, the
text bodies); with Content-IDs every attachment is decoded, and GMime decodes everything too.
Python's email package decodes every payload and takes each attachment's SHA-256, as `load`
does. The mbox row times `letterwise sources`, the command a user runs, on an mbox of as many
messages as it lists, so that it reads the whole file as grep does. The Outlook rows read a .msg
(the repository's 6 KB sample and a generated 16 MB one) beside the Node reader the script
engine bundles, which reads every attachment and takes its SHA-256 too, and a generated 12 MB
winmail.dat beside the tnef tool, which writes every attachment out (make_outlook.py)."""
import argparse
import os
import re
import shutil
import statistics
import subprocess
import sys
from dataclasses import dataclass, field


@dataclass
class Contender:
    command: list
    file: str  # whose size the peak memory is compared with
    env: dict = field(default_factory=dict)
    stdout_file: str = ""  # written to a file instead of /dev/null
    walls: list = field(default_factory=list)
    cpus: list = field(default_factory=list)
    peak: int = 0

    def run(self, measure, figures, counted):
        env = dict(os.environ, **self.env)
        process = subprocess.run([measure, figures, self.stdout_file or "-"] + self.command, env=env,
                                 stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
        if process.returncode != 0:
            sys.exit(f"{' '.join(self.command)} failed: {process.stderr.decode(errors='replace').strip()}")
        with open(figures) as f:
            wall, cpu, peak = f.read().split()
        if counted:
            self.walls.append(float(wall))
            self.cpus.append(float(cpu))
            self.peak = max(self.peak, int(peak))

    @property
    def cpu(self):
        return statistics.median(self.cpus)

    @property
    def cpu_min(self):
        return min(self.cpus)

    @property
    def wall(self):
        return statistics.median(self.walls)

    @property
    def wall_min(self):
        return min(self.walls)

    @property
    def size(self):
        return os.path.getsize(self.file)


# The two shapes' messages by size: "first" from make_message.py (the 1 KB one is the sample the
# repository ships), "second" from make_second_shape.py.
SHAPES = ("first", "second")


def shape_files(args, work):
    w = lambda name: os.path.join(work, name)  # noqa: E731
    return {
        "first": {"1k": args.small, "54k": w("newsletter-54KB.eml"), "22m": w("message-22MB-cid.eml")},
        "second": {"1k": w("second-1KB.eml"), "54k": w("second-54KB.eml"), "22m": w("second-22MB.eml")},
    }


def contenders(args, here, work):
    lw, preview, gmime = args.letterwise, args.preview, args.gmime
    py = [sys.executable, os.path.join(here, "email_reader.py")]
    m = {name: os.path.join(work, name) for name in
         ("message-1MB-cid.eml", "message-10MB-cid.eml", "message-22MB.eml", "message-100MB-cid.eml",
          "large.mbox")}
    offscreen = {"QT_QPA_PLATFORM": "offscreen"}
    c = {}
    for shape, files in shape_files(args, work).items():
        for size, file in files.items():
            c[f"native-{size}-{shape}"] = Contender([lw, "parse", "--engine", "native", file], file)
            c[f"gmime-decode-{size}-{shape}"] = Contender([gmime, "--decode-all", file], file)
            c[f"load-{size}-{shape}"] = Contender([lw, "load", file], file)
            c[f"python-{size}-{shape}"] = Contender(py + [file], file)
        c[f"preview-22m-{shape}"] = Contender([preview, "--exit", files["22m"]], files["22m"], offscreen)
    # The .msg rows: the small sample the repository ships, and a generated one of 16 MB.
    node = ["node", os.path.join(here, "msg_reader.js"), args.msgreader]
    for shape, file in (("first", args.msg), ("second", args.msg_second)):
        c[f"native-msg-{shape}"] = Contender([lw, "parse", "--engine", "native", file], file)
        c[f"jsc-msg-{shape}"] = Contender([lw, "parse", "--engine", "jsc", file], file)
        c[f"load-msg-{shape}"] = Contender([lw, "load", file], file)
        c[f"msgreader-{shape}"] = Contender(node + [file], file)
    c.update({
        "jsc-1k": Contender([lw, "parse", "--engine", "jsc", args.small], args.small),
        "native-22m-nocid": Contender([lw, "parse", "--engine", "native", m["message-22MB.eml"]], m["message-22MB.eml"]),
        "gmime-parse-22m-nocid": Contender([gmime, "--parse-only", m["message-22MB.eml"]], m["message-22MB.eml"]),
        "load-1m-cid": Contender([lw, "load", m["message-1MB-cid.eml"]], m["message-1MB-cid.eml"]),
        "load-10m-cid": Contender([lw, "load", m["message-10MB-cid.eml"]], m["message-10MB-cid.eml"]),
        "load-100m-cid": Contender([lw, "load", m["message-100MB-cid.eml"]], m["message-100MB-cid.eml"]),
        "preview-1k": Contender([preview, "--exit", args.small], args.small, offscreen),
        "sources-mbox": Contender([lw, "sources", m["large.mbox"]], m["large.mbox"],
                                  stdout_file=os.path.join(work, "sources.out")),
        "grep-mbox": Contender(["grep", "-c", "^From ", m["large.mbox"]], m["large.mbox"],
                               stdout_file=os.path.join(work, "grep.out")),
    })
    c["load-tnef"] = Contender([lw, "load", args.tnef_file], args.tnef_file)
    c["load-tnef-floor"] = Contender([lw, "load", args.tnef_floor], args.tnef_floor)
    # Each run its own folder, so that two runs sharing the folder of messages never write
    # one another's files.
    tnef_out = os.path.join(work, f"tnef-out.{os.getpid()}")
    os.makedirs(tnef_out, exist_ok=True)
    c["tnef-tool"] = Contender(["tnef", "--overwrite", "-C", tnef_out, "-f", args.tnef_file], args.tnef_file)
    return c


def peak(c):
    """The peak memory, and against the file's size where that says something."""
    megabytes = f"{c.peak / 1e6:.1f} MB"
    return megabytes + (f" = {c.peak / c.size:.1f}x" if c.size >= 1e6 else "")


def ratio_text(c, ours, peer):
    o, p = c[ours], c[peer]
    return (f"{o.cpu / p.cpu:.2f}: {o.cpu * 1000:.0f} ({o.cpu_min * 1000:.0f}) / {p.cpu * 1000:.0f} "
            f"({p.cpu_min * 1000:.0f}) ms CPU, {o.wall * 1000:.0f} / {p.wall * 1000:.0f} ms wall, "
            f"{peak(o)} / {p.peak / 1e6:.1f} MB")


def ratio_row(title, ours, peer, goal, peak_goal=None, shaped=True):
    """Ours against a peer, on both shapes when `shaped` (the names then lack their shape)."""
    shapes = SHAPES if shaped else ("",)
    pairs = [(f"{ours}-{s}" if s else ours, f"{peer}-{s}" if s else peer) for s in shapes]

    def line(c):
        texts, met = [], True
        for o, p in pairs:
            texts.append(ratio_text(c, o, p))
            met &= c[o].cpu / c[p].cpu <= goal and (peak_goal is None or c[o].peak <= peak_goal * c[o].size)
        want = f"<= {goal:.1f}" + (f", peak <= {peak_goal}x the file" if peak_goal else "")
        return title, texts, want, met
    return tuple(n for pair in pairs for n in pair), line


def absolute_row(title, ours, wall_goal=None, peak_goal=None, shaped=False):
    names = tuple(f"{ours}-{s}" for s in SHAPES) if shaped else (ours,)

    def line(c):
        texts, met = [], True
        for n in names:
            o = c[n]
            texts.append(f"{o.cpu * 1000:.0f} ({o.cpu_min * 1000:.0f}) ms CPU, {o.wall * 1000:.0f} "
                         f"({o.wall_min * 1000:.0f}) ms wall, peak {peak(o)}")
            if wall_goal is not None:
                met &= o.wall <= wall_goal and (peak_goal is None or o.peak <= peak_goal * o.size)
        if wall_goal is None:
            return title, texts, "", None
        want = f"<= {wall_goal * 1000:.0f} ms wall" + (f", peak <= {peak_goal}x the file" if peak_goal else "")
        return title, texts, want, met
    return names, line


def linear_row(title):
    names = ("load-1m-cid", "load-10m-cid", "load-100m-cid")

    def line(c):
        small, middle, large = (c[n] for n in names)
        below = (middle.cpu - small.cpu) / ((middle.size - small.size) / 1e6) * 1000
        above = (large.cpu - middle.cpu) / ((large.size - middle.size) / 1e6) * 1000
        text = (f"{large.cpu:.2f} s, peak {peak(large)}; "
                f"{above:.1f} ms/MB from 10 to 100 MB against {below:.1f} ms/MB from 1 to 10")
        met = above <= 1.2 * below and large.peak <= 3 * large.size
        return title, [text], "linear (within 1.2x), peak <= 3x the file", met
    return names, line


def scan_row(title):
    def line(c):
        ours, grep = c["sources-mbox"], c["grep-mbox"]
        r = ours.cpu / grep.cpu
        text = (f"{r:.2f}: {ours.cpu * 1000:.0f} ({ours.cpu_min * 1000:.0f}) / {grep.cpu * 1000:.0f} "
                f"({grep.cpu_min * 1000:.0f}) ms CPU, {ours.wall * 1000:.0f} / {grep.wall * 1000:.0f} ms wall")
        return title, [text], "<= 1.1", r <= 1.1
    return ("sources-mbox", "grep-mbox"), line


ROWS = {
    "parse-1k": ratio_row("parse --engine native, 1 KB / GMime decode-all", "native-1k", "gmime-decode-1k", 1.0),
    "parse-54k": ratio_row("parse --engine native, 54 KB newsletter / GMime decode-all", "native-54k",
                           "gmime-decode-54k", 1.0),
    "parse-22m": ratio_row("parse --engine native, 22 MB, attachments with Content-IDs / GMime decode-all",
                           "native-22m", "gmime-decode-22m", 1.0, 2),
    "parse-22m-nocid": ratio_row("parse --engine native, 22 MB without Content-IDs / GMime parse-only",
                                 "native-22m-nocid", "gmime-parse-22m-nocid", 1.0, 2, shaped=False),
    "load-1k": ratio_row("load, 1 KB / Python email + SHA-256", "load-1k", "python-1k", 1.0),
    "load-54k": ratio_row("load, 54 KB newsletter / Python email + SHA-256", "load-54k", "python-54k", 1.0),
    "load-22m": ratio_row("load, 22 MB / Python email + SHA-256", "load-22m", "python-22m", 1.0, 3),
    "jsc-1k": ratio_row("parse --engine jsc, 1 KB / Python email + SHA-256", "jsc-1k", "python-1k-first", 1.0,
                        shaped=False),
    "load-100m": linear_row("load, 100 MB with Content-IDs"),
    "preview-22m": absolute_row("letterwise-preview --exit, 22 MB", "preview-22m", 1.0, 3, shaped=True),
    "preview-1k": absolute_row("letterwise-preview --exit, 1 KB", "preview-1k"),
    "msg": absolute_row("parse --engine native, .msg (6 KB sample / 16 MB)", "native-msg", shaped=True),
    "msg-jsc": absolute_row("parse --engine jsc, .msg (6 KB sample / 16 MB)", "jsc-msg", shaped=True),
    "msg-load": ratio_row("load, .msg (6 KB sample / 16 MB) / Node msgreader + SHA-256", "load-msg", "msgreader",
                          1.0),
    "tnef": ratio_row("load, winmail.dat / tnef", "load-tnef", "tnef-tool", 1.5, shaped=False),
    # What the tnef row cannot go below: the script engine's start-up, its bundle and the
    # analysis of a winmail.dat of bodies and no attachment bytes to speak of.
    "tnef-floor": absolute_row("load, winmail.dat of 0.1 MB (the floor of the tnef row)", "load-tnef-floor"),
    "mbox": scan_row("letterwise sources, mbox of 1 GiB in the page cache / grep -c '^From ' > file"),
}


def message_count(path, pattern):
    with open(path) as f:
        found = re.search(pattern, f.read())
    return int(found.group(1)) if found else None


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--letterwise", required=True)
    parser.add_argument("--preview", required=True)
    parser.add_argument("--gmime", required=True)
    parser.add_argument("--measure", required=True, help="bench/peers/measure.c, built")
    parser.add_argument("--small", required=True, help="the 1 KB message of the first shape")
    parser.add_argument("--msg", required=True, help="the small .msg file")
    parser.add_argument("--msg-second", required=True, help="the large .msg file")
    parser.add_argument("--msgreader", required=True, help="the node_modules folder of the Node .msg reader")
    parser.add_argument("--tnef-file", required=True, help="a winmail.dat, for the tnef row")
    parser.add_argument("--tnef-floor", required=True, help="a winmail.dat of bodies only, for the tnef-floor row")
    parser.add_argument("--work", required=True, help="the folder of the generated messages")
    parser.add_argument("--runs", type=int, default=5)
    parser.add_argument("rows", nargs="*", help=f"some of {', '.join(ROWS)} (default all)")
    args = parser.parse_args()
    for row in args.rows:
        if row not in ROWS:
            sys.exit(f"no row {row}; the rows are {', '.join(ROWS)}")
    names = list(args.rows or ROWS)
    for tool in ("tnef", "node"):
        if not shutil.which(tool):
            sys.exit(f"the peers need the {tool} program")
    rows = {name: ROWS[name] for name in names}
    every = contenders(args, os.path.dirname(os.path.abspath(__file__)), args.work)
    wanted = {name: every[name] for names_, _ in rows.values() for name in names_}

    if "mbox" in rows:
        print("grep runs writing its count to a file: with its output on /dev/null, GNU grep stops at the first\n"
              "match and measures nothing. Compare with grep only that way.")
    # One file per run, so that two runs may share the folder of messages.
    figures = os.path.join(args.work, f"figures.{os.getpid()}")
    loads = []
    for round_ in range(args.runs + 1):
        if round_ > 0:
            loads.append(os.getloadavg()[0])
        for contender in wanted.values():
            contender.run(args.measure, figures, counted=round_ > 0)
    os.unlink(figures)
    shutil.rmtree(every["tnef-tool"].command[3], ignore_errors=True)
    if "mbox" in rows:
        ours = message_count(every["sources-mbox"].stdout_file, r"(\d+) message locations?")
        grep = message_count(every["grep-mbox"].stdout_file, r"(\d+)")
        if ours != grep:
            sys.exit(f"sources listed {ours} messages and grep counted {grep}")

    print(f"\nLoad average (1 minute) before each round: median {statistics.median(loads):.1f}, "
          f"{min(loads):.1f} to {max(loads):.1f}, on {os.cpu_count()} processors")
    print(f"\nEach contender, median (minimum) of {args.runs} interleaved rounds; peak: the largest:")
    for name, c in wanted.items():
        print(f"  {name:24} {c.cpu * 1000:8.1f} ({c.cpu_min * 1000:8.1f}) ms CPU {c.wall * 1000:8.1f} "
              f"({c.wall_min * 1000:8.1f}) ms wall  peak {c.peak / 1e6:7.1f} MB, its file {c.size / 1e6:.3f} MB")
    print("\nThe work: a ratio is Letterwise's median CPU time / the peer's, then ours (min) / theirs (min) ms\n"
          "CPU, wall and peak memory; where there are two, the first shape's and the second's side by side:")
    for _, line in rows.values():
        title, texts, want, met = line(wanted)
        print(f"  {title}")
        if len(texts) == 2:
            print(f"      first  | {texts[0]}\n      second | {texts[1]}")
        else:
            print(f"      {texts[0]}")
        if want:
            print(f"      goal {want}: {'met' if met else 'NOT MET'}")


if __name__ == "__main__":
    main()
