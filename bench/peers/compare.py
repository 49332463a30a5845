#!/usr/bin/env python3
"""Runs our program's two engines and the peers on the same messages, one after another in
one go, and prints each one's best wall time and best CPU time (user + system) of several
runs, its peak memory, and the ratios the engines are judged on: native to GMime, script
engine to Python's email package. On a busy machine the CPU times are the steadier figure."""
import argparse
import os
import subprocess
import sys
import time


def run_once(command):
    start = time.perf_counter()
    process = subprocess.Popen(command, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    _, status, usage = os.wait4(process.pid, 0)
    elapsed = time.perf_counter() - start
    stderr = process.stderr.read().decode(errors="replace")
    process.stderr.close()
    if os.waitstatus_to_exitcode(status) != 0:
        sys.exit(f"{command[0]} failed: {stderr.strip()}")
    return elapsed, usage.ru_utime + usage.ru_stime, usage.ru_maxrss * 1024


def measure(command, runs):
    results = [run_once(command) for _ in range(runs)]
    return min(r[0] for r in results), min(r[1] for r in results), max(r[2] for r in results)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--letterwise", required=True)
    parser.add_argument("--gmime", required=True)
    parser.add_argument("--runs", type=int, default=5)
    parser.add_argument("messages", nargs="+")
    args = parser.parse_args()
    here = os.path.dirname(os.path.abspath(__file__))
    for message in args.messages:
        size = os.path.getsize(message)
        commands = {
            "native": [args.letterwise, "parse", "--engine", "native", message],
            "jsc": [args.letterwise, "parse", "--engine", "jsc", message],
            "gmime": [args.gmime, message],
            "python": [sys.executable, os.path.join(here, "email_reader.py"), message],
        }
        figures = {name: measure(command, args.runs) for name, command in commands.items()}
        print(f"{os.path.basename(message)}: {size / 1e6:.2f} MB, best of {args.runs}")
        for name, (seconds, cpu, peak) in figures.items():
            print(f"  {name:7} {seconds * 1000:9.1f} ms wall {cpu * 1000:9.1f} ms CPU  "
                  f"peak {peak / 1e6:8.1f} MB ({peak / size:5.1f}x the file)")
        for ours, peer in (("native", "gmime"), ("jsc", "python")):
            wall = figures[ours][0] / figures[peer][0]
            cpu = figures[ours][1] / figures[peer][1]
            print(f"  {ours} / {peer:7} {wall:.2f} wall, {cpu:.2f} CPU")


if __name__ == "__main__":
    main()
