// What programs on a session bus ask the desktop's notification service to
// show, as dbus-monitor sees it: the calls themselves, whether or not any
// service is there to answer them.
import { spawn } from 'node:child_process';
import { createInterface } from 'node:readline';

import { until } from './app.js';

// Notify's arguments in order: app name, replaced id, icon, summary, body, …
const APP_NAME = 0;
const SUMMARY = 3;
const BODY = 4;

export async function watchNotifications(busAddress) {
  const monitor = spawn(
    'dbus-monitor',
    ['--address', busAddress, "type='method_call',interface='org.freedesktop.Notifications',member='Notify'"],
    { stdio: ['ignore', 'pipe', 'ignore'] },
  );
  const exited = new Promise((resolveExit) => monitor.on('exit', resolveExit));
  const calls = [];
  let monitoring = false;
  let current = null;
  createInterface({ input: monitor.stdout }).on('line', (line) => {
    // The bus takes its name away as it turns into a monitor.
    if (/ member=NameLost$/.test(line)) monitoring = true;
    if (/^method call .* member=Notify$/.test(line)) {
      current = [];
      calls.push(current);
      return;
    }
    // Arguments come one a line, three spaces in; what they hold, further in.
    const argument = /^ {3}\w+ (.*)$/.exec(line);
    if (argument && current) current.push(argument[1]);
  });
  await until('dbus-monitor to watch the bus', async () => monitoring || monitor.exitCode !== null, 10000);
  if (!monitoring) throw new Error('dbus-monitor could not watch the bus');

  const text = (argument) => argument?.replace(/^"(.*)"$/s, '$1');
  return {
    // Each Notify read so far as { appName, summary, body }.
    shown: () =>
      calls
        .filter((call) => call.length > BODY)
        .map((call) => ({ appName: text(call[APP_NAME]), summary: text(call[SUMMARY]), body: text(call[BODY]) })),
    async stop() {
      if (monitor.exitCode === null) monitor.kill('SIGTERM');
      await exited;
    },
  };
}
