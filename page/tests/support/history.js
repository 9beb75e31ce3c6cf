// Entries of the upload record as the core gives them, for the tests of the
// history view.
import { CLOCK_START } from './mock-bridge.js';

const MINUTE_MS = 60_000;

// An entry of the file `name`, made `minutesAgo` before the page's clock
// starts; any other field may be given.
export function historyEntry({ name, minutesAgo = 0, ...fields }) {
  return {
    id: name,
    at: new Date(CLOCK_START - minutesAgo * MINUTE_MS).toISOString(),
    name,
    path: `/files/${name}`,
    graphId: 'g-research',
    graphName: 'Research',
    size: 1000,
    sha256: 'ab'.repeat(32),
    fileId: null,
    nodeKey: null,
    outcome: 'uploaded',
    message: null,
    ...fields,
  };
}

// The rows of the history view in the document, as the user sees them.
export function readHistoryRows(driver) {
  return driver.page.evaluate(() => [...document.querySelectorAll('#history-list .history-row')].map((row) => ({
    name: row.querySelector('.history-name').textContent,
    graph: row.querySelector('.history-graph').textContent,
    time: row.querySelector('.history-time').textContent,
    outcome: row.querySelector('.history-outcome').textContent,
    buttons: [...row.querySelectorAll('button')].filter((button) => !button.hidden).map((button) => button.textContent),
  })));
}
