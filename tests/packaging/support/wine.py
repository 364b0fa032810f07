"""Windows programs in the build's Wine prefix, run through cmake/wine-run."""
import os
import re
import signal
import subprocess
import tempfile

REGISTRY_VALUE = re.compile(r"^    (.*?)    (REG_\w+)    ?(.*)$")


def descendants(pid):
    """The ids of every process below `pid`, read from /proc."""
    children = {}
    for entry in os.listdir("/proc"):
        if entry.isdigit():
            try:
                with open(f"/proc/{entry}/stat") as stat:
                    parent = int(stat.read().rsplit(")", 1)[1].split()[1])
            except (OSError, IndexError, ValueError):
                continue
            children.setdefault(parent, []).append(int(entry))
    found, queue = [], [pid]
    while queue:
        for child in children.get(queue.pop(), []):
            found.append(child)
            queue.append(child)
    return found


class Wine:
    def __init__(self, wine_run, prefix):
        self.wine_run = wine_run
        self.prefix = prefix

    def run(self, program, *arguments, cwd=None, env=None, timeout=180):
        """Runs a program (a Windows or a Linux path) to its end; gives the CompletedProcess, text decoded."""
        return subprocess.run([self.wine_run, self.prefix, program, *arguments], cwd=cwd, env=self._env(env),
                              stdin=subprocess.DEVNULL, capture_output=True, timeout=timeout,
                              encoding="utf-8", errors="replace")

    def start(self, program, *arguments, cwd=None, env=None):
        """Starts a program in the background; stop it with stop()."""
        return subprocess.Popen([self.wine_run, self.prefix, program, *arguments], cwd=cwd, env=self._env(env),
                                stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)

    @staticmethod
    def stop(process):
        """Ends a program start() started, if it still runs: the Wine process under wine-run, then wine-run."""
        if process.poll() is None:
            for pid in descendants(process.pid):
                try:
                    os.kill(pid, signal.SIGKILL)
                except ProcessLookupError:
                    pass
        process.wait(timeout=30)

    def output(self, program, *arguments):
        """The standard output of a helper program of Wine's own, without line ends."""
        completed = self.run(program, *arguments)
        if completed.returncode != 0:
            raise RuntimeError(f"{program} {' '.join(arguments)} failed: {completed.stderr}")
        return completed.stdout.replace("\r", "").rstrip("\n")

    def environment(self, name):
        """The value of a Windows environment variable (of the prefix's user)."""
        return self.output("cmd.exe", "/c", f"echo %{name}%")

    def unix_path(self, windows_path):
        return self.output("winepath.exe", "-u", windows_path)

    @staticmethod
    def windows_path(unix_path):
        """A Linux path as Wine's drive Z: shows it."""
        return "Z:" + os.path.abspath(unix_path).replace("/", "\\")

    def registry_values(self, key):
        """The values of a registry key as {name: (type, text)}; None when the key is missing."""
        completed = self.run("reg.exe", "query", key)
        if completed.returncode != 0:
            return None
        values = {}
        for line in completed.stdout.replace("\r", "").split("\n"):
            match = REGISTRY_VALUE.match(line)
            if match:
                values[match.group(1)] = (match.group(2), match.group(3))
        return values

    def registry_export(self, key):
        """The registry below `key` as the text of a .reg file, one line per key or value."""
        with tempfile.TemporaryDirectory() as scratch:
            exported = os.path.join(scratch, "export.reg")
            completed = self.run("reg.exe", "export", key, self.windows_path(exported), "/y")
            if completed.returncode != 0:
                raise RuntimeError(f"reg export {key} failed: {completed.stderr}")
            with open(exported, "rb") as file:
                return file.read().decode("utf-16")

    def _env(self, extra):
        return {**os.environ, **(extra or {})}
