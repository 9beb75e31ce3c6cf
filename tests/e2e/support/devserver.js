// Starts the local development backend (build/corvane-devserver) on a free
// port with a throw-away data folder, and reads what it says about itself.
import { spawn } from 'node:child_process';
import { mkdtemp, rm } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import { dirname, join, resolve } from 'node:path';
import { createInterface } from 'node:readline';
import { fileURLToPath } from 'node:url';

const repoRoot = resolve(dirname(fileURLToPath(import.meta.url)), '../../..');
const serverBinary = process.env.CORVANE_DEVSERVER_BIN ?? join(repoRoot, 'build/corvane-devserver');

// The banner's first two lines: the address, then the demo account. Every
// line, the request log after the banner included, goes to `logLines`.
function readBanner(child, logLines) {
  return new Promise((resolveBanner, reject) => {
    const banner = {};
    let output = '';
    const lines = createInterface({ input: child.stdout });
    lines.on('line', (line) => {
      logLines.push(line);
      output += `${line}\n`;
      const listening = /^listening on (\S+)$/.exec(line);
      if (listening) banner.baseUrl = listening[1];
      const account = /^demo account: (\S+)\s+password: (\S+)$/.exec(line);
      if (account) [, banner.email, banner.password] = account;
      // Later lines are its request log, still read so that it never blocks.
      if (banner.baseUrl && banner.email) resolveBanner(banner);
    });
    child.stderr.on('data', (chunk) => (output += chunk));
    child.on('error', reject);
    child.on('exit', (code) => reject(new Error(`corvane-devserver exited with ${code}:\n${output}`)));
  });
}

// `args` are more of its options, such as a fault switch.
export async function startDevServer({ args = [] } = {}) {
  const dataDir = await mkdtemp(join(tmpdir(), 'corvane-e2e-server-'));
  const child = spawn(serverBinary, ['--port', '0', '--data-dir', dataDir, ...args], { stdio: ['ignore', 'pipe', 'pipe'] });
  const exited = new Promise((resolveExit) => child.on('exit', resolveExit));
  const logLines = [];
  let banner;
  try {
    banner = await readBanner(child, logLines);
  } catch (error) {
    await rm(dataDir, { recursive: true, force: true });
    throw error;
  }
  return {
    ...banner,
    // What it printed so far, one entry a line.
    logLines: () => logLines,
    // What the server received: graph, name, size and sha256 of every upload.
    async uploads() {
      const response = await fetch(`${banner.baseUrl}/dev/uploads`);
      if (!response.ok) throw new Error(`/dev/uploads answered ${response.status}`);
      return response.json();
    },
    async stop() {
      if (child.exitCode === null && child.signalCode === null) child.kill('SIGTERM');
      await exited;
      await rm(dataDir, { recursive: true, force: true });
    },
  };
}
