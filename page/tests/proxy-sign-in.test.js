import assert from 'node:assert/strict';
import { describe, test } from 'node:test';
import { accessibleNode } from './support/accessibility.js';
import { GRAPHS, harnessForThisFile, isShown } from './support/harness.js';

const harness = harnessForThisFile();

const USER = { email: 'ada@example.com', user_id: 'user-1' };
const ASKS = { type: 'ProxyAuth', message: 'The proxy proxy.example:3128 asks for a user name and password.', proxy: 'proxy.example:3128', refused: false };
const REFUSED = { type: 'ProxyAuth', message: 'The proxy refused that user name or password.', proxy: 'proxy.example:3128', refused: true };

// The session check at start is the first call that meets the proxy.
function openMeetingTheProxy(checks) {
  return harness.open({ answers: { check_session: checks, list_graphs: [{ ok: GRAPHS }] } });
}

function readForm(driver) {
  return driver.page.evaluate(() => {
    const byId = (id) => document.getElementById(id);
    return {
      open: byId('proxy-sign-in').open,
      title: byId('proxy-sign-in-title').textContent,
      error: byId('proxy-sign-in-error').hidden ? null : byId('proxy-sign-in-error').textContent,
      focus: document.activeElement?.id,
    };
  });
}

async function signIn(driver, username, password) {
  await driver.page.keyboard.type(username);
  await driver.page.keyboard.press('Tab');
  await driver.page.keyboard.type(password);
  await driver.page.keyboard.press('Enter');
  await driver.settle();
}

describe('the proxy sign-in form', () => {
  test('opens naming the proxy with the focus in the user name, keeps what is typed and makes the same call again', async () => {
    const driver = await openMeetingTheProxy([{ err: ASKS }, { ok: USER }]);
    assert.deepEqual(await readForm(driver), {
      open: true, title: 'Sign in to the proxy proxy.example:3128', error: null, focus: 'proxy-username',
    });

    await signIn(driver, 'ada', 'pr0xy pass');

    assert.deepEqual((await driver.calls('set_proxy_credentials')).map((call) => call.args),
      [{ proxy: 'proxy.example:3128', username: 'ada', password: 'pr0xy pass' }]);
    assert.equal((await driver.calls('check_session')).length, 2, 'the session check is made again');
    assert.equal((await readForm(driver)).open, false);
    assert.equal(await isShown(driver, '#drop-view'), true, 'signed in through the proxy');
  });

  test('asks again with a clear message when the proxy refuses what was typed', async () => {
    const driver = await openMeetingTheProxy([{ err: ASKS }, { err: REFUSED }, { ok: USER }]);
    await signIn(driver, 'ada', 'wrong');

    assert.deepEqual(await readForm(driver), {
      open: true, title: 'Sign in to the proxy proxy.example:3128',
      error: 'The proxy refused that user name or password.', focus: 'proxy-password',
    });
    const kept = await driver.page.evaluate(() => [document.getElementById('proxy-username').value, document.getElementById('proxy-password').value]);
    assert.deepEqual(kept, ['ada', ''], 'the user name stays, the refused password goes');

    await driver.page.keyboard.type('right');
    await driver.page.keyboard.press('Enter');
    await driver.settle();
    assert.deepEqual((await driver.calls('set_proxy_credentials')).map((call) => call.args.password), ['wrong', 'right']);
    assert.equal(await isShown(driver, '#drop-view'), true);
  });

  const cancels = [
    { name: 'Escape', act: (driver) => driver.page.keyboard.press('Escape') },
    { name: 'the Cancel button', act: async (driver) => { await driver.page.keyboard.press('Tab'); await driver.page.keyboard.press('Enter'); } },
  ];
  for (const { name, act } of cancels) {
    test(`${name} closes it, keeps nothing and leaves the proxy's message to the view that met it`, async () => {
      const driver = await openMeetingTheProxy([{ err: ASKS }]);
      await driver.page.keyboard.type('ada');
      await driver.page.keyboard.press('Tab');
      await act(driver);
      await driver.settle();

      assert.equal((await readForm(driver)).open, false);
      assert.deepEqual(await driver.calls('set_proxy_credentials'), []);
      assert.equal((await driver.calls('check_session')).length, 1);
      assert.equal(await driver.page.evaluate(() => document.getElementById('login-error').textContent), ASKS.message);
    });
  }

  test('gives the focus back to where it was, and its Escape does not leave the view behind', async () => {
    const driver = await harness.open({
      answers: { check_session: [{ ok: USER }], list_graphs: [{ ok: GRAPHS }], get_settings: [{ hold: true }, { ok: {} }] },
    });
    await driver.openSettings();
    const focusBefore = await driver.page.evaluate(() => document.activeElement?.id);
    await driver.release('get_settings', { err: ASKS });
    assert.equal((await readForm(driver)).open, true);

    await driver.page.keyboard.press('Escape');
    await driver.settle();
    assert.equal((await readForm(driver)).open, false);
    assert.equal(await driver.page.evaluate(() => document.activeElement?.id), focusBefore);
    assert.equal(await isShown(driver, '#settings-view'), true);
  });

  test('speaks as a dialog named by its title, with named fields and buttons', async () => {
    const driver = await openMeetingTheProxy([{ err: REFUSED }]);
    assert.deepEqual(await accessibleNode(driver, '#proxy-sign-in'), {
      role: 'dialog', name: 'Sign in to the proxy proxy.example:3128', description: '',
    });
    const names = [];
    for (const selector of ['#proxy-username', '#proxy-password', '#proxy-sign-in-cancel', '#proxy-sign-in-submit']) {
      const { role, name } = await accessibleNode(driver, selector);
      names.push([selector, role, name]);
    }
    assert.deepEqual(names, [
      ['#proxy-username', 'textbox', 'User name'],
      ['#proxy-password', 'textbox', 'Password'],
      ['#proxy-sign-in-cancel', 'button', 'Cancel'],
      ['#proxy-sign-in-submit', 'button', 'Sign in'],
    ]);
    assert.equal((await accessibleNode(driver, '#proxy-sign-in-error')).role, 'alert', 'the refusal is read out as it appears');
  });
});
