// The page's lists: the alarm list, the last status lines and the logs to download.
'use strict';
window.kestra = window.kestra || {};

kestra.status_line_limit = 100;

kestra.show_alarms = function (rows) {
  const f = kestra.format;
  const body = document.querySelector('#alarms tbody');
  const headings = [...document.querySelectorAll('#alarms thead th')].map((th) => th.textContent);
  body.replaceChildren(...(rows || []).map((row) => {
    const tr = document.createElement('tr');
    tr.dataset.alarm = `${row.system}:${row.alarm_id}`;
    const state = String(row.state ?? '');
    // Colours as on the station's list: active red, cleared but unacknowledged amber.
    tr.dataset.state = state;
    const acknowledged = row.acknowledged ? `${row.by || '?'}, ${f.time(row.acknowledged)}` : '';
    const cells = [`${row.system}: ${row.location ?? ''}`, row.text ?? row.alarm_id, f.time(row.raised),
      f.time(row.cleared), f.alarm_state(state), acknowledged];
    cells.forEach((cell, i) => {
      const td = document.createElement('td');
      td.textContent = cell;
      // A phone shows each row as lines of "name: value".
      td.dataset.label = headings[i];
      tr.append(td);
    });
    return tr;
  }));
  document.getElementById('alarms-empty').hidden = body.children.length > 0;
  kestra.show_alarm_banner(rows || []);
};

// The alarm at a glance, whatever is scrolled into view: the banner at the top of the page with
// the alarms nobody has acknowledged yet and the engineer call, the count in the tab's title and
// a red icon, so a tab in the background says it too.
kestra.engineer_call = null;
kestra.alarm_rows = [];
kestra.base_title = 'Kestra Data Logger';

kestra.show_alarm_banner = function (rows) {
  kestra.alarm_rows = rows;
  const waiting = rows.filter((r) => r.state === 'active-unacknowledged' || r.state === 'cleared-unacknowledged');
  const call = kestra.engineer_call;
  const banner = document.getElementById('alarm-banner');
  banner.hidden = waiting.length === 0 && !call?.on;
  banner.classList.toggle('quiet', waiting.length === 0);
  document.getElementById('alarm-count').textContent = waiting.length === 1
    ? '1 alarm not acknowledged' : `${waiting.length} alarms not acknowledged`;
  const newest = waiting.slice().sort((a, b) => String(b.raised).localeCompare(String(a.raised)))[0];
  document.getElementById('alarm-newest').textContent = newest
    ? `${newest.system}: ${newest.location ?? ''} – ${newest.text ?? newest.alarm_id}, ${kestra.format.alarm_state(newest.state)}` : '';
  const engineer = document.getElementById('engineer-call');
  engineer.hidden = !call?.on;
  engineer.textContent = call?.on ? (call.text || 'Engineer call') : '';
  document.title = waiting.length ? `(${waiting.length}) ${kestra.base_title}` : kestra.base_title;
  document.getElementById('icon').href = waiting.length || call?.on ? '/assets/icon-alarm.svg' : '/assets/icon.svg';
};

kestra.show_engineer_call = function (call) {
  kestra.engineer_call = call || null;
  kestra.show_alarm_banner(kestra.alarm_rows);
};

kestra.status_lines = class {
  constructor(pre) {
    this.pre = pre;
    this.lines = [];
  }

  replace(lines) {
    this.lines = (lines || []).slice(-kestra.status_line_limit);
    this.render();
  }

  add(line) {
    this.lines.push(line);
    if (this.lines.length > kestra.status_line_limit) this.lines.splice(0, this.lines.length - kestra.status_line_limit);
    this.render();
  }

  // Newest at the bottom, as on the station; a reader who scrolled up is left where he is.
  render() {
    const pinned = this.pre.scrollHeight - this.pre.scrollTop - this.pre.clientHeight < 20;
    this.pre.textContent = this.lines.map((l) => String(l).replace(/\r?\n$/, '')).join('\n');
    if (pinned) this.pre.scrollTop = this.pre.scrollHeight;
  }
};

// The logs per system and the event files, each day a download link. Links are built from the
// station's own list: system numbers and dates only.
kestra.show_logs = function (logs) {
  const box = document.getElementById('logs');
  const link = (href, label) => {
    const a = document.createElement('a');
    a.href = href;
    a.textContent = label;
    a.setAttribute('download', '');
    const li = document.createElement('li');
    li.append(a);
    return li;
  };
  const section = (title, items) => {
    const h = document.createElement('h3');
    h.textContent = title;
    const ul = document.createElement('ul');
    ul.append(...items);
    return [h, ul];
  };
  const parts = [];
  for (const sys of logs?.systems || []) {
    const days = (sys.days || []).slice().sort().reverse();
    parts.push(...section(`${sys.system}: ${sys.location ?? ''}`,
      days.map((day) => link(`/api/logs/${encodeURIComponent(sys.system)}/${encodeURIComponent(day)}.csv`, `${day}.csv`))));
  }
  const event_days = (logs?.events || []).slice().sort().reverse();
  if (event_days.length)
    parts.push(...section('Event file', event_days.map((day) => link(`/api/events/${encodeURIComponent(day)}`, day))));
  if (!parts.length) {
    const p = document.createElement('p');
    p.className = 'empty';
    p.textContent = 'No logs yet.';
    parts.push(p);
  }
  box.replaceChildren(...parts);
};
