#!/usr/bin/env python3
"""Speed and memory of quorvel on generated nodelist pairs and the real world lists.

Builds the Release configuration, generates seeded pairs of 10,000, 100,000
and 1,000,000 entries once (the same bytes every time), and prints, as
medians over repeated runs:
- for each pair and for the real 1996/1997 world pair: the wall time and peak
  resident memory of quorvel beside `cat OLD NEW > /dev/null` (the floor:
  reading the bytes once) and GNU `diff OLD NEW > /dev/null` (what a keeper
  might use instead), their ratios, and the memory budget (old list + 16 MiB);
- the process start-up alone: `quorvel` without arguments against `true`;
- how the time grows from one size to the next;
- the instructions per input byte of one run on the 100,000-entry pair under
  callgrind (counted, so the same on a busy machine);
- the lookup microbenchmark on the real world lists;
- the world pair as distributed in other forms: both lists ZIP-packed, both
  gzipped, and 362 with the real NODEDIFF.003, beside `unzip -p` and
  `gzip -dc` of the same files and beside the floor (the plain pair plus
  zlib's inflate of both lists in process, by quorvel_inflate; the plain
  pair for the nodediff), with the targets for them: a packed pair within
  the plain pair plus 1.25 times the inflate, the nodediff pair within 1.4
  times the plain pair, and memory within the old list + 16 MiB.
With --baseline PATH, every quorvel figure is measured for that program too
and printed beside it as "before". Asserts nothing: it prints figures.

    python3 bench/run_benchmarks.py [--runs N] [--sizes 10000,100000] [--baseline OLD-QUORVEL]
"""

import argparse
import gzip
import re
import statistics
import subprocess
import sys
import tempfile
import time
import zipfile
from pathlib import Path

ROOT = Path(__file__).resolve().parent.parent
BUILD = ROOT / "build" / "release"
REAL = ROOT.parent / "shared" / "testdata" / "real"
WORLD = (REAL / "fidonet-world-1996-362.NODELIST.362",
         REAL / "fidonet-world-1997-003.NODELIST.003.rebuilt-crlf")
WORLD_DIFF = REAL / "fidonet-world-1997-003.NODEDIFF.003"


def measure(argv, allowed=(0, 1)):
    """Wall seconds and peak resident KiB of one run of argv.

    The memory comes from GNU time, a small C program: a child forked from
    Python itself would be charged Python's own resident pages.
    """
    with tempfile.NamedTemporaryFile("r") as peak:
        start = time.perf_counter()
        child = subprocess.run(["/usr/bin/time", "-o", peak.name, "-f", "%M"] + argv,
                               stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        elapsed = time.perf_counter() - start
        if child.returncode not in allowed:  # diff exits 1 on differences
            sys.exit(f"{argv[0]} failed with status {child.returncode}")
        return elapsed, int(peak.read().split()[-1])


def median_of(runs, argv, allowed=(0, 1)):
    results = [measure(argv, allowed) for _ in range(runs)]
    return statistics.median(r[0] for r in results), statistics.median(r[1] for r in results)


def instructions(program, old, new, report):
    result = subprocess.run(["valgrind", "--tool=callgrind", "--callgrind-out-file=/dev/null",
                             str(program), str(old), str(new), str(report)],
                            capture_output=True, text=True)
    found = re.search(r"Collected : (\d+)", result.stderr)
    return int(found.group(1)) if found else None


def main():
    parser = argparse.ArgumentParser(description=__doc__,
                                     formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--runs", type=int, default=7)
    parser.add_argument("--sizes", default="10000,100000,1000000")
    parser.add_argument("--work", default=str(ROOT / "build" / "bench-work"))
    parser.add_argument("--baseline", help="another quorvel to measure beside this one")
    args = parser.parse_args()

    subprocess.run(["cmake", "--workflow", "--preset", "release"], cwd=ROOT, check=True,
                   stdout=subprocess.DEVNULL)
    # The release preset builds the tool alone; the benchmark needs its helpers.
    for target in ("quorvel_generate", "quorvel_inflate", "quorvel_lookup_bench"):
        subprocess.run(["cmake", "--build", str(BUILD), "--target", target, "-j2"], cwd=ROOT,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    programs = {"quorvel": BUILD / "quorvel"}
    if args.baseline:
        programs["before"] = Path(args.baseline).resolve()
    generate = BUILD / "bench" / "quorvel_generate"
    work = Path(args.work)
    work.mkdir(parents=True, exist_ok=True)

    sizes = [int(s) for s in args.sizes.split(",")]
    pairs = {}
    for size in sizes:
        old, new, changes = (work / f"{kind}-{size}" for kind in ("old", "new", "changes"))
        # Made again whenever the generator is newer than the pair it made.
        if not old.exists() or old.stat().st_mtime < generate.stat().st_mtime:
            subprocess.run([str(generate), "1", str(size), old, new, changes], check=True)
        pairs[f"{size} entries"] = (old, new)
    if all(path.exists() for path in WORLD):
        pairs["world 1996/97"] = WORLD
    else:
        print(f"world pair: skipped, {REAL} is absent")

    print(f"median of {args.runs} runs; times in seconds, memory as peak resident MiB")
    print(f"{'pair':>15} {'input MB':>8} | {'program':>8} {'time':>7} {'MiB':>6} | {'cat':>7} |"
          f" {'diff':>7} {'MiB':>6} | {'x cat':>6} {'x diff':>6} {'MB/s':>6} {'old+16':>7}")
    times = {}
    for name, (old, new) in pairs.items():
        input_bytes = old.stat().st_size + new.stat().st_size
        budget = old.stat().st_size / 2**20 + 16
        c_time, _ = median_of(args.runs, ["cat", str(old), str(new)])
        d_time, d_rss = median_of(max(3, args.runs // 2), ["diff", str(old), str(new)])
        for label, program in programs.items():
            report = work / f"report-{label}"
            q_time, q_rss = median_of(args.runs, [str(program), str(old), str(new), str(report)])
            times[(label, name)] = q_time
            print(f"{name:>15} {input_bytes / 1e6:>8.1f} | {label:>8} {q_time:>7.3f} {q_rss / 1024:>6.1f} |"
                  f" {c_time:>7.4f} | {d_time:>7.3f} {d_rss / 1024:>6.1f} |"
                  f" {q_time / c_time:>6.1f} {q_time / d_time:>6.3f} {input_bytes / q_time / 1e6:>6.0f}"
                  f" {budget:>7.1f}")

    t_time, _ = median_of(args.runs * 3, ["true"])
    for label, program in programs.items():
        s_time, _ = median_of(args.runs * 3, [str(program)], allowed=(1,))
        print(f"start-up: {label} without arguments {s_time * 1000:.1f} ms, `true` {t_time * 1000:.1f} ms")

    for label in programs:
        for small, large in zip(sizes, sizes[1:]):
            ratio = times[(label, f"{large} entries")] / times[(label, f"{small} entries")]
            print(f"growth, {label}: {small} -> {large} entries: time x{ratio:.1f}"
                  f" for x{large / small:.0f} the entries")

    if "100000 entries" in pairs:
        old, new = pairs["100000 entries"]
        input_bytes = old.stat().st_size + new.stat().st_size
        for label, program in programs.items():
            counted = instructions(program, old, new, work / "report-callgrind")
            if counted is None:
                print("callgrind: not available (install valgrind)")
                break
            print(f"callgrind, 100000-entry pair, {label}: {counted:,} instructions,"
                  f" {counted / input_bytes:.2f} per input byte")

    if all(path.exists() for path in WORLD + (WORLD_DIFF,)):
        distributed_forms(args.runs, work, programs, times[("quorvel", "world 1996/97")])

    lookup = BUILD / "bench" / "quorvel_lookup_bench"
    if not lookup.exists():
        print("lookup benchmark: not built (install libbenchmark-dev)")
    elif not REAL.is_dir():
        print("lookup benchmark: skipped, ../shared/testdata/real is absent")
    else:
        subprocess.run([str(lookup), "--benchmark_counters_tabular=true"], check=True)


def distributed_forms(runs, work, programs, plain_time):
    """The world pair packed and as a nodediff, against the tools that unpack it."""
    old, new = WORLD
    zipped = [work / "NODELIST.Z62", work / "NODELIST.Z03"]
    gzipped = [work / "NODELIST.362.gz", work / "NODELIST.003.gz"]
    for source, zip_path, gzip_path, member in zip(WORLD, zipped, gzipped,
                                                   ("NODELIST.362", "NODELIST.003")):
        if not zip_path.exists():
            with zipfile.ZipFile(zip_path, "w", zipfile.ZIP_DEFLATED) as archive:
                archive.write(source, member)
        if not gzip_path.exists():
            gzip_path.write_bytes(gzip.compress(source.read_bytes(), mtime=0))
    budget = old.stat().st_size / 2**20 + 16
    # The floor of a packed pair: both lists unpacked in process by zlib.
    helper = str(BUILD / "bench" / "quorvel_inflate")
    unzip_floor = median_of(runs, [helper] + [str(p) for p in zipped])[0]
    gunzip_floor = median_of(runs, [helper] + [str(p) for p in gzipped])[0]
    unzip_time = sum(median_of(runs, ["unzip", "-p", str(p)])[0] for p in zipped)
    gunzip_time = sum(median_of(runs, ["gzip", "-dc", str(p)])[0] for p in gzipped)
    print(f"world pair in the forms it is distributed in (plain pair {plain_time:.3f} s,"
          f" memory budget {budget:.1f} MiB); the floor is the plain pair plus zlib's")
    print("inflate of both in process, or for the nodediff the plain pair:")
    forms = [("both zipped", zipped,
              f"floor {plain_time + unzip_floor:.3f} s (inflate {unzip_floor:.3f} s)"
              f" | unzip -p both {unzip_time:.3f} s",
              plain_time + 1.25 * unzip_floor),
             ("both gzipped", gzipped,
              f"floor {plain_time + gunzip_floor:.3f} s (inflate {gunzip_floor:.3f} s)"
              f" | gzip -dc both {gunzip_time:.3f} s",
              plain_time + 1.25 * gunzip_floor),
             ("362 + NODEDIFF.003", [old, WORLD_DIFF], f"floor {plain_time:.3f} s",
              1.4 * plain_time)]
    for name, (first, second), tool, target in forms:
        for label, program in programs.items():
            q_time, q_rss = median_of(runs, [str(program), str(first), str(second),
                                             str(work / f"report-{label}")])
            print(f"{name:>20} | {label:>8} {q_time:>7.3f} s {q_rss / 1024:>6.1f} MiB |"
                  f" target {target:.3f} s | {tool}")


if __name__ == "__main__":
    main()
