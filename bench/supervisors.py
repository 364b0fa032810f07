"""The three supervisors of the reference Engine: the Shell, PM2 and supervisord.

Each one starts (returning the times of its start-up events, in seconds after
launch), names its own process and the web view's helpers, runs its service
stop and start commands, and stops again, taking its Engines with it.
"""
import json
import os
import re
import shutil
import signal
import subprocess
import threading
import time
from pathlib import Path

import probes

SPAWN_LINE = '[shell] engine spawned pid='
REUSE_LINE = '[shell] port 9876 already in use'
STOP_LABEL = '停止服务'
START_LABEL = '启动服务'
SHOW_LABEL = '显示主窗口'
QUIT_LABEL = '退出（服务后台保留）'  # quits the Shell and leaves the Engine running
KEEPER = 'orvane-keeper'  # the Engine's parent, started by the Shell, which outlives it with the Engine
WEB_PROCESS = 'WebKitWebProces'  # /proc cuts command names at 15 bytes
# The Shell lets a hidden window's page go after this many seconds (600 by
# default); shorter here so that a run need not wait ten minutes for that state.
RELEASE_AFTER_S = 75


class PortTaken(RuntimeError):
    """Another program used port 9876 when one of our Engines needed it."""


class EventLog:
    """What the Engines wrote through engine-events.mjs, read as it grows."""

    def __init__(self, path):
        self.path = path
        self.offset = 0
        self.entries = []  # (time, pid, event, detail)

    def refresh(self):
        try:
            with open(self.path, 'rb') as log:
                log.seek(self.offset)
                text = log.read()
        except OSError:
            return self.entries
        complete = text[:text.rfind(b'\n') + 1]
        self.offset += len(complete)
        for line in complete.decode(errors='replace').splitlines():
            ns, pid, event, detail = line.split(' ', 3)
            self.entries.append((int(ns) / 1e9, int(pid), event, detail))
        return self.entries

    def first_request(self, path, since):
        """When an Engine answered the first GET path after since, or None."""
        return next((time for time, _, event, detail in self.refresh()
                     if time > since and event == 'request' and detail == f'GET {path}'), None)

    def failures(self, since):
        """Engines that exited after since with a code other than 0 (stopped) or 99 (restart)."""
        return [pid for time, pid, event, detail in self.refresh()
                if time > since and event == 'exit' and detail not in ('0', '99')]


class Bench:
    """What every supervisor shares: the private directory, the Engine copy and its environment."""

    def __init__(self, work, node, patience_s):
        self.work = Path(work)
        self.patience_s = patience_s  # how long another program may hold port 9876
        self.engine_dir = self.work / 'engine'
        self.node = node
        self.events = EventLog(self.work / 'engine-events.log')
        preload = (Path(__file__).parent / 'engine-events.mjs').resolve().as_uri()
        self.engine_env = {'NODE_OPTIONS': f'--import={preload}', 'ORVANE_BENCH_ENGINE_EVENTS': str(self.events.path)}

    def reset_engine(self, source):
        """A fresh copy of the reference Engine: another program may have staged an update in the last one."""
        shutil.rmtree(self.engine_dir, ignore_errors=True)
        self.engine_dir.mkdir()
        for file in source.iterdir():
            if file.is_file():
                shutil.copy2(file, self.engine_dir)

    def log(self, name):
        return open(self.work / name, 'ab')

    def is_ours(self, pid):
        return probes.cwd_of(pid) == str(self.engine_dir)

    def own_engine(self):
        """The pid of the Engine answering /health, None if none answers; PortTaken if it is not ours."""
        pid = probes.health_pid()
        if pid is not None and not self.is_ours(pid):
            raise PortTaken(f'pid {pid}, not one of our Engines, answers on port {probes.PORT}')
        return pid

    def own_engine_quietly(self):
        """The pid of the Engine answering /health if it is ours, else None."""
        pid = probes.health_pid()
        return pid if pid is not None and self.is_ours(pid) else None

    def started_engine(self, since):
        """own_engine(), raising PortTaken as well when an Engine started after since could not stay."""
        if self.events.failures(since):
            raise PortTaken(f'an Engine exited with an error, port {probes.PORT} was probably taken')
        return self.own_engine()

    def running_engines(self):
        return probes.processes_in(str(self.engine_dir))

    def engine_command(self):
        """The Engine as its supervisors start it: program, arguments, working directory, environment."""
        return [self.node, 'orvane-engine.mjs'], self.engine_dir, {**os.environ, **self.engine_env}

    def end_engines(self):
        probes.end_processes(self.running_engines())


class Supervisor:
    """What PM2 and supervisord share; the Shell overrides both."""

    has_keeper = False  # starts the Engine through a keeper process

    def helper_pids(self, engine):
        return []

    def keeper_pids(self):
        return []

    def other_processes(self, engine):
        """The supervisor's descendants besides the Engine and what the Engine started, zombies included."""
        engine_tree = {engine, *probes.descendants(engine)} if engine else set()
        return [pid for pid in probes.descendants(self.supervisor_pid()) if pid not in engine_tree]

    def recover(self, patience_s):
        """Waits for an Engine of ours after another program held the port: these restart it until it stays."""
        probes.wait_until(self.bench.own_engine_quietly, patience_s, 0.2, 'an Engine of ours back')


class Shell(Supervisor):
    name = 'Orvane Shell'
    has_keeper = True

    def __init__(self, bench, binary, close_request, paint_watch):
        self.bench = bench
        self.binary = binary
        self.close_request = close_request
        self.paint_watch = paint_watch
        self.window = None
        # The keepers' records of their Engines' ends go to $XDG_RUNTIME_DIR/orvane: a private one keeps
        # them apart from other programs' Shells on this machine.
        runtime = bench.work / 'runtime'
        runtime.mkdir(mode=0o700, exist_ok=True)
        self.env = {**os.environ, **bench.engine_env, 'ORVANE_ENGINE_DIR': str(bench.engine_dir),
                    'ORVANE_RELEASE_HIDDEN_AFTER': str(RELEASE_AFTER_S), 'XDG_RUNTIME_DIR': str(runtime),
                    # No accessibility bus on the virtual screen.
                    'NO_AT_BRIDGE': '1'}
        self.process = None
        self.lines = []
        self.menu_ids = {}

    def _launch(self):
        self.lines = []
        self.menu_ids = {}
        launched = probes.now()
        self.process = subprocess.Popen([self.binary], cwd=self.bench.work, env=self.env, stdin=subprocess.DEVNULL,
                                        stdout=self.bench.log('shell-stdout.log'), stderr=subprocess.PIPE)
        # Its own list: the Engine inherits the Shell's stderr and may write to it after the Shell is gone.
        threading.Thread(target=self._read_stderr, args=(self.process.stderr, self.lines), daemon=True).start()
        return launched

    def start(self):
        launched = self._launch()
        spawn = probes.wait_until(self._spawn_line_time, 30, 0.002, 'spawn line on the Shell\'s stderr')
        health = probes.wait_until(lambda: self.bench.started_engine(launched) and probes.now(), 30, 0.005,
                                   'Engine health')
        page = probes.wait_until(lambda: self.bench.events.first_request('/', launched), 60, 0.01, 'page request')
        return {'spawn': spawn - launched, 'health': health - launched, 'page': page - launched}

    def quit(self):
        """Quits the Shell from its tray menu, which leaves the Engine running; ends the web view's processes,
        which notice their parent's end only some time later."""
        engine = self.bench.own_engine()
        helpers = self.helper_pids(engine) if engine else []
        _finish_click(self._click(QUIT_LABEL))
        self.process.wait(30)
        probes.end_processes(helpers)

    def adopt(self):
        """Starts the Shell again while the Engine runs: it reuses it, spawning none. Returns once the Engine
        has served the new window's page; PortTaken when the Shell spawned an Engine after all."""
        launched = self._launch()
        probes.wait_until(self._reuse_line_time, 30, 0.002, 'reuse line on the Shell\'s stderr')
        probes.wait_until(lambda: self.bench.events.first_request('/', launched), 60, 0.01, 'page request')

    def _read_stderr(self, stream, lines):
        with self.bench.log('shell-stderr.log') as copy:
            for raw in stream:
                lines.append((probes.now(), raw.decode(errors='replace').rstrip('\n')))
                copy.write(raw)
                copy.flush()

    def _line_time(self, wanted, refused, refusal):
        """When the Shell wrote `wanted`; PortTaken once it wrote `refused` instead."""
        for seen, line in list(self.lines):
            if line.startswith(refused):
                raise PortTaken(refusal + line)
            if line.startswith(wanted):
                return seen
        if self.process.poll() is not None:
            raise RuntimeError(f'the Shell ended with {self.process.returncode}; see shell-stderr.log')
        return None

    def _spawn_line_time(self):
        return self._line_time(SPAWN_LINE, REUSE_LINE, 'the Shell found port 9876 taken: ')

    def _reuse_line_time(self):
        return self._line_time(REUSE_LINE, SPAWN_LINE, 'the Shell found no Engine to reuse: ')

    def supervisor_pid(self):
        return self.process.pid

    def helper_pids(self, engine):
        """The web view's processes: the Shell's descendants apart from the Engine, its own and its keeper."""
        return [pid for pid in self.other_processes(engine) if probes.command_name(pid) != KEEPER]

    def keeper_pids(self):
        """The keepers among the Shell's descendants: one while an Engine it started runs, none otherwise."""
        return [pid for pid in probes.descendants(self.process.pid) if probes.command_name(pid) == KEEPER]

    def recover(self, patience_s):
        """Brings an Engine of ours back after another program held the port: the Shell restarts only
        on exit code 99, so once the port is free and none of ours runs, a start from the tray menu."""
        def back():
            if self.bench.own_engine_quietly():
                return True
            if not probes.port_listening() and not self.bench.running_engines():
                self._click(START_LABEL).wait(30)
                time.sleep(1)
            return False
        probes.wait_until(back, patience_s, 0.2, 'an Engine of ours back')

    def hide_window(self):
        """Closes the window as a window manager would: with a tray icon shown, the Shell hides it."""
        window = subprocess.run(['xdotool', 'search', '--all', '--onlyvisible', '--pid', str(self.process.pid),
                                 '--name', 'Orvane'], capture_output=True, text=True).stdout.split()
        if len(window) != 1:
            raise RuntimeError(f'expected one visible window of the Shell, found {window}')
        self.window = window[0]
        subprocess.run([self.close_request, self.window], check=True)
        probes.wait_until(lambda: not self._window_visible(), 10, 0.05, 'the window hidden')

    def watch_paint(self):
        """Starts watching the hidden window for its first paint once shown; painted_at() tells when."""
        return subprocess.Popen([self.paint_watch, self.window], stdout=subprocess.PIPE, text=True)

    @staticmethod
    def painted_at(watch):
        """The time of the window's first paint, or None when it could not be told."""
        out, _ = watch.communicate(timeout=60)
        return float(out) if watch.returncode == 0 else None

    def show_window(self):
        """Chooses the tray menu's show item; gives the time of the request."""
        asked = probes.now()
        _finish_click(self._click(SHOW_LABEL))
        return asked

    def _window_visible(self):
        return subprocess.run(['xdotool', 'search', '--all', '--onlyvisible', '--pid', str(self.process.pid),
                               '--name', 'Orvane'], capture_output=True).returncode == 0

    def web_processes(self):
        return [pid for pid in probes.descendants(self.process.pid)
                if probes.command_name(pid) == WEB_PROCESS and not probes.has_exited(pid)]

    def stop_service(self):
        return self._click(STOP_LABEL)

    def start_service(self):
        return self._click(START_LABEL)

    def _click(self, label):
        item = f'org.kde.StatusNotifierItem-{self.process.pid}-1'
        if not self.menu_ids:
            self.menu_ids = probes.wait_until(lambda: self._menu_ids(item), 20, 0.1, 'tray menu')
        return subprocess.Popen(['gdbus', 'call', '--session', '--dest', item, '--object-path', '/MenuBar',
                                 '--method', 'com.canonical.dbusmenu.Event', str(self.menu_ids[label]),
                                 'clicked', '<0>', '0'], stdout=subprocess.DEVNULL)

    @staticmethod
    def _menu_ids(item):
        layout = subprocess.run(['gdbus', 'call', '--session', '--dest', item, '--object-path', '/MenuBar',
                                 '--method', 'com.canonical.dbusmenu.GetLayout', '0', '1', '@as []'],
                                capture_output=True, text=True)
        items = re.findall(r"<\((\d+), \{[^}]*?'label': <'([^']*)'>", layout.stdout)
        ids = {label: int(number) for number, label in items}
        return ids if all(label in ids for label in (STOP_LABEL, START_LABEL, QUIT_LABEL)) else None

    def stop(self):
        if self.process and self.process.poll() is None:
            children = probes.descendants(self.process.pid)
            self.process.terminate()
            self.process.wait(30)
            # By design the Engine outlives the Shell, and the web view's processes
            # notice their parent's end only some time later.
            probes.end_processes(children)
        self.bench.end_engines()


class Pm2(Supervisor):
    def __init__(self, bench, cli):
        self.bench = bench
        self.cli = cli
        self.home = bench.work / 'pm2-home'
        self.env = {**os.environ, 'PM2_HOME': str(self.home)}
        self.ecosystem = bench.work / 'pm2-ecosystem.json'
        self.ecosystem.write_text(json.dumps({'apps': [self.app_settings()]}, indent=2))
        version = json.loads((Path(cli).resolve().parent.parent / 'package.json').read_text())['version']
        self.name = f'PM2 {version}'
        self.starting = None

    def app_settings(self):
        engine_dir = self.bench.engine_dir
        return {
            'name': 'engine', 'script': str(engine_dir / 'orvane-engine.mjs'), 'cwd': str(engine_dir),
            'interpreter': self.bench.node, 'exec_mode': 'fork', 'watch': False, 'env': self.bench.engine_env,
            # Restart on every exit, at once, and never give up as "too many unstable restarts".
            'autorestart': True, 'restart_delay': 0, 'min_uptime': 0, 'max_restarts': 1000000,
        }

    def _run(self, *arguments):
        return subprocess.Popen([self.cli, *arguments], cwd=self.bench.work, env=self.env, stdin=subprocess.DEVNULL,
                                stdout=self.bench.log('pm2-cli.log'), stderr=subprocess.STDOUT)

    def start(self):
        self.home.mkdir(exist_ok=True)
        # Present from a first run on: the CLI then skips its banner and its version check over the network.
        (self.home / 'touch').write_text('0')
        launched = probes.now()
        self.starting = self._run('start', str(self.ecosystem))
        health = probes.wait_until(lambda: self.bench.started_engine(launched) and probes.now(), 60, 0.005,
                                   'Engine health')
        if self.starting.wait(60) != 0:
            raise RuntimeError('pm2 start failed; see pm2-cli.log')
        return {'health': health - launched}

    def supervisor_pid(self):
        return int((self.home / 'pm2.pid').read_text())

    def stop_service(self):
        return self._run('stop', 'engine')

    def start_service(self):
        return self._run('start', 'engine')

    def stop(self):
        # A kill while the start command still sets the daemon up can hang, and leave a second daemon.
        if self.starting:
            _end_command(self.starting)
        _end_command(self._run('kill'))
        probes.end_processes([pid for pid in probes.processes_in(str(self.bench.work)) if _is_pm2(pid)])
        self.bench.end_engines()


class Supervisord(Supervisor):
    def __init__(self, bench):
        self.bench = bench
        self.config = bench.work / 'supervisord.conf'
        self.config.write_text(self.config_text())
        version = subprocess.run(['/usr/bin/supervisord', '--version'], capture_output=True, text=True).stdout.strip()
        self.name = f'supervisord {version}'
        self.process = None

    def config_text(self):
        work, bench = self.bench.work, self.bench
        environment = ','.join(f'{key}="{value}"' for key, value in bench.engine_env.items())
        # startsecs=0: an Engine counts as started at once, so quick exits never end in FATAL;
        # autorestart=true: any exit code restarts it, with no delay.
        return f"""[supervisord]
nodaemon=true
logfile={work}/supervisord.log
pidfile={work}/supervisord.pid
childlogdir={work}

[unix_http_server]
file={work}/supervisord.sock

[rpcinterface:supervisor]
supervisor.rpcinterface_factory = supervisor.rpcinterface:make_main_rpcinterface

[supervisorctl]
serverurl=unix://{work}/supervisord.sock

[program:engine]
command={bench.node} orvane-engine.mjs
directory={bench.engine_dir}
environment={environment}
autostart=true
autorestart=true
startsecs=0
stopsignal=TERM
stdout_logfile={work}/supervisord-engine.log
redirect_stderr=true
"""

    def start(self):
        launched = probes.now()
        self.process = subprocess.Popen(['/usr/bin/supervisord', '-c', str(self.config)], cwd=self.bench.work,
                                        stdin=subprocess.DEVNULL, stdout=self.bench.log('supervisord-out.log'),
                                        stderr=subprocess.STDOUT)
        health = probes.wait_until(lambda: self.bench.started_engine(launched) and probes.now(), 60, 0.005,
                                   'Engine health')
        return {'health': health - launched}

    def supervisor_pid(self):
        return self.process.pid

    def _control(self, command):
        return subprocess.Popen(['/usr/bin/supervisorctl', '-c', str(self.config), command, 'engine'],
                                cwd=self.bench.work, stdin=subprocess.DEVNULL,
                                stdout=self.bench.log('supervisorctl.log'), stderr=subprocess.STDOUT)

    def stop_service(self):
        return self._control('stop')

    def start_service(self):
        return self._control('start')

    def stop(self):
        if self.process and self.process.poll() is None:
            self.process.send_signal(signal.SIGTERM)
            self.process.wait(30)
        self.bench.end_engines()


def _finish_click(command):
    if command.wait(30) != 0:
        raise RuntimeError(f'{command.args} failed with {command.returncode}')


def _end_command(command, patience_s=30):
    try:
        command.wait(patience_s)
    except subprocess.TimeoutExpired:
        command.kill()
        command.wait()


def _is_pm2(pid):
    try:
        with open(f'/proc/{pid}/cmdline', 'rb') as cmdline:
            return b'pm2' in cmdline.read().lower()
    except OSError:
        return False
