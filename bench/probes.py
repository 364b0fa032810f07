"""Probes of the Engine's port and of processes (/proc). Times are time.monotonic()."""
import json
import os
import signal
import socket
import time

PORT = 9876
CLOCK_TICKS = os.sysconf('SC_CLK_TCK')
HEALTH_REQUEST = f'GET /health HTTP/1.1\r\nHost: 127.0.0.1:{PORT}\r\nConnection: close\r\n\r\n'
# Host is the Engine's own address and there is no Origin: the Engine's guard accepts it.
RESTART_REQUEST = (f'POST /api/restart HTTP/1.1\r\nHost: 127.0.0.1:{PORT}\r\n'
                   'Content-Length: 0\r\nConnection: close\r\n\r\n')


def now():
    return time.monotonic()


def wait_until(condition, deadline_s, interval_s=0.005, what='a condition'):
    """Calls condition() until it returns something true, which it returns; TimeoutError after deadline_s."""
    end = now() + deadline_s
    while True:
        value = condition()
        if value:
            return value
        if now() > end:
            raise TimeoutError(f'no {what} within {deadline_s:g} s')
        time.sleep(interval_s)


def exchange(request, timeout_s=2.0):
    """One HTTP request to the Engine's port: (status, body), or None when nothing answers."""
    try:
        with socket.create_connection(('127.0.0.1', PORT), timeout=timeout_s) as connection:
            connection.sendall(request.encode())
            chunks = []
            while chunk := connection.recv(4096):
                chunks.append(chunk)
    except OSError:
        return None
    head, _, body = b''.join(chunks).partition(b'\r\n\r\n')
    status = head.split(b' ', 2)
    if len(status) < 2 or not status[1].isdigit():
        return None
    return int(status[1]), body


def health_pid():
    """The pid in the Engine's /health answer, or None unless it answers 200."""
    reply = exchange(HEALTH_REQUEST)
    if not reply or reply[0] != 200:
        return None
    try:
        return int(json.loads(reply[1])['pid'])
    except (ValueError, KeyError, TypeError):
        return None


def request_restart():
    """Asks the Engine to exit with 99; False unless it accepted."""
    reply = exchange(RESTART_REQUEST)
    return bool(reply) and reply[0] == 202


def port_listening():
    """True while any socket listens on the Engine's port (IPv4 or IPv6)."""
    suffix = f':{PORT:04X}'
    for table in ('/proc/net/tcp', '/proc/net/tcp6'):
        try:
            with open(table) as rows:
                next(rows)
                if any(f[1].endswith(suffix) and f[3] == '0A' for f in (row.split() for row in rows)):
                    return True
        except OSError:
            continue
    return False


def stat_fields(pid):
    """/proc/PID/stat from the state field on (the name may hold spaces), or None once the process is gone."""
    try:
        with open(f'/proc/{pid}/stat') as stat:
            text = stat.read()
    except OSError:
        return None
    return text[text.rindex(')') + 2:].split()


def has_exited(pid):
    """True once pid is gone or a zombie waiting for its parent."""
    fields = stat_fields(pid)
    return fields is None or fields[0] in ('Z', 'X')


def cpu_ms(pid):
    """User plus system CPU time of all of pid's threads so far, in ms (0 when gone)."""
    fields = stat_fields(pid)
    return 0.0 if fields is None else (int(fields[11]) + int(fields[12])) * 1000 / CLOCK_TICKS


def rss_kib(pid):
    """Resident set size in KiB (0 when gone)."""
    try:
        with open(f'/proc/{pid}/status') as status:
            for line in status:
                if line.startswith('VmRSS:'):
                    return int(line.split()[1])
    except OSError:
        pass
    return 0


def pss_kib(pid):
    """Proportional set size: each shared page divided among the processes that map it; 0 once gone."""
    try:
        with open(f'/proc/{pid}/smaps_rollup') as rollup:
            for line in rollup:
                if line.startswith('Pss:'):
                    return int(line.split()[1])
    except OSError:
        pass
    return 0


def command_name(pid):
    try:
        with open(f'/proc/{pid}/comm') as comm:
            return comm.read().strip()
    except OSError:
        return None


def entry_count(pid, directory):
    """How many entries /proc/PID/<directory> holds (fd, task)."""
    return len(os.listdir(f'/proc/{pid}/{directory}'))


def all_pids():
    return [int(name) for name in os.listdir('/proc') if name.isdigit()]


def descendants(root):
    """Every living descendant of root."""
    children = {}
    for pid in all_pids():
        fields = stat_fields(pid)
        if fields:
            children.setdefault(int(fields[1]), []).append(pid)
    found, pending = [], [root]
    while pending:
        for child in children.get(pending.pop(), []):
            found.append(child)
            pending.append(child)
    return found


def cwd_of(pid):
    try:
        return os.readlink(f'/proc/{pid}/cwd')
    except OSError:
        return None


def processes_in(directory):
    """Processes (other than this one) whose working directory is directory or below it."""
    prefix = directory.rstrip('/') + '/'
    return [pid for pid in all_pids()
            if pid != os.getpid() and ((cwd_of(pid) or '') + '/').startswith(prefix)]


def end_processes(pids, grace_s=3.0):
    """SIGTERM, then SIGKILL for whatever still runs after grace_s."""
    for sig in (signal.SIGTERM, signal.SIGKILL):
        for pid in pids:
            try:
                os.kill(pid, sig)
            except OSError:
                pass
        try:
            wait_until(lambda: all(has_exited(pid) for pid in pids), grace_s, 0.05)
            return
        except TimeoutError:
            continue
