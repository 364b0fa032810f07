"""Benchmarks of the Shell as the Engine's supervisor, beside PM2 and supervisord.

Runs inside a private session bus and virtual screen (bench/run sets them up),
with a StatusNotifierWatcher stand-in so that the Shell's tray menu exists.
`bench.py --sweep DIR` ends every process left working in DIR.
"""
import argparse
import shutil
import signal
import subprocess
import sys
import time
from pathlib import Path

import figures
import probes
import report
from supervisors import Bench, Pm2, PortTaken, Shell, Supervisord

ROOT = Path(__file__).resolve().parent.parent
WATCHER_TEMPLATE = ROOT / 'tests' / 'support' / 'sni_watcher_template.py'
ENGINE_SOURCE = ROOT / 'resources' / 'engine'


def parse_arguments():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument('--sweep', metavar='DIR', help='only end the processes left working in DIR')
    parser.add_argument('--shell', help='the Shell binary')
    parser.add_argument('--pm2', help='the pm2 command')
    parser.add_argument('--close-request', help='the program that asks an X window to close')
    parser.add_argument('--paint-watch', help='the program that tells when an X window is first painted')
    parser.add_argument('--work', help='an empty private directory')
    parser.add_argument('--out', help='where to save the Markdown table')
    parser.add_argument('--rounds', type=int, default=5, help='start-ups per supervisor, interleaved')
    parser.add_argument('--restarts', type=int, default=6, help='timed restarts per round')
    parser.add_argument('--adopted-restarts', type=int,
                        help='timed restarts of an Engine the Shell adopted, per round (default: --restarts)')
    parser.add_argument('--floor-samples', type=int,
                        help='start-ups of the Engine with no supervisor, per round (default: --restarts)')
    parser.add_argument('--footprint-seconds', type=int, default=60)
    parser.add_argument('--commands', type=int, default=6, help='stop/start command pairs')
    parser.add_argument('--growth-restarts', type=int, default=200)
    parser.add_argument('--port-wait', type=int, default=600, help='seconds to wait for a busy port 9876')
    args = parser.parse_args()
    for option in ('adopted_restarts', 'floor_samples'):
        if getattr(args, option) is None:
            setattr(args, option, args.restarts)
    return args


def wait_for_free_port(seconds):
    if probes.port_listening():
        print(f'bench: port {probes.PORT} is busy; waiting up to {seconds} s for it to be free', flush=True)
    probes.wait_until(lambda: not probes.port_listening(), seconds, 0.25, f'free port {probes.PORT}')


def start_watcher(work):
    watcher = subprocess.Popen(['/usr/bin/python3', '-m', 'dbusmock', '--template', str(WATCHER_TEMPLATE)],
                               cwd=work, stdin=subprocess.DEVNULL, stdout=open(work / 'watcher.log', 'ab'),
                               stderr=subprocess.STDOUT)
    probes.wait_until(watcher_on_bus, 20, 0.1, 'StatusNotifierWatcher on the session bus')
    return watcher


def watcher_on_bus():
    answer = subprocess.run(['gdbus', 'call', '--session', '--dest', 'org.freedesktop.DBus', '--object-path',
                             '/org/freedesktop/DBus', '--method', 'org.freedesktop.DBus.NameHasOwner',
                             'org.kde.StatusNotifierWatcher'], capture_output=True, text=True)
    return answer.stdout.strip() == '(true,)'


def session(supervisor, args, started, tries=5):
    """Starts the supervisor once the port is free, again if another program took the port meanwhile."""
    for attempt in range(1, tries + 1):
        wait_for_free_port(args.port_wait)
        supervisor.bench.reset_engine(ENGINE_SOURCE)
        started.append(supervisor)
        try:
            return supervisor.start()
        except PortTaken as error:
            print(f'bench: {supervisor.name} start {attempt}/{tries}: {error}', flush=True)
        end_session(supervisor, started)
    raise RuntimeError(f'{supervisor.name} could not start with port {probes.PORT} to itself')


def end_session(supervisor, started):
    started.remove(supervisor)
    supervisor.stop()


def interleaved_rounds(supervisors, results, floor, args, started):
    """Start-up and restart latency, one supervisor after the other in each round, then the Engine's own
    start-up with no supervisor."""
    for number in range(1, args.rounds + 1):
        for supervisor in supervisors:
            print(f'bench: round {number}/{args.rounds}: {supervisor.name} start-up and restarts', flush=True)
            startup = session(supervisor, args, started)
            result = results[supervisor.name]
            for event, seconds in startup.items():
                result.setdefault('startup', {}).setdefault(event, []).append(seconds)
            samples, left_out = figures.restart_latencies(supervisor, args.restarts)
            result.setdefault('restart', []).extend(samples)
            result['left_out'] = result.get('left_out', 0) + left_out
            if hasattr(supervisor, 'adopt') and args.adopted_restarts:
                print(f'bench: round {number}/{args.rounds}: {supervisor.name} restarts of an adopted Engine',
                      flush=True)
                samples, left_out, not_relaunched = figures.adopted_restart_latencies(supervisor,
                                                                                      args.adopted_restarts)
                result.setdefault('adopted_restart', []).extend(samples)
                result['adopted_not_relaunched'] = result.get('adopted_not_relaunched', 0) + not_relaunched
                result['left_out'] += left_out
            end_session(supervisor, started)
        if args.floor_samples:
            print(f'bench: round {number}/{args.rounds}: the Engine started by hand', flush=True)
            wait_for_free_port(args.port_wait)
            supervisors[0].bench.reset_engine(ENGINE_SOURCE)
            samples, left_out = figures.floor_latencies(supervisors[0].bench, args.floor_samples, args.port_wait)
            floor['samples'].extend(samples)
            floor['left_out'] += left_out


def long_session(supervisor, result, args, started):
    """Footprint at rest, service commands and growth, in one session of the supervisor."""
    print(f'bench: {supervisor.name}: {args.footprint_seconds} s at rest', flush=True)
    session(supervisor, args, started)
    time.sleep(5)  # past the start-up's own work (the Shell's page reload, first status poll)
    result['footprint'], windows_left_out = figures.footprint(supervisor, args.footprint_seconds)
    result['hidden'] = figures.hidden(supervisor, args.footprint_seconds)
    if result['hidden']:
        print(f'bench: {supervisor.name}: hidden {args.footprint_seconds} s, then after the release', flush=True)
        windows_left_out += result['hidden']['left_out']
    print(f'bench: {supervisor.name}: service commands', flush=True)
    result['stop'], result['start'], commands_left_out = figures.service_commands(supervisor, args.commands)
    print(f'bench: {supervisor.name}: {args.growth_restarts} restarts', flush=True)
    result['growth'] = figures.growth(supervisor, args.growth_restarts)
    result['left_out'] = (result.get('left_out', 0) + windows_left_out + commands_left_out
                          + result['growth']['left_out'])
    end_session(supervisor, started)


def run(args):
    began = probes.now()
    work = Path(args.work)
    bench = Bench(work, shutil.which('node'), args.port_wait)
    watcher = start_watcher(work)
    supervisors = [Shell(bench, args.shell, args.close_request, args.paint_watch), Pm2(bench, args.pm2),
                   Supervisord(bench)]
    results = {supervisor.name: {} for supervisor in supervisors}
    floor = {'samples': [], 'left_out': 0}
    started = []
    try:
        interleaved_rounds(supervisors, results, floor, args, started)
        for supervisor in supervisors:
            long_session(supervisor, results[supervisor.name], args, started)
    finally:
        for supervisor in reversed(started):
            supervisor.stop()
        watcher.terminate()
        watcher.wait(10)
    table = report.markdown(results, floor, args.footprint_seconds, args.growth_restarts, probes.now() - began)
    Path(args.out).write_text(table)
    print(table)


def main():
    args = parse_arguments()
    if args.sweep:
        probes.end_processes(probes.processes_in(str(Path(args.sweep).resolve())))
        return
    # Ends the run through the finally clauses, which stop everything started.
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(143))
    run(args)


if __name__ == '__main__':
    main()
