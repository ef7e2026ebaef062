#!/usr/bin/python3
"""Drives Debian's headless chromium through the station's browser view.

Run by browser_view_test.cpp against a station it started with simulated Evaluators. Every check
prints what it saw; the exit code is 0 when all held, 1 on the first that failed, and 77 when
chromium or its driver is not installed (the test then skips and says why).
"""
import argparse
import csv
import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import threading
import time

SKIP = 77
CHROMIUM = '/usr/bin/chromium'
CHROMEDRIVER = '/usr/bin/chromedriver'


class check_failed(Exception):
    pass


def say(text):
    print(text, flush=True)


def wait_for(what, done, timeout_s, poll_s=0.1):
    deadline = time.monotonic() + timeout_s
    while True:
        value = done()
        if value:
            return value
        if time.monotonic() > deadline:
            raise check_failed(f'{what}: not within {timeout_s} s')
        time.sleep(poll_s)


def trust_authority(home, ca_file):
    """An NSS database in the browser's own HOME that trusts the test's certificate authority."""
    db = f'sql:{home}/.pki/nssdb'
    os.makedirs(f'{home}/.pki/nssdb', exist_ok=True)
    subprocess.run(['certutil', '-N', '-d', db, '--empty-password'], check=True)
    subprocess.run(['certutil', '-A', '-d', db, '-t', 'C,,', '-n', 'kestra test authority', '-i', ca_file], check=True)


def start_browser(home, downloads):
    from selenium import webdriver
    from selenium.webdriver.chrome.service import Service
    options = webdriver.ChromeOptions()
    options.binary_location = CHROMIUM
    for arg in ('--headless=new', '--no-sandbox', '--disable-gpu', '--disable-dev-shm-usage', '--no-first-run',
                '--disable-extensions', '--force-device-scale-factor=1', '--window-size=1280,800',
                f'--user-data-dir={home}/profile'):
        options.add_argument(arg)
    options.add_experimental_option('prefs', {'download.default_directory': downloads,
                                              'download.prompt_for_download': False})
    service = Service(CHROMEDRIVER, env={**os.environ, 'HOME': home})
    driver = webdriver.Chrome(service=service, options=options)
    driver.execute_cdp_cmd('Browser.setDownloadBehavior', {'behavior': 'allow', 'downloadPath': downloads})
    return driver


def view(driver, width, height, scheme):
    driver.execute_cdp_cmd('Emulation.setDeviceMetricsOverride',
                           {'width': width, 'height': height, 'deviceScaleFactor': 1, 'mobile': width < 600})
    driver.execute_cdp_cmd('Emulation.setEmulatedMedia',
                           {'features': [{'name': 'prefers-color-scheme', 'value': scheme}]})


def text(driver, css):
    return driver.execute_script('const e = document.querySelector(arguments[0]); return e ? e.textContent : null;', css)


def log_in(driver, base, user, password):
    from selenium.webdriver.common.by import By
    driver.get(base)
    wait_for('the log-in form', lambda: driver.find_elements(By.CSS_SELECTOR, 'form input[name="user"]'), 15)
    say(f'log-in form at {driver.current_url}')
    driver.find_element(By.NAME, 'user').send_keys(user)
    driver.find_element(By.NAME, 'password').send_keys(password)
    driver.find_element(By.CSS_SELECTOR, 'form button[type="submit"]').click()


SHOWN_PANELS = 'return [...document.querySelectorAll(".panel")].filter((p) => getComputedStyle(p).display !== "none").map((p) => p.id)'


def check_live(driver, systems, locations):
    wait_for('the link said to be live', lambda: 'live' in driver.execute_script(
        'return document.getElementById("link").className'), 15)
    # Only the installed systems take room on the page.
    wait_for(f'{systems} panels shown', lambda: len(driver.execute_script(SHOWN_PANELS)) == systems, 15)
    shown = driver.execute_script(SHOWN_PANELS)
    if shown != [f'panel-{n}' for n in range(1, systems + 1)]:
        raise check_failed(f'panels shown {shown}, expected the first {systems}')
    for n in range(1, systems + 1):
        caption = text(driver, f'#panel-{n} [data-field="caption"]')
        want = f'{n}: {locations[n - 1]}'
        if caption != want:
            raise check_failed(f'panel {n} caption {caption!r}, expected {want!r}')
    say(f'{systems} panels shown, captions as on the station')

    fields = ('speed', 'thermo', 'tvoltage', 'teff_dc', 'teff_ac')

    def reading():
        return [tuple(text(driver, f'#panel-{n} [data-field="{f}"]') for f in fields) for n in range(1, systems + 1)]

    wait_for('a value in every fed panel', lambda: all(all(v not in (None, '–') for v in r) for r in reading()), 20)
    first = reading()
    wait_for('every fed panel changing', lambda: all(a != b for a, b in zip(first, reading())), 20)
    say(f'panels changed: {first} -> {reading()}')
    # The day's span asks the station for every fed system's day, reduced to its chart's width.
    driver.execute_script('document.querySelector(".range button[data-span=\'86400\']").click()')
    asked = wait_for('the day trends asked for', lambda: (lambda names: names if len(names) >= systems else None)(
        driver.execute_script('return performance.getEntriesByType("resource").map((e) => e.name)'
                              '.filter((n) => n.includes("/api/trend?") && n.includes("span=86400"))')), 10)
    say(f'24 h: {asked[0]}')
    driver.execute_script('document.querySelector(".range button[data-span=\'3600\']").click()')
    lamps_ready = driver.execute_script(
        'return [...document.querySelectorAll(".panel:not(.not-installed) .lamp.ready.on")].length')
    if lamps_ready < 1:
        raise check_failed('no panel shows its System Ready lamp')


PAGE_WATCH = r'''
window.kestra_watch = [];
const rows = document.querySelector('#alarms tbody');
const lines = document.getElementById('status-lines');
const banner = document.getElementById('alarm-banner');
// The banner counts as seen when it stands whole in the window as it is scrolled.
const in_view = (el) => { const r = el.getBoundingClientRect(); return !el.hidden && r.height > 0 && r.top >= 0 && r.bottom <= innerHeight; };
const note = () => window.kestra_watch.push({
  t: Date.now(),
  rows: [...rows.querySelectorAll('tr')].map((tr) => ({ id: tr.dataset.alarm, cells: [...tr.cells].map((c) => c.textContent) })),
  status: lines.textContent.split('\n').slice(-4),
  banner: in_view(banner) ? banner.textContent.replace(/\s+/g, ' ').trim() : '',
  title: document.title,
  icon: document.getElementById('icon').getAttribute('href'),
});
for (const el of [rows, lines, banner]) new MutationObserver(note).observe(el, { childList: true, subtree: true, characterData: true, attributes: true });
'''


def watch_event_file(path, pattern, found):
    """Tails the station's event file from its present end; the first new line matching pattern
    goes into found with the wall-clock time (ms) it was seen, polled every 10 ms."""
    with open(path, 'rb') as f:
        f.seek(0, os.SEEK_END)
        rest = b''
        while not found.get('stop'):
            chunk = f.read()
            if chunk:
                seen = time.time() * 1000
                rest += chunk
                *lines, rest = rest.split(b'\n')
                for line in lines:
                    decoded = line.decode('cp1252').strip()
                    if pattern.search(decoded):
                        found.update(line=decoded, t=seen)
                        return
            time.sleep(0.01)


def check_alarm(driver, event_file, system, in_list, glance=False):
    """An alarm raised by the station reaches the page within a second: the time its event line
    appears in the event file against the time the page showed its status line and, with
    in_list, the alarm in the alarm list."""
    driver.execute_script(PAGE_WATCH)
    found = {}
    pattern = re.compile(rf'SRE {system} .*alarm.* ON$', re.IGNORECASE)
    watcher = threading.Thread(target=watch_event_file, args=(event_file, pattern, found), daemon=True)
    watcher.start()
    watcher.join(75)
    found['stop'] = True
    if 'line' not in found:
        raise check_failed(f'no alarm of system {system} in the event file within 75 s')
    t_file = found['t']
    event_text = found['line'].split(';', 3)[-1]

    def first(shown):
        def look():
            for entry in driver.execute_script('return window.kestra_watch'):
                if entry['t'] >= t_file - 500 and shown(entry):
                    return entry
            return None
        return look

    def in_status(entry):
        return any(line.endswith(event_text) for line in entry['status'])

    # The row of this very alarm ("SRE 2 Main Alarm DC ON": "2:main_alarm_dc"), raised anew: it
    # was absent or cleared until then, so another alarm's row cannot stand in for it.
    name = f'{system}:' + re.sub(rf'^SRE {system} (.*) ON$', r'\1', event_text).lower().replace(' ', '_')

    def listed(entry):
        return any(r['id'] == name and r['cells'][4] == 'active, not acknowledged' for r in entry['rows'])

    # Seen at a glance: the banner in view (the page scrolled to its end, as a reader of the logs
    # would have it) with the count the title carries too, and the red icon.
    def on_banner(entry):
        count = re.match(r'\((\d+)\) Kestra', entry['title'])
        return (entry['banner'] and count and f'{count.group(1)} alarm' in entry['banner']
                and entry['icon'].endswith('icon-alarm.svg'))

    earlier = [e for e in driver.execute_script('return window.kestra_watch') if e['t'] < t_file - 500]
    if earlier and listed(earlier[-1]):
        raise check_failed(f'{name} was listed as raised before its event line: {earlier[-1]["rows"]}')

    shown = [('status lines', in_status)] + ([('alarm list', listed)] if in_list else []) + (
        [('alarm banner', on_banner)] if glance else [])
    for what, test in shown:
        try:
            entry = wait_for(f'the alarm in the page\'s {what}', first(test), 3)
        except check_failed:
            say(f'looking for {event_text!r} ({name!r}); the page showed: {driver.execute_script("return window.kestra_watch")[-3:]}')
            raise
        latency = entry['t'] - t_file
        say(f'event line {found["line"]!r}: in the page\'s {what} {latency:.0f} ms after it was written'
            + (f', rows {entry["rows"]}' if test is listed else '')
            + (f', banner {entry["banner"]!r}, title {entry["title"]!r}' if test is on_banner else ''))
        if latency > 1000:
            raise check_failed(f'the alarm reached the page\'s {what} {latency:.0f} ms after its event line')


def check_glance_sizes(driver):
    """At the desk's 1280x800 and a phone's 390x844, scrolled to the end: the banner with its
    count and the engineer call's place stay in view."""
    for width, height in ((1280, 800), (390, 844)):
        view(driver, width, height, 'light')
        driver.execute_script('window.scrollTo(0, document.body.scrollHeight)')
        time.sleep(0.3)
        seen = wait_for(f'the banner in view at {width}x{height}', lambda: driver.execute_script(
            'const b = document.getElementById("alarm-banner"); const r = b.getBoundingClientRect();'
            'return !b.hidden && r.top >= 0 && r.bottom <= innerHeight ? b.textContent.replace(/\\s+/g, " ").trim() : null;'), 5)
        say(f'{width}x{height}, scrolled to the end: banner {seen!r}, title {driver.title!r}')
    view(driver, 1280, 800, 'light')
    driver.execute_script('window.scrollTo(0, 0)')


def check_csv(driver, downloads, system):
    from selenium.webdriver.common.by import By
    links = wait_for('a log to download', lambda: driver.find_elements(
        By.CSS_SELECTOR, f'#logs a[href^="/api/logs/{system}/"]'), 20)
    href = links[0].get_attribute('href')
    links[0].click()

    def downloaded():
        names = [n for n in os.listdir(downloads) if n.endswith('.csv')]
        return names[0] if names else None

    name = wait_for(f'the download of {href}', downloaded, 30)
    with open(os.path.join(downloads, name), encoding='utf-8-sig', newline='') as f:
        rows = list(csv.reader(f))
    if len(rows) < 2:
        raise check_failed(f'{name}: {len(rows)} rows')
    header, body = rows[0], rows[1:]
    ragged = [r for r in body if len(r) != len(header)]
    if ragged:
        raise check_failed(f'{name}: rows of another width than the column row {header}: {ragged[:3]}')
    numeric = [c for c in range(len(header)) if all(re.fullmatch(r'-?\d+(\.\d+)?', r[c] or 'x') for r in body)]
    if not numeric:
        raise check_failed(f'{name}: no column of numbers among {header}')
    say(f'{href}: {len(body)} rows, columns {header}')


def check_stale(driver, simulator_pid, systems):
    """Silenced Evaluators make the page say its data is stale; speaking again clears it."""
    os.kill(simulator_pid, signal.SIGUSR2)
    stale_panels = 'return document.querySelectorAll(".panel.stale").length'
    wait_for('every fed panel marked stale', lambda: driver.execute_script(stale_panels) == systems, 15)
    banner = wait_for('the stale banner', lambda: (lambda t: t if 'stale' in t.lower() else None)(
        text(driver, '#link')), 15)
    say(f'silenced: {banner!r}')
    os.kill(simulator_pid, signal.SIGUSR2)
    wait_for('the panels fresh again', lambda: driver.execute_script(stale_panels) == 0, 20)
    wait_for('the link live again', lambda: text(driver, '#link') == 'Live', 20)


def check_unreachable(driver, station_pid):
    os.kill(station_pid, signal.SIGTERM)
    banner = wait_for('the unreachable banner', lambda: (lambda t: t if 'unreachable' in t.lower() else None)(
        text(driver, '#link')), 15)
    say(f'station stopped: {banner!r}')


def check_refused(driver, url):
    """Without the test's authority the browser must not show the page: the certificate is
    what the other TLS check relies on, not a browser that takes anything."""
    driver.get(url)
    time.sleep(2)
    if driver.execute_script('return document.querySelectorAll(".panel").length'):
        raise check_failed('the page came up without the authority being trusted')
    say(f'refused without the authority: {driver.title!r}')


def serve_foreign_pages(station_url):
    """Pages of another origin on this machine (another port of 127.0.0.1), as an attacker's
    local page would be: one reads the station's live feed, one frames its login form."""
    import http.server
    ws_url = re.sub(r'^http', 'ws', station_url.rstrip('/')) + '/ws'
    pages = {
        '/feed': f"""<!doctype html><title>feed</title><script>
window.got = 0; window.ended = false;
const s = new WebSocket('{ws_url}');
s.onmessage = () => {{ window.got += 1; }};
s.onclose = s.onerror = () => {{ window.ended = true; }};
</script>""",
        '/frame': f'<!doctype html><title>frame</title><iframe id="f" src="{station_url}login"></iframe>',
    }

    class handler(http.server.BaseHTTPRequestHandler):
        def do_GET(self):
            body = pages.get(self.path, 'no such page').encode()
            self.send_response(200 if self.path in pages else 404)
            self.send_header('Content-Type', 'text/html; charset=utf-8')
            self.send_header('Content-Length', str(len(body)))
            self.end_headers()
            self.wfile.write(body)

        def log_message(self, *args):
            pass

    # Threads of their own: a connection the browser keeps open idle must not hold up shutdown.
    server = http.server.ThreadingHTTPServer(('127.0.0.1', 0), handler)
    server.daemon_threads = True
    threading.Thread(target=server.serve_forever, daemon=True).start()
    return server


def check_hostile_pages(driver, station_url):
    """The view keeps to its own origin: another page cannot read its feed nor frame it, and a
    script injected into its page does not run."""
    server = serve_foreign_pages(station_url)
    try:
        foreign = f'http://127.0.0.1:{server.server_address[1]}'
        driver.get(foreign + '/feed')
        wait_for('the foreign feed ends', lambda: driver.execute_script('return window.ended'), 10)
        got = driver.execute_script('return window.got')
        if got:
            raise check_failed(f'a page of another origin read {got} feed messages')
        say('a page of another origin cannot read the feed')
        driver.get(foreign + '/frame')
        time.sleep(1)
        driver.switch_to.frame(driver.find_element('id', 'f'))
        framed = driver.execute_script('return document.querySelectorAll("input[name=password]").length')
        driver.switch_to.default_content()
        if framed:
            raise check_failed('the login form renders in a frame of another site')
        say('the login form does not render in a frame')
    finally:
        server.shutdown()
    driver.get(station_url)
    wait_for('the page', lambda: driver.execute_script('return document.readyState') == 'complete', 10)
    ran = driver.execute_script("""
        window.injected = false;
        const s = document.createElement('script');
        s.textContent = 'window.injected = true';
        document.body.appendChild(s);
        return window.injected;""")
    if ran:
        raise check_failed('an inline script injected into the page ran')
    say('an inline script injected into the page is blocked')


def screenshots(driver, shots, tag):
    os.makedirs(shots, exist_ok=True)
    for width, height in ((1280, 800), (390, 844)):
        for scheme in ('light', 'dark'):
            view(driver, width, height, scheme)
            driver.execute_script('window.scrollTo(0, 0)')
            time.sleep(1.5)  # a resize reloads the trends; let them draw before the picture
            path = os.path.join(shots, f'{tag}-{width}x{height}-{scheme}.png')
            driver.save_screenshot(path)
            say(f'screenshot {path}')
    view(driver, 1280, 800, 'light')


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument('--url', required=True)
    parser.add_argument('--user')
    parser.add_argument('--password')
    parser.add_argument('--ca', help='certificate authority the browser is to trust')
    parser.add_argument('--systems', type=int, default=6)
    parser.add_argument('--locations', default='')
    parser.add_argument('--event-file')
    parser.add_argument('--alarm-system', type=int, default=2)
    parser.add_argument('--simulator-pid', type=int)
    parser.add_argument('--station-pid', type=int)
    parser.add_argument('--shots')
    parser.add_argument('--checks', default='live')
    args = parser.parse_args()

    for program in (CHROMIUM, CHROMEDRIVER):
        if not shutil.which(program):
            say(f'{program} is not installed')
            return SKIP
    try:
        import selenium  # noqa: F401
    except ImportError:
        say('python3-selenium is not installed')
        return SKIP

    locations = args.locations.split(',') if args.locations else [f'Engine {n}' for n in range(1, 7)]
    checks = args.checks.split(',')
    with tempfile.TemporaryDirectory(prefix='kestra-browser-') as home:
        downloads = os.path.join(home, 'downloads')
        os.makedirs(downloads)
        if args.ca:
            trust_authority(home, args.ca)
        driver = start_browser(home, downloads)
        try:
            view(driver, 1280, 800, 'light')
            if 'refused' in checks:
                check_refused(driver, args.url)
                return 0
            if args.user:
                log_in(driver, args.url, args.user, args.password)
            else:
                driver.get(args.url)
            check_live(driver, args.systems, locations)
            protocol = driver.execute_script('return location.protocol')
            say(f'page at {driver.current_url} ({protocol})')
            if args.ca and protocol != 'https:':
                raise check_failed(f'the page came over {protocol}, not HTTPS')
            if 'glance' in checks:
                driver.execute_script('window.scrollTo(0, document.body.scrollHeight)')
            if 'alarm' in checks or 'alarm-status' in checks:
                check_alarm(driver, args.event_file, args.alarm_system, 'alarm' in checks, 'glance' in checks)
            if 'glance' in checks:
                check_glance_sizes(driver)
            if 'csv' in checks:
                check_csv(driver, downloads, 1)
            if 'shots' in checks and args.shots:
                screenshots(driver, args.shots, 'page')
            if 'hostile' in checks:
                check_hostile_pages(driver, args.url)
            if 'stale' in checks:
                check_stale(driver, args.simulator_pid, args.systems)
            if 'unreachable' in checks:
                check_unreachable(driver, args.station_pid)
        except check_failed as failure:
            say(f'FAILED: {failure}')
            say(f'page text: {driver.execute_script("return document.body.innerText")[:3000]}')
            for entry in driver.get_log('browser') if hasattr(driver, 'get_log') else []:
                say(f'console: {entry}')
            return 1
        finally:
            driver.quit()
    say('all checks held')
    return 0


if __name__ == '__main__':
    sys.exit(main())
