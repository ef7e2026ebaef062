// The engine diagrams of a panel: the polar curve around its reference circle and the
// per-cylinder bars, redrawn whenever the station evaluates a new engine cycle.
'use strict';
window.kestra = window.kestra || {};

// The closed curve of one engine cycle's block around the reference circle of radius 30: sample 0
// at the top, running clockwise, each sample's distance from the block's mean scaled out from the
// circle. Without the station's scale the largest deviation is drawn 20 out from the circle.
kestra.polar_points = function (block, scale) {
  const samples = (block || []).map(Number).filter(Number.isFinite);
  if (samples.length < 2) return [];
  const mean = samples.reduce((a, b) => a + b, 0) / samples.length;
  if (mean <= 0) return [];
  const spread = Math.max(...samples.map((v) => Math.abs(v - mean)));
  const k = Number.isFinite(scale) && scale > 0 ? scale : spread > 0 ? 20 / spread : 0;
  const step = 6.283 / 255;
  return samples.map((v, i) => {
    const angle = 3.1415 / 2 - i * step;
    const r = (v - mean) * k + 30;
    return [r * Math.cos(angle), r * Math.sin(angle)];
  });
};

kestra.draw_polar = function (canvas, polar) {
  const { ctx, w, h } = kestra.fit_canvas(canvas);
  ctx.clearRect(0, 0, w, h);
  const axis_min = polar?.axis_min ?? -65;
  const axis_span = polar?.axis_span ?? 130;
  const scale = Math.min(w, h) / axis_span;
  const px = (x) => w / 2 + (x - (axis_min + axis_span / 2)) * scale;
  const py = (y) => h / 2 - (y - (axis_min + axis_span / 2)) * scale;

  ctx.strokeStyle = '#3b4148';
  ctx.lineWidth = 1;
  ctx.beginPath();
  ctx.moveTo(px(0), 0); ctx.lineTo(px(0), h);
  ctx.moveTo(0, py(0)); ctx.lineTo(w, py(0));
  ctx.stroke();
  // The reference circle: a sample equal to the cycle's mean lies on it.
  ctx.strokeStyle = '#ffffff';
  ctx.beginPath();
  ctx.arc(px(0), py(0), 30 * scale, 0, 2 * Math.PI);
  ctx.stroke();

  // Thermosignal red and angular blue, as the station's XY plot draws them.
  for (const [kind, colour] of [['thermo', '#ff2020'], ['angular', '#3060ff']]) {
    const points = kestra.polar_points(polar?.[kind], polar?.[`scale_${kind}`]);
    if (points.length < 2) continue;
    ctx.strokeStyle = colour;
    ctx.beginPath();
    points.forEach(([x, y], i) => (i ? ctx.lineTo(px(x), py(y)) : ctx.moveTo(px(x), py(y))));
    ctx.closePath();
    ctx.stroke();
  }
};

// Bars per cylinder, in the order the station gives them: the deviation of each cylinder's
// speed (green) and thermosignal (orange), scaled to the largest.
kestra.draw_bars = function (canvas, bars) {
  const { ctx, w, h } = kestra.fit_canvas(canvas);
  ctx.clearRect(0, 0, w, h);
  const sets = [
    { values: bars?.speed_dev || [], colour: '#3ecf62' },
    { values: bars?.thermo_dev || [], colour: '#ff9a1a' },
  ];
  const n = Math.max(Number(bars?.cylinders) || 0, ...sets.map((s) => s.values.length));
  // The zero line in the middle while any value is below it, else at the bottom.
  const below = sets.some((set) => set.values.some((v) => Number(v) < 0));
  const zero = below ? (h - 12) / 2 : h - 12;
  ctx.strokeStyle = '#6b737b';
  ctx.beginPath(); ctx.moveTo(0, zero + 0.5); ctx.lineTo(w, zero + 0.5); ctx.stroke();
  if (!n) return;
  const peak = Math.max(1e-9, ...sets.flatMap((s) => s.values.map((v) => Math.abs(Number(v) || 0))));
  const slot = w / n;
  const bar_w = Math.max(1, (slot - 3) / sets.length);
  ctx.font = '9px "DejaVu Sans", sans-serif';
  ctx.textAlign = 'center';
  ctx.textBaseline = 'bottom';
  for (let i = 0; i < n; ++i) {
    sets.forEach((set, j) => {
      const v = Number(set.values[i]) || 0;
      const len = (v / peak) * (below ? zero - 2 : zero - 4);
      ctx.fillStyle = set.colour;
      ctx.fillRect(i * slot + 1.5 + j * bar_w, Math.min(zero, zero - len), bar_w - 0.5, Math.abs(len));
    });
    ctx.fillStyle = '#b8bec4';
    ctx.fillText(String(i + 1), i * slot + slot / 2, h);
  }
};
