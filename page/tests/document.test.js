import assert from 'node:assert/strict';
import { describe, test } from 'node:test';
import { READY_SUBTITLE, SIGNED_IN, harnessForThisFile } from './support/harness.js';

const harness = harnessForThisFile();

describe('markup', () => {
  test('carries the initial texts, labels and hidden elements', async () => {
    const driver = await harness.open({ answers: { check_session: [{ hold: true }] } });
    const read = await driver.page.evaluate(() => {
      const byId = (id) => document.getElementById(id);
      const label = (id) => byId(id).getAttribute('aria-label');
      const link = document.querySelector('.site-link');
      return {
        lang: document.documentElement.lang,
        title: document.title,
        live: [byId('app').getAttribute('aria-live'), byId('status-text').getAttribute('role')],
        views: [byId('login-view').hidden, byId('drop-view').hidden],
        brandHidden: document.querySelector('.brand-lockup').getAttribute('aria-hidden'),
        logoAlt: document.querySelector('.brand-logo').alt,
        email: [byId('email').type, byId('email').placeholder, byId('email').autocomplete, byId('email').required],
        password: [byId('password').type, byId('password').placeholder, byId('password').autocomplete, byId('password').required],
        buttons: [byId('toggle-password').type, byId('sign-in').type, byId('drop-zone').type],
        labels: [label('toggle-password'), label('graph-selector'), label('drop-zone'), label('upload-list-panel'), label('menu-button')],
        signIn: byId('sign-in').textContent,
        messageHidden: byId('login-error').hidden,
        link: [link.target, link.rel],
        dropTexts: [byId('drop-title').textContent, byId('drop-subtitle').textContent],
        counter: byId('upload-count').textContent,
        status: byId('status-text').textContent,
        menu: [byId('settings-menu').hidden, byId('about-button').textContent, byId('sign-out-button').textContent],
        selectorEmpty: byId('graph-selector').options.length === 0,
      };
    });
    assert.deepEqual(read, {
      lang: 'en',
      title: 'Corvane',
      live: [null, 'status'],
      views: [false, true],
      brandHidden: 'true',
      logoAlt: 'Corvane',
      email: ['email', 'Email', 'email', true],
      password: ['password', 'Password', 'current-password', true],
      buttons: ['button', 'submit', 'button'],
      labels: ['Show password', 'Active graph', 'Drop files here', 'Upload status', 'Settings'],
      signIn: 'Sign In',
      messageHidden: true,
      link: ['_blank', 'noreferrer'],
      dropTexts: ['Drop files here', READY_SUBTITLE],
      counter: '0',
      status: 'Ready',
      menu: [true, 'About', 'Sign Out'],
      selectorEmpty: true,
    });
  });

  test('loads under the content security policy with its fonts and logo, and nothing fails', async () => {
    const driver = await harness.open({ answers: SIGNED_IN });
    const loaded = await driver.page.evaluate(async () => {
      await document.fonts.ready;
      const logo = document.querySelector('.brand-logo');
      return {
        fonts: ['400', '500', '600'].map((weight) => document.fonts.check(`${weight} 16px Figtree`)),
        logo: [logo.complete, logo.naturalWidth, logo.naturalHeight],
      };
    });
    assert.deepEqual(loaded, { fonts: [true, true, true], logo: [true, 577, 272] });
    assert.deepEqual(driver.errors, []);
  });
});

describe('layout', () => {
  const compactCases = [
    { height: 760, loginPaddingTop: '58px', dropViewPadding: '44px 40px 28px', titleSize: '26px' },
    { height: 761, loginPaddingTop: '92px', dropViewPadding: '66px 48px 32px', titleSize: '30px' },
  ];
  for (const { height, loginPaddingTop, dropViewPadding, titleSize } of compactCases) {
    test(`a viewport ${height} tall uses the ${height <= 760 ? 'compact' : 'normal'} layout`, async () => {
      const driver = await harness.open({ answers: SIGNED_IN }, { width: 820, height });
      const read = await driver.page.evaluate(() => {
        const style = (selector) => getComputedStyle(document.querySelector(selector));
        return {
          loginPaddingTop: style('#login-view').paddingTop,
          dropViewPadding: style('#drop-view').padding,
          titleSize: style('#drop-title').fontSize,
        };
      });
      assert.deepEqual(read, { loginPaddingTop, dropViewPadding, titleSize });
    });
  }

  test('long names are cut on one line; many rows scroll inside the list, the page never scrolls', async () => {
    const longName = `/files/${'quarterly-board-report-with-appendices-'.repeat(6)}final.pdf`;
    // Last, so that it is the row brought into view when the batch ends.
    const paths = [...Array.from({ length: 30 }, (_, index) => `/files/file-${index}.txt`), longName];
    const driver = await harness.open({ answers: SIGNED_IN }, { width: 820, height: 740 });
    await driver.dropPaths(paths);
    const read = await driver.page.evaluate(() => {
      const list = document.getElementById('upload-list');
      // The start of the name is what gives way; its end stays in sight.
      const lastName = [...list.querySelectorAll('.upload-name-start')].at(-1);
      const drop = document.getElementById('drop-zone').getBoundingClientRect();
      return {
        nameOneLine: lastName.getBoundingClientRect().height < 30,
        nameCut: lastName.scrollWidth > lastName.clientWidth,
        nameEllipsis: getComputedStyle(lastName).textOverflow,
        listScrolls: list.scrollHeight > list.clientHeight,
        listScrolledToLast: list.scrollTop > 0,
        pageWidth: document.documentElement.scrollWidth,
        pageHeight: document.documentElement.scrollHeight,
        dropZoneTop: drop.top,
        statusBarBottom: document.querySelector('.statusbar').getBoundingClientRect().bottom,
      };
    });
    assert.equal(read.nameOneLine, true);
    assert.equal(read.nameCut, true);
    assert.equal(read.nameEllipsis, 'ellipsis');
    assert.equal(read.listScrolls, true);
    assert.equal(read.listScrolledToLast, true, 'the last row was brought into view');
    assert.deepEqual([read.pageWidth, read.pageHeight], [820, 740]);
    assert.ok(read.statusBarBottom <= 740 - 28, 'the status bar keeps its place at the bottom');
  });

  test('a disabled selector looks exactly like an enabled one', async () => {
    const looks = async (graphs) => {
      const driver = await harness.open({ answers: { ...SIGNED_IN, list_graphs: [{ ok: graphs }] } });
      return driver.page.evaluate(() => {
        const style = getComputedStyle(document.getElementById('graph-selector'));
        return [style.color, style.opacity, style.borderColor, style.backgroundColor, style.cursor];
      });
    };
    const one = [{ id: 'a', label: 'Alpha', is_default: true }];
    const two = [...one, { id: 'b', label: 'Beta', is_default: false }];
    assert.deepEqual(await looks(one), await looks(two));
  });

  // White is the only colour that reads well enough on the blue: the words
  // tell the states apart.
  test('row state texts are white whatever their status', async () => {
    const driver = await harness.open({
      answers: SIGNED_IN,
      uploads: { '/f/failed.pdf': [{ err: { type: 'File', message: 'Nope' } }], '/f/uploading.pdf': [{ hold: true }] },
    });
    await driver.dropPaths(['/f/complete.pdf', '/f/failed.pdf', '/f/uploading.pdf', '/f/queued.pdf']);
    const colours = await driver.page.evaluate(() => Object.fromEntries(
      [...document.querySelectorAll('.upload-row')].map((row) => [
        row.dataset.status,
        getComputedStyle(row.querySelector('.upload-state')).color,
      ])));
    assert.deepEqual(colours, {
      complete: 'rgb(255, 255, 255)',
      failed: 'rgb(255, 255, 255)',
      uploading: 'rgb(255, 255, 255)',
      queued: 'rgb(255, 255, 255)',
    });
  });
});

describe('what the status line and the drop zone say', () => {
  // Both kinds are drawn in white; the kind is what a failure is told by.
  const READY = 'ready';
  const FAILED = 'error';
  const GIVEN_UP = { type: 'File', message: 'File type not supported.' };
  const dropOne = (driver) => driver.dropPaths(['/f/a.pdf']);
  const openMenuAnd = (entry) => async (driver) => {
    await driver.click('#menu-button');
    await driver.click(entry);
  };

  const statusCases = [
    { name: 'the graphs loaded', act: async () => {}, status: 'Ready', kind: READY },
    { name: 'a batch that succeeds', act: dropOne, status: '1 file uploaded', kind: READY },
    { name: 'About', act: openMenuAnd('#about-button'), status: 'Corvane 1.0.0', kind: READY },
    {
      name: 'a batch with a file given up',
      uploads: { '/f/a.pdf': [{ err: GIVEN_UP }] },
      act: dropOne,
      status: '0 uploaded, 1 failed',
      kind: FAILED,
    },
    {
      name: 'an expansion that fails',
      answers: { expand_upload_paths: [{ err: { type: 'File', message: "Couldn't read this file." } }] },
      act: dropOne,
      status: "Couldn't read this file.",
      kind: FAILED,
    },
    { name: 'nothing to send', answers: { expand_upload_paths: [{ ok: [] }] }, act: dropOne, status: 'No files found', kind: FAILED },
    {
      name: 'a failed upload-status event',
      act: (driver) => driver.emit('upload-status', { kind: 'failed', filename: 'a.pdf', message: null }),
      status: 'Failed: a.pdf',
      kind: FAILED,
    },
    {
      name: 'a failed drain of opened files',
      answers: { drain_opened_files: [{ ok: [] }, { err: { type: 'Internal', message: 'State lock failed' } }] },
      act: (driver) => driver.emit('opened-files-ready'),
      status: 'State lock failed',
      kind: FAILED,
    },
    {
      name: 'a refused choice of graph',
      answers: { set_active_graph: [{ err: { type: 'Graph', message: 'The selected graph no longer exists.' } }] },
      act: async (driver) => {
        await driver.page.select('#graph-selector', 'g-archive');
        await driver.settle();
      },
      status: 'The selected graph no longer exists.',
      kind: FAILED,
    },
    {
      name: 'a failed Sign Out',
      answers: { logout: [{ err: { type: 'Internal', message: 'State lock failed' } }] },
      act: openMenuAnd('#sign-out-button'),
      status: 'State lock failed',
      kind: FAILED,
    },
    {
      name: 'a success after a failure',
      uploads: { '/f/a.pdf': [{ err: GIVEN_UP }, { ok: {} }] },
      act: async (driver) => {
        await dropOne(driver);
        await dropOne(driver);
      },
      status: '1 file uploaded',
      kind: READY,
    },
  ];
  for (const { name, answers, uploads, act, status, kind } of statusCases) {
    test(`the status line after ${name}: "${status}" ${kind === FAILED ? 'as a failure' : 'as news'}`, async () => {
      const driver = await harness.open({ answers: { ...SIGNED_IN, ...answers }, uploads });
      await act(driver);
      const shown = await driver.snapshot();
      assert.deepEqual({ status: shown.status, kind: shown.statusKind }, { status, kind });
    });
  }

  const resultBorders = [
    { result: 'success', uploads: {}, border: 'rgb(96, 255, 114)' },
    { result: 'error', uploads: { '/f/a.pdf': [{ err: GIVEN_UP }] }, border: 'rgb(255, 213, 215)' },
  ];
  for (const { result, uploads, border } of resultBorders) {
    test(`keyboard focus on the drop zone leaves its ${result} border in sight`, async () => {
      const driver = await harness.open({ answers: SIGNED_IN, uploads });
      await dropOne(driver);
      await driver.page.focus('#graph-selector');
      await driver.page.keyboard.press('Tab');
      const look = await driver.page.evaluate(() => {
        const zone = document.getElementById('drop-zone');
        const style = getComputedStyle(zone);
        return {
          focusVisible: zone.matches(':focus-visible'),
          state: zone.dataset.state,
          border: style.borderTopColor,
          focusShown: style.outlineStyle !== 'none' && parseFloat(style.outlineWidth) > 0,
        };
      });
      assert.deepEqual(look, { focusVisible: true, state: result, border, focusShown: true });
    });
  }

  test('a long failure message leaves the file name at least half its row, whole in a tooltip', async () => {
    const message = `The server refused this file: ${'the upload was rejected for a reason given at length, '.repeat(5)}end.`;
    const driver = await harness.open({
      answers: SIGNED_IN,
      uploads: { '/f/annual-report.pdf': [{ err: { type: 'File', message } }] },
    });
    await driver.dropPaths(['/f/annual-report.pdf']);
    const read = await driver.page.evaluate(() => {
      const row = document.querySelector('.upload-row');
      const name = row.querySelector('.upload-name');
      const state = row.querySelector('.upload-state');
      return {
        rowWidth: row.getBoundingClientRect().width,
        nameWidth: name.getBoundingClientRect().width,
        nameCut: name.scrollWidth > name.clientWidth,
        stateRight: state.getBoundingClientRect().right,
        rowRight: row.getBoundingClientRect().right,
        stateCut: state.scrollWidth > state.clientWidth,
        stateOneLine: state.getBoundingClientRect().height < 30,
        tooltip: state.title,
      };
    });
    assert.ok(read.nameWidth >= read.rowWidth / 2 - 11, `name ${read.nameWidth} of a row ${read.rowWidth} wide`);
    assert.equal(read.nameCut, false, 'annual-report.pdf is shown whole');
    assert.ok(read.stateRight <= read.rowRight + 0.5, 'the message stays inside its row');
    assert.deepEqual([read.stateCut, read.stateOneLine, read.tooltip], [true, true, message]);
  });
});
