#!/usr/bin/env python3
"""Sets our programs beside their peers on like work and prints one line per comparison.

Every contender is a whole program, measured by its CPU time (user + system, from wait4), its
wall time and its peak resident memory. A program that works in more than one process (the
preview parses in one of its own) counts the CPU time of all of them and the sum of their peaks,
as if they were reached at once: pages both processes map are counted in each. The runs are interleaved: each round runs every
contender once, so that a machine that gets busier or quieter meanwhile touches all of them
alike; a first round that is not counted fills the page cache. Each figure is the best of the
counted rounds (the peak memory the largest).

Like work means the same bytes decoded: `parse` of a message whose attachments carry no
Content-ID only lists them, so it is set beside GMime parsing only (headers, file names, the
text bodies); with Content-IDs every attachment is decoded, and GMime decodes everything too.
Python's email package decodes every payload in both cases."""
import argparse
import os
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
        return min(self.cpus)

    @property
    def wall(self):
        return min(self.walls)

    @property
    def size(self):
        return os.path.getsize(self.file)


def contenders(args, here, work):
    lw, preview, gmime, count = args.letterwise, args.preview, args.gmime, args.mbox_count
    py = [sys.executable, os.path.join(here, "email_reader.py")]
    m = {name: os.path.join(work, name) for name in
         ("message-1MB-cid.eml", "message-10MB-cid.eml", "message-22MB-cid.eml", "message-22MB.eml",
          "message-100MB-cid.eml", "newsletter-54KB.eml", "large.mbox")}
    small, msg = args.small, args.msg
    offscreen = {"QT_QPA_PLATFORM": "offscreen"}
    c = {
        "native-1k": Contender([lw, "parse", "--engine", "native", small], small),
        "gmime-parse-1k": Contender([gmime, "--parse-only", small], small),
        "jsc-1k": Contender([lw, "parse", "--engine", "jsc", small], small),
        "python-1k": Contender(py + [small], small),
        "native-54k": Contender([lw, "parse", "--engine", "native", m["newsletter-54KB.eml"]], m["newsletter-54KB.eml"]),
        "gmime-parse-54k": Contender([gmime, "--parse-only", m["newsletter-54KB.eml"]], m["newsletter-54KB.eml"]),
        "native-22m-cid": Contender([lw, "parse", "--engine", "native", m["message-22MB-cid.eml"]],
                                    m["message-22MB-cid.eml"]),
        "gmime-decode-22m-cid": Contender([gmime, "--decode-all", m["message-22MB-cid.eml"]], m["message-22MB-cid.eml"]),
        "native-22m": Contender([lw, "parse", "--engine", "native", m["message-22MB.eml"]], m["message-22MB.eml"]),
        "gmime-parse-22m": Contender([gmime, "--parse-only", m["message-22MB.eml"]], m["message-22MB.eml"]),
        "load-22m-cid": Contender([lw, "load", m["message-22MB-cid.eml"]], m["message-22MB-cid.eml"]),
        "python-22m-cid": Contender(py + [m["message-22MB-cid.eml"]], m["message-22MB-cid.eml"]),
        "load-1m-cid": Contender([lw, "load", m["message-1MB-cid.eml"]], m["message-1MB-cid.eml"]),
        "load-10m-cid": Contender([lw, "load", m["message-10MB-cid.eml"]], m["message-10MB-cid.eml"]),
        "load-100m-cid": Contender([lw, "load", m["message-100MB-cid.eml"]], m["message-100MB-cid.eml"]),
        "preview-22m-cid": Contender([preview, "--exit", m["message-22MB-cid.eml"]], m["message-22MB-cid.eml"],
                                     offscreen),
        "preview-1k": Contender([preview, "--exit", small], small, offscreen),
        "native-msg": Contender([lw, "parse", "--engine", "native", msg], msg),
        "jsc-msg": Contender([lw, "parse", "--engine", "jsc", msg], msg),
        "load-msg": Contender([lw, "load", msg], msg),
        "scan-mbox": Contender([count, m["large.mbox"]], m["large.mbox"], stdout_file=os.path.join(work, "scan.out")),
        "grep-mbox": Contender(["grep", "-c", "^From ", m["large.mbox"]], m["large.mbox"],
                               stdout_file=os.path.join(work, "grep.out")),
    }
    return c


def peak(c):
    """The peak memory, and against the file's size where that says something."""
    megabytes = f"{c.peak / 1e6:.1f} MB"
    return megabytes + (f" = {c.peak / c.size:.1f}x the file" if c.size >= 1e6 else "")


def ratio_row(title, ours, peer, goal, peak_goal=None):
    def line(c):
        r = c[ours].cpu / c[peer].cpu
        text = (f"{r:.2f} ({c[ours].cpu * 1000:.0f} ms against {c[peer].cpu * 1000:.0f} ms CPU; "
                f"peak {peak(c[ours])} against {c[peer].peak / 1e6:.1f} MB)")
        met = r <= goal and (peak_goal is None or c[ours].peak <= peak_goal * c[ours].size)
        want = f"<= {goal:.1f}" + (f", peak <= {peak_goal}x the file" if peak_goal else "")
        return title, text, want, met
    return (ours, peer), line


def absolute_row(title, ours, cpu_goal=None, peak_goal=None):
    def line(c):
        o = c[ours]
        text = f"{o.cpu * 1000:.0f} ms CPU, peak {peak(o)}"
        if cpu_goal is None:
            return title, text, "", None
        met = o.cpu <= cpu_goal and (peak_goal is None or o.peak <= peak_goal * o.size)
        want = f"<= {cpu_goal * 1000:.0f} ms" + (f", <= {peak_goal}x the file" if peak_goal else "")
        return title, text, want, met
    return (ours,), line


def linear_row(title):
    names = ("load-1m-cid", "load-10m-cid", "load-100m-cid")

    def line(c):
        small, middle, large = (c[n] for n in names)
        below = (middle.cpu - small.cpu) / ((middle.size - small.size) / 1e6) * 1000
        above = (large.cpu - middle.cpu) / ((large.size - middle.size) / 1e6) * 1000
        text = (f"{large.cpu:.2f} s, peak {peak(large)}; "
                f"{above:.1f} ms/MB from 10 to 100 MB against {below:.1f} ms/MB from 1 to 10")
        met = above <= 1.2 * below and large.peak <= 3 * large.size
        return title, text, "linear (within 1.2x), peak <= 3x the file", met
    return names, line


def scan_row(title):
    def line(c):
        ours, grep = c["scan-mbox"], c["grep-mbox"]
        r = grep.cpu / ours.cpu
        text = (f"{r:.2f} ({ours.cpu * 1000:.0f} ms against {grep.cpu * 1000:.0f} ms CPU, "
                f"{ours.wall * 1000:.0f} against {grep.wall * 1000:.0f} ms wall; grep's speed / ours)")
        return title, text, ">= 0.9", r >= 0.9
    return ("scan-mbox", "grep-mbox"), line


ROWS = {
    "parse-1k": ratio_row("parse --engine native, 1 KB / GMime parse-only", "native-1k", "gmime-parse-1k", 1.0),
    "parse-54k": ratio_row("parse --engine native, 54 KB newsletter / GMime parse-only", "native-54k",
                           "gmime-parse-54k", 1.0),
    "parse-22m-cid": ratio_row("parse --engine native, 22 MB with Content-IDs / GMime decode-all",
                               "native-22m-cid", "gmime-decode-22m-cid", 1.0, 2),
    "parse-22m": ratio_row("parse --engine native, 22 MB without Content-IDs / GMime parse-only", "native-22m",
                           "gmime-parse-22m", 1.0, 2),
    "jsc-1k": ratio_row("parse --engine jsc, 1 KB / Python email", "jsc-1k", "python-1k", 1.0),
    "load-22m": ratio_row("load, 22 MB with Content-IDs / Python email", "load-22m-cid", "python-22m-cid", 0.5, 3),
    "load-100m": linear_row("load, 100 MB with Content-IDs"),
    "preview-22m": absolute_row("letterwise-preview, 22 MB with Content-IDs", "preview-22m-cid", 1.0, 3),
    "preview-1k": absolute_row("letterwise-preview, 1 KB, to the first paint", "preview-1k", 0.25),
    "msg": absolute_row("parse --engine native, .msg", "native-msg"),
    "msg-jsc": absolute_row("parse --engine jsc, .msg", "jsc-msg"),
    "msg-load": absolute_row("load, .msg", "load-msg"),
    "mbox": scan_row("mbox scan, 1 GiB in the page cache / grep -c '^From ' > file"),
}


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--letterwise", required=True)
    parser.add_argument("--preview", required=True)
    parser.add_argument("--gmime", required=True)
    parser.add_argument("--mbox-count", required=True)
    parser.add_argument("--measure", required=True, help="bench/peers/measure.c, built")
    parser.add_argument("--small", required=True, help="the 1 KB message")
    parser.add_argument("--msg", required=True, help="the .msg file")
    parser.add_argument("--work", required=True, help="the folder of the generated messages")
    parser.add_argument("--runs", type=int, default=5)
    parser.add_argument("rows", nargs="*", help=f"some of {', '.join(ROWS)} (default all)")
    args = parser.parse_args()
    for row in args.rows:
        if row not in ROWS:
            sys.exit(f"no row {row}; the rows are {', '.join(ROWS)}")
    rows = {name: ROWS[name] for name in (args.rows or ROWS)}
    every = contenders(args, os.path.dirname(os.path.abspath(__file__)), args.work)
    wanted = {name: every[name] for names, _ in rows.values() for name in names}

    if "mbox" in rows:
        print("grep runs writing its count to a file: with its output on /dev/null, GNU grep stops at the first\n"
              "match and measures nothing. Compare with grep only that way.")
    for round_ in range(args.runs + 1):
        for contender in wanted.values():
            contender.run(args.measure, os.path.join(args.work, "figures"), counted=round_ > 0)
    if "mbox" in rows:
        with open(every["scan-mbox"].stdout_file) as ours, open(every["grep-mbox"].stdout_file) as grep:
            if ours.read().strip() != grep.read().strip():
                sys.exit("the scan and grep found different numbers of messages")

    print(f"\nEach contender, best of {args.runs} interleaved rounds (peak: the largest):")
    for name, c in wanted.items():
        print(f"  {name:22} {c.cpu * 1000:9.1f} ms CPU {c.wall * 1000:9.1f} ms wall  "
              f"peak {c.peak / 1e6:7.1f} MB, its file {c.size / 1e6:.3f} MB")
    print("\nThe work (a ratio is Letterwise's CPU time / the peer's), the figure and the goal:")
    for _, line in rows.values():
        title, text, want, met = line(wanted)
        print(f"  {title}\n      {text}")
        if want:
            print(f"      goal {want}: {'met' if met else 'NOT MET'}")


if __name__ == "__main__":
    main()
