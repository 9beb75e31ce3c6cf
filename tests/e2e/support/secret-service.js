// A private D-Bus session with an unlocked GNOME Keyring, kept in a user
// home of the tests', so that sign-in can store its login as on a desktop
// and a later start of the app can find it, without touching the real
// keyring of whoever runs the tests.
import { execFile, spawn } from 'node:child_process';
import { closeSync, openSync } from 'node:fs';
import { join } from 'node:path';
import { createInterface } from 'node:readline';
import { promisify } from 'node:util';

import { until } from './app.js';

const run = promisify(execFile);
const KEYRING_PASSWORD = 'e2e';

function firstLine(stream) {
  return new Promise((resolveLine, reject) => {
    const lines = createInterface({ input: stream });
    lines.once('line', resolveLine);
    lines.once('close', () => reject(new Error('the bus daemon said nothing')));
  });
}

async function hasOwner(address, name) {
  const { stdout } = await run(
    'dbus-send',
    ['--print-reply', '--dest=org.freedesktop.DBus', '/org/freedesktop/DBus', 'org.freedesktop.DBus.NameHasOwner', `string:${name}`],
    { env: { ...process.env, DBUS_SESSION_BUS_ADDRESS: address } },
  );
  return /boolean true/.test(stdout);
}

// `home` is one made by createUserHome: the keyring lives in its data folder.
export async function startSecretService(home) {
  const env = { ...process.env, ...home.dirs };
  const bus = spawn('dbus-daemon', ['--session', '--nofork', '--print-address=1'], { env, stdio: ['ignore', 'pipe', 'ignore'] });
  const address = (await firstLine(bus.stdout)).trim();

  // The keyring warns about every item it registers twice, hundreds of
  // times in a soak: its words go beside the home, read only when it fails.
  const keyringLog = openSync(join(home.root, 'keyring.log'), 'a');
  const keyring = spawn('gnome-keyring-daemon', ['--foreground', '--unlock', '--components=secrets'], {
    env: { ...env, DBUS_SESSION_BUS_ADDRESS: address },
    stdio: ['pipe', 'ignore', keyringLog],
  });
  closeSync(keyringLog);
  keyring.stdin.end(KEYRING_PASSWORD);
  // Asked too early, the bus would start a second, locked keyring of its own.
  await until(`the keyring to take the Secret Service name (its log: ${join(home.root, 'keyring.log')})`, () => hasOwner(address, 'org.freedesktop.secrets'), 10000);

  const stopped = (child) => new Promise((resolveExit) => (child.exitCode !== null ? resolveExit() : child.on('exit', resolveExit)));
  return {
    address,
    // Account names of the app's entries in the keyring (never their secrets).
    async storedAccounts() {
      const { stdout, stderr } = await run('secret-tool', ['search', '--all', 'service', 'io.corvane.desktop'], {
        env: { ...env, DBUS_SESSION_BUS_ADDRESS: address },
      });
      return [...`${stdout}${stderr}`.matchAll(/^attribute\.account = (.*)$/gm)].map((m) => m[1]).sort();
    },
    async stop() {
      keyring.kill('SIGTERM');
      await stopped(keyring);
      bus.kill('SIGTERM');
      await stopped(bus);
    },
  };
}
