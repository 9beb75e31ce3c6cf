// The proxy's settings reached from the sign-in view: a proxy kept from the
// office, unreachable at home, fails every sign-in, and nothing else in the
// window could change it.
import assert from 'node:assert/strict';
import { describe, test } from 'node:test';
import { accessibleNode } from './support/accessibility.js';
import { GRAPHS, harnessForThisFile } from './support/harness.js';

const harness = harnessForThisFile();

const OFFICE = { mode: 'manual', url: 'http://proxy.corp.example:3128', noProxy: '' };
const UNREACHABLE = { type: 'Network', message: "Can't reach Corvane. Check your internet connection." };

async function press(driver, key) {
  await driver.page.keyboard.press(key);
  await driver.settle();
}

async function tabTo(driver, id) {
  for (let tab = 0; tab < 20; tab += 1) {
    if (await driver.page.evaluate(() => document.activeElement?.id) === id) return;
    await press(driver, 'Tab');
  }
  throw new Error(`Tab never reached #${id}`);
}

function readView(driver) {
  return driver.page.evaluate(() => {
    const byId = (id) => document.getElementById(id);
    const shown = (id) => byId(id).checkVisibility();
    return {
      form: shown('login-form'),
      proxy: shown('sign-in-proxy-view'),
      mode: ['system', 'manual', 'none'].find((mode) => byId(`proxy-mode-${mode}`).checked),
      url: byId('proxy-url').value,
      error: byId('proxy-error').hidden ? null : byId('proxy-error').textContent,
      focus: document.activeElement?.id,
    };
  });
}

const proxyChangesSent = async (driver) => (await driver.calls('update_settings')).map((call) => call.args.changes);

describe('the proxy settings from the sign-in view', () => {
  test('from the keyboard alone: open them, see the kept proxy, choose No proxy, go back and sign in', async () => {
    const driver = await harness.open({
      settings: { proxy: OFFICE },
      answers: { login: [{ err: UNREACHABLE }, { ok: { email: 'ada@example.com', user_id: 'user-1' } }], list_graphs: [{ ok: GRAPHS }] },
    });
    await driver.page.type('#email', 'ada@example.com');
    await driver.page.type('#password', 'secret');
    await press(driver, 'Enter');
    assert.equal(await driver.page.$eval('#login-error', (line) => line.textContent), UNREACHABLE.message);

    await tabTo(driver, 'sign-in-proxy-button');
    await press(driver, 'Enter');
    let view = await readView(driver);
    assert.deepEqual(
      { form: view.form, proxy: view.proxy, mode: view.mode, url: view.url, focus: view.focus },
      { form: false, proxy: true, mode: 'manual', url: OFFICE.url, focus: 'sign-in-proxy-back' },
    );

    await tabTo(driver, 'proxy-mode-manual');
    await press(driver, 'ArrowRight');
    assert.deepEqual(await proxyChangesSent(driver), [{ proxy: { ...OFFICE, mode: 'none' } }], 'the proxy alone is sent');
    assert.equal((await readView(driver)).mode, 'none');

    await press(driver, 'Escape');
    view = await readView(driver);
    assert.deepEqual([view.form, view.proxy, view.focus], [true, false, 'sign-in-proxy-button'], 'back where the user left');
    await driver.page.focus('#sign-in');
    await press(driver, 'Enter');
    assert.equal((await driver.snapshot()).view, 'upload');
    assert.equal((await driver.calls('login')).length, 2);
  });

  test('a refused address is told beside the choice, which then shows what the core kept', async () => {
    const refused = { type: 'Validation', message: 'The setting "proxy" must be …', key: 'proxy' };
    const driver = await harness.open({ settings: { proxy: OFFICE }, answers: { update_settings: [{ err: refused }] } });
    await driver.click('#sign-in-proxy-button');
    await driver.page.click('#proxy-url', { clickCount: 3 });
    await driver.page.type('#proxy-url', 'ftp://x');
    await press(driver, 'Enter');
    const view = await readView(driver);
    assert.deepEqual([view.error, view.mode, view.url], [refused.message, 'manual', OFFICE.url]);
  });

  test('start-up\u2019s check ending while they are open leaves the user there, with its message on the form behind', async () => {
    const driver = await harness.open({ settings: { proxy: OFFICE }, answers: { check_session: [{ hold: true }] } });
    await driver.click('#sign-in-proxy-button');
    await driver.release('check_session', { err: UNREACHABLE });
    let view = await readView(driver);
    assert.deepEqual([view.proxy, view.focus], [true, 'sign-in-proxy-back']);

    await driver.click('#sign-in-proxy-back');
    view = await readView(driver);
    assert.equal(view.form, true);
    assert.equal(await driver.page.$eval('#login-error', (line) => line.textContent), UNREACHABLE.message);
  });

  test('a restore that succeeds while they are open leads to the workspace; Settings holds the proxy and a later sign-in view its form', async () => {
    const driver = await harness.open({
      settings: { proxy: OFFICE },
      answers: { check_session: [{ hold: true }], list_graphs: [{ ok: GRAPHS }] },
    });
    await driver.click('#sign-in-proxy-button');
    await driver.release('check_session', { ok: { email: 'ada@example.com', user_id: 'user-1' } });
    assert.equal((await driver.snapshot()).view, 'upload');

    await driver.openSettings();
    const inSettings = await driver.page.evaluate(
      () => document.getElementById('settings-view').contains(document.getElementById('proxy-group')),
    );
    assert.deepEqual([inSettings, (await readView(driver)).url], [true, OFFICE.url]);

    await driver.emit('auth-required');
    const view = await readView(driver);
    assert.deepEqual([view.form, view.proxy, view.focus], [true, false, 'email']);
  });

  test('a screen reader hears the way there, the view and the way back by name', async () => {
    const driver = await harness.open();
    const button = await accessibleNode(driver, '#sign-in-proxy-button');
    await driver.click('#sign-in-proxy-button');
    const nodes = await Promise.all(['#sign-in-proxy-view', '#sign-in-proxy-back', '.proxy-modes']
      .map((selector) => accessibleNode(driver, selector)));
    assert.deepEqual([button, ...nodes].map(({ role, name }) => ({ role, name })), [
      { role: 'button', name: 'Proxy settings' },
      { role: 'region', name: 'Settings' },
      { role: 'button', name: 'Back' },
      { role: 'radiogroup', name: 'Proxy' },
    ]);
  });
});
