// A real tinyproxy on a loopback port of its own, with its configuration and
// log beside a test's home: every request it forwards is in its log.
import { spawn } from 'node:child_process';
import { readFile, writeFile } from 'node:fs/promises';
import { createConnection } from 'node:net';
import { join } from 'node:path';

import { freePort, until } from './app.js';

const accepts = (port) =>
  new Promise((resolveAccepts) => {
    const socket = createConnection({ host: '127.0.0.1', port });
    socket.once('connect', () => socket.end(() => resolveAccepts(true)));
    socket.once('error', () => resolveAccepts(false));
  });

export async function startTinyproxy(folder) {
  const port = await freePort();
  const config = join(folder, 'tinyproxy.conf');
  const log = join(folder, 'tinyproxy.log');
  await writeFile(
    config,
    `Port ${port}\nListen 127.0.0.1\nTimeout 30\nMaxClients 20\nAllow 127.0.0.1\nLogFile "${log}"\nLogLevel Info\n`,
  );
  // In the foreground, so that it stays the child stop() ends.
  const child = spawn('tinyproxy', ['-d', '-c', config], { stdio: 'ignore' });
  const exited = new Promise((resolveExit) => child.on('exit', resolveExit));
  await until('tinyproxy to accept connections', () => accepts(port), 10000);
  return {
    port,
    // The request lines it forwarded, as "METHOD URL".
    async forwarded() {
      const text = await readFile(log, 'utf8').catch(() => '');
      return [...text.matchAll(/Request \(file descriptor \d+\): (\S+ \S+) HTTP/g)].map((m) => m[1]);
    },
    async stop() {
      child.kill('SIGTERM');
      await exited;
    },
  };
}
