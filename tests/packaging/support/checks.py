"""What the package tests share: checks that report and go on, and waits with a deadline."""
import sys
import time

failures = []


def check(condition, what, found=None):
    """Reports `what` as passed or failed, with what was `found` instead when it failed, and gives
    `condition`; a failure is remembered."""
    print(("ok:   " if condition else "FAIL: ") + what, flush=True)
    if not condition:
        if found is not None:
            print(f"      found: {found}", flush=True)
        failures.append(what)
    return bool(condition)


def wait_until(condition, seconds, interval=0.1):
    """Polls `condition` until it gives something true or `seconds` have passed; gives its last answer."""
    deadline = time.monotonic() + seconds
    while True:
        answer = condition()
        if answer or time.monotonic() >= deadline:
            return answer
        time.sleep(interval)


def finish():
    """Ends the test: exit status 1 when any check failed."""
    if failures:
        print(f"{len(failures)} check(s) failed:", *failures, sep="\n  ", flush=True)
        sys.exit(1)
    print("all checks passed", flush=True)
    sys.exit(0)
