"""The results as one Markdown table, with the machine they were measured on."""
import datetime
import os
import platform
import statistics
import subprocess

from probes import PORT

NONE = '–'


def machine():
    with open('/proc/cpuinfo') as cpuinfo:
        models = [line.split(':', 1)[1].strip() for line in cpuinfo if line.startswith('model name')]
    with open('/proc/meminfo') as meminfo:
        memory_kib = int(next(line for line in meminfo if line.startswith('MemTotal:')).split()[1])
    with open('/proc/sys/kernel/osrelease') as release:
        kernel = release.read().strip()
    node = subprocess.run(['node', '--version'], capture_output=True, text=True).stdout.strip()
    return {'CPU': models[0] if models else platform.processor(), 'cores': str(len(models) or os.cpu_count()),
            'memory': f'{memory_kib / 1024 / 1024:.1f} GiB', 'kernel': f'Linux {kernel}', 'Node': node,
            'date': datetime.datetime.now(datetime.timezone.utc).strftime('%Y-%m-%d %H:%M UTC')}


def times(samples):
    """Median in ms, with the range and the number of samples."""
    if not samples:
        return NONE
    ms = [s * 1000 for s in samples]
    return f'{statistics.median(ms):.0f} ms ({min(ms):.0f}–{max(ms):.0f}, n={len(ms)})'


def usage(group):
    if not group:
        return NONE
    share = f' ({group["processes"]} processes)' if group['processes'] > 1 else ''
    return f'{group["cpu_ms"]:.0f} ms CPU, {group["rss_kib"] / 1024:.1f} MiB RSS{share}'


def together(group):
    return usage(group) + f', {group["pss_kib"] / 1024:.1f} MiB PSS'


def change(growth, key):
    """Before → after (difference, difference per restart); RSS in MiB with the difference in KiB."""
    before, after = growth['after_one'][key], growth['after_all'][key]
    per_restart = (after - before) / (growth['restarts'] - 1)
    if key == 'rss_kib':
        return (f'{before / 1024:.1f} → {after / 1024:.1f} MiB '
                f'({after - before:+.0f} KiB, {per_restart:+.1f} KiB/restart)')
    return f'{before:g} → {after:g} ({after - before:+g}, {per_restart:+.2f}/restart)'


def processes(growth):
    """The supervisor's processes besides the Engine, before → after, and its keepers among them."""
    text = change(growth, 'processes')
    if 'keepers' in growth['after_one']:
        text += f', of them Engine keepers {growth["after_one"]["keepers"]:g} → {growth["after_all"]["keepers"]:g}'
    return text


def adopted(result):
    """Restart latencies of an adopted Engine, and how many of its exits left the service down."""
    if not result.get('adopted_restart') and not result.get('adopted_not_relaunched'):
        return NONE
    text = times(result.get('adopted_restart'))
    if down := result.get('adopted_not_relaunched'):
        text += f'; no new Engine within 30 s after {down} of {down + len(result.get("adopted_restart", []))} exits'
    return text


def by_hand(floor):
    if not floor['samples']:
        return NONE
    return times(floor['samples']) + (f'; {floor["left_out"]} left out' if floor['left_out'] else '')


def rows(results, floor, footprint_s, growth_restarts):
    def each(field, show):
        return [show(result.get(field)) for result in results.values()]

    def startup(event):
        return lambda s: times(s.get(event)) if s and s.get(event) else NONE

    def nested(field, key):
        return [usage(result.get(field, {}).get(key)) for result in results.values()]

    def grown(key):
        return each('growth', lambda g: change(g, key) if g else NONE)

    return [
        ('Restart: Engine exits with 99 → new Engine answers /health', each('restart', times)),
        ('Restart of an adopted Engine: Shell quit from the tray and started again, Engine exits with 99 → '
         'new Engine answers /health', [adopted(result) for result in results.values()]),
        # Measured once, with no supervisor: each column's restarts read against the same figure.
        ('Floor: the Engine started by hand (`node orvane-engine.mjs`, no supervisor) → it answers /health',
         [by_hand(floor)] * len(results)),
        ('Start-up: launch → "[shell] engine spawned" on stderr', each('startup', startup('spawn'))),
        ('Start-up: launch → Engine answers /health', each('startup', startup('health'))),
        ('Start-up: launch → Engine has served the page\'s "/"', each('startup', startup('page'))),
        (f'At rest {footprint_s} s, supervisor process', nested('footprint', 'supervisor')),
        (f'At rest {footprint_s} s, web view helpers', nested('footprint', 'helpers')),
        (f'At rest {footprint_s} s, the Engine\'s keeper (orvane-keeper)', nested('footprint', 'keeper')),
        (f'At rest {footprint_s} s, the Engine (for reference)', nested('footprint', 'engine')),
        (f'Window hidden {footprint_s} s, Shell and web view helpers together',
         each('hidden', lambda h: together(h['hidden']) if h else NONE)),
        (f'Hidden past the page\'s release, {footprint_s} s, Shell and web view helpers together',
         each('hidden', lambda h: together(h['released']) + f' (released {h["released_after_s"]:.0f} s after the hide)'
              if h else NONE)),
        ('Show after the release → Engine has served the page\'s "/"',
         each('hidden', lambda h: times(h['show_to_page']) if h else NONE)),
        ('Show after the release → first paint of the page',
         each('hidden', lambda h: times(h['show_to_paint']) if h else NONE)),
        ('Stop command → port 9876 free', each('stop', times)),
        ('Start command → Engine answers /health', each('start', times)),
        (f'Supervisor RSS after 1 → {growth_restarts} restarts', grown('rss_kib')),
        (f'Supervisor open fds after 1 → {growth_restarts} restarts', grown('fds')),
        (f'Supervisor threads after 1 → {growth_restarts} restarts', grown('threads')),
        (f'Supervisor\'s processes besides the Engine after 1 → {growth_restarts} restarts',
         each('growth', lambda g: processes(g) if g else NONE)),
        (f'Restart latency over those {growth_restarts} restarts (back to back)',
         each('growth', lambda g: times(g['latencies']) if g else NONE)),
        (f'Samples left out: another program used port {PORT} or our Engine',
         each('left_out', lambda n: str(n or 0))),
    ]


def markdown(results, floor, footprint_s, growth_restarts, elapsed_s):
    names = list(results)
    lines = ['| Figure | ' + ' | '.join(names) + ' |', '|---' * (len(names) + 1) + '|']
    for label, cells in rows(results, floor, footprint_s, growth_restarts):
        lines.append(f'| {label} | ' + ' | '.join(cells) + ' |')
    lines.append('')
    lines.append('Machine: ' + ', '.join(f'{key} {value}' for key, value in machine().items())
                 + f'; the run took {elapsed_s / 60:.1f} min.')
    return '\n'.join(lines) + '\n'
