import assert from 'node:assert/strict';
import { describe, test } from 'node:test';
import { GRAPHS, harnessForThisFile } from './support/harness.js';

const harness = harnessForThisFile();

async function fillForm(driver, email, password) {
  await driver.page.type('#email', email);
  await driver.page.type('#password', password);
}

describe('signing in', () => {
  test('success: login gets the typed values, the upload view opens, the form is reset', async () => {
    const driver = await harness.open({ answers: { list_graphs: [{ ok: GRAPHS }] } });
    await fillForm(driver, 'ada@example.com', 'correct horse');
    await driver.page.keyboard.press('Enter');
    await driver.settle();

    const logins = await driver.calls('login');
    assert.deepEqual(logins.map((call) => call.args), [{ email: 'ada@example.com', password: 'correct horse' }]);
    assert.deepEqual(
      (await driver.callNames()).slice(-6),
      ['login', 'list_graphs', 'get_active_graph', 'load_pending_uploads', 'drain_opened_files', 'drain_watched_files'],
    );
    const shown = await driver.snapshot();
    assert.equal(shown.view, 'upload');
    assert.equal(shown.password, '');
    assert.equal(shown.message.hidden, true);
    assert.deepEqual(shown.signInButton, { text: 'Sign In', disabled: false });
  });

  test('while the call runs the button is disabled and the info line says so', async () => {
    const driver = await harness.open({ answers: { login: [{ hold: true }], list_graphs: [{ hold: true }] } });
    await fillForm(driver, 'ada@example.com', 'pw');
    await driver.click('#sign-in');
    let shown = await driver.snapshot();
    assert.deepEqual(shown.signInButton, { text: 'Signing In...', disabled: true });
    assert.deepEqual(shown.message, { text: 'Signing in...', hidden: false, kind: 'info' });

    await driver.release('login', { ok: { email: 'ada@example.com', user_id: 'u' } });
    shown = await driver.snapshot();
    assert.deepEqual(shown.signInButton, { text: 'Signing In...', disabled: true });
    assert.deepEqual(shown.message, { text: 'Loading your workspace...', hidden: false, kind: 'info' });

    await driver.click('#sign-in');
    assert.equal((await driver.calls('login')).length, 1, 'a disabled button submits nothing');
  });

  const failures = [
    {
      name: 'rejected credentials show the core message',
      answers: { login: [{ err: { type: 'Auth', message: 'Incorrect email or password.', recoverable: true } }] },
      message: 'Incorrect email or password.',
    },
    {
      name: 'a failure without a message shows the fallback text',
      answers: { login: [{ err: { type: 'Auth', message: '', recoverable: true } }] },
      message: 'Sign in failed. Please try again.',
    },
    {
      name: 'graphs that cannot be loaded after sign-in keep the sign-in view',
      answers: { list_graphs: [{ err: { type: 'Graph', message: "Couldn't load your graphs." } }] },
      message: "Couldn't load your graphs.",
    },
  ];
  for (const { name, answers, message } of failures) {
    test(`${name}; values kept, focus in the password`, async () => {
      const driver = await harness.open({ answers });
      await fillForm(driver, 'ada@example.com', 'wrong');
      await driver.click('#sign-in');
      const shown = await driver.snapshot();
      assert.equal(shown.view, 'sign-in');
      assert.deepEqual(shown.message, { text: message, hidden: false, kind: 'error' });
      assert.equal(shown.email, 'ada@example.com');
      assert.equal(shown.password, 'wrong');
      assert.equal(shown.focus, 'password');
      assert.deepEqual(shown.signInButton, { text: 'Sign In', disabled: false });
    });
  }

  const invalidForms = [
    ['an empty password', 'ada@example.com', ''],
    ['an address that is not well formed', 'ada-at-example', 'pw'],
    ['an empty e-mail', '', 'pw'],
  ];
  for (const [name, email, password] of invalidForms) {
    test(`${name} submits nothing and leaves the message line alone`, async () => {
      const driver = await harness.open({});
      await fillForm(driver, email, password);
      await driver.click('#sign-in');
      assert.deepEqual(await driver.calls('login'), []);
      assert.equal((await driver.snapshot()).message.hidden, true);
    });
  }

  test('an account without graphs reaches the upload view with "No graphs found"', async () => {
    const driver = await harness.open({ answers: { list_graphs: [{ ok: [] }] } });
    await fillForm(driver, 'ada@example.com', 'pw');
    await driver.click('#sign-in');
    const shown = await driver.snapshot();
    assert.equal(shown.view, 'upload');
    assert.equal(shown.status, 'No graphs found');
    assert.deepEqual(shown.graphs, { options: [], value: '', disabled: true });
  });
});

test('a sign-in that starts the files waiting for it frees the form at once; Sign Out meanwhile finds it usable', async () => {
  const driver = await harness.open({
    answers: { list_graphs: [{ ok: GRAPHS }] },
    uploads: { '/d/waiting.pdf': [{ hold: true }] },
  });
  await driver.dropPaths(['/d/waiting.pdf']);
  await fillForm(driver, 'ada@example.com', 'first');
  await driver.click('#sign-in');
  let shown = await driver.snapshot();
  assert.deepEqual(shown.rows, [{ name: 'waiting.pdf', status: 'uploading', text: 'Uploading' }], 'the batch is running');
  assert.deepEqual(shown.signInButton, { text: 'Sign In', disabled: false });
  assert.deepEqual([shown.password, shown.message.hidden], ['', true]);

  await driver.click('#menu-button');
  await driver.click('#sign-out-button');
  await driver.page.type('#password', 'second');
  await driver.click('#sign-in');
  shown = await driver.snapshot();
  assert.deepEqual((await driver.calls('login')).map((call) => call.args.password), ['first', 'second']);
  assert.equal(shown.view, 'upload');
  // The sign-out stopped the batch; its end leaves the form alone.
  assert.deepEqual((await driver.calls('cancel_upload')).map((call) => call.args.filePath), ['/d/waiting.pdf']);
  assert.deepEqual([shown.rows, shown.password, shown.signInButton.disabled], [[], '', false]);
});

test('the show/hide toggle keeps the caret where it was in the password field', async () => {
  const driver = await harness.open({});
  await driver.page.type('#password', 'secret');
  for (let i = 0; i < 4; i += 1) await driver.page.keyboard.press('ArrowLeft');
  const caret = () => driver.page.evaluate(() => {
    const field = document.activeElement;
    return { focus: field.id, at: field.selectionStart, type: field.type };
  });
  await driver.click('#toggle-password');
  assert.deepEqual(await caret(), { focus: 'password', at: 2, type: 'text' });
  await driver.page.keyboard.type('X');
  await driver.click('#toggle-password');
  assert.deepEqual(await caret(), { focus: 'password', at: 3, type: 'password' });
  assert.equal((await driver.snapshot()).password, 'seXcret');
});

test('the show/hide toggle switches the field and its label, and back', async () => {
  const driver = await harness.open({});
  await driver.page.type('#password', 'pw');
  const read = () => driver.page.evaluate(() => ({
    type: document.getElementById('password').type,
    label: document.getElementById('toggle-password').getAttribute('aria-label'),
    value: document.getElementById('password').value,
  }));
  await driver.click('#toggle-password');
  assert.deepEqual(await read(), { type: 'text', label: 'Hide password', value: 'pw' });
  await driver.click('#toggle-password');
  assert.deepEqual(await read(), { type: 'password', label: 'Show password', value: 'pw' });
  assert.deepEqual(await driver.calls('login'), [], 'the toggle does not submit');
});
