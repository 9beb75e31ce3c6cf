// The buttons inside the drop zone's frame: Pause (or Resume) and Cancel
// while a batch runs, Retry failed after one that had failures, Send anyway
// after one that found files already sent. They sit beside the drop zone
// rather than in it, as a button cannot hold another. Each is hidden unless
// asked for.
import { setHiddenKeepingFocus } from './focus-refuge.js';

const element = (id) => document.getElementById(id);

export function setDropActions({ cancel = false, pause = false, resume = false, retry = false, sendAnyway = false }) {
  setHiddenKeepingFocus(element('pause-uploads'), !pause);
  setHiddenKeepingFocus(element('resume-batch'), !resume);
  setHiddenKeepingFocus(element('cancel-uploads'), !cancel);
  setHiddenKeepingFocus(element('retry-failed'), !retry);
  setHiddenKeepingFocus(element('send-skipped'), !sendAnyway);
}

export function hideDropActions() {
  setDropActions({});
}

// Pause and Resume take turns in one place: the one that goes hands the
// keyboard focus to the one that comes, rather than to the drop zone.
export function showPauseOrResume(paused) {
  const [coming, going] = paused
    ? [element('resume-batch'), element('pause-uploads')]
    : [element('pause-uploads'), element('resume-batch')];
  coming.hidden = false;
  setHiddenKeepingFocus(going, true, coming);
}

export function registerDropActions({ onCancel, onPause, onResume, onRetry, onSendAnyway }) {
  element('cancel-uploads').addEventListener('click', onCancel);
  element('pause-uploads').addEventListener('click', onPause);
  element('resume-batch').addEventListener('click', onResume);
  element('retry-failed').addEventListener('click', onRetry);
  element('send-skipped').addEventListener('click', onSendAnyway);
}
