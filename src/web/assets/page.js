// The live page: builds the six panels, follows the station's feed and fills the lists. It only
// reads: no request it makes can change the station.
'use strict';

(function () {
  const system_count = 6;
  const panels = [];
  let status_lines = null;
  let span_s = 3600;
  let last_message = 0;
  let socket_open = false;
  let snapshot_pending = null; // messages that came while the snapshot was on its way
  const dirty_trends = new Set();

  const link_state = (state, text) => {
    const el = document.getElementById('link');
    el.className = `link ${state}`;
    el.textContent = text;
  };

  const panel_of = (system) => panels[Number(system) - 1];

  const get_json = async (url) => {
    const answer = await fetch(url, { cache: 'no-store' });
    if (!answer.ok) throw new Error(`${url}: ${answer.status}`);
    return answer.json();
  };

  function redraw_trends_soon(panel) {
    if (!dirty_trends.size) requestAnimationFrame(() => {
      for (const p of dirty_trends) p.trend.draw();
      dirty_trends.clear();
    });
    dirty_trends.add(panel);
  }

  function apply(message) {
    const panel = message.system !== undefined ? panel_of(message.system) : null;
    switch (message.type) {
      case 'hello':
        if (message.station) {
          document.getElementById('station').textContent = message.station;
          kestra.base_title = `Kestra \u2014 ${message.station}`;
        }
        for (const sys of message.systems || []) panel_of(sys.system)?.set_installed(!!sys.installed, sys.location);
        // Only the installed systems take room; the grid gets as many rows as they need.
        document.getElementById('panels').dataset.count = String(panels.filter((p) => p.installed).length);
        kestra.show_alarm_banner(kestra.alarm_rows);
        break;
      case 'panel':
        if (!panel) break;
        panel.last_update = performance.now();
        panel.mark_quiet(false);
        panel.apply(Object.fromEntries(Object.entries(message).filter(([k]) => k !== 'type' && k !== 'system')));
        break;
      case 'trend':
        if (!panel) break;
        panel.last_update = performance.now();
        panel.mark_quiet(false);
        if (message.names) panel.trend.rename(message.names);
        // Points coalesced by the station come with their min and max.
        panel.trend.merge(message.t, message.min || message.v, message.max || message.v);
        redraw_trends_soon(panel);
        break;
      case 'status':
        status_lines.add(message.text);
        break;
      case 'alarms':
        if ('engineer_call' in message) kestra.engineer_call = message.engineer_call;
        kestra.show_alarms(message.rows);
        break;
      case 'bars':
        if (panel) kestra.draw_bars(panel.bars_canvas, message);
        break;
      case 'polar':
        if (panel) kestra.draw_polar(panel.polar_canvas, message);
        break;
      default:
        break;
    }
  }

  // The station's snapshot gives the last status lines; the socket itself opens with every
  // panel whole and the alarm list, so those are taken from it alone and never overwritten by
  // an older copy.
  function apply_snapshot(state) {
    status_lines.replace(state.status || []);
  }

  async function load_snapshot() {
    snapshot_pending = [];
    try {
      apply_snapshot(await get_json('/api/state'));
    } catch (error) {
      console.warn('kestra: no snapshot', error);
    }
    const queued = snapshot_pending;
    snapshot_pending = null;
    for (const m of queued) {
      // Lines the snapshot already holds are not shown twice.
      if (m.type === 'status' && status_lines.lines.slice(-queued.length).includes(m.text)) continue;
      apply(m);
    }
  }

  async function load_trend(panel) {
    if (!panel.installed) return;
    const canvas = panel.trend.canvas;
    const width = Math.max(50, Math.round(canvas.clientWidth) - 34);
    try {
      const reduced = await get_json(`/api/trend?system=${panel.system}&span=${span_s}&width=${width}`);
      panel.trend.load(span_s * 1000, width, reduced);
    } catch (error) {
      console.warn('kestra: no trend', error);
    }
  }

  const load_trends = () => panels.forEach(load_trend);

  async function load_logs() {
    try {
      kestra.show_logs(await get_json('/api/logs'));
    } catch (error) {
      console.warn('kestra: no log list', error);
    }
  }

  const feed = new kestra.feed({
    open() {
      socket_open = true;
      last_message = performance.now();
      link_state('connecting', 'Connected, waiting for data…');
    },
    message(m) {
      last_message = performance.now();
      if (document.getElementById('link').classList.contains('connecting')) link_state('live', 'Live');
      if (m.type === 'hello') {
        apply(m);
        load_snapshot().then(load_trends);
        load_logs();
        return;
      }
      if (snapshot_pending) snapshot_pending.push(m); else apply(m);
    },
    down(retry_s) {
      socket_open = false;
      link_state('down', `Station unreachable: the connection is closed. Trying again in ${retry_s} s…`);
      for (const p of panels) p.mark_quiet(true);
    },
    login_needed() {
      location.assign('/login');
    },
  });

  // Once a second: how long since the station last said anything, overall and per system. The
  // station marks a system stale itself when its Evaluator stops sending; its chart keeps
  // sampling the last values meanwhile, so the socket alone does not go quiet.
  function watch_staleness() {
    const now = performance.now();
    for (const p of panels) p.mark_quiet(p.installed && now - p.last_update > kestra.stale_after_ms);
    if (!socket_open) return;
    const installed = panels.filter((p) => p.installed);
    if (now - last_message > kestra.stale_after_ms) {
      link_state('stale', `Data stale: no update for ${Math.round((now - last_message) / 1000)} s`);
    } else if (installed.length && installed.every((p) => p.is_stale())) {
      link_state('stale', 'Data stale: no Evaluator is sending');
    } else if (!document.getElementById('link').classList.contains('live')) {
      link_state('live', 'Live');
    }
  }

  function choose_span(button) {
    span_s = Number(button.dataset.span);
    for (const b of document.querySelectorAll('.range button')) b.setAttribute('aria-pressed', String(b === button));
    load_trends();
  }

  document.addEventListener('DOMContentLoaded', () => {
    const template = document.getElementById('panel-template');
    const box = document.getElementById('panels');
    for (let n = 1; n <= system_count; ++n) {
      const panel = new kestra.panel(n, template);
      panels.push(panel);
      box.append(panel.root);
      kestra.draw_polar(panel.polar_canvas, null);
      kestra.draw_bars(panel.bars_canvas, null);
    }
    status_lines = new kestra.status_lines(document.getElementById('status-lines'));
    for (const b of document.querySelectorAll('.range button')) b.addEventListener('click', () => choose_span(b));
    let resize_timer = 0;
    window.addEventListener('resize', () => {
      clearTimeout(resize_timer);
      resize_timer = setTimeout(load_trends, 300);
    });
    setInterval(watch_staleness, 1000);
    setInterval(load_logs, 60 * 1000);
    feed.connect();
  });
})();
