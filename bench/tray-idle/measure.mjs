// The app at rest with two watched folders: first with its window shown,
// then hidden in the tray ("Keep running…" on, window closed), each for the
// same stretch. For each: the wake-ups per second of the app and its helper
// processes (context switches of every thread, from /proc), the busiest
// threads, and the resident memory of them all at the start, every minute
// and at the end. A file saved into a folder afterwards shows the watching
// was alive all along.
//
//   node measure.mjs APP DEVSERVER [MINUTES]
import assert from 'node:assert/strict';
import { mkdir, writeFile } from 'node:fs/promises';
import { join } from 'node:path';

import { processTree, residentKiB, threadSwitches } from '../support/processes.mjs';

const [appBinary, devServerBinary, minutesText = '10'] = process.argv.slice(2);
if (!appBinary || !devServerBinary) {
  console.error('usage: node measure.mjs APP DEVSERVER [MINUTES]');
  process.exit(2);
}
// The test support reads where the programs are when it loads.
process.env.CORVANE_BIN = appBinary;
process.env.CORVANE_DEVSERVER_BIN = devServerBinary;
const { createUserHome, launchApp, until } = await import('../../tests/e2e/support/app.js');
const { startDevServer } = await import('../../tests/e2e/support/devserver.js');
const { startSecretService } = await import('../../tests/e2e/support/secret-service.js');
const { signIn } = await import('../../tests/e2e/support/upload-view.js');
const { requestClose, windowGeometries } = await import('../../tests/e2e/support/x11-windows.js');

const stretchMs = Number(minutesText) * 60_000;
// After a change of state (signed in, window closed), before measuring.
const SETTLE_MS = 20_000;
const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
const onTheWindow = (w) => w.title === 'Corvane';
const mib = (kib) => (kib / 1024).toFixed(1);

async function measureStretch(pid) {
  const pids = await processTree(pid);
  const before = await threadSwitches(pids);
  const resident = [await residentKiB(pids)];
  const started = Date.now();
  while (Date.now() - started < stretchMs) {
    await sleep(Math.min(60_000, stretchMs - (Date.now() - started)));
    resident.push(await residentKiB(await processTree(pid)));
  }
  const seconds = (Date.now() - started) / 1000;
  const after = await threadSwitches(await processTree(pid));
  const threads = [];
  for (const [id, { name, switches }] of after) {
    threads.push({ id, name, perSecond: (switches - (before.get(id)?.switches ?? 0)) / seconds });
  }
  threads.sort((a, b) => b.perSecond - a.perSecond);
  const total = threads.reduce((sum, thread) => sum + thread.perSecond, 0);
  const core = threads.filter((thread) => thread.id.startsWith(`${pid}/`)).reduce((sum, t) => sum + t.perSecond, 0);
  return { seconds, processes: pids.length, total, core, threads, resident };
}

function report(label, stretch) {
  console.log(`\n${label}: ${stretch.processes} processes, ${stretch.seconds.toFixed(0)} s`);
  console.log(`  wake-ups per second, all processes: ${stretch.total.toFixed(2)}; the app's own process: ${stretch.core.toFixed(2)}`);
  console.log(`  resident MiB (start, each minute, end): ${stretch.resident.map(mib).join(' ')}`);
  console.log('  busiest threads (pid/tid name: per second):');
  for (const thread of stretch.threads.slice(0, 8)) {
    console.log(`    ${thread.id} ${thread.name}: ${thread.perSecond.toFixed(2)}`);
  }
}

const home = await createUserHome();
const [server, secrets] = await Promise.all([startDevServer(), startSecretService(home)]);
let app;
try {
  const folders = ['scans', 'downloads'].map((name) => join(home.root, name));
  for (const folder of folders) await mkdir(folder, { recursive: true });
  app = await launchApp({ home, apiBaseUrl: server.baseUrl, sessionBus: secrets.address });
  const { page, child } = app;
  await signIn(page, server);
  const graphs = await page.$$eval('#graph-selector option', (options) => options.map((option) => option.value));
  await page.evaluate((watchedFolders) => window.corvaneBridge.invoke('update_settings', {
    changes: { watchedFolders, keepRunningInTray: true },
  }), folders.map((path, index) => ({ path, graphId: graphs[index % graphs.length] })));
  await sleep(SETTLE_MS);
  report('window shown', await measureStretch(child.pid));

  assert.equal(await requestClose(child.pid, onTheWindow), 'Corvane');
  await until('the window hidden', async () => !(await windowGeometries(child.pid)).some(onTheWindow));
  await sleep(SETTLE_MS);
  report('hidden in the tray', await measureStretch(child.pid));

  assert.equal(child.exitCode, null, 'the app quit');
  await writeFile(join(folders[1], 'saved-at-the-end.txt'), 'the folder was watched all along\n');
  await until('the file saved at the end', async () =>
    (await server.uploads()).some((upload) => upload.name === 'saved-at-the-end.txt'));
  console.log('\na file saved into a watched folder at the end arrived');
} finally {
  await app?.stop();
  await secrets.stop();
  await server.stop();
  await home.remove();
}
