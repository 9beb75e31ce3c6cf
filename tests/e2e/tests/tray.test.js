// The app in the tray: started hidden as at login, the window closed with
// "Keep running…" on, and the page's timers while no window shows it.
import assert from 'node:assert/strict';
import { test } from 'node:test';

import { launchApp, until } from '../support/app.js';
import { settingForTest, sleep } from '../support/upload-setting.js';
import { signIn } from '../support/upload-view.js';
import { requestClose, windowGeometries } from '../support/x11-windows.js';

const onTheWindow = (w) => w.title === 'Corvane';
const windowShown = async (pid) => (await windowGeometries(pid)).some(onTheWindow);

// Timers set one from another's callback, as the page's retry waits and
// list saves are: the ones the engine slows most. The time they took, or
// Infinity once `limitMs` has gone by.
function chainedTimersMs(page, { count, delayMs, limitMs }) {
  const chain = page.evaluate((n, delay) => new Promise((resolve) => {
    const start = performance.now();
    let left = n;
    const next = () => {
      left -= 1;
      if (left === 0) resolve(performance.now() - start);
      else setTimeout(next, delay);
    };
    setTimeout(next, delay);
  }), count, delayMs);
  return Promise.race([chain, sleep(limitMs).then(() => Infinity)]);
}

test('started hidden, the app shows no window until it is asked for', async () => {
  const app = await launchApp({ args: ['--hidden'] });
  try {
    // Long enough for the window to be mapped, had it been shown.
    await sleep(1500);
    assert.equal(await windowShown(app.child.pid), false, 'a window was shown');
    assert.equal(app.child.exitCode, null);
    // Starting it again, as from the desktop's menu, shows it.
    assert.equal(await app.launchAgain([]), 0);
    await until('the window shown', () => windowShown(app.child.pid));
  } finally {
    await app.stop();
  }
});

const keptInTray = (page) => page.evaluate(async () => (await window.corvaneBridge.invoke('get_settings')).keepRunningInTray);

test('with "Keep running…" on, closing hides the window, whose page keeps exact timers; off again, closing quits', async (t) => {
  const setting = await settingForTest(t, { names: ['memo.txt'], size: 1024 });
  // The engine's once-a-minute limit for hidden pages, brought forward from
  // five minutes hidden to one second, stands for a long stay in the tray.
  const app = await setting.startApp({ chromiumFlags: '--enable-features=IntensiveWakeUpThrottling:grace_period_seconds/1' });
  const { page, child } = app;
  await signIn(page, setting.server);
  await page.click('#menu-button');
  await page.click('#settings-button');
  await page.click('#keep-running-in-tray');
  await until('the setting kept', () => keptInTray(page));

  assert.equal(await requestClose(child.pid, onTheWindow), 'Corvane');
  await until('the window hidden', async () => !(await windowShown(child.pid)));
  assert.equal(await page.evaluate(() => document.visibilityState), 'hidden');
  assert.equal(child.exitCode, null, 'the app quit');

  await sleep(2000);
  // Ten waits of 200 ms: 2 s on time; aligned to a second each, as hidden
  // pages' timers are, 10 s; once a minute, ten minutes.
  const took = await chainedTimersMs(page, { count: 10, delayMs: 200, limitMs: 8000 });
  assert.ok(took >= 2000 && took < 4000, `ten 200 ms waits took ${took} ms`);

  assert.equal(await app.launchAgain([]), 0);
  await until('the window shown again', () => windowShown(child.pid));

  await page.click('#keep-running-in-tray');
  await until('the setting turned off', async () => !(await keptInTray(page)));
  assert.equal(await requestClose(child.pid, onTheWindow), 'Corvane');
  assert.deepEqual(await app.exited, { code: 0, signal: null });
});
