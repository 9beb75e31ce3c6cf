// The entries of the upload record in the history view, newest first. The
// record holds up to 10,000 of them, so only the rows near the view are in
// the document.
//
// The list is one stop of the Tab key, as the upload list is; the buttons of
// the row that last had the focus are stops too, right after it, so that
// each entry's actions can be reached without Tab passing every row's.
import { alreadyInLabel } from './already-sent.js';
import { invoke } from './bridge.js';
import { errorMessage } from './errors.js';
import { createFileName, showFileName } from './file-name.js';
import { moveFocusOutOf } from './focus-refuge.js';
import { exactTime, relativeTime } from './relative-time.js';
import { setFailureStatus } from './views.js';
import { VirtualList } from './virtual-list.js';

// Only a file that did not get in can be sent again from here.
const SENDABLE_AGAIN = new Set(['failed', 'cancelled']);

const listElement = () => document.getElementById('history-list');

let rows = null;
const rowList = () => {
  rows ??= new VirtualList(listElement(), { createRow, fillRow });
  return rows;
};

// The entries shown. A button's entry is looked up by its row's id when it
// is pressed, which costs less than a map of 10,000 made at each reading.
let shownEntries = [];

export function showHistoryEntries(entries) {
  moveFocusOutOf(listElement(), document.getElementById('history-search'));
  shownEntries = entries;
  rowList().clear();
  for (const entry of entries) rowList().append(entry);
}

export function clearHistoryEntries() {
  showHistoryEntries([]);
}

// Relative times grow old while the view is open.
export function refreshHistoryTimes() {
  rowList().refresh();
}

// onSendAgain(entry): a failed or cancelled entry's file is to be sent again.
export function registerHistoryList({ onSendAgain }) {
  const list = listElement();
  list.addEventListener('click', (event) => {
    const button = event.target.closest('button');
    const id = button?.closest('.history-row').dataset.id;
    const entry = id && shownEntries.find((shown) => shown.id === id);
    if (!entry) return;
    if (button.classList.contains('history-send-again')) onSendAgain(entry);
    else showInFolder(entry);
  });
  list.addEventListener('focusin', (event) => {
    const row = event.target.closest('.history-row');
    if (row) giveButtonsTabStops(row);
  });
}

// A file unpacked from a ZIP was a temporary copy: its archive is what the
// user can find.
async function showInFolder(entry) {
  try {
    await invoke('show_in_folder', { path: entry.archivePath ?? entry.path });
  } catch (error) {
    setFailureStatus(errorMessage(error) || `Could not show ${entry.name} in its folder`);
  }
}

let rowWithTabStops = null;

function giveButtonsTabStops(row) {
  if (row === rowWithTabStops) return;
  for (const button of rowWithTabStops?.querySelectorAll('button') ?? []) button.tabIndex = -1;
  for (const button of row.querySelectorAll('button')) button.tabIndex = 0;
  rowWithTabStops = row;
}

function createRow() {
  const row = document.createElement('li');
  row.className = 'history-row';
  const where = document.createElement('span');
  where.className = 'history-where';
  const graph = document.createElement('span');
  graph.className = 'history-graph';
  const time = document.createElement('time');
  time.className = 'history-time';
  where.append(graph, time);
  const outcome = document.createElement('span');
  outcome.className = 'history-outcome';
  const actions = document.createElement('span');
  actions.className = 'history-actions';
  actions.append(createRowButton('history-send-again', 'Send again'), createRowButton('history-show', 'Show in folder'));
  row.append(createFileName('history-name'), where, outcome, actions);
  return row;
}

function createRowButton(className, text) {
  const button = document.createElement('button');
  button.className = `${className} panel-button row-button`;
  button.type = 'button';
  button.tabIndex = -1;
  button.textContent = text;
  return button;
}

const OUTCOME_WORDS = { uploaded: 'Uploaded', failed: 'Failed', cancelled: 'Cancelled' };

function outcomeText({ outcome, message, graphName }) {
  if (outcome === 'skipped') return alreadyInLabel(graphName);
  const word = OUTCOME_WORDS[outcome] ?? outcome;
  return outcome === 'failed' && message ? `${word}: ${message}` : word;
}

// Refilled each minute for the times, so each part is written only when it
// differs.
function fillRow(element, entry) {
  const [nameElement, where, outcomeElement, actions] = element.children;
  const [graph, time] = where.children;
  const [sendAgain, show] = actions.children;
  if (element.dataset.id !== entry.id) {
    element.dataset.id = entry.id;
    const place = entry.archivePath ? `${entry.archivePath}: ${entry.entryName ?? entry.name}` : entry.path;
    showFileName(nameElement, entry.name, place);
    graph.textContent = entry.graphName;
    graph.title = entry.graphName;
    const outcome = outcomeText(entry);
    outcomeElement.textContent = outcome;
    // A long failure message is cut to fit the row; the tooltip has it whole.
    outcomeElement.title = outcome;
    time.dateTime = entry.at;
    sendAgain.hidden = !SENDABLE_AGAIN.has(entry.outcome);
    sendAgain.setAttribute('aria-label', `Send again: ${entry.name}`);
    show.setAttribute('aria-label', `Show in folder: ${entry.name}`);
  }
  const at = Date.parse(entry.at);
  const known = !Number.isNaN(at);
  const when = known ? relativeTime(at) : '';
  if (time.textContent !== when) time.textContent = when;
  const exact = known ? exactTime(at) : '';
  if (time.title !== exact) time.title = exact;
  // What a screen reader says of the row when it takes the focus, the exact
  // time included, as a tooltip is out of its reach.
  const label = [entry.name, outcomeText(entry), entry.graphName, when, exact].filter(Boolean).join(', ');
  if (element.getAttribute('aria-label') !== label) element.setAttribute('aria-label', label);
}
