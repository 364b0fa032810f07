#!/usr/bin/env python3
"""The Windows installer as a user meets it, under Wine in the build's own prefix.

    installer_test.py --wine-run W --prefix P --installer SETUP --version V --stage DIR --node-exe NODE
                      --node-license LICENSE --probe PROBE --helper HELPER --answerer ANSWERER
                      --download-page URL --fake-runtime DLL

A silent install lays out every file, registry value and the shortcut; the
installed Orvane.exe ends with the missing-runtime message (Wine has no WebView2)
while the Shell's own search, run from beside it, finds the installed Engine and
runtime; the installed runtime serves the installed Engine on 127.0.0.1:9876.
Upgrades end the Shell and the Engine running from the install folder (and no
other), keep an Engine newer than the bundled one, leave an unfinished update,
and replace an older Engine; a running Shell is asked to end and the upgraded
one is started again; the options (shortcuts, the Run entry) follow the
switches and are kept by upgrades; a silent downgrade is refused with exit code
3. Clicked through by a stand-in user, the installer
says that it closes them and that the WebView2 runtime is needed, and where to
get it. A silent uninstall has removed everything when it ends but its own
file, which goes with the install folder right after; it leaves no file, key or
temporary copy of ours but the user's log file, which Orvane.exe writes, and the
web view's data goes only when the user asks for it. Uses port 9876.
"""
import argparse
import filecmp
import json
import os
import re
import shutil
import sys
import tempfile
import time
import urllib.request

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from support.checks import check, finish, wait_until  # noqa: E402
from support.shortcut import read_shortcut  # noqa: E402
from support.wine import Wine  # noqa: E402

UNINSTALL_KEY = r"HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\Orvane"
PENDING_RENAMES_KEY = r"HKLM\System\CurrentControlSet\Control\Session Manager"
RUN_KEY = r"HKCU\Software\Microsoft\Windows\CurrentVersion\Run"
RUNTIME_KEY = r"Software\Microsoft\EdgeUpdate\ClientState\{F3017226-FE2A-4295-8BDF-00C3A9A7E4C5}"
UPDATE_MARKER = ".update-pending.json"
SENTINEL = "left-by-the-test.txt"
# The folders that the test programs make for themselves (tests/support/temp_dir.cpp).
TEST_FOLDER_PREFIX = "orvane test "
ENGINE_URL = "http://127.0.0.1:9876"
# Wine's prefixes report Windows 7, where Node 22 refuses to start unless told to.
NODE_ENV = {"NODE_SKIP_PLATFORM_CHECK": "1"}
# What Orvane.exe says when it finds no WebView2 runtime.
MISSING_RUNTIME = "the WebView2 runtime is missing or cannot be used"
RUNNING_NOTICE = "Orvane or its Engine is running from {}. {} closes them to {} their files."
USER_DATA_QUESTION = "Also delete Orvane's web view data (cache, cookies and site storage) in {}?"


class Installation:
    """Where the installer puts things, as Linux paths (and the install folder as Windows sees it)."""

    def __init__(self, wine):
        local = wine.environment("LOCALAPPDATA")
        roaming = wine.environment("APPDATA")
        self.dir_windows = local + r"\Programs\Orvane"
        self.dir = wine.unix_path(self.dir_windows)
        self.engine = os.path.join(self.dir, "resources", "engine")
        self.shortcut = wine.unix_path(roaming + r"\Microsoft\Windows\Start Menu\Programs\Orvane.lnk")
        self.desktop_shortcut = wine.unix_path(wine.environment("USERPROFILE") + r"\Desktop\Orvane.lnk")
        self.user_data_windows = local + r"\com.orvane.shell"
        self.user_data = wine.unix_path(self.user_data_windows)
        # The user's log file, which Orvane.exe makes wherever it is started from (the
        # finish page's "Start Orvane" too) and which no uninstall removes: it is the user's own.
        self.log = wine.unix_path(local + r"\Orvane\logs\orvane.log")
        self.log_entries = {(wine.unix_path(local), relative) for relative in
                            ("Orvane/", "Orvane/logs/", "Orvane/logs/orvane.log", "Orvane/logs/orvane.log.1")}
        self.profile = [wine.unix_path(local), wine.unix_path(roaming)]
        self.temp = wine.unix_path(wine.environment("TEMP"))

    def program(self, relative):
        """A program of the install folder as Windows names it, as the installer compares it."""
        return self.dir_windows + "\\" + relative.replace("/", "\\")


def file_tree(root):
    """Every file and directory below `root`, relative, directories ending in "/"."""
    found = set()
    for directory, subdirectories, files in os.walk(root):
        relative = os.path.relpath(directory, root)
        prefix = "" if relative == "." else relative + "/"
        found.update(prefix + name + "/" for name in subdirectories)
        found.update(prefix + name for name in files)
    return found


def engine_version(engine_dir):
    try:
        with open(os.path.join(engine_dir, "package.json"), encoding="utf-8") as file:
            return json.load(file).get("version")
    except (OSError, ValueError):
        return None


def set_engine_version(engine_dir, version):
    path = os.path.join(engine_dir, "package.json")
    with open(path, encoding="utf-8") as file:
        package = json.load(file)
    package["version"] = version
    with open(path, "w", encoding="utf-8") as file:
        file.write(json.dumps(package, indent=2) + "\n")


def next_patch(version):
    major, minor, patch = (int(part) for part in version.split("-")[0].split("."))
    return f"{major}.{minor}.{patch + 1}"


def http_get(path):
    """(status, body) of a GET on the Engine's port, or (None, reason)."""
    try:
        with urllib.request.urlopen(ENGINE_URL + path, timeout=2) as reply:
            return reply.status, reply.read().decode("utf-8", "replace")
    except OSError as error:
        return None, str(error)


def engine_health():
    status, body = http_get("/health")
    if status != 200:
        return None
    try:
        return json.loads(body)
    except ValueError:
        return None


def port_free():
    return http_get("/health")[0] is None


class InstallerTest:
    def __init__(self, options):
        self.options = options
        self.wine = Wine(options.wine_run, options.prefix)
        self.scratch = tempfile.mkdtemp(prefix="orvane-installer-test-")
        self.installed = Installation(self.wine)
        self.bundled_version = engine_version(os.path.join(options.stage, "resources", "engine"))
        self.started = []

    # --- the installer and the uninstaller -------------------------------------------------

    def install(self, what, *arguments, env=None):
        completed = self.wine.run(self.options.installer, "/S", *arguments, env=env)
        return check(completed.returncode == 0, f"{what}: the installer ends with 0", completed.returncode)

    def uninstall_quietly(self, what, *arguments):
        """Runs QuietUninstallString as Apps & features does, and waits until the uninstaller is done."""
        values = self.wine.registry_values(UNINSTALL_KEY) or {}
        command = values.get("QuietUninstallString", ("", ""))[1]
        match = re.fullmatch(r'"([^"]+)" (.*)', command)
        if not check(match is not None, f"{what}: QuietUninstallString is a quoted program and arguments"):
            return False
        completed = self.wine.run(match.group(1), *match.group(2).split(), *arguments)
        check(completed.returncode == 0, f"{what}: the uninstaller ends with 0", completed.returncode)
        return self.uninstalled(what)

    def uninstalled(self, what):
        """What is left once the uninstaller has ended: at most its own file, which a running program cannot
        delete, and which its clean-up deletes with the install folder a moment later."""
        left = file_tree(self.installed.dir) if os.path.exists(self.installed.dir) else set()
        check(left <= {"Uninstall.exe"}, f"{what}: when the uninstaller ends, only its own file may be left", sorted(left))
        check(self.wine.registry_values(UNINSTALL_KEY) is None, f"{what}: when it ends, the uninstall entry is gone")
        check("Orvane" not in (self.wine.registry_values(RUN_KEY) or {}), f"{what}: when it ends, the Run entry is gone")
        check(not os.path.lexists(self.installed.shortcut) and not os.path.lexists(self.installed.desktop_shortcut),
              f"{what}: when it ends, the shortcuts are gone")
        gone = wait_until(lambda: not os.path.exists(self.installed.dir) and not self.cleanup_copies(), 30, interval=0.1)
        return check(gone, f"{what}: the install folder and the clean-up's copy in %TEMP% go right after",
                     (sorted(file_tree(self.installed.dir)) if os.path.exists(self.installed.dir) else [],
                      self.cleanup_copies()))

    def cleanup_copies(self):
        return sorted(name for name in os.listdir(self.installed.temp) if name.startswith("Orvane-cleanup-"))

    # --- what an installation holds --------------------------------------------------------

    def expected_files(self):
        """The installed files that come from the build, and where they come from."""
        stage = self.options.stage
        sources = {relative: os.path.join(stage, relative) for relative in file_tree(stage)
                   if not relative.endswith("/")}
        sources["resources/runtime/node.exe"] = self.options.node_exe
        sources["resources/runtime/LICENSE"] = self.options.node_license
        return sources

    def check_files(self, what, engine_kept=False):
        """Every file in place with the build's content; the Engine's only unless it was kept."""
        sources = self.expected_files()
        present = file_tree(self.installed.dir)
        for relative, source in sorted(sources.items()):
            if engine_kept and relative.startswith("resources/engine/"):
                continue
            target = os.path.join(self.installed.dir, relative)
            check(os.path.isfile(target) and filecmp.cmp(source, target, shallow=False),
                  f"{what}: {relative} is the build's", "missing or different")
        check("Uninstall.exe" in present, f"{what}: Uninstall.exe is there")
        expected = set(sources) | {"Uninstall.exe", "resources/", "resources/engine/", "resources/runtime/"}
        expected |= {relative for relative in file_tree(self.options.stage) if relative.endswith("/")}
        extra = {relative for relative in present - expected
                 if not (engine_kept and relative.startswith("resources/engine/"))}
        check(not extra, f"{what}: nothing else is in the install folder", sorted(extra))

    def check_registry(self, what):
        values = self.wine.registry_values(UNINSTALL_KEY)
        if not check(values is not None, f"{what}: the uninstall entry {UNINSTALL_KEY} exists"):
            return
        install_dir = self.installed.dir_windows
        expected = {
            "DisplayName": ("REG_SZ", "Orvane"),
            "DisplayVersion": ("REG_SZ", self.options.version),
            "Publisher": ("REG_SZ", "orvane"),
            "DisplayIcon": ("REG_SZ", install_dir + r"\Orvane.exe,0"),
            "UninstallString": ("REG_SZ", f'"{install_dir}\\Uninstall.exe"'),
            "QuietUninstallString": ("REG_SZ", f'"{install_dir}\\Uninstall.exe" /S'),
            "InstallLocation": ("REG_SZ", install_dir),
            "NoModify": ("REG_DWORD", "0x1"),
            "NoRepair": ("REG_DWORD", "0x1"),
        }
        for name, value in expected.items():
            check(values.get(name) == value, f"{what}: {name} = {value[0]} {value[1]}", values.get(name))
        size_kib = sum(os.path.getsize(os.path.join(directory, name))
                       for directory, _, names in os.walk(self.installed.dir) for name in names) // 1024
        kind, text = values.get("EstimatedSize", ("", "0"))
        check(kind == "REG_DWORD" and abs(int(text, 16) - size_kib) <= 8,
              f"{what}: EstimatedSize = REG_DWORD, the installation's size in KiB ({size_kib})", f"{kind} {text}")
        made = values.get("MadeFolder", ("REG_SZ", install_dir))
        check(made[0] == "REG_SZ" and (install_dir + "\\").lower().startswith(made[1].lower() + "\\")
              or made[1].lower() == install_dir.lower(),
              f"{what}: MadeFolder, if there, is the install folder or one above it", made)
        check(set(values) - {"MadeFolder"} == set(expected) | {"EstimatedSize"}, f"{what}: the entry has no other value",
              sorted(values))

    def check_shortcut(self, what, path):
        shortcut = read_shortcut(path)
        exe = self.installed.program("Orvane.exe")
        check(shortcut["target"] == exe, f"{what}: the shortcut starts {exe}", shortcut["target"])
        check(shortcut["working_dir"] == self.installed.dir_windows, f"{what}: the shortcut starts it in its folder",
              shortcut["working_dir"])
        check((shortcut["icon"] or "").startswith(exe), f"{what}: the shortcut shows Orvane's icon", shortcut["icon"])

    def check_options(self, what, start_menu=True, desktop=False, autostart=True):
        """The options' effects: the two shortcuts and the Run entry, each there exactly when chosen."""
        check(os.path.isfile(self.installed.shortcut) == start_menu,
              f"{what}: the Start-menu shortcut is {'there' if start_menu else 'absent'}")
        if start_menu:
            self.check_shortcut(what, self.installed.shortcut)
        check(os.path.isfile(self.installed.desktop_shortcut) == desktop,
              f"{what}: the desktop shortcut is {'there' if desktop else 'absent'}")
        if desktop:
            self.check_shortcut(what, self.installed.desktop_shortcut)
        run = (self.wine.registry_values(RUN_KEY) or {}).get("Orvane")
        expected = ("REG_SZ", f'"{self.installed.program("Orvane.exe")}"') if autostart else None
        check(run == expected, f"{what}: the Run entry starts Orvane at sign-in" if autostart
              else f"{what}: there is no Run entry", run)

    def check_installation(self, what, engine_kept=False, **options):
        self.check_files(what, engine_kept)
        self.check_registry(what)
        self.check_options(what, **options)

    # --- programs run during the test ------------------------------------------------------

    def start(self, program, *arguments, cwd=None, env=None):
        process = self.wine.start(program, *arguments, cwd=cwd, env=env)
        self.started.append(process)
        return process

    def start_installed_engine(self, what):
        """The installed runtime running the installed Engine, from the Engine directory as the Shell runs it."""
        process = self.start(self.installed.program("resources/runtime/node.exe"), "orvane-engine.mjs",
                             cwd=self.installed.engine, env=NODE_ENV)
        health = wait_until(engine_health, 60, interval=0.25)
        check(health is not None and health.get("status") == "ok",
              f"{what}: the installed node.exe serves the installed Engine's /health on 127.0.0.1:9876", health)
        return process

    def start_listener(self, program, name):
        """A stand-in program that runs until ended; gives it once it is running."""
        ready = os.path.join(self.scratch, name + ".ready")
        process = self.start(program, "listen", self.wine.windows_path(ready))
        check(wait_until(lambda: os.path.exists(ready), 60), f"{name} stand-in is running")
        return process

    def start_idle_node(self, program, name):
        ready = os.path.join(self.scratch, name + ".ready")
        script = f"require('fs').writeFileSync({json.dumps(self.wine.windows_path(ready))}, 'up'); setInterval(() => {{}}, 1e6)"
        process = self.start(program, "-e", script, env=NODE_ENV)
        check(wait_until(lambda: os.path.exists(ready), 60), f"{name} is running")
        return process

    def stop_all(self):
        for process in self.started:
            Wine.stop(process)
        self.started = []

    # --- the steps ---------------------------------------------------------------------------

    def clean_slate(self):
        """Removes what an interrupted earlier run left, so that this run starts from nothing of ours."""
        leftovers = [path for path in (self.installed.dir, self.installed.shortcut, self.installed.user_data)
                     if os.path.lexists(path)]
        if self.wine.registry_values(UNINSTALL_KEY) is not None:
            self.wine.run("reg.exe", "delete", UNINSTALL_KEY, "/f")
            leftovers.append(UNINSTALL_KEY)
        for path in leftovers:
            if os.path.isdir(path):
                shutil.rmtree(path)
            elif os.path.lexists(path):
                os.remove(path)
        if leftovers:
            print("note: removed what an earlier run left:", *leftovers, sep="\n  ")
        check(port_free(), "port 9876 is free for the installed Engine")
        for root in ("HKLM", "HKCU"):
            check(self.wine.registry_values(f"{root}\\{RUNTIME_KEY}") is None,
                  f"no WebView2 runtime is registered under {root} (as on a machine without it)")

    def snapshot(self):
        files = {(root, relative) for root in self.installed.profile for relative in file_tree(root)}
        registry = set(self.wine.registry_export("HKCU").splitlines())
        return files, registry

    def fresh_install(self):
        self.install("fresh install")
        self.check_installation("fresh install")

    def installed_shell_without_runtime(self):
        completed = self.wine.run(self.installed.program("Orvane.exe"), timeout=120)
        check(completed.returncode != 0, "the installed Orvane.exe ends with a failure", completed.returncode)
        check(MISSING_RUNTIME in completed.stderr and self.options.download_page in completed.stderr,
              "the installed Orvane.exe says that the WebView2 runtime is missing and where to get it",
              completed.stderr.strip())
        logged = open(self.installed.log, encoding="utf-8", errors="replace").read() \
            if os.path.exists(self.installed.log) else ""
        stamped = re.compile(r"^\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\.\d{3} setup failed: .*" + re.escape(MISSING_RUNTIME),
                             re.MULTILINE)
        check(stamped.search(logged), "it writes the message to the user's log file too, after a timestamp", logged)

    def shells_search_from_the_install_folder(self):
        probe = os.path.join(self.installed.dir, "orvane_paths_probe.exe")
        shutil.copyfile(self.options.probe, probe)
        try:
            # From a working directory with no Engine around it: only the program's own directory can count.
            completed = self.wine.run(self.installed.program("orvane_paths_probe.exe"), cwd=self.scratch)
        finally:
            os.remove(probe)
        found = dict(line.split("=", 1) for line in completed.stdout.replace("\r", "").splitlines() if "=" in line)
        expected_engine = self.installed.program("resources/engine")
        expected_node = self.installed.program("resources/runtime/node.exe")
        check(found.get("engine_dir", "").lower() == expected_engine.lower(),
              f"the Shell's search from the install folder finds the Engine {expected_engine}", found)
        check(found.get("node", "").lower() == expected_node.lower(),
              f"the Shell's search from the install folder finds the runtime {expected_node}", found)

    def installed_runtime_serves_engine(self):
        engine = self.start_installed_engine("fresh install")
        health = engine_health() or {}
        check(health.get("version") == self.bundled_version, f"it is the installed Engine, {self.bundled_version}",
              health.get("version"))
        status, page = http_get("/")
        check(status == 200 and "<html" in page.lower(), "the installed Engine serves its page", status)
        return engine

    def upgrade_over_running_newer_engine(self, engine):
        """The Engine updated itself past the bundled version and runs; so do a Shell and strangers."""
        newer = next_patch(self.bundled_version)
        set_engine_version(self.installed.engine, newer)
        with open(os.path.join(self.installed.engine, SENTINEL), "w") as file:
            file.write("written by the Engine's own update\n")
        # A stand-in for the Shell, with the Shell's program file: it runs until ended.
        shutil.copyfile(self.options.helper, os.path.join(self.installed.dir, "Orvane.exe"))
        shell = self.start_listener(self.installed.program("Orvane.exe"), "installed Orvane.exe")
        # Programs with the same names outside the install folder.
        outside = os.path.join(self.scratch, "elsewhere")
        os.makedirs(outside)
        shutil.copyfile(self.options.helper, os.path.join(outside, "Orvane.exe"))
        shutil.copyfile(self.options.node_exe, os.path.join(outside, "node.exe"))
        other_shell = self.start_listener(self.wine.windows_path(os.path.join(outside, "Orvane.exe")), "another Orvane.exe")
        other_node = self.start_idle_node(self.wine.windows_path(os.path.join(outside, "node.exe")), "another node.exe")

        self.install("upgrade over a running newer Engine")
        check(shell.poll() is not None, "the Orvane.exe running from the install folder was ended")
        check(engine.poll() is not None and port_free(), "the Engine running from the install folder was ended")
        check(other_shell.poll() is None, "an Orvane.exe running from elsewhere still runs")
        check(other_node.poll() is None, "a node.exe running from elsewhere still runs")
        check(engine_version(self.installed.engine) == newer
              and os.path.exists(os.path.join(self.installed.engine, SENTINEL)),
              f"the newer Engine {newer} is kept as it was", sorted(file_tree(self.installed.engine)))
        self.check_installation("upgrade over a newer Engine", engine_kept=True)
        self.stop_all()

    def options_by_switches(self):
        """The silent installer takes the options as switches, and an upgrade keeps the choices made."""
        self.install("options by switches", "/STARTMENU=0", "/DESKTOP=1", "/AUTOSTART=0")
        self.check_options("options by switches", start_menu=False, desktop=True, autostart=False)
        self.install("an upgrade without switches")
        self.check_options("an upgrade without switches", start_menu=False, desktop=True, autostart=False)
        self.install("the default options by switches", "/STARTMENU=1", "/DESKTOP=0", "/AUTOSTART=1")
        self.check_installation("the default options by switches")

    def register_stand_in_runtime(self):
        """The desktop tests' stand-in runtime, registered as the WebView2 runtime: an Orvane.exe that starts
        writes its report, then ends with the missing-runtime message."""
        folder = os.path.join(self.scratch, "runtime")
        library = os.path.join(folder, "EBWebView", "x64", "EmbeddedBrowserWebView.dll")
        os.makedirs(os.path.dirname(library))
        shutil.copyfile(self.options.fake_runtime, library)
        self.wine.run("reg.exe", "add", "HKCU\\" + RUNTIME_KEY, "/v", "EBWebView", "/d", self.wine.windows_path(folder),
                      "/f", "/reg:32")

    def unregister_stand_in_runtime(self):
        self.wine.run("reg.exe", "delete", "HKCU\\" + RUNTIME_KEY, "/f", "/reg:32")

    def upgrade_ends_shell_and_starts_it_again(self):
        """A running Shell is asked to end, ends by itself, and the upgraded Shell is started again."""
        self.register_stand_in_runtime()
        try:
            report = os.path.join(self.scratch, "relaunch-report.txt")
            env = {"ORVANE_FAKE_RUNTIME_REPORT": self.wine.windows_path(report)}
            self.install("an upgrade with no Shell running", env=env)
            check(not os.path.exists(report), "an upgrade with no Shell running starts none")

            shutil.copyfile(self.options.helper, os.path.join(self.installed.dir, "Orvane.exe"))
            state = os.path.join(self.scratch, "shell-state.txt")
            shell = self.start(self.installed.program("Orvane.exe"), "shell", self.wine.windows_path(state))
            check(wait_until(lambda: os.path.exists(state), 60), "the Shell stand-in is running")
            self.install("an upgrade over a running Shell", env=env)
            check(wait_until(lambda: shell.poll() is not None, 10) and shell.returncode == 0,
                  "the running Shell ended by itself, with 0", shell.returncode)
            with open(state) as file:
                check(file.read() == "ended on request", "it ended on the installer's end request")
            check(wait_until(lambda: os.path.exists(report), 60),
                  "the installer started the installed Orvane.exe again, which looked for the web view's runtime")
            self.check_installation("an upgrade over a running Shell")
        finally:
            self.unregister_stand_in_runtime()
        self.stop_all()

    def downgrade_refused(self):
        """An older installer run silently over a newer installation changes nothing and says so by its code."""
        newer = next_patch(self.options.version)
        self.wine.run("reg.exe", "add", UNINSTALL_KEY, "/v", "DisplayVersion", "/d", newer, "/f")
        marker = os.path.join(self.installed.dir, "Orvane.exe")
        shutil.copyfile(self.options.helper, marker)
        completed = self.wine.run(self.options.installer, "/S")
        check(completed.returncode == 3, f"a silent downgrade from {newer} is refused with exit code 3",
              completed.returncode)
        check(filecmp.cmp(self.options.helper, marker, shallow=False), "the installed Orvane.exe is left as it was")
        version = (self.wine.registry_values(UNINSTALL_KEY) or {}).get("DisplayVersion")
        check(version == ("REG_SZ", newer), "the installation still says it is the newer version", version)
        self.install("a downgrade allowed by /ALLOWDOWNGRADE", "/ALLOWDOWNGRADE")
        self.check_installation("a downgrade allowed by /ALLOWDOWNGRADE")

    def upgrade_over_unfinished_update(self):
        set_engine_version(self.installed.engine, "0.0.1")
        with open(os.path.join(self.installed.engine, UPDATE_MARKER), "w") as file:
            file.write('{"state": "applied"}\n')
        before = {relative: open(os.path.join(self.installed.engine, relative), "rb").read()
                  for relative in file_tree(self.installed.engine) if not relative.endswith("/")}
        self.install("upgrade over an unfinished update")
        after = {relative: open(os.path.join(self.installed.engine, relative), "rb").read()
                 for relative in file_tree(self.installed.engine) if not relative.endswith("/")}
        check(after == before, "an unfinished update's Engine directory, marker included, is left for the rollback",
              sorted(after))
        self.check_installation("upgrade over an unfinished update", engine_kept=True)

    def upgrade_over_older_engine(self):
        os.remove(os.path.join(self.installed.engine, UPDATE_MARKER))
        set_engine_version(self.installed.engine, "0.0.1")
        self.install("upgrade over an older Engine")
        check(not os.path.exists(os.path.join(self.installed.engine, SENTINEL)),
              "an older Engine is replaced: none of its files is left", sorted(file_tree(self.installed.engine)))
        self.check_installation("upgrade over an older Engine")

    def click_through(self, program, *arguments, until):
        """Runs `program` while a stand-in user answers its dialogs, until `until(dialogs)` holds; gives
        the dialogs' texts as the stand-in logged them."""
        log = os.path.join(self.scratch, "dialogs.txt")
        if os.path.exists(log):
            os.remove(log)
        answerer = self.start(self.options.answerer, self.wine.windows_path(log))
        completed = self.wine.run(program, *arguments)
        check(completed.returncode == 0, f"{os.path.basename(program)} run by a person ends with 0", completed.returncode)

        def dialogs():
            with open(log, encoding="utf-8", errors="replace") as file:
                return file.read().replace("\r", "")

        wait_until(lambda: os.path.exists(log) and until(dialogs()), 60, interval=0.25)
        Wine.stop(answerer)
        return dialogs() if os.path.exists(log) else ""

    def interactive_upgrade(self):
        """An upgrade a person clicks through while the installed Engine runs: what it tells them."""
        engine = self.start_installed_engine("before an interactive upgrade")
        # Everything is answered once the installer has ended.
        dialogs = self.click_through(self.options.installer, until=lambda text: True)
        notice = RUNNING_NOTICE.format(self.installed.dir_windows, "Setup", "replace")
        check(notice in dialogs, "the installer says that it closes Orvane and its Engine", dialogs)
        check(engine.poll() is not None, "it has closed the Engine running from the install folder")
        check("Orvane needs the Microsoft Edge WebView2 Runtime, which is not installed on this computer." in dialogs
              and f"Download it from Microsoft at {self.options.download_page}" in dialogs,
              "the installer says that the WebView2 runtime is needed and where to get it", dialogs)
        check("Start Orvane" in dialogs, "the last page offers to start Orvane", dialogs)
        self.check_installation("interactive upgrade")
        self.stop_all()

    def uninstall_while_engine_runs(self):
        engine = self.start_installed_engine("before the uninstall")
        marker = os.path.join(self.installed.user_data, "WebView2", "Default", "Preferences")
        os.makedirs(os.path.dirname(marker))
        with open(marker, "w") as file:
            file.write("{}\n")
        self.uninstall_quietly("silent uninstall")
        check(engine.poll() is not None and port_free(), "the uninstaller ended the Engine running from the install folder")
        check(not os.path.lexists(self.installed.shortcut), "the Start-menu shortcut is gone")
        check(os.path.exists(marker), "the web view's data stays when the user did not ask to delete it")
        self.stop_all()

    def interactive_uninstall(self):
        """A person uninstalls from Apps & features and keeps the web view's data when asked."""
        self.install("reinstall")
        engine = self.start_installed_engine("before an interactive uninstall")
        command = (self.wine.registry_values(UNINSTALL_KEY) or {}).get("UninstallString", ("", ""))[1]
        question = USER_DATA_QUESTION.format(self.installed.user_data_windows)
        dialogs = self.click_through(command.strip('"'), until=lambda text: "Completed" in text)
        self.uninstalled("interactive uninstall")
        notice = RUNNING_NOTICE.format(self.installed.dir_windows, "Uninstall", "remove")
        check(notice in dialogs and engine.poll() is not None,
              "the uninstaller says that it closes Orvane and its Engine, and does", dialogs)
        check(question in dialogs, "the uninstaller asks whether to delete the web view's data", dialogs)
        check(os.path.isdir(self.installed.user_data), "the web view's data stays when the user answers No")

    def uninstall_with_user_data(self):
        self.install("reinstall")
        self.uninstall_quietly("silent uninstall asked to delete the web view's data", "/REMOVEUSERDATA")
        check(not os.path.lexists(self.installed.user_data), "the web view's data is gone when the user asked")

    def nothing_of_ours_is_left(self, files_before, registry_before):
        files_after, registry_after = self.snapshot()
        new_logs = (files_after - files_before) & self.installed.log_entries
        new_files = sorted(os.path.join(root, relative) for root, relative in files_after - files_before - new_logs)
        check(not new_files, "no file of ours but the user's log file is left in the user's profile", new_files)
        # The test takes away the log this run made, deepest first.
        for root, relative in sorted(new_logs, reverse=True):
            path = os.path.join(root, relative)
            if os.path.isdir(path):
                shutil.rmtree(path)
            elif os.path.lexists(path):
                os.remove(path)
        new_lines = sorted(line for line in registry_after - registry_before if "orvane" in line.lower())
        check(not new_lines, "no registry key or value of ours is left under HKCU", new_lines)
        # The other Windows tests share the prefix and may be making their own folders meanwhile.
        copies = sorted(name for name in set(os.listdir(self.installed.temp)) - self.temp_before
                        if not name.startswith(TEST_FOLDER_PREFIX))
        check(not copies, "the temporary folder holds nothing new", copies)
        pending = self.pending_renames()
        check(pending == self.pending_before, "nothing is queued for deletion at a restart", pending)

    def pending_renames(self):
        return (self.wine.registry_values(PENDING_RENAMES_KEY) or {}).get("PendingFileRenameOperations")

    def run(self):
        started = time.monotonic()

        def step(name):
            print(f"== {name} ({time.monotonic() - started:.1f} s)", flush=True)

        try:
            step("clean slate")
            self.clean_slate()
            files_before, registry_before = self.snapshot()
            self.temp_before = set(os.listdir(self.installed.temp))
            self.pending_before = self.pending_renames()
            step("fresh install")
            self.fresh_install()
            step("the installed Orvane.exe")
            self.installed_shell_without_runtime()
            self.shells_search_from_the_install_folder()
            step("the installed runtime and Engine")
            engine = self.installed_runtime_serves_engine()
            step("upgrades")
            self.upgrade_over_running_newer_engine(engine)
            self.upgrade_over_unfinished_update()
            self.upgrade_over_older_engine()
            self.options_by_switches()
            self.upgrade_ends_shell_and_starts_it_again()
            self.downgrade_refused()
            step("interactive upgrade")
            self.interactive_upgrade()
            step("uninstalls")
            self.uninstall_while_engine_runs()
            self.interactive_uninstall()
            self.uninstall_with_user_data()
            step("leftovers")
            self.nothing_of_ours_is_left(files_before, registry_before)
            step("done")
        finally:
            self.stop_all()
            shutil.rmtree(self.scratch, ignore_errors=True)
        finish()


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    for name in ("wine-run", "prefix", "installer", "stage", "node-exe", "node-license", "probe", "helper",
                 "answerer", "download-page", "version", "fake-runtime"):
        parser.add_argument("--" + name, required=True)
    InstallerTest(parser.parse_args()).run()


if __name__ == "__main__":
    main()
