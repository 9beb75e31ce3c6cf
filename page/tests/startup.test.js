import assert from 'node:assert/strict';
import { describe, test } from 'node:test';
import { GRAPHS, READY_DROP_ZONE, SIGNED_IN, harnessForThisFile } from './support/harness.js';

const harness = harnessForThisFile();

describe('start-up without a usable session', () => {
  const cases = [
    {
      name: 'no session and no saved e-mail: empty form, focus in the e-mail field',
      answers: {},
      expected: { email: '', focus: 'email', message: { text: '', hidden: true, kind: 'error' } },
    },
    {
      name: 'a saved e-mail is filled in and the focus goes to the password',
      answers: { saved_email: [{ ok: 'ada@example.com' }] },
      expected: { email: 'ada@example.com', focus: 'password', message: { text: '', hidden: true, kind: 'error' } },
    },
    {
      name: 'a failing saved_email counts as none',
      answers: { saved_email: [{ err: { type: 'Internal', message: 'Keychain locked' } }] },
      expected: { email: '', focus: 'email', message: { text: '', hidden: true, kind: 'error' } },
    },
    {
      name: 'a failing check_session shows its message, with the saved e-mail',
      answers: {
        check_session: [{ err: { type: 'Network', message: "Can't reach Corvane. Check your internet connection." } }],
        saved_email: [{ ok: 'ada@example.com' }],
      },
      expected: {
        email: 'ada@example.com',
        focus: 'password',
        message: { text: "Can't reach Corvane. Check your internet connection.", hidden: false, kind: 'error' },
      },
    },
    {
      name: 'a session whose graphs cannot be loaded ends in the sign-in view with that message',
      answers: { ...SIGNED_IN, list_graphs: [{ err: { type: 'Graph', message: "Couldn't load your graphs." } }] },
      expected: {
        email: '',
        focus: 'email',
        message: { text: "Couldn't load your graphs.", hidden: false, kind: 'error' },
      },
    },
    {
      name: 'a failure without a message keeps the message line hidden',
      answers: { check_session: [{ err: { type: 'Internal' } }] },
      expected: { email: '', focus: 'email', message: { text: '', hidden: true, kind: 'error' } },
    },
  ];

  for (const { name, answers, expected } of cases) {
    test(name, async () => {
      const driver = await harness.open({ answers });
      const shown = await driver.snapshot();
      assert.equal(shown.view, 'sign-in');
      assert.equal(shown.uploadViewHidden, true);
      assert.deepEqual(
        { email: shown.email, focus: shown.focus, message: shown.message },
        expected,
      );
      assert.equal(shown.password, '');
      assert.ok((await driver.callNames()).includes('saved_email'));
      assert.deepEqual(driver.errors, []);
    });
  }
});

describe('start-up with a session', () => {
  test('loads the graphs and the files left from last time, shows the upload view and drains opened and watched files, in that order', async () => {
    const driver = await harness.open({ answers: SIGNED_IN });
    const shown = await driver.snapshot();
    assert.equal(shown.view, 'upload');
    assert.equal(shown.status, 'Ready');
    assert.deepEqual(shown.dropZone, READY_DROP_ZONE);
    assert.equal(shown.graphs.options.length, GRAPHS.length);
    assert.deepEqual(
      await driver.callNames(),
      ['check_session', 'list_graphs', 'get_active_graph', 'load_pending_uploads', 'drain_opened_files', 'drain_watched_files'],
    );
    assert.deepEqual(driver.errors, []);
  });

  test('subscribes to the core events and the window drag-and-drop notifications', async () => {
    const driver = await harness.open({});
    const events = await driver.page.evaluate(() => window.__mock.listenedEvents());
    for (const name of ['upload-status', 'auth-required', 'opened-files-ready', 'watched-files-ready', 'drag-over', 'drag-leave', 'drag-drop']) {
      assert.ok(events.includes(name), `listens to ${name}`);
    }
  });

  test('files opened before start-up are uploaded once the workspace is entered', async () => {
    const driver = await harness.open({
      answers: { ...SIGNED_IN, drain_opened_files: [{ ok: ['/in/report.pdf'] }, { ok: [] }] },
    });
    const uploads = await driver.calls('upload_file');
    assert.deepEqual(uploads.map((call) => call.args), [
      { filePath: '/in/report.pdf', windowVisible: true, skipAlreadySent: true, graphId: 'g-personal' },
    ]);
    assert.equal((await driver.snapshot()).status, '1 file uploaded');
  });
});

describe('a slow start-up check overtaken by the user', () => {
  const lateAnswers = [
    ['ends empty', { ok: null }],
    ['fails', { err: { type: 'Network', message: "Can't reach Corvane. Check your internet connection." } }],
    ['finds a session', { ok: { email: 'ada@example.com', user_id: 'user-1' } }],
  ];
  for (const [name, answer] of lateAnswers) {
    test(`a check that ${name} after the user signed in changes nothing`, async () => {
      const driver = await harness.open({
        answers: { check_session: [{ hold: true }], saved_email: [{ ok: 'saved@example.com' }], list_graphs: [{ ok: GRAPHS }] },
      });
      await driver.page.type('#email', 'ada@example.com');
      await driver.page.type('#password', 'pw');
      await driver.click('#sign-in');
      assert.equal((await driver.snapshot()).view, 'upload');
      const callsBefore = await driver.callNames();

      await driver.release('check_session', answer);
      const shown = await driver.snapshot();
      assert.equal(shown.view, 'upload');
      assert.equal(shown.email, 'ada@example.com');
      assert.deepEqual(await driver.callNames(), callsBefore, 'start-up takes no further step');
    });
  }

  test('a check that ends empty while a sign-in is under way leaves the form as the user has it', async () => {
    const driver = await harness.open({
      answers: { check_session: [{ hold: true }], saved_email: [{ ok: 'saved@example.com' }], login: [{ hold: true }] },
    });
    await driver.page.type('#email', 'ada@example.com');
    await driver.page.type('#password', 'pw');
    await driver.click('#sign-in');
    await driver.release('check_session', { ok: null });
    const shown = await driver.snapshot();
    assert.equal(shown.email, 'ada@example.com');
    assert.deepEqual(shown.message, { text: 'Signing in...', hidden: false, kind: 'info' });
    assert.deepEqual(shown.signInButton, { text: 'Signing In...', disabled: true });
  });

  test('a saved e-mail that arrives after the user typed one does not replace it', async () => {
    const driver = await harness.open({ answers: { check_session: [{ hold: true }], saved_email: [{ ok: 'saved@example.com' }] } });
    await driver.page.type('#email', 'ada@example.com');
    await driver.release('check_session', { ok: null });
    assert.equal((await driver.snapshot()).email, 'ada@example.com');
  });
});

describe('session expiry', () => {
  test('auth-required shows the sign-in view with the expiry message, focus in the password', async () => {
    const driver = await harness.open({
      answers: { saved_email: [{ ok: 'ada@example.com' }], list_graphs: [{ ok: GRAPHS }] },
    });
    await driver.page.type('#password', 'secret');
    await driver.click('#sign-in');
    assert.equal((await driver.snapshot()).view, 'upload');
    await driver.emit('auth-required');
    const shown = await driver.snapshot();
    assert.equal(shown.view, 'sign-in');
    assert.equal(shown.focus, 'password');
    assert.deepEqual(shown.message, {
      text: 'Your session has expired. Please sign in again.',
      hidden: false,
      kind: 'error',
    });
  });
});
