import assert from 'node:assert/strict';
import { describe, test } from 'node:test';
import { GRAPHS, NETWORK, READY_DROP_ZONE, SIGNED_IN, harnessForThisFile } from './support/harness.js';

const harness = harnessForThisFile();

function openSignedIn(answers = {}) {
  return harness.open({ answers: { ...SIGNED_IN, ...answers } });
}

describe('graph selector', () => {
  const option = (value, text, selected = false) => ({ value, text, selected });
  const cases = [
    {
      name: 'none active: the default graph is chosen and starred; enabled',
      graphs: GRAPHS,
      active: null,
      expected: {
        options: [option('g-research', 'Research'), option('g-personal', 'Personal ★', true), option('g-archive', 'Archive')],
        value: 'g-personal',
        disabled: false,
      },
      activeGraphId: 'g-personal',
    },
    {
      name: 'the active graph is selected',
      graphs: GRAPHS,
      active: GRAPHS[2],
      expected: {
        options: [option('g-research', 'Research'), option('g-personal', 'Personal ★'), option('g-archive', 'Archive', true)],
        value: 'g-archive',
        disabled: false,
      },
      activeGraphId: 'g-archive',
    },
    {
      name: 'no default and none active: the first graph',
      graphs: [{ id: 'x', label: 'X', is_default: false }, { id: 'y', label: 'Y', is_default: false }],
      active: { id: '', label: '', is_default: false },
      expected: { options: [option('x', 'X', true), option('y', 'Y')], value: 'x', disabled: false },
      activeGraphId: 'x',
    },
    {
      name: 'one graph: selected and disabled',
      graphs: [GRAPHS[0]],
      active: null,
      expected: { options: [option('g-research', 'Research', true)], value: 'g-research', disabled: true },
      activeGraphId: 'g-research',
    },
    {
      name: 'an active graph missing from the list: nothing marked, the first shows',
      graphs: GRAPHS,
      active: { id: 'g-gone', label: 'Gone', is_default: false },
      expected: {
        options: [option('g-research', 'Research', true), option('g-personal', 'Personal ★'), option('g-archive', 'Archive')],
        value: 'g-research',
        disabled: false,
      },
      activeGraphId: 'g-gone',
    },
  ];
  for (const { name, graphs, active, expected, activeGraphId } of cases) {
    test(name, async () => {
      const driver = await openSignedIn({ list_graphs: [{ ok: graphs }], get_active_graph: [{ ok: active }] });
      const shown = await driver.snapshot();
      // A browser's single-choice list shows its first option when none is
      // marked, so `selected` reads true for it; the marking is checked below.
      assert.deepEqual(shown.graphs, expected);
      const marked = await driver.page.evaluate(() =>
        [...document.querySelectorAll('#graph-selector option')].filter((o) => o.defaultSelected).map((o) => o.value));
      assert.deepEqual(marked, active?.id === 'g-gone' ? [] : [expected.value]);
      const state = await driver.page.evaluate(async () => (await import('/assets/state.js')).uiState.activeGraphId);
      assert.equal(state, activeGraphId);
      assert.deepEqual(await driver.calls('set_active_graph'), [], 'the fallback choice is not sent to the core');
    });
  }

  test('choosing a graph tells the core and names it in the status line', async () => {
    const driver = await openSignedIn();
    await driver.page.select('#graph-selector', 'g-personal');
    await driver.settle();
    assert.deepEqual((await driver.calls('set_active_graph')).map((call) => call.args), [{ graphId: 'g-personal' }]);
    assert.equal((await driver.snapshot()).status, 'Using Personal ★');
  });

  test('a refused choice is reported and the selector shows the core\'s graph again', async () => {
    const refusal = { type: 'Graph', message: 'The selected graph no longer exists. Switched to default.' };
    const driver = await openSignedIn({
      get_active_graph: [{ ok: GRAPHS[0] }],
      set_active_graph: [{ err: refusal }],
    });
    await driver.page.select('#graph-selector', 'g-archive');
    await driver.settle();
    const shown = await driver.snapshot();
    assert.equal(shown.status, refusal.message);
    assert.equal(shown.graphs.value, 'g-research');
  });
});

describe('paths arriving', () => {
  test('drops while signed out wait and form one batch after the next sign-in', async () => {
    const driver = await harness.open({ answers: { list_graphs: [{ ok: GRAPHS }] } });
    await driver.dropPaths(['/d/one.pdf', '/d/two.pdf']);
    await driver.dropPaths(['/d/two.pdf', '/d/three.pdf']);
    assert.deepEqual(await driver.calls('expand_upload_paths'), [], 'nothing happens while signed out');

    await driver.page.type('#email', 'ada@example.com');
    await driver.page.type('#password', 'pw');
    await driver.click('#sign-in');
    const expansions = (await driver.calls('expand_upload_paths')).map((call) => call.args.paths);
    assert.deepEqual(expansions, [['/d/one.pdf', '/d/two.pdf', '/d/three.pdf']]);
    assert.equal((await driver.snapshot()).status, '3 files uploaded');
  });

  test('the same file dropped twice during a batch is queued once for the next batch', async () => {
    const driver = await harness.open({ answers: SIGNED_IN, uploads: { '/d/slow.pdf': [{ hold: true }, { ok: {} }] } });
    await driver.dropPaths(['/d/slow.pdf']);
    await driver.dropPaths(['/d/late.pdf']);
    await driver.dropPaths(['/d/late.pdf']);
    assert.equal((await driver.calls('expand_upload_paths')).length, 1, 'one batch at a time');

    await driver.release('upload_file', { ok: {} });
    const expansions = (await driver.calls('expand_upload_paths')).map((call) => call.args.paths);
    assert.deepEqual(expansions, [['/d/slow.pdf'], ['/d/late.pdf']]);
  });

  test('the file dialog asks for several files of the accepted types', async () => {
    const driver = await openSignedIn({ openDialog: [{ ok: null }] });
    await driver.click('#drop-zone');
    const [dialog] = await driver.calls('openDialog');
    assert.deepEqual(dialog.args, {
      multiple: true,
      directory: false,
      filters: [{
        name: 'Documents and archives',
        extensions: ['pdf', 'docx', 'doc', 'txt', 'md', 'csv', 'xlsx', 'pptx', 'html', 'epub', 'png', 'jpg', 'jpeg',
          'gif', 'webp', 'svg', 'tiff', 'mp3', 'wav', 'm4a', 'mp4', 'mov', 'webm', 'zip'],
      }],
    });
  });

  const dialogResults = [
    ['cancelled', null, []],
    ['one path', '/p/one.pdf', [['/p/one.pdf']]],
    ['several paths', ['/p/one.pdf', '/p/two.pdf'], [['/p/one.pdf', '/p/two.pdf']]],
  ];
  for (const [name, result, expansions] of dialogResults) {
    test(`dialog result ${name}`, async () => {
      const driver = await openSignedIn({ openDialog: [{ ok: result }] });
      const withoutFocus = ({ focus, ...shown }) => shown;
      const before = withoutFocus(await driver.snapshot());
      await driver.click('#drop-zone');
      assert.deepEqual((await driver.calls('expand_upload_paths')).map((call) => call.args.paths), expansions);
      if (expansions.length === 0) assert.deepEqual(withoutFocus(await driver.snapshot()), before, 'cancelling changes nothing');
    });
  }

  test('paths dropped during a batch from the dialog form the next batch', async () => {
    const driver = await harness.open({
      answers: { ...SIGNED_IN, openDialog: [{ ok: ['/p/picked.pdf'] }] },
      uploads: { '/p/picked.pdf': [{ hold: true }] },
    });
    await driver.click('#drop-zone');
    await driver.dropPaths(['/p/dropped.pdf']);
    await driver.release('upload_file', { ok: {} });
    const expansions = (await driver.calls('expand_upload_paths')).map((call) => call.args.paths);
    assert.deepEqual(expansions, [['/p/picked.pdf'], ['/p/dropped.pdf']]);
  });

  test('the drop zone does not open the dialog while a batch runs', async () => {
    const driver = await harness.open({ answers: SIGNED_IN, uploads: { '/d/slow.pdf': [{ hold: true }] } });
    await driver.dropPaths(['/d/slow.pdf']);
    await driver.click('#drop-zone');
    assert.deepEqual(await driver.calls('openDialog'), []);
  });

  test('drag-over shows "Release to upload" and drag-leave the ready display', async () => {
    const driver = await openSignedIn();
    await driver.emit('drag-enter', { paths: [] });
    assert.deepEqual((await driver.snapshot()).dropZone, READY_DROP_ZONE, 'enter changes nothing');
    await driver.emit('drag-over', { paths: [] });
    assert.deepEqual((await driver.snapshot()).dropZone, {
      state: 'active',
      title: 'Release to upload',
      subtitle: 'Files will go to the selected graph',
    });
    await driver.emit('drag-leave', null);
    assert.deepEqual((await driver.snapshot()).dropZone, READY_DROP_ZONE);
  });

  const A_IN_HAND = { state: 'uploading', title: 'Uploading 1 of 2', subtitle: 'a.pdf' };
  const endsOfADragDuringABatch = [
    ['a drag that leaves', (driver) => driver.emit('drag-leave', null)],
    ['a drop of files, which wait for the next batch', (driver) => driver.dropPaths(['/d/late.pdf'])],
  ];
  for (const [name, endTheDrag] of endsOfADragDuringABatch) {
    test(`${name} during a batch brings back the batch's display at once`, async () => {
      const driver = await harness.open({ answers: SIGNED_IN, uploads: { '/d/a.pdf': [{ hold: true }] } });
      await driver.dropPaths(['/d/a.pdf', '/d/b.pdf']);
      await driver.emit('drag-over', null);
      assert.equal((await driver.snapshot()).dropZone.state, 'active');
      await endTheDrag(driver);
      assert.deepEqual((await driver.snapshot()).dropZone, A_IN_HAND);
      await driver.release('upload_file', { ok: {} });
      assert.ok((await driver.statusHistory()).includes('2 files uploaded'), 'the batch ran to its end');
    });
  }

  test('a drop during a retry wait queues its files and shows the waiting batch again', async () => {
    const network = { type: 'Network', message: 'Upload interrupted. Check your connection and try again.' };
    const driver = await harness.open({ answers: SIGNED_IN, uploads: { '/d/a.pdf': [{ err: network }, { ok: {} }] } });
    await driver.dropPaths(['/d/a.pdf']);
    await driver.advance(1000);
    const waiting = await driver.snapshot();
    assert.equal(waiting.status, 'Waiting 15s before retrying delayed uploads');

    await driver.emit('drag-over', null);
    await driver.dropPaths(['/d/late.pdf']);
    const shown = await driver.snapshot();
    assert.deepEqual(shown.dropZone, waiting.dropZone);
    assert.deepEqual((await driver.calls('expand_upload_paths')).length, 1, 'the batch is still the only one');

    await driver.runTimers();
    const expansions = (await driver.calls('expand_upload_paths')).map((call) => call.args.paths);
    assert.deepEqual(expansions, [['/d/a.pdf'], ['/d/late.pdf']]);
  });
});

describe('drops that carry no file', () => {
  const NOTHING_USABLE = 'Only files can be dropped here';
  const dragged = [
    ['a link from a browser', [{ mimeType: 'text/uri-list', data: 'https://example.com/report.pdf' }]],
    ['a picture from a browser', [
      { mimeType: 'text/uri-list', data: 'https://example.com/photo.png' },
      { mimeType: 'text/html', data: '<img src="https://example.com/photo.png">' },
    ]],
    ['a file on a network share', [{ mimeType: 'text/uri-list', data: 'smb://nas/share/report.pdf' }]],
    ['a file on a phone', [{ mimeType: 'text/uri-list', data: 'mtp://phone/Internal%20storage/DCIM/a.jpg' }]],
    ['some text', [{ mimeType: 'text/plain', data: 'report.pdf' }]],
  ];
  for (const [name, items] of dragged) {
    test(`${name} dropped on the drop zone: ready again, and the status line says why for a while`, async () => {
      const driver = await openSignedIn();
      await driver.dragOntoDropZone(items, ['dragEnter', 'dragOver']);
      assert.equal((await driver.snapshot()).dropZone.state, 'active', 'the hover look while dragging');
      await driver.dragOntoDropZone(items, ['drop']);
      let shown = await driver.snapshot();
      assert.deepEqual(shown.dropZone, READY_DROP_ZONE);
      assert.deepEqual([shown.status, shown.statusKind], [NOTHING_USABLE, 'error']);
      assert.deepEqual(await driver.calls('expand_upload_paths'), []);

      await driver.advance(4000);
      shown = await driver.snapshot();
      assert.deepEqual([shown.status, shown.statusKind], ['Ready', 'ready']);
      assert.equal(await driver.page.url(), `${new URL(driver.page.url()).origin}/index.html`, 'the page stays');
    });
  }

  // Left to the engine, a link dropped beside the zone would open in the
  // user's browser or mail program.
  for (const [name, selector] of [['the header', 'header'], ['the status line', '#status-text'],
    ['the graph selector', '#graph-selector']]) {
    test(`a link dropped on ${name} is taken as one dropped on the zone`, async () => {
      const driver = await openSignedIn();
      const opened = [];
      driver.page.browser().on('targetcreated', (target) => opened.push(target.url()));
      await driver.dragOnto(selector, [{ mimeType: 'text/uri-list', data: 'https://example.com/report.pdf' }]);
      const shown = await driver.snapshot();
      assert.deepEqual([shown.status, shown.statusKind], [NOTHING_USABLE, 'error']);
      assert.deepEqual(shown.dropZone, READY_DROP_ZONE);
      assert.equal(await driver.page.url(), `${new URL(driver.page.url()).origin}/index.html`, 'the page stays');
      assert.deepEqual(opened, [], 'nothing else opens');
    });
  }

  test('a link dropped on the sign-in view opens nothing either', async () => {
    const driver = await harness.open();
    await driver.dragOnto('.site-link', [{ mimeType: 'text/uri-list', data: 'mailto:someone@example.com' }]);
    assert.equal(await driver.page.url(), `${new URL(driver.page.url()).origin}/index.html`);
    assert.equal((await driver.snapshot()).view, 'sign-in');
  });

  test('text dragged into a field of the form goes into the field', async () => {
    const driver = await harness.open();
    await driver.dragOnto('#email', [{ mimeType: 'text/plain', data: 'ada@example.com' }]);
    assert.equal((await driver.snapshot()).email, 'ada@example.com');
  });

  test('during a batch, the batch\'s display comes back and its next text replaces the word', async () => {
    const driver = await harness.open({ answers: SIGNED_IN, uploads: { '/d/a.pdf': [{ hold: true }] } });
    await driver.dropPaths(['/d/a.pdf', '/d/b.pdf']);
    await driver.dragOntoDropZone([{ mimeType: 'text/uri-list', data: 'smb://nas/share/x.pdf' }]);
    let shown = await driver.snapshot();
    assert.deepEqual(shown.dropZone, { state: 'uploading', title: 'Uploading 1 of 2', subtitle: 'a.pdf' });
    assert.equal(shown.status, NOTHING_USABLE);
    await driver.release('upload_file', { ok: {} });
    shown = await driver.snapshot();
    assert.deepEqual([shown.status, shown.statusKind], ['2 files uploaded', 'ready']);
    await driver.advance(4000);
    assert.equal((await driver.snapshot()).status, '2 files uploaded', 'a newer text is not undone');
  });

  test('during a wait to retry, the time still to wait comes back after the word', async () => {
    const driver = await harness.open({ answers: SIGNED_IN, uploads: { '/d/a.pdf': [{ err: NETWORK }, { ok: {} }] } });
    await driver.dropPaths(['/d/a.pdf']);
    await driver.advance(1000);
    await driver.dropPaths([]);
    assert.equal((await driver.snapshot()).status, NOTHING_USABLE);
    await driver.advance(4000);
    assert.equal((await driver.snapshot()).status, 'Waiting 10s before retrying delayed uploads');
  });

  test('a window drop without paths starts nothing and says why', async () => {
    const driver = await openSignedIn();
    await driver.emit('drag-over', null);
    await driver.emit('drag-drop', {});
    const shown = await driver.snapshot();
    assert.deepEqual(await driver.calls('expand_upload_paths'), []);
    assert.deepEqual(shown.dropZone, READY_DROP_ZONE);
    assert.equal(shown.status, NOTHING_USABLE);
  });
});

describe('opened files', () => {
  test('opened-files-ready drains and uploads the files', async () => {
    const driver = await openSignedIn({ drain_opened_files: [{ ok: [] }, { ok: ['/o/a.pdf'] }] });
    await driver.emit('opened-files-ready');
    assert.deepEqual((await driver.calls('expand_upload_paths')).map((call) => call.args.paths), [['/o/a.pdf']]);
  });

  test('a failed drain shows "Could not open files" with its message', async () => {
    const driver = await openSignedIn({
      drain_opened_files: [{ ok: [] }, { err: { type: 'Internal', message: 'State lock failed' } }],
    });
    await driver.emit('opened-files-ready');
    const shown = await driver.snapshot();
    assert.deepEqual(shown.dropZone, { state: 'error', title: 'Could not open files', subtitle: 'State lock failed' });
    assert.equal(shown.status, 'State lock failed');
  });

  test('an event during a drain starts no second drain at once, but one more when it ends', async () => {
    const driver = await openSignedIn({ drain_opened_files: [{ ok: [] }, { hold: true }, { ok: ['/o/late.pdf'] }] });
    await driver.emit('opened-files-ready');
    await driver.emit('opened-files-ready');
    assert.equal((await driver.calls('drain_opened_files')).length, 2);
    await driver.release('drain_opened_files', { ok: [] });
    assert.equal((await driver.calls('drain_opened_files')).length, 3);
    assert.deepEqual((await driver.calls('expand_upload_paths')).map((call) => call.args.paths), [['/o/late.pdf']]);
  });
});

describe('settings menu', () => {
  test('the button opens and closes the menu; About shows the version', async () => {
    const driver = await openSignedIn();
    await driver.click('#menu-button');
    assert.equal((await driver.snapshot()).menuHidden, false);
    await driver.click('#menu-button');
    assert.equal((await driver.snapshot()).menuHidden, true);

    await driver.click('#menu-button');
    await driver.click('#about-button');
    const shown = await driver.snapshot();
    assert.equal(shown.menuHidden, true);
    assert.equal(shown.status, 'Corvane 1.0.0');
  });

  test("Sign Out calls logout and shows the sign-in view, without the signed-out account's upload list", async () => {
    const driver = await openSignedIn();
    await driver.dropPaths(['/d/kept.pdf']);
    await driver.click('#menu-button');
    await driver.click('#sign-out-button');
    const shown = await driver.snapshot();
    assert.equal((await driver.calls('logout')).length, 1);
    assert.equal(shown.view, 'sign-in');
    assert.equal(shown.message.hidden, true);
    assert.equal(shown.menuHidden, true);
    assert.deepEqual([shown.rows, shown.count], [[], '0']);
  });

  test('a failed Sign Out keeps the upload view and says why', async () => {
    const driver = await openSignedIn({ logout: [{ err: { type: 'Internal', message: 'State lock failed' } }] });
    await driver.click('#menu-button');
    await driver.click('#sign-out-button');
    const shown = await driver.snapshot();
    assert.equal(shown.view, 'upload');
    assert.equal(shown.menuHidden, true);
    assert.equal(shown.status, 'State lock failed');
  });

  test('auth-required during a batch: the batch runs on and its result is there after sign-in', async () => {
    const driver = await harness.open({
      answers: { ...SIGNED_IN, saved_email: [{ ok: 'ada@example.com' }] },
      uploads: { '/d/a.pdf': [{ hold: true }] },
    });
    await driver.dropPaths(['/d/a.pdf']);
    await driver.emit('auth-required');
    assert.equal((await driver.snapshot()).view, 'sign-in');
    await driver.release('upload_file', { ok: {} });
    assert.deepEqual((await driver.snapshot()).rows, [{ name: 'a.pdf', status: 'complete', text: 'Uploaded' }]);

    await driver.page.type('#email', 'ada@example.com');
    await driver.page.type('#password', 'pw');
    await driver.click('#sign-in');
    const shown = await driver.snapshot();
    assert.equal(shown.view, 'upload');
    assert.deepEqual(shown.rows, [{ name: 'a.pdf', status: 'complete', text: 'Uploaded' }]);
  });
});
