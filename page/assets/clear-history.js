// Clear history, and the question it asks first, in the view itself: the
// record cannot be brought back.
import { invoke } from './bridge.js';
import { errorMessage } from './errors.js';
import { setHiddenKeepingFocus } from './focus-refuge.js';
import { setFailureStatus, setStatus } from './views.js';

const element = (id) => document.getElementById(id);
const question = () => element('clear-history-question');
const clearButton = () => element('clear-history');

// Keep has the focus first: an Enter pressed out of habit keeps the record.
function ask() {
  question().hidden = false;
  element('clear-history-keep').focus();
}

function keep() {
  setHiddenKeepingFocus(question(), true, clearButton());
}

export function resetClearHistory() {
  question().hidden = true;
}

// onCleared(): reads the record again, now empty but for what a running
// batch has added since.
async function clear(onCleared) {
  try {
    await invoke('clear_upload_history');
  } catch (error) {
    setFailureStatus(errorMessage(error) || 'Could not clear the history');
    return;
  } finally {
    keep();
  }
  setStatus('History cleared');
  await onCleared();
}

function keepOnEscape(event) {
  if (event.key !== 'Escape') return;
  event.preventDefault();
  keep();
}

export function registerClearHistory({ onCleared }) {
  clearButton().addEventListener('click', ask);
  element('clear-history-keep').addEventListener('click', keep);
  element('clear-history-confirm').addEventListener('click', () => clear(onCleared));
  question().addEventListener('keydown', keepOnEscape);
}
