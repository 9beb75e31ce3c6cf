// At home with the office's proxy: the manual proxy chosen at work is kept
// for the machine and followed from the start, and at home nothing answers
// there. The restore and every sign-in fail until the proxy is changed, and
// the user must be able to change it from the sign-in view, by keyboard.
import assert from 'node:assert/strict';
import { test } from 'node:test';

import { freePort } from '../support/app.js';
import { arrivals, expectedArrivals } from '../support/batch-files.js';
import { dropFiles } from '../support/file-drop.js';
import { waitFor } from '../support/page-wait.js';
import { settingForTest } from '../support/upload-setting.js';
import { signIn } from '../support/upload-view.js';

const UNREACHABLE = "Can't reach Corvane. Check your internet connection.";

async function press(page, key) {
  await page.keyboard.press(key);
}

async function tabTo(page, id) {
  for (let tab = 0; tab < 20; tab += 1) {
    if (await page.evaluate(() => document.activeElement?.id) === id) return;
    await press(page, 'Tab');
  }
  throw new Error(`Tab never reached #${id}`);
}

test('an office proxy unreachable at home is changed from the sign-in view, and the sign-in and an upload then go through', async (t) => {
  const setting = await settingForTest(t, { names: ['minutes.pdf'], size: 64 * 1024 });
  const { server, files } = setting;
  // Nothing listens there once the port is handed back: the office, seen from home.
  const officeProxy = `http://127.0.0.1:${await freePort()}`;

  const atWork = await setting.startApp();
  await signIn(atWork.page, server);
  const kept = await atWork.page.evaluate(
    (url) => window.corvaneBridge.invoke('update_settings', { changes: { proxy: { mode: 'manual', url, noProxy: '' } } }),
    officeProxy,
  );
  assert.equal(kept.proxy.url, officeProxy);
  await atWork.kill();

  const { page, child, log } = await setting.startApp();
  await waitFor(page, () => document.activeElement?.id === 'email' || document.activeElement?.id === 'password');
  if (await page.$eval('#email', (field) => field.value) === '') await page.type('#email', server.email);
  await page.type('#password', server.password);
  await press(page, 'Enter');
  await waitFor(page, () => document.getElementById('login-error').textContent !== ''
    && document.getElementById('login-error').dataset.kind === 'error');
  assert.equal(await page.$eval('#login-error', (line) => line.textContent), UNREACHABLE);
  const officeAddress = officeProxy.replace('http://', '');
  assert.ok((await log()).includes(`proxy_unreachable proxy="${officeAddress}"`), 'the log names the proxy');

  await tabTo(page, 'sign-in-proxy-button');
  await press(page, 'Enter');
  await waitFor(page, () => document.getElementById('proxy-mode-manual').checked);
  await tabTo(page, 'proxy-mode-manual');
  await press(page, 'ArrowRight');
  await waitFor(page, () => document.getElementById('proxy-mode-none').checked);
  await press(page, 'Escape');
  await waitFor(page, () => document.activeElement?.id === 'sign-in-proxy-button');

  await page.focus('#sign-in');
  await press(page, 'Enter');
  await waitFor(page, () => !document.getElementById('drop-view').hidden);
  assert.equal(await dropFiles(child.pid, (w) => w.title === 'Corvane', files.map((file) => file.path)), true);
  await waitFor(page, () => document.getElementById('status-text').textContent === '1 file uploaded');
  assert.deepEqual(await arrivals(server), expectedArrivals(files));
});
