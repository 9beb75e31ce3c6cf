// What an earlier run left unsent, as the resume panel offers it. A file of
// the offer that the user sends by hand leaves it once sent, so that neither
// Resume nor the saved list brings it back.
import { setHiddenKeepingFocus } from './focus-refuge.js';
import { uiState } from './state.js';

const element = (id) => document.getElementById(id);

export function offerLeftFromLastTime(paths) {
  uiState.leftFromLastTime = new Set(paths);
  showPanel();
}

// After Resume or Discard, and at a sign-out: the signed-out account's
// files are never offered to the next one.
export function dropLeftFromLastTime() {
  offerLeftFromLastTime([]);
}

// Called for every file a batch sends, so it costs one look-up.
export function leftFromLastTimeSent(path) {
  if (uiState.leftFromLastTime.delete(path)) showPanel();
}

function showPanel() {
  const count = uiState.leftFromLastTime.size;
  setHiddenKeepingFocus(element('resume-panel'), count === 0);
  let text = '';
  if (count === 1) text = "1 file from last time wasn't uploaded";
  else if (count > 1) text = `${count} files from last time weren't uploaded`;
  element('resume-text').textContent = text;
}
