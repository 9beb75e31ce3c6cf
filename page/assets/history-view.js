// The history view: the core's record of what this account sent, newest
// first, searched by name and filtered to failures by the core, which owns
// the record; and the ways back to the upload view.
import { enqueuePaths } from './batch.js';
import { invoke } from './bridge.js';
import { registerClearHistory, resetClearHistory } from './clear-history.js';
import { errorMessage } from './errors.js';
import { clearHistoryEntries, refreshHistoryTimes, registerHistoryList, showHistoryEntries } from './history-list.js';
import { isHistoryShown, setFailureStatus, showHistoryView, showUploadView } from './views.js';

// A pause in typing long enough to take the text as the search.
const SEARCH_PAUSE_MS = 200;
// "2 min ago" is written again each minute while the view is open; the
// timer stops by itself once the view has gone, whichever way it went.
const TIME_REFRESH_MS = 60_000;

const element = (id) => document.getElementById(id);
const searchField = () => element('history-search');
const failedOnly = () => element('history-failed-only');

// Each reading of the record is numbered: only the latest one's answer is
// shown, whatever order the answers come in.
let readings = 0;
let searchPause = null;
let timeRefresh = null;

// Each opening shows the whole record, as the user may have forgotten what
// they looked for last time.
export function openHistory() {
  searchField().value = '';
  failedOnly().checked = false;
  resetClearHistory();
  clearHistoryEntries();
  showEmptyLine('');
  element('history-count').textContent = '';
  showHistoryView();
  searchField().focus();
  readHistory();
  keepTimesFresh();
}

// A sign-out: the record was the signed-out account's.
export function forgetHistory() {
  readings += 1;
  clearHistoryEntries();
}

async function readHistory() {
  clearTimeout(searchPause);
  const reading = ++readings;
  // A newer reading, a sign-out or leaving the view outdates the answer.
  const outdated = () => reading !== readings || !isHistoryShown();
  const query = { onlyFailed: failedOnly().checked, search: searchField().value.trim() };
  let entries;
  try {
    entries = (await invoke('upload_history', query)) ?? [];
  } catch (error) {
    if (outdated()) return;
    const message = errorMessage(error) || 'Could not read the history';
    clearHistoryEntries();
    element('history-count').textContent = '';
    showEmptyLine(message);
    setFailureStatus(message);
    return;
  }
  if (outdated()) return;
  showHistoryEntries(entries);
  element('history-count').textContent = String(entries.length);
  showEmptyLine(entries.length === 0 ? nothingFoundText(query) : '');
}

function nothingFoundText({ onlyFailed, search }) {
  const kind = onlyFailed ? 'failed uploads' : 'uploads';
  if (search) return `No ${kind} whose name contains \u201c${search}\u201d`;
  return onlyFailed ? 'No failed uploads' : 'No uploads yet';
}

function showEmptyLine(text) {
  const line = element('history-empty');
  line.textContent = text;
  line.hidden = text === '';
}

function keepTimesFresh() {
  clearTimeout(timeRefresh);
  timeRefresh = setTimeout(() => {
    if (!isHistoryShown()) return;
    refreshHistoryTimes();
    keepTimesFresh();
  }, TIME_REFRESH_MS);
}

// Back where the user opened the view from.
function backToUploads() {
  showUploadView();
  element('menu-button').focus();
}

// The file goes as a batch of its own, or after the running one; the user
// asked for it, so it is sent whatever was sent before. The focus leaves
// the entry's button for the drop zone, which shows the batch.
function sendAgain(entry) {
  showUploadView();
  enqueuePaths([entry.path], { sendAnyway: true });
}

function searchAfterPause() {
  clearTimeout(searchPause);
  searchPause = setTimeout(readHistory, SEARCH_PAUSE_MS);
}

// Escape empties a search first, as in any search field, and then leaves.
function onSearchKey(event) {
  if (event.key !== 'Escape' || searchField().value === '') return;
  event.preventDefault();
  searchField().value = '';
  readHistory();
}

// Controls that use Escape themselves (the settings menu, the question
// before clearing, the search field) mark it as used.
function leaveOnEscape(event) {
  if (event.key !== 'Escape' || event.defaultPrevented || !isHistoryShown()) return;
  event.preventDefault();
  backToUploads();
}

export function registerHistoryView() {
  element('history-back').addEventListener('click', backToUploads);
  searchField().addEventListener('input', searchAfterPause);
  searchField().addEventListener('keydown', onSearchKey);
  failedOnly().addEventListener('change', readHistory);
  document.addEventListener('keydown', leaveOnEscape);
  registerHistoryList({ onSendAgain: sendAgain });
  registerClearHistory({ onCleared: readHistory });
}
