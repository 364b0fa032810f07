#!/usr/bin/env python3
"""Runs a test program built with NSIS under Wine and shows what it found.

    run_nsis_test.py WINE_RUN PREFIX TEST_EXE

The program writes "ok: ..." or "FAIL: ..." lines to the file named on its
command line and ends with the number of failures, which becomes this exit status.
"""
import os
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from support.wine import Wine  # noqa: E402


def main():
    if len(sys.argv) != 4:
        sys.exit(__doc__)
    wine = Wine(sys.argv[1], sys.argv[2])
    with tempfile.TemporaryDirectory() as scratch:
        log = os.path.join(scratch, "results.txt")
        completed = wine.run(sys.argv[3], wine.windows_path(log))
        ran = os.path.exists(log)
        if ran:
            with open(log, encoding="utf-8", errors="replace") as file:
                print(file.read().replace("\r", ""), end="")
    if not ran:
        sys.exit(f"the test program did not run (exit status {completed.returncode}): {completed.stderr}")
    if completed.returncode != 0:
        sys.exit(f"{completed.returncode} case(s) failed")


if __name__ == "__main__":
    main()
