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
  // The station sends ISO 8601 times with their UTC offset; they are shown in the browser's
  // own time zone, dates day-first as on the station's screen.
  time(iso) {
    if (!iso) return '';
    const d = new Date(iso);
    if (Number.isNaN(d.getTime())) return String(iso);
    const two = (n) => String(n).padStart(2, '0');
    return `${two(d.getMonth() + 1)}-${two(d.getDate())}-${d.getFullYear()} `
      + `${two(d.getHours())}:${two(d.getMinutes())}:${two(d.getSeconds())}`;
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
