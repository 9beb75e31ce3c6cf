import assert from 'node:assert/strict';
import { describe, test } from 'node:test';
import { accessibleNode } from './support/accessibility.js';
import { SIGNED_IN, harnessForThisFile } from './support/harness.js';

const harness = harnessForThisFile();

const MANUAL = { mode: 'manual', url: 'http://proxy.example:3128', noProxy: 'localhost, .corp.example' };

async function openSettings(script = {}) {
  const driver = await harness.open({ ...script, answers: { ...SIGNED_IN, ...script.answers } });
  await driver.openSettings();
  return driver;
}

const proxyChangesSent = async (driver) => (await driver.calls('update_settings'))
  .map((call) => call.args.changes)
  .filter((changes) => 'proxy' in changes)
  .map((changes) => changes.proxy);

function readProxy(driver) {
  return driver.page.evaluate(() => {
    const byId = (id) => document.getElementById(id);
    return {
      mode: ['system', 'manual', 'none'].find((mode) => byId(`proxy-mode-${mode}`).checked),
      fields: byId('proxy-manual-fields').checkVisibility(),
      url: byId('proxy-url').value,
      noProxy: byId('proxy-no-proxy').value,
      error: byId('proxy-error').hidden ? null : byId('proxy-error').textContent,
      focus: document.activeElement?.id,
    };
  });
}

async function press(driver, key) {
  await driver.page.keyboard.press(key);
  await driver.settle();
}

describe('the proxy settings', () => {
  const shown = [
    { name: 'no choice kept shows the desktop\u2019s proxy', kept: undefined, view: { mode: 'system', fields: false, url: '', noProxy: '' } },
    { name: 'a manual proxy shows its address and the hosts reached directly', kept: MANUAL, view: { mode: 'manual', fields: true, url: MANUAL.url, noProxy: MANUAL.noProxy } },
    { name: 'no proxy keeps a typed address out of sight', kept: { ...MANUAL, mode: 'none' }, view: { mode: 'none', fields: false, url: MANUAL.url, noProxy: MANUAL.noProxy } },
  ];
  for (const { name, kept, view } of shown) {
    test(name, async () => {
      const driver = await openSettings({ settings: kept ? { proxy: kept } : {} });
      const { mode, fields, url, noProxy } = await readProxy(driver);
      assert.deepEqual({ mode, fields, url, noProxy }, view);
    });
  }

  test('choosing Manual from the keyboard opens the address field next in Tab order, and the choice is saved once it has an address', async () => {
    const driver = await openSettings();
    await driver.page.focus('#proxy-mode-system');
    await press(driver, 'ArrowRight');
    let view = await readProxy(driver);
    assert.deepEqual([view.mode, view.fields, view.focus], ['manual', true, 'proxy-mode-manual'], 'the arrows can still go on to No proxy');
    assert.deepEqual(await proxyChangesSent(driver), [], 'no address yet, nothing to save');

    await press(driver, 'Tab');
    assert.equal((await readProxy(driver)).focus, 'proxy-url');
    await driver.page.type('#proxy-url', ' socks5://10.0.0.8:1080 ');
    await press(driver, 'Tab');
    await driver.page.type('#proxy-no-proxy', 'intranet.example');
    await press(driver, 'Tab');
    assert.deepEqual(await proxyChangesSent(driver), [
      { mode: 'manual', url: 'socks5://10.0.0.8:1080', noProxy: '' },
      { mode: 'manual', url: 'socks5://10.0.0.8:1080', noProxy: 'intranet.example' },
    ]);

    await driver.page.focus('#proxy-mode-manual');
    await press(driver, 'ArrowRight');
    view = await readProxy(driver);
    assert.deepEqual([view.mode, view.fields], ['none', false]);
    assert.deepEqual((await proxyChangesSent(driver)).at(-1), { mode: 'none', url: 'socks5://10.0.0.8:1080', noProxy: 'intranet.example' });
  });

  test('an address the core refuses is told beside the choice, which shows what the core kept again', async () => {
    const refused = {
      type: 'Validation',
      message: 'The setting "proxy" must be {"mode": "system", "manual" or "none", "url", "noProxy"}, with the url written as http://, https:// or socks5:// and a host and port only.',
      key: 'proxy',
    };
    const driver = await openSettings({ answers: { update_settings: [{ err: refused }] } });
    await driver.click('#proxy-mode-manual');
    await driver.page.type('#proxy-url', 'http://user:secret@proxy.example:3128');
    await press(driver, 'Enter');
    const view = await readProxy(driver);
    assert.deepEqual([view.error, view.mode, view.url], [refused.message, 'system', '']);
  });

  test('a screen reader hears the group, each choice and each field by name', async () => {
    const driver = await openSettings({ settings: { proxy: MANUAL } });
    const nodes = await Promise.all(['.proxy-modes', '#proxy-mode-system', '#proxy-mode-manual', '#proxy-mode-none',
      '#proxy-url', '#proxy-no-proxy'].map((selector) => accessibleNode(driver, selector)));
    assert.deepEqual(nodes.map(({ role, name }) => ({ role, name })), [
      { role: 'radiogroup', name: 'Proxy' },
      { role: 'radio', name: 'System' },
      { role: 'radio', name: 'Manual' },
      { role: 'radio', name: 'No proxy' },
      { role: 'textbox', name: 'Proxy URL' },
      { role: 'textbox', name: 'Hosts to reach directly' },
    ]);
  });
});
