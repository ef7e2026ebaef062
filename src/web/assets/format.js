// Small helpers the page's scripts share: number and time texts, element look-ups.
'use strict';
window.kestra = window.kestra || {};

kestra.format = {
  // Whole numbers as they are, others with the given decimals; nothing known as a dash.
  number(value, decimals = 0) {
    if (value === null || value === undefined || value === '' || Number.isNaN(Number(value))) return '–';
    const n = Number(value);
    return Number.isInteger(n) && decimals === 0 ? String(n) : n.toFixed(decimals);
  },
  // The station sends ISO 8601 times with its UTC offset; they are shown as the station's own
  // time with that offset ("2026-12-13 21:52:17 +01:00"), whatever zone the browser is in, so a
  // time reads the same on board and ashore and matches the logs.
  time(iso) {
    if (!iso) return '';
    const m = /^(\d{4}-\d{2}-\d{2})T(\d{2}:\d{2}:\d{2})(?:\.\d+)?(Z|[+-]\d{2}:\d{2})$/.exec(String(iso));
    if (!m) return String(iso);
    return `${m[1]} ${m[2]} ${m[3] === 'Z' ? '+00:00' : m[3]}`;
  },
  // What an operator reads for an alarm's state.
  alarm_state(state) {
    return {
      'active-unacknowledged': 'active, not acknowledged',
      'active-acknowledged': 'active, acknowledged',
      'cleared-unacknowledged': 'cleared, not acknowledged',
      normal: 'normal',
    }[state] ?? String(state ?? '');
  },
  clock(ms, with_seconds) {
    const d = new Date(ms);
    const two = (n) => String(n).padStart(2, '0');
    return `${two(d.getHours())}:${two(d.getMinutes())}` + (with_seconds ? `:${two(d.getSeconds())}` : '');
  },
};

// Sizes a canvas's backing store to its laid-out size, so lines stay sharp on any screen;
// returns the size in CSS pixels.
kestra.fit_canvas = function (canvas) {
  const ratio = window.devicePixelRatio || 1;
  const w = Math.max(1, Math.round(canvas.clientWidth));
  const h = Math.max(1, Math.round(canvas.clientHeight));
  if (canvas.width !== Math.round(w * ratio) || canvas.height !== Math.round(h * ratio)) {
    canvas.width = Math.round(w * ratio);
    canvas.height = Math.round(h * ratio);
  }
  const ctx = canvas.getContext('2d');
  ctx.setTransform(ratio, 0, 0, ratio, 0, 0);
  return { ctx, w, h };
};
