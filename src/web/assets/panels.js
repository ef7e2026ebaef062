// The six sensor panels. A panel keeps what it was last told and changes only the fields of
// each update, so a message with one changed value touches one element.
'use strict';
window.kestra = window.kestra || {};

kestra.panel = class {
  constructor(system, template) {
    this.system = system;
    this.root = template.content.firstElementChild.cloneNode(true);
    this.root.id = `panel-${system}`;
    this.root.dataset.system = String(system);
    this.fields = {};
    for (const el of this.root.querySelectorAll('[data-field]')) this.fields[el.dataset.field] = el;
    this.lamps = {};
    for (const el of this.root.querySelectorAll('[data-lamp]')) this.lamps[el.dataset.lamp] = el;
    this.inhibit = this.root.querySelector('.inhibit');
    this.thermo_fill = this.root.querySelector('.vbar .fill');
    this.speed_fill = this.root.querySelector('.hbar .fill');
    this.polar_canvas = this.root.querySelector('canvas.polar');
    this.bars_canvas = this.root.querySelector('canvas.bars');
    this.trend = new kestra.trend_chart(this.root.querySelector('canvas.trend-canvas'), this.root.querySelector('.legend'));
    this.values = {};
    this.installed = false;
    this.server_stale = false;
    this.quiet = false;
    this.last_update = 0;
    this.set_installed(false, '');
  }

  set_installed(installed, location) {
    this.installed = installed;
    this.root.classList.toggle('not-installed', !installed);
    this.apply({ location });
  }

  // One panel message: only the fields it carries change.
  apply(changes) {
    const f = kestra.format;
    const text = (name, value) => { if (this.fields[name]) this.fields[name].textContent = value; };
    for (const [key, value] of Object.entries(changes)) {
      this.values[key] = value;
      switch (key) {
        case 'location':
          text('caption', this.installed ? `${this.system}: ${value ?? ''}` : 'not installed');
          break;
        case 'thermo':
          text('thermo', f.number(value));
          this.thermo_fill.style.height = `${Math.max(0, Math.min(100, (Number(value) || 0) / 1.25))}%`;
          break;
        case 'speed':
          text('speed', f.number(value));
          this.speed_fill.style.width = `${Math.max(0, Math.min(100, (Number(value) || 0) / this.speed_scale() * 100))}%`;
          break;
        case 'tvoltage': text('tvoltage', f.number(value, 2)); break;
        case 'teff_dc': text('teff_dc', f.number(value)); break;
        case 'teff_ac': text('teff_ac', f.number(value)); break;
        case 'lamps':
          for (const [lamp, on] of Object.entries(value || {})) this.lamps[lamp]?.classList.toggle('on', !!on);
          this.root.classList.toggle('in-alarm', !!value?.alarm);
          break;
        case 'status': text('status', value ?? ''); break;
        case 'inhibit_s':
          this.inhibit.hidden = value === null || value === undefined;
          text('inhibit', `${f.number(value)} s`);
          break;
        case 'units':
          // The thermosignal display shows Tsig or Teff, as the operator chose on the station.
          if (value?.thermo) text('thermo_label', value.thermo);
          if (value?.tvoltage) text('tvoltage_unit', value.tvoltage);
          // The speed's unit names the divisor of the trend's speed trace ("RPM /10").
          if (value?.speed) this.trend.rename({ speed: value.speed });
          break;
        case 'stale':
          this.server_stale = !!value;
          this.show_stale();
          break;
        default: break;
      }
    }
  }

  // The speed bar's full scale: the next of the station's gauge scales above the speed.
  speed_scale() {
    const speed = Number(this.values.speed) || 0;
    return [120, 300, 700, 1400, 2800, 5600].find((s) => speed <= s) || Math.max(1, speed);
  }

  // Stale when the station says so, or when nothing came for this system for a while.
  mark_quiet(quiet) {
    if (this.quiet === quiet) return;
    this.quiet = quiet;
    this.show_stale();
  }

  is_stale() { return this.installed && (this.server_stale || this.quiet); }

  show_stale() {
    this.root.classList.toggle('stale', this.is_stale());
  }
};
