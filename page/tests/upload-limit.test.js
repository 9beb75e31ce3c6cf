import assert from 'node:assert/strict';
import { describe, test } from 'node:test';
import { accessibleNode } from './support/accessibility.js';
import { SIGNED_IN, harnessForThisFile } from './support/harness.js';

const harness = harnessForThisFile();

const INVALID = 'Enter a whole number of KB/s from 1 to 1,000,000.';

async function openSettings(script = {}) {
  const driver = await harness.open({ ...script, answers: { ...SIGNED_IN, ...script.answers } });
  await driver.openSettings();
  return driver;
}

const changesSent = async (driver) => (await driver.calls('update_settings')).map((call) => call.args.changes);

function readLimit(driver) {
  return driver.page.evaluate(() => {
    const box = document.getElementById('limit-upload-speed');
    const field = document.getElementById('upload-limit-kbps');
    const error = document.getElementById('upload-limit-error');
    return {
      on: box.checked,
      field: field.value,
      enabled: !field.disabled,
      error: error.hidden ? null : error.textContent,
      focus: document.activeElement?.id,
    };
  });
}

async function press(driver, key) {
  await driver.page.keyboard.press(key);
  await driver.settle();
}

// Replaces the field's text from the keyboard and leaves it with Enter.
async function typeLimit(driver, text) {
  await driver.page.focus('#upload-limit-kbps');
  await driver.page.keyboard.down('Control');
  await driver.page.keyboard.press('KeyA');
  await driver.page.keyboard.up('Control');
  await press(driver, 'Backspace');
  await driver.page.keyboard.type(text);
  await press(driver, 'Enter');
}

describe('the upload speed limit in the settings', () => {
  const kept = [
    { name: 'no limit kept', settings: {}, shown: { on: false, field: '1000', enabled: false } },
    { name: 'a limit of 0', settings: { uploadLimitKBps: 0 }, shown: { on: false, field: '1000', enabled: false } },
    { name: 'a limit of 250 KB/s', settings: { uploadLimitKBps: 250 }, shown: { on: true, field: '250', enabled: true } },
  ];
  for (const { name, settings, shown } of kept) {
    test(`${name} shows as the core keeps it`, async () => {
      const driver = await openSettings({ settings });
      const { on, field, enabled } = await readLimit(driver);
      assert.deepEqual({ on, field, enabled }, shown);
    });
  }

  test('is turned on, set and turned off from the keyboard, each change saved; off keeps the number for next time', async () => {
    const driver = await openSettings();
    await driver.page.focus('#limit-upload-speed');
    await press(driver, 'Space');
    assert.deepEqual(await readLimit(driver), { on: true, field: '1000', enabled: true, error: null, focus: 'limit-upload-speed' });
    await press(driver, 'Tab');
    assert.equal((await readLimit(driver)).focus, 'upload-limit-kbps', 'the number is next in the tab order');
    await typeLimit(driver, '250');
    await driver.page.focus('#limit-upload-speed');
    await press(driver, 'Space');
    assert.deepEqual(await readLimit(driver), { on: false, field: '250', enabled: false, error: null, focus: 'limit-upload-speed' });
    await press(driver, 'Space');
    assert.deepEqual(await changesSent(driver), [
      { uploadLimitKBps: 1000 }, { uploadLimitKBps: 250 }, { uploadLimitKBps: 0 }, { uploadLimitKBps: 250 },
    ]);
  });

  for (const text of ['0', 'fast', '2.5', '-5', '1000001', '']) {
    test(`"${text}" is not saved and is told beside the setting until a number is`, async () => {
      const driver = await openSettings({ settings: { uploadLimitKBps: 500 } });
      await typeLimit(driver, text);
      assert.deepEqual(await changesSent(driver), []);
      assert.deepEqual(await readLimit(driver), { on: true, field: text, enabled: true, error: INVALID, focus: 'upload-limit-kbps' });
      await typeLimit(driver, ' 1000000 ');
      assert.deepEqual(await changesSent(driver), [{ uploadLimitKBps: 1000000 }]);
      assert.equal((await readLimit(driver)).error, null);
    });
  }

  test('a change the core refuses is told beside the setting, which shows what the core kept', async () => {
    const refused = { type: 'Validation', message: 'The setting could not be kept.', key: 'uploadLimitKBps' };
    const driver = await openSettings({ settings: { uploadLimitKBps: 500 }, answers: { update_settings: [{ err: refused }] } });
    await driver.click('#limit-upload-speed');
    const { on, error } = await readLimit(driver);
    assert.deepEqual({ on, error }, { on: true, error: refused.message });
  });

  test('a screen reader names both controls, and the error they describe', async () => {
    const driver = await openSettings();
    await driver.page.focus('#limit-upload-speed');
    await press(driver, 'Space');
    await typeLimit(driver, 'fast');
    assert.deepEqual(
      [await accessibleNode(driver, '#limit-upload-speed'), await accessibleNode(driver, '#upload-limit-kbps')],
      [
        { role: 'checkbox', name: 'Limit upload speed to', description: INVALID },
        { role: 'textbox', name: 'Upload speed limit in KB/s', description: INVALID },
      ],
    );
  });
});
