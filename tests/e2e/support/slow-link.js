// A slow line between the app and the development backend: a relay on
// loopback that lets the app's bytes through at a set rate, so that a file
// of a few megabytes takes seconds to send and a test can act while it is on
// its way. Answers come back at once.
//
// It also tells what reached the backend, request by request: how many of
// the body's bytes went through and whether the app's side was closed
// before the last of them. What the app had handed to the system before it
// closed (a few megabytes of buffers on loopback) still comes through, as on
// any line: a request cut on purpose must be well larger than that to
// reach the backend only in part.
import { connect, createServer } from 'node:net';

import { until } from './app.js';

const TICK_MS = 20;
// What the relay reads ahead of the line before it stops reading from the app.
const READ_AHEAD_BYTES = 64 * 1024;
const PART_HEADER_BYTES = 4096;

// Follows the requests in the bytes delivered on one connection: the
// request line and Content-Length of each, and how much of its body went.
function requestTracker(connection, requests) {
  let head = Buffer.alloc(0);
  let current = null;
  let opening = '';
  return (bytes) => {
    while (bytes.length > 0) {
      if (!current) {
        head = Buffer.concat([head, bytes]);
        const end = head.indexOf('\r\n\r\n');
        if (end < 0) return;
        const lines = head.subarray(0, end).toString('latin1').split('\r\n');
        const [method, path] = lines[0].split(' ');
        const length = lines.find((line) => /^content-length:/i.test(line));
        current = {
          connection,
          method,
          path,
          contentLength: length ? Number(length.split(':')[1]) : 0,
          bodyBytes: 0,
          filename: null,
          complete: false,
          // When the app's side closed before the body's last byte; false while it has not.
          closedByApp: false,
        };
        requests.push(current);
        bytes = head.subarray(end + 4);
        head = Buffer.alloc(0);
        opening = '';
      }
      const body = bytes.subarray(0, current.contentLength - current.bodyBytes);
      // The part's header comes first in a multipart body.
      if (current.bodyBytes < PART_HEADER_BYTES) {
        opening += body.subarray(0, PART_HEADER_BYTES - current.bodyBytes).toString('latin1');
        current.filename = /filename="([^"]*)"/.exec(opening)?.[1] ?? null;
      }
      current.bodyBytes += body.length;
      bytes = bytes.subarray(body.length);
      if (current.bodyBytes === current.contentLength) {
        current.complete = true;
        current = null;
      }
    }
  };
}

// `target` is the backend's base URL. Starts as a slow line of
// `bytesPerSecond`; setRate(Infinity) makes it a plain relay.
export function startSlowLink(target, { bytesPerSecond }) {
  const { hostname, port } = new URL(target);
  let rate = bytesPerSecond;
  let connections = 0;
  const requests = [];
  const sockets = new Set();

  const uploads = () =>
    requests.filter((request) => request.path.endsWith('/files/upload')).map((request) => ({ ...request }));

  const server = createServer((app) => {
    const backend = connect(Number(port), hostname);
    const connection = ++connections;
    const delivered = requestTracker(connection, requests);
    const held = [];
    let heldBytes = 0;
    for (const socket of [app, backend]) {
      sockets.add(socket);
      socket.on('close', () => sockets.delete(socket));
    }
    app.on('data', (chunk) => {
      held.push(chunk);
      heldBytes += chunk.length;
      if (heldBytes >= READ_AHEAD_BYTES) app.pause();
    });
    let lastTick = Date.now();
    const timer = setInterval(() => {
      // Timers run late on a busy machine: the line's rate holds over the
      // time that passed, not per tick.
      const now = Date.now();
      let allowance = rate === Infinity ? heldBytes : Math.ceil((rate * (now - lastTick)) / 1000);
      lastTick = now;
      while (allowance > 0 && held.length > 0) {
        const piece = held[0].subarray(0, allowance);
        held[0] = held[0].subarray(piece.length);
        if (held[0].length === 0) held.shift();
        heldBytes -= piece.length;
        allowance -= piece.length;
        backend.write(piece);
        delivered(piece);
      }
      if (heldBytes < READ_AHEAD_BYTES) app.resume();
      closeWhenDelivered();
    }, TICK_MS);
    backend.on('data', (chunk) => app.write(chunk));
    // The app's last bytes still go through at the line's rate, as on any
    // line; then the backend's side closes as well.
    let appClosed = false;
    const closeWhenDelivered = () => {
      if (!appClosed || held.length > 0) return;
      clearInterval(timer);
      backend.end();
    };
    const appGone = () => {
      if (appClosed) return;
      appClosed = true;
      const now = Date.now();
      for (const request of requests) {
        if (request.connection === connection && !request.complete) request.closedByApp = now;
      }
    };
    app.on('end', appGone);
    app.on('error', appGone);
    const backendGone = () => {
      clearInterval(timer);
      app.destroy();
    };
    backend.on('close', backendGone);
    backend.on('error', backendGone);
  });

  return new Promise((resolveLink, reject) => {
    server.on('error', reject);
    server.listen(0, '127.0.0.1', () => {
      resolveLink({
        baseUrl: `http://127.0.0.1:${server.address().port}`,
        setRate(bytes) {
          rate = bytes;
        },
        // The upload requests that reached the backend so far, even those
        // of which only the head went through, in order.
        uploads,
        // The `index`th upload once `bytes` of its body went through but
        // not the last, every earlier one whole.
        uploadPartway: (index, bytes) =>
          until(
            `upload ${index} partway through the line`,
            async () => {
              const sent = uploads();
              const request = sent[index];
              const earlierWhole = sent.slice(0, index).every((earlier) => earlier.complete);
              return earlierWhole && request && !request.complete && request.bodyBytes >= bytes && request;
            },
            60000,
          ),
        // The `index`th upload once it has ended: its body's last byte went
        // through, or the app closed its side before that.
        uploadEnded: (index) =>
          until(`upload ${index} to end`, async () => {
            const request = uploads()[index];
            return (request.complete || request.closedByApp) && request;
          }),
        stop() {
          for (const socket of sockets) socket.destroy();
          return new Promise((resolveStop) => server.close(resolveStop));
        },
      });
    });
  });
}
