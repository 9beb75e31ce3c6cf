// A private X server of a given screen size, for the tests that need a
// screen other than the one the runner starts.
import { spawn } from 'node:child_process';
import { createInterface } from 'node:readline';

export async function startXServer({ width, height }) {
  // -displayfd makes the server pick a free display and write its number.
  const server = spawn('Xvfb', ['-displayfd', '3', '-screen', '0', `${width}x${height}x24`, '-nolisten', 'tcp'], {
    stdio: ['ignore', 'ignore', 'pipe', 'pipe'],
  });
  let output = '';
  server.stderr.on('data', (chunk) => (output += chunk));
  const exited = new Promise((resolveExit) => server.on('exit', resolveExit));
  const number = await new Promise((resolveNumber, reject) => {
    createInterface({ input: server.stdio[3] }).once('line', resolveNumber);
    exited.then((code) => reject(new Error(`Xvfb exited with ${code}:\n${output}`)));
  });
  return {
    display: `:${number.trim()}`,
    async stop() {
      if (server.exitCode === null && server.signalCode === null) server.kill('SIGTERM');
      await exited;
    },
  };
}
