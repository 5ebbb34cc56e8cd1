#!/usr/bin/env python3
"""Time the lock job of pdflock against the peers' lock commands.

  lock_bench.py --pdflock PATH --inputs DIR --peers DIR [--runs N]

For every input the four commands run in alternation (ours, ours with
--aes256, mutool, qpdf) N times; each run's wall time and peak resident memory
come from wait4(). Prints per input the median wall time of each, the ratios
ours/mutool, ours/qpdf and aes256/ours, and the peak memory of each; then how much longer our lock of many-objects.pdf
takes than that of many-objects-quarter.pdf, when both are there.
"""
import argparse, os, shutil, statistics, subprocess, sys, tempfile, time

INPUTS = ['pages-real.pdf', 'pages-real-objstm.pdf', 'many-objects.pdf']
# many-objects.pdf with a quarter of its pages: loading must grow linearly.
QUARTER = 'many-objects-quarter.pdf'


def run_once(argv):
    start = time.monotonic()
    proc = subprocess.Popen(argv, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    _, status, usage = os.wait4(proc.pid, 0)
    wall = time.monotonic() - start
    err = proc.stderr.read().decode('utf-8', 'replace')
    proc.stderr.close()
    code = os.waitstatus_to_exitcode(status)
    if code != 0:
        sys.exit(f'{argv[0]} failed ({code}): {err.strip()[:300]}')
    return wall, usage.ru_maxrss * 1024  # ru_maxrss is in KiB on Linux


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument('--pdflock', required=True)
    ap.add_argument('--inputs', required=True)
    ap.add_argument('--peers', required=True)
    ap.add_argument('--runs', type=int, default=5)
    args = ap.parse_args()

    commands = {
        'ours': lambda inp, out: [args.pdflock, '-o', out, inp],
        'aes256': lambda inp, out: [args.pdflock, '--aes256', '-o', out, inp],
        'mutool': lambda inp, out: ['sh', os.path.join(args.peers, 'peer-mutool-lock.sh'), inp, out],
        'qpdf': lambda inp, out: ['sh', os.path.join(args.peers, 'peer-qpdf-lock.sh'), inp, out],
    }
    print(f'{"input":24} {"size MB":>8} {"ours s":>8} {"aes256 s":>9} {"mutool s":>9} {"qpdf s":>8} '
          f'{"ours/mutool":>11} {"ours/qpdf":>9} {"aes256/ours":>11} {"ours MB":>8} {"mutool MB":>9} {"qpdf MB":>8}')
    ours = {}
    for name in INPUTS + [QUARTER]:
        inp = os.path.join(args.inputs, name)
        if not os.path.exists(inp):
            print(f'{name:24} missing')
            continue
        walls = {k: [] for k in commands}
        peaks = {k: 0 for k in commands}
        for _ in range(args.runs):
            for key, make in commands.items():
                out = tempfile.mkdtemp(prefix='lockbench-')
                try:
                    wall, peak = run_once(make(inp, out))
                finally:
                    shutil.rmtree(out)
                walls[key].append(wall)
                peaks[key] = max(peaks[key], peak)
        med = {k: statistics.median(v) for k, v in walls.items()}
        mb = 1024 * 1024
        print(f'{name:24} {os.path.getsize(inp) / mb:8.1f} {med["ours"]:8.3f} {med["aes256"]:9.3f} '
              f'{med["mutool"]:9.3f} {med["qpdf"]:8.3f} {med["ours"] / med["mutool"]:11.2f} '
              f'{med["ours"] / med["qpdf"]:9.2f} {med["aes256"] / med["ours"]:11.2f} '
              f'{peaks["ours"] / mb:8.1f} {peaks["mutool"] / mb:9.1f} {peaks["qpdf"] / mb:8.1f}')
        ours[name] = med['ours']
    if 'many-objects.pdf' in ours and QUARTER in ours:
        print(f'ours: many-objects.pdf takes {ours["many-objects.pdf"] / ours[QUARTER]:.2f} times as long as '
              f'{QUARTER} (4 times the pages)')


if __name__ == '__main__':
    main()
