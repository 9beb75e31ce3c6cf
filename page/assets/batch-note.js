// The note beside the status line about what a batch's folders held that
// cannot be uploaded. The core counts them while it expands the batch
// and says so in an event just before its answer, so the note is in place
// when the batch's rows appear.
import { leftOutText } from './left-out-text.js';
import { uiState } from './state.js';

const note = () => document.getElementById('batch-note');

export function showLeftOutFiles({ payload }) {
  // A count that comes after its batch was dropped tells of nothing shown: a
  // sign-out's batch was the signed-out account's, and the next one must not
  // see it; a batch cancelled while prepared sends none of its files.
  if (uiState.preparingPaths.length === 0) return;
  setBatchNote(leftOutText(payload));
}

export function clearBatchNote() {
  setBatchNote('');
}

function setBatchNote(text) {
  note().textContent = text;
  note().hidden = text === '';
}
