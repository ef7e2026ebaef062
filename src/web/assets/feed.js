// The one WebSocket to the station. It reconnects on its own, waiting longer after each failed
// try, and tells the page when the station is unreachable and when its data has gone quiet.
'use strict';
window.kestra = window.kestra || {};

kestra.stale_after_ms = 5000;

kestra.feed = class {
  // on: { open(), message(m), down(retry_s), login_needed() }
  constructor(on) {
    this.on = on;
    this.retry_ms = 1000;
    this.socket = null;
  }

  url() {
    return `${location.protocol === 'https:' ? 'wss:' : 'ws:'}//${location.host}/ws`;
  }

  connect() {
    const socket = new WebSocket(this.url());
    this.socket = socket;
    socket.onopen = () => {
      this.retry_ms = 1000;
      this.on.open();
    };
    socket.onmessage = (event) => {
      let message;
      try {
        message = JSON.parse(event.data);
      } catch {
        console.warn('kestra: a message that is not JSON was dropped');
        return;
      }
      if (message && typeof message === 'object') this.on.message(message);
    };
    socket.onclose = () => {
      if (this.socket !== socket) return;
      this.socket = null;
      this.after_close();
    };
  }

  // A closed socket is either the station gone or the session ended: the state route tells
  // which (a session that ended is asked to log in again).
  async after_close() {
    const retry_ms = this.retry_ms;
    this.retry_ms = Math.min(this.retry_ms * 2, 15000);
    try {
      const answer = await fetch('/api/state', { cache: 'no-store', redirect: 'manual' });
      if (answer.status === 401 || answer.status === 403 || answer.type === 'opaqueredirect') {
        this.on.login_needed();
        return;
      }
    } catch {
      // Unreachable: retried below.
    }
    this.on.down(Math.round(retry_ms / 1000));
    setTimeout(() => this.connect(), retry_ms);
  }
};
