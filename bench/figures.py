"""The measurements, each against a supervisor that has been started.

Other programs may use port 9876 too: take it while our Engine restarts, send
requests to our Engine, even end it. A sample during which that happened is
left out and counted, and the supervisor gets an Engine of ours back first.
"""
import random
import statistics
import subprocess
import time

import probes
from supervisors import RELEASE_AFTER_S, PortTaken

DISTURBANCES = (PortTaken, TimeoutError)


class ServiceDown(TimeoutError):
    """No new Engine after an exit with 99: the port stayed free and no Engine of ours ran."""


def _left_out(supervisor, error):
    print(f'bench: {supervisor.name}: sample left out: {error}', flush=True)
    supervisor.recover(supervisor.bench.patience_s)


def _engine_back(supervisor, since, is_new):
    """Waits for a new Engine of ours answering /health (PortTaken when another program got in the way)."""
    return probes.wait_until(lambda: is_new(supervisor.bench.started_engine(since)), 30, 0.005,
                             'a new Engine answering /health')


def _timed_restart(supervisor):
    bench = supervisor.bench
    old = probes.wait_until(bench.own_engine, 5, 0.01, 'Engine health before a restart')
    asked = probes.now()
    if not probes.request_restart():
        raise PortTaken('the Engine did not accept the restart request')
    exited = probes.wait_until(lambda: probes.has_exited(old) and probes.now(), 10, 0.001, 'Engine exit')
    try:
        _engine_back(supervisor, asked, lambda pid: pid not in (None, old))
    except TimeoutError as error:
        if not probes.port_listening() and not bench.running_engines():
            raise ServiceDown(f'{error}: the service stayed down') from error
        raise
    return probes.now() - exited


def restart_once(supervisor):
    """Has the Engine exit with 99: seconds from its exit to a new Engine answering /health; None if disturbed."""
    try:
        return _timed_restart(supervisor)
    except DISTURBANCES as error:
        _left_out(supervisor, error)
        return None


def restart_latencies(supervisor, count):
    """`count` undisturbed restart latencies, and how many were left out."""
    samples, left_out = [], 0
    while len(samples) < count:
        # A random pause puts the exits at random points of any polling cycle the supervisor has.
        time.sleep(random.uniform(0.3, 1.0))
        latency = restart_once(supervisor)
        if latency is None:
            left_out += 1
        else:
            samples.append(latency)
    return samples, left_out


def _adopted_restart(shell):
    """Quits the Shell, starts it again so that it adopts the running Engine, and has that Engine exit with
    99: seconds from its exit to a new Engine answering /health."""
    shell.quit()
    shell.adopt()
    time.sleep(1)  # past the new window's own start-up work, as an Engine's exit would come later
    time.sleep(random.uniform(0.3, 1.0))
    return _timed_restart(shell)


def adopted_restart_latencies(shell, count):
    """`count` restart latencies of an Engine the Shell adopted, how many samples were left out, and how many
    exits no new Engine followed within the wait (the port free and no Engine of ours running)."""
    samples, left_out, not_relaunched = [], 0, 0
    while len(samples) < count and not_relaunched < count:
        try:
            samples.append(_adopted_restart(shell))
        except ServiceDown as error:
            print(f'bench: {shell.name}: after the adopted Engine\'s exit: {error}', flush=True)
            not_relaunched += 1
            shell.recover(shell.bench.patience_s)
        except DISTURBANCES as error:
            left_out += 1
            _left_out(shell, error)
    return samples, left_out, not_relaunched


def _engine_by_hand(bench):
    """Starts the Engine as its supervisors do, with none: seconds from the start to its /health answering."""
    command, directory, env = bench.engine_command()
    began = probes.now()
    engine = subprocess.Popen(command, cwd=directory, env=env, stdin=subprocess.DEVNULL,
                              stdout=bench.log('floor-engine.log'), stderr=subprocess.STDOUT)
    try:
        answered = probes.wait_until(lambda: bench.started_engine(began) == engine.pid and probes.now(), 30, 0.005,
                                     'the Engine started by hand answering /health')
        return answered - began
    finally:
        engine.terminate()
        engine.wait(30)


def floor_latencies(bench, count, port_wait_s):
    """`count` start-ups of the Engine with no supervisor (`node orvane-engine.mjs` in its directory) to its
    /health answering, and how many were left out."""
    samples, left_out = [], 0
    while len(samples) < count:
        time.sleep(random.uniform(0.3, 1.0))  # as between the restarts
        try:
            probes.wait_until(lambda: not probes.port_listening(), port_wait_s, 0.01, f'free port {probes.PORT}')
            samples.append(_engine_by_hand(bench))
        except DISTURBANCES as error:
            print(f'bench: the Engine by hand: sample left out: {error}', flush=True)
            left_out += 1
    return samples, left_out


def _usage_at_rest(supervisor, seconds):
    """Per group (supervisor, helpers, keeper, Engine): CPU ms over `seconds`, RSS samples (KiB) and process
    count."""
    engine = supervisor.bench.own_engine()
    groups = {'supervisor': [supervisor.supervisor_pid()], 'helpers': supervisor.helper_pids(engine),
              'keeper': supervisor.keeper_pids(), 'engine': [engine]}
    groups = {name: pids for name, pids in groups.items() if pids}
    cpu_before = {name: sum(map(probes.cpu_ms, pids)) for name, pids in groups.items()}
    rss = {name: [] for name in groups}
    start = probes.now()
    for tick in range(seconds):
        for name, pids in groups.items():
            rss[name].append(sum(map(probes.rss_kib, pids)))
        time.sleep(max(0.0, start + tick + 1 - probes.now()))
    if any(probes.has_exited(pid) for pids in groups.values() for pid in pids):
        raise PortTaken('a process ended while at rest: another program ended or restarted the Engine')
    return {name: (sum(map(probes.cpu_ms, pids)) - cpu_before[name], rss[name], len(pids))
            for name, pids in groups.items()}


def footprint(supervisor, seconds, slice_s=10, patience=30):
    """CPU time over `seconds` and median resident memory per group, and how many slices were left out.

    The time is made of slices of slice_s seconds; a slice in which a process ended is left out and run again.
    """
    cpu, rss, processes, done, left_out = {}, {}, {}, 0, 0
    while done < seconds:
        length = min(slice_s, seconds - done)
        try:
            part = _usage_at_rest(supervisor, length)
        except DISTURBANCES as error:
            left_out += 1
            if left_out > patience:
                raise RuntimeError(f'{supervisor.name}: too many disturbed slices at rest') from error
            _left_out(supervisor, error)
            time.sleep(5)  # past the supervisor's own work for the new Engine
            continue
        for name, (cpu_ms, samples, count) in part.items():
            cpu[name] = cpu.get(name, 0.0) + cpu_ms
            rss.setdefault(name, []).extend(samples)
            processes[name] = count
        done += length
    return {name: {'cpu_ms': cpu[name], 'rss_kib': statistics.median(rss[name]), 'processes': processes[name]}
            for name in cpu}, left_out


def _timed_commands(supervisor):
    bench = supervisor.bench
    probes.wait_until(bench.own_engine, 5, 0.01, 'Engine health before the stop command')
    begun = probes.now()
    command = supervisor.stop_service()
    probes.wait_until(lambda: not probes.port_listening(), 30, 0.002, 'a free port after the stop command')
    stop = probes.now() - begun
    _finish(command)
    time.sleep(2)  # the Shell's stop worker pauses before updating the tray
    probes.wait_until(lambda: not probes.port_listening(), bench.patience_s, 0.1, 'a free port')
    begun = probes.now()
    command = supervisor.start_service()
    _engine_back(supervisor, begun, lambda pid: pid is not None)
    start = probes.now() - begun
    _finish(command)
    return stop, start


def service_commands(supervisor, count):
    """Seconds from the stop command to a free port, and from the start command to /health; left out."""
    stops, starts, left_out = [], [], 0
    while len(starts) < count:
        try:
            stop, start = _timed_commands(supervisor)
            stops.append(stop)
            starts.append(start)
        except DISTURBANCES as error:
            _left_out(supervisor, error)
            left_out += 1
        time.sleep(2)  # the Shell's start worker waits for the port, then reloads the page
    return stops, starts, left_out


def _finish(command):
    if command.wait(60) != 0:
        raise RuntimeError(f'{command.args} failed with {command.returncode}')


def resources(supervisor):
    """Median RSS (KiB), open fds and threads of the supervisor process, and how many processes it has besides
    the Engine (all of them, and its keepers), over 5 samples after a pause to settle."""
    pid = supervisor.supervisor_pid()
    time.sleep(2)
    samples = []
    for _ in range(5):
        others = supervisor.other_processes(supervisor.bench.own_engine_quietly())
        samples.append((probes.rss_kib(pid), probes.entry_count(pid, 'fd'), probes.entry_count(pid, 'task'),
                        len(others), len(supervisor.keeper_pids())))
        time.sleep(1)
    keys = ['rss_kib', 'fds', 'threads', 'processes'] + (['keepers'] if supervisor.has_keeper else [])
    return {key: statistics.median(column) for key, column in zip(keys, zip(*samples))}


def growth(supervisor, restarts):
    """The supervisor process's resources after 1 Engine restart and after `restarts`, back to back."""
    restart_once(supervisor)
    after_one = resources(supervisor)
    latencies = [restart_once(supervisor) for _ in range(restarts - 1)]
    return {'after_one': after_one, 'after_all': resources(supervisor), 'restarts': restarts,
            'latencies': [latency for latency in latencies if latency is not None],
            'left_out': latencies.count(None)}


def _together(supervisor, usage):
    """The supervisor and its helpers as one: CPU summed, median RSS summed, processes counted, and their
    proportional set size now (shared pages counted once among the processes that map them)."""
    parts = [usage[name] for name in ('supervisor', 'helpers') if name in usage]
    pids = [supervisor.supervisor_pid(), *supervisor.helper_pids(supervisor.bench.own_engine())]
    return {'cpu_ms': sum(part['cpu_ms'] for part in parts), 'rss_kib': sum(part['rss_kib'] for part in parts),
            'processes': sum(part['processes'] for part in parts), 'pss_kib': sum(map(probes.pss_kib, pids))}


def hidden(supervisor, seconds, settle_s=2):
    """The Shell with its window hidden: its footprint with its helpers just after the hide, and again once
    it has let the page go; then from the show request to the Engine serving the page again, and to the
    page's first paint. None for a supervisor without a window."""
    if not hasattr(supervisor, 'hide_window'):
        return None
    supervisor.hide_window()
    hidden_at = probes.now()
    time.sleep(settle_s)  # past the hide's own work
    just_hidden, left_out = footprint(supervisor, seconds)
    just_hidden = _together(supervisor, just_hidden)
    probes.wait_until(lambda: not supervisor.web_processes(), RELEASE_AFTER_S + 60, 0.1, 'the page let go')
    released_after = probes.now() - hidden_at
    time.sleep(settle_s)
    released, more_left_out = footprint(supervisor, seconds)
    released = _together(supervisor, released)
    watch = supervisor.watch_paint()
    time.sleep(0.5)  # the watch sees the window off screen first
    asked = supervisor.show_window()
    page = probes.wait_until(lambda: supervisor.bench.events.first_request('/', asked), 30, 0.002, 'page request')
    painted = supervisor.painted_at(watch)
    return {'hidden': just_hidden, 'released': released, 'released_after_s': released_after,
            'show_to_page': [page - asked], 'show_to_paint': [painted - asked] if painted else [],
            'left_out': left_out + more_left_out}
