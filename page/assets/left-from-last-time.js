// What an earlier run left unsent, as the resume panel offers it. A file of
// the offer that the user sends by hand leaves it once sent, so that neither
// Resume nor the saved list brings it back.
import { setHiddenKeepingFocus } from './focus-refuge.js';
import { uiState } from './state.js';

const element = (id) => document.getElementById(id);

// The paths of the offer known to be plain files. A folder or a ZIP is sent
// as the files it holds, which are not known before it is expanded: an offer
// with one of them, or with a path the core could not look at, counts items.
let knownFiles = new Set();

// files: those of the paths known to be plain files. paused: the run that
// left them had paused its batch.
export function offerLeftFromLastTime(paths, files = [], paused = false) {
  uiState.leftFromLastTime = new Set(paths);
  uiState.leftPaused = paused && paths.length > 0;
  knownFiles = new Set(files);
  showPanel();
}

// After Resume or Discard, and at a sign-out: the signed-out account's
// files are never offered to the next one.
export function dropLeftFromLastTime() {
  offerLeftFromLastTime([]);
}

// Called for every file a batch sends, so it costs one look-up.
export function leftFromLastTimeSent(path) {
  if (!uiState.leftFromLastTime.delete(path)) return;
  knownFiles.delete(path);
  showPanel();
}

function showPanel() {
  const count = uiState.leftFromLastTime.size;
  setHiddenKeepingFocus(element('resume-panel'), count === 0);
  const [one, many] = knownFiles.size === count ? ['file', 'files'] : ['item', 'items'];
  let text = '';
  if (count === 1) text = `1 ${one} from last time wasn't uploaded`;
  else if (count > 1) text = `${count} ${many} from last time weren't uploaded`;
  element('resume-text').textContent = text;
}
