#!/usr/bin/env python3
"""The Debian package as a user meets it, on this machine (as root).

    deb_test.py PACKAGE.deb

Checks the package (its control fields, its files, a stripped Shell, lintian
without errors), installs it with `apt-get install`, which pulls what it
depends on, and runs the installed /usr/bin/orvane headless (a virtual screen,
a session bus of its own with a StatusNotifierWatcher stand-in, and a network
namespace of its own, so that port 9876 is private) until the installed Engine,
which the Shell finds beside itself and runs with the system's node, has served
its page to the window, through the installed keeper; asked to install an update
as root, the installed Engine refuses and nothing under /usr changes. It then
quits the Shell through its tray menu as a panel does, starts it again, which
reuses the running Engine and relaunches it when the Engine's page asks for a
restart, and quits it again, which leaves that Engine running. Purging the
package then stops the Engines that run from its directory and spares those
run from elsewhere, and nothing it installed is left.

The package database is the machine's, shared by every build on it: one run at
a time (a lock), and an orvane package someone else installed is left alone.
"""
import fcntl
import json
import os
import re
import shutil
import signal
import struct
import subprocess
import sys
import tempfile
import time
import urllib.error
import urllib.request

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from support.checks import check, failures, finish, wait_until  # noqa: E402

HERE = os.path.dirname(os.path.abspath(__file__))
SESSION_BUS_CONFIG = os.path.join(HERE, "..", "support", "session_bus.conf")
WATCHER_TEMPLATE = os.path.join(HERE, "..", "support", "sni_watcher_template.py")
REQUEST_LOG_PRELOAD = os.path.join(HERE, "request_log.cjs")
# dbusmock belongs to Debian's own Python.
SYSTEM_PYTHON = "/usr/bin/python3"
LOCK = "/run/lock/orvane-deb-test.lock"

INSTALL_DIR = "/usr/lib/orvane"
ENGINE_DIR = INSTALL_DIR + "/resources/engine"
EXPECTED_FILES = [
    "/usr/bin/orvane", INSTALL_DIR + "/orvane", INSTALL_DIR + "/orvane-keeper", ENGINE_DIR + "/orvane-engine.mjs", ENGINE_DIR + "/apply-update.mjs",
    ENGINE_DIR + "/package.json", "/usr/share/applications/com.orvane.shell.desktop",
    "/usr/share/metainfo/com.orvane.shell.metainfo.xml", "/usr/share/man/man1/orvane.1.gz",
    "/usr/share/doc/orvane/copyright", "/usr/share/doc/orvane/changelog.gz",
    "/usr/share/icons/hicolor/scalable/apps/orvane.svg",
]
# The sizes panels, menus and docks draw the icon at.
ICON_SIZES = (16, 22, 24, 32, 48, 64, 128, 256)
QUIT_LABEL = "退出（服务后台保留）"
QUIT_LINE = "[shell] quit -> 关闭界面，引擎后台常驻(不 kill)"
REUSE_LINE = "[shell] port 9876 already in use, reuse running engine (no spawn)"
RESTART_LINE = "[shell] exit 99 -> restart engine"
SPAWNED_LINE = re.compile(r"^\[shell\] engine spawned pid=(\d+) node=(\S+) dir=(.+)$", re.MULTILINE)
UPDATE_REFUSAL_REASON = "package-managed"
# Where the drive leaves the pid of the Engine it leaves running, for the purge to stop.
LEFT_RUNNING = "engine-left-running.pid"
WATCHER = "org.kde.StatusNotifierWatcher"
APT = ["apt-get", "-y", "-q", "-o", "DPkg::Lock::Timeout=300"]
APT_ENV = {**os.environ, "DEBIAN_FRONTEND": "noninteractive"}


def run(*command, **options):
    return subprocess.run(command, capture_output=True, text=True, **options)


# --- the package file ----------------------------------------------------------------------

def package_paths(package):
    """Every path the package installs, directories included."""
    archive = subprocess.run(["dpkg-deb", "--fsys-tarfile", package], capture_output=True, check=True).stdout
    names = subprocess.run(["tar", "-t"], input=archive, capture_output=True, check=True).stdout.decode()
    return [name[1:].rstrip("/") for name in names.splitlines() if name != "./"]


def check_font_dependency(depends):
    """One entry asks for a CJK font, from Debian's packages of them, the Noto one first."""
    fonts = next((entry for entry in depends if "fonts-noto-cjk" in entry), "")
    alternatives = [name.strip() for name in fonts.split("|")]
    check(alternatives[:1] == ["fonts-noto-cjk"] and len(alternatives) > 1,
          "it depends on a CJK font for the Chinese interface, with alternatives", depends)
    unknown = [name for name in alternatives if run("apt-cache", "show", name).returncode != 0]
    check(not unknown, "every font it names is a package apt knows", unknown)


def png_size(path):
    """(width, height) from a PNG's header; None when the file is no PNG."""
    with open(path, "rb") as file:
        header = file.read(24)
    if header[:8] != b"\x89PNG\r\n\x1a\n" or header[12:16] != b"IHDR":
        return None
    return struct.unpack(">II", header[16:24])


def check_icons(unpacked):
    """The theme icon at each size panels use, each picture really of its folder's size, and the SVG."""
    hicolor = unpacked + "/usr/share/icons/hicolor"
    found = {}
    for folder in sorted(os.listdir(hicolor)):
        icon = os.path.join(hicolor, folder, "apps", "orvane.png")
        if os.path.exists(icon):
            found[folder] = png_size(icon)
    expected = {f"{size}x{size}": (size, size) for size in ICON_SIZES}
    check(found == expected, f"it installs the theme icon at {', '.join(map(str, ICON_SIZES))} px, each of its "
          "folder's size", found)
    svg = hicolor + "/scalable/apps/orvane.svg"
    check(os.path.exists(svg) and b"<svg" in open(svg, "rb").read(512), "and the scalable icon, an SVG")


def check_package_file(package):
    fields = {name: run("dpkg-deb", "--field", package, name).stdout.strip()
              for name in ("Package", "Version", "Architecture", "Depends")}
    check(fields["Package"] == "orvane" and fields["Architecture"] == "amd64", "the package is orvane for amd64", fields)
    check(os.path.basename(package) == f"orvane_{fields['Version']}_amd64.deb",
          "the file is named orvane_<version>_amd64.deb", os.path.basename(package))
    depends = [entry.strip() for entry in fields["Depends"].split(",")]
    check("nodejs (>= 18)" in depends, "it depends on nodejs (>= 18), which runs the Engine", depends)
    check_font_dependency(depends)
    check(any(entry.startswith("libwebkit2gtk-4.1-0") for entry in depends)
          and any(entry.startswith("libgtk-3-0") for entry in depends)
          and any(entry.startswith("libc6 ") for entry in depends),
          "it depends on the libraries dpkg-shlibdeps found for the Shell", depends)
    paths = package_paths(package)
    missing = [path for path in EXPECTED_FILES if path not in paths]
    check(not missing, "it holds the Shell, the Engine beside it, the command link, desktop entry, metadata, "
          "icons, manual page, copyright and changelog", missing)
    leftovers = [path for path in paths if re.search(r"/\.(staged|previous|discard|update-pending)", path)]
    check(not leftovers, "it holds nothing a tried Engine update leaves", leftovers)
    with tempfile.TemporaryDirectory() as unpacked:
        run("dpkg-deb", "-x", package, unpacked)
        check_icons(unpacked)
        for program in ("orvane", "orvane-keeper"):
            sections = run("readelf", "-S", "-W", unpacked + INSTALL_DIR + "/" + program).stdout
            check(".symtab" not in sections and ".debug_info" not in sections, f"{program} is stripped")
    lintian = run("lintian", "--fail-on", "error", package)
    print(lintian.stdout, end="")
    check(lintian.returncode == 0, "lintian finds no error", lintian.stderr.strip())


# --- the machine's package database ----------------------------------------------------------

def installed():
    status = run("dpkg-query", "-W", "-f=${Status}", "orvane").stdout
    return status.endswith(" installed")


def install(package):
    completed = subprocess.run([*APT, "install", os.path.abspath(package)], env=APT_ENV,
                               capture_output=True, text=True)
    check(completed.returncode == 0 and installed(), "apt-get installs the package",
          completed.stderr.strip() or completed.stdout[-2000:])


def purge():
    completed = subprocess.run([*APT, "purge", "orvane"], env=APT_ENV, capture_output=True, text=True)
    check(completed.returncode == 0 and not installed(), "apt-get purges the package", completed.stderr.strip())


def check_installed():
    check(os.path.realpath("/usr/bin/orvane") == INSTALL_DIR + "/orvane" and os.path.islink("/usr/bin/orvane"),
          "/usr/bin/orvane links to /usr/lib/orvane/orvane", os.path.realpath("/usr/bin/orvane"))
    check(shutil.which("node") is not None, "the system's node is on PATH for the Shell to find")
    chinese = run("fc-list", ":lang=zh-cn", "family").stdout.strip()
    check(chinese != "", "a font with Simplified Chinese is installed for the interface")


# --- the installed Shell, headless --------------------------------------------------------------

def gdbus(*arguments):
    return run("gdbus", "call", "--session", *arguments, timeout=30)


def has_owner(name):
    reply = gdbus("--dest", "org.freedesktop.DBus", "--object-path", "/org/freedesktop/DBus",
                  "--method", "org.freedesktop.DBus.NameHasOwner", name)
    return reply.stdout.strip() == "(true,)"


def registered_items():
    reply = gdbus("--dest", WATCHER, "--object-path", "/StatusNotifierWatcher", "--method",
                  "org.freedesktop.DBus.Properties.Get", WATCHER, "RegisteredStatusNotifierItems")
    return re.findall(r"'([^']+)'", reply.stdout)


def menu_ids(item):
    """The tray menu's entries as {label: id}, as a panel reads them."""
    reply = gdbus("--dest", item, "--object-path", "/MenuBar", "--method", "com.canonical.dbusmenu.GetLayout",
                  "0", "1", "['label']")
    return {label: int(number) for number, label in re.findall(r"<\((\d+), \{'label': <'([^']*)'>", reply.stdout)}


def engine_health():
    try:
        with urllib.request.urlopen("http://127.0.0.1:9876/health", timeout=2) as reply:
            return json.loads(reply.read())
    except (OSError, ValueError):
        return None


def stat_fields(pid):
    """The fields of /proc/PID/stat after the program's name, from its state on; None once it is gone."""
    try:
        with open(f"/proc/{pid}/stat") as stat:
            return stat.read().rsplit(")", 1)[1].split()
    except (OSError, IndexError):
        return None


def parent_pid(pid):
    """The pid of the parent of process `pid`; None once it is gone."""
    fields = stat_fields(pid)
    return int(fields[1]) if fields else None


def parent_program(pid):
    """The program file of the parent of process `pid`; None once it is gone."""
    try:
        return os.readlink(f"/proc/{parent_pid(pid)}/exe")
    except OSError:
        return None


class InstalledShell:
    """The installed Shell started as a desktop starts it, its standard error in a file."""

    def __init__(self, scratch, env, run_number):
        self.errors_path = os.path.join(scratch, f"stderr-{run_number}.txt")
        self.log_path = os.path.join(env["XDG_STATE_HOME"], "orvane", "orvane.log")
        self.run_number = run_number
        with open(self.errors_path, "w") as errors:
            self.process = subprocess.Popen(["/usr/bin/orvane"], cwd=scratch, env=env, stdin=subprocess.DEVNULL,
                                            stdout=subprocess.DEVNULL, stderr=errors)

    def stderr_text(self):
        with open(self.errors_path, encoding="utf-8", errors="replace") as file:
            return file.read()

    def wait_for_line(self, line, seconds=30):
        return wait_until(lambda: line in self.stderr_text(), seconds)

    def tray_item(self):
        item = f"org.kde.StatusNotifierItem-{self.process.pid}-1"
        check(wait_until(lambda: item in registered_items(), 30), "the tray icon is registered with the watcher",
              registered_items())
        return item

    def quit(self):
        item = self.tray_item()
        quit_id = menu_ids(item).get(QUIT_LABEL)
        if check(quit_id is not None, f"the tray menu has \"{QUIT_LABEL}\"", menu_ids(item)):
            reply = gdbus("--dest", item, "--object-path", "/MenuBar", "--method", "com.canonical.dbusmenu.Event",
                          str(quit_id), "clicked", "<int32 0>", "0")
            check(reply.returncode == 0, "a panel's click on it is taken", reply.stderr.strip())
        try:
            code = self.process.wait(timeout=30)
        except subprocess.TimeoutExpired:
            self.process.kill()
            code = self.process.wait()
        check(code == 0 and QUIT_LINE in self.stderr_text(), "the Shell quits with 0 through its tray",
              (code, self.stderr_text()))
        logged = open(self.log_path, encoding="utf-8").read() if os.path.exists(self.log_path) else ""
        stamped = r"^\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\.\d{3} " + re.escape(QUIT_LINE) + "$"
        check(len(re.findall(stamped, logged, re.MULTILINE)) == self.run_number,
              "its log file holds the quit line of each run so far, after a timestamp", logged)
        check(engine_health() is not None, "the Engine keeps running after the Shell quits")


def files_under(top):
    """Every entry under `top` with its kind, size and time of last change: any write shows."""
    entries = {}
    for folder, folders, files in os.walk(top):
        for name in [".", *folders, *files]:
            path = os.path.normpath(os.path.join(folder, name))
            stat = os.lstat(path)
            entries[path] = (stat.st_mode, stat.st_size, stat.st_mtime_ns)
    return entries


def post(path):
    """POSTs to the Engine as its page does; (status, JSON body), or (None, error) without an answer."""
    request = urllib.request.Request("http://127.0.0.1:9876" + path, method="POST")
    try:
        with urllib.request.urlopen(request, timeout=30) as reply:
            return reply.status, json.loads(reply.read())
    except urllib.error.HTTPError as refusal:
        return refusal.code, json.loads(refusal.read())
    except (OSError, ValueError) as error:
        return None, error


def attempt_update(shell):
    """An update asked for as root, as the page's 安装更新 asks: refused, and nothing under /usr changes."""
    before = files_under(INSTALL_DIR)
    status, body = post("/api/update")
    check(status == 403 and isinstance(body, dict) and body.get("refused") == UPDATE_REFUSAL_REASON,
          "the installed Engine refuses to update itself in place, to root too", (status, body))
    check(files_under(INSTALL_DIR) == before, f"and nothing under {INSTALL_DIR} changed (no lock, no staged copy)",
          set(files_under(INSTALL_DIR).items()) ^ set(before.items()))
    verify = run("dpkg", "--verify", "orvane")
    check(verify.returncode == 0 and verify.stdout == "", "dpkg --verify finds the package's files as installed",
          verify.stdout + verify.stderr)
    check(engine_health() is not None and "[update]" not in shell.stderr_text(),
          "the Engine keeps running, and the Shell had no update to carry out", shell.stderr_text())


def first_run(scratch, env, requests):
    """The Shell starts the installed Engine through its keeper and shows its page; its pid."""
    shell = InstalledShell(scratch, env, 1)
    spawned = wait_until(lambda: SPAWNED_LINE.search(shell.stderr_text()), 30)
    engine_pid = None
    if check(spawned is not None, "the installed Shell starts an Engine", shell.stderr_text()):
        engine_pid = int(spawned.group(1))
        check(spawned.group(3) == ENGINE_DIR and spawned.group(2) == "node",
              f"it runs the installed Engine in {ENGINE_DIR} with the system's node, found with no "
              "environment variable", spawned.group(0))
        check(parent_program(engine_pid) == INSTALL_DIR + "/orvane-keeper",
              "the Engine's parent is the installed keeper", parent_program(engine_pid))

    def page_served():
        return os.path.exists(requests) and "GET /\n" in open(requests).read()

    check(wait_until(page_served, 60), "the Engine has served its page to the Shell's window",
          open(requests).read() if os.path.exists(requests) else "no request")
    attempt_update(shell)
    shell.quit()
    return engine_pid


def second_run(scratch, env, engine_pid):
    """A later Shell reuses the running Engine and carries out the restart its page asks for."""
    shell = InstalledShell(scratch, env, 2)
    check(shell.wait_for_line(REUSE_LINE), "a second Shell reuses the running Engine", shell.stderr_text())
    shell.tray_item()
    status, answer = post("/api/restart")
    check(status == 202, "the Engine takes the page's restart request", answer)
    check(shell.wait_for_line(RESTART_LINE), "the second Shell relaunches the Engine it reused on exit 99",
          shell.stderr_text())
    check(wait_until(lambda: (engine_health() or {}).get("pid") not in (None, engine_pid), 30),
          "a new Engine answers", engine_health())
    shell.quit()


def drive_installed_shell(scratch):
    """Runs inside the private namespace, screen and bus: the Shell from start to quit, twice."""
    requests = os.path.join(scratch, "requests.log")
    watcher = subprocess.Popen([SYSTEM_PYTHON, "-m", "dbusmock", "--template", WATCHER_TEMPLATE,
                                "--parameters", '{"host": true}'], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    engine_pid = None
    try:
        check(wait_until(lambda: has_owner(WATCHER), 30), "a StatusNotifierWatcher runs on the session bus")
        # A state directory of the test's own: the test never writes the log of the user who runs it.
        env = {**os.environ, "NO_AT_BRIDGE": "1", "WEBKIT_DISABLE_COMPOSITING_MODE": "1",
               "XDG_STATE_HOME": os.path.join(scratch, "state"),
               "NODE_OPTIONS": f"--require {REQUEST_LOG_PRELOAD}", "ORVANE_REQUEST_LOG": requests}
        engine_pid = first_run(scratch, env, requests)
        if not failures:
            second_run(scratch, env, engine_pid)
    finally:
        health = engine_health() or {}
        if not failures and health.get("pid") is not None:
            # For the purge to stop, as it must stop an Engine a user left running.
            with open(os.path.join(scratch, LEFT_RUNNING), "w") as file:
                file.write(str(health["pid"]))
        else:
            for pid in {engine_pid, health.get("pid")} - {None}:
                kill(pid)
        watcher.terminate()
        watcher.wait()
    finish()


def run_installed_shell(scratch):
    """The headless run, in a network namespace, on a screen and a session bus of its own."""
    me = [sys.executable, os.path.abspath(__file__)]
    inner = (f"ip link set lo up && exec dbus-run-session --config-file={SESSION_BUS_CONFIG} -- "
             f"xvfb-run -a -s '-screen 0 1920x1080x24' {' '.join(me)} --drive {scratch}")
    completed = subprocess.run(["unshare", "-n", "sh", "-c", inner], timeout=300)
    check(completed.returncode == 0, "the installed Shell ran and quit as a user has it do (see above)")


# --- removing the package while Engines run -------------------------------------------------

def kill(pid):
    try:
        os.kill(pid, signal.SIGKILL)
    except ProcessLookupError:
        pass


def alive(pid):
    """Whether process `pid` runs (a zombie no longer does)."""
    fields = stat_fields(pid)
    return bool(fields) and fields[0] != "Z"


class Started:
    """A process of this test, its output in a file, until it says `ready` (None: at once)."""

    def __init__(self, scratch, what, command, cwd, ready):
        self.what = what
        self.output = os.path.join(scratch, f"started-{len(os.listdir(scratch))}.txt")
        with open(self.output, "w") as output:
            self.process = subprocess.Popen(command, cwd=cwd, stdin=subprocess.DEVNULL, stdout=output,
                                            stderr=subprocess.STDOUT)
        said = wait_until(lambda: ready is None or ready in open(self.output).read(), 30)
        check(said and self.process.poll() is None, f"started: {what}", open(self.output).read())

    def running(self):
        return self.process.poll() is None


def start_bystanders(scratch):
    """Engines and another program that the purge must stop or spare: [(started, stopped by the purge)]."""
    elsewhere = os.path.join(scratch, "engine-elsewhere")
    shutil.copytree(ENGINE_DIR, elsewhere)
    # Each Engine in a network namespace of its own, so that each has port 9876.
    engine = ["unshare", "-n", "node"]
    listening = "listening on http://127.0.0.1:9876/"
    cases = [
        ("an Engine started by hand with the package's script from elsewhere",
         [*engine, ENGINE_DIR + "/orvane-engine.mjs"], scratch, listening, True),
        ("an Engine run from a copy elsewhere", [*engine, "orvane-engine.mjs"], elsewhere, listening, False),
        ("another program on the package's Engine script", ["tail", "-f", "orvane-engine.mjs"], ENGINE_DIR, None,
         False),
    ]
    return [(Started(scratch, what, command, cwd, ready), stopped) for what, command, cwd, ready, stopped in cases]


def purge_with_engines_running(scratch):
    """Removing the package stops the Engines that run from its directory, and only those."""
    with open(os.path.join(scratch, LEFT_RUNNING)) as file:
        left_running = int(file.read())
    keeper = parent_pid(left_running)
    bystanders = start_bystanders(scratch)
    try:
        purge()
        check(wait_until(lambda: not alive(left_running), 10),
              "removing the package stopped the Engine the installed Shell left running")
        check(keeper is not None and wait_until(lambda: not alive(keeper), 10), "and its keeper ended by itself")
        for started, stopped in bystanders:
            if stopped:
                check(wait_until(lambda: not started.running(), 10), f"it stopped {started.what}")
            else:
                check(started.running(), f"it spared {started.what}")
    finally:
        kill(left_running)
        for started, _ in bystanders:
            started.process.kill()
            started.process.wait()


# --- the whole test -------------------------------------------------------------------------------

def main():
    if len(sys.argv) == 3 and sys.argv[1] == "--drive":
        drive_installed_shell(sys.argv[2])
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    package = sys.argv[1]
    if os.geteuid() != 0:
        sys.exit("deb_test.py installs a package: run it as root")
    started = time.monotonic()
    check_package_file(package)
    with open(LOCK, "w") as lock:
        fcntl.flock(lock, fcntl.LOCK_EX)
        if installed():
            sys.exit("an orvane package is installed on this machine already: purge it first")
        paths = package_paths(package)
        new_paths = [path for path in paths if not os.path.lexists(path)]
        scratch = tempfile.mkdtemp(prefix="orvane-deb-test-")
        try:
            install(package)
            if not failures:
                check_installed()
                run_installed_shell(scratch)
            if not failures:
                purge_with_engines_running(scratch)
        finally:
            if installed():
                purge()
            shutil.rmtree(scratch, ignore_errors=True)
        left = [path for path in new_paths if os.path.lexists(path)]
        check(not left, "nothing the package installed is left", left)
        check(not os.path.lexists(INSTALL_DIR), f"{INSTALL_DIR} is gone")
    print(f"deb_test.py took {time.monotonic() - started:.1f} s")
    finish()


if __name__ == "__main__":
    main()
