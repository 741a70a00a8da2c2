#!/usr/bin/env python3
# make archive-check: the engine builds from a tree whose files lost their run
# bits. `git archive --format=zip HEAD` is unpacked with zipfile, which drops
# them (as a download of the source zip does); there `make EXE=PATH` must
# build the engine, and `PATH bench` must end in "N nodes M nps".
# Environment: JOBS (the build's parallelism). Output: build/archive-check.log.
import os
import re
import shutil
import subprocess
import sys
import time
import zipfile

top = os.path.abspath(os.path.join(os.path.dirname(__file__), '..'))
work = os.path.join(top, 'build', 'archive-check')
log_path = os.path.join(top, 'build', 'archive-check.log')
jobs = os.environ.get('JOBS') or str(os.cpu_count() or 2)


def fail(text):
    print(f'archive-check: {text} (details in {os.path.relpath(log_path, top)})', file=sys.stderr)
    sys.exit(1)


def run(cmd, log, **kw):
    log.write(f'\n=== {" ".join(cmd)}\n')
    log.flush()
    return subprocess.run(cmd, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, stdin=subprocess.DEVNULL, text=True, **kw)


t0 = time.monotonic()
shutil.rmtree(work, ignore_errors=True)
os.makedirs(work)
with open(log_path, 'w') as log:
    commit = run(['git', '-C', top, 'rev-parse', '--short=12', 'HEAD'], log).stdout.strip()
    archive = os.path.join(work, 'source.zip')
    r = run(['git', '-C', top, 'archive', '--format=zip', '-o', archive, 'HEAD'], log)
    log.write(r.stdout)
    if r.returncode != 0:
        fail('git archive failed')
    tree = os.path.join(work, 'tree')
    with zipfile.ZipFile(archive) as z:
        z.extractall(tree)
    # The check means something only if the run bits are really gone.
    runnable = [os.path.relpath(os.path.join(d, f), tree) for d, _, fs in os.walk(tree) for f in fs
                if os.stat(os.path.join(d, f)).st_mode & 0o111]
    if runnable:
        fail(f'the unpacked tree still has run bits: {runnable[:3]}')
    exe = os.path.join(work, 'out', 'velmor-bench')
    r = run(['make', '-C', tree, '--no-print-directory', f'JOBS={jobs}', f'EXE={exe}'], log)
    log.write(r.stdout)
    if r.returncode != 0:
        tail = '\n'.join(r.stdout.splitlines()[-15:])
        print(tail, file=sys.stderr)
        fail(f'make EXE={exe} failed in the unpacked archive of {commit}')
    r = run([exe, 'bench'], log, timeout=300)
    log.write(r.stdout)
    lines = r.stdout.strip().splitlines()
    last = lines[-1] if lines else ''
    if r.returncode != 0 or not re.fullmatch(r'\d+ nodes \d+ nps', last):
        fail(f'{exe} bench ended with "{last}" (exit status {r.returncode}), not "N nodes M nps"')
print(f'archive-check: the zip of {commit}, unpacked without run bits, builds the engine; bench: {last} ({time.monotonic() - t0:.0f} s)')
shutil.rmtree(work, ignore_errors=True)
