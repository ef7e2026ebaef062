// A system's trend chart on a canvas: one min/max column per pixel, as the station keeps them.
// The station reduces its history to the canvas width; live points then fall into the column of
// their time, and the chart scrolls when a point opens a column past the right edge.
// Drawn on a canvas of our own rather than with a chart library: the data already comes as one
// min/max column per pixel, so drawing is a stroke per column and trace; the bars and the polar
// curve need a canvas of their own anyway; and the station has no third-party script to pin,
// license and serve.
'use strict';
window.kestra = window.kestra || {};

// The six traces of the station's chart, in its colours; the speed's legend follows the divisor
// the station chose.
kestra.trend_traces = [
  { key: 'tsig', name: 'Tsig %DCA', colour: '#ff0000' },
  { key: 'speed', name: 'RPM', colour: '#3060ff' },
  { key: 'talm', name: 'TAlm 100%', colour: '#ff8000' },
  { key: 'tmv', name: 'TmV x50', colour: '#00c000' },
  { key: 'teff_dc', name: 'Teff %DCA', colour: '#c000c0' },
  { key: 'teff_ac', name: 'Teff %ACA', colour: '#ffffff' },
];

kestra.trend_chart = class {
  constructor(canvas, legend) {
    this.canvas = canvas;
    this.legend = legend;
    this.span_ms = 3600 * 1000;
    this.width = 0;
    this.columns = new Map(); // column number (time / column length) -> {key: [min, max]}
    this.last_column = null;
    this.names = {};
    this.y_max = 150;
    this.draw_legend();
  }

  column_ms() { return this.span_ms / Math.max(1, this.width); }

  // The station's reduced history: the start time of each column and per trace the min and
  // max of each column (null where the trace has no value).
  load(span_ms, width, reduced) {
    this.span_ms = span_ms;
    this.width = width;
    this.columns.clear();
    this.last_column = null;
    if (reduced.names) this.rename(reduced.names);
    const times = reduced.t || [];
    const traces = reduced.traces || {};
    times.forEach((t, i) => {
      const mins = {}, maxs = {};
      for (const [key, span] of Object.entries(traces)) {
        if (typeof span.min?.[i] === 'number' && typeof span.max?.[i] === 'number') {
          mins[key] = span.min[i];
          maxs[key] = span.max[i];
        }
      }
      // Half a column in: a column's start time rounded to the millisecond stays in its column.
      this.merge(t + this.column_ms() / 2, mins, maxs);
    });
    this.draw();
  }

  rename(names) {
    let changed = false;
    for (const [key, name] of Object.entries(names)) {
      if (this.names[key] !== name) { this.names[key] = name; changed = true; }
    }
    if (changed) this.draw_legend();
  }

  merge(t, mins, maxs) {
    if (!this.width || typeof t !== 'number') return;
    const k = Math.floor(t / this.column_ms());
    let col = this.columns.get(k);
    if (!col) { col = {}; this.columns.set(k, col); }
    for (const trace of kestra.trend_traces) {
      const lo = mins ? mins[trace.key] : undefined;
      const hi = maxs ? maxs[trace.key] : undefined;
      if (typeof lo !== 'number' || typeof hi !== 'number') continue;
      const had = col[trace.key];
      col[trace.key] = had ? [Math.min(had[0], lo), Math.max(had[1], hi)] : [lo, hi];
    }
    if (this.last_column === null || k > this.last_column) {
      this.last_column = k;
      // Columns that scrolled out of the chart are forgotten.
      for (const old of this.columns.keys()) if (old <= k - this.width) this.columns.delete(old);
    }
  }

  draw_legend() {
    if (!this.legend) return;
    this.legend.replaceChildren(...kestra.trend_traces.map((trace) => {
      const li = document.createElement('li');
      li.style.setProperty('--swatch', trace.colour);
      li.textContent = this.names[trace.key] || trace.name;
      return li;
    }));
  }

  draw() {
    const { ctx, w, h } = kestra.fit_canvas(this.canvas);
    const left = 30, bottom = 16, top = 7, right = 4;
    const plot_w = w - left - right, plot_h = h - top - bottom;
    ctx.clearRect(0, 0, w, h);
    ctx.font = '10px "DejaVu Sans", sans-serif';
    ctx.lineWidth = 1;
    const y = (v) => top + plot_h * (1 - Math.max(0, Math.min(this.y_max, v)) / this.y_max);

    ctx.strokeStyle = '#3b4148';
    ctx.fillStyle = '#b8bec4';
    ctx.textAlign = 'right';
    ctx.textBaseline = 'middle';
    for (let v = 0; v <= this.y_max; v += 25) {
      const yy = Math.round(y(v)) + 0.5;
      ctx.beginPath(); ctx.moveTo(left, yy); ctx.lineTo(left + plot_w, yy); ctx.stroke();
      ctx.fillText(String(v), left - 4, yy);
    }
    if (this.last_column === null || !this.width) return;

    const col_ms = this.column_ms();
    const first = this.last_column - this.width + 1;
    const x = (k) => left + ((k - first) / Math.max(1, this.width - 1)) * plot_w;

    // Time ticks: four or five labels over the span.
    ctx.textAlign = 'center';
    ctx.textBaseline = 'top';
    const tick_ms = this.span_ms <= 3600 * 1000 ? 15 * 60 * 1000 : 4 * 3600 * 1000;
    const end_ms = (this.last_column + 1) * col_ms;
    for (let t = Math.ceil((end_ms - this.span_ms) / tick_ms) * tick_ms; t <= end_ms; t += tick_ms) {
      const xx = Math.round(x(t / col_ms)) + 0.5;
      if (xx < left || xx > left + plot_w) continue;
      ctx.beginPath(); ctx.moveTo(xx, top); ctx.lineTo(xx, top + plot_h); ctx.stroke();
      // Labels near the edges stay inside the canvas.
      ctx.textAlign = xx < left + 20 ? 'left' : xx > left + plot_w - 20 ? 'right' : 'center';
      ctx.fillText(kestra.format.clock(t, false), xx, top + plot_h + 3);
    }

    for (const trace of kestra.trend_traces) {
      ctx.strokeStyle = trace.colour;
      ctx.beginPath();
      let joined = false;
      for (let k = first; k <= this.last_column; ++k) {
        const span = this.columns.get(k)?.[trace.key];
        if (!span) { joined = false; continue; }
        const xx = x(k);
        if (joined) ctx.lineTo(xx, y(span[0])); else ctx.moveTo(xx, y(span[0]));
        ctx.lineTo(xx, y(span[1]));
        joined = true;
      }
      ctx.stroke();
    }
  }
};
